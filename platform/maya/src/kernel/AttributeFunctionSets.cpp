/*
 * Builds attribute definitions and reads or changes their properties through one function set per
 * kind of attribute. The create methods go through makeAttribute(), which makes a shared Attribute
 * and points object_ at it; later calls find the attribute again through attr() and fail when
 * there is none. Parents own their children by shared pointer while children point back with a
 * plain one, so cached paths have to be rebuilt when the tree or an array flag changes. Defaults
 * share one variant value that can hold a number, a time with its unit, a string or a data object.
 */
#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnGenericAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MMatrix.h>
#include <maya/MTime.h>
#include <mayahost/DataTypes.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>
#include <mayahost/Strings.h>

#include <algorithm>

using mhost::AttrKind;
using mhost::Attribute;

namespace {

// Picks the function type reported for a parent whose members make up a numeric pair or triple.
// The kLong forms map to the types named Int.
MFn::Type compoundFnType(int numericType) {
  switch (numericType) {
    case MFnNumericData::k2Short:
      return MFn::kAttribute2Short;
    case MFnNumericData::k3Short:
      return MFn::kAttribute3Short;
    case MFnNumericData::k2Long:
      return MFn::kAttribute2Int;
    case MFnNumericData::k3Long:
      return MFn::kAttribute3Int;
    case MFnNumericData::k2Float:
      return MFn::kAttribute2Float;
    case MFnNumericData::k3Float:
      return MFn::kAttribute3Float;
    case MFnNumericData::k2Double:
      return MFn::kAttribute2Double;
    case MFnNumericData::k3Double:
    case MFnNumericData::k4Double:
      return MFn::kAttribute3Double;
    default:
      return MFn::kNumericAttribute;
  }
}

// The single-number kind of each member of a numeric pair or triple.
int elementType(int numericType) {
  switch (numericType) {
    case MFnNumericData::k2Short:
    case MFnNumericData::k3Short:
      return MFnNumericData::kShort;
    case MFnNumericData::k2Long:
    case MFnNumericData::k3Long:
      return MFnNumericData::kLong;
    case MFnNumericData::k2Float:
    case MFnNumericData::k3Float:
      return MFnNumericData::kFloat;
    case MFnNumericData::k2Double:
    case MFnNumericData::k3Double:
    case MFnNumericData::k4Double:
      return MFnNumericData::kDouble;
    default:
      // The create method asks for an element type only when memberCount() is not 0, so this value
      // does not end up in a child.
      return 0;
  }
}

// The result 0 means a plain single value, which tells create() to store the default on the
// attribute itself instead of making children. A multi-member type added here also needs a case in
// elementType() and compoundFnType().
int memberCount(int numericType) {
  switch (numericType) {
    case MFnNumericData::k2Short:
    case MFnNumericData::k2Long:
    case MFnNumericData::k2Float:
    case MFnNumericData::k2Double:
      return 2;
    case MFnNumericData::k3Short:
    case MFnNumericData::k3Long:
    case MFnNumericData::k3Float:
    case MFnNumericData::k3Double:
      return 3;
    case MFnNumericData::k4Double:
      return 4;
    default:
      return 0;
  }
}

// Links a child as the last member: the position is the list size before the push, so the first
// child gets 0. Callers must make sure the child has no other parent, and must rebuild the paths
// once their children are in. The dependency graph walk also sorts its branches by this position.
void adopt(Attribute* parent, const std::shared_ptr<Attribute>& child) {
  child->parent = parent;
  child->childPosition = static_cast<int>(parent->children.size());
  parent->children.push_back(child);
}

}  // namespace

// ---- MFnAttribute ----

