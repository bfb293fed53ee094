#pragma once
// What the editor tests share: the plug-in loaded into the test process with the graph scene of
// scenes/graph.ma, pictures of the view and their pixels, and runs of the host program with the
// deliverable.

#include "world/tests/PlacementFixture.h"

#include <maya/MImage.h>
#include <mayahost/Image.h>
#include <mayahost/SceneFile.h>

#include <ProgramRuns.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>

namespace editortest {

using Rgb = std::array<int, 3>;
using placementtest::Lines;
using placementtest::named;
using placementtest::plugOf;

inline std::string graphScene() {
  return std::string(THRONG_SOURCE_DIR) + "/editor/tests/scenes/graph.ma";
}

/// The host program with the deliverable and the arguments; both streams into `output`.
inline int runHost(const std::string& arguments, std::string* output) {
  return throngtest::runCommand(throngtest::buildProgram("throng-host") + " -p " + THRONG_BUILD_DIR +
                                    "/plug-ins/ThrongBriskForMaya2014.so " + arguments,
                                output);
}

/// A picture file read back (empty when it cannot be read).
inline mhost::Picture readPicture(const std::string& path) {
  mhost::Picture p;
  MImage image;
  if (!image.readFromFile(path.c_str())) return p;
  image.getSize(p.width, p.height);
  p.rgba.assign(image.pixels(), image.pixels() + size_t(p.width) * p.height * 4);
  return p;
}

/// A view through an orthographic camera at the origin fitted horizontally to `width` world units,
/// in pixels from the bottom-left corner of a 640 x 480 picture.
struct OrthoPixels {
  double width = 40.0;
  int x(double wx) const { return int(320.0 + wx * 640.0 / width); }
  int y(double wy) const { return int(240.0 + wy * 640.0 / width); }
};

inline Rgb pixelAt(const mhost::Picture& p, int x, int y) {
  if (x < 0 || y < 0 || unsigned(x) >= p.width || unsigned(y) >= p.height) return {-1, -1, -1};
  const unsigned char* c = p.at(unsigned(x), unsigned(y));
  return {c[0], c[1], c[2]};
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance = 3) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

inline Rgb bytes(float r, float g, float b) {
  return {int(r * 255.0f + 0.5f), int(g * 255.0f + 0.5f), int(b * 255.0f + 0.5f)};
}

/// How many pixels of the box [x0, x1] x [y0, y1] are `colour`.
inline int countColour(const mhost::Picture& p, int x0, int y0, int x1, int y1, const Rgb& colour,
                       int tolerance) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += near(pixelAt(p, x, y), colour, tolerance);
  return n;
}

/// The plug-in in the test process with one offscreen view.
class EditorTest : public placementtest::PlacementTest {
 protected:
  void SetUp() override {
    placementtest::PlacementTest::SetUp();
    mhost::setNumberOf3dViews(1);
    mhost::resetView();
  }
  static void openGraph() { ASSERT_TRUE(mhost::openSceneFile(graphScene())) << mhost::scriptEditorText(); }
  /// Draws the view with the renderer of that name and reads it back.
  static mhost::Picture drawWith(const std::string& renderer) {
    mhost::Picture p;
    EXPECT_TRUE(mhost::setViewRenderer(renderer));
    std::string error;
    EXPECT_TRUE(mhost::grabView(&p, &error)) << error;
    return p;
  }
};

}  // namespace editortest
