/*
 * Reads and writes the transform attributes of a node: translate, rotate, scale, shear, pivots and
 * rotate axis, plus the orientation of joints. Simple requests go directly to the attributes
 * through the read and write helpers, while whole matrices and moves in pre-transform space go
 * through MTransformationMatrix and come back through write, whose mask picks the attributes to
 * store. transformNode guards the public calls and gives null for shapes. Rotations carry their
 * order with them, and most of the care below goes into keeping angles and order matched.
 */
#include <maya/MFnIkJoint.h>
#include <maya/MFnTransform.h>

#include <mayahost/Dag.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>

using mhost::Attribute;
using mhost::Node;
using Triple = Attribute* const (&)[3];

namespace {

// One bit for each group of attributes, so groups can be combined: kTranslate with kRotate is 3.
// kAll is the sum of the six bits, 1 + 2 + 4 + 8 + 16 + 32 = 63, and must grow if a group is
// added.
enum Write : unsigned int {
  kTranslate = 1,
  kRotate = 2,
  kScale = 4,
  kShear = 8,
  kPivots = 16,
  kRotateAxis = 32,
  kAll = 63,
};

const mhost::DagAttributes& A() {
  return mhost::dagAttributes();
}

mhost::PlugRef plugOf(Node* n, Attribute* a) {
  return mhost::PlugRef{n, a, {}};
}

// Asks for a kept component number first and turns to the scene's value if there is none. When the
// scene has no value either, an empty Value is converted with the attribute at hand.
double readNumber(Node* n, Attribute* a) {
  double kept = 0.0;
  if (mhost::componentNumberOf(n, a, &kept)) return kept;
  const mhost::Value* v = mhost::Scene::current().valueOf(plugOf(n, a));
  return mhost::numberValue(v ? *v : mhost::Value(), a);
}

// Tries two ways to fetch the three numbers together and reads them one by one only if both
// decline. Either way out is completely filled.
void readTriple(Node* n, Triple slots, double out[3]) {
  if (mhost::componentNumbersOf(n, slots, out)) return;
  if (mhost::Scene::current().childNumbersOf(n, slots, out)) return;
  for (int i = 0; i < 3; ++i) out[i] = readNumber(n, slots[i]);
}

MVector readVector(Node* n, Triple slots) {
  double v[3];
  readTriple(n, slots, v);
  return MVector(v[0], v[1], v[2]);
}

MStatus writeNumber(Node* n, Attribute* a, double value) {
  return mhost::Scene::current().setValue(plugOf(n, a), mhost::Value(value));
}

// A failed component does not stop the others, so a triple can end up partly written. The status
// is that of the last failure: if x and z fail, z's is returned.
MStatus writeTriple(Node* n, Triple slots, const double v[3]) {
  MStatus result = MS::kSuccess;
  for (int i = 0; i < 3; ++i) {
    MStatus s = writeNumber(n, slots[i], v[i]);
    if (!s) result = s;
  }
  return result;
}

MStatus writeVector(Node* n, Triple slots, const MVector& v) {
  double d[3] = {v.x, v.y, v.z};
  return writeTriple(n, slots, d);
}

MStatus readComponents(Node* n, Triple slots, double out[3]) {
  // Checking here lets callers pass the result of transformNode straight in; out is untouched on
  // failure.
  if (!n) return MS::kFailure;
  readTriple(n, slots, out);
  return MS::kSuccess;
}

// Reads the triple, combines each component with its partner in by, and writes the result back.
// With multiplication, a scale of (1, 2, 3) changed by (2, 2, 2) becomes (2, 4, 6).
template <class Op>
MStatus changeComponents(Node* n, Triple slots, const double by[3], Op op) {
  double v[3];
  MStatus s = readComponents(n, slots, v);
  if (!s) return s;
  for (int i = 0; i < 3; ++i) v[i] = op(v[i], by[i]);
  return writeTriple(n, slots, v);
}

MEulerRotation::RotationOrder rotateOrderOf(Node* n) {
  int ro = static_cast<int>(readNumber(n, A().rotateOrder));
  // Orders run from 0 to 5, and a stored number outside that range is read as 0, which is XYZ, so
  // the cast cannot produce an unknown order.
  return static_cast<MEulerRotation::RotationOrder>(ro < 0 || ro > 5 ? 0 : ro);
}

MEulerRotation rotationOf(Node* n) {
  double r[3];
  readTriple(n, A().rotate, r);
  return MEulerRotation(r[0], r[1], r[2], rotateOrderOf(n));
}

// Writes order and angles together, since the same three angles mean another rotation under
// another order. Both writes are attempted, and a failure on the order takes precedence in the
// status.
MStatus writeRotation(Node* n, const MEulerRotation& r) {
  MStatus s = writeNumber(n, A().rotateOrder, static_cast<double>(r.order));
  double v[3] = {r.x, r.y, r.z};
  MStatus t = writeTriple(n, A().rotate, v);
  return s ? t : s;
}

// The quaternion is assigned to a default Euler rotation, whose order is XYZ. That suits
// rotateAxis and jointOrient, which are read back as XYZ.
MEulerRotation xyzOf(const MQuaternion& q) {
  MEulerRotation e;
  e = q;
  return e;
}

MMatrix parentWorld(Node* n) {
  return mhost::worldMatrixOf(mhost::dagParent(n));
}

}  // namespace