MFnAttribute::MFnAttribute(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

MStatus MFnAttribute::setObject(const MObject& object) {
  // The handle is stored even when it is not an attribute. attr() then gives null, and the later
  // calls on this function set report failure.
  object_ = object;
  return mhost::attributeOf(object) ? MS::kSuccess : MS::kInvalidParameter;
}

Attribute* MFnAttribute::attr() const { return mhost::attributeOf(object_); }

// Common first step of the create methods, which replaces whatever object_ referred to before.
// rebuildPath() gives the new attribute a path that holds just itself. The returned pointer does
// not own the attribute; callers use it to fill in further fields and hand out object_ as the
// result.
Attribute* MFnAttribute::makeAttribute(int kind, MFn::Type fnType, const MString& longName, const MString& shortName) {
  auto a = std::make_shared<Attribute>();
  a->kind = static_cast<AttrKind>(kind);
  a->fnType = fnType;
  a->longName = mhost::str(longName);
  a->shortName = mhost::str(shortName);
  a->rebuildPath();
  object_ = mhost::objectHandle(a);
  return a.get();
}

MString MFnAttribute::name() const {
  return attr() ? mhost::toMString(attr()->longName) : MString();
}
MString MFnAttribute::shortName() const {
  return attr() ? mhost::toMString(attr()->shortName) : MString();
}
MString MFnAttribute::niceNameOverride() const {
  return attr() ? mhost::toMString(attr()->niceName) : MString();
}
MStatus MFnAttribute::setNiceNameOverride(const MString& name) {
  if (!attr()) return MS::kFailure;
  attr()->niceName = mhost::str(name);
  return MS::kSuccess;
}
MObject MFnAttribute::parent(MStatus* status) const {
  Attribute* a = attr();
  // A top-level attribute has no parent and reports failure, the same as a missing attribute.
  setStatus(status, a && a->parent ? MS::kSuccess : MS::kFailure);
  return a && a->parent ? mhost::objectHandle(a->parent->shared_from_this()) : MObject();
}

// Defines a getter and a setter over one bool field. Without an attribute the getter returns
// false, so the status is what tells that case from a flag that is off. The setter changes this
// attribute alone and does not pass the flag on to its children. Flags that other cached data
// depends on do not fit here; see setArray().
#define MHOST_FLAG(getter, setter, member)                      \
  bool MFnAttribute::getter(MStatus* status) const {            \
    setStatus(status, attr() ? MS::kSuccess : MS::kFailure);    \
    return attr() && attr()->member;                            \
  }                                                             \
  MStatus MFnAttribute::setter(bool state) {                    \
    if (!attr()) return MS::kFailure;                           \
    attr()->member = state;                                     \
    return MS::kSuccess;                                        \
  }
MHOST_FLAG(isReadable, setReadable, readable)
MHOST_FLAG(isWritable, setWritable, writable)
MHOST_FLAG(isConnectable, setConnectable, connectable)
MHOST_FLAG(isStorable, setStorable, storable)
MHOST_FLAG(isCached, setCached, cached)
MHOST_FLAG(isKeyable, setKeyable, keyable)
MHOST_FLAG(isHidden, setHidden, hidden)
MHOST_FLAG(isChannelBoxFlagSet, setChannelBox, channelBox)
MHOST_FLAG(isUsedAsColor, setUsedAsColor, usedAsColor)
MHOST_FLAG(isIndexMatters, setIndexMatters, indexMatters)
MHOST_FLAG(isWorldSpace, setWorldSpace, worldSpace)
MHOST_FLAG(isInternal, setInternal, internal)
MHOST_FLAG(usesArrayDataBuilder, setUsesArrayDataBuilder, usesArrayDataBuilder)
#undef MHOST_FLAG

bool MFnAttribute::isArray(MStatus* status) const {
  setStatus(status, attr() ? MS::kSuccess : MS::kFailure);
  return attr() && attr()->array;
}

MStatus MFnAttribute::setArray(bool state) {
  Attribute* a = attr();
  if (!a) return MS::kFailure;
  a->array = state;
  Attribute* top = a;
  while (top->parent) top = top->parent;
  // The array flag counts in the arrayDepth of this attribute and of everything below it. Turning
  // it on for a compound with no other array level takes the depth of a plain child from 0 to 1,
  // which the rebuild works out.
  top->rebuildPath();
  return MS::kSuccess;
}

bool MFnAttribute::isDynamic(MStatus* status) const {
  setStatus(status, attr() ? MS::kSuccess : MS::kFailure);
  return attr() && attr()->dynamicOwner != nullptr;
}

MStatus MFnAttribute::setAffectsAppearance(bool state) {
  if (!attr()) return MS::kFailure;
  attr()->affectsAppearance = state;
  return MS::kSuccess;
}
MStatus MFnAttribute::setRenderSource(bool state) {
  if (!attr()) return MS::kFailure;
  attr()->renderSource = state;
  return MS::kSuccess;
}
MStatus MFnAttribute::setDisconnectBehavior(DisconnectBehavior) { return attr() ? MS::kSuccess : MS::kFailure; }

// ---- MFnNumericAttribute ----

MObject MFnNumericAttribute::create(const MString& longName, const MString& shortName, MFnNumericData::Type type,
                                    double defaultValue, MStatus* status) {
  int members = memberCount(type);
  // The type is checked before makeAttribute(), so a refused call leaves object_ pointing at the
  // earlier attribute.
  if (type <= MFnNumericData::kInvalid || type >= MFnNumericData::kLast) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  Attribute* a = makeAttribute(static_cast<int>(AttrKind::Numeric), members ? compoundFnType(type) : MFn::kNumericAttribute,
                               longName, shortName);
  a->numericType = type;
  // A single value keeps the default itself. With members, the default goes to the children,
  // converted for the element type of each, and the parent's own default is left alone.
  if (members == 0) {
    a->defaultValue = mhost::coerceNumber(defaultValue, a);
  } else {
    // The suffixes name the members in order: k3Double with the names translate and t makes
    // translateX, translateY and translateZ with the short names tx, ty and tz, all of type
    // kDouble.
    static const char* suffix[] = {"X", "Y", "Z", "W"};
    static const char* shortSuffix[] = {"x", "y", "z", "w"};
    for (int i = 0; i < members; ++i) {
      auto c = std::make_shared<Attribute>();
      c->kind = AttrKind::Numeric;
      c->fnType = MFn::kNumericAttribute;
      c->numericType = elementType(type);
      c->longName = mhost::str(longName) + suffix[i];
      c->shortName = mhost::str(shortName) + shortSuffix[i];
      c->defaultValue = mhost::coerceNumber(defaultValue, c.get());
      adopt(a, c);
    }
    // Done once after the last child, because adopt() leaves the paths as they were; a child's
    // path becomes parent, then child.
    a->rebuildPath();
  }
  setStatus(status, MS::kSuccess);
  return object_;
}

MObject MFnNumericAttribute::create(const MString& longName, const MString& shortName, const MObject& child1,
                                    const MObject& child2, const MObject& child3, MStatus* status) {
  Attribute* c1 = mhost::attributeOf(child1);
  Attribute* c2 = mhost::attributeOf(child2);
  Attribute* c3 = child3.isNull() ? nullptr : mhost::attributeOf(child3);
  // A null third object asks for a pair, while a third object that is not an attribute is an
  // error. Children that already have a parent are refused, because adopting them would leave them
  // listed under two parents.
  if (!c1 || !c2 || (!child3.isNull() && !c3) || c1->parent || c2->parent || (c3 && c3->parent)) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  // The first child decides the type of the whole. Two kFloat children give k2Float; three angle
  // attributes are not of the numeric kind, so they count as kDouble and give k3Double.
  int single = c1->kind == AttrKind::Numeric ? c1->numericType : MFnNumericData::kDouble;
  int type = MFnNumericData::k3Double;
  bool three = c3 != nullptr;
  switch (single) {
    case MFnNumericData::kShort:
      type = three ? MFnNumericData::k3Short : MFnNumericData::k2Short;
      break;
    case MFnNumericData::kLong:
      type = three ? MFnNumericData::k3Long : MFnNumericData::k2Long;
      break;
    case MFnNumericData::kFloat:
      type = three ? MFnNumericData::k3Float : MFnNumericData::k2Float;
      break;
    default:
      type = three ? MFnNumericData::k3Double : MFnNumericData::k2Double;
  }
  Attribute* a = makeAttribute(static_cast<int>(AttrKind::Numeric), compoundFnType(type), longName, shortName);
  a->numericType = type;
  for (const MObject* o : {&child1, &child2, &child3}) {
    if (o->isNull()) continue;
    adopt(a, std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(*o)));
  }
  a->rebuildPath();
  setStatus(status, MS::kSuccess);
  return object_;
}

