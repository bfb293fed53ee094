// The host's commands on cameras and the view: camera (make, edit and query a camera), viewPlace
// (aim a camera), lookThru (choose the view's camera) and playblast (save the view's pictures
// over frames).

#include <maya/MAngle.h>
#include <maya/MArgDatabase.h>
#include <maya/MDistance.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>
#include <maya/MTime.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>
#include <mayahost/Commands.h>
#include <mayahost/Dag.h>
#include <mayahost/Image.h>
#include <mayahost/Messages.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/Strings.h>
#include <mayahost/TimeControl.h>
#include <mayahost/Viewport.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Cameras.h"
#include "ViewportState.h"

namespace mhost {

const char* const kPlayblastingCondition = "playblasting";

namespace {

constexpr double kMmPerInch = 25.4;

// The comma expression runs declareCondition during static initialisation and then yields true.
// The condition starts as false, and playblastCommand switches it.
const bool playblastingDeclared = (declareCondition(kPlayblastingCondition, false), true);

// ---- shared ----

Node* namedNode(const std::string& name) {
  MSelectionList list;
  MObject object;
  // A name that finds nothing, or finds something that is no dependency node, gives null. If
  // several objects match, the first one counts.
  if (!list.add(name.c_str()) || !list.getDependNode(0, object)) return nullptr;
  return nodeOf(object);
}

// The camera shape a name gives (a camera or the transform over one), or the failure.
Node* requireCamera(const std::string& command, const std::string& name) {
  Node* camera = cameraShapeOf(namedNode(name));
  if (!camera) throw CommandError(command + ": " + name + " is not a camera.");
  return camera;
}

// The camera's transform (the shape's parent).
Node* cameraTransform(Node* camera) { return camera ? dagParent(camera) : nullptr; }

MPlug plugOf(Node* node, const char* attribute) {
  // The false asks for a plug that need not be networked, so attributes without connections are
  // served too.
  return MFnDependencyNode(mhost::objectHandle(node->shared_from_this())).findPlug(attribute, false);
}

void setNumber(Node* node, const char* attribute, double value) { plugOf(node, attribute).setValue(value); }

double distanceArgument(const MArgDatabase& db, const char* flag, unsigned index) {
  MDistance d;
  db.getFlagArgument(flag, index, d);
  // The scene side works in centimetres whatever unit the argument came in: a distance of 1 inch
  // becomes 2.54.
  return d.asCentimeters();
}

double angleArgument(const MArgDatabase& db, const char* flag, unsigned index) {
  MAngle a;
  db.getFlagArgument(flag, index, a);
  // Angles are passed on in radians, so 90 degrees becomes about 1.5708; focalLengthFor and
  // MEulerRotation both need that.
  return a.asRadians();
}

double doubleArgument(const MArgDatabase& db, const char* flag, unsigned index) {
  double v = 0.0;
  db.getFlagArgument(flag, index, v);
  return v;
}

// The only view of this host, or the failure of a batch host.
void requireView(const std::string& command) {
  if (numberOf3dViewsSetting() < 1) throw CommandError(command + ": The host runs without 3-D views.");
}

// ---- camera ----

enum class CameraValue { Number, Distance, Flag };

// The flags that are one attribute of the camera shape each.
struct CameraFlag {
  const char* shortName;
  const char* longName;
  const char* attribute;
  // The kind decides the argument type in the syntax and the unit conversion when the value is
  // written or queried.
  CameraValue kind;
};

// One row here serves cameraSyntax, applyCameraFlags and queryCamera together, so a plain
// attribute flag is added in this table alone. Row order matters for queries, where the first row
// whose flag is set gives the answer.
const CameraFlag kCameraFlags[] = {
    {"-fl", "-focalLength", "focalLength", CameraValue::Number},
    {"-hfa", "-horizontalFilmAperture", "horizontalFilmAperture", CameraValue::Number},
    {"-vfa", "-verticalFilmAperture", "verticalFilmAperture", CameraValue::Number},
    {"-hfo", "-horizontalFilmOffset", "horizontalFilmOffset", CameraValue::Number},
    {"-vfo", "-verticalFilmOffset", "verticalFilmOffset", CameraValue::Number},
    {"-cs", "-cameraScale", "cameraScale", CameraValue::Number},
    {"-ncp", "-nearClipPlane", "nearClipPlane", CameraValue::Distance},
    {"-fcp", "-farClipPlane", "farClipPlane", CameraValue::Distance},
    {"-coi", "-centerOfInterest", "centerOfInterest", CameraValue::Distance},
    {"-ow", "-orthographicWidth", "orthographicWidth", CameraValue::Distance},
    {"-o", "-orthographic", "orthographic", CameraValue::Flag},
};

// The position in this list is the number stored in filmFit, so reordering it would change what
// existing cameras mean. The bound 4 in filmFitFlag and queryCamera must follow its length.
const char* const kFilmFits[] = {"fill", "horizontal", "vertical", "overscan"};

MSyntax cameraSyntax() {
  MSyntax s;
  for (const CameraFlag& f : kCameraFlags) {
    MSyntax::MArgType type = f.kind == CameraValue::Distance ? MSyntax::kDistance
                             : f.kind == CameraValue::Flag   ? MSyntax::kBoolean
                                                             : MSyntax::kDouble;
    s.addFlag(f.shortName, f.longName, type);
  }
  s.addFlag("-p", "-position", MSyntax::kDistance, MSyntax::kDistance, MSyntax::kDistance);
  s.addFlag("-rot", "-rotation", MSyntax::kAngle, MSyntax::kAngle, MSyntax::kAngle);
  s.addFlag("-ar", "-aspectRatio", MSyntax::kDouble);
  s.addFlag("-hfv", "-horizontalFieldOfView", MSyntax::kAngle);
  s.addFlag("-vfv", "-verticalFieldOfView", MSyntax::kAngle);
  s.addFlag("-ff", "-filmFit", MSyntax::kString);
  s.setObjectType(MSyntax::kStringObjects, 0, 1);
  s.enableQuery(true);
  s.enableEdit(true);
  return s;
}

// The focal length that gives `aperture` inches of film the angle of view `angle` (radians).
double focalLengthFor(double apertureInches, double angle) {
  // Half the film width over the tangent of half the angle, with the aperture turned from inches
  // to millimetres. One inch of film at 90 degrees gives 0.5 * 1 * 25.4 / 1 = 12.7. The angle must
  // have passed checkAngleOfView, as 0 would divide by zero.
  return 0.5 * apertureInches * kMmPerInch / std::tan(0.5 * angle);
}

void checkAngleOfView(const std::string& flag, double angle) {
  // Writing the tests as negated comparisons also refuses NaN, which fails every ordering
  // comparison.
  if (!(angle > 0.0) || !(angle < M_PI))
    throw CommandError("camera: " + flag + " takes an angle above 0 and below 180 degrees.");
}

// The film fit -filmFit names; -1 when the flag is not given.
int filmFitFlag(const MArgDatabase& db) {
  if (!db.isFlagSet("-ff")) return -1;
  MString name;
  db.getFlagArgument("-ff", 0, name);
  for (int i = 0; i < 4; ++i) {
    // The match is exact, so "Fill" with a capital ends in the error below.
    if (mhost::str(name) == kFilmFits[i]) return i;
  }
  throw CommandError("camera: Unknown film fit " + mhost::str(name) +
                     " (fill, horizontal, vertical, overscan).");
}

// Refuses values no camera can take, before anything is made or changed.
void checkCameraFlags(const MArgDatabase& db) {
  // The result is dropped; the call is made for the error it throws on an unknown name.
  filmFitFlag(db);
  // The ratio is later a divisor, so zero must not get past this point.
  if (db.isFlagSet("-ar") && !(doubleArgument(db, "-ar", 0) > 0.0))
    throw CommandError("camera: -aspectRatio must be above 0.");
  if (db.isFlagSet("-fl") && !(doubleArgument(db, "-fl", 0) > 0.0))
    throw CommandError("camera: -focalLength must be above 0.");
  if (db.isFlagSet("-hfv")) checkAngleOfView("-horizontalFieldOfView", angleArgument(db, "-hfv", 0));
  if (db.isFlagSet("-vfv")) checkAngleOfView("-verticalFieldOfView", angleArgument(db, "-vfv", 0));
}

// Writes the flags given (checked by checkCameraFlags) to the camera and its transform.
void applyCameraFlags(const MArgDatabase& db, Node* shape) {
  // The steps below build on each other. Table values go first because the ratio and the angles
  // read the apertures just written: -hfa 1.5 -ar 1.5 makes the vertical aperture 1.0, and -vfv 90
  // then gives a focal length of 12.7. Both angles write focalLength after -fl does, so an angle
  // wins over -fl, and -vfv wins over -hfv.
  const int fit = filmFitFlag(db);
  for (const CameraFlag& f : kCameraFlags) {
    if (!db.isFlagSet(f.shortName)) continue;
    if (f.kind == CameraValue::Distance) {
      setNumber(shape, f.attribute, distanceArgument(db, f.shortName, 0));
    } else if (f.kind == CameraValue::Flag) {
      bool on = false;
      db.getFlagArgument(f.shortName, 0, on);
      plugOf(shape, f.attribute).setValue(on);
    } else {
      setNumber(shape, f.attribute, doubleArgument(db, f.shortName, 0));
    }
  }
  // The -1 for a flag not given leaves the stored film fit alone.
  if (fit >= 0) plugOf(shape, "filmFit").setValue(static_cast<short>(fit));
  if (db.isFlagSet("-ar"))
    setNumber(shape, "verticalFilmAperture", cameraValue(shape, "horizontalFilmAperture") / doubleArgument(db, "-ar", 0));
  if (db.isFlagSet("-hfv"))
    setNumber(shape, "focalLength", focalLengthFor(cameraValue(shape, "horizontalFilmAperture"), angleArgument(db, "-hfv", 0)));
  if (db.isFlagSet("-vfv"))
    setNumber(shape, "focalLength", focalLengthFor(cameraValue(shape, "verticalFilmAperture"), angleArgument(db, "-vfv", 0)));

  // Position and rotation live on the parent transform and not on the shape, so the shape must
  // have one.
  Node* transform = cameraTransform(shape);
  MFnTransform fn(mhost::objectHandle(transform->shared_from_this()));
  if (db.isFlagSet("-p")) {
    fn.setTranslation(MVector(distanceArgument(db, "-p", 0), distanceArgument(db, "-p", 1), distanceArgument(db, "-p", 2)),
                      MSpace::kTransform);
  }
  if (db.isFlagSet("-rot")) {
    // The two rotation order enums are shifted by one: MTransformationMatrix starts with an
    // invalid entry at 0, so its XYZ is 1, while MEulerRotation has XYZ at 0.
    fn.setRotation(MEulerRotation(angleArgument(db, "-rot", 0), angleArgument(db, "-rot", 1), angleArgument(db, "-rot", 2),
                                  static_cast<MEulerRotation::RotationOrder>(fn.rotationOrder() - 1)));
  }
}

void queryCamera(const MArgDatabase& db, Node* shape, ScriptResult* out) {
  // A query answers one value. With several flags set, the table's order decides, then position,
  // rotation, ratio, angles and film fit, whatever order the caller wrote them in.
  for (const CameraFlag& f : kCameraFlags) {
    if (!db.isFlagSet(f.shortName)) continue;
    const double v = cameraValue(shape, f.attribute);
    if (f.kind == CameraValue::Flag) {
      out->setInt(v != 0.0 ? 1 : 0);
    } else {
      // Distances go back to the user's unit, the reverse of distanceArgument, so a queried value
      // can be given to an edit unchanged.
      out->setDouble(f.kind == CameraValue::Distance ? MDistance::internalToUI(v) : v);
    }
    return;
  }
  Node* transform = cameraTransform(shape);
  MFnTransform fn(mhost::objectHandle(transform->shared_from_this()));
  if (db.isFlagSet("-p") || db.isFlagSet("-rot")) {
    // An array result is filled by hand: old content is cleared, the kind is set, and then the
    // numbers follow.
    out->clear();
    out->kind = ScriptResult::DoubleArray;
    if (db.isFlagSet("-p")) {
      const MVector t = fn.getTranslation(MSpace::kTransform);
      out->doubles = {MDistance::internalToUI(t.x), MDistance::internalToUI(t.y), MDistance::internalToUI(t.z)};
    } else {
      MEulerRotation r;
      fn.getRotation(r);
      out->doubles = {MAngle::internalToUI(r.x), MAngle::internalToUI(r.y), MAngle::internalToUI(r.z)};
    }
    return;
  }
  if (db.isFlagSet("-ar")) {
    const double height = cameraValue(shape, "verticalFilmAperture");
    // A film height of zero answers 0 instead of dividing by it.
    out->setDouble(height != 0.0 ? cameraValue(shape, "horizontalFilmAperture") / height : 0.0);
  } else if (db.isFlagSet("-hfv") || db.isFlagSet("-vfv")) {
    // This function set is on the shape and hides the outer fn, which is on the transform. The
    // angle is computed from the camera, since no angle attribute is written by applyCameraFlags.
    MFnCamera fn(mhost::objectHandle(shape->shared_from_this()));
    out->setDouble(MAngle::internalToUI(db.isFlagSet("-hfv") ? fn.horizontalFieldOfView() : fn.verticalFieldOfView()));
  } else if (db.isFlagSet("-ff")) {
    const int fit = static_cast<int>(cameraValue(shape, "filmFit"));
    // A stored number outside the four names gives an empty string and does not read past the
    // table.
    out->setString(fit >= 0 && fit < 4 ? kFilmFits[fit] : "");
  } else {
    throw CommandError("camera: Name the value to query.");
  }
}

// A camera transform "cameraN" with its shape "cameraShapeN", numbered as the host numbers them.
Node* makeCamera() {
  NodeClass* transformClass = Registry::instance().findClass("transform");
  NodeClass* cameraClass = Registry::instance().findClass("camera");
  if (!transformClass || !cameraClass) throw CommandError("camera: The camera could not be made.");
  NodePtr transform = createDagNode(transformClass, "camera1", nullptr);
  if (!transform) throw CommandError("camera: The camera could not be made.");
  const std::string name = transform->name();
  // The number is taken from the name the node really got, which may differ from the one asked
  // for. A transform named camera3 gives "3" and so the shape cameraShape3. The cut relies on the
  // name beginning with "camera".
  const std::string number = name.substr(std::string("camera").size());
  NodePtr shape = createDagNode(cameraClass, "cameraShape" + number, transform.get());
  if (!shape) throw CommandError("camera: The camera could not be made.");
  return shape.get();
}

void cameraCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  // Queries skip the check because their flags stand without values.
  if (!db.isQuery()) checkCameraFlags(db);
  // When both modes are set, the query is the one carried out.
  if (db.isQuery() || db.isEdit()) {
    if (objects.length() == 0) throw CommandError("camera: Name the camera to " + std::string(db.isQuery() ? "query." : "edit."));
    Node* shape = requireCamera("camera", mhost::str(objects[0]));
    if (db.isQuery()) {
      queryCamera(db, shape, out);
    } else {
      applyCameraFlags(db, shape);
    }
    return;
  }
  if (objects.length() != 0) throw CommandError("camera: A new camera takes no name; rename it afterwards.");
  Node* shape = makeCamera();
  applyCameraFlags(db, shape);
  out->clear();
  out->kind = ScriptResult::StringArray;
  // The transform comes first and the shape second, and scripts index the result in that order.
  out->strings = {cameraTransform(shape)->name(), shape->name()};
}

// ---- viewPlace ----

MSyntax viewPlaceSyntax() {
  MSyntax s;
  s.addFlag("-eye", "-eyePoint", MSyntax::kDistance, MSyntax::kDistance, MSyntax::kDistance);
  s.addFlag("-la", "-lookAt", MSyntax::kDistance, MSyntax::kDistance, MSyntax::kDistance);
  s.addFlag("-vd", "-viewDirection", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
  s.addFlag("-up", "-upDirection", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
  s.addFlag("-fov", "-fieldOfView", MSyntax::kAngle);
  s.addFlag("-o", "-ortho");
  s.addFlag("-p", "-perspective");
  s.addFlag("-an", "-animate", MSyntax::kBoolean);
  s.setObjectType(MSyntax::kStringObjects, 0, 1);
  return s;
}

MVector vectorArgument(const MArgDatabase& db, const char* flag, bool distance) {
  MVector v;
  // Points are converted to centimetres. Directions are taken as plain numbers, because only their
  // ratio matters and a unit would mean nothing.
  for (unsigned k = 0; k < 3; ++k) v[k] = distance ? distanceArgument(db, flag, k) : doubleArgument(db, flag, k);
  return v;
}

// Puts the camera at `eye` looking along `direction` with `up` as near its own up as the
// direction allows: the camera looks down its -z axis with +y up.
void placeCamera(Node* shape, const MPoint& eye, const MVector& direction, MVector up) {
  const MVector z = -direction.normal();
  // The cross product of up and z is the camera's right-hand axis. Its length falls to zero when
  // the two are parallel, which is what the next test looks for.
  MVector x = up ^ z;
  if (x.length() < 1e-9) {
    // Looking straight along the up direction: the old up cannot lead, take the world's z.
    up = std::fabs(z.z) < 0.9 ? MVector(0, 0, 1) : MVector(1, 0, 0);
    // Looking straight down with +y up, z is (0, 1, 0) and the first x vanishes. The replacement
    // up (0, 0, 1) then gives x = (-1, 0, 0) and y = (0, 0, 1). When z itself lies close to the
    // world's z, the world's x is used instead, so the second product cannot vanish too.
    x = up ^ z;
  }
  x.normalize();
  // Both inputs are unit length and at right angles, so y needs no normalising.
  const MVector y = z ^ x;
  MMatrix world;
  for (int k = 0; k < 3; ++k) {
    // Each axis fills one row and the eye fills the last, which is the row-vector layout of
    // MMatrix. The fourth column keeps the values of the identity that a new MMatrix starts as.
    world[0][k] = x[k];
    world[1][k] = y[k];
    world[2][k] = z[k];
  }
  world[3][0] = eye.x;
  world[3][1] = eye.y;
  world[3][2] = eye.z;
  Node* transform = cameraTransform(shape);
  // With row vectors, world = local * parent, so the parent's inverse is multiplied on the right.
  // Under an unrotated parent moved to (5, 0, 0), an eye at (7, 0, 0) becomes the local
  // translation (2, 0, 0).
  const MMatrix local = world * worldMatrixOf(dagParent(transform)).inverse();
  const MTransformationMatrix tm(local);
  MFnTransform fn(mhost::objectHandle(transform->shared_from_this()));
  // Only translation and rotation are written back, so the transform's own scale is left as it
  // was.
  fn.setTranslation(tm.getTranslation(MSpace::kTransform), MSpace::kTransform);
  fn.setRotation(tm.rotation(), MSpace::kTransform);
}

void viewPlaceCommand(const MArgDatabase& db, ScriptResult*) {
  MStringArray objects;
  db.getObjects(objects);
  Node* shape = nullptr;
  if (objects.length()) {
    shape = requireCamera("viewPlace", mhost::str(objects[0]));
  } else {
    // A view is needed only when no camera is named, so a host without views can still place a
    // named one.
    requireView("viewPlace");
    shape = viewCameraNode();
    if (!shape) throw CommandError("viewPlace: The view looks through no camera node.");
  }
  if (db.isFlagSet("-la") && db.isFlagSet("-vd"))
    throw CommandError("viewPlace: -lookAt and -viewDirection cannot be used together.");
  if (db.isFlagSet("-o") && db.isFlagSet("-p"))
    throw CommandError("viewPlace: -ortho and -perspective cannot be used together.");
  // The angle is checked now, although it is used last, so that a bad one is refused before the
  // camera has moved.
  if (db.isFlagSet("-fov")) checkAngleOfView("-fieldOfView", angleArgument(db, "-fov", 0));

  const MMatrix now = worldMatrixOf(cameraTransform(shape));
  // The present placement supplies whatever the flags leave out: the last row is the position, and
  // the camera looks along the negated third row.
  MPoint eye(now[3][0], now[3][1], now[3][2]);
  MVector direction(-now[2][0], -now[2][1], -now[2][2]);
  // The default is the world's y and not the camera's present up, so a camera that was rolled is
  // levelled unless -upDirection is given.
  MVector up(0, 1, 0);
  // The eye must be settled before -lookAt is handled, because that direction is measured from the
  // new eye.
  if (db.isFlagSet("-eye")) eye = MPoint(vectorArgument(db, "-eye", true));
  double interest = cameraValue(shape, "centerOfInterest");
  if (db.isFlagSet("-la")) {
    direction = MPoint(vectorArgument(db, "-la", true)) - eye;
    // The distance to the target becomes the centre of interest. From (0, 0, 10) to the origin the
    // direction is (0, 0, -10) and the interest 10. Without -lookAt the old distance is written
    // back.
    interest = direction.length();
    if (interest < 1e-9) throw CommandError("viewPlace: The eye point and the look-at point are the same.");
  } else if (db.isFlagSet("-vd")) {
    direction = vectorArgument(db, "-vd", false);
    if (direction.length() < 1e-12) throw CommandError("viewPlace: -viewDirection takes a direction, not 0 0 0.");
  }
  if (db.isFlagSet("-up")) {
    up = vectorArgument(db, "-up", false);
    if (up.length() < 1e-12) throw CommandError("viewPlace: -upDirection takes a direction, not 0 0 0.");
  }
  // Everything that refuses the arguments stands above this line, so a rejected command leaves the
  // camera as it was.
  placeCamera(shape, eye, direction, up);
  setNumber(shape, "centerOfInterest", interest);
  if (db.isFlagSet("-o")) plugOf(shape, "orthographic").setValue(true);
  if (db.isFlagSet("-p")) plugOf(shape, "orthographic").setValue(false);
  // The angle is taken as the horizontal one: it is matched with the horizontal aperture, as -hfv
  // is in the camera command.
  if (db.isFlagSet("-fov"))
    setNumber(shape, "focalLength", focalLengthFor(cameraValue(shape, "horizontalFilmAperture"), angleArgument(db, "-fov", 0)));
}

// ---- lookThru ----

MSyntax lookThruSyntax() {
  MSyntax s;
  s.addFlag("-nc", "-nearClip", MSyntax::kDistance);
  s.addFlag("-fc", "-farClip", MSyntax::kDistance);
  // Room for two names lets callers give a panel as well, but the camera has to be the first, as
  // that is the one read.
  s.setObjectType(MSyntax::kStringObjects, 0, 2);
  s.enableQuery(true);
  return s;
}

// The view's camera becomes the one named (the host has one view, so a panel name changes nothing);
// the query answers the transform of the camera the view looks through.
void lookThruCommand(const MArgDatabase& db, ScriptResult* out) {
  requireView("lookThru");
  MStringArray objects;
  db.getObjects(objects);
  if (db.isQuery()) {
    Node* camera = viewCameraNode();
    // A view without a camera node answers an empty string and raises no error.
    out->setString(camera ? cameraTransform(camera)->name() : "");
    return;
  }
  if (objects.length() == 0) throw CommandError("lookThru: Name the camera to look through.");
  Node* camera = requireCamera("lookThru", mhost::str(objects[0]));
  // The clip planes are written to the camera node itself, so they stay with it when the view
  // later looks through another camera.
  if (db.isFlagSet("-nc")) setNumber(camera, "nearClipPlane", distanceArgument(db, "-nc", 0));
  if (db.isFlagSet("-fc")) setNumber(camera, "farClipPlane", distanceArgument(db, "-fc", 0));
  HostView& v = hostView();
  // The view is changed last, after the name has been accepted, so a failed lookup leaves it
  // looking where it did.
  v.cameraNode = camera->shared_from_this();
  v.fixedCamera = false;
}

// ---- playblast ----

MSyntax playblastSyntax() {
  MSyntax s;
  s.addFlag("-fr", "-frame", MSyntax::kTime);
  s.makeFlagMultiUse("-fr");
  s.addFlag("-st", "-startTime", MSyntax::kTime);
  s.addFlag("-et", "-endTime", MSyntax::kTime);
  s.addFlag("-fmt", "-format", MSyntax::kString);
  s.addFlag("-c", "-compression", MSyntax::kString);
  s.addFlag("-f", "-filename", MSyntax::kString);
  s.addFlag("-cf", "-completeFilename", MSyntax::kString);
  s.addFlag("-fp", "-framePadding", MSyntax::kLong);
  s.addFlag("-ifz", "-indexFromZero");
  s.addFlag("-rfn", "-rawFrameNumbers");
  s.addFlag("-wh", "-widthHeight", MSyntax::kLong, MSyntax::kLong);
  s.addFlag("-w", "-width", MSyntax::kLong);
  s.addFlag("-h", "-height", MSyntax::kLong);
  s.addFlag("-p", "-percent", MSyntax::kLong);
  s.addFlag("-qlt", "-quality", MSyntax::kLong);
  s.addFlag("-v", "-viewer", MSyntax::kBoolean);
  s.addFlag("-orn", "-showOrnaments", MSyntax::kBoolean);
  s.addFlag("-os", "-offScreen");
  s.addFlag("-fo", "-forceOverwrite");
  s.addFlag("-cc", "-clearCache", MSyntax::kBoolean);
  return s;
}

int intArgument(const MArgDatabase& db, const char* flag, unsigned index, int fallback) {
  int v = fallback;
  // The fallback stands for a flag that was not given, so callers need no test of their own.
  if (db.isFlagSet(flag)) db.getFlagArgument(flag, index, v);
  return v;
}

// Times are handled as numbers in the user's time unit, where a step of 1.0 is one frame; at 24
// frames a second, one second is 24.
double uiFrame(const MTime& t) { return t.as(MTime::uiUnit()); }

// Frame numbers come out of unit conversions, so they are compared with a small tolerance and not
// for exact equality.
bool sameFrame(double a, double b) { return std::fabs(a - b) < 1e-9; }

// The frames to blast, in ascending order: every -frame once, else the range by whole frames.
std::vector<double> blastFrames(const MArgDatabase& db) {
  std::vector<double> frames;
  const unsigned uses = db.numberOfFlagUses("-fr");
  // Any -frame puts the range flags out of play.
  if (uses) {
    for (unsigned k = 0; k < uses; ++k) {
      MArgList use;
      db.getFlagArgumentList("-fr", k, use);
      frames.push_back(uiFrame(use.asTime(0)));
    }
    // Sorting must come first, because std::unique removes only neighbouring repeats: 5, 3, 5
    // becomes 3, 5, 5 and then 3, 5.
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end(), sameFrame), frames.end());
    return frames;
  }
  double start = uiFrame(playbackMin()), end = uiFrame(playbackMax());
  MTime t;
  // Each end falls back to the playback range on its own, so -startTime alone still ends at the
  // playback end.
  if (db.isFlagSet("-st") && db.getFlagArgument("-st", 0, t)) start = uiFrame(t);
  if (db.isFlagSet("-et") && db.getFlagArgument("-et", 0, t)) end = uiFrame(t);
  if (end < start) throw CommandError("playblast: The end time lies before the start time.");
  // Steps count from the start and not from whole numbers: 1.5 to 4 gives 1.5, 2.5 and 3.5. The
  // small margin keeps an end frame that rounding has put just out of reach.
  for (double f = start; f <= end + 1e-9; f += 1.0) frames.push_back(f);
  return frames;
}

// The picture size: -widthHeight (or -width, -height), 0 for the view's own, at most the view's,
// then scaled by -percent (10 to 100, 50 when not given).
void blastSize(const MArgDatabase& db, int* width, int* height) {
  const HostView& v = hostView();
  // -widthHeight overrides -width and -height when both forms are given.
  int w = db.isFlagSet("-wh") ? intArgument(db, "-wh", 0, 0) : intArgument(db, "-w", 0, 0);
  int h = db.isFlagSet("-wh") ? intArgument(db, "-wh", 1, 0) : intArgument(db, "-h", 0, 0);
  if (w < 0 || h < 0) throw CommandError("playblast: The width and height cannot be negative.");
  // Width and height are limited separately, so a request larger than the view in one direction
  // changes the picture's proportions.
  w = w == 0 ? v.width : std::min(w, v.width);
  h = h == 0 ? v.height : std::min(h, v.height);
  // A value outside the range is pulled to its nearest end without an error, so 5 acts as 10. In a
  // view of 1920 by 1080 with no size flags, the default of 50 gives 960 by 540. The lower bound
  // of 1 below stops tiny sizes from rounding to nothing.
  const int percent = std::clamp(intArgument(db, "-p", 0, 50), 10, 100);
  *width = std::max(1, static_cast<int>(std::lround(w * percent / 100.0)));
  *height = std::max(1, static_cast<int>(std::lround(h * percent / 100.0)));
}

std::string paddedNumber(long long number, int padding) {
  char text[64];
  // The width is a minimum: with padding 4, 7 becomes 0007 and 12345 stays whole. The clamp keeps
  // the text well inside the buffer, and a padding of 0 adds no zeros.
  std::snprintf(text, sizeof text, "%0*lld", std::clamp(padding, 0, 20), number);
  return text;
}

void playblastCommand(const MArgDatabase& db, ScriptResult* out) {
  requireView("playblast");
  MString text;
  if (db.isFlagSet("-fmt")) {
    db.getFlagArgument("-fmt", 0, text);
    if (mhost::str(text) != "image")
      throw CommandError("playblast: This host writes pictures only: use -format image.");
  }
  std::string extension = "png";
  if (db.isFlagSet("-c")) {
    db.getFlagArgument("-c", 0, text);
    extension = mhost::str(text);
  }
  // The same word names the format and ends the file names built from -filename, so it is checked
  // before any name is made.
  const PictureFormat format = pictureFormatNamed(extension);
  if (format == PictureFormat::Unknown)
    throw CommandError("playblast: Unknown image compression " + extension + " (png, tga).");
  const std::vector<double> frames = blastFrames(db);
  if (frames.empty()) throw CommandError("playblast: No frame to blast.");
  int width = 0, height = 0;
  blastSize(db, &width, &height);

  // One file name per frame, decided before the time moves.
  std::vector<std::string> files;
  if (db.isFlagSet("-cf")) {
    db.getFlagArgument("-cf", 0, text);
    // One complete name can hold one picture, so any other number of frames is refused.
    if (frames.size() != 1) throw CommandError("playblast: -completeFilename names one picture: give one frame.");
    files.push_back(mhost::str(text));
    out->setString(mhost::str(text));
  } else if (db.isFlagSet("-f")) {
    db.getFlagArgument("-f", 0, text);
    const int padding = intArgument(db, "-fp", 0, 4);
    for (size_t i = 0; i < frames.size(); ++i) {
      // The number in the name is the frame rounded down, or the position in the list with
      // -indexFromZero. Frame 12 of "shot" with the default padding is shot.0012.png, or
      // shot.0000.png if it is the first and counting starts from zero.
      const long long index = db.isFlagSet("-ifz") ? static_cast<long long>(i) : std::llround(std::floor(frames[i]));
      files.push_back(mhost::str(text) + "." + paddedNumber(index, padding) + "." + extension);
    }
    // The result is a pattern for the whole series, such as shot.####.png. It shows at least one #
    // even when the padding is 0.
    out->setString(mhost::str(text) + "." +
                   std::string(static_cast<size_t>(std::clamp(padding, 1, 20)), '#') + "." + extension);
  } else {
    throw CommandError("playblast: This host shows no viewer: name the pictures with -filename or -completeFilename.");
  }
  // All names are tested before the first picture is drawn, so a clash ends the command with
  // nothing written. The overload with an error code does not throw, and a file whose state cannot
  // be read counts as absent.
  if (!db.isFlagSet("-fo")) {
    std::error_code error;
    for (const std::string& file : files) {
      if (std::filesystem::exists(file, error))
        throw CommandError("playblast: " + file + " already exists; give -forceOverwrite to replace it.");
    }
  }

  // Each frame at its time (a frame that is the current time is drawn as it stands), then the
  // time the scene had.
  const double before = uiFrame(currentTime());
  // From here on the loop's failures are collected as text and not thrown, so that the code below
  // it always gets to restore the time and the condition.
  setConditionState(kPlayblastingCondition, true);
  std::string failure;
  // The first failure ends the loop; pictures saved before it stay on disk.
  for (size_t i = 0; i < frames.size() && failure.empty(); ++i) {
    if (!sameFrame(uiFrame(currentTime()), frames[i]) && !changeTime(MTime(frames[i], MTime::uiUnit()))) {
      failure = "playblast: The time cannot be set.";
      break;
    }
    Picture picture;
    std::string why;
    if (!grabActiveView(width, height, &picture, &why)) {
      failure = "playblast: Cannot draw the view: " + why;
    } else if (!writePictureFile(picture, format, files[i], &why)) {
      failure = "playblast: Cannot save the picture: " + why;
    }
  }
  // The time goes back while the condition is still true, so whatever watches the condition sees
  // this last time change as part of the playblast.
  if (!sameFrame(uiFrame(currentTime()), before)) changeTime(MTime(before, MTime::uiUnit()));
  setConditionState(kPlayblastingCondition, false);
  // The error is raised only now, with the scene's time and the condition already put back.
  if (!failure.empty()) throw CommandError(failure);
}

// Initialising this constant is what adds the four commands to the host, so none of them exists
// before this file's static initialisation has run.
const bool registeredViewCommands = [] {
  addHostCommand("camera", cameraSyntax, cameraCommand);
  addHostCommand("viewPlace", viewPlaceSyntax, viewPlaceCommand);
  addHostCommand("lookThru", lookThruSyntax, lookThruCommand);
  addHostCommand("playblast", playblastSyntax, playblastCommand);
  return true;
}();

}  // namespace
}  // namespace mhost
