/*
 * Names one attribute on one node, down to the array element, and reads, writes and navigates from
 * there. ref_ holds plain node and attribute pointers plus an index for each array level, where -1
 * means that no element is chosen; keep_ and keepAttr_ stand for the ownership behind those
 * pointers. Moves to an element, child or parent copy ref_, adjust it and build a new plug. Reads
 * go through read or readNumber, and writes through write, which hands the value to the current
 * scene.
 */
#include <maya/MPlug.h>

#include <maya/MIntArray.h>
#include <maya/MPlugArray.h>
#include <mayahost/Dag.h>
#include <mayahost/DataTypes.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>
#include <mayahost/Strings.h>

#include <algorithm>

using mhost::Attribute;
using mhost::PlugRef;
using mhost::PlugStore;
using mhost::Scene;

namespace {

// True when the attribute is an array and its own index is still open. That index is the last of
// the levels: with an arrayDepth of 2, {3, -1} is an array plug and {3, 4} is an element.
bool arrayPlug(const PlugRef& p) {
  if (!p.attr || !p.attr->array) return false;
  int level = p.attr->arrayDepth - 1;
  return level >= p.indices.size() || p.indices[level] < 0;
}

// Builds the text by walking the path from the outermost ancestor to the attribute. For a node n,
// an array "items" at index 2 with a child "weight" gives "n.items[2].weight"; if "items" were a
// plain compound, the result would be "n.weight".
std::string plugText(const PlugRef& p, bool useLong, bool withNode) {
  std::string out = withNode ? p.node->name() + "." : std::string();
  int level = 0;
  for (size_t i = 0; i < p.attr->path.size(); ++i) {
    const Attribute* a = p.attr->path[i];
    // Intermediate compounds are named only when they are array elements.
    bool last = i + 1 == p.attr->path.size();
    if (!last && !a->array) continue;
    // No dot is added at the start of the text or straight after the node name, which already ends
    // in one.
    if (out.size() && out.back() != '.') out += '.';
    out += a->name(useLong);
    if (a->array) {
      int idx = level < p.indices.size() ? p.indices[level] : -1;
      // Counts array attributes only, so it stays in step with the indices. It moves on for an
      // open index too, although no brackets are written then.
      ++level;
      if (idx >= 0) out += "[" + std::to_string(idx) + "]";
    }
  }
  return out;
}

}  // namespace

MPlug::MPlug(const MObject& node, const MObject& attribute) {
  mhost::Node* n = mhost::nodeOf(node);
  Attribute* a = mhost::attributeOf(attribute);
  if (!n || !a) return;
  // A dynamic attribute exists on one node only. Pairing it with another leaves the plug null,
  // which findPlug reports as an invalid parameter.
  if (a->dynamicOwner && a->dynamicOwner != n) return;
  ref_.node = n;
  ref_.attr = a;
  ref_.indices.resize(a->arrayDepth, -1);
  keep_ = mhost::sharedObjectOf(node);
  keepAttr_ = mhost::sharedObjectOf(attribute);
}

// Used for plugs derived from a ref. Missing levels are filled with -1, so later code can index up
// to arrayDepth - 1 without a check of its own.
MPlug::MPlug(const PlugRef& ref) : ref_(ref) {
  if (ref_.node) keep_ = ref_.node->shared_from_this();
  if (ref_.attr) keepAttr_ = mhost::attributeHold(ref_.node, ref_.attr);
  if (ref_.attr && ref_.indices.size() < ref_.attr->arrayDepth) ref_.indices.resize(ref_.attr->arrayDepth, -1);
}

// Holding a node keeps its memory but not its place among the living, so isAlive is asked each
// time. The validity test comes first because an unbound plug has no node to ask. The status is
// success either way.
bool MPlug::isNull(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return !ref_.valid() || !ref_.node->isAlive();
}

MObject MPlug::node(MStatus* status) const {
  setStatus(status, isNull() ? MS::kFailure : MS::kSuccess);
  return isNull() ? MObject() : mhost::objectHandle(keep_);
}

MObject MPlug::attribute(MStatus* status) const {
  setStatus(status, isNull() ? MS::kFailure : MS::kSuccess);
  if (isNull()) return MObject();
  // A plug of one of its node's own attributes holds it through the node; the caller gets a
  // handle that owns it.
  return mhost::objectHandle(keepAttr_.use_count() > 0 ? keepAttr_ : ref_.attr->shared_from_this());
}

MString MPlug::name(MStatus* status) const {
  setStatus(status, isNull() ? MS::kFailure : MS::kSuccess);
  if (isNull()) return MString();
  return mhost::toMString(plugText(ref_, true, true));
}