MObject MFnNumericAttribute::createColor(const MString& longName, const MString& shortName, MStatus* status) {
  // Makes a float triple first and then replaces the X, Y, Z names: color with the short name c
  // ends up with colorR and cr as its first child. The paths hold pointers and not names, so
  // renaming needs no rebuild.
  MObject result = create(longName, shortName, MFnNumericData::k3Float, 0.0, status);
  Attribute* a = attr();
  static const char* suffix[] = {"R", "G", "B"};
  static const char* shortSuffix[] = {"r", "g", "b"};
  for (int i = 0; i < 3; ++i) {
    a->children[static_cast<size_t>(i)]->longName = mhost::str(longName) + suffix[i];
    a->children[static_cast<size_t>(i)]->shortName = mhost::str(shortName) + shortSuffix[i];
  }
  a->usedAsColor = true;
  return result;
}

MObject MFnNumericAttribute::createPoint(const MString& longName, const MString& shortName, MStatus* status) {
  return create(longName, shortName, MFnNumericData::k3Float, 0.0, status);
}

MObject MFnNumericAttribute::createAddr(const MString& longName, const MString& shortName, void* defaultValue,
                                        MStatus* status) {
  MObject o = create(longName, shortName, MFnNumericData::kAddr, 0.0, status);
  // The address is kept as a number in the default value. The attribute is made not storable,
  // since an address written to a scene would mean nothing in another process.
  attr()->defaultValue = static_cast<double>(reinterpret_cast<uintptr_t>(defaultValue));
  attr()->storable = false;
  return o;
}

MFnNumericData::Type MFnNumericAttribute::unitType(MStatus* status) const {
  setStatus(status, attr() ? MS::kSuccess : MS::kFailure);
  return attr() ? static_cast<MFnNumericData::Type>(attr()->numericType) : MFnNumericData::kInvalid;
}

MStatus MFnNumericAttribute::getMin(double& v) const {
  // Without a limit the call fails and leaves v as it was, so the status has to be checked before
  // v is used. The other limit getters here work the same way.
  if (!attr() || !attr()->hasMin) return MS::kFailure;
  v = attr()->minValue;
  return MS::kSuccess;
}
MStatus MFnNumericAttribute::getMax(double& v) const {
  if (!attr() || !attr()->hasMax) return MS::kFailure;
  v = attr()->maxValue;
  return MS::kSuccess;
}
MStatus MFnNumericAttribute::getSoftMin(double& v) const {
  if (!attr() || !attr()->hasSoftMin) return MS::kFailure;
  v = attr()->softMin;
  return MS::kSuccess;
}
MStatus MFnNumericAttribute::getSoftMax(double& v) const {
  if (!attr() || !attr()->hasSoftMax) return MS::kFailure;
  v = attr()->softMax;
  return MS::kSuccess;
}
MStatus MFnNumericAttribute::setMin(double v) {
  if (!attr()) return MS::kFailure;
  attr()->hasMin = true;
  attr()->minValue = v;
  // The limit is repeated on the direct children because they hold the actual numbers: a minimum
  // of 0 on a triple then holds for its three members.
  for (auto& c : attr()->children) {
    c->hasMin = true;
    c->minValue = v;
  }
  return MS::kSuccess;
}
MStatus MFnNumericAttribute::setMax(double v) {
  if (!attr()) return MS::kFailure;
  attr()->hasMax = true;
  attr()->maxValue = v;
  for (auto& c : attr()->children) {
    c->hasMax = true;
    c->maxValue = v;
  }
  return MS::kSuccess;
}
// Sets a separate minimum per member and leaves the parent's own limit alone. After setMin(0, 1,
// 2) the second child has minimum 1, while getMin() on the parent still answers from what the
// one-value form stored there.
MStatus MFnNumericAttribute::setMin(double a, double b, double c) {
  if (!attr() || attr()->children.size() < 3) return MS::kFailure;
  const double v[3] = {a, b, c};
  for (size_t i = 0; i < 3; ++i) {
    attr()->children[i]->hasMin = true;
    attr()->children[i]->minValue = v[i];
  }
  return MS::kSuccess;
}
MStatus MFnNumericAttribute::setMax(double a, double b, double c) {
  if (!attr() || attr()->children.size() < 3) return MS::kFailure;
  const double v[3] = {a, b, c};
  for (size_t i = 0; i < 3; ++i) {
    attr()->children[i]->hasMax = true;
    attr()->children[i]->maxValue = v[i];
  }
  return MS::kSuccess;
}
// Unlike the hard limits, the soft limits are set on this attribute alone and not on its children.
MStatus MFnNumericAttribute::setSoftMin(double v) {
  if (!attr()) return MS::kFailure;
  attr()->hasSoftMin = true;
  attr()->softMin = v;
  return MS::kSuccess;
}
MStatus MFnNumericAttribute::setSoftMax(double v) {
  if (!attr()) return MS::kFailure;
  attr()->hasSoftMax = true;
  attr()->softMax = v;
  return MS::kSuccess;
}
bool MFnNumericAttribute::hasMin() const { return attr() && attr()->hasMin; }
bool MFnNumericAttribute::hasMax() const { return attr() && attr()->hasMax; }

