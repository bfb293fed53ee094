// Animation curve node types ("animCurveTL", "animCurveTA", "animCurveTU"), the curve function
// set, and keying a plug.

#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Access.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>
#include <mayahost/Strings.h>
#include <mayahost/TimeControl.h>

#include <cmath>
#include <map>

#include "AnimCurveNodes.h"

namespace mhost {
namespace {

// Stores animation keys as node attributes and presents them as editable curves. readKeys gathers
// the key and tangent arrays into a list sorted by time in ticks, evaluateKeys takes a value from
// such a list, and writeKeys puts a list back and dirties the output. CurveNode reads through
// readKeys, and the MFnAnimCurve edits read, change and rewrite the whole list, so a key index is
// a position in time order. The curve types must be registered first, because curveTypes maps a
// node's class to its attributes. setKeyframe builds on this by finding or making the curve that
// feeds a plug.
constexpr double kTicksPerSecond = 6000.0;

// Created on first use, so it does not depend on the order of static initialization. A std::map
// keeps its entries in place when others are inserted, so the pointers curveAttrsOf hands out stay
// valid.
std::map<const NodeClass*, CurveAttrs>& curveTypes() {
  static std::map<const NodeClass*, CurveAttrs> types;
  return types;
}

// Used with a real index for one element and with -1 to address an array as a whole.
Indices oneIndex(int i) {
  Indices idx;
  idx.push(i);
  return idx;
}

// Gives the class the shared attribute and returns the plain pointer that CurveAttrs keeps.
Attribute* added(NodeClass& cls, const MObject& attribute) {
  cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(attribute)));
  return attributeOf(attribute);
}

class CurveNode : public MPxNode {
 public:
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    Node* node = mhost::nodeOf(block);
    const CurveAttrs* a = curveAttrsOf(node);
    // Plugs other than the curve's own output are declined, which leaves them to the default
    // handling.
    if (!a || mhost::plugRefOf(plug).attr != a->output) return MS::kUnknownParameter;
    // Reading the time through the data block brings a connected time source up to date first.
    MTime at = block.inputValue(mhost::objectHandle(a->input->shared_from_this())).asTime();
    // The keys are read from the node on each compute, so no cached copy has to be kept in step
    // with edits.
    block.outputValue(plug).set(evaluateKeys(readKeys(node, *a), timeToTicks(at)));
    block.setClean(plug);
    return MS::kSuccess;
  }
};

// A curve type: time input, the output and key values in the unit of `unit` (kInvalid: a plain
// number), and the key arrays.
void defineCurveType(const char* name, MFn::Type fnType, MFnAnimCurve::AnimCurveType curveType,
                     MFnUnitAttribute::Type unit) {
  // The callback below fills this local through a reference, so it has to run before
  // defineBuiltinType returns. The finished copy goes into curveTypes at the end.
  CurveAttrs attrs;
  attrs.type = curveType;
  NodeClass* cls = defineBuiltinType(
      name, fnType, "animCurve", [] { return static_cast<MPxNode*>(new CurveNode); },
      [&attrs, unit](NodeClass& c) {
        MFnUnitAttribute u;
        MFnNumericAttribute n;
        MFnCompoundAttribute comp;
        auto valueAttribute = [&](const char* longName, const char* shortName) {
          return unit == MFnUnitAttribute::kInvalid
                     ? n.create(longName, shortName, MFnNumericData::kDouble, 0.0)
                     : u.create(longName, shortName, unit, 0.0);
        };
        attrs.input = added(c, u.create("input", "i", MFnUnitAttribute::kTime, 0.0));
        MObject output = valueAttribute("output", "o");
        // The output was made by either the numeric or the unit function set, so a general one is
        // attached to set the flags for both cases.
        MFnAttribute out(output);
        out.setWritable(false);
        out.setStorable(false);
        attrs.output = added(c, output);
        MObject keyTime = u.create("keyTime", "kt", MFnUnitAttribute::kTime, 0.0);
        MObject keyValue = valueAttribute("keyValue", "kv");
        MObject keys = comp.create("keyTimeValue", "ktv");
        // readKeys finds the children by their recorded childPosition, not by a fixed order.
        comp.addChild(keyTime);
        comp.addChild(keyValue);
        comp.setArray(true);
        attrs.keys = added(c, keys);
        attrs.keyTime = attributeOf(keyTime);
        attrs.keyValue = attributeOf(keyValue);
        MObject inTangents = n.create("keyTanInType", "kit", MFnNumericData::kShort, 0);
        // The function set works on the attribute it created last, so this must come before n
        // creates the next one.
        n.setArray(true);
        attrs.inTangents = added(c, inTangents);
        MObject outTangents = n.create("keyTanOutType", "kot", MFnNumericData::kShort, 0);
        n.setArray(true);
        attrs.outTangents = added(c, outTangents);
        // A change of time, of a key or of a tangent type all make the output dirty.
        for (Attribute* source : {attrs.input, attrs.keys, attrs.inTangents, attrs.outTangents}) {
          c.addAffects(source, attrs.output);
        }
      });
  if (cls) curveTypes()[cls] = attrs;
}

