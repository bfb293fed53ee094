/*
 * Reads and writes one plug value through a light handle that points at the node's store without
 * owning it. Scalars pass through number() and setNumber() as doubles, and two- or three-part
 * values through childNumber() and setChildren(), with the attribute steering the conversion.
 * Accessors that return references need memory to refer to, so they fill a scratch area owned by
 * the handle. Such a reference lasts no longer than its handle, and a later call using the same
 * scratch field overwrites it.
 */
#include <maya/MDataHandle.h>

#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MFloatMatrix.h>
#include <maya/MFloatVector.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
#include <maya/MVector.h>
#include <mayahost/DataTypes.h>
#include <mayahost/Scene.h>
#include <mayahost/Strings.h>

using mhost::Attribute;
using mhost::PlugStore;

// Backing memory for the accessors that return references, with one field per element type. The
// two- and three-part forms of a type share an array, so asFloat3() overwrites what asFloat2()
// returned on the same handle.
struct MDataHandle::Scratch {
  double d[4] = {0, 0, 0, 0};
  float f[4] = {0, 0, 0, 0};
  short s[3] = {0, 0, 0};
  int i[3] = {0, 0, 0};
  MString text;
  MVector vector;
  MFloatVector floatVector;
  MMatrix matrix;
  MFloatMatrix floatMatrix;
};

MDataHandle::MDataHandle() = default;

MDataHandle::MDataHandle(mhost::Node* node, const Attribute* attribute, PlugStore* store)
    : node_(node), attr_(attribute), store_(store) {}

// scratch_ is left out on purpose: each handle deletes its own, so copying the pointer would free
// it twice. Both handles still refer to the same store.
MDataHandle::MDataHandle(const MDataHandle& other) : node_(other.node_), attr_(other.attr_), store_(other.store_) {}

MDataHandle& MDataHandle::operator=(const MDataHandle& other) {
  // The scratch area of the target is kept for reuse, so references it returned earlier still hold
  // the old values.
  if (this != &other) {
    node_ = other.node_;
    attr_ = other.attr_;
    store_ = other.store_;
  }
  return *this;
}

MDataHandle::~MDataHandle() { delete scratch_; }

MDataHandle::Scratch& MDataHandle::scratch() const {
  auto* self = const_cast<MDataHandle*>(this);
  // Allocated on first need, so handles used only for plain scalars never pay for it. The
  // const_cast is what lets const accessors such as asMatrix() use it.
  if (!self->scratch_) self->scratch_ = new Scratch;
  return *self->scratch_;
}

MObject MDataHandle::attribute() {
  return attr_ ? mhost::objectHandle(const_cast<Attribute*>(attr_)->shared_from_this()) : MObject();
}

MFnData::Type MDataHandle::type() const {
  if (!attr_) return MFnData::kInvalid;
  switch (attr_->kind) {
    case mhost::AttrKind::Typed:
      // Typed attributes carry their own data type, whereas enum and unit attributes count as
      // numeric. Kinds without a case, like an absent attribute, give kInvalid.
      return static_cast<MFnData::Type>(attr_->dataType);
    case mhost::AttrKind::Matrix:
      return MFnData::kMatrix;
    case mhost::AttrKind::Numeric:
    case mhost::AttrKind::Enum:
    case mhost::AttrKind::Unit:
      return MFnData::kNumeric;
    default:
      return MFnData::kInvalid;
  }
}

MFnNumericData::Type MDataHandle::numericType() const {
  // Narrower than isNumeric(): an enum or unit attribute is numeric there but has no numeric type
  // here.
  return attr_ && attr_->kind == mhost::AttrKind::Numeric ? static_cast<MFnNumericData::Type>(attr_->numericType)
                                                          : MFnNumericData::kInvalid;
}

bool MDataHandle::isNumeric() const { return type() == MFnData::kNumeric; }

double MDataHandle::number() const {
  if (!store_) return 0.0;
  return mhost::numberValue(store_->value, attr_);
}

double MDataHandle::childNumber(int i) const {
  // Missing children read as 0, which lets asVector() and the three-part accessors work on a
  // two-child attribute. The index must not be negative.
  if (!store_ || !attr_ || i >= static_cast<int>(attr_->children.size())) return 0.0;
  const Attribute* c = attr_->children[static_cast<size_t>(i)].get();
  // The store may hold fewer children than the attribute declares until something is written. An
  // empty value is then converted using the child's attribute.
  if (i >= static_cast<int>(store_->children.size())) return mhost::numberValue(mhost::Value(), c);
  return mhost::numberValue(store_->children[static_cast<size_t>(i)].value, c);
}