// Reads the value held by this attribute itself. The members of a triple hold their own defaults,
// which the three-value form reads.
MStatus MFnNumericAttribute::getDefault(double& value) {
  if (!attr()) return MS::kFailure;
  value = mhost::numberValue(attr()->defaultValue, nullptr);
  return MS::kSuccess;
}
// This form and the int and float ones write the output even on failure: v is still 0 then, so the
// caller gets false or 0. The double form leaves the output as it was.
MStatus MFnNumericAttribute::getDefault(bool& value) {
  double v = 0;
  MStatus s = getDefault(v);
  value = v != 0.0;
  return s;
}
MStatus MFnNumericAttribute::getDefault(int& value) {
  double v = 0;
  MStatus s = getDefault(v);
  // The cast drops the fraction toward zero, so 2.7 becomes 2 and -2.7 becomes -2.
  value = static_cast<int>(v);
  return s;
}
MStatus MFnNumericAttribute::getDefault(float& value) {
  double v = 0;
  MStatus s = getDefault(v);
  value = static_cast<float>(v);
  return s;
}
MStatus MFnNumericAttribute::getDefault(double& a, double& b, double& c) {
  if (!attr() || attr()->children.size() < 3) return MS::kFailure;
  a = mhost::numberValue(attr()->children[0]->defaultValue, nullptr);
  b = mhost::numberValue(attr()->children[1]->defaultValue, nullptr);
  c = mhost::numberValue(attr()->children[2]->defaultValue, nullptr);
  return MS::kSuccess;
}

MStatus MFnNumericAttribute::setDefault(double value) {
  Attribute* a = attr();
  if (!a) return MS::kFailure;
  // Follows the same split as create(): a single attribute takes the value itself, while a parent
  // hands it to every child, converted for that child's own type.
  if (a->children.empty()) {
    a->defaultValue = mhost::coerceNumber(value, a);
  } else {
    for (auto& c : a->children) c->defaultValue = mhost::coerceNumber(value, c.get());
  }
  return MS::kSuccess;
}
// This and the other one-value forms below turn their argument into a double, so the choice
// between attribute and children stays in one place.
MStatus MFnNumericAttribute::setDefault(bool value) { return setDefault(value ? 1.0 : 0.0); }
MStatus MFnNumericAttribute::setDefault(char value) { return setDefault(static_cast<double>(value)); }
MStatus MFnNumericAttribute::setDefault(short value) { return setDefault(static_cast<double>(value)); }
MStatus MFnNumericAttribute::setDefault(int value) { return setDefault(static_cast<double>(value)); }
MStatus MFnNumericAttribute::setDefault(float value) { return setDefault(static_cast<double>(value)); }
MStatus MFnNumericAttribute::setDefault(double a, double b) {
  // Two members are enough, so on a triple this sets the first two and keeps the third one's
  // default.
  if (!attr() || attr()->children.size() < 2) return MS::kFailure;
  attr()->children[0]->defaultValue = mhost::coerceNumber(a, attr()->children[0].get());
  attr()->children[1]->defaultValue = mhost::coerceNumber(b, attr()->children[1].get());
  return MS::kSuccess;
}
MStatus MFnNumericAttribute::setDefault(int a, int b) { return setDefault(double(a), double(b)); }
MStatus MFnNumericAttribute::setDefault(float a, float b) { return setDefault(double(a), double(b)); }
MStatus MFnNumericAttribute::setDefault(double a, double b, double c) {
  // Checked before the loop, so a pair or a single value is refused without a partial change.
  if (!attr() || attr()->children.size() < 3) return MS::kFailure;
  const double v[3] = {a, b, c};
  for (size_t i = 0; i < 3; ++i) attr()->children[i]->defaultValue = mhost::coerceNumber(v[i], attr()->children[i].get());
  return MS::kSuccess;
}
MStatus MFnNumericAttribute::setDefault(int a, int b, int c) { return setDefault(double(a), double(b), double(c)); }
MStatus MFnNumericAttribute::setDefault(float a, float b, float c) {
  return setDefault(double(a), double(b), double(c));
}

// ---- MFnTypedAttribute ----

