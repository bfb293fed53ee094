#pragma once
// Shared helpers of the viewport tests: pixels, cameras, a scripted renderer and a fixture that
// gives each test a fresh view.

#include <gtest/gtest.h>
#include <maya/M3dView.h>
#include <maya/MGLFunctionTable.h>
#include <maya/MHardwareRenderer.h>
#include <maya/MImage.h>
#include <maya/MRenderingInfo.h>
#include <maya/MViewportRenderer.h>
#include <mayahost/GlContext.h>
#include <mayahost/Log.h>
#include <mayahost/Viewport.h>

#include <array>
#include <cstdio>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

namespace viewtest {

using Rgb = std::array<int, 3>;

inline Rgb pixel(const mhost::Picture& p, int x, int y) {
  const unsigned char* c = p.at(static_cast<unsigned>(x), static_cast<unsigned>(y));
  return {c[0], c[1], c[2]};
}

// Reads a picture file back through the host's image class and removes it; empty on failure.
inline mhost::Picture takeSavedPicture(const std::string& path) {
  mhost::Picture p;
  MImage image;
  bool read = static_cast<bool>(image.readFromFile(path.c_str()));
  std::remove(path.c_str());
  if (!read) return p;
  image.getSize(p.width, p.height);
  p.rgba.assign(image.pixels(), image.pixels() + size_t(p.width) * p.height * 4);
  return p;
}

inline int byteOf(float f) { return static_cast<int>(std::lround(f * 255.0f)); }

inline const Rgb kBackground = {byteOf(mhost::kViewBackground[0]), byteOf(mhost::kViewBackground[1]),
                         byteOf(mhost::kViewBackground[2])};

// An orthographic camera at z = 10 looking down -z: `width` centimetres across the view.
inline mhost::ViewCamera overheadCamera(double width) {
  mhost::ViewCamera c;
  c.orthographic = true;
  c.orthographicWidth = width;
  c.filmFit = 1;
  c.worldMatrix[3][2] = 10.0;
  return c;
}

// A renderer whose drawing the test supplies.
class ScriptedRenderer : public MViewportRenderer {
 public:
  using Draw = std::function<void(MGLFunctionTable&, const MRenderingInfo&)>;
  ScriptedRenderer(const char* name, Draw draw) : MViewportRenderer(name), draw_(std::move(draw)) {
    fRenderingOverride = kOverrideAllDrawing;
  }
  MStatus initialize() override {
    ++initializeCalls;
    if (failInitialize) return MS::kFailure;
    MHardwareRenderer* hw = MHardwareRenderer::theRenderer();
    gl_ = hw ? hw->glFunctionTable() : nullptr;
    return gl_ ? MS::kSuccess : MS::kFailure;
  }
  MStatus uninitialize() override {
    ++uninitializeCalls;
    gl_ = nullptr;
    return MS::kSuccess;
  }
  MStatus render(const MRenderingInfo& info) override {
    ++renderCalls;
    lastWidth = info.width();
    lastHeight = info.height();
    if (info.renderingAPI() == kOpenGL && gl_) draw_(*gl_, info);
    return MS::kSuccess;
  }
  bool nativelySupports(RenderingAPI api, float) override { return api == kOpenGL; }
  bool override(RenderingOverride value) override { return value == fRenderingOverride; }

  int initializeCalls = 0, uninitializeCalls = 0, renderCalls = 0;
  unsigned lastWidth = 0, lastHeight = 0;
  bool failInitialize = false;

 private:
  Draw draw_;
  MGLFunctionTable* gl_ = nullptr;
};

// White background, a square of that red from (-5, -5) to (5, 5) in the world XY plane.
inline void drawSquareOnWhite(MGLFunctionTable& gl, float red) {
  gl.glClearColor(1, 1, 1, 0);
  gl.glClear(MGL_COLOR_BUFFER_BIT | MGL_DEPTH_BUFFER_BIT);
  gl.glColor3f(red, 0, 0);
  gl.glBegin(MGL_QUADS);
  gl.glVertex3f(-5, -5, 0);
  gl.glVertex3f(5, -5, 0);
  gl.glVertex3f(5, 5, 0);
  gl.glVertex3f(-5, 5, 0);
  gl.glEnd();
}

inline void drawRedSquare(MGLFunctionTable& gl, const MRenderingInfo&) { drawSquareOnWhite(gl, 1.0f); }

class ViewportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::setNumberOf3dViews(1);
    mhost::resetView();
    mhost::clearLog();
  }
  void TearDown() override {
    mhost::resetView();
    mhost::setNumberOf3dViews(1);
  }
  static void requireGl() {
    std::string error;
    ASSERT_TRUE(mhost::makeGlContextCurrent(&error)) << error;
  }
  static M3dView view() {
    MStatus s;
    M3dView v = M3dView::active3dView(&s);
    EXPECT_TRUE(s);
    return v;
  }
  static std::pair<int, int> pixelOf(const MPoint& p) {
    short x = -1, y = -1;
    view().worldToView(p, x, y);
    return {x, y};
  }
};

}  // namespace viewtest