void MDataHandle::setNumber(double value) {
  if (!store_ || !attr_) return;
  if (attr_->kind == mhost::AttrKind::Unit && attr_->unitType == 3) {
    // Time is stored together with its unit. A plain number is taken to be in the current UI unit,
    // so asTime() returns the same time even if that unit changes later.
    store_->value = mhost::TimeValue{value, static_cast<int>(MTime::uiUnit())};
    return;
  }
  store_->value = mhost::coerceNumber(value, attr_);
}

void MDataHandle::setChildren(const double* values, int count) {
  if (!store_ || !attr_) return;
  // The store's children grow to match the attribute before any is written, since the loop indexes
  // both lists by the same position.
  if (store_->children.size() < attr_->children.size()) store_->children.resize(attr_->children.size());
  // Values beyond the attribute's children are dropped: three values set on a two-child attribute
  // write the first two.
  for (int i = 0; i < count && i < static_cast<int>(attr_->children.size()); ++i) {
    store_->children[static_cast<size_t>(i)].value =
        mhost::coerceNumber(values[i], attr_->children[static_cast<size_t>(i)].get());
  }
}

bool MDataHandle::asBool() const { return number() != 0.0; }
char MDataHandle::asChar() const { return static_cast<char>(asInt()); }
unsigned char MDataHandle::asUChar() const { return static_cast<unsigned char>(asInt()); }
short MDataHandle::asShort() const { return static_cast<short>(asInt()); }
int MDataHandle::asInt() const {
  // A temporary attribute of type kLong makes the conversion follow the rules for a 32-bit integer
  // instead of those of the plug's own type. The char and short accessors narrow this result
  // further.
  Attribute as32;
  as32.numericType = MFnNumericData::kLong;
  return static_cast<int>(mhost::coerceNumber(number(), &as32));
}
void* MDataHandle::asAddr() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(number())); }
float MDataHandle::asFloat() const { return static_cast<float>(number()); }
double MDataHandle::asDouble() const { return number(); }
// Plain numbers of distance plugs are in centimetres and those of angle plugs in radians, matching
// what the set() overloads for MDistance and MAngle pass on.
MDistance MDataHandle::asDistance() const { return MDistance(number(), MDistance::kCentimeters); }
MAngle MDataHandle::asAngle() const { return MAngle(number(), MAngle::kRadians); }
MTime MDataHandle::asTime() const {
  // A stored time wins and keeps its own unit. The attribute's default is tried next, and a value
  // that is not a time at all is read as a number in the current UI unit.
  if (store_) {
    if (const auto* t = std::get_if<mhost::TimeValue>(&store_->value))
      return MTime(t->value, static_cast<MTime::Unit>(t->unit));
  }
  // Never set: the attribute's default, in the unit it was given in.
  if (attr_ && (!store_ || std::holds_alternative<std::monostate>(store_->value))) {
    if (const auto* t = std::get_if<mhost::TimeValue>(&attr_->defaultValue))
      return MTime(t->value, static_cast<MTime::Unit>(t->unit));
  }
  return MTime(number(), MTime::uiUnit());
}