MFnTransform::MFnTransform(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

MFnTransform::MFnTransform(const MDagPath& path, MStatus* status) {
  setStatus(status, setObject(path));
}

MObject MFnTransform::create(const MObject& parent, MStatus* status) {
  return MFnDagNode::create(MString("transform"), parent, status);
}

// Narrows dagNode to nodes that support kTransform, so the methods here treat a shape like a
// missing node.
Node* MFnTransform::transformNode() const {
  Node* n = dagNode();
  return n && n->hasFn(MFn::kTransform) ? n : nullptr;
}

MTransformationMatrix MFnTransform::transformation(MStatus* status) const {
  Node* n = transformNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  return mhost::transformationOf(n);
}

// Stores the parts of the matrix named by mask and leaves the other attributes alone. A failure in
// one part does not prevent the later ones from being written.
MStatus MFnTransform::write(const MTransformationMatrix& tm, unsigned int mask) {
  Node* n = transformNode();
  if (!n) return MS::kFailure;
  MStatus result = MS::kSuccess;
  // Keeps the first failure, so a later success or a different error does not hide it.
  auto keep = [&](MStatus s) {
    if (!s && result) result = s;
  };
  double v[3];
  if (mask & kTranslate) keep(writeVector(n, A().translate, tm.getTranslation(MSpace::kTransform)));
  if (mask & kRotate) {
    MEulerRotation r = tm.eulerRotation();
    if (n->hasFn(MFn::kJoint)) {
      // The joint's orientation is part of the matrix's rotation, not of the rotate attribute.
      double jo[3];
      readTriple(n, A().jointOrient, jo);
      MMatrix orient = MEulerRotation(jo[0], jo[1], jo[2]).asMatrix();
      // The total rotation is the rotate part followed by the orientation, so multiplying by the
      // inverse orientation on the right leaves the rotate part. With 50 degrees about X in total
      // and an orientation of 20 about X, 30 are stored. Without this step the orientation would
      // be applied twice.
      r = MEulerRotation::decompose(r.asMatrix() * orient.inverse(), r.order);
    }
    keep(writeRotation(n, r));
  }
  if (mask & kScale) {
    tm.getScale(v, MSpace::kTransform);
    keep(writeTriple(n, A().scale, v));
  }
  // Joints skip shear, and the pivots below, without an error, so set on a joint can succeed while
  // those parts of the matrix are not stored.
  if ((mask & kShear) && !n->hasFn(MFn::kJoint)) {
    tm.getShear(v, MSpace::kTransform);
    keep(writeTriple(n, A().shear, v));
  }
  if ((mask & kPivots) && !n->hasFn(MFn::kJoint)) {
    keep(writeVector(n, A().rotatePivot, tm.rotatePivot(MSpace::kTransform)));
    keep(writeVector(n, A().rotatePivotTranslate, tm.rotatePivotTranslation(MSpace::kTransform)));
    keep(writeVector(n, A().scalePivot, tm.scalePivot(MSpace::kTransform)));
    keep(writeVector(n, A().scalePivotTranslate, tm.scalePivotTranslation(MSpace::kTransform)));
  }
  if (mask & kRotateAxis) {
    // The axis is stored as plain XYZ angles regardless of the node's rotate order, matching how
    // rotateOrientation reads it.
    MEulerRotation ra = xyzOf(tm.rotationOrientation());
    double d[3] = {ra.x, ra.y, ra.z};
    keep(writeTriple(n, A().rotateAxis, d));
  }
  return result;
}

MStatus MFnTransform::set(const MTransformationMatrix& transform) {
  return write(transform, kAll);
}

MVector MFnTransform::getTranslation(MSpace::Space space, MStatus* status) const {
  Node* n = transformNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  if (!n) return MVector();
  if (space == MSpace::kPreTransform) return transformation().getTranslation(MSpace::kPreTransform);
  MVector t = readVector(n, A().translate);
  // The translation is treated as a point, so the parent's own position counts: (1, 0, 0) under a
  // parent moved by (5, 0, 0) gives (6, 0, 0).
  if (space == MSpace::kWorld) return MVector(MPoint(t) * parentWorld(n));
  return t;
}

MStatus MFnTransform::setTranslation(const MVector& vector, MSpace::Space space) {
  Node* n = transformNode();
  if (!n) return MS::kFailure;
  // In this space the value depends on the rest of the transformation, so it is set on the full
  // matrix and just the resulting translate is stored.
  if (space == MSpace::kPreTransform) {
    MTransformationMatrix tm = transformation();
    tm.setTranslation(vector, MSpace::kPreTransform);
    return write(tm, kTranslate);
  }
  // The reverse of the world case in getTranslation: a world target of (6, 0, 0) under a parent at
  // (5, 0, 0) is stored as (1, 0, 0).
  if (space == MSpace::kWorld)
    return writeVector(n, A().translate, MVector(MPoint(vector) * parentWorld(n).inverse()));
  return writeVector(n, A().translate, vector);
}

MStatus MFnTransform::translateBy(const MVector& vector, MSpace::Space space) {
  Node* n = transformNode();
  if (!n) return MS::kFailure;
  if (space == MSpace::kPreTransform) {
    // A move in the node's own space goes through the linear part alone: the pivots play no part.
    MTransformationMatrix tm = mhost::linearTransformationOf(n);
    tm.addTranslation(vector, MSpace::kPreTransform);
    return write(tm, kTranslate);
  }
  // A move is a direction, not a point, so the parent's position must not enter: under a parent
  // moved by 5, a step of 1 stays 1, and under one scaled by 2 it becomes 0.5.
  MVector delta = space == MSpace::kWorld ? vector * parentWorld(n).inverse() : vector;
  return writeVector(n, A().translate, readVector(n, A().translate) + delta);
}

MStatus MFnTransform::getRotation(MEulerRotation& rotation) const {
  Node* n = transformNode();
  if (!n) return MS::kFailure;
  rotation = rotationOf(n);
  return MS::kSuccess;
}

MStatus MFnTransform::getRotation(MEulerRotation& rotation, MSpace::Space) const {
  return getRotation(rotation);
}

MStatus MFnTransform::getRotation(MQuaternion& rotation, MSpace::Space) const {
  Node* n = transformNode();
  if (!n) return MS::kFailure;
  rotation = rotationOf(n).asQuaternion();
  return MS::kSuccess;
}

MStatus MFnTransform::getRotation(double rotation[3], MTransformationMatrix::RotationOrder& order) const {
  Node* n = transformNode();
  if (!n) return MS::kFailure;
  MEulerRotation r = rotationOf(n);
  rotation[0] = r.x;
  rotation[1] = r.y;
  rotation[2] = r.z;
  // The two enums are offset by one, because MTransformationMatrix keeps 0 for kInvalid: XYZ is 0
  // in the Euler rotation and 1 here. The setters subtract the one again.
  order = static_cast<MTransformationMatrix::RotationOrder>(r.order + 1);
  return MS::kSuccess;
}

MStatus MFnTransform::setRotation(const MEulerRotation& rotation) {
  Node* n = transformNode();
  if (!n) return MS::kFailure;
  MEulerRotation::RotationOrder order = rotateOrderOf(n);
  // The node's order wins: a rotation given in another order is converted to equivalent angles, so
  // rotateOrder does not change.
  return writeRotation(n, rotation.order == order ? rotation : rotation.reorder(order));
}

MStatus MFnTransform::setRotation(const MEulerRotation& rotation, MSpace::Space) {
  return setRotation(rotation);
}

MStatus MFnTransform::setRotation(const MQuaternion& rotation, MSpace::Space) {
  Node* n = transformNode();
  if (!n) return MS::kFailure;
  // The Euler rotation starts with the node's order so that the quaternion is expressed in it.
  MEulerRotation r(0.0, 0.0, 0.0, rotateOrderOf(n));
  r = rotation;
  return writeRotation(n, r);
}

// Unlike the overloads above, this one takes over the caller's order and writes it to the node
// with the angles as given.
MStatus MFnTransform::setRotation(const double rotation[3], MTransformationMatrix::RotationOrder order) {
  Node* n = transformNode();
  if (!n || order <= MTransformationMatrix::kInvalid || order >= MTransformationMatrix::kLast)
    return MS::kInvalidParameter;
  return writeRotation(n, MEulerRotation(rotation[0], rotation[1], rotation[2],
                                         static_cast<MEulerRotation::RotationOrder>(order - 1)));
}

MStatus MFnTransform::rotateBy(const MEulerRotation& rotation, MSpace::Space space) {
  return rotateBy(rotation.asQuaternion(), space);
}

MStatus MFnTransform::rotateBy(const MQuaternion& rotation, MSpace::Space space) {
  Node* n = transformNode();
  if (!n) return MS::kFailure;
  // The same arithmetic as a transformation matrix's addition, on the rotate component alone.
  MEulerRotation current = rotationOf(n);
  // The scratch matrix holds nothing but the current rotation, so translate, scale and a joint's
  // orientation have no influence on the result.
  MTransformationMatrix tm;
  double angles[3] = {current.x, current.y, current.z};
  tm.setRotation(angles, static_cast<MTransformationMatrix::RotationOrder>(current.order + 1));
  // Any space other than kPreTransform, kWorld included, is handled as kTransform.
  MSpace::Space local = space == MSpace::kPreTransform ? MSpace::kPreTransform : MSpace::kTransform;
  MStatus s = tm.addRotationQuaternion(rotation.x, rotation.y, rotation.z, rotation.w, local);
  if (!s) return s;
  return writeRotation(n, tm.eulerRotation());
}

MTransformationMatrix::RotationOrder MFnTransform::rotationOrder(MStatus* status) const {
  Node* n = transformNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  if (!n) return MTransformationMatrix::kInvalid;
  return static_cast<MTransformationMatrix::RotationOrder>(rotateOrderOf(n) + 1);
}

// With reorder the angles are recalculated so the orientation stays as it is. Without it the three
// numbers stay and are read in the new order, which can turn the node.
MStatus MFnTransform::setRotationOrder(MTransformationMatrix::RotationOrder order, bool reorder) {
  Node* n = transformNode();
  if (!n || order <= MTransformationMatrix::kInvalid || order >= MTransformationMatrix::kLast)
    return MS::kInvalidParameter;
  auto target = static_cast<MEulerRotation::RotationOrder>(order - 1);
  MEulerRotation r = rotationOf(n);
  if (reorder) return writeRotation(n, r.reorder(target));
  r.order = target;
  return writeRotation(n, r);
}

MQuaternion MFnTransform::rotateOrientation(MSpace::Space, MStatus* status) const {
  Node* n = transformNode();
  setStatus(status, n ? MS::kSuccess : MS::kFailure);
  if (!n) return MQuaternion();
  double axis[3];
  readTriple(n, A().rotateAxis, axis);
  // XYZ is fixed here because rotateAxis does not follow the node's rotate order.
  return MEulerRotation(axis[0], axis[1], axis[2], MEulerRotation::kXYZ).asQuaternion();
}

MStatus MFnTransform::getScale(double scale[3]) const {
  return readComponents(transformNode(), A().scale, scale);
}

MStatus MFnTransform::setScale(const double scale[3]) {
  Node* n = transformNode();
  return n ? writeTriple(n, A().scale, scale) : MStatus(MS::kFailure);
}

MStatus MFnTransform::scaleBy(const double scale[3]) {
  // Scale combines by multiplication, so a factor of 1 leaves a component alone; shearBy adds, so
  // there the neutral value is 0.
  return changeComponents(transformNode(), A().scale, scale, [](double v, double by) { return v * by; });
}

MStatus MFnTransform::getShear(double shear[3]) const {
  return readComponents(transformNode(), A().shear, shear);
}

MStatus MFnTransform::setShear(const double shear[3]) {
  Node* n = transformNode();
  return n ? writeTriple(n, A().shear, shear) : MStatus(MS::kFailure);
}

MStatus MFnTransform::shearBy(const double shear[3]) {
  return changeComponents(transformNode(), A().shear, shear, [](double v, double by) { return v + by; });
}

// ---- joints ----

MFnIkJoint::MFnIkJoint(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

MFnIkJoint::MFnIkJoint(const MDagPath& path, MStatus* status) {
  setStatus(status, setObject(path));
}

MObject MFnIkJoint::create(const MObject& parent, MStatus* status) {
  return MFnDagNode::create(MString("joint"), parent, status);
}

MStatus MFnIkJoint::getOrientation(MEulerRotation& orientation) const {
  Node* n = transformNode();
  // transformNode accepts any transform, so the joint test is needed before jointOrient is read.
  // On failure the output is left untouched.
  if (!n || !n->hasFn(MFn::kJoint)) return MS::kFailure;
  MVector jo = readVector(n, A().jointOrient);
  orientation = MEulerRotation(jo.x, jo.y, jo.z);
  return MS::kSuccess;
}

MStatus MFnIkJoint::getOrientation(MQuaternion& orientation) const {
  MEulerRotation e;
  MStatus s = getOrientation(e);
  if (s) orientation = e.asQuaternion();
  return s;
}

MStatus MFnIkJoint::setOrientation(const MEulerRotation& orientation) {
  Node* n = transformNode();
  if (!n || !n->hasFn(MFn::kJoint)) return MS::kFailure;
  // jointOrient holds three angles with no order beside them, and its readers assume XYZ, so
  // another order must be converted before it is stored.
  MEulerRotation xyz =
      orientation.order == MEulerRotation::kXYZ ? orientation : orientation.reorder(MEulerRotation::kXYZ);
  return writeVector(n, A().jointOrient, MVector(xyz.x, xyz.y, xyz.z));
}

MStatus MFnIkJoint::setOrientation(const MQuaternion& orientation) {
  // xyzOf already delivers XYZ order, so the angles pass through the other overload without being
  // reordered.
  return setOrientation(xyzOf(orientation));
}