MString MPlug::partialName(bool includeNodeName, bool, bool, bool, bool, bool useLongNames, MStatus* status) const {
  setStatus(status, isNull() ? MS::kFailure : MS::kSuccess);
  if (isNull()) return MString();
  return mhost::toMString(plugText(ref_, useLongNames, includeNodeName));
}

bool MPlug::isArray(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return !isNull() && arrayPlug(ref_);
}
bool MPlug::isElement(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  // An array attribute whose own index is filled in, so isArray and isElement are never both true.
  return !isNull() && ref_.attr->array && !arrayPlug(ref_);
}
bool MPlug::isCompound(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return !isNull() && ref_.attr->isCompound();
}
bool MPlug::isChild(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return !isNull() && ref_.attr->parent != nullptr;
}
bool MPlug::isDynamic(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return !isNull() && ref_.attr->dynamicOwner != nullptr;
}
bool MPlug::isKeyable(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return !isNull() && ref_.attr->keyable;
}
bool MPlug::isLocked(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  // The lock belongs to the node, so all its plugs answer alike.
  return !isNull() && ref_.node->locked;
}
void MPlug::setLocked(bool, MStatus* status) { setStatus(status, MS::kSuccess); }
bool MPlug::isNetworked(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return isConnected();
}
// When the plug is a source, the second search is skipped.
bool MPlug::isConnected(MStatus* status) const { return isSource(status) || isDestination(status); }
bool MPlug::isSource(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  if (isNull()) return false;
  for (mhost::Connection* c : ref_.node->outgoing()) {
    if (c->source == ref_) return true;
  }
  return false;
}
bool MPlug::isDestination(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  if (isNull()) return false;
  for (mhost::Connection* c : ref_.node->incoming()) {
    if (c->destination == ref_) return true;
  }
  return false;
}

unsigned int MPlug::numElements(MStatus* status) const {
  if (!isArray()) {
    setStatus(status, MS::kFailure);
    return 0;
  }
  setStatus(status, MS::kSuccess);
  PlugStore* s = ref_.node->store(ref_.attr, ref_.indices, false);
  // An array without a store or without elements counts as 0, and that is a success; failure is
  // kept for plugs that are not arrays.
  return s && s->elements ? static_cast<unsigned int>(s->elements->size()) : 0;
}

unsigned int MPlug::evaluateNumElements(MStatus* status) const {
  if (!isNull()) Scene::current().evaluate(ref_);
  // The count is taken after evaluation, because evaluating may change which elements exist.
  return numElements(status);
}

// Only fills in the index and does not look whether the element exists, so a plug can be made for
// an element that has no stored value yet.
MPlug MPlug::elementByLogicalIndex(unsigned int logicalIndex, MStatus* status) const {
  if (!isArray()) {
    setStatus(status, MS::kFailure);
    return MPlug();
  }
  PlugRef r = ref_;
  r.indices[ref_.attr->arrayDepth - 1] = static_cast<int>(logicalIndex);
  setStatus(status, MS::kSuccess);
  return MPlug(r);
}

// Turns a position among the existing elements into a logical index. With the stored keys 2, 5, 9,
// position 1 gives the element with logical index 5, and position 3 fails.
MPlug MPlug::elementByPhysicalIndex(unsigned int physicalIndex, MStatus* status) const {
  if (!isArray()) {
    setStatus(status, MS::kFailure);
    return MPlug();
  }
  PlugStore* s = ref_.node->store(ref_.attr, ref_.indices, false);
  if (!s || !s->elements || physicalIndex >= s->elements->size()) {
    setStatus(status, MS::kFailure);
    return MPlug();
  }
  auto it = s->elements->begin();
  std::advance(it, physicalIndex);
  return elementByLogicalIndex(static_cast<unsigned int>(it->first), status);
}

unsigned int MPlug::logicalIndex(MStatus* status) const {
  if (!isElement()) {
    setStatus(status, MS::kFailure);
    return 0;
  }
  setStatus(status, MS::kSuccess);
  return static_cast<unsigned int>(ref_.indices[ref_.attr->arrayDepth - 1]);
}

int MPlug::getExistingArrayAttributeIndices(MIntArray& indices, MStatus* status) const {
  indices.clear();
  if (!isArray()) {
    setStatus(status, MS::kFailure);
    return 0;
  }
  setStatus(status, MS::kSuccess);
  PlugStore* s = ref_.node->store(ref_.attr, ref_.indices, false);
  if (s && s->elements) {
    // Uses the same order as elementByPhysicalIndex, so entry i here is the logical index of
    // physical element i.
    for (const auto& e : *s->elements) indices.append(e.first);
  }
  return static_cast<int>(indices.length());
}