short2& MDataHandle::asShort2() {
  for (int i = 0; i < 2; ++i) scratch().s[i] = static_cast<short>(childNumber(i));
  // The cast only views the first two entries of the larger scratch array as a two-element array.
  return *reinterpret_cast<short2*>(scratch().s);
}
int2& MDataHandle::asInt2() {
  for (int i = 0; i < 2; ++i) scratch().i[i] = static_cast<int>(childNumber(i));
  return *reinterpret_cast<int2*>(scratch().i);
}
float2& MDataHandle::asFloat2() {
  for (int i = 0; i < 2; ++i) scratch().f[i] = static_cast<float>(childNumber(i));
  return *reinterpret_cast<float2*>(scratch().f);
}
double2& MDataHandle::asDouble2() {
  for (int i = 0; i < 2; ++i) scratch().d[i] = childNumber(i);
  return *reinterpret_cast<double2*>(scratch().d);
}
short3& MDataHandle::asShort3() {
  for (int i = 0; i < 3; ++i) scratch().s[i] = static_cast<short>(childNumber(i));
  return scratch().s;
}
int3& MDataHandle::asInt3() {
  for (int i = 0; i < 3; ++i) scratch().i[i] = static_cast<int>(childNumber(i));
  return scratch().i;
}
float3& MDataHandle::asFloat3() {
  for (int i = 0; i < 3; ++i) scratch().f[i] = static_cast<float>(childNumber(i));
  return *reinterpret_cast<float3*>(scratch().f);
}
double3& MDataHandle::asDouble3() {
  for (int i = 0; i < 3; ++i) scratch().d[i] = childNumber(i);
  return *reinterpret_cast<double3*>(scratch().d);
}
MVector& MDataHandle::asVector() {
  // A vector is assembled from three child values, so changing the returned object does not change
  // the plug; use set() for that.
  scratch().vector = MVector(childNumber(0), childNumber(1), childNumber(2));
  return scratch().vector;
}
MFloatVector& MDataHandle::asFloatVector() {
  scratch().floatVector = MFloatVector(static_cast<float>(childNumber(0)), static_cast<float>(childNumber(1)),
                                       static_cast<float>(childNumber(2)));
  return scratch().floatVector;
}

const MMatrix& MDataHandle::asMatrix() const {
  Scratch& s = scratch();
  // Reset on each call, so a plug without matrix data yields the identity and not the matrix from
  // an earlier read.
  s.matrix = MMatrix();
  if (store_) {
    if (const auto* d = std::get_if<mhost::DataPtr>(&store_->value)) {
      if (*d && (*d)->dataType() == MFnData::kMatrix) s.matrix = static_cast<const mhost::MatrixData&>(**d).value;
    }
  }
  return s.matrix;
}

const MFloatMatrix& MDataHandle::asFloatMatrix() const {
  // asMatrix() fills the double matrix in the same scratch area, and the loop narrows it into a
  // separate field, so both references can be used together.
  const MMatrix& m = asMatrix();
  Scratch& s = scratch();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) s.floatMatrix.matrix[r][c] = static_cast<float>(m.matrix[r][c]);
  return s.floatMatrix;
}

MString& MDataHandle::asString() {
  Scratch& s = scratch();
  s.text = MString();
  if (store_) {
    // A value that was never set falls back to the attribute's default. Text may be held as a
    // plain string or inside a data object, so both forms are tried.
    const mhost::Value& v = mhost::isEmpty(store_->value) && attr_ ? attr_->defaultValue : store_->value;
    if (const std::string* t = std::get_if<std::string>(&v)) {
      s.text = mhost::toMString(*t);
    } else if (const auto* d = std::get_if<mhost::DataPtr>(&v)) {
      if (*d) s.text = mhost::toMString(mhost::stringDataText(**d));
    }
  }
  return s.text;
}

MObject MDataHandle::data() {
  if (!store_) return MObject();
  // Returns the stored object itself, so edits made through it are edits to the plug's data.
  if (const auto* d = std::get_if<mhost::DataPtr>(&store_->value)) return mhost::objectHandle(*d);
  if (const std::string* t = std::get_if<std::string>(&store_->value))
    return mhost::objectHandle(std::make_shared<mhost::StringData>(*t));
  // Give the instance its default data so that changes through the object stick.
  mhost::DataPtr fresh = mhost::defaultDataFor(attr_);
  if (fresh) store_->value = fresh;
  return mhost::objectHandle(fresh);
}

MDataHandle MDataHandle::child(const MObject& attribute) {
  const Attribute* a = mhost::attributeOf(attribute);
  // Only direct children of this handle's attribute are accepted; a grandchild needs one child()
  // call per level.
  if (!store_ || !attr_ || !a || a->parent != attr_) return MDataHandle();
  // Growing to the full count at once means later child() calls find the list large enough, and
  // handles already given out keep pointing at their entries.
  if (store_->children.size() < attr_->children.size()) store_->children.resize(attr_->children.size());
  return MDataHandle(node_, a, &store_->children[static_cast<size_t>(a->childPosition)]);
}

MDataHandle MDataHandle::child(const MPlug& plug) { return child(plug.attribute()); }

