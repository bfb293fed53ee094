// The "camera" shape type, the startup cameras of a new scene, and MFnCamera.

#include <maya/MFnCamera.h>

#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPxNode.h>
#include <mayahost/Dag.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>

#include <cmath>

#include "Cameras.h"

namespace mhost {
namespace {

constexpr double kDegree = M_PI / 180.0;
// Film apertures and offsets are held in inches and the focal length in millimetres; formulas that
// mix them need this factor.
constexpr double kMmPerInch = 25.4;

// Overrides nothing: a camera is only its attributes, which the functions below read directly.
class BuiltinCamera : public MPxNode {};

// Selects the function set and data type that cameraAttributes uses to create the attribute.
enum class Kind { Number, Flag, Distance, Angle };

struct CameraAttribute {
  const char* longName;
  const char* shortName;
  Kind kind;
  // Flags use this field too, as 0.0 or 1.0.
  double defaultValue;  ///< centimetres for distances, radians for angles
};

// The camera's attributes with the host's defaults.
const CameraAttribute kCameraAttributes[] = {
    {"focalLength", "fl", Kind::Number, 35.0},
    {"horizontalFilmAperture", "hfa", Kind::Number, 1.417},
    {"verticalFilmAperture", "vfa", Kind::Number, 0.945},
    {"horizontalFilmOffset", "hfo", Kind::Number, 0.0},
    {"verticalFilmOffset", "vfo", Kind::Number, 0.0},
    {"filmFitOffset", "ffo", Kind::Number, 0.0},
    {"cameraScale", "cs", Kind::Number, 1.0},
    {"lensSqueezeRatio", "lsr", Kind::Number, 1.0},
    {"overscan", "ovr", Kind::Number, 1.0},
    {"nearClipPlane", "ncp", Kind::Distance, 0.1},
    {"farClipPlane", "fcp", Kind::Distance, 10000.0},
    {"bestFitClippingPlanes", "bfcp", Kind::Flag, 1.0},
    {"orthographic", "o", Kind::Flag, 0.0},
    {"orthographicWidth", "ow", Kind::Distance, 30.0},
    {"centerOfInterest", "coi", Kind::Distance, 5.0},
    {"shutterAngle", "sa", Kind::Angle, 144.0 * kDegree},
    {"motionBlur", "mb", Kind::Flag, 0.0},
    {"renderable", "rnd", Kind::Flag, 1.0},
    {"image", "img", Kind::Flag, 1.0},
    {"mask", "ma", Kind::Flag, 1.0},
    {"depth", "dep", Kind::Flag, 0.0},
};

// Creates one attribute per table row, so a new number, flag, distance or angle needs only a row.
// filmFit is made separately because it is an enum with named fields.
void cameraAttributes(NodeClass& cls) {
  for (const CameraAttribute& a : kCameraAttributes) {
    MObject attribute;
    switch (a.kind) {
      case Kind::Number: {
        MFnNumericAttribute fn;
        attribute = fn.create(a.longName, a.shortName, MFnNumericData::kDouble, a.defaultValue);
        break;
      }
      case Kind::Flag: {
        MFnNumericAttribute fn;
        attribute = fn.create(a.longName, a.shortName, MFnNumericData::kBoolean, a.defaultValue);
        break;
      }
      case Kind::Distance: {
        MFnUnitAttribute fn;
        attribute = fn.create(a.longName, a.shortName, MFnUnitAttribute::kDistance, a.defaultValue);
        break;
      }
      case Kind::Angle: {
        MFnUnitAttribute fn;
        attribute = fn.create(a.longName, a.shortName, MFnUnitAttribute::kAngle, a.defaultValue);
        break;
      }
    }
    cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(attribute)));
  }
  MFnEnumAttribute fit;
  MObject filmFit = fit.create("filmFit", "ff", 0);
  const char* fits[] = {"Fill", "Horizontal", "Vertical", "Overscan"};
  // The field numbers are the positions in the list, 0 for Fill to 3 for Overscan.
  // MFnCamera::filmFit casts the stored number straight to its own enum, so reordering the names
  // would change what it reports.
  for (short i = 0; i < 4; ++i) fit.addField(fits[i], i);
  cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(filmFit)));
}

// Flags are passed as 0.0 or 1.0 and angles in radians. A name the node doesn't have is skipped
// silently, so a misspelt one shows only as a value left at its default.
void setNumber(Node* node, const char* name, double value) {
  Attribute* a = node->findAttribute(name);
  if (a) Scene::current().setValue(PlugRef{node, a, {}}, Value(value));
}