MPlug MPlug::array(MStatus* status) const {
  if (!isElement()) {
    setStatus(status, MS::kFailure);
    return MPlug();
  }
  PlugRef r = ref_;
  // Only the plug's own level is opened again; the indices of outer arrays stay, so {3, 4} becomes
  // {3, -1}.
  r.indices[ref_.attr->arrayDepth - 1] = -1;
  setStatus(status, MS::kSuccess);
  return MPlug(r);
}

// Changes this plug in place by choosing an element of an enclosing array. With an attribute
// given, its level is set; with a null object, the outermost array other than the plug's own
// attribute is taken. For a path of the arrays "grid" and "row" and a plain "cell", passing "row"
// writes indices[1], and passing nothing writes indices[0].
MStatus MPlug::selectAncestorLogicalIndex(unsigned int index, const MObject& attribute) {
  if (isNull()) return MS::kFailure;
  const Attribute* target = attribute.isNull() ? nullptr : mhost::attributeOf(attribute);
  int level = 0;
  for (const Attribute* a : ref_.attr->path) {
    // Plain compounds own no index, so they must not advance the level.
    if (!a->array) continue;
    if (target ? a == target : a != ref_.attr) {
      ref_.indices[level] = static_cast<int>(index);
      return MS::kSuccess;
    }
    ++level;
  }
  return MS::kFailure;
}

unsigned int MPlug::numChildren(MStatus* status) const {
  setStatus(status, isNull() ? MS::kFailure : MS::kSuccess);
  return isNull() ? 0 : static_cast<unsigned int>(ref_.attr->children.size());
}

MPlug MPlug::child(unsigned int index, MStatus* status) const {
  if (isNull() || index >= ref_.attr->children.size()) {
    setStatus(status, MS::kFailure);
    return MPlug();
  }
  PlugRef r = ref_;
  r.attr = ref_.attr->children[index].get();
  // The parent's indices are kept, and an array child gains an open level: {2} becomes {2, -1},
  // which is an array plug.
  r.indices.resize(r.attr->arrayDepth, -1);
  setStatus(status, MS::kSuccess);
  return MPlug(r);
}

MPlug MPlug::child(const MObject& attribute, MStatus* status) const {
  const Attribute* a = mhost::attributeOf(attribute);
  if (isNull() || !a) {
    setStatus(status, MS::kFailure);
    return MPlug();
  }
  for (unsigned int i = 0; i < ref_.attr->children.size(); ++i) {
    // Matches by identity and among direct children only; a grandchild is not found.
    if (ref_.attr->children[i].get() == a) return child(i, status);
  }
  setStatus(status, MS::kFailure);
  return MPlug();
}

MPlug MPlug::parent(MStatus* status) const {
  if (isNull() || !ref_.attr->parent) {
    setStatus(status, MS::kFailure);
    return MPlug();
  }
  PlugRef r = ref_;
  r.attr = ref_.attr->parent;
  // Drops the levels that belong to the child alone, so {2, 3} becomes {2} under a parent with an
  // arrayDepth of 1.
  r.indices.resize(r.attr->arrayDepth);
  setStatus(status, MS::kSuccess);
  return MPlug(r);
}

unsigned int MPlug::numConnectedChildren(MStatus* status) const {
  unsigned int n = 0;
  // numChildren sets the status and gives 0 for a null plug, so the loop then ends at once and
  // reports the failure.
  for (unsigned int i = 0; i < numChildren(status); ++i) {
    if (child(i).isConnected()) ++n;
  }
  return n;
}

// asDst collects the plugs that feed this one, asSrc those it feeds; with both set, the sources
// come first. The array is emptied even on failure, and the result says whether anything was
// found.
bool MPlug::connectedTo(MPlugArray& array, bool asDst, bool asSrc, MStatus* status) const {
  array.clear();
  if (isNull()) {
    setStatus(status, MS::kFailure);
    return false;
  }
  setStatus(status, MS::kSuccess);
  if (asDst) {
    for (mhost::Connection* c : Scene::current().connectionsOf(ref_, true, false)) {
      // Keeps only connections that end exactly at this plug, whatever else the scene lists for
      // it.
      if (c->destination == ref_) array.append(MPlug(c->source));
    }
  }
  if (asSrc) {
    for (mhost::Connection* c : Scene::current().connectionsOf(ref_, false, true)) {
      if (c->source == ref_) array.append(MPlug(c->destination));
    }
  }
  return array.length() > 0;
}

