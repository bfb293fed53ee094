// Writing the scene as MEL text (see SceneFile.h for what a file holds).

#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
#include <mayahost/Namespaces.h>
#include <mayahost/Access.h>
#include <mayahost/Dag.h>
#include <mayahost/DataTypes.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/SceneFile.h>
#include <mayahost/Strings.h>
#include <mayahost/TimeControl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "SceneFileInternal.h"

namespace mhost {

namespace {

// ---- numbers ----

std::string printed(const char* format, int precision, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, precision, value);
  return buf;
}

// The shortest text of at most `maxDigits` significant digits that reads back as `value` through
// `same`; the full precision when none does. Exponents only for very small or large numbers
// ("30", not "3e+01").
template <class Same>
std::string shortestText(double value, int maxDigits, Same same) {
  const double magnitude = std::fabs(value);
  const bool exponentAllowed = magnitude < 1e-4 || magnitude >= 1e17;
  for (int digits = 1; digits < maxDigits; ++digits) {
    std::string text = printed("%.*g", digits, value);
    if (!exponentAllowed && text.find('e') != std::string::npos) continue;
    if (same(std::strtod(text.c_str(), nullptr))) return text;
  }
  return printed("%.*g", maxDigits, value);
}

std::string formatFloat(double value) {
  const float wanted = static_cast<float>(value);
  return shortestText(value, 9, [wanted](double back) { return static_cast<float>(back) == wanted; });
}

// Numbers that went through a unit conversion keep 15 digits: converting back and forth can
// move the last bit, and fewer digits let a file saved again read the same.
std::string formatConverted(double value) {
  std::string text = printed("%.*g", 15, value);
  return text == "-0" ? "0" : text;
}

// ---- units ----

const std::pair<int, const char*> kLinearNames[] = {
    {MDistance::kInches, "in"},     {MDistance::kFeet, "ft"},        {MDistance::kYards, "yd"},
    {MDistance::kMiles, "mi"},      {MDistance::kMillimeters, "mm"}, {MDistance::kCentimeters, "cm"},
    {MDistance::kKilometers, "km"}, {MDistance::kMeters, "m"}};
const std::pair<int, const char*> kAngleNames[] = {{MAngle::kRadians, "rad"},
                                                   {MAngle::kDegrees, "deg"},
                                                   {MAngle::kAngMinutes, "min"},
                                                   {MAngle::kAngSeconds, "sec"}};
const std::pair<int, const char*> kTimeNames[] = {
    {MTime::kHours, "hour"},     {MTime::kMinutes, "min"},
    {MTime::kSeconds, "sec"},    {MTime::kMilliseconds, "millisec"},
    {MTime::kGames, "game"},     {MTime::kFilm, "film"},
    {MTime::kPALFrame, "pal"},   {MTime::kNTSCFrame, "ntsc"},
    {MTime::kShowScan, "show"},  {MTime::kPALField, "palf"},
    {MTime::kNTSCField, "ntscf"}};

template <size_t N>
const char* nameIn(const std::pair<int, const char*> (&table)[N], int unit) {
  for (const auto& e : table) {
    if (e.first == unit) return e.second;
  }
  return nullptr;
}

template <size_t N>
int unitIn(const std::pair<int, const char*> (&table)[N], const std::string& name) {
  for (const auto& e : table) {
    if (name == e.second) return e.first;
  }
  return 0;
}

bool isTimeAttribute(const Attribute* a) {
  return a->kind == AttrKind::Unit && a->unitType == MFnUnitAttribute::kTime;
}

// A unit attribute's number in the file's units, and whether the conversion was exact.
double toFileUnits(const Attribute* a, const Value& v, bool* exact) {
  *exact = true;
  if (isTimeAttribute(a)) {
    MTime::Unit ui = MTime::uiUnit();
    if (const TimeValue* t = std::get_if<TimeValue>(&v)) {
      if (t->unit == static_cast<int>(ui)) return t->value;
      *exact = false;
      return MTime(t->value, static_cast<MTime::Unit>(t->unit)).as(ui);
    }
    return numberValue(v, a);
  }
  double internal = numberValue(v, a);
  if (a->unitType == MFnUnitAttribute::kAngle) {
    if (MAngle::uiUnit() == MAngle::kRadians) return internal;
    *exact = false;
    return MAngle(internal, MAngle::kRadians).as(MAngle::uiUnit());
  }
  if (a->unitType == MFnUnitAttribute::kDistance) {
    if (MDistance::uiUnit() == MDistance::kCentimeters) return internal;
    *exact = false;
    return MDistance(internal, MDistance::kCentimeters).as(MDistance::uiUnit());
  }
  return internal;
}

// ---- values ----

bool isIntegerType(int numericType) {
  switch (numericType) {
    case MFnNumericData::kByte:
    case MFnNumericData::kChar:
    case MFnNumericData::kShort:
    case MFnNumericData::kLong:
    case MFnNumericData::kInt64:
      return true;
    default:
      return false;
  }
}

std::optional<std::string> numberText(const Attribute* a, double value) {
  if (!std::isfinite(value)) return std::nullopt;
  if (a->kind == AttrKind::Enum || a->numericType == MFnNumericData::kBoolean ||
      isIntegerType(a->numericType)) {
    if (a->numericType == MFnNumericData::kBoolean) return std::string(value != 0.0 ? "1" : "0");
    return std::to_string(static_cast<long long>(value));
  }
  if (a->numericType == MFnNumericData::kFloat) return formatFloat(value);
  return formatDouble(value);
}

std::string joinNumbers(const std::vector<double>& values, bool asFloat) {
  std::string out;
  for (double v : values) out += " " + (asFloat ? formatFloat(v) : formatDouble(v));
  return out;
}

std::mutex& writersMutex() {
  static std::mutex m;
  return m;
}

std::map<int, SceneDataWriter>& dataWriters() {
  static std::map<int, SceneDataWriter> writers;
  return writers;
}

std::optional<std::string> dataText(const Data& data) {
  switch (data.dataType()) {
    case MFnData::kString:
      return "-type \"string\" " + melQuoted(static_cast<const StringData&>(data).value);
    case MFnData::kStringArray: {
      const MStringArray& items = static_cast<const StringArrayData&>(data).value;
      std::string out = "-type \"stringArray\" " + std::to_string(items.length());
      for (const MString& s : mhost::itemsOf(items)) out += " " + melQuoted(mhost::str(s));
      return out;
    }
    case MFnData::kDoubleArray: {
      const MDoubleArray& items = static_cast<const DoubleArrayData&>(data).value;
      for (double v : mhost::itemsOf(items)) {
        if (!std::isfinite(v)) return std::nullopt;
      }
      return "-type \"doubleArray\" " + std::to_string(items.length()) +
             joinNumbers(mhost::itemsOf(items), false);
    }
    case MFnData::kFloatArray: {
      const MFloatArray& items = static_cast<const FloatArrayData&>(data).value;
      std::vector<double> values(mhost::itemsOf(items).begin(), mhost::itemsOf(items).end());
      for (double v : values) {
        if (!std::isfinite(v)) return std::nullopt;
      }
      return "-type \"floatArray\" " + std::to_string(items.length()) + joinNumbers(values, true);
    }
    case MFnData::kVectorArray: {
      const MVectorArray& items = static_cast<const VectorArrayData&>(data).value;
      std::vector<double> values;
      for (const MVector& v : mhost::itemsOf(items)) {
        for (double c : {v.x, v.y, v.z}) {
          if (!std::isfinite(c)) return std::nullopt;
          values.push_back(c);
        }
      }
      return "-type \"vectorArray\" " + std::to_string(items.length()) + joinNumbers(values, false);
    }
    case MFnData::kIntArray: {
      const MIntArray& items = static_cast<const IntArrayData&>(data).value;
      std::string out = "-type \"Int32Array\" " + std::to_string(items.length());
      for (int v : mhost::itemsOf(items)) out += " " + std::to_string(v);
      return out;
    }
    case MFnData::kMatrix: {
      const MMatrix& m = static_cast<const MatrixData&>(data).value;
      std::vector<double> values;
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
          if (!std::isfinite(m.matrix[r][c])) return std::nullopt;
          values.push_back(m.matrix[r][c]);
        }
      }
      return "-type \"matrix\"" + joinNumbers(values, false);
    }
    default:
      break;
  }
  SceneDataWriter writer;
  {
    std::lock_guard<std::mutex> lock(writersMutex());
    auto it = dataWriters().find(data.dataType());
    if (it != dataWriters().end()) writer = it->second;
  }
  std::string arguments;
  if (writer && writer(data, &arguments)) return arguments;
  return std::nullopt;
}

}  // namespace

