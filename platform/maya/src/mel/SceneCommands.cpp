// The host's commands on nodes, attributes and connections: createNode, setAttr, getAttr,
// addAttr, connectAttr, disconnectAttr, rename, nodeType, objExists.

#include "HostCommandSupport.h"

#include <mayahost/Geometry.h>
#include <mayahost/LatticeGeometry.h>
#include <mayahost/SurfaceGeometry.h>

#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>
#include <mayahost/Access.h>
#include <mayahost/Dag.h>
#include <mayahost/DataTypes.h>
#include <mayahost/Mel.h>
#include <mayahost/Scene.h>
#include <mayahost/Selection.h>
#include <mayahost/Strings.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace mhost {
namespace {

// Time is tested apart from the other units because fromUiUnits and toUiUnits leave it unchanged;
// values of this kind go through MTime instead.
bool isTime(const Attribute* a) {
  return a->kind == AttrKind::Unit && a->unitType == MFnUnitAttribute::kTime;
}

// ---- createNode ----
MSyntax createNodeSyntax() {
  MSyntax s;
  s.addArg(MSyntax::kString);
  s.addFlag("-n", "-name", MSyntax::kString);
  s.addFlag("-p", "-parent", MSyntax::kString);
  s.addFlag("-ss", "-skipSelect");
  s.addFlag("-s", "-shared");
  return s;
}

// Checks the type, the shared name and the parent before anything is created, so a refused call
// adds no node. The new node becomes the MEL current node, which lets a following setAttr or
// addAttr leave out the node name.
void createNodeCommand(const MArgDatabase& db, ScriptResult* out) {
  ensureBuiltinTypes();
  MString typeName, name, parentName;
  db.getCommandArgument(0, typeName);
  if (db.isFlagSet("-n")) db.getFlagArgument("-n", 0, name);
  NodeClass* cls = Registry::instance().findClass(mhost::str(typeName));
  if (!cls) throw CommandError("Unknown object type: " + mhost::str(typeName));
  if (cls->isAbstract)
    throw CommandError("Cannot create a node of the abstract type " + mhost::str(typeName) + ".");
  if (db.isFlagSet("-s") && !mhost::str(name).empty()) {
    // Shared nodes (default nodes of the startup scene) are reused when they exist.
    if (Node* existing = findNodeNamed(mhost::str(name))) {
      // Reuse needs the same class as well as the name. A node of another type is passed over and
      // a new one is created below. A reused node becomes current, but the selection is left
      // alone.
      if (existing->cls() == cls) {
        setMelCurrentNode(existing->name());
        out->setString(existing->name());
        return;
      }
    }
  }
  Node* parent = nullptr;
  if (db.isFlagSet("-p")) {
    db.getFlagArgument("-p", 0, parentName);
    // A missing parent is reported first, then a type that cannot have one.
    parent = requireNode(mhost::str(parentName));
    if (!cls->isDag) throw CommandError("Only DAG nodes can have a parent: " + mhost::str(typeName));
  }
  MStatus s;
  NodePtr node;
  if (cls->isDag) {
    node = createDagNode(cls, mhost::str(name), parent, &s);
  } else {
    node = Scene::current().createNode(cls, mhost::str(name), &s);
  }
  if (!node) throw CommandError("Cannot create a node of type " + mhost::str(typeName) + ".");
  setMelCurrentNode(node->name());
  // The new node replaces the whole selection unless -skipSelect is given.
  if (!db.isFlagSet("-ss")) {
    MSelectionList list;
    list.add(mhost::objectHandle(node));
    setActiveSelection(list);
  }
  // The name is read back from the node instead of repeating the word given, which may be empty
  // when -name was left out.
  out->setString(node->name());
}

// ---- setAttr ----
MSyntax setAttrSyntax() {
  MSyntax s;
  s.addFlag("-type", "-typ", MSyntax::kString);
  s.addFlag("-s", "-size", MSyntax::kLong);
  s.addFlag("-k", "-keyable", MSyntax::kBoolean);
  s.addFlag("-l", "-lock", MSyntax::kBoolean);
  s.addFlag("-cb", "-channelBox", MSyntax::kBoolean);
  s.addFlag("-av", "-alteredValue");
  s.addFlag("-ca", "-caching", MSyntax::kBoolean);
  s.addFlag("-c", "-clamp");
  // The plug and its values arrive as one list of strings: the first is the plug and the rest are
  // value words, parsed later by the type of the attribute.
  s.setObjectType(MSyntax::kStringObjects, 1);
  return s;
}

// Being noreturn, it can end a branch in functions that return a value without a dummy return
// after it.
[[noreturn]] void parseFailure() {
  throw CommandError("Error while parsing arguments.");
}

// The switch words are tried first and are case-sensitive; other text must parse as a MEL number
// or the command fails. "on" gives 1 and "no" gives 0.
double numberArg(const std::string& text) {
  double v = 0;
  if (text == "true" || text == "on" || text == "yes") return 1;
  if (text == "false" || text == "off" || text == "no") return 0;
  if (!parseMelNumber(text, &v)) parseFailure();
  return v;
}

// Turns the status of a write into a command error, so the setters below can pass their result
// straight in.
void checkWrite(MStatus s, const PlugRef& plug) {
  if (s) return;
  throw CommandError("setAttr: The attribute '" + plugText(plug) +
                     "' is locked or connected and cannot be modified.");
}

// The value words for leaves as the attributes' hard limits allow them: a number beyond a limit
// fails the command (nothing is set), or with `clamp` becomes the limit. Soft limits refuse
// nothing. Limits and words are in the UI units of the attribute.
std::vector<std::string> limitedWords(const std::vector<PlugRef>& leaves, std::vector<std::string> words,
                                      bool clamp) {
  // Runs over the leaves before the callers set anything, so one number out of range leaves the
  // earlier leaves unchanged too. Leaves without a hard limit, and enums, keep their word unread.
  for (size_t k = 0; k < leaves.size() && k < words.size(); ++k) {
    const Attribute* a = leaves[k].attr;
    if (!(a->hasMin || a->hasMax) || (a->kind != AttrKind::Numeric && a->kind != AttrKind::Unit)) continue;
    const double v = numberArg(words[k]);
    // The stored limit is converted, not the word: with metres as the UI unit a maximum of 100
    // centimetres is compared as 1, so the word "2" is above it.
    const bool below = a->hasMin && v < toUiUnits(a, a->minValue);
    const bool above = a->hasMax && v > toUiUnits(a, a->maxValue);
    if (!below && !above) continue;
    const double limit = toUiUnits(a, below ? a->minValue : a->maxValue);
    if (clamp) {
      // The limit goes back in as text because setLeaf parses the word again. With a maximum of
      // 10, the word "12" becomes the text for 10.
      words[k] = exactNumberText(limit);
      continue;
    }
    throw CommandError("setAttr: '" + plugText(leaves[k]) + "' cannot be set to " + melNumberText(v) + ": its " +
                       (below ? "minimum" : "maximum") + " is " + melNumberText(limit) + ".");
  }
  return words;
}

// Sets one leaf from a value word, in the host's UI units.
void setLeaf(const PlugRef& plug, const std::string& word) {
  const Attribute* a = plug.attr;
  MPlug p = mhost::plugFor(plug);
  // Typed and generic attributes take the word as a string, with no number parsing.
  if (a->kind == AttrKind::Typed || a->kind == AttrKind::Generic) {
    checkWrite(p.setValue(mhost::toMString(word)), plug);
    return;
  }
  if (a->kind == AttrKind::Enum) {
    double v = 0;
    // A number is tried first, so a field whose name reads as a number cannot be reached by that
    // name. If two fields share a name, the later one is used.
    if (!parseMelNumber(word, &v)) {
      bool found = false;
      for (const auto& field : a->enumFields) {
        if (field.first == word) {
          v = field.second;
          found = true;
        }
      }
      if (!found) parseFailure();
    }
    checkWrite(p.setValue(v), plug);
    return;
  }
  // These kinds have no single number to set. Compounds are split into leaves before they get
  // here, and matrices go through setTyped.
  if (a->kind == AttrKind::Message || a->kind == AttrKind::Compound || a->kind == AttrKind::Matrix)
    parseFailure();
  double v = numberArg(word);
  // The number is read in the UI's time unit, and MTime carries that unit into the plug. The other
  // branch converts to radians or centimetres first and leaves plain numbers as they are.
  if (isTime(a)) {
    MTime time(v, MTime::uiUnit());
    checkWrite(p.setValue(time), plug);
  } else {
    checkWrite(p.setValue(fromUiUnits(a, v)), plug);
  }
}

// Reads the count that leads an array value and moves *at to the first element. A missing,
// negative or fractional count fails; "2.5" is refused and not rounded.
int countArg(const std::vector<std::string>& values, size_t* at) {
  if (*at >= values.size()) parseFailure();
  double n = numberArg(values[(*at)++]);
  if (n < 0 || n != std::floor(n)) parseFailure();
  return static_cast<int>(n);
}

// Typed values: "string", the arrays with their count first, "matrix" and numeric tuples.
void setTyped(const PlugRef& plug, const std::string& type, const std::vector<std::string>& values, bool clamp) {
  // Works in two ways: strings and tuples are written in their own branch and return, while the
  // other types build a data object that is checked against the attribute and stored at the end.
  MPlug p = mhost::plugFor(plug);
  size_t at = 0;
  DataPtr data;
  if (type == "string") {
    if (values.size() != 1) parseFailure();
    checkWrite(p.setValue(mhost::toMString(values[0])), plug);
    return;
  }
  if (type == "stringArray") {
    int n = countArg(values, &at);
    // The count must agree with the words that follow it: "2 a b" is three words for n = 2. A
    // surplus word fails just as a missing one does.
    if (values.size() != static_cast<size_t>(n) + 1) parseFailure();
    auto d = std::make_shared<StringArrayData>();
    for (int k = 0; k < n; ++k) d->value.append(mhost::toMString(values[at + static_cast<size_t>(k)]));
    data = d;
  } else if (type == "doubleArray" || type == "floatArray" || type == "Int32Array") {
    int n = countArg(values, &at);
    if (values.size() != static_cast<size_t>(n) + 1) parseFailure();
    if (type == "Int32Array") {
      auto d = std::make_shared<IntArrayData>();
      for (int k = 0; k < n; ++k)
        d->value.append(static_cast<int>(numberArg(values[at + static_cast<size_t>(k)])));
      data = d;
    } else if (type == "floatArray") {
      auto d = std::make_shared<FloatArrayData>();
      for (int k = 0; k < n; ++k)
        d->value.append(static_cast<float>(numberArg(values[at + static_cast<size_t>(k)])));
      data = d;
    } else {
      auto d = std::make_shared<DoubleArrayData>();
      for (int k = 0; k < n; ++k) d->value.append(numberArg(values[at + static_cast<size_t>(k)]));
      data = d;
    }
  } else if (type == "vectorArray") {
    int n = countArg(values, &at);
    // Three words per vector after the count, so two vectors need seven words. The second one
    // starts at word 4, counting from 0.
    if (values.size() != static_cast<size_t>(n) * 3 + 1) parseFailure();
    auto d = std::make_shared<VectorArrayData>();
    for (int k = 0; k < n; ++k) {
      const size_t first = at + static_cast<size_t>(k) * 3;
      d->value.append(MVector(numberArg(values[first]), numberArg(values[first + 1]), numberArg(values[first + 2])));
    }
    data = d;
  } else if (type == "matrix") {
    // A matrix has no count in front. Its sixteen words run row by row: word 6 is row 1, column 2.
    if (values.size() != 16) parseFailure();
    auto d = std::make_shared<MatrixData>();
    for (unsigned r = 0; r < 4; ++r)
      for (unsigned c = 0; c < 4; ++c) d->value[r][c] = numberArg(values[r * 4 + c]);
    data = d;
  } else if (type == "double2" || type == "double3" || type == "float2" || type == "float3" ||
             type == "long2" || type == "long3" || type == "short2" || type == "short3") {
    std::vector<PlugRef> leaves = leafPlugs(plug);
    // The size is the last character of the type name, so "double3" gives 3. Both the words and
    // the attribute's leaves must match it; the number type in the name is not compared with the
    // leaves.
    size_t n = static_cast<size_t>(type.back() - '0');
    if (values.size() != n || leaves.size() != n) parseFailure();
    // The limits of the whole tuple are settled before the first leaf is set, so a refused third
    // number does not leave two new ones behind.
    const std::vector<std::string> words = limitedWords(leaves, values, clamp);
    for (size_t k = 0; k < n; ++k) setLeaf(leaves[k], words[k]);
    return;
  } else if (type == "mesh" || type == "nurbsCurve" || type == "nurbsSurface" || type == "lattice") {
    // These readers return null for words they cannot use and explain it in `why`, which becomes
    // part of the message.
    std::string why;
    data = type == "mesh"           ? meshDataFromWords(values, &why)
           : type == "nurbsCurve"   ? curveDataFromWords(values, &why)
           : type == "nurbsSurface" ? surfaceDataFromWords(values, &why)
                                    : latticeDataFromWords(values, &why);
    if (!data)
      throw CommandError("setAttr: bad " + type + " data for '" + plugText(plug) + "': " + why + ".");
  } else {
    throw CommandError("setAttr: the data type \"" + type + "\" is not supported here.");
  }
  // Matrix attributes are matched as matrix data by their kind, because they are not of the Typed
  // kind whose dataType is consulted here. Generic attributes take whichever data was built; other
  // kinds refuse data objects.
  int want = plug.attr->kind == AttrKind::Matrix ? MFnData::kMatrix : plug.attr->dataType;
  if ((plug.attr->kind != AttrKind::Typed && plug.attr->kind != AttrKind::Matrix &&
       plug.attr->kind != AttrKind::Generic) ||
      (plug.attr->kind != AttrKind::Generic && want != data->dataType() &&
       !(type == "floatArray" && want == MFnData::kFloatArray))) {
    throw CommandError("setAttr: The data type of '" + plugText(plug) + "' is not " + type + ".");
  }
  // The finished data goes to the scene directly as a Value instead of through the MPlug used for
  // strings.
  checkWrite(Scene::current().setValue(plug, Value(data)), plug);
}

void setAttrCommand(const MArgDatabase& db, ScriptResult*) {
  MStringArray objects;
  db.getObjects(objects);
  // The syntax demands at least one object, so the first entry exists.
  PlugName target = requirePlug(mhost::str(objects[0]));
  std::vector<std::string> values;
  for (unsigned k = 1; k < objects.length(); ++k) values.push_back(mhost::str(objects[k]));
  MString type;
  if (db.isFlagSet("-type")) db.getFlagArgument("-type", 0, type);
  if (db.isFlagSet("-k") && target.ref.attr->dynamicOwner) {
    bool keyable = false;
    db.getFlagArgument("-k", 0, keyable);
    target.ref.attr->keyable = keyable;
  }
  // A call without values is complete when it carries one of these flags. A -type with nothing to
  // set is an error even then.
  if (values.empty()) {
    if (type.length() ||
        !(db.isFlagSet("-k") || db.isFlagSet("-l") || db.isFlagSet("-cb") || db.isFlagSet("-s")))
      parseFailure();
    return;
  }
  std::vector<PlugRef> plugs;
  // A range becomes one plug per element: "[0:4]" makes five, both ends included. The element
  // number goes to the level of the last multi, where resolvePlug left -1.
  if (target.rangeFrom >= 0) {
    int level = target.ref.attr->arrayDepth - 1;
    for (int i = target.rangeFrom; i <= target.rangeTo; ++i) {
      PlugRef r = target.ref;
      r.indices[level] = i;
      plugs.push_back(r);
    }
  } else {
    plugs.push_back(target.ref);
  }
  if (type.length()) {
    if (plugs.size() != 1) {
      // A typed value per element of the range, each taking an equal share of the words.
      if (values.size() % plugs.size()) parseFailure();
      size_t share = values.size() / plugs.size();
      for (size_t k = 0; k < plugs.size(); ++k) {
        std::vector<std::string> part(values.begin() + static_cast<long>(k * share),
                                      values.begin() + static_cast<long>((k + 1) * share));
        setTyped(plugs[k], mhost::str(type), part, db.isFlagSet("-c"));
      }
      return;
    }
    setTyped(plugs[0], mhost::str(type), values, db.isFlagSet("-c"));
    return;
  }
  std::vector<PlugRef> leaves;
  for (const PlugRef& p : plugs) {
    // Without an element index a multi has no single value to write, so it is refused here instead
    // of being broken down into leaves.
    if (p.attr->array && p.indices[p.attr->arrayDepth - 1] < 0)
      throw CommandError("setAttr: '" + plugText(p) + "' is an array: give an element or a range.");
    for (const PlugRef& leaf : leafPlugs(p)) leaves.push_back(leaf);
  }
  // The leaves of the elements in a range are lined up in order, so "[0:1]" of a three-part
  // attribute takes exactly six words.
  if (values.size() != leaves.size()) parseFailure();
  // Checks the whole list before the first write, and with -clamp returns adjusted words that take
  // the place of the given ones.
  values = limitedWords(leaves, values, db.isFlagSet("-c"));
  for (size_t k = 0; k < leaves.size(); ++k) setLeaf(leaves[k], values[k]);
}

// ---- getAttr ----
MSyntax getAttrSyntax() {
  MSyntax s;
  s.addFlag("-typ", "-type");
  s.addFlag("-s", "-size");
  s.addFlag("-as", "-asString");
  s.addFlag("-sl", "-silent");
  s.addFlag("-k", "-keyable");
  s.setObjectType(MSyntax::kStringObjects, 1, 1);
  return s;
}

// Names follow the attribute's declared kind, not the data it currently holds. Numeric types
// outside the list read as "double", and data types outside theirs read as "data".
std::string typeNameOf(const Attribute* a) {
  switch (a->kind) {
    case AttrKind::Numeric:
      switch (a->numericType) {
        case MFnNumericData::kBoolean:
          return "bool";
        // Byte and char attributes share one name, so the result does not tell them apart.
        case MFnNumericData::kByte:
        case MFnNumericData::kChar:
          return "byte";
        case MFnNumericData::kShort:
          return "short";
        case MFnNumericData::kLong:
          return "long";
        case MFnNumericData::kFloat:
          return "float";
        case MFnNumericData::kDouble:
          return "double";
        case MFnNumericData::k2Short:
          return "short2";
        case MFnNumericData::k3Short:
          return "short3";
        case MFnNumericData::k2Long:
          return "long2";
        case MFnNumericData::k3Long:
          return "long3";
        case MFnNumericData::k2Float:
          return "float2";
        case MFnNumericData::k3Float:
          return "float3";
        case MFnNumericData::k2Double:
          return "double2";
        case MFnNumericData::k3Double:
          return "double3";
        default:
          return "double";
      }
    case AttrKind::Unit:
      return a->unitType == MFnUnitAttribute::kAngle      ? "doubleAngle"
             : a->unitType == MFnUnitAttribute::kDistance ? "doubleLinear"
                                                          : "time";
    case AttrKind::Enum:
      return "enum";
    case AttrKind::Message:
      return "message";
    case AttrKind::Matrix:
      return "matrix";
    case AttrKind::Compound:
      return "TdataCompound";
    case AttrKind::Typed:
      switch (a->dataType) {
        case MFnData::kString:
          return "string";
        case MFnData::kStringArray:
          return "stringArray";
        case MFnData::kDoubleArray:
          return "doubleArray";
        case MFnData::kFloatArray:
          return "floatArray";
        case MFnData::kIntArray:
          return "Int32Array";
        case MFnData::kMatrix:
          return "matrix";
        case MFnData::kMesh:
          return "mesh";
        case MFnData::kNurbsCurve:
          return "nurbsCurve";
        case MFnData::kNurbsSurface:
          return "nurbsSurface";
        case MFnData::kPointArray:
          return "pointArray";
        case MFnData::kVectorArray:
          return "vectorArray";
        default:
          return "data";
      }
    default:
      return "data";
  }
}

// Decides whether getAttr answers with an integer or a double. Booleans and enums count as
// integers.
bool integral(const Attribute* a) {
  if (a->kind == AttrKind::Enum) return true;
  if (a->kind != AttrKind::Numeric) return false;
  switch (a->numericType) {
    case MFnNumericData::kBoolean:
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

// A leaf's value as a number in UI units.
double leafNumber(const PlugRef& plug) {
  // The reverse of what setLeaf does on writing: time comes back through MTime, angles and
  // distances through toUiUnits, so a number set in the UI's units reads back in them.
  MPlug p = mhost::plugFor(plug);
  if (isTime(plug.attr)) return p.asMTime().as(MTime::uiUnit());
  return toUiUnits(plug.attr, p.asDouble());
}

void getValue(const PlugRef& plug, bool asString, ScriptResult* out) {
  const Attribute* a = plug.attr;
  // Checked first, because a message attribute would otherwise fall through to the number code at
  // the end.
  if (a->kind == AttrKind::Message) throw CommandError("getAttr: Message attributes have no data values.");
  // A compound is flattened to the numbers of its leaves in attribute order. The result is a
  // double array even when the leaves are integers.
  if (!a->children.empty()) {
    out->kind = ScriptResult::DoubleArray;
    for (const PlugRef& leaf : leafPlugs(plug)) out->doubles.push_back(leafNumber(leaf));
    return;
  }
  MPlug p = mhost::plugFor(plug);
  if (a->kind == AttrKind::Typed || a->kind == AttrKind::Matrix || a->kind == AttrKind::Generic) {
    MObject data = p.asMObject();
    Object* o = mhost::objectOf(data);
    // The cast is made only after the object says it is data; with no object, d stays null and the
    // cases below give an empty value.
    auto* d = o && o->hasFn(MFn::kData) ? static_cast<Data*>(o) : nullptr;
    // The data present decides the shape of the answer, which matters for generic attributes.
    // Without data the declared type is used, so an unset double array still reads as an empty
    // double array and not as an error.
    int type = d ? d->dataType() : (a->kind == AttrKind::Matrix ? MFnData::kMatrix : a->dataType);
    switch (type) {
      case MFnData::kStringArray:
        out->kind = ScriptResult::StringArray;
        if (d) {
          const MStringArray& v = static_cast<StringArrayData*>(d)->value;
          for (unsigned k = 0; k < v.length(); ++k) out->strings.push_back(mhost::str(v[k]));
        }
        return;
      case MFnData::kDoubleArray:
        out->kind = ScriptResult::DoubleArray;
        if (d) {
          const MDoubleArray& v = static_cast<DoubleArrayData*>(d)->value;
          for (unsigned k = 0; k < v.length(); ++k) out->doubles.push_back(v[k]);
        }
        return;
      case MFnData::kFloatArray:
        out->kind = ScriptResult::DoubleArray;
        if (d) {
          const MFloatArray& v = static_cast<FloatArrayData*>(d)->value;
          for (unsigned k = 0; k < v.length(); ++k) out->doubles.push_back(v[k]);
        }
        return;
      case MFnData::kIntArray:
        out->kind = ScriptResult::IntArray;
        if (d) {
          const MIntArray& v = static_cast<IntArrayData*>(d)->value;
          for (unsigned k = 0; k < v.length(); ++k) out->ints.push_back(v[k]);
        }
        return;
      case MFnData::kMatrix: {
        out->kind = ScriptResult::DoubleArray;
        // Without data the answer is the default MMatrix, the identity. The sixteen numbers come
        // out row by row, the order setAttr takes them in.
        MMatrix m = d ? static_cast<MatrixData*>(d)->value : MMatrix();
        for (unsigned r = 0; r < 4; ++r)
          for (unsigned c = 0; c < 4; ++c) out->doubles.push_back(m[r][c]);
        return;
      }
      // An attribute with neither data nor a known type is read as a string too.
      case MFnData::kString:
      case MFnData::kInvalid:
        out->setString(mhost::str(p.asString()));
        return;
      default:
        throw CommandError("getAttr: the data of '" + plugText(plug) + "' cannot be shown as values.");
    }
  }
  // A value that has no field name falls through and is reported as its number.
  if (a->kind == AttrKind::Enum && asString) {
    int v = p.asInt();
    for (const auto& field : a->enumFields) {
      if (field.second == v) {
        out->setString(field.first);
        return;
      }
    }
  }
  if (integral(a)) {
    out->setInt(p.asInt());
  } else {
    out->setDouble(leafNumber(plug));
  }
}

void getAttrCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  PlugName target = requirePlug(mhost::str(objects[0]));
  const PlugRef& plug = target.ref;
  // A last index of -1 means the multi itself was named and not one of its elements.
  bool arrayPlug = plug.attr->array && plug.indices[plug.attr->arrayDepth - 1] < 0;
  if (db.isFlagSet("-typ")) {
    // The whole multi is described as a compound whatever its elements are; naming an element
    // gives the element's own type.
    out->setString(arrayPlug ? "TdataCompound" : typeNameOf(plug.attr));
    return;
  }
  if (db.isFlagSet("-k")) {
    out->setInt(plug.attr->keyable ? 1 : 0);
    return;
  }
  if (arrayPlug || db.isFlagSet("-s")) {
    MPlug p = mhost::plugFor(plug);
    if (db.isFlagSet("-s")) {
      // A plug that is not a whole multi has size 1, whatever value it holds.
      out->setInt(arrayPlug ? static_cast<int>(p.evaluateNumElements()) : 1);
      return;
    }
    // Every element's values, in logical order.
    unsigned n = p.evaluateNumElements();
    // Goes by physical index, so gaps are skipped: elements 0 and 5 give two entries.
    for (unsigned k = 0; k < n; ++k) {
      ScriptResult element;
      getValue(mhost::plugRefOf(p.elementByPhysicalIndex(k)), false, &element);
      // Elements are joined into one flat list. Strings make it a string array; otherwise integers
      // are widened and appended with the doubles, so the caller cannot see where one element ends
      // and the next begins.
      if (!element.strings.empty()) {
        out->kind = ScriptResult::StringArray;
        out->strings.insert(out->strings.end(), element.strings.begin(), element.strings.end());
      } else {
        out->kind = ScriptResult::DoubleArray;
        for (int v : element.ints) out->doubles.push_back(v);
        out->doubles.insert(out->doubles.end(), element.doubles.begin(), element.doubles.end());
      }
    }
    // A multi with no elements answers with an empty double array instead of no result.
    if (out->kind == ScriptResult::None) out->kind = ScriptResult::DoubleArray;
    return;
  }
  getValue(plug, db.isFlagSet("-as"), out);
}

// ---- addAttr ----
MSyntax addAttrSyntax() {
  MSyntax s;
  s.addFlag("-ln", "-longName", MSyntax::kString);
  s.addFlag("-sn", "-shortName", MSyntax::kString);
  s.addFlag("-nn", "-niceName", MSyntax::kString);
  s.addFlag("-at", "-attributeType", MSyntax::kString);
  s.addFlag("-dt", "-dataType", MSyntax::kString);
  s.addFlag("-dv", "-defaultValue", MSyntax::kDouble);
  s.addFlag("-min", "-minValue", MSyntax::kDouble);
  s.addFlag("-max", "-maxValue", MSyntax::kDouble);
  s.addFlag("-smn", "-softMinValue", MSyntax::kDouble);
  s.addFlag("-smx", "-softMaxValue", MSyntax::kDouble);
  s.addFlag("-hnv", "-hasMinValue", MSyntax::kBoolean);
  s.addFlag("-hxv", "-hasMaxValue", MSyntax::kBoolean);
  s.addFlag("-k", "-keyable", MSyntax::kBoolean);
  s.addFlag("-m", "-multi");
  s.addFlag("-im", "-indexMatters", MSyntax::kBoolean);
  s.addFlag("-p", "-parent", MSyntax::kString);
  s.addFlag("-nc", "-numberOfChildren", MSyntax::kLong);
  s.addFlag("-en", "-enumName", MSyntax::kString);
  s.addFlag("-h", "-hidden", MSyntax::kBoolean);
  s.addFlag("-s", "-storable", MSyntax::kBoolean);
  s.addFlag("-r", "-readable", MSyntax::kBoolean);
  s.addFlag("-w", "-writable", MSyntax::kBoolean);
  s.addFlag("-ci", "-cachedInternally", MSyntax::kBoolean);
  s.addFlag("-uac", "-usedAsColor", MSyntax::kBoolean);
  s.addFlag("-ct", "-category", MSyntax::kString);
  // The node is optional here because the command falls back on the MEL current node and then on
  // the selection.
  s.setObjectType(MSyntax::kStringObjects, 0, 1);
  return s;
}

// Compounds wait for their children: the attribute joins its node (or its own parent) once the
// last child has come.
struct PendingCompound {
  // Not owned. The hook set up in pending() drops the entry when the node is removed, so this
  // pointer does not outlast it.
  Node* node = nullptr;
  AttributePtr attribute;  ///< a compound, or null for a numeric tuple made when complete
  std::string longName, shortName, parentName;
  std::string tupleType;  ///< "double3" …
  // The compound is completed when `children` reaches this number, and not before.
  int expected = 0;
  std::vector<AttributePtr> children;
  std::function<void(Attribute*)> finish;  ///< flags of the compound itself
};

// The list outlives a single command, since a compound and its children come in separate addAttr
// calls. The removal hook is added once, on the first call, and works on `list` directly.
std::vector<PendingCompound>& pending() {
  static std::vector<PendingCompound> list;
  // A compound still waiting for children goes with its node.
  static const bool watching = [] {
    Scene::current().nodeRemovedHooks.push_back([](Node* node) {
      list.erase(std::remove_if(list.begin(), list.end(),
                                [node](const PendingCompound& p) { return p.node == node; }),
                 list.end());
    });
    return true;
  }();
  (void)watching;
  return list;
}

void attachToNodeOrParent(Node* node, const AttributePtr& attribute, const std::string& parentName);

void complete(size_t index) {
  // The entry is moved out and erased before anything is attached. Attaching may complete an outer
  // compound, which erases from the same list and would make an index or reference into it stale.
  PendingCompound p = std::move(pending()[index]);
  pending().erase(pending().begin() + static_cast<long>(index));
  AttributePtr made;
  // A numeric tuple is created from its finished children, two or three of them; a plain compound
  // already exists and has its children added.
  if (!p.tupleType.empty()) {
    MFnNumericAttribute fn;
    MObject o = fn.create(mhost::toMString(p.longName), mhost::toMString(p.shortName),
                          mhost::objectHandle(p.children[0]), mhost::objectHandle(p.children[1]),
                          p.children.size() > 2 ? mhost::objectHandle(p.children[2]) : MObject::kNullObj);
    made = std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(o));
  } else {
    made = p.attribute;
    MFnCompoundAttribute fn{mhost::objectHandle(made)};
    for (const AttributePtr& c : p.children) fn.addChild(mhost::objectHandle(c));
  }
  if (!made) throw CommandError("addAttr: the compound " + p.longName + " could not be made.");
  // The flags are set before the attribute joins the node, so it arrives there with them, for
  // example already as a multi.
  if (p.finish) p.finish(made.get());
  // A finished compound may itself be a child. If it is the last one its parent waits for, the
  // parent completes in turn, and so on outwards.
  attachToNodeOrParent(p.node, made, p.parentName);
}

void attachToNodeOrParent(Node* node, const AttributePtr& attribute, const std::string& parentName) {
  // Without a parent the attribute goes straight onto the node, where a refusal is reported as a
  // name already taken.
  if (parentName.empty()) {
    if (!node->addDynamicAttribute(attribute))
      throw CommandError("addAttr: Found an attribute named " + attribute->longName + " on " + node->name() +
                         ".");
    return;
  }
  // Parents are sought among the waiting compounds of the same node, by long or short name. One
  // that already has its full number of children has left the list, so a further child is an
  // error.
  for (size_t k = 0; k < pending().size(); ++k) {
    PendingCompound& p = pending()[k];
    if (p.node != node || (p.longName != parentName && p.shortName != parentName)) continue;
    p.children.push_back(attribute);
    // complete() erases this entry, so `p` must not be used afterwards; the function returns at
    // once.
    if (static_cast<int>(p.children.size()) == p.expected) complete(k);
    return;
  }
  throw CommandError("addAttr: the parent attribute " + parentName + " of " + attribute->longName +
                     " is not a compound waiting for children.");
}

MFnNumericData::Type numericTypeOf(const std::string& at) {
  static const std::map<std::string, MFnNumericData::Type> table = {
      {"bool", MFnNumericData::kBoolean}, {"byte", MFnNumericData::kByte},    {"char", MFnNumericData::kChar},
      {"short", MFnNumericData::kShort},  {"long", MFnNumericData::kLong},    {"int", MFnNumericData::kLong},
      {"float", MFnNumericData::kFloat},  {"double", MFnNumericData::kDouble}};
  // Returns kInvalid for other names, which is zero, so addAttrCommand can use the result directly
  // as a condition and go on to the unit, enum and compound types.
  auto it = table.find(at);
  return it == table.end() ? MFnNumericData::kInvalid : it->second;
}

MFnData::Type dataTypeOf(const std::string& dt) {
  static const std::map<std::string, MFnData::Type> table = {{"string", MFnData::kString},
                                                             {"stringArray", MFnData::kStringArray},
                                                             {"doubleArray", MFnData::kDoubleArray},
                                                             {"floatArray", MFnData::kFloatArray},
                                                             {"Int32Array", MFnData::kIntArray},
                                                             {"matrix", MFnData::kMatrix},
                                                             {"mesh", MFnData::kMesh},
                                                             {"nurbsCurve", MFnData::kNurbsCurve},
                                                             {"nurbsSurface", MFnData::kNurbsSurface},
                                                             {"pointArray", MFnData::kPointArray},
                                                             {"vectorArray", MFnData::kVectorArray},
                                                             {"lattice", MFnData::kLattice}};
  // Unlike the numeric table, a miss here ends the command, since nothing else is tried for
  // -dataType.
  auto it = table.find(dt);
  return it == table.end() ? MFnData::kInvalid : it->second;
}

// Makes the attribute first and attaches it last. A simple attribute gets its flags and joins its
// node or waiting parent in this call; a compound or tuple is stored in pending() and joins when
// its last child arrives.
void addAttrCommand(const MArgDatabase& db, ScriptResult*) {
  MStringArray objects;
  db.getObjects(objects);
  // The node is the one named, else the MEL current node, else the first selected one.
  std::string nodeName = objects.length() ? mhost::str(objects[0]) : melCurrentNode();
  if (nodeName.empty()) {
    MSelectionList sel = activeSelection();
    MStringArray names;
    sel.getSelectionStrings(names);
    if (names.length()) nodeName = mhost::str(names[0]);
  }
  if (nodeName.empty()) throw CommandError("addAttr: No object was given and none is selected.");
  Node* node = requireNode(nodeName);
  // Gives an empty string for an absent flag, which the checks below use as "not given". The
  // number and boolean readers do not test for the flag, so their callers do.
  auto text = [&](const char* flag) {
    MString v;
    if (db.isFlagSet(flag)) db.getFlagArgument(flag, 0, v);
    return mhost::str(v);
  };
  auto number = [&](const char* flag) {
    double v = 0;
    db.getFlagArgument(flag, 0, v);
    return v;
  };
  auto boolean = [&](const char* flag) {
    bool v = false;
    db.getFlagArgument(flag, 0, v);
    return v;
  };
  std::string longName = text("-ln"), shortName = text("-sn");
  // Either name can stand in for the other; the command fails only when both are missing.
  if (longName.empty()) longName = shortName;
  if (longName.empty()) throw CommandError("addAttr: A long name (-ln) is needed.");
  if (shortName.empty()) shortName = longName;
  std::string at = text("-at"), dt = text("-dt"), parentName = text("-p");
  if (at.empty() && dt.empty()) at = "double";
  bool hasDefault = db.isFlagSet("-dv");
  double dv = hasDefault ? number("-dv") : 0.0;
  MStatus s;
  MObject made;
  std::string tuple;
  int children = db.isFlagSet("-nc") ? static_cast<int>(number("-nc")) : 0;
  // -dataType is looked at first and wins when both type flags are given.
  if (!dt.empty()) {
    MFnData::Type type = dataTypeOf(dt);
    if (type == MFnData::kInvalid) throw CommandError("addAttr: Unknown data type: " + dt);
    MFnTypedAttribute fn;
    made = fn.create(mhost::toMString(longName), mhost::toMString(shortName), type, &s);
  } else if (MFnNumericData::Type nt = numericTypeOf(at)) {
    MFnNumericAttribute fn;
    made = fn.create(mhost::toMString(longName), mhost::toMString(shortName), nt, dv, &s);
  } else if (at == "doubleAngle" || at == "doubleLinear" || at == "time") {
    MFnUnitAttribute fn;
    MFnUnitAttribute::Type ut = at == "doubleAngle"    ? MFnUnitAttribute::kAngle
                                : at == "doubleLinear" ? MFnUnitAttribute::kDistance
                                                       : MFnUnitAttribute::kTime;
    // Created with a default of 0 and given the real one afterwards, because fromUiUnits needs the
    // finished attribute to know its unit. With degrees in the UI, a default of 180 is stored as
    // about 3.14159.
    made = fn.create(mhost::toMString(longName), mhost::toMString(shortName), ut, 0.0, &s);
    if (ut == MFnUnitAttribute::kTime) {
      fn.setDefault(MTime(dv, MTime::uiUnit()));
    } else {
      fn.setDefault(fromUiUnits(mhost::attributeOf(made), dv));
    }
  } else if (at == "enum") {
    MFnEnumAttribute fn;
    made = fn.create(mhost::toMString(longName), mhost::toMString(shortName), static_cast<short>(dv), &s);
    // "a:b=5:c" gives a=0, b=5, c=6.
    std::string fields = text("-en");
    // The next number to hand out. An empty field takes none, so "a::b" gives a=0 and b=1, and a
    // trailing ":" adds nothing.
    short next = 0;
    size_t pos = 0;
    while (!fields.empty() && pos <= fields.size()) {
      size_t colon = fields.find(':', pos);
      std::string field = fields.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
      size_t eq = field.find('=');
      if (eq != std::string::npos) {
        next = static_cast<short>(std::atoi(field.c_str() + eq + 1));
        field = field.substr(0, eq);
      }
      if (!field.empty()) fn.addField(mhost::toMString(field), next++);
      if (colon == std::string::npos) break;
      pos = colon + 1;
    }
  } else if (at == "message") {
    MFnMessageAttribute fn;
    made = fn.create(mhost::toMString(longName), mhost::toMString(shortName), &s);
  } else if (at == "matrix" || at == "fltMatrix") {
    MFnMatrixAttribute fn;
    made = fn.create(mhost::toMString(longName), mhost::toMString(shortName),
                     at == "matrix" ? MFnMatrixAttribute::kDouble : MFnMatrixAttribute::kFloat, &s);
  } else if (at == "compound") {
    MFnCompoundAttribute fn;
    made = fn.create(mhost::toMString(longName), mhost::toMString(shortName), &s);
    if (children <= 0) throw CommandError("addAttr: A compound needs its number of children (-nc).");
  } else if (at == "double2" || at == "double3" || at == "float2" || at == "float3" || at == "long2" ||
             at == "long3" || at == "short2" || at == "short3") {
    // No attribute is made yet, since a numeric tuple can be created only from its children. The
    // last character gives their number, 3 for "double3", and replaces a value from
    // -numberOfChildren.
    tuple = at;
    children = at.back() - '0';
  } else {
    throw CommandError("addAttr: Unknown attribute type: " + at);
  }
  // A tuple has nothing to check at this point; its creation is tested in complete().
  if (!tuple.empty() ? false : (!s || made.isNull()))
    throw CommandError("addAttr: the attribute " + longName + " could not be made.");
  // Flags that apply to the attribute whenever it is made.
  auto finish = [&db, number, boolean](Attribute* a) {
    // Reads the flags from the call's arguments through a reference, so it may run only inside
    // this command. Compounds get a copy of their flags further down instead.
    MFnAttribute fn{mhost::objectHandle(a->shared_from_this())};
    if (db.isFlagSet("-m")) fn.setArray(true);
    if (db.isFlagSet("-k")) fn.setKeyable(boolean("-k"));
    if (db.isFlagSet("-h")) fn.setHidden(boolean("-h"));
    if (db.isFlagSet("-s")) fn.setStorable(boolean("-s"));
    if (db.isFlagSet("-r")) fn.setReadable(boolean("-r"));
    if (db.isFlagSet("-w")) fn.setWritable(boolean("-w"));
    if (db.isFlagSet("-im")) a->indexMatters = boolean("-im");
    if (db.isFlagSet("-uac")) a->usedAsColor = boolean("-uac");
    if (db.isFlagSet("-min")) {
      a->hasMin = true;
      // Limits are stored in internal units: -max 90 on an angle, with degrees in the UI, is kept
      // as about 1.5708. limitedWords converts it back for its comparison.
      a->minValue = fromUiUnits(a, number("-min"));
    }
    if (db.isFlagSet("-max")) {
      a->hasMax = true;
      a->maxValue = fromUiUnits(a, number("-max"));
    }
    if (db.isFlagSet("-smn")) {
      a->hasSoftMin = true;
      a->softMin = fromUiUnits(a, number("-smn"));
    }
    if (db.isFlagSet("-smx")) {
      a->hasSoftMax = true;
      a->softMax = fromUiUnits(a, number("-smx"));
    }
  };
  if (db.isFlagSet("-nn") && !made.isNull()) mhost::attributeOf(made)->niceName = text("-nn");
  if (children > 0) {
    for (const PendingCompound& p : pending()) {
      // Two waiting compounds of one node may not share a name, or a child's -parent could fit
      // both.
      if (p.node == node && (p.longName == longName || p.shortName == shortName))
        throw CommandError("addAttr: the compound " + longName + " is still waiting for its children.");
    }
    // A clash with an existing attribute is reported now, before the children are declared.
    if (node->findAttribute(longName) || node->findAttribute(shortName))
      throw CommandError("addAttr: Found an attribute named " + longName + " on " + node->name() + ".");
    PendingCompound p;
    p.node = node;
    // Stays null for a tuple, whose type name tells complete() to create it from the children.
    p.attribute = made.isNull() ? nullptr : std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(made));
    p.longName = longName;
    p.shortName = shortName;
    p.parentName = parentName;
    p.tupleType = tuple;
    p.expected = children;
    // The compound's flags, read now: the call's arguments are gone when its last child comes.
    struct Flags {
      bool multi, hasKeyable, keyable, hasHidden, hidden, hasStorable, storable;
    } f{db.isFlagSet("-m"),
        db.isFlagSet("-k"),
        db.isFlagSet("-k") && boolean("-k"),
        db.isFlagSet("-h"),
        db.isFlagSet("-h") && boolean("-h"),
        db.isFlagSet("-s"),
        db.isFlagSet("-s") && boolean("-s")};
    p.finish = [f](Attribute* a) {
      MFnAttribute fn{mhost::objectHandle(a->shared_from_this())};
      if (f.multi) fn.setArray(true);
      if (f.hasKeyable) fn.setKeyable(f.keyable);
      if (f.hasHidden) fn.setHidden(f.hidden);
      if (f.hasStorable) fn.setStorable(f.storable);
    };
    // Nothing is added to the node in this call; the attribute appears there once the expected
    // children have come.
    pending().push_back(std::move(p));
    return;
  }
  Attribute* a = mhost::attributeOf(made);
  finish(a);
  attachToNodeOrParent(node, std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(made)), parentName);
}