MObject MFnTypedAttribute::create(const MString& longName, const MString& shortName, MFnData::Type type,
                                  MStatus* status) {
  Attribute* a = makeAttribute(static_cast<int>(AttrKind::Typed), MFn::kTypedAttribute, longName, shortName);
  a->dataType = type;
  // Gives the default the string form of the variant from the start, the same form setDefault()
  // stores for string data. Other data types keep the initial value until a default is set.
  if (type == MFnData::kString) a->defaultValue = std::string();
  setStatus(status, MS::kSuccess);
  return object_;
}

MObject MFnTypedAttribute::create(const MString& longName, const MString& shortName, MFnData::Type type,
                                  const MObject& defaultValue, MStatus* status) {
  MObject o = create(longName, shortName, type, status);
  setDefault(defaultValue);
  return o;
}

MFnData::Type MFnTypedAttribute::attrType(MStatus* status) const {
  setStatus(status, attr() ? MS::kSuccess : MS::kFailure);
  return attr() ? static_cast<MFnData::Type>(attr()->dataType) : MFnData::kInvalid;
}

MStatus MFnTypedAttribute::getDefault(MObject& defaultValue) {
  if (!attr()) return MS::kFailure;
  defaultValue = mhost::objectHandle(mhost::defaultDataFor(attr()));
  return MS::kSuccess;
}

MStatus MFnTypedAttribute::setDefault(const MObject& defaultValue) {
  Attribute* a = attr();
  if (!a) return MS::kFailure;
  mhost::Object* o = mhost::objectOf(defaultValue);
  // A null object means there is no default to set; the present one stays and the call counts as a
  // success.
  if (!o) return MS::kSuccess;
  // The cast below is valid only for data objects, so other kinds of object have to be turned away
  // first.
  if (!o->hasFn(MFn::kData)) return MS::kInvalidParameter;
  auto* d = static_cast<mhost::Data*>(o);
  if (d->dataType() == MFnData::kString) {
    a->defaultValue = mhost::stringDataText(*d);
  } else {
    // A clone is stored, so later edits to the caller's data object do not change the attribute's
    // default.
    a->defaultValue = mhost::DataPtr(d->clone());
  }
  return MS::kSuccess;
}

// ---- MFnEnumAttribute ----

MObject MFnEnumAttribute::create(const MString& longName, const MString& shortName, short defaultValue,
                                 MStatus* status) {
  Attribute* a = makeAttribute(static_cast<int>(AttrKind::Enum), MFn::kEnumAttribute, longName, shortName);
  // Enum values are held as doubles in the variant, like plain numbers, and getDefault() casts
  // them back to short.
  a->defaultValue = static_cast<double>(defaultValue);
  setStatus(status, MS::kSuccess);
  return object_;
}

MStatus MFnEnumAttribute::addField(const MString& fieldName, short value) {
  Attribute* a = attr();
  if (!a) return MS::kFailure;
  for (auto& f : a->enumFields) {
    // Names and values must both be unique, which keeps the lookups by value and by name
    // unambiguous. With a field off = 0 present, both none = 0 and off = 1 are refused.
    if (f.first == mhost::str(fieldName) || f.second == value) return MS::kFailure;
  }
  a->enumFields.emplace_back(mhost::str(fieldName), value);
  return MS::kSuccess;
}

MString MFnEnumAttribute::fieldName(short value, MStatus* status) const {
  if (attr()) {
    for (auto& f : attr()->enumFields) {
      if (f.second == value) {
        setStatus(status, MS::kSuccess);
        return mhost::toMString(f.first);
      }
    }
  }
  setStatus(status, MS::kFailure);
  return MString();
}

short MFnEnumAttribute::fieldIndex(const MString& fieldName, MStatus* status) const {
  if (attr()) {
    for (auto& f : attr()->enumFields) {
      if (f.first == mhost::str(fieldName)) {
        setStatus(status, MS::kSuccess);
        return f.second;
      }
    }
  }
  // The 0 returned here can also be the value of a real field, so the status is needed to tell a
  // missing name from a match.
  setStatus(status, MS::kFailure);
  return 0;
}

MStatus MFnEnumAttribute::getMin(short& minValue) const {
  // An empty list has no smallest element to read, so it has to be caught first. The result
  // depends on the values and not on the order of adding: fields 5, 2 and 9 give a minimum of 2,
  // and getMax() gives 9.
  if (!attr() || attr()->enumFields.empty()) return MS::kFailure;
  minValue = std::min_element(attr()->enumFields.begin(), attr()->enumFields.end(),
                              [](auto& x, auto& y) { return x.second < y.second; })
                 ->second;
  return MS::kSuccess;
}

MStatus MFnEnumAttribute::getMax(short& maxValue) const {
  if (!attr() || attr()->enumFields.empty()) return MS::kFailure;
  maxValue = std::max_element(attr()->enumFields.begin(), attr()->enumFields.end(),
                              [](auto& x, auto& y) { return x.second < y.second; })
                 ->second;
  return MS::kSuccess;
}

MStatus MFnEnumAttribute::setDefault(short value) {
  if (!attr()) return MS::kFailure;
  // The value is not compared with the fields, so a default can be set before its field is added.
  // Until a field has that value, defaultValue() returns an empty string and reports failure.
  attr()->defaultValue = static_cast<double>(value);
  return MS::kSuccess;
}

MStatus MFnEnumAttribute::getDefault(short& value) const {
  if (!attr()) return MS::kFailure;
  value = static_cast<short>(mhost::numberValue(attr()->defaultValue, nullptr));
  return MS::kSuccess;
}