const bool registeredAnimCurves = [] {
  registerBuiltinModule(20, [] {
    // This base type has no creator and serves as the parent of the three kinds, so it is defined
    // before them.
    defineBuiltinType("animCurve", MFn::kAnimCurve, "node", nullptr, nullptr);
    defineCurveType("animCurveTL", MFn::kAnimCurveTimeToDistance, MFnAnimCurve::kAnimCurveTL,
                    MFnUnitAttribute::kDistance);
    defineCurveType("animCurveTA", MFn::kAnimCurveTimeToAngular, MFnAnimCurve::kAnimCurveTA,
                    MFnUnitAttribute::kAngle);
    defineCurveType("animCurveTU", MFn::kAnimCurveTimeToUnitless, MFnAnimCurve::kAnimCurveTU,
                    MFnUnitAttribute::kInvalid);
  });
  return true;
}();

// The curve kind that drives an attribute; unknown for what a curve cannot drive.
MFnAnimCurve::AnimCurveType curveTypeFor(const Attribute* a) {
  // A compound has no single value to drive; its children have to be keyed one by one.
  if (!a || a->isCompound()) return MFnAnimCurve::kAnimCurveUnknown;
  switch (a->kind) {
    case AttrKind::Unit:
      if (a->unitType == MFnUnitAttribute::kAngle) return MFnAnimCurve::kAnimCurveTA;
      if (a->unitType == MFnUnitAttribute::kDistance) return MFnAnimCurve::kAnimCurveTL;
      // Other units, such as time, have no curve kind here.
      return MFnAnimCurve::kAnimCurveUnknown;
    case AttrKind::Numeric:
    case AttrKind::Enum:
      // Booleans and enums share the unitless curve with plain numbers; setKeyframe gives their
      // new keys stepped tangents.
      return MFnAnimCurve::kAnimCurveTU;
    default:
      return MFnAnimCurve::kAnimCurveUnknown;
  }
}

// One instance: every array on the path has its index.
bool isSinglePlug(const PlugRef& p) { return p.valid() && p.fullyIndexed(); }

double numberIn(const PlugStore* s, const Attribute* attr) {
  return numberValue(s ? s->value : Value(), attr);
}

bool validTangent(int type) {
  return type >= 0 && type < kKeyTangentCount;
}

}  // namespace

const CurveAttrs* curveAttrsOf(const Node* node) {
  if (!node) return nullptr;
  auto& types = curveTypes();
  // The lookup needs the exact class. The base animCurve is not in the map and gives null.
  auto it = types.find(node->cls());
  return it == types.end() ? nullptr : &it->second;
}

// The names must match those passed to defineCurveType, because makeCurve creates nodes by them.
const char* curveTypeName(MFnAnimCurve::AnimCurveType type) {
  switch (type) {
    case MFnAnimCurve::kAnimCurveTA:
      return "animCurveTA";
    case MFnAnimCurve::kAnimCurveTL:
      return "animCurveTL";
    case MFnAnimCurve::kAnimCurveTU:
      return "animCurveTU";
    default:
      return "";
  }
}

double timeToTicks(const MTime& time) {
  double perSecond = MTime::unitsPerSecond(time.unit());
  // At 24 frames per second a frame is 6000 / 24 = 250 ticks, so frame 10 becomes 2500. A unit
  // without a positive rate gives 0.
  return perSecond > 0 ? time.value() * (kTicksPerSecond / perSecond) : 0.0;
}

MTime ticksToTime(double ticks) {
  MTime::Unit unit = MTime::uiUnit();
  // The number depends on the current UI unit: 2500 ticks are frame 10 at 24 frames per second and
  // 12.5 at 30.
  return MTime(ticks / (kTicksPerSecond / MTime::unitsPerSecond(unit)), unit);
}

