/*
 * Answers view queries and changes, colour lookups and text drawing through one shared host view.
 * A view object carries an index that is tested against the current view-count setting; every
 * valid index then reaches the same hostView() state, so two views share one size, style and
 * camera. For drawing, beginGL binds the offscreen target first, and the colour and text calls act
 * on whatever GL context is then current. The hardware renderer at the end is handed out after a
 * context has been made current.
 */
#include <maya/M3dView.h>

#include <maya/MDagPath.h>
#include <maya/MGLFunctionTable.h>
#include <maya/MHardwareRenderer.h>
#include <mayahost/Access.h>
#include <mayahost/GlContext.h>

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>

#include "Cameras.h"
#include "ViewportState.h"

namespace {

// The count is read again on each call, so an index can stop being valid when the setting drops.
// With a count of 1, index 0 passes while -1 and 1 fail.
bool named(int index, MStatus* status) {
  bool ok = index >= 0 && index < mhost::numberOf3dViewsSetting();
  if (status) *status = ok ? MS::kSuccess : MS::kFailure;
  return ok;
}

// The host's 32 display colours, by index (the active and dormant tables share them).
constexpr float kDisplayColors[32][3] = {
    {0.471f, 0.471f, 0.471f}, {0.0f, 0.0f, 0.0f},       {0.251f, 0.251f, 0.251f}, {0.6f, 0.6f, 0.6f},
    {0.608f, 0.0f, 0.157f},   {0.0f, 0.016f, 0.376f},   {0.0f, 0.0f, 1.0f},       {0.0f, 0.275f, 0.098f},
    {0.149f, 0.0f, 0.263f},   {0.784f, 0.0f, 0.784f},   {0.541f, 0.282f, 0.2f},   {0.247f, 0.137f, 0.122f},
    {0.6f, 0.149f, 0.0f},     {1.0f, 0.0f, 0.0f},       {0.0f, 1.0f, 0.0f},       {0.0f, 0.255f, 0.6f},
    {1.0f, 1.0f, 1.0f},       {1.0f, 1.0f, 0.0f},       {0.392f, 0.863f, 1.0f},   {0.263f, 1.0f, 0.639f},
    {1.0f, 0.69f, 0.69f},     {0.894f, 0.675f, 0.475f}, {1.0f, 1.0f, 0.388f},     {0.0f, 0.6f, 0.329f},
    {0.631f, 0.416f, 0.188f}, {0.624f, 0.631f, 0.188f}, {0.408f, 0.631f, 0.188f}, {0.188f, 0.631f, 0.365f},
    {0.188f, 0.631f, 0.631f}, {0.188f, 0.404f, 0.631f}, {0.435f, 0.188f, 0.631f}, {0.631f, 0.188f, 0.416f},
};
// Must match the row count of the table above, since colorAtIndex uses it as its clamp limit.
constexpr unsigned int kDisplayColorCount = 32;
constexpr float kTemplateGray = 0.5f;

}  // namespace

// On failure the returned view holds index -1, so its later calls fail the index test.
M3dView M3dView::active3dView(MStatus* status) {
  M3dView view;
  MStatus s = get3dView(0, view);
  if (status) *status = s;
  return view;
}

unsigned int M3dView::numberOf3dViews() { return static_cast<unsigned int>(mhost::numberOf3dViewsSetting()); }

// A failed lookup also resets the index, so a reused view object does not go on addressing its
// earlier view.
MStatus M3dView::get3dView(const unsigned int index, M3dView& view) {
  if (index >= numberOf3dViews()) {
    view.index_ = -1;
    return MS::kInvalidParameter;
  }
  view.index_ = static_cast<int>(index);
  return MS::kSuccess;
}

// Binding also makes the context current and sets the viewport to the view's size, so this must
// come before GL drawing.
MStatus M3dView::beginGL() {
  if (!named(index_, nullptr)) return MS::kFailure;
  const mhost::HostView& v = mhost::hostView();
  return mhost::bindOffscreenTarget(v.width, v.height);
}

// Restores nothing: the offscreen framebuffer stays bound after this call.
MStatus M3dView::endGL() { return named(index_, nullptr) ? MS::kSuccess : MS::kFailure; }

int M3dView::portWidth(MStatus* status) const { return named(index_, status) ? mhost::hostView().width : 0; }

int M3dView::portHeight(MStatus* status) const { return named(index_, status) ? mhost::hostView().height : 0; }

// The wireframe result for an invalid index looks like a real style; only the status tells them
// apart.
M3dView::DisplayStyle M3dView::displayStyle(MStatus* status) const {
  return named(index_, status) ? mhost::hostView().style : kWireFrame;
}

MStatus M3dView::setDisplayStyle(DisplayStyle style, bool) {
  if (!named(index_, nullptr)) return MS::kFailure;
  mhost::hostView().style = style;
  return MS::kSuccess;
}

