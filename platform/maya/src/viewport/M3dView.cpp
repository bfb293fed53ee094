#include <maya/M3dView.h>

#include <maya/MDagPath.h>
#include <maya/MGLFunctionTable.h>
#include <maya/MHardwareRenderer.h>
#include <mayahost/GlContext.h>

#include <algorithm>
#include <cmath>

#include "Cameras.h"
#include "ViewportState.h"

namespace {

bool named(int index, MStatus* status) {
  bool ok = index >= 0 && index < mhost::numberOf3dViewsSetting();
  if (status) *status = ok ? MS::kSuccess : MS::kFailure;
  return ok;
}

}  // namespace

M3dView M3dView::active3dView(MStatus* status) {
  M3dView view;
  MStatus s = get3dView(0, view);
  if (status) *status = s;
  return view;
}

unsigned int M3dView::numberOf3dViews() { return static_cast<unsigned int>(mhost::numberOf3dViewsSetting()); }

MStatus M3dView::get3dView(const unsigned int index, M3dView& view) {
  if (index >= numberOf3dViews()) {
    view.index_ = -1;
    return MS::kInvalidParameter;
  }
  view.index_ = static_cast<int>(index);
  return MS::kSuccess;
}

MStatus M3dView::beginGL() {
  if (!named(index_, nullptr)) return MS::kFailure;
  const mhost::HostView& v = mhost::hostView();
  return mhost::bindOffscreenTarget(v.width, v.height);
}

MStatus M3dView::endGL() { return named(index_, nullptr) ? MS::kSuccess : MS::kFailure; }

int M3dView::portWidth(MStatus* status) const { return named(index_, status) ? mhost::hostView().width : 0; }

int M3dView::portHeight(MStatus* status) const { return named(index_, status) ? mhost::hostView().height : 0; }

M3dView::DisplayStyle M3dView::displayStyle(MStatus* status) const {
  return named(index_, status) ? mhost::hostView().style : kWireFrame;
}

MStatus M3dView::setDisplayStyle(DisplayStyle style, bool) {
  if (!named(index_, nullptr)) return MS::kFailure;
  mhost::hostView().style = style;
  return MS::kSuccess;
}

bool M3dView::worldToView(const MPoint& worldPt, short& xPos, short& yPos, MStatus* status) const {
  if (!named(index_, status)) return false;
  double x = 0, y = 0;
  if (!mhost::viewPixelOf(worldPt, &x, &y)) return false;
  xPos = static_cast<short>(std::floor(std::clamp(x, -32768.0, 32767.0)));
  yPos = static_cast<short>(std::floor(std::clamp(y, -32768.0, 32767.0)));
  const mhost::HostView& v = mhost::hostView();
  return x >= 0 && y >= 0 && x < v.width && y < v.height;
}

MStatus M3dView::viewToWorld(short xPos, short yPos, MPoint& worldPt, MVector& worldVector) const {
  if (!named(index_, nullptr)) return MS::kFailure;
  MPoint farPt;
  mhost::viewRayOf(xPos, yPos, &worldPt, &farPt);
  worldVector = (farPt - worldPt).normal();
  return MS::kSuccess;
}

MStatus M3dView::viewToWorld(short xPos, short yPos, MPoint& nearClipPt, MPoint& farClipPt) const {
  if (!named(index_, nullptr)) return MS::kFailure;
  mhost::viewRayOf(xPos, yPos, &nearClipPt, &farClipPt);
  return MS::kSuccess;
}

MStatus M3dView::getCamera(MDagPath& camera) const {
  if (!named(index_, nullptr)) return MS::kFailure;
  mhost::Node* node = mhost::viewCameraNode();
  if (!node) return MS::kFailure;
  return MDagPath::getAPathTo(MObject(node->shared_from_this()), camera);
}

MStatus M3dView::setCamera(const MDagPath& camera) {
  if (!named(index_, nullptr)) return MS::kFailure;
  mhost::Node* node = mhost::cameraShapeOf(camera.lastNode());
  if (!node) return MS::kInvalidParameter;
  mhost::HostView& v = mhost::hostView();
  v.cameraNode = node->shared_from_this();
  v.fixedCamera = false;
  return MS::kSuccess;
}

MStatus M3dView::refresh(bool, bool) {
  if (!named(index_, nullptr)) return MS::kFailure;
  return mhost::drawView();
}

// ---- hardware renderer ----

MHardwareRenderer* MHardwareRenderer::theRenderer(bool allowInBatchMode) {
  if (!allowInBatchMode && mhost::numberOf3dViewsSetting() < 1) return nullptr;
  if (!mhost::makeGlContextCurrent()) return nullptr;
  static MHardwareRenderer renderer;
  return &renderer;
}

MGLFunctionTable* MHardwareRenderer::glFunctionTable() const {
  static MGLFunctionTable table;
  return &table;
}