std::vector<CurveKey> readKeys(Node* node, const CurveAttrs& a) {
  std::vector<CurveKey> keys;
  PlugRef all{node, a.keys, oneIndex(-1)};
  // Evaluates the whole key array before its stored values are read directly below.
  Scene::current().evaluate(all);
  // Passing false asks for existing storage only. A curve whose key array holds nothing gives an
  // empty list.
  PlugStore* s = node->store(a.keys, all.indices, false);
  if (!s || !s->elements) return keys;
  const PlugStore* inTangents = node->store(a.inTangents, oneIndex(-1), false);
  const PlugStore* outTangents = node->store(a.outTangents, oneIndex(-1), false);
  // The tangent of key `index` on one side; the default when it was never set.
  auto tangent = [](const PlugStore* array, const Attribute* attr, int index) {
    const PlugStore* e = nullptr;
    if (array && array->elements) {
      auto it = array->elements->find(index);
      if (it != array->elements->end()) e = &it->second;
    }
    int type = static_cast<int>(numberIn(e, attr));
    // A stored type outside the known range reads as the global tangent, so callers get a usable
    // type.
    return validTangent(type) ? type : static_cast<int>(kKeyTangentGlobal);
  };
  keys.reserve(s->elements->size());
  for (const auto& element : *s->elements) {
    const std::vector<PlugStore>& children = element.second.children;
    auto child = [&children](const Attribute* attr) {
      size_t i = static_cast<size_t>(attr->childPosition);
      // An element may hold fewer children than the compound has; a missing child is null and the
      // code below falls back for it.
      return i < children.size() ? &children[i] : nullptr;
    };
    CurveKey k;
    const PlugStore* t = child(a.keyTime);
    const Value& tv = t && !isEmpty(t->value) ? t->value : a.keyTime->defaultValue;
    // A stored TimeValue carries its own unit, so the key keeps its place in time when the UI unit
    // changes. A plain number has no unit and is read in the current UI unit.
    if (const TimeValue* time = std::get_if<TimeValue>(&tv)) {
      k.time = timeToTicks(MTime(time->value, static_cast<MTime::Unit>(time->unit)));
    } else {
      k.time = timeToTicks(MTime(numberValue(tv, a.keyTime), MTime::uiUnit()));
    }
    k.value = numberIn(child(a.keyValue), a.keyValue);
    // Tangents are matched by the element's logical index, not by its position in the loop, so
    // arrays with gaps still pair up correctly.
    k.inTangent = tangent(inTangents, a.inTangents, element.first);
    k.outTangent = tangent(outTangents, a.outTangents, element.first);
    keys.push_back(k);
  }
  // Elements come in the order of their storage, which need not be time order. Key indices used
  // elsewhere refer to the order after this sort.
  sortKeys(&keys);
  return keys;
}

void writeKeys(Node* node, const CurveAttrs& a, const std::vector<CurveKey>& keys) {
  // All three arrays are emptied first, so a shorter list leaves no old keys or tangents behind.
  // The keys are then numbered from 0 without gaps: logical indices 0, 3 and 7 become 0, 1 and 2.
  for (Attribute* array : {a.keys, a.inTangents, a.outTangents}) {
    if (PlugStore* s = node->store(array, oneIndex(-1), true)) s->elementMap().clear();
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    Indices idx = oneIndex(static_cast<int>(i));
    MTime t = ticksToTime(keys[i].time);
    auto put = [&](Attribute* attr, const Value& v) {
      if (PlugStore* s = node->store(attr, idx, true)) {
        s->value = v;
        // The value is written straight into storage and is already final, so it is marked clean.
        s->markCleanTree();
      }
    };
    // The time is stored in the current UI unit together with that unit, which readKeys uses to
    // get back to ticks.
    put(a.keyTime, TimeValue{t.value(), static_cast<int>(t.unit())});
    put(a.keyValue, keys[i].value);
    put(a.inTangents, static_cast<double>(keys[i].inTangent));
    put(a.outTangents, static_cast<double>(keys[i].outTangent));
    // The compound element is marked too, after both of its children hold their values.
    if (PlugStore* e = node->store(a.keys, idx, true)) e->markCleanTree();
  }
  // One call after all the writes is enough: the key array affects the same output as the tangent
  // arrays do.
  Scene::current().propagateDirty(PlugRef{node, a.keys, oneIndex(-1)});
}