// The setAttr arguments of a leaf value (the attribute's default when the value is empty);
// nothing for values that a file does not hold (messages, addresses, unknown data).
std::optional<std::string> valueText(const Attribute* a, const Value& stored) {
  const Value& v = isEmpty(stored) ? a->defaultValue : stored;
  switch (a->kind) {
    case AttrKind::Numeric:
    case AttrKind::Enum:
      if (a->numericType == MFnNumericData::kAddr) return std::nullopt;
      if (const DataPtr* d = std::get_if<DataPtr>(&v)) return *d ? dataText(**d) : std::nullopt;
      return numberText(a, coerceNumber(numberValue(v, a), a));
    case AttrKind::Unit: {
      bool exact = true;
      double value = toFileUnits(a, v, &exact);
      if (!std::isfinite(value)) return std::nullopt;
      return exact ? formatDouble(value) : formatConverted(value);
    }
    case AttrKind::Matrix:
    case AttrKind::Typed: {
      if (const std::string* s = std::get_if<std::string>(&v)) {
        if (a->kind == AttrKind::Typed && a->dataType == MFnData::kString) return dataText(StringData(*s));
        return std::nullopt;
      }
      DataPtr data;
      if (const DataPtr* d = std::get_if<DataPtr>(&v)) data = *d;
      if (!data) data = defaultDataFor(a);
      if (!data) return std::nullopt;
      return dataText(*data);
    }
    default:
      return std::nullopt;
  }
}