// One startup camera: a transform placed in the world with a camera shape below it. Like the
// host's, they are default nodes; they are not written to scene files (a new scene makes them).
void makeStartupCamera(const char* name, const double translate[3], const double rotateDegrees[3], bool ortho) {
  // Both types are looked up by name and must be registered by now; otherwise no camera is made.
  NodeClass* transform = Registry::instance().findClass("transform");
  NodeClass* camera = Registry::instance().findClass("camera");
  if (!transform || !camera) return;
  NodePtr t = createDagNode(transform, name, nullptr);
  if (!t) return;
  NodePtr shape = createDagNode(camera, std::string(name) + "Shape", t.get());
  if (!shape) return;
  const char* translateNames[] = {"translateX", "translateY", "translateZ"};
  const char* rotateNames[] = {"rotateX", "rotateY", "rotateZ"};
  for (int i = 0; i < 3; ++i) {
    setNumber(t.get(), translateNames[i], translate[i]);
    // Rotation is stored in radians: the top camera's -90 degrees become about -1.571.
    setNumber(t.get(), rotateNames[i], rotateDegrees[i] * kDegree);
  }
  setNumber(shape.get(), "orthographic", ortho ? 1.0 : 0.0);
  setNumber(shape.get(), "renderable", ortho ? 0.0 : 1.0);
  // The distance from the camera to the origin: the perspective camera at (28, 21, 28) is sqrt(784
  // + 441 + 784) = 44.82 away, the others 100.1. If a position in makeStartupCameras changes, this
  // has to change with it.
  setNumber(shape.get(), "centerOfInterest", ortho ? 100.1 : 44.82186966202994);
  for (Node* n : {t.get(), shape.get()}) {
    n->isDefaultNode = true;
    n->doNotWrite = true;
  }
}

// Each rotation turns the camera, which looks down its own -Z axis, towards the origin. For persp
// the downward tilt is atan(21 / (28 * sqrt(2))) = 27.938 degrees after a 45 degree turn about Y.
// Top tilts by -90 about X to look down, side turns 90 about Y to look along -X, and front needs
// no turn.
void makeStartupCameras() {
  const double perspAt[3] = {28.0, 21.0, 28.0}, perspTurn[3] = {-27.938, 45.0, 0.0};
  const double topAt[3] = {0.0, 100.1, 0.0}, topTurn[3] = {-90.0, 0.0, 0.0};
  const double frontAt[3] = {0.0, 0.0, 100.1}, frontTurn[3] = {0.0, 0.0, 0.0};
  const double sideAt[3] = {100.1, 0.0, 0.0}, sideTurn[3] = {0.0, 90.0, 0.0};
  makeStartupCamera("persp", perspAt, perspTurn, false);
  makeStartupCamera("top", topAt, topTurn, true);
  makeStartupCamera("front", frontAt, frontTurn, true);
  makeStartupCamera("side", sideAt, sideTurn, true);
}

// The variable exists for its initialiser, which registers the module when the library's statics
// are set up. The type is defined before the startup maker is queued, because that maker finds
// "camera" by name.
const bool registeredCameras = [] {
  registerBuiltinModule(40, [] {
    NodeClass* camera = defineBuiltinType("camera", MFn::kCamera, "shape",
                                          [] { return static_cast<MPxNode*>(new BuiltinCamera); }, cameraAttributes);
    if (camera) camera->isDag = true;
    Scene::current().defaultNodeMakers.push_back(makeStartupCameras);
  });
  return true;
}();

}  // namespace

// Accepts a camera shape, which is returned as it is, or a transform with exactly one live camera
// directly below it. Null, a dead node, any other type, and a transform with no camera or several
// give null. Grandchildren are not searched.
Node* cameraShapeOf(Node* node) {
  if (!node || !node->isAlive()) return nullptr;
  if (node->hasFn(MFn::kCamera)) return node;
  if (!node->hasFn(MFn::kTransform)) return nullptr;
  Node* found = nullptr;
  for (Node* child : node->children()) {
    if (!child->isAlive() || !child->hasFn(MFn::kCamera)) continue;
    if (found) return nullptr;  // more than one: which is meant is not clear
    found = child;
  }
  return found;
}