MString MFnEnumAttribute::defaultValue(MStatus* status) const {
  short v = 0;
  getDefault(v);
  return fieldName(v, status);
}

// ---- MFnCompoundAttribute ----

MObject MFnCompoundAttribute::create(const MString& longName, const MString& shortName, MStatus* status) {
  makeAttribute(static_cast<int>(AttrKind::Compound), MFn::kCompoundAttribute, longName, shortName);
  setStatus(status, MS::kSuccess);
  return object_;
}

MStatus MFnCompoundAttribute::addChild(const MObject& child) {
  Attribute* a = attr();
  Attribute* c = mhost::attributeOf(child);
  // An attribute that is its own parent would make the climb to the top below run forever. A child
  // that already has a parent must be taken out with removeChild() first.
  if (!a || !c || c == a || c->parent) return MS::kInvalidParameter;
  adopt(a, std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(child)));
  Attribute* top = a;
  while (top->parent) top = top->parent;
  // Starting from the top refreshes the added child and its whole subtree, even when this compound
  // is itself nested in another one.
  top->rebuildPath();
  return MS::kSuccess;
}

MStatus MFnCompoundAttribute::removeChild(const MObject& child) {
  Attribute* a = attr();
  Attribute* c = mhost::attributeOf(child);
  if (!a || !c || c->parent != a) return MS::kInvalidParameter;
  a->children.erase(std::remove_if(a->children.begin(), a->children.end(),
                                   [c](const std::shared_ptr<Attribute>& x) { return x.get() == c; }),
                    a->children.end());
  // Closes the gap so that positions match the list again: after removing position 1 of 0, 1, 2,
  // the last child moves from 2 to 1.
  for (size_t i = 0; i < a->children.size(); ++i) a->children[i]->childPosition = static_cast<int>(i);
  c->parent = nullptr;
  c->childPosition = -1;
  // The removed attribute is now the top of its own tree, so its path and those of its descendants
  // must no longer begin at the old parent. The remaining children keep their paths, since their
  // parents did not change.
  c->rebuildPath();
  return MS::kSuccess;
}

unsigned int MFnCompoundAttribute::numChildren(MStatus* status) const {
  setStatus(status, attr() ? MS::kSuccess : MS::kFailure);
  return attr() ? static_cast<unsigned int>(attr()->children.size()) : 0;
}

MObject MFnCompoundAttribute::child(unsigned int index, MStatus* status) const {
  if (!attr() || index >= attr()->children.size()) {
    setStatus(status, MS::kFailure);
    return MObject();
  }
  setStatus(status, MS::kSuccess);
  return mhost::objectHandle(attr()->children[index]);
}

// ---- MFnMatrixAttribute ----

MObject MFnMatrixAttribute::create(const MString& longName, const MString& shortName, Type type, MStatus* status) {
  Attribute* a = makeAttribute(static_cast<int>(AttrKind::Matrix),
                               type == kFloat ? MFn::kFloatMatrixAttribute : MFn::kMatrixAttribute, longName, shortName);
  // Has to agree with the function type chosen above, as both record whether this is a float
  // matrix.
  a->floatMatrix = type == kFloat;
  setStatus(status, MS::kSuccess);
  return object_;
}

MStatus MFnMatrixAttribute::getDefault(MMatrix& value) {
  if (!attr()) return MS::kFailure;
  // Starts from the identity matrix, so an attribute with no stored matrix still gives a usable
  // value and reports success.
  value = MMatrix();
  if (const auto* d = std::get_if<mhost::DataPtr>(&attr()->defaultValue)) {
    // The data type must be checked before the cast, because the pointer can refer to other kinds
    // of data.
    if (*d && (*d)->dataType() == MFnData::kMatrix) value = static_cast<const mhost::MatrixData&>(**d).value;
  }
  return MS::kSuccess;
}

MStatus MFnMatrixAttribute::setDefault(const MMatrix& value) {
  if (!attr()) return MS::kFailure;
  attr()->defaultValue = mhost::DataPtr(std::make_shared<mhost::MatrixData>(value));
  return MS::kSuccess;
}

// ---- MFnUnitAttribute ----

MObject MFnUnitAttribute::create(const MString& longName, const MString& shortName, Type type, double defaultValue,
                                 MStatus* status) {
  // The function type and unitType are both taken from the same argument. Later calls test
  // unitType to decide which unit forms they accept.
  MFn::Type fn = type == kAngle ? MFn::kDoubleAngleAttribute
                 : type == kDistance ? MFn::kDoubleLinearAttribute
                                     : MFn::kTimeAttribute;
  Attribute* a = makeAttribute(static_cast<int>(AttrKind::Unit), fn, longName, shortName);
  a->unitType = type;
  if (type == kTime) {
    // A time keeps its unit beside the number, so it can still be converted after the UI unit
    // changes. Angles and distances are stored as bare doubles that other methods here read as
    // radians and centimeters, so a plain number passed for them must already be in those units.
    a->defaultValue = mhost::TimeValue{defaultValue, static_cast<int>(MTime::uiUnit())};
  } else {
    a->defaultValue = defaultValue;
  }
  setStatus(status, MS::kSuccess);
  return object_;
}

MObject MFnUnitAttribute::create(const MString& longName, const MString& shortName, const MTime& defaultValue,
                                 MStatus* status) {
  MObject o = create(longName, shortName, kTime, 0.0, status);
  // The first create() stamps the UI unit on its placeholder 0.0. Replacing the default here keeps
  // the value in the unit the caller's MTime came with.
  attr()->defaultValue = mhost::TimeValue{defaultValue.value(), static_cast<int>(defaultValue.unit())};
  return o;
}