MPlug MPlug::source(MStatus* status) const {
  MPlugArray a;
  connectedTo(a, true, false, status);
  // No connection gives a null plug with a success status; only a null plug to begin with is a
  // failure.
  return a.length() ? a[0] : MPlug();
}

bool MPlug::destinations(MPlugArray& array, MStatus* status) const { return connectedTo(array, false, true, status); }

// ---- reading ----

const mhost::Value* MPlug::read(MStatus* status) const {
  if (isNull()) {
    setStatus(status, MS::kFailure);
    return nullptr;
  }
  setStatus(status, MS::kSuccess);
  Scene& scene = Scene::current();
  // Told before the value is fetched, and only for live plugs. readNumber makes the same call on
  // its short path, so that those reads are noticed too.
  if (scene.plugReadObserver) scene.plugReadObserver(ref_);
  return scene.valueOf(ref_, this);
}

// Serves the numeric getters. It tries the node's kept component values first, then the scene's
// value, and last the attribute's default.
double MPlug::readNumber(MStatus* status) const {
  // A transform's component comes from the values the node keeps together (mayahost/Dag.h).
  double kept = 0.0;
  if (!isNull() && ref_.attr->componentSlot >= 0 && mhost::componentNumberOf(ref_.node, ref_.attr, &kept)) {
    setStatus(status, MS::kSuccess);
    Scene& scene = Scene::current();
    if (scene.plugReadObserver) scene.plugReadObserver(ref_);
    return kept;
  }
  // A value comes back only from a live plug; without one, a live plug reads its default.
  if (const mhost::Value* v = read(status)) return mhost::numberValue(*v, ref_.attr);
  // read gives null both for a dead plug and for a live one without a value, so the plug is asked
  // again to tell them apart.
  if (isNull()) return 0.0;
  static const mhost::Value kEmpty;
  return mhost::numberValue(kEmpty, ref_.attr);
}

MStatus MPlug::getValue(bool& value) const {
  MStatus s;
  // The output is written even when the plug is null: it becomes false, and the returned status
  // reports the failure. The other getValue forms likewise overwrite their argument with zero or
  // an empty value.
  value = readNumber(&s) != 0.0;
  return s;
}
MStatus MPlug::getValue(char& value) const {
  MStatus s;
  value = static_cast<char>(mhost::coerceNumber(readNumber(&s), nullptr));
  return s;
}
MStatus MPlug::getValue(short& value) const {
  MStatus s;
  value = asShort(&s);
  return s;
}
MStatus MPlug::getValue(int& value) const {
  MStatus s;
  value = asInt(&s);
  return s;
}
MStatus MPlug::getValue(float& value) const {
  MStatus s;
  value = static_cast<float>(readNumber(&s));
  return s;
}
MStatus MPlug::getValue(double& value) const {
  MStatus s;
  value = readNumber(&s);
  return s;
}
MStatus MPlug::getValue(MString& value) const {
  MStatus s;
  value = asString(&s);
  return s;
}
MStatus MPlug::getValue(MObject& value) const {
  MStatus s;
  value = asMObject(&s);
  return s;
}

bool MPlug::asBool(MStatus* status) const { return readNumber(status) != 0.0; }
char MPlug::asChar(MStatus* status) const { return static_cast<char>(asInt(status)); }
short MPlug::asShort(MStatus* status) const { return static_cast<short>(asInt(status)); }
int MPlug::asInt(MStatus* status) const {
  double v = readNumber(status);
  // A temporary attribute of type long tells coerceNumber which conversion to apply, whatever
  // numeric type this plug has. asShort and asChar narrow the int that comes out.
  mhost::Attribute longAttr;
  longAttr.kind = mhost::AttrKind::Numeric;
  longAttr.numericType = MFnNumericData::kLong;
  return static_cast<int>(mhost::coerceNumber(v, &longAttr));
}
float MPlug::asFloat(MStatus* status) const { return static_cast<float>(readNumber(status)); }
double MPlug::asDouble(MStatus* status) const { return readNumber(status); }

MString MPlug::asString(MStatus* status) const {
  const mhost::Value* v = read(status);
  if (isNull()) return MString();
  // An empty stored value counts as none, so the attribute's default is used in its place.
  const mhost::Value& value = v && !mhost::isEmpty(*v) ? *v : ref_.attr->defaultValue;
  if (const std::string* s = std::get_if<std::string>(&value)) return mhost::toMString(*s);
  // Text may be stored as a plain string or wrapped in a data object. Values of other kinds,
  // numbers included, give an empty string.
  if (const mhost::DataPtr* d = std::get_if<mhost::DataPtr>(&value)) {
    if (*d && (*d)->dataType() == MFnData::kString) return mhost::toMString(mhost::stringDataText(**d));
  }
  return MString();
}