MStatus setKeyframe(const MPlug& plug, const MTime& time, double value, MObject* curve) {
  // Global tangents also mean that a key already at this time keeps the tangent types it has.
  return setKeyframe(plug, time, value, MFnAnimCurve::kTangentGlobal, MFnAnimCurve::kTangentGlobal, curve);
}

MStatus setKeyframe(const MPlug& plug, const MTime& time, double value, int inTangent, int outTangent,
                    MObject* curve) {
  if (plug.isNull() || !isSinglePlug(mhost::plugRefOf(plug))) return MS::kInvalidParameter;
  if (inTangent < 0 || inTangent >= kKeyTangentCount || outTangent < 0 || outTangent >= kKeyTangentCount)
    return MS::kInvalidParameter;
  const Attribute* attr = mhost::plugRefOf(plug).attr;
  if (curveTypeFor(attr) == MFnAnimCurve::kAnimCurveUnknown) return MS::kInvalidParameter;
  MFnAnimCurve fn;
  MStatus s;
  if (Connection* c = Scene::current().feedingConnection(mhost::plugRefOf(plug))) {
    const CurveAttrs* a = curveAttrsOf(c->source.node);
    // An existing feed is reused only if it is a curve's output and ends exactly at this plug. A
    // plug driven by another kind of node, or through a connection to its parent, is refused and
    // its connection left alone.
    if (!a || c->source.attr != a->output || !(c->destination == mhost::plugRefOf(plug))) return MS::kFailure;
    s = fn.setObject(mhost::objectHandle(Scene::current().shared(c->source.node)));
  } else {
    // Nothing feeds the plug yet, so a curve is made and connected at once, as no modifier is
    // passed.
    fn.create(plug, nullptr, &s);
  }
  if (!s) return s;
  // Handed back before the key is written, so the caller gets the curve even if adding the key
  // then fails.
  if (curve) *curve = fn.object();
  const auto in = static_cast<MFnAnimCurve::TangentType>(inTangent);
  const auto out = static_cast<MFnAnimCurve::TangentType>(outTangent);
  unsigned int index = 0;
  // A key at exactly this time is changed in place, since addKey refuses a second one. Changing
  // tangents does not move keys, so the index stays good for setValue.
  if (fn.find(time, index)) {
    if (in != MFnAnimCurve::kTangentGlobal) fn.setInTangentType(index, in);
    if (out != MFnAnimCurve::kTangentGlobal) fn.setOutTangentType(index, out);
    return fn.setValue(index, value);
  }
  // Interpolated booleans and enums mean nothing: their keys hold until the next one.
  bool stepped = attr->kind == AttrKind::Enum ||
                 (attr->kind == AttrKind::Numeric && attr->numericType == MFnNumericData::kBoolean);
  // For a boolean or enum the stepped tangent replaces whatever types the caller passed.
  fn.addKey(time, value, stepped ? MFnAnimCurve::kTangentStep : in, stepped ? MFnAnimCurve::kTangentStep : out,
            nullptr, &s);
  return s;
}

}  // namespace mhost

// ---------------------------------------------------------------------------------------------
// MFnAnimCurve

using mhost::CurveAttrs;
using mhost::CurveKey;
using mhost::Node;
using mhost::Scene;