// Accepts a null camera and returns 0.0, which lets the MFnCamera getters pass on the result of
// cameraNode unchecked. An attribute the node lacks also reads as 0.0, so a caller cannot tell
// that from a real zero.
double cameraValue(Node* camera, const char* longName) {
  Attribute* a = camera ? camera->findAttribute(longName) : nullptr;
  if (!a) return 0.0;
  const Value* v = Scene::current().valueOf(PlugRef{camera, a, {}});
  // With nothing stored, an empty Value goes in together with the attribute, and numberValue
  // decides the result.
  return numberValue(v ? *v : Value(), a);
}

// Takes a snapshot: later edits to the camera do not reach the returned struct, so it has to be
// built again after a change. filmFit is copied as the raw number, without the range check of
// MFnCamera::filmFit.
ViewCamera viewCameraOf(Node* camera) {
  ViewCamera c;
  c.worldMatrix = worldMatrixOf(camera);
  c.orthographic = cameraValue(camera, "orthographic") != 0.0;
  c.orthographicWidth = cameraValue(camera, "orthographicWidth");
  c.focalLength = cameraValue(camera, "focalLength");
  c.horizontalFilmAperture = cameraValue(camera, "horizontalFilmAperture");
  c.verticalFilmAperture = cameraValue(camera, "verticalFilmAperture");
  c.horizontalFilmOffset = cameraValue(camera, "horizontalFilmOffset");
  c.verticalFilmOffset = cameraValue(camera, "verticalFilmOffset");
  c.filmFit = static_cast<int>(cameraValue(camera, "filmFit"));
  c.cameraScale = cameraValue(camera, "cameraScale");
  c.nearClipPlane = cameraValue(camera, "nearClipPlane");
  c.farClipPlane = cameraValue(camera, "farClipPlane");
  return c;
}

}  // namespace mhost

// ---- MFnCamera ----

MFnCamera::MFnCamera(const MObject& object, MStatus* status) { setStatus(status, setObject(object)); }

MFnCamera::MFnCamera(const MDagPath& path, MStatus* status) { setStatus(status, setObject(path)); }