void MDataHandle::set(bool value) { setNumber(value ? 1.0 : 0.0); }
void MDataHandle::set(char value) { setNumber(value); }
void MDataHandle::set(short value) { setNumber(value); }
void MDataHandle::set(int value) { setNumber(value); }
void MDataHandle::set(float value) { setNumber(value); }
void MDataHandle::set(double value) { setNumber(value); }
void MDataHandle::set(const MMatrix& value) {
  // Puts a new matrix object in the store instead of changing the old one, so objects obtained
  // earlier from data() keep their value.
  if (store_) store_->value = mhost::DataPtr(std::make_shared<mhost::MatrixData>(value));
}
void MDataHandle::set(const MFloatMatrix& value) {
  MMatrix m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.matrix[r][c] = value.matrix[r][c];
  set(m);
}
// Vectors are split into components and stored as three child values, the form asVector() reads
// back.
void MDataHandle::set(const MVector& value) { set(value.x, value.y, value.z); }
void MDataHandle::set(const MFloatVector& value) { set(value.x, value.y, value.z); }
// Converted to the storage unit first: 2 inches reaches setNumber() as 5.08.
void MDataHandle::set(const MDistance& value) { setNumber(value.as(MDistance::kCentimeters)); }
void MDataHandle::set(const MAngle& value) { setNumber(value.as(MAngle::kRadians)); }
void MDataHandle::set(const MTime& value) {
  // Keeps the caller's unit instead of converting, unlike distances and angles.
  if (store_) store_->value = mhost::TimeValue{value.value(), static_cast<int>(value.unit())};
}
void MDataHandle::set(short a, short b) {
  // Widening to double lets one setChildren() serve the two- and three-part overloads;
  // coerceNumber() then fits each value to its child attribute.
  const double v[2] = {double(a), double(b)};
  setChildren(v, 2);
}
void MDataHandle::set(int a, int b) {
  const double v[2] = {double(a), double(b)};
  setChildren(v, 2);
}
void MDataHandle::set(float a, float b) {
  const double v[2] = {double(a), double(b)};
  setChildren(v, 2);
}
void MDataHandle::set(double a, double b) {
  const double v[2] = {a, b};
  setChildren(v, 2);
}
void MDataHandle::set(short a, short b, short c) {
  const double v[3] = {double(a), double(b), double(c)};
  setChildren(v, 3);
}
void MDataHandle::set(int a, int b, int c) {
  const double v[3] = {double(a), double(b), double(c)};
  setChildren(v, 3);
}
void MDataHandle::set(float a, float b, float c) {
  const double v[3] = {double(a), double(b), double(c)};
  setChildren(v, 3);
}
void MDataHandle::set(double a, double b, double c) {
  const double v[3] = {a, b, c};
  setChildren(v, 3);
}
void MDataHandle::set(const MString& value) {
  if (store_) store_->value = mhost::str(value);
}

MStatus MDataHandle::set(const MObject& data) {
  if (!store_) return MS::kFailure;
  mhost::Object* o = mhost::objectOf(data);
  if (!o) {
    // A null object clears the value, after which asString() and asTime() fall back to the
    // attribute's default.
    store_->value = mhost::Value();
    return MS::kSuccess;
  }
  // This check must come before the cast to Data below, which is unchecked.
  if (!o->hasFn(MFn::kData)) return MS::kInvalidParameter;
  auto* d = static_cast<mhost::Data*>(o);
  if (d->dataType() == MFnData::kString) {
    // String data is unwrapped to plain text, the same form that set(const MString&) stores.
    store_->value = mhost::stringDataText(*d);
  } else {
    // Other data is shared, not copied, so later changes to the caller's object show up in the
    // plug.
    store_->value = mhost::DataPtr(std::static_pointer_cast<mhost::Data>(d->shared_from_this()));
  }
  return MS::kSuccess;
}

MStatus MDataHandle::copy(const MDataHandle& source) {
  // Both handles need a store. The attributes are not compared, so the caller must make sure that
  // the two plugs have the same structure.
  if (!store_ || !source.store_) return MS::kFailure;
  *store_ = source.store_->deepCopy();
  return MS::kSuccess;
}

void MDataHandle::setClean() {
  // Marks the store and what lies below it; a handle without a store ignores the call.
  if (store_) store_->markCleanTree();
}