namespace {

struct Curve {
  Node* node = nullptr;
  const CurveAttrs* attrs = nullptr;
  explicit operator bool() const { return node && attrs; }
};

// The result tests false for an object without a node and for a node that is not a curve.
Curve curveOf(const MObject& object) {
  Node* n = mhost::nodeOf(object);
  return Curve{n, mhost::curveAttrsOf(n)};
}

// Reads the keys, lets `edit` change them (it answers the status) and writes them back sorted.
template <class Edit>
MStatus editKeys(const MObject& object, Edit&& edit) {
  Curve c = curveOf(object);
  if (!c) return MS::kFailure;
  std::vector<CurveKey> keys = mhost::readKeys(c.node, *c.attrs);
  MStatus s = edit(keys);
  // An edit that fails returns before anything is written, so the node keeps its old keys.
  if (!s) return s;
  // An edit may append a key or move one in time; sorting restores the order that writeKeys
  // expects. Indices held by callers can point at other keys afterwards.
  mhost::sortKeys(&keys);
  mhost::writeKeys(c.node, *c.attrs, keys);
  return s;
}

// Like editKeys for the key at `index` (kInvalidParameter past the last key); `edit` also sees
// the other keys.
template <class Edit>
MStatus editKey(const MObject& object, unsigned int index, Edit&& edit) {
  return editKeys(object, [&](std::vector<CurveKey>& keys) {
    if (index >= keys.size()) return MStatus(MS::kInvalidParameter);
    // The second argument refers into the vector, so an edit that adds or removes keys must not
    // use it afterwards.
    return edit(keys, keys[index]);
  });
}

// The member pointer picks the side, so one function serves both the in and the out tangent.
MStatus setTangent(const MObject& object, unsigned int index, int type, int CurveKey::*side) {
  return editKey(object, index, [&](std::vector<CurveKey>&, CurveKey& key) {
    if (!mhost::validTangent(type)) return MStatus(MS::kInvalidParameter);
    key.*side = type;
    return MStatus(MS::kSuccess);
  });
}

// Reads one key (by index) through `read`; kInvalidParameter past the last key.
template <class T, class Read>
T readKey(const MObject& object, unsigned int index, MStatus* status, T fallback, Read&& read) {
  Curve c = curveOf(object);
  // An object that is no curve gives kFailure, while a bad index gives kInvalidParameter; both
  // return the fallback.
  if (!c) {
    setStatus(status, MS::kFailure);
    return fallback;
  }
  std::vector<CurveKey> keys = mhost::readKeys(c.node, *c.attrs);
  if (index >= keys.size()) {
    setStatus(status, MS::kInvalidParameter);
    return fallback;
  }
  setStatus(status, MS::kSuccess);
  return read(keys[index]);
}

bool keyAt(const std::vector<CurveKey>& keys, double ticks, size_t* index) {
  for (size_t i = 0; i < keys.size(); ++i) {
    // The comparison is exact, without a tolerance: a key at 2500 ticks is not found at 2500.5.
    // The index is left untouched when nothing matches.
    if (keys[i].time == ticks) {
      *index = i;
      return true;
    }
  }
  return false;
}

MStatus connectOrQueue(const MPlug& source, const MPlug& destination, MDGModifier* modifier) {
  // With a modifier the connection waits until the modifier is run; without one it is made
  // immediately.
  if (modifier) return modifier->connect(source, destination);
  return Scene::current().connect(mhost::plugRefOf(source), mhost::plugRefOf(destination));
}

MObject makeCurve(MFnAnimCurve::AnimCurveType type, const std::string& name, MDGModifier* modifier,
                  MStatus* status) {
  const char* typeName = mhost::curveTypeName(type);
  if (!*typeName) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  MFnDependencyNode fn;
  MObject curve = fn.create(MString(typeName), mhost::toMString(name), status);
  // The status was already set by the create call above.
  if (curve.isNull()) return curve;
  MObject time = mhost::timeNode();
  // The scene's time drives the new curve's input. Without a time node the curve is still
  // returned, with its input unconnected.
  if (!time.isNull()) {
    const CurveAttrs* a = mhost::curveAttrsOf(mhost::nodeOf(curve));
    connectOrQueue(MFnDependencyNode(time).findPlug("outTime", true),
                   MPlug(curve, mhost::objectHandle(a->input->shared_from_this())), modifier);
  }
  return curve;
}

}  // namespace

MFnAnimCurve::MFnAnimCurve(const MObject& object, MStatus* status) {
  MStatus s = setObject(object);
  if (status) *status = s;
}

MFnAnimCurve::MFnAnimCurve(const MPlug& plug, MStatus* status) {
  // Stays the answer unless a curve's output feeds the plug; a null plug, an unconnected one and
  // one fed by another kind of node all end here.
  MStatus s = MS::kInvalidParameter;
  if (!plug.isNull()) {
    if (mhost::Connection* c = Scene::current().feedingConnection(mhost::plugRefOf(plug))) {
      const CurveAttrs* a = mhost::curveAttrsOf(c->source.node);
      if (a && c->source.attr == a->output)
        s = setObject(mhost::objectHandle(Scene::current().shared(c->source.node)));
    }
  }
  if (status) *status = s;
}