namespace {

// ---- the leaves of a node's attributes ----

struct Leaf {
  PlugRef plug;
  const Value* value;  ///< null when nothing is stored
  bool inElement;      ///< inside an element of a multi
};

// Calls fn for every leaf instance under `a` (whose storage is `s`, possibly missing): every
// existing element of a multi, every child of a compound.
template <class Fn>
void forEachLeaf(Node* n, Attribute* a, PlugStore* s, const Indices& idx, bool inElement, Fn& fn) {
  if (a->array && idx.size() < a->arrayDepth) {
    if (!s || !s->elements) return;
    for (auto& e : *s->elements) {
      Indices element = idx;
      element.push(e.first);
      forEachLeaf(n, a, &e.second, element, true, fn);
    }
    return;
  }
  if (a->isCompound()) {
    for (size_t i = 0; i < a->children.size(); ++i) {
      PlugStore* c = s && i < s->children.size() ? &s->children[i] : nullptr;
      if (!c && !inElement) continue;
      forEachLeaf(n, a->children[i].get(), c, idx, inElement, fn);
    }
    return;
  }
  fn(Leaf{PlugRef{n, a, idx}, s ? &s->value : nullptr, inElement});
}

bool savedAttribute(const Node* n, const Attribute* a) {
  for (const Attribute* p : a->path) {
    if (!p->storable || n->isOutput(p)) return false;
  }
  return true;
}

std::string plugName(const PlugRef& p) {
  return mhost::str(mhost::plugFor(p).partialName(true, false, false, false, false, true));
}

std::string connectionText(const Connection& c) {
  return melQuoted(plugName(c.source)) + " " + melQuoted(plugName(c.destination));
}

// A default node's stored leaf values in a new scene, by plug name (compared as the text they
// would be written as, in the units of the save).
struct Baseline {
  unsigned long long serial = 0;
  std::unordered_map<std::string, Value> values;
};

std::mutex& baselineMutex() {
  static std::mutex m;
  return m;
}
std::unordered_map<const Node*, Baseline>& baselines() {
  static std::unordered_map<const Node*, Baseline> b;
  return b;
}
/// Connections between default nodes in a new scene ("source destination").
std::unordered_set<std::string>& baselineConnections() {
  static std::unordered_set<std::string> c;
  return c;
}

std::string connectionText(const Connection& c);

template <class Fn>
void forEachSavedLeaf(Node* n, Fn&& fn) {
  for (int i = 0; i < n->attributeCount(); ++i) {
    Attribute* a = n->attributeAt(i);
    if (!a || a->parent) continue;
    PlugStore* s = n->store(a, Indices(), false);
    forEachLeaf(n, a, s, Indices(), false, fn);
  }
}

void captureBaselines() {
  std::lock_guard<std::mutex> lock(baselineMutex());
  baselines().clear();
  baselineConnections().clear();
  for (const NodePtr& n : Scene::current().nodes()) {
    if (!n->isDefaultNode || isWorld(n.get())) continue;
    for (const Connection* c : n->outgoing()) {
      if (c->destination.node->isDefaultNode) baselineConnections().insert(connectionText(*c));
    }
    Baseline& b = baselines()[n.get()];
    b.serial = n->serial();
    auto record = [&](const Leaf& leaf) {
      if (savedAttribute(leaf.plug.node, leaf.plug.attr) && leaf.value)
        b.values[plugName(leaf.plug)] = *leaf.value;
    };
    forEachSavedLeaf(n.get(), record);
  }
}

const bool baselineMakerAdded = [] {
  // Runs after every layer's default-node maker (their modules have lower orders).
  registerBuiltinModule(1000, [] { Scene::current().defaultNodeMakers.push_back(captureBaselines); });
  return true;
}();

// ---- addAttr ----

const char* numericTypeName(int type) {
  switch (type) {
    case MFnNumericData::kBoolean:
      return "bool";
    case MFnNumericData::kByte:
      return "byte";
    case MFnNumericData::kChar:
      return "char";
    case MFnNumericData::kShort:
      return "short";
    case MFnNumericData::k2Short:
      return "short2";
    case MFnNumericData::k3Short:
      return "short3";
    case MFnNumericData::kLong:
      return "long";
    case MFnNumericData::k2Long:
      return "long2";
    case MFnNumericData::k3Long:
      return "long3";
    case MFnNumericData::kInt64:
      return "long";
    case MFnNumericData::kFloat:
      return "float";
    case MFnNumericData::k2Float:
      return "float2";
    case MFnNumericData::k3Float:
      return "float3";
    case MFnNumericData::kDouble:
      return "double";
    case MFnNumericData::k2Double:
      return "double2";
    case MFnNumericData::k3Double:
      return "double3";
    case MFnNumericData::k4Double:
      return "double4";
    default:
      return nullptr;
  }
}

const char* dataTypeName(int type) {
  switch (type) {
    case MFnData::kString:
      return "string";
    case MFnData::kStringArray:
      return "stringArray";
    case MFnData::kDoubleArray:
      return "doubleArray";
    case MFnData::kIntArray:
      return "Int32Array";
    case MFnData::kFloatArray:
      return "floatArray";
    case MFnData::kMatrix:
      return "matrix";
    case MFnData::kPointArray:
      return "pointArray";
    case MFnData::kVectorArray:
      return "vectorArray";
    case MFnData::kComponentList:
      return "componentList";
    case MFnData::kMesh:
      return "mesh";
    case MFnData::kLattice:
      return "lattice";
    case MFnData::kNurbsCurve:
      return "nurbsCurve";
    case MFnData::kNurbsSurface:
      return "nurbsSurface";
    case MFnData::kSphere:
      return "sphere";
    case MFnData::kMatrixArray:
      return "matrixArray";
    default:
      return nullptr;
  }
}

// "-at <type>" or "-dt <type>" of a dynamic attribute; "" when addAttr cannot make it.
std::string typeFlags(const Attribute* a) {
  switch (a->kind) {
    case AttrKind::Numeric: {
      const char* name = numericTypeName(a->numericType);
      return name ? std::string("-at ") + melQuoted(name) : std::string();
    }
    case AttrKind::Unit:
      if (a->unitType == MFnUnitAttribute::kAngle) return "-at \"doubleAngle\"";
      if (a->unitType == MFnUnitAttribute::kDistance) return "-at \"doubleLinear\"";
      if (a->unitType == MFnUnitAttribute::kTime) return "-at \"time\"";
      return "";
    case AttrKind::Enum:
      return "-at \"enum\"";
    case AttrKind::Compound:
      return "-at \"compound\"";
    case AttrKind::Message:
      return "-at \"message\"";
    case AttrKind::Matrix:
      return a->floatMatrix ? "-at \"fltMatrix\"" : "-at \"matrix\"";
    case AttrKind::Typed: {
      const char* name = dataTypeName(a->dataType);
      return name ? std::string("-dt ") + melQuoted(name) : std::string();
    }
    default:
      return "";
  }
}

std::string enumText(const Attribute* a) {
  std::string out;
  int next = 0;
  for (const auto& field : a->enumFields) {
    if (!out.empty()) out += ":";
    out += field.first;
    if (field.second != next) out += "=" + std::to_string(field.second);
    next = field.second + 1;
  }
  return out;
}

// A limit or default of a number attribute in the file's units.
std::string limitText(const Attribute* a, double internal) {
  if (a->kind == AttrKind::Unit && !isTimeAttribute(a)) {
    bool exact = true;
    double v = toFileUnits(a, Value(internal), &exact);
    return exact ? formatDouble(v) : formatConverted(v);
  }
  return formatDouble(internal);
}

bool writeAddAttr(std::ostream& out, const Node* n, const Attribute* a) {
  std::string type = typeFlags(a);
  if (type.empty()) {
    logMessage(MessageKind::Warning, "Attribute " + n->name() + "." + a->longName +
                                         " is not saved: a scene file cannot make its kind");
    return false;
  }
  out << "addAttr -ln " << melQuoted(a->longName);
  if (!a->shortName.empty() && a->shortName != a->longName) out << " -sn " << melQuoted(a->shortName);
  if (!a->niceName.empty()) out << " -nn " << melQuoted(a->niceName);
  out << " " << type;
  if (a->array) out << " -m";
  if (a->array && !a->indexMatters) out << " -im false";
  if (a->kind == AttrKind::Compound) out << " -nc " << a->children.size();
  bool leafNumber = !a->isCompound() &&
                    (a->kind == AttrKind::Numeric || a->kind == AttrKind::Unit || a->kind == AttrKind::Enum);
  if (leafNumber && !isEmpty(a->defaultValue)) {
    auto text = valueText(a, a->defaultValue);
    if (text && *text != "0") out << " -dv " << *text;
  }
  if (leafNumber && !isTimeAttribute(a)) {
    if (a->hasMin) out << " -min " << limitText(a, a->minValue);
    if (a->hasMax) out << " -max " << limitText(a, a->maxValue);
    if (a->hasSoftMin) out << " -smn " << limitText(a, a->softMin);
    if (a->hasSoftMax) out << " -smx " << limitText(a, a->softMax);
  }
  if (a->kind == AttrKind::Enum) out << " -en " << melQuoted(enumText(a));
  if (a->keyable) out << " -k true";
  if (a->hidden) out << " -h true";
  if (!a->storable) out << " -s false";
  if (!a->readable) out << " -r false";
  if (!a->writable) out << " -w false";
  if (a->usedAsColor) out << " -uac true";
  if (a->parent) out << " -p " << melQuoted(a->parent->longName);
  out << " " << melQuoted(n->name()) << ";\n";
  return true;
}

void writeDynamicAttribute(std::ostream& out, const Node* n, const Attribute* a) {
  if (!writeAddAttr(out, n, a)) return;
  for (const AttributePtr& c : a->children) writeDynamicAttribute(out, n, c.get());
}

// ---- nodes ----

// Whether a file holds the node: every node but the world, nodes marked do-not-write and what
// lies below them; the host's default nodes always (they exist in every new scene).
bool heldInFile(Node* n) {
  for (Node* m = n; m && !isWorld(m); m = dagParent(m)) {
    if (!m->isAlive()) return false;
    if (m->isDefaultNode) return m == n || heldInFile(m);
    if (m->doNotWrite) return false;
  }
  return n && !isWorld(n);
}

// The sibling before a DAG node that the file holds too (null when none), so that a reopened
// scene has the children in the order they had.
Node* previousHeldSibling(Node* n) {
  Node* parent = dagParent(n);
  if (!parent) return nullptr;
  const std::vector<Node*>& siblings = parent->children();
  auto at = std::find(siblings.begin(), siblings.end(), n);
  while (at != siblings.begin()) {
    --at;
    if (heldInFile(*at)) return *at;
  }
  return nullptr;
}

// The nodes a file holds, in the order it creates them: creation order, except that a DAG node
// waits for its parent and for the sibling before it (each new child goes last, so siblings must
// be made in their order). Default nodes exist already and wait for nothing.
std::vector<Node*> nodesToWrite() {
  std::unordered_set<const Node*> written;
  std::unordered_map<const Node*, std::vector<Node*>> waiting;
  std::vector<Node*> order;
  std::function<void(Node*)> place = [&](Node* n) {
    if (!n->isDefaultNode) {
      Node* blocker = nullptr;
      Node* parent = dagParent(n);
      if (parent && !isWorld(parent) && !written.count(parent)) {
        blocker = parent;
      } else if (Node* before = previousHeldSibling(n); before && !written.count(before)) {
        blocker = before;
      }
      if (blocker) {
        waiting[blocker].push_back(n);
        return;
      }
    }
    order.push_back(n);
    written.insert(n);
    auto it = waiting.find(n);
    if (it == waiting.end()) return;
    std::vector<Node*> released = std::move(it->second);
    waiting.erase(it);
    for (Node* r : released) place(r);
  };
  for (const NodePtr& p : Scene::current().nodes()) {
    if (heldInFile(p.get())) place(p.get());
  }
  return order;
}

void writeNode(std::ostream& out, Node* n) {
  std::unordered_map<std::string, Value>* reference = nullptr;
  if (n->isDefaultNode) {
    auto it = baselines().find(n);
    if (it != baselines().end() && it->second.serial == n->serial()) reference = &it->second.values;
  } else {
    out << "createNode " << n->cls()->name << " -n " << melQuoted(n->name());
    Node* parent = dagParent(n);
    if (parent && !isWorld(parent)) out << " -p " << melQuoted(parent->name());
    out << ";\n";
  }
  // Attributes the node added itself as it was made come back when the file makes it.
  for (const AttributePtr& a : n->dynamicAttributes()) {
    if (!a->parent && !a->madeWithNode) writeDynamicAttribute(out, n, a.get());
  }
  Scene& scene = Scene::current();
  auto write = [&](const Leaf& leaf) {
    const Attribute* a = leaf.plug.attr;
    if (!savedAttribute(n, a) || scene.feedingConnection(leaf.plug)) return;
    std::optional<std::string> text = valueText(a, leaf.value ? *leaf.value : Value());
    std::string name = plugName(leaf.plug);
    if (!text) {
      if (leaf.value && std::holds_alternative<DataPtr>(*leaf.value) && std::get<DataPtr>(*leaf.value)) {
        logMessage(MessageKind::Warning,
                   "The value of " + name + " is not saved: a scene file cannot hold it");
      }
      return;
    }
    if (reference) {
      auto it = reference->find(name);
      if (valueText(a, it != reference->end() ? it->second : Value()) == text) return;
    } else if (!leaf.inElement && valueText(a, Value()) == text) {
      return;
    }
    out << "setAttr " << melQuoted(name) << " " << *text << ";\n";
  };
  forEachSavedLeaf(n, write);
}

std::string frameText(const MTime& time) {
  return formatConverted(time.as(MTime::uiUnit()));
}

// The time lines, for what differs from a new scene (frame 1, playing 1 to 24 by 1, animation 1
// to 48); last, so that the scene is whole when the time changes.
void writeTime(std::ostream& out) {
  const std::string min = frameText(playbackMin()), max = frameText(playbackMax());
  if (min != "1" || max != "24") out << "playbackOptions -min " << min << " -max " << max << ";\n";
  const std::string start = frameText(animationStart()), end = frameText(animationEnd());
  if (start != "1" || end != "48") out << "playbackOptions -ast " << start << " -aet " << end << ";\n";
  if (playbackBy() != 1.0) out << "playbackOptions -by " << formatDouble(playbackBy()) << ";\n";
  const std::string now = frameText(currentTime());
  if (now != "1") out << "currentTime " << now << ";\n";
}

}  // namespace