MObject MFnUnitAttribute::create(const MString& longName, const MString& shortName, const MAngle& defaultValue,
                                 MStatus* status) {
  // Converted before it is stored, as the stored double carries no unit: 180 degrees becomes about
  // 3.14159.
  return create(longName, shortName, kAngle, defaultValue.as(MAngle::kRadians), status);
}

MObject MFnUnitAttribute::create(const MString& longName, const MString& shortName, const MDistance& defaultValue,
                                 MStatus* status) {
  // Stored in centimeters, so a default of 1 meter becomes 100.
  return create(longName, shortName, kDistance, defaultValue.as(MDistance::kCentimeters), status);
}

MFnUnitAttribute::Type MFnUnitAttribute::unitType(MStatus* status) const {
  setStatus(status, attr() ? MS::kSuccess : MS::kFailure);
  return attr() ? static_cast<Type>(attr()->unitType) : kInvalid;
}

namespace {

// Sets one of a unit attribute's limits; `want` is the unit type a unit form needs (kInvalid for
// a plain number).
MStatus setUnitLimit(mhost::Attribute* a, MFnUnitAttribute::Type want, bool* has, double* slot, double v) {
  if (!a) return MS::kFailure;
  // A limit given as an angle, distance or time must match the attribute's unit type; on a
  // mismatch neither the flag nor the value changes. A plain number passes for any unit type and
  // is stored as it is.
  if (want != MFnUnitAttribute::kInvalid && a->unitType != want) return MS::kInvalidParameter;
  *has = true;
  *slot = v;
  return MS::kSuccess;
}

MStatus getUnitLimit(const mhost::Attribute* a, bool has, double slot, double& v) {
  // A limit that was not set is a failure, and v then keeps the caller's value.
  if (!a || !has) return MS::kFailure;
  v = slot;
  return MS::kSuccess;
}

}  // namespace

MStatus MFnUnitAttribute::setMin(double v) {
  // attr() is tested before the call because the arguments already reach into the attribute to
  // take the addresses of its fields; the null test inside setUnitLimit() would come too late. The
  // other limit setters and getters follow the same pattern.
  return attr() ? setUnitLimit(attr(), kInvalid, &attr()->hasMin, &attr()->minValue, v) : MS::kFailure;
}
MStatus MFnUnitAttribute::setMin(const MAngle& v) {
  // Limits have no unit of their own, so the angle goes in as radians: 90 degrees is stored as
  // about 1.5708.
  return attr() ? setUnitLimit(attr(), kAngle, &attr()->hasMin, &attr()->minValue, v.asRadians()) : MS::kFailure;
}
MStatus MFnUnitAttribute::setMin(const MDistance& v) {
  return attr() ? setUnitLimit(attr(), kDistance, &attr()->hasMin, &attr()->minValue, v.asCentimeters())
                : MS::kFailure;
}
MStatus MFnUnitAttribute::setMin(const MTime& v) {
  // Unlike a time default, a time limit is stored without its unit, as a number in the UI unit in
  // force at this call. At 24 frames per second, a limit of 2 seconds is stored as 48.
  return attr() ? setUnitLimit(attr(), kTime, &attr()->hasMin, &attr()->minValue, v.as(MTime::uiUnit()))
                : MS::kFailure;
}
MStatus MFnUnitAttribute::setMax(double v) {
  return attr() ? setUnitLimit(attr(), kInvalid, &attr()->hasMax, &attr()->maxValue, v) : MS::kFailure;
}
MStatus MFnUnitAttribute::setMax(const MAngle& v) {
  return attr() ? setUnitLimit(attr(), kAngle, &attr()->hasMax, &attr()->maxValue, v.asRadians()) : MS::kFailure;
}
MStatus MFnUnitAttribute::setMax(const MDistance& v) {
  return attr() ? setUnitLimit(attr(), kDistance, &attr()->hasMax, &attr()->maxValue, v.asCentimeters())
                : MS::kFailure;
}
MStatus MFnUnitAttribute::setMax(const MTime& v) {
  return attr() ? setUnitLimit(attr(), kTime, &attr()->hasMax, &attr()->maxValue, v.as(MTime::uiUnit()))
                : MS::kFailure;
}
MStatus MFnUnitAttribute::setSoftMin(double v) {
  // Soft limits take plain numbers here, so no unit type is asked for.
  return attr() ? setUnitLimit(attr(), kInvalid, &attr()->hasSoftMin, &attr()->softMin, v) : MS::kFailure;
}
MStatus MFnUnitAttribute::setSoftMax(double v) {
  return attr() ? setUnitLimit(attr(), kInvalid, &attr()->hasSoftMax, &attr()->softMax, v) : MS::kFailure;
}
bool MFnUnitAttribute::hasMin(MStatus* status) const {
  // The status tells a missing attribute from one without this limit, as both return false.
  setStatus(status, attr() ? MS::kSuccess : MS::kFailure);
  return attr() && attr()->hasMin;
}
bool MFnUnitAttribute::hasMax(MStatus* status) const {
  setStatus(status, attr() ? MS::kSuccess : MS::kFailure);
  return attr() && attr()->hasMax;
}
bool MFnUnitAttribute::hasSoftMin(MStatus* status) const {
  setStatus(status, attr() ? MS::kSuccess : MS::kFailure);
  return attr() && attr()->hasSoftMin;
}
bool MFnUnitAttribute::hasSoftMax(MStatus* status) const {
  setStatus(status, attr() ? MS::kSuccess : MS::kFailure);
  return attr() && attr()->hasSoftMax;
}
MStatus MFnUnitAttribute::getMin(double& v) const {
  return attr() ? getUnitLimit(attr(), attr()->hasMin, attr()->minValue, v) : MS::kFailure;
}
MStatus MFnUnitAttribute::getMax(double& v) const {
  return attr() ? getUnitLimit(attr(), attr()->hasMax, attr()->maxValue, v) : MS::kFailure;
}
MStatus MFnUnitAttribute::getSoftMin(double& v) const {
  return attr() ? getUnitLimit(attr(), attr()->hasSoftMin, attr()->softMin, v) : MS::kFailure;
}
MStatus MFnUnitAttribute::getSoftMax(double& v) const {
  return attr() ? getUnitLimit(attr(), attr()->hasSoftMax, attr()->softMax, v) : MS::kFailure;
}