// ---- connections ----
MSyntax connectAttrSyntax() {
  MSyntax s;
  s.addFlag("-f", "-force");
  s.addFlag("-na", "-nextAvailable");
  s.addFlag("-l", "-lock", MSyntax::kBoolean);
  // Exactly two plugs, the source first and the destination second.
  s.setObjectType(MSyntax::kStringObjects, 2, 2);
  return s;
}

void connectAttrCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  PlugRef source = requirePlug(mhost::str(objects[0])).ref;
  PlugRef destination = requirePlug(mhost::str(objects[1])).ref;
  Scene& scene = Scene::current();
  // -nextAvailable matters when the destination is a multi without an element index; a destination
  // that names its element is used as given.
  if (db.isFlagSet("-na") && destination.attr->array &&
      destination.indices[destination.attr->arrayDepth - 1] < 0) {
    // The first logical index past every element that exists or is connected.
    MPlug array = mhost::plugFor(destination);
    // Gaps are not filled: with elements 0 and 3 in use the new connection goes to 4. An empty
    // multi starts at 0.
    int next = 0;
    MIntArray used;
    array.getExistingArrayAttributeIndices(used);
    for (unsigned k = 0; k < used.length(); ++k) next = std::max(next, used[k] + 1);
    for (Connection* c : scene.connectionsOf(destination, true, false)) {
      int level = destination.attr->arrayDepth - 1;
      // The size test skips connections whose destination has no index at this level, such as one
      // made to an outer multi.
      if (c->destination.indices.size() > level) next = std::max(next, c->destination.indices[level] + 1);
    }
    destination.indices[destination.attr->arrayDepth - 1] = next;
  }
  // Both ends are compared because the connection found may end at another plug than the one
  // named. Repeating the same connection is an error even with -force.
  if (Connection* existing = scene.feedingConnection(destination)) {
    if (existing->source == source && existing->destination == destination) {
      throw CommandError("connectAttr: '" + plugText(source) + "' is already connected to '" +
                         plugText(destination) + "'.");
    }
    if (!db.isFlagSet("-f")) {
      throw CommandError("connectAttr: '" + plugText(destination) +
                         "' already has an incoming connection from '" + plugText(existing->source) + "'.");
    }
    // Uses the ends of the connection that was found, not the destination from the command, and
    // runs before the new connection is made.
    scene.disconnect(existing->source, existing->destination);
  }
  std::string why;
  if (!scene.connect(source, destination, &why)) {
    throw CommandError("connectAttr: The connection from '" + plugText(source) + "' to '" +
                       plugText(destination) + "' cannot be made: " + why + ".");
  }
  out->setString("Connected " + plugText(source) + " to " + plugText(destination) + ".");
}