std::string melQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

std::string formatDouble(double value) {
  if (value == 0.0) return "0";
  return shortestText(value, 17, [value](double back) { return back == value; });
}

const char* linearUnitName(int unit) {
  return nameIn(kLinearNames, unit);
}
const char* angleUnitName(int unit) {
  return nameIn(kAngleNames, unit);
}
const char* timeUnitName(int unit) {
  return nameIn(kTimeNames, unit);
}
int linearUnitFromName(const std::string& name) {
  return unitIn(kLinearNames, name);
}
int angleUnitFromName(const std::string& name) {
  return unitIn(kAngleNames, name);
}
int timeUnitFromName(const std::string& name) {
  return unitIn(kTimeNames, name);
}

void addSceneDataWriter(int dataType, const SceneDataWriter& writer) {
  std::lock_guard<std::mutex> lock(writersMutex());
  dataWriters()[dataType] = writer;
}

void writeSceneText(std::ostream& out) {
  out << "currentUnit -l " << linearUnitName(MDistance::uiUnit()) << " -a "
      << angleUnitName(MAngle::uiUnit());
  if (const char* time = timeUnitName(MTime::uiUnit())) out << " -t " << time;
  out << ";\n";
  const std::vector<Node*> nodes = nodesToWrite();
  if (int version = emulatedApiVersion())
    out << "requires maya " << melQuoted(std::to_string(hostYear(version))) << ";\n";
  for (PluginRecord* plugin : loadedPlugins()) {
    bool used = std::any_of(nodes.begin(), nodes.end(),
                            [plugin](Node* n) { return !n->isDefaultNode && n->cls()->plugin == plugin; });
    if (used) out << "requires " << melQuoted(plugin->name) << " " << melQuoted(plugin->version) << ";\n";
  }
  // Namespaces, parents first, so that empty ones come back too.
  for (const std::string& space : allNamespaces()) out << "namespace -add " << melQuoted(":" + space) << ";\n";
  std::lock_guard<std::mutex> lock(baselineMutex());
  for (Node* n : nodes) writeNode(out, n);
  std::unordered_set<const Node*> written(nodes.begin(), nodes.end());
  std::vector<Connection*> connections;
  for (Node* n : nodes) {
    for (Connection* c : n->outgoing()) {
      if (written.count(c->destination.node)) connections.push_back(c);
    }
  }
  std::sort(connections.begin(), connections.end(),
            [](const Connection* a, const Connection* b) { return a->serial < b->serial; });
  for (const Connection* c : connections) {
    std::string text = connectionText(*c);
    // A new scene makes the connections between its default nodes itself.
    bool made = c->source.node->isDefaultNode && c->destination.node->isDefaultNode;
    if (made && baselineConnections().count(text)) continue;
    out << "connectAttr " << text << ";\n";
  }
  writeTime(out);
}

std::string sceneText() {
  std::ostringstream out;
  writeSceneText(out);
  return out.str();
}

}  // namespace mhost