MStatus MFnUnitAttribute::setDefault(double value) {
  if (!attr()) return MS::kFailure;
  if (attr()->unitType == kTime) {
    // A plain number for a time attribute is taken to be in the current UI unit, and that unit is
    // stored with it.
    attr()->defaultValue = mhost::TimeValue{value, static_cast<int>(MTime::uiUnit())};
  } else {
    attr()->defaultValue = value;
  }
  return MS::kSuccess;
}

MStatus MFnUnitAttribute::setDefault(const MTime& value) {
  if (!attr()) return MS::kFailure;
  attr()->defaultValue = mhost::TimeValue{value.value(), static_cast<int>(value.unit())};
  return MS::kSuccess;
}

MStatus MFnUnitAttribute::setDefault(const MAngle& value) {
  if (!attr()) return MS::kFailure;
  // The stored double has no unit, so a mismatch could not be noticed later: 90 degrees put on a
  // distance attribute would read back as about 1.57 centimeters.
  if (attr()->unitType != kAngle) return MS::kInvalidParameter;
  attr()->defaultValue = value.asRadians();
  return MS::kSuccess;
}

MStatus MFnUnitAttribute::setDefault(const MDistance& value) {
  if (!attr()) return MS::kFailure;
  if (attr()->unitType != kDistance) return MS::kInvalidParameter;
  attr()->defaultValue = value.asCentimeters();
  return MS::kSuccess;
}

MStatus MFnUnitAttribute::getDefault(double& value) const {
  if (!attr()) return MS::kFailure;
  const mhost::Value& d = attr()->defaultValue;
  if (const auto* t = std::get_if<mhost::TimeValue>(&d)) {
    // Converts from the stored unit to the present UI unit, so the number can differ from the one
    // that was set: a default of 1 second reads as 24 when the UI runs at 24 frames per second.
    // Angles and distances go through the other branch without a change of UI unit.
    value = MTime(t->value, static_cast<MTime::Unit>(t->unit)).as(MTime::uiUnit());
  } else {
    value = mhost::numberValue(d, attr());
  }
  return MS::kSuccess;
}

MStatus MFnUnitAttribute::getDefault(MTime& value) const {
  // The three unit forms of getDefault() return kInvalidParameter for a missing attribute as well
  // as for the wrong unit type, where the plain form returns kFailure.
  if (!attr() || attr()->unitType != kTime) return MS::kInvalidParameter;
  const auto* t = std::get_if<mhost::TimeValue>(&attr()->defaultValue);
  // If the default does not hold a time, a default-made MTime is returned and the call still
  // succeeds.
  value = t ? MTime(t->value, static_cast<MTime::Unit>(t->unit)) : MTime();
  return MS::kSuccess;
}

MStatus MFnUnitAttribute::getDefault(MAngle& value) const {
  if (!attr() || attr()->unitType != kAngle) return MS::kInvalidParameter;
  // Labels the stored number as radians, so the caller can ask the MAngle for the unit it needs.
  value = MAngle(mhost::numberValue(attr()->defaultValue, attr()), MAngle::kRadians);
  return MS::kSuccess;
}

MStatus MFnUnitAttribute::getDefault(MDistance& value) const {
  if (!attr() || attr()->unitType != kDistance) return MS::kInvalidParameter;
  value = MDistance(mhost::numberValue(attr()->defaultValue, attr()), MDistance::kCentimeters);
  return MS::kSuccess;
}

// ---- MFnMessageAttribute / MFnGenericAttribute ----

MObject MFnMessageAttribute::create(const MString& longName, const MString& shortName, MStatus* status) {
  Attribute* a = makeAttribute(static_cast<int>(AttrKind::Message), MFn::kMessageAttribute, longName, shortName);
  // A message attribute stands for a connection between nodes and carries no value, so there is
  // nothing to save for it.
  a->storable = false;
  setStatus(status, MS::kSuccess);
  return object_;
}

MObject MFnGenericAttribute::create(const MString& longName, const MString& shortName, MStatus* status) {
  makeAttribute(static_cast<int>(AttrKind::Generic), MFn::kGenericAttribute, longName, shortName);
  setStatus(status, MS::kSuccess);
  return object_;
}

MStatus MFnGenericAttribute::addAccept(MFnData::Type) { return attr() ? MS::kSuccess : MS::kFailure; }
MStatus MFnGenericAttribute::addNumericDataAccept(MFnNumericData::Type) { return attr() ? MS::kSuccess : MS::kFailure; }