// A transform is resolved to its camera shape here, so object_ holds the shape and not the node
// passed in. On failure the earlier object is dropped as well, and later getters fail rather than
// answer for the old camera.
MStatus MFnCamera::setObject(const MObject& object) {
  mhost::Node* camera = mhost::cameraShapeOf(mhost::nodeOf(object));
  if (!camera) {
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  object_ = mhost::objectHandle(camera->shared_from_this());
  return MS::kSuccess;
}

MStatus MFnCamera::setObject(const MDagPath& path) { return setObject(path.node()); }

// Checks the node again on each call, since it may have been deleted after setObject. It also
// fills in the caller's status, so the getters built on it need not set one themselves.
mhost::Node* MFnCamera::cameraNode(MStatus* status) const {
  mhost::Node* n = node();
  bool ok = n && n->isAlive() && n->hasFn(MFn::kCamera);
  setStatus(status, ok ? MS::kSuccess : MS::kInvalidParameter);
  return ok ? n : nullptr;
}

// Defines one getter per line below. When the camera is gone, cameraNode reports the error and
// cameraValue turns the null into 0.0. Method and attribute names can differ, as with orthoWidth
// and "orthographicWidth".
#define MHOST_CAMERA_NUMBER(method, attribute)                    \
  double MFnCamera::method(MStatus* status) const {               \
    return mhost::cameraValue(cameraNode(status), attribute);     \
  }
MHOST_CAMERA_NUMBER(focalLength, "focalLength")
MHOST_CAMERA_NUMBER(horizontalFilmAperture, "horizontalFilmAperture")
MHOST_CAMERA_NUMBER(verticalFilmAperture, "verticalFilmAperture")
MHOST_CAMERA_NUMBER(horizontalFilmOffset, "horizontalFilmOffset")
MHOST_CAMERA_NUMBER(verticalFilmOffset, "verticalFilmOffset")
MHOST_CAMERA_NUMBER(filmFitOffset, "filmFitOffset")
MHOST_CAMERA_NUMBER(cameraScale, "cameraScale")
MHOST_CAMERA_NUMBER(nearClippingPlane, "nearClipPlane")
MHOST_CAMERA_NUMBER(farClippingPlane, "farClipPlane")
MHOST_CAMERA_NUMBER(orthoWidth, "orthographicWidth")
MHOST_CAMERA_NUMBER(shutterAngle, "shutterAngle")
#undef MHOST_CAMERA_NUMBER

bool MFnCamera::isClippingPlanes(MStatus* status) const {
  return mhost::cameraValue(cameraNode(status), "bestFitClippingPlanes") != 0.0;
}

bool MFnCamera::isOrtho(MStatus* status) const {
  return mhost::cameraValue(cameraNode(status), "orthographic") != 0.0;
}

bool MFnCamera::isMotionBlur(MStatus* status) const {
  return mhost::cameraValue(cameraNode(status), "motionBlur") != 0.0;
}

MFnCamera::FilmFit MFnCamera::filmFit(MStatus* status) const {
  mhost::Node* n = cameraNode(status);
  if (!n) return kInvalid;
  int fit = static_cast<int>(mhost::cameraValue(n, "filmFit"));
  // A number outside the enum is reported as kInvalid instead of being cast; the status still says
  // success in that case.
  return fit >= kFillFilmFit && fit <= kOverscanFilmFit ? static_cast<FilmFit>(fit) : kInvalid;
}

// Width over height of the film, 1.417 / 0.945 or about 1.5 by default. A lost camera or a height
// of zero gives 0.0.
double MFnCamera::aspectRatio(MStatus* status) const {
  mhost::Node* n = cameraNode(status);
  double height = mhost::cameraValue(n, "verticalFilmAperture");
  return n && height != 0.0 ? mhost::cameraValue(n, "horizontalFilmAperture") / height : 0.0;
}

double MFnCamera::horizontalFieldOfView(MStatus* status) const {
  mhost::Node* n = cameraNode(status);
  if (!n) return 0.0;
  // Half the film width in millimetres over the focal length is the tangent of half the angle.
  // With the defaults, 0.5 * 1.417 * 25.4 / 35 = 0.514, which gives about 0.95 radians or 54.4
  // degrees. filmFit and lensSqueezeRatio play no part.
  return 2.0 * std::atan(0.5 * mhost::cameraValue(n, "horizontalFilmAperture") * mhost::cameraValue(n, "cameraScale") *
                         mhost::kMmPerInch / mhost::cameraValue(n, "focalLength"));
}

double MFnCamera::verticalFieldOfView(MStatus* status) const {
  mhost::Node* n = cameraNode(status);
  if (!n) return 0.0;
  // The same relation on the film height: 0.5 * 0.945 * 25.4 / 35 = 0.343 by default, about 0.66
  // radians or 37.9 degrees.
  return 2.0 * std::atan(0.5 * mhost::cameraValue(n, "verticalFilmAperture") * mhost::cameraValue(n, "cameraScale") *
                         mhost::kMmPerInch / mhost::cameraValue(n, "focalLength"));
}

// Gives the full width and height of the view at `distance`, not the halves, and the film offsets
// at the same scale. The four results are written only on success; on failure they keep what the
// caller had in them.
MStatus MFnCamera::getFilmFrustum(double distance, double& hSize, double& vSize, double& hOffset,
                                  double& vOffset) const {
  MStatus status;
  mhost::Node* n = cameraNode(&status);
  if (!n) return status;
  const double ha = mhost::cameraValue(n, "horizontalFilmAperture");
  const double va = mhost::cameraValue(n, "verticalFilmAperture");
  if (mhost::cameraValue(n, "orthographic") != 0.0) {
    // An orthographic view is equally wide at every distance, so `distance` is ignored. The height
    // follows the film's proportions: a width of 30 gives 30 * 0.945 / 1.417, about 20.
    hSize = mhost::cameraValue(n, "orthographicWidth");
    vSize = ha != 0.0 ? hSize * va / ha : 0.0;
    hOffset = vOffset = 0.0;
    return MS::kSuccess;
  }
  const double focal = mhost::cameraValue(n, "focalLength");
  // A focal length of zero or less would make the scale below infinite or negative.
  if (focal <= 0.0) return MS::kFailure;
  // Inches of film at the focal length become centimetres of world at `distance`.
  const double scale = distance * mhost::cameraValue(n, "cameraScale") * mhost::kMmPerInch / focal;
  // With the defaults at distance 100 the scale is 100 * 25.4 / 35 = 72.57, so the view is about
  // 102.8 wide and 68.6 high.
  hSize = ha * scale;
  vSize = va * scale;
  hOffset = mhost::cameraValue(n, "horizontalFilmOffset") * scale;
  vOffset = mhost::cameraValue(n, "verticalFilmOffset") * scale;
  return MS::kSuccess;
}