MSyntax disconnectAttrSyntax() {
  MSyntax s;
  s.addFlag("-na", "-nextAvailable");
  s.setObjectType(MSyntax::kStringObjects, 2, 2);
  return s;
}

void disconnectAttrCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  PlugRef source = requirePlug(mhost::str(objects[0])).ref;
  PlugRef destination = requirePlug(mhost::str(objects[1])).ref;
  // Both ends must be given; the scene's refusal is reported as a missing connection, and a source
  // is not looked up from the destination.
  if (!Scene::current().disconnect(source, destination)) {
    throw CommandError("disconnectAttr: There is no connection from '" + plugText(source) + "' to '" +
                       plugText(destination) + "' to disconnect.");
  }
  out->setString("Disconnected " + plugText(source) + " from " + plugText(destination) + ".");
}

// ---- names ----
MSyntax renameSyntax() {
  MSyntax s;
  s.addFlag("-is", "-ignoreShape");
  s.setObjectType(MSyntax::kStringObjects, 1, 2);
  return s;
}

bool validName(const std::string& n) {
  // A name may not be empty or start with a digit. The casts matter because isdigit and isalnum
  // are undefined for negative char values.
  if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) return false;
  for (char c : n) {
    // ":" is allowed for namespaces but "|" is not, so a DAG path cannot be used as a new name.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != ':') return false;
  }
  return true;
}

void renameCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  Node* node = nullptr;
  std::string wanted;
  // Two words are the old and the new name. A single word is the new name, and the first selected
  // object is renamed.
  if (objects.length() == 2) {
    node = requireNode(mhost::str(objects[0]));
    wanted = mhost::str(objects[1]);
  } else {
    MStringArray selected;
    activeSelection().getSelectionStrings(selected);
    if (!selected.length()) throw CommandError("rename: Select an object to rename or give its name.");
    node = requireNode(mhost::str(selected[0]));
    wanted = mhost::str(objects[0]);
  }
  if (!validName(wanted)) throw CommandError("rename: New name has no legitimate characters: " + wanted);
  // Default and locked nodes are refused before the scene is asked.
  if (node->isDefaultNode || node->locked)
    throw CommandError("rename: Cannot rename the locked node " + node->name());
  if (!Scene::current().renameNode(node, wanted)) throw CommandError("rename: Cannot rename " + node->name());
  if (melCurrentNode() == mhost::str(objects[0])) setMelCurrentNode(node->name());
  // Answers with the name the node has after the change, read from the node itself.
  out->setString(node->name());
}

MSyntax nodeTypeSyntax() {
  MSyntax s;
  s.addFlag("-i", "-inherited");
  s.addFlag("-api", "-apiType");
  s.setObjectType(MSyntax::kStringObjects, 1, 1);
  return s;
}

void nodeTypeCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  std::string name = mhost::str(objects[0]);
  size_t dot = name.find('.');
  // An attribute part is cut off and not checked, so "node.tx" gives the type of "node".
  Node* node = requireNode(dot == std::string::npos ? name : name.substr(0, dot));
  if (db.isFlagSet("-i")) {
    std::vector<std::string> chain;
    // Climbs from the node's class to its root and inserts at the front, so the list runs from the
    // most general type down to the node's own.
    for (const NodeClass* c = node->cls(); c; c = c->base) chain.insert(chain.begin(), c->name);
    out->kind = ScriptResult::StringArray;
    out->strings = chain;
    return;
  }
  out->setString(node->cls()->name);
}

MSyntax objExistsSyntax() {
  MSyntax s;
  s.setObjectType(MSyntax::kStringObjects, 1, 1);
  return s;
}

void objExistsCommand(const MArgDatabase& db, ScriptResult* out) {
  MStringArray objects;
  db.getObjects(objects);
  std::string name = mhost::str(objects[0]);
  bool found = false;
  // A name with a dot is tested as a plug, so it is found only if both its node and its attribute
  // path are. The message from resolvePlug is dropped, because a missing object is an answer of 0
  // here and not an error.
  if (name.find('.') != std::string::npos) {
    PlugName p;
    std::string why;
    found = resolvePlug(name, &p, &why);
  } else {
    found = findNodeNamed(name) != nullptr;
  }
  out->setInt(found ? 1 : 0);
}

// Adds the commands during static initialisation; a new command in this group needs its syntax and
// function listed here.
const bool registeredSceneCommands = [] {
  addHostCommand("createNode", createNodeSyntax, createNodeCommand);
  addHostCommand("setAttr", setAttrSyntax, setAttrCommand);
  addHostCommand("getAttr", getAttrSyntax, getAttrCommand);
  addHostCommand("addAttr", addAttrSyntax, addAttrCommand);
  addHostCommand("connectAttr", connectAttrSyntax, connectAttrCommand);
  addHostCommand("disconnectAttr", disconnectAttrSyntax, disconnectAttrCommand);
  addHostCommand("rename", renameSyntax, renameCommand);
  addHostCommand("nodeType", nodeTypeSyntax, nodeTypeCommand);
  addHostCommand("objExists", objExistsSyntax, objExistsCommand);
  return true;
}();

}  // namespace
}  // namespace mhost