MStatus MFnAnimCurve::setObject(const MObject& object) {
  if (!curveOf(object)) {
    // Failure detaches the function set, so later calls fail instead of editing the curve it held
    // before.
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  object_ = object;
  return MS::kSuccess;
}

MObject MFnAnimCurve::create(const MPlug& plug, MDGModifier* modifier, MStatus* status) {
  if (plug.isNull() || !mhost::isSinglePlug(mhost::plugRefOf(plug))) {
    if (status) *status = MS::kInvalidParameter;
    return MObject();
  }
  AnimCurveType curveType = mhost::curveTypeFor(mhost::plugRefOf(plug).attr);
  if (curveType == kAnimCurveUnknown) {
    if (status) *status = MS::kInvalidParameter;
    return MObject();
  }
  // A plug that is already driven is refused rather than reconnected. setKeyframe looks for a feed
  // first and comes here only when there is none.
  if (Scene::current().feedingConnection(mhost::plugRefOf(plug))) {
    if (status) *status = MS::kFailure;
    return MObject();
  }
  // Keying translateX on a node called ball names the curve ball_translateX.
  std::string name = mhost::plugRefOf(plug).node->name() + "_" + mhost::plugRefOf(plug).attr->longName;
  MObject curve = makeCurve(curveType, name, modifier, status);
  if (curve.isNull()) return curve;
  const CurveAttrs* a = mhost::curveAttrsOf(mhost::nodeOf(curve));
  MStatus s =
      connectOrQueue(MPlug(curve, mhost::objectHandle(a->output->shared_from_this())), plug, modifier);
  if (!s) {
    // The curve node already exists when the connection fails, so it is deleted again. object_ is
    // set only after success and still refers to the earlier curve here.
    Scene::current().deleteNode(mhost::nodeOf(curve));
    if (status) *status = s;
    return MObject();
  }
  object_ = curve;
  if (status) *status = MS::kSuccess;
  return curve;
}

MObject MFnAnimCurve::create(const MObject& node, const MObject& attribute, MDGModifier* modifier,
                             MStatus* status) {
  return create(MPlug(node, attribute), modifier, status);
}

MObject MFnAnimCurve::create(AnimCurveType curveType, MDGModifier* modifier, MStatus* status) {
  // No plug is involved, so only the time input is connected; connecting the output is up to the
  // caller.
  MObject curve = makeCurve(curveType, std::string(), modifier, status);
  if (!curve.isNull()) object_ = curve;
  return curve;
}

MFnAnimCurve::AnimCurveType MFnAnimCurve::animCurveType(MStatus* status) const {
  Curve c = curveOf(object_);
  if (status) *status = c ? MS::kSuccess : MS::kFailure;
  return c ? c.attrs->type : kAnimCurveUnknown;
}

unsigned int MFnAnimCurve::numKeys(MStatus* status) const {
  Curve c = curveOf(object_);
  if (status) *status = c ? MS::kSuccess : MS::kFailure;
  // Each call reads the whole key list, as value and time do too, so a loop over all keys reads
  // the list again for each one.
  return c ? static_cast<unsigned int>(mhost::readKeys(c.node, *c.attrs).size()) : 0u;
}

unsigned int MFnAnimCurve::addKey(const MTime& time, double value, TangentType inType, TangentType outType,
                                  MAnimCurveChange*, MStatus* status) {
  double ticks = mhost::timeToTicks(time);
  MStatus s = editKeys(object_, [&](std::vector<CurveKey>& keys) {
    size_t at = 0;
    // A time that already has a key is refused; setValue changes such a key.
    if (!mhost::validTangent(inType) || !mhost::validTangent(outType) || keyAt(keys, ticks, &at))
      return MStatus(MS::kInvalidParameter);
    keys.push_back(CurveKey{ticks, value, inType, outType});
    return MStatus(MS::kSuccess);
  });
  if (status) *status = s;
  unsigned int index = 0;
  // The index is looked up after the write because sorting decides where the key lands: 1250 ticks
  // added between keys at 0 and 2500 gets index 1. On failure the result is 0, which is also a
  // valid index, so callers need the status to tell them apart.
  if (s) find(time, index);
  return index;
}

MStatus MFnAnimCurve::addKeyframe(const MTime& time, double value, MAnimCurveChange* change) {
  MStatus s;
  addKey(time, value, kTangentGlobal, kTangentGlobal, change, &s);
  return s;
}

MStatus MFnAnimCurve::remove(unsigned int index, MAnimCurveChange*) {
  return editKey(object_, index, [index](std::vector<CurveKey>& keys, CurveKey&) {
    // The last key can be removed too; the node then stays as a curve without keys.
    keys.erase(keys.begin() + index);
    return MStatus(MS::kSuccess);
  });
}

bool MFnAnimCurve::find(const MTime& time, unsigned int& index, MStatus* status) const {
  Curve c = curveOf(object_);
  // The status tells only whether a curve is attached. A false result with success means that no
  // key sits at this time, and index is then unchanged.
  if (status) *status = c ? MS::kSuccess : MS::kFailure;
  if (!c) return false;
  size_t at = 0;
  if (!keyAt(mhost::readKeys(c.node, *c.attrs), mhost::timeToTicks(time), &at)) return false;
  index = static_cast<unsigned int>(at);
  return true;
}

unsigned int MFnAnimCurve::findClosest(const MTime& time, MStatus* status) const {
  Curve c = curveOf(object_);
  std::vector<CurveKey> keys = c ? mhost::readKeys(c.node, *c.attrs) : std::vector<CurveKey>();
  // A curve without keys counts as a failure, because the returned 0 would refer to no key.
  if (status) *status = keys.empty() ? MS::kFailure : MS::kSuccess;
  double ticks = mhost::timeToTicks(time);
  size_t best = 0;
  for (size_t i = 1; i < keys.size(); ++i) {
    // The strict comparison keeps the earlier key on a tie: with keys at 0 and 500 ticks, 250
    // gives index 0.
    if (std::fabs(keys[i].time - ticks) < std::fabs(keys[best].time - ticks)) best = i;
  }
  return static_cast<unsigned int>(best);
}

MTime MFnAnimCurve::time(unsigned int index, MStatus* status) const {
  return readKey(object_, index, status, MTime(),
                 [](const CurveKey& k) { return mhost::ticksToTime(k.time); });
}

double MFnAnimCurve::value(unsigned int index, MStatus* status) const {
  return readKey(object_, index, status, 0.0, [](const CurveKey& k) { return k.value; });
}

MFnAnimCurve::TangentType MFnAnimCurve::inTangentType(unsigned int index, MStatus* status) const {
  return readKey(object_, index, status, kTangentGlobal,
                 [](const CurveKey& k) { return static_cast<TangentType>(k.inTangent); });
}

MFnAnimCurve::TangentType MFnAnimCurve::outTangentType(unsigned int index, MStatus* status) const {
  return readKey(object_, index, status, kTangentGlobal,
                 [](const CurveKey& k) { return static_cast<TangentType>(k.outTangent); });
}

MStatus MFnAnimCurve::setValue(unsigned int index, double value, MAnimCurveChange*) {
  return editKey(object_, index, [value](std::vector<CurveKey>&, CurveKey& key) {
    key.value = value;
    return MStatus(MS::kSuccess);
  });
}

MStatus MFnAnimCurve::setTime(unsigned int index, const MTime& time, MAnimCurveChange*) {
  double ticks = mhost::timeToTicks(time);
  return editKey(object_, index, [ticks](std::vector<CurveKey>& keys, CurveKey& key) {
    size_t at = 0;
    // The address check lets a key be set to the time it already has, while a time held by another
    // key is refused. Moving a key past its neighbour changes its index: key 0 moved beyond key 1
    // becomes key 1.
    if (keyAt(keys, ticks, &at) && &keys[at] != &key) return MStatus(MS::kInvalidParameter);
    key.time = ticks;
    return MStatus(MS::kSuccess);
  });
}

MStatus MFnAnimCurve::setInTangentType(unsigned int index, TangentType type, MAnimCurveChange*) {
  return setTangent(object_, index, type, &CurveKey::inTangent);
}

MStatus MFnAnimCurve::setOutTangentType(unsigned int index, TangentType type, MAnimCurveChange*) {
  return setTangent(object_, index, type, &CurveKey::outTangent);
}

MStatus MFnAnimCurve::evaluate(const MTime& time, double& value) const {
  Curve c = curveOf(object_);
  if (!c) return MS::kFailure;
  // Uses the same evaluation as CurveNode::compute, but at the given time, so the curve's input
  // plug plays no part.
  value = mhost::evaluateKeys(mhost::readKeys(c.node, *c.attrs), mhost::timeToTicks(time));
  return MS::kSuccess;
}

double MFnAnimCurve::evaluate(const MTime& time, MStatus* status) const {
  // Returned as it is when no curve is attached, so 0 can also mean failure and the status
  // decides.
  double value = 0.0;
  MStatus s = evaluate(time, value);
  if (status) *status = s;
  return value;
}
