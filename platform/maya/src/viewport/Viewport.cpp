// The host's one 3-D view: camera projection, drawing into the offscreen target, pictures.

#include <mayahost/Strings.h>
#include <mayahost/Viewport.h>

#include <maya/MEulerRotation.h>
#include <maya/MRenderingInfo.h>
#include <maya/MViewportRenderer.h>
#include <mayahost/GlContext.h>
#include <mayahost/Log.h>
#include <mayahost/Scene.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "Cameras.h"
#include "ViewportState.h"

namespace mhost {

// Draws the host's single 3-D view into an offscreen OpenGL target and turns the result into
// pictures. One HostView holds the size, camera and renderer that the functions here share. Each
// draw or pixel query derives its matrices afresh from that state through viewTransform, so
// projecting, unprojecting and drawing agree. A picture request runs from snapshotActiveView
// through grabActiveView and grabView to drawView, which binds the target before any other OpenGL
// work. A registered renderer takes over the drawing when usableRenderer accepts it; otherwise the
// host clears the view and draws its locators.
struct RenderingInfoAccess {
  static MRenderingInfo make(int width, int height) {
    MRenderingInfo info;
    info.width_ = static_cast<unsigned int>(width);
    info.height_ = static_cast<unsigned int>(height);
    // Without a camera node, as with a camera given by values, the path keeps its
    // default-constructed state.
    if (Node* camera = viewCameraNode())
      MDagPath::getAPathTo(mhost::objectHandle(camera->shared_from_this()), info.camera_);
    return info;
  }
};

namespace {

constexpr double kInchToMm = 25.4;
constexpr double kDegree = M_PI / 180.0;

int viewCount = 1;

// Half extents of the view window at unit distance (perspective) or in centimetres
// (orthographic), with the film fitted to the view's shape.
void windowHalfExtents(const ViewCamera& c, int width, int height, double* halfW, double* halfH, double* offX,
                       double* offY) {
  double portAspect = double(width) / double(height);
  double filmAspect = c.verticalFilmAperture > 0 ? c.horizontalFilmAperture / c.verticalFilmAperture : 1.0;
  double filmHalfW, filmHalfH;
  *offX = *offY = 0.0;
  if (c.orthographic) {
    filmHalfW = 0.5 * c.orthographicWidth;
    filmHalfH = filmHalfW / filmAspect;
  } else {
    // Apertures are in inches and the focal length in millimetres, hence the conversion. A 1 inch
    // aperture at 35 mm and scale 1 gives 25.4 / 35 = 0.726, so a half width of 0.363 at unit
    // distance.
    double unit = kInchToMm * c.cameraScale / c.focalLength;
    filmHalfW = 0.5 * c.horizontalFilmAperture * unit;
    filmHalfH = 0.5 * c.verticalFilmAperture * unit;
    *offX = c.horizontalFilmOffset * unit;
    *offY = c.verticalFilmOffset * unit;
  }
  bool horizontal;
  switch (c.filmFit) {
    case 1:
      horizontal = true;
      break;
    case 2:
      horizontal = false;
      break;
    case 3:  // overscan: the whole film shows
      horizontal = filmAspect >= portAspect;
      break;
    default:  // fill: the film fills the view
      // With film aspect 1.5 in a 640 x 480 view (1.333), fill keeps the film's height and crops
      // its sides. Overscan keeps the width instead, and the window becomes 1.125 times as high as
      // the film.
      horizontal = filmAspect < portAspect;
      break;
  }
  if (horizontal) {
    *halfW = filmHalfW;
    *halfH = filmHalfW / portAspect;
  } else {
    *halfH = filmHalfH;
    *halfW = filmHalfH * portAspect;
  }
}

// Everything that maps the view's pixels to the world and back.
struct ViewTransform {
  MMatrix worldToCamera;
  MMatrix projection;
  MMatrix cameraToWorld;
  MMatrix unprojection;
  int width = 0;
  int height = 0;
};

ViewTransform viewTransform(const HostView& v) {
  ViewTransform t;
  t.width = v.width;
  t.height = v.height;
  ViewCamera camera = viewCamera();
  t.cameraToWorld = camera.worldMatrix;
  t.worldToCamera = camera.worldMatrix.inverse();
  t.projection = cameraProjection(camera, v.width, v.height);
  t.unprojection = t.projection.inverse();
  return t;
}

// Row vector (x, y, z, w) times a matrix.
void transform(const double in[4], const MMatrix& m, double out[4]) {
  for (int j = 0; j < 4; ++j) {
    out[j] = in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + in[3] * m[3][j];
  }
}

// Pixel x 0, 320 and 640 in a 640 wide view become -1, 0 and 1. The inverse projection leaves a w
// that need not be 1, so the point is divided by it in camera space before the camera's world
// matrix is applied.
MPoint unproject(const ViewTransform& t, double x, double y, double ndcZ) {
  double ndc[4] = {2.0 * x / t.width - 1.0, 2.0 * y / t.height - 1.0, ndcZ, 1.0};
  double cam[4];
  transform(ndc, t.unprojection, cam);
  double camPoint[4] = {cam[0] / cam[3], cam[1] / cam[3], cam[2] / cam[3], 1.0};
  double world[4];
  transform(camPoint, t.cameraToWorld, world);
  return MPoint(world[0], world[1], world[2]);
}

void loadMatrix(GLenum mode, const MMatrix& m) {
  glMatrixMode(mode);
  // The host's row-vector matrices, stored row by row, have the same memory layout as OpenGL's
  // column-major column-vector ones, so no transpose is needed here.
  glLoadMatrixd(&m.matrix[0][0]);
}

// Returns null when the host should draw. Initialization waits for the first draw that needs the
// renderer and runs once while v.initialized still points to it.
MViewportRenderer* usableRenderer(HostView& v) {
  if (v.rendererName.empty()) return nullptr;
  MViewportRenderer* r = findViewportRenderer(v.rendererName);
  if (!r || !r->nativelySupports(MViewportRenderer::kOpenGL, 2.0f)) return nullptr;
  if (v.initialized != r) {
    if (!r->initialize()) {
      logMessage(MessageKind::Stderr, "Viewport renderer " + v.rendererName +
                                          " failed to initialize; the view keeps the host's drawing\n");
      // Clearing the name keeps a failing renderer from being initialized again on each later
      // draw.
      v.rendererName.clear();
      return nullptr;
    }
    v.initialized = r;
  }
  return r;
}

void drawHostContent(HostView& v, M3dView& view) {
  glClearColor(kViewBackground[0], kViewBackground[1], kViewBackground[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawSceneLocators(view, v.style);
}

}  // namespace

ViewCamera defaultPerspectiveCamera() {
  ViewCamera c;
  // Row vectors apply the left factor first, so the camera turns in place and then moves. Its
  // pitch is atan(21 / (28 * sqrt 2)) = 27.938 degrees downwards, which aims it from (28, 21, 28)
  // at the origin.
  MMatrix rotation = MEulerRotation(-27.938 * kDegree, 45.0 * kDegree, 0.0).asMatrix();
  MMatrix translation;
  translation[3][0] = 28.0;
  translation[3][1] = 21.0;
  translation[3][2] = 28.0;
  c.worldMatrix = rotation * translation;
  return c;
}

MMatrix cameraProjection(const ViewCamera& c, int width, int height) {
  double halfW, halfH, offX, offY;
  // Raising the size to at least 1 keeps the aspect ratio free of a division by zero.
  windowHalfExtents(c, std::max(width, 1), std::max(height, 1), &halfW, &halfH, &offX, &offY);
  const double n = c.nearClipPlane, f = c.farClipPlane;
  double l = offX - halfW, r = offX + halfW, b = offY - halfH, t = offY + halfH;
  // OpenGL's matrix in column-vector form, P[row][column] …
  double p[4][4] = {{0}};
  if (c.orthographic) {
    p[0][0] = 2.0 / (r - l);
    p[0][3] = -(r + l) / (r - l);
    p[1][1] = 2.0 / (t - b);
    p[1][3] = -(t + b) / (t - b);
    p[2][2] = -2.0 / (f - n);
    p[2][3] = -(f + n) / (f - n);
    p[3][3] = 1.0;
  } else {
    // The extents were measured at unit distance; the frustum formulas want them on the near
    // plane, so they scale by its distance.
    l *= n, r *= n, b *= n, t *= n;
    p[0][0] = 2.0 * n / (r - l);
    p[0][2] = (r + l) / (r - l);
    p[1][1] = 2.0 * n / (t - b);
    p[1][2] = (t + b) / (t - b);
    p[2][2] = -(f + n) / (f - n);
    p[2][3] = -2.0 * f * n / (f - n);
    // This puts the distance in front of the camera, -z, into clip w; viewPixelOf relies on its
    // sign.
    p[3][2] = -1.0;
  }
  // … transposed into the host's row-vector form.
  MMatrix m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = p[j][i];
  return m;
}

HostView& hostView() {
  static HostView view;
  return view;
}

void forgetRendererInViews(MViewportRenderer* renderer, bool uninitialize) {
  HostView& v = hostView();
  if (v.initialized == renderer) {
    if (uninitialize) renderer->uninitialize();
    v.initialized = nullptr;
  }
  // The name is compared even when the view never initialized the renderer, since it may be chosen
  // but not yet drawn with. The renderer must therefore still be able to answer name().
  if (v.rendererName == mhost::str(renderer->name())) v.rendererName.clear();
}

void setNumberOf3dViews(int count) { viewCount = std::clamp(count, 0, 1); }
int numberOf3dViewsSetting() { return viewCount; }

void resetView() {
  HostView& v = hostView();
  if (v.initialized) {
    MViewportRenderer* r = v.initialized;
    // The pointer is cleared before the call, so code reached from uninitialize() no longer finds
    // this renderer marked as initialized and cannot uninitialize it twice through the view.
    v.initialized = nullptr;
    r->uninitialize();
  }
  v = HostView();
}

MStatus setViewSize(int width, int height) {
  // A rejected size leaves the view's current one untouched, which grabActiveView counts on when
  // it returns early.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return MS::kInvalidParameter;
  hostView().width = width;
  hostView().height = height;
  return MS::kSuccess;
}

void setViewCamera(const ViewCamera& camera) {
  HostView& v = hostView();
  v.camera = camera;
  v.fixedCamera = true;
  // viewCameraNode looks at the chosen node before fixedCamera, so a node left here would win over
  // the given values.
  v.cameraNode.reset();
}

Node* viewCameraNode() {
  HostView& v = hostView();
  if (auto chosen = v.cameraNode.lock()) {
    // Something else may still hold a node that is no longer alive in the scene, so a successful
    // lock is not enough.
    if (chosen->isAlive()) return static_cast<Node*>(chosen.get());
  }
  if (v.fixedCamera) return nullptr;
  Node* persp = Scene::current().findNode("perspShape");
  return persp && persp->hasFn(MFn::kCamera) ? persp : nullptr;
}

ViewCamera viewCamera() {
  Node* camera = viewCameraNode();
  return camera ? viewCameraOf(camera) : hostView().camera;
}

MStatus setViewRenderer(const std::string& rendererName) {
  HostView& v = hostView();
  if (!rendererName.empty() && !findViewportRenderer(rendererName)) return MS::kNotFound;
  // Choosing the same name again keeps the renderer initialized. A different or empty name retires
  // the old one, and a new one is initialized at the next draw.
  if (v.initialized && mhost::str(v.initialized->name()) != rendererName) {
    MViewportRenderer* r = v.initialized;
    v.initialized = nullptr;
    r->uninitialize();
  }
  v.rendererName = rendererName;
  return MS::kSuccess;
}

std::string viewRenderer() { return hostView().rendererName; }

MStatus drawView(std::string* error) {
  if (viewCount < 1) {
    if (error) *error = "the host runs without 3-D views";
    return MS::kFailure;
  }
  HostView& v = hostView();
  MStatus status = bindOffscreenTarget(v.width, v.height, error);
  if (!status) return status;
  M3dView view;
  M3dView::get3dView(0, view);
  // Computed once per frame: a pre-render callback that moves the camera does not change the
  // matrices loaded for this draw.
  ViewTransform t = viewTransform(v);

  // Whatever the drawing code changes stays inside the frame.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  // Client state has its own stack. Neither stack saves the contents of the matrices, so those are
  // reloaded separately.
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glDisable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glColor4f(1, 1, 1, 1);
  // The view's matrices: loaded first and again after each round of callbacks, which may change them.
  const auto loadViewMatrices = [&t] {
    loadMatrix(GL_PROJECTION, t.projection);
    loadMatrix(GL_MODELVIEW, t.worldToCamera);
  };
  loadViewMatrices();
  fireViewMessage(ViewPreRender);
  loadViewMatrices();

  // Looked up after the pre-render callbacks, so a renderer they choose already draws this frame.
  MViewportRenderer* renderer = usableRenderer(v);
  if (renderer) {
    MRenderingInfo info = RenderingInfoAccess::make(v.width, v.height);
    glPushMatrix();
    renderer->render(info);
    // The renderer may leave another matrix mode current, and the pop must act on the modelview
    // stack that was pushed.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Only the locators are added here, because drawHostContent would clear away the renderer's
    // image.
    if (renderer->renderingOverride() == MViewportRenderer::kOverrideThenStandard) drawSceneLocators(view, v.style);
  } else {
    drawHostContent(v, view);
  }
  loadViewMatrices();
  fireViewMessage(ViewPostRender);
  glPopClientAttrib();
  glPopAttrib();
  glFinish();
  return MS::kSuccess;
}

MStatus grabView(Picture* out, std::string* error) {
  *out = Picture();
  // The output was emptied first and is filled only at the end, so a failure leaves an empty
  // picture.
  MStatus status = drawView(error);
  if (!status) return status;
  HostView& v = hostView();
  Picture p;
  p.width = static_cast<unsigned>(v.width);
  p.height = static_cast<unsigned>(v.height);
  status = readOffscreenPixels(v.width, v.height, &p.rgba);
  if (!status) {
    if (error) *error = "cannot read the view back";
    return status;
  }
  // A view is opaque, whatever alpha the drawing left.
  for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
  *out = std::move(p);
  return MS::kSuccess;
}

MStatus grabActiveView(int width, int height, Picture* out, std::string* error) {
  HostView& v = hostView();
  const int keepWidth = v.width, keepHeight = v.height;
  MStatus status = setViewSize(width, height);
  if (!status) {
    if (error) *error = "not a picture size: " + std::to_string(width) + "x" + std::to_string(height);
    return status;
  }
  status = grabView(out, error);
  // The view's own size comes back whether or not the grab succeeded.
  v.width = keepWidth;
  v.height = keepHeight;
  return status;
}

MStatus snapshotActiveView(const std::string& pngPath, int width, int height, std::string* error) {
  Picture picture;
  MStatus status = grabActiveView(width, height, &picture, error);
  if (!status) return status;
  std::string why;
  if (!writePictureFile(picture, PictureFormat::Png, pngPath, &why)) {
    if (error) *error = why;
    return MS::kFailure;
  }
  return MS::kSuccess;
}

// Projection of a world point into view pixels, and back; used by M3dView.
bool viewPixelOf(const MPoint& world, double* x, double* y) {
  ViewTransform t = viewTransform(hostView());
  double w[4] = {world.x, world.y, world.z, 1.0};
  double cam[4], clip[4];
  transform(w, t.worldToCamera, cam);
  transform(cam, t.projection, clip);
  // Orthographic cameras give w = 1 and pass this test. On false, x and y are not written; on true
  // they may still lie outside the view, as nothing is clipped to its edges.
  if (clip[3] <= 0.0) return false;  // behind a perspective camera
  *x = (clip[0] / clip[3] + 1.0) * 0.5 * t.width;
  *y = (clip[1] / clip[3] + 1.0) * 0.5 * t.height;
  return true;
}

void viewRayOf(double x, double y, MPoint* nearPoint, MPoint* farPoint) {
  // Depths -1 and 1 are the near and far planes in OpenGL's normalized coordinates. Both points
  // share one transform, so they lie on the same line of sight.
  ViewTransform t = viewTransform(hostView());
  *nearPoint = unproject(t, x, y, -1.0);
  *farPoint = unproject(t, x, y, 1.0);
}

}  // namespace mhost