MObject MPlug::asMObject(MStatus* status) const {
  const mhost::Value* v = read(status);
  if (isNull()) return MObject();
  // A numeric compound is put together from its children, so each component is read through its
  // own plug. The loop stops after four values, or earlier if there are fewer children.
  if (ref_.attr->isCompound() && ref_.attr->kind == mhost::AttrKind::Numeric) {
    auto numbers = std::make_shared<mhost::NumericData>();
    numbers->numericType = ref_.attr->numericType;
    for (unsigned int i = 0; i < numChildren() && i < 4; ++i) numbers->values[i] = child(i).asDouble();
    return mhost::objectHandle(numbers);
  }
  if (v) {
    if (const mhost::DataPtr* d = std::get_if<mhost::DataPtr>(v)) return mhost::objectHandle(*d);
    if (const std::string* text = std::get_if<std::string>(v))
      return mhost::objectHandle(std::make_shared<mhost::StringData>(*text));
  }
  // A live plug that holds neither data nor text, for example a plain number, gets the default
  // data for its attribute.
  return mhost::objectHandle(mhost::defaultDataFor(ref_.attr));
}

// ---- writing ----

MStatus MPlug::write(const mhost::Value& value) {
  if (isNull()) return MS::kFailure;
  return Scene::current().setValue(ref_, value);
}

// The numeric forms all hand over a double, so the scene gets a single number type; a bool becomes
// 1.0 or 0.0.
MStatus MPlug::setValue(bool value) { return write(value ? 1.0 : 0.0); }
MStatus MPlug::setValue(char value) { return write(static_cast<double>(value)); }
MStatus MPlug::setValue(short value) { return write(static_cast<double>(value)); }
MStatus MPlug::setValue(int value) { return write(static_cast<double>(value)); }
MStatus MPlug::setValue(float value) { return write(static_cast<double>(value)); }
MStatus MPlug::setValue(double value) { return write(value); }
// Without this overload a string literal would pick the bool form, because C++ prefers the
// built-in pointer to bool conversion over the one to MString.
MStatus MPlug::setValue(const char* value) { return setValue(MString(value)); }
// Text is accepted by typed and generic attributes. Others return kInvalidParameter and keep their
// value.
MStatus MPlug::setValue(const MString& value) {
  if (isNull()) return MS::kFailure;
  if (ref_.attr->kind == mhost::AttrKind::Typed && ref_.attr->dataType == MFnData::kString)
    return write(mhost::str(value));
  if (ref_.attr->kind == mhost::AttrKind::Typed || ref_.attr->kind == mhost::AttrKind::Generic)
    return write(mhost::str(value));
  return MS::kInvalidParameter;
}
MStatus MPlug::setMObject(const MObject& value) {
  if (isNull()) return MS::kFailure;
  mhost::Object* o = mhost::objectOf(value);
  // A null object writes an empty value, after which the readers fall back to the attribute's
  // default.
  if (!o) return write(mhost::Value());
  // This test is what makes the cast below valid, since the handle may just as well hold a node or
  // an attribute.
  if (!o->hasFn(MFn::kData)) return MS::kInvalidParameter;
  auto* data = static_cast<mhost::Data*>(o);
  // String data is stored as plain text, the same form that setValue writes.
  if (data->dataType() == MFnData::kString) return write(mhost::stringDataText(*data));
  // A pair or triple of numbers goes to the children of a numeric compound.
  if (data->dataType() == MFnData::kNumeric && ref_.attr->isCompound()) {
    const auto& numbers = static_cast<const mhost::NumericData&>(*data);
    MStatus result = MS::kSuccess;
    for (unsigned int i = 0; i < numChildren() && i < 4; ++i) {
      MStatus s = child(i).setValue(numbers.values[i]);
      // A failing child does not stop the others; the last failure is what the caller gets, and
      // the components that succeeded stay written.
      if (!s) result = s;
    }
    return result;
  }
  // A copy is stored, so later changes to the caller's data object do not reach the plug's value.
  return write(mhost::DataPtr(data->clone()));
}

bool MPlug::operator==(const MPlug& other) const { return ref_ == other.ref_; }
bool MPlug::operator==(const MObject& attribute) const {
  // Without the null test, an unbound plug would equal any object that is not an attribute, since
  // both sides would be null.
  return ref_.attr != nullptr && ref_.attr == mhost::attributeOf(attribute);
}