// False with a success status means either that the point has no pixel, leaving the outputs
// untouched, or that its pixel lies outside the view, with the outputs written.
bool M3dView::worldToView(const MPoint& worldPt, short& xPos, short& yPos, MStatus* status) const {
  if (!named(index_, status)) return false;
  double x = 0, y = 0;
  if (!mhost::viewPixelOf(worldPt, &x, &y)) return false;
  // Clamping comes before the cast because converting an out-of-range double to short is
  // undefined. Floor keeps -0.5 at pixel -1 instead of pulling it into column 0.
  xPos = static_cast<short>(std::floor(std::clamp(x, -32768.0, 32767.0)));
  yPos = static_cast<short>(std::floor(std::clamp(y, -32768.0, 32767.0)));
  const mhost::HostView& v = mhost::hostView();
  // Tests the unclamped values against a half-open range: at width 640, 639.9 is inside and 640.0
  // is outside.
  return x >= 0 && y >= 0 && x < v.width && y < v.height;
}

MStatus M3dView::viewToWorld(short xPos, short yPos, MPoint& worldPt, MVector& worldVector) const {
  if (!named(index_, nullptr)) return MS::kFailure;
  MPoint farPt;
  mhost::viewRayOf(xPos, yPos, &worldPt, &farPt);
  // The ray starts at the near point, and its direction is scaled to unit length.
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
  return MDagPath::getAPathTo(mhost::objectHandle(node->shared_from_this()), camera);
}

// Accepts a path to a camera shape or to the transform directly above one. The node is resolved
// before anything is stored, so a failure keeps the present camera.
MStatus M3dView::setCamera(const MDagPath& camera) {
  if (!named(index_, nullptr)) return MS::kFailure;
  mhost::Node* node = mhost::cameraShapeOf(mhost::lastNodeOf(camera));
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

// The index matters only for the active and dormant tables; the other two each have a single
// colour.
MColor M3dView::colorAtIndex(unsigned int index, ColorTable table) {
  switch (table) {
    case kTemplateColor:
      return MColor(kTemplateGray, kTemplateGray, kTemplateGray);
    case kBackgroundColor:
      return MColor(mhost::kViewBackground[0], mhost::kViewBackground[1], mhost::kViewBackground[2]);
    case kActiveColors:
    case kDormantColors:
      break;
  }
  // Too large an index gets the last colour: 40 becomes 31.
  const float* c = kDisplayColors[std::min(index, kDisplayColorCount - 1)];
  return MColor(c[0], c[1], c[2]);
}

void M3dView::setDrawColor(unsigned int index, ColorTable table) { setDrawColor(colorAtIndex(index, table)); }

void M3dView::setDrawColor(const MColor& color) { glColor4f(color.r, color.g, color.b, color.a); }

unsigned int M3dView::numActiveColors() { return kDisplayColorCount; }

unsigned int M3dView::numDormantColors() { return kDisplayColorCount; }

void M3dView::drawText(const MString& text, const MPoint position, TextPosition textPosition) {
  if (!named(index_, nullptr)) return;
  const unsigned char* chars = reinterpret_cast<const unsigned char*>(text.asChar());
  int width = glutBitmapLength(GLUT_BITMAP_HELVETICA_12, chars);
  float shift = textPosition == kLeft ? 0.0f : textPosition == kCenter ? -0.5f * width : -1.0f * width;
  glRasterPos3d(position.x, position.y, position.z);
  // An empty bitmap draws nothing but moves the raster position in window pixels, so a centred
  // text 40 pixels wide starts 20 to the left. If the anchor point is clipped, the raster position
  // is invalid and no text appears.
  glBitmap(0, 0, 0.0f, 0.0f, shift, 0.0f, nullptr);
  for (const unsigned char* c = chars; *c; ++c) glutBitmapCharacter(GLUT_BITMAP_HELVETICA_12, *c);
}

M3dView::DisplayStatus M3dView::displayStatus(const MDagPath& path, MStatus* status) {
  mhost::Node* node = mhost::lastNodeOf(path);
  if (status) *status = node ? MS::kSuccess : MS::kInvalidParameter;
  if (!node) return kNoStatus;
  return mhost::statusOf(node, mhost::selectedNodes());
}

// ---- hardware renderer ----

MHardwareRenderer* MHardwareRenderer::theRenderer(bool allowInBatchMode) {
  // Having no views counts as batch mode here.
  if (!allowInBatchMode && mhost::numberOf3dViewsSetting() < 1) return nullptr;
  if (!mhost::makeGlContextCurrent()) return nullptr;
  // Callers share this one static object and must not delete it.
  static MHardwareRenderer renderer;
  return &renderer;
}

MGLFunctionTable* MHardwareRenderer::glFunctionTable() const {
  static MGLFunctionTable table;
  return &table;
}
