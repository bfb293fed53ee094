/*
 * Makes host attributes from a table of rows and checks tables and nodes against each other. A
 * compound's row comes after the rows of its children, and AttrTable::parents recovers the tree
 * from that order. createAttributes and addDynamicAttributes share makeAttributes, which creates,
 * sets up and adds the rows in table order; they differ in whether a node type or a single node
 * receives them. tableProblems examines a table by itself, while compareWithTable describes in
 * text how an existing node departs from it. Creation and comparison rest on the same helpers that
 * sort row types into kinds, so a new type has to be known to them.
 */
#include "core/AttributeTable.h"

#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPxNode.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

namespace throng {
namespace {

bool has(const AttrRow& row, unsigned flag) {
  return (row.flags & flag) != 0;
}

bool isNumericCompound(AttrType type) {
  return type == AttrType::Float3 || type == AttrType::Double3;
}

// How many rows above a compound row are its children (0 for other rows).
int childCount(const AttrRow& row) {
  // A triple's three children follow from its type; the row's own count matters for Compound rows
  // alone.
  if (isNumericCompound(row.type)) return 3;
  return row.type == AttrType::Compound ? row.children : 0;
}

// The numeric kind of a number row; kInvalid for other rows.
MFnNumericData::Type numericKind(AttrType type) {
  // Callers use kInvalid as the test for "not a number row". The triples have a kind here too, so
  // code that means single numbers has to rule them out with isNumericCompound.
  switch (type) {
    case AttrType::Bool:
      return MFnNumericData::kBoolean;
    case AttrType::Byte:
      return MFnNumericData::kByte;
    case AttrType::Short:
      return MFnNumericData::kShort;
    case AttrType::Int:
      return MFnNumericData::kInt;
    case AttrType::Float:
      return MFnNumericData::kFloat;
    case AttrType::Double:
      return MFnNumericData::kDouble;
    case AttrType::Float3:
      return MFnNumericData::k3Float;
    case AttrType::Double3:
      return MFnNumericData::k3Double;
    default:
      return MFnNumericData::kInvalid;
  }
}

// The data kind of a typed row; kInvalid for other rows.
MFnData::Type dataKind(AttrType type) {
  switch (type) {
    case AttrType::String:
      return MFnData::kString;
    case AttrType::Mesh:
      return MFnData::kMesh;
    case AttrType::NurbsCurve:
      return MFnData::kNurbsCurve;
    case AttrType::NurbsSurface:
      return MFnData::kNurbsSurface;
    case AttrType::IntArrayData:
      return MFnData::kIntArray;
    case AttrType::DoubleArrayData:
      return MFnData::kDoubleArray;
    case AttrType::PointArrayData:
      return MFnData::kPointArray;
    case AttrType::VectorArrayData:
      return MFnData::kVectorArray;
    case AttrType::StringArrayData:
      return MFnData::kStringArray;
    default:
      return MFnData::kInvalid;
  }
}

// The host's unit kind of a time, angle or distance row. For other rows kInvalid sends the caller
// on to its next case.
MFnUnitAttribute::Type unitKind(AttrType type) {
  switch (type) {
    case AttrType::Time:
      return MFnUnitAttribute::kTime;
    case AttrType::Angle:
      return MFnUnitAttribute::kAngle;
    case AttrType::Distance:
      return MFnUnitAttribute::kDistance;
    default:
      return MFnUnitAttribute::kInvalid;
  }
}

// The fields of an enumeration row in the host's "a:b=5:c" form: a value is given after "=", else
// it follows the previous field's.
std::vector<std::pair<std::string, short>> enumFields(const char* text) {
  // "a:b=5:c" yields a as 0, b as 5 and c as 6. A null text yields no fields.
  std::vector<std::pair<std::string, short>> fields;
  if (!text) return fields;
  std::string all(text);
  short next = 0;
  size_t start = 0;
  // The comparison includes the end so that the last item is handled like the others. After it,
  // start is one past the size and the loop stops; a trailing colon merely yields one more empty
  // item.
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string item = all.substr(start, end - start);
    // An empty item uses up no number: "a::c" gives a as 0 and c as 1.
    if (!item.empty()) {
      size_t eq = item.find('=');
      short value = next;
      if (eq != std::string::npos) {
        // Reads the digits behind the "="; text that is no number counts as 0.
        value = static_cast<short>(std::atoi(item.c_str() + eq + 1));
        item.resize(eq);
      }
      fields.emplace_back(item, value);
      next = static_cast<short>(value + 1);
    }
    start = end + 1;
  }
  return fields;
}

// The node type's attributes in the order the host lists them: each added row, followed by the
// descendants that its adding brings along (those not added before).
std::vector<int> addOrder(const AttrTable& table, const std::vector<int>& parentOf) {
  std::vector<std::vector<int>> childrenOf(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    if (parentOf[i] >= 0) childrenOf[static_cast<size_t>(parentOf[i])].push_back(static_cast<int>(i));
  }
  std::vector<int> order;
  std::vector<char> listed(table.size(), 0);
  std::vector<int> stack;
  for (size_t i = 0; i < table.size(); ++i) {
    // A child row does not start a listing of its own, since its compound brings it along, unless
    // it is added alone.
    if (parentOf[i] >= 0 && !has(table[i], kAddedAlone)) continue;
    stack.push_back(static_cast<int>(i));
    while (!stack.empty()) {
      int r = stack.back();
      stack.pop_back();
      // A child added alone was listed before its compound, as children stand earlier in the
      // table. With rows x, y, z and their compound pos, the order is pos, x, y, z; with x added
      // alone it is x, pos, y, z.
      if (listed[static_cast<size_t>(r)]) continue;
      listed[static_cast<size_t>(r)] = 1;
      order.push_back(r);
      const std::vector<int>& kids = childrenOf[static_cast<size_t>(r)];
      // Pushed in reverse so that the first child is popped first and siblings keep their table
      // order.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
  }
  return order;
}

// Creates the attribute of one row without its flags or limits. `made` holds the attributes of the
// earlier rows and `kids` the indexes of this row's children in it, so the children must have been
// created before.
MObject createOne(const AttrRow& row, const std::vector<MObject>& made, const std::vector<int>& kids,
                  MStatus* status) {
  const MString longName(row.longName);
  const MString shortName(row.shortName ? row.shortName : "");
  // Has to come before the number case, which would accept the triples as well and pass over the
  // children made from the table's own rows.
  if (isNumericCompound(row.type)) {
    MFnNumericAttribute fn;
    return fn.create(longName, shortName, made[static_cast<size_t>(kids[0])],
                     made[static_cast<size_t>(kids[1])], made[static_cast<size_t>(kids[2])], status);
  }
  if (numericKind(row.type) != MFnNumericData::kInvalid) {
    MFnNumericAttribute fn;
    return fn.create(longName, shortName, numericKind(row.type), row.defaultValue, status);
  }
  // Handled ahead of the other typed rows, because the general case below would drop the default
  // text.
  if (row.type == AttrType::String) {
    MFnTypedAttribute fn;
    if (!row.text || !*row.text) return fn.create(longName, shortName, MFnData::kString, status);
    // The host takes a string default as a data object, so the text is wrapped in one first.
    // Without text the attribute is created with no default at all.
    MFnStringData data;
    MObject text = data.create(MString(row.text));
    return fn.create(longName, shortName, MFnData::kString, text, status);
  }
  if (dataKind(row.type) != MFnData::kInvalid) {
    MFnTypedAttribute fn;
    return fn.create(longName, shortName, dataKind(row.type), status);
  }
  if (unitKind(row.type) != MFnUnitAttribute::kInvalid) {
    MFnUnitAttribute fn;
    return fn.create(longName, shortName, unitKind(row.type), row.defaultValue, status);
  }
  switch (row.type) {
    case AttrType::Enum: {
      MFnEnumAttribute fn;
      // The default is a field's value, not its position: with "a:b=5:c" a default of 5 selects b.
      MObject a = fn.create(longName, shortName, static_cast<short>(row.defaultValue), status);
      for (const auto& field : enumFields(row.text)) fn.addField(MString(field.first.c_str()), field.second);
      return a;
    }
    case AttrType::Compound: {
      MFnCompoundAttribute fn;
      MObject a = fn.create(longName, shortName, status);
      // Children join in table order, which is also the order addOrder expects of them.
      for (int k : kids) fn.addChild(made[static_cast<size_t>(k)]);
      return a;
    }
    case AttrType::Matrix:
    case AttrType::FloatMatrix: {
      MFnMatrixAttribute fn;
      return fn.create(
          longName, shortName,
          row.type == AttrType::Matrix ? MFnMatrixAttribute::kDouble : MFnMatrixAttribute::kFloat, status);
    }
    case AttrType::Message: {
      MFnMessageAttribute fn;
      return fn.create(longName, shortName, status);
    }
    default:
      // A type that no case above handles gives a null attribute and an error, and makeAttributes
      // then passes over the row.
      if (status) *status = MS::kInvalidParameter;
      return MObject();
  }
}

MStatus applySettings(const AttrRow& row, const MObject& attribute) {
  MFnAttribute fn(attribute);
  MStatus s = MS::kSuccess;
  // Remembers the first failure and lets the remaining settings be tried.
  auto keep = [&s](MStatus step) {
    if (s && !step) s = step;
  };
  // These flags are set both ways, so the host's own defaults do not show through. The negative
  // ones are inverted: a row without flags is storable, writable, readable and connectable.
  keep(fn.setHidden(has(row, kHidden)));
  keep(fn.setStorable(!has(row, kNotStored)));
  keep(fn.setArray(has(row, kArray)));
  keep(fn.setChannelBox(has(row, kChannelBox)));
  keep(fn.setKeyable(has(row, kKeyable)));
  keep(fn.setWritable(!has(row, kNotWritable)));
  keep(fn.setReadable(!has(row, kNotReadable)));
  keep(fn.setConnectable(!has(row, kNotConnectable)));
  // Only ever switched on; a row without the flag leaves the host's setting as it is.
  if (has(row, kArrayBuilder)) keep(fn.setUsesArrayDataBuilder(true));
  if (!has(row, kMin) && !has(row, kMax)) return s;
  // Time, angle and distance attributes take their limits through a function set of their own.
  if (unitKind(row.type) != MFnUnitAttribute::kInvalid) {
    MFnUnitAttribute unit(attribute);
    if (has(row, kMin)) keep(unit.setMin(row.minValue));
    if (has(row, kMax)) keep(unit.setMax(row.maxValue));
  } else {
    MFnNumericAttribute number(attribute);
    if (has(row, kMin)) keep(number.setMin(row.minValue));
    if (has(row, kMax)) keep(number.setMax(row.maxValue));
  }
  return s;
}

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string number(double v) {
  char buffer[64];
  // Six significant digits keep the messages short: a float 0.1 prints as 0.1. Two values that
  // differ further on print alike although sameNumber told them apart.
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

bool sameNumber(double expected, double actual, AttrType type) {
  if (type == AttrType::Float || type == AttrType::Float3) {
    // A float attribute holds the table's double rounded to float. 0.1 read back from it differs
    // from the double 0.1, so both sides are rounded before they are compared.
    return static_cast<float>(expected) == static_cast<float>(actual);
  }
  return expected == actual;
}

// What kind of attribute the row asks for, in words, and whether `attribute` is one.
bool kindMatches(const AttrRow& row, const MObject& attribute, std::string* wanted) {
  // Each path fills `wanted`, also when the kind matches. The cases follow the order of createOne,
  // so a row is judged by the same classification that made it.
  MFn::Type api = attribute.apiType();
  if (isNumericCompound(row.type)) {
    *wanted = row.type == AttrType::Float3 ? "three floats" : "three doubles";
    return api == (row.type == AttrType::Float3 ? MFn::kAttribute3Float : MFn::kAttribute3Double);
  }
  if (numericKind(row.type) != MFnNumericData::kInvalid) {
    *wanted = "number type " + std::to_string(static_cast<int>(numericKind(row.type)));
    // The function set is tested first, because the number type has meaning only for a numeric
    // attribute.
    if (!attribute.hasFn(MFn::kNumericAttribute)) return false;
    return MFnNumericAttribute(attribute).unitType() == numericKind(row.type);
  }
  if (dataKind(row.type) != MFnData::kInvalid) {
    *wanted = "data type " + std::to_string(static_cast<int>(dataKind(row.type)));
    return api == MFn::kTypedAttribute && MFnTypedAttribute(attribute).attrType() == dataKind(row.type);
  }
  if (unitKind(row.type) != MFnUnitAttribute::kInvalid) {
    *wanted = "unit type " + std::to_string(static_cast<int>(unitKind(row.type)));
    return attribute.hasFn(MFn::kUnitAttribute) &&
           MFnUnitAttribute(attribute).unitType() == unitKind(row.type);
  }
  switch (row.type) {
    case AttrType::Enum:
      *wanted = "an enumeration";
      return api == MFn::kEnumAttribute;
    case AttrType::Compound:
      *wanted = "a compound";
      return api == MFn::kCompoundAttribute;
    case AttrType::Matrix:
    case AttrType::FloatMatrix:
      *wanted = "a matrix";
      return attribute.hasFn(MFn::kMatrixAttribute);
    case AttrType::Message:
      *wanted = "a message";
      return api == MFn::kMessageAttribute;
    default:
      *wanted = "a known type";
      return false;
  }
}

void compareDefault(const AttrRow& row, const MObject& attribute, std::vector<std::string>* out) {
  const std::string name = row.longName;
  // A triple has no single default to compare; its three child rows are compared as rows of their
  // own. Unit and other typed rows get no default check here.
  if (numericKind(row.type) != MFnNumericData::kInvalid && !isNumericCompound(row.type)) {
    double actual = 0;
    MFnNumericAttribute(attribute).getDefault(actual);
    if (!sameNumber(row.defaultValue, actual, row.type)) {
      out->push_back(name + ": default " + number(actual) + ", table " + number(row.defaultValue));
    }
  } else if (row.type == AttrType::Enum) {
    short actual = 0;
    MFnEnumAttribute(attribute).getDefault(actual);
    if (actual != static_cast<short>(row.defaultValue)) {
      out->push_back(name + ": default " + std::to_string(actual) + ", table " + number(row.defaultValue));
    }
  } else if (row.type == AttrType::String) {
    MObject data;
    MFnTypedAttribute(attribute).getDefault(data);
    // A null data object means that no default was given. It counts as empty text and so agrees
    // with a row whose text is null or empty.
    std::string actual = data.isNull() ? std::string() : MFnStringData(data).string().asChar();
    std::string expected = row.text ? row.text : "";
    if (actual != expected)
      out->push_back(name + ": default " + quoted(actual) + ", table " + quoted(expected));
  }
}

void compareFlags(const AttrRow& row, const MObject& attribute, std::vector<std::string>* out) {
  MFnAttribute fn(attribute);
  // The table's negative flags are turned into positive words here, so both sides read alike: "not
  // keyable, table says keyable".
  const struct {
    const char* what;
    bool actual;
    bool expected;
  } flags[] = {
      {"hidden", fn.isHidden(), has(row, kHidden)},
      {"storable", fn.isStorable(), !has(row, kNotStored)},
      {"array", fn.isArray(), has(row, kArray)},
      {"in the channel box", fn.isChannelBoxFlagSet(), has(row, kChannelBox)},
      {"keyable", fn.isKeyable(), has(row, kKeyable)},
      {"writable", fn.isWritable(), !has(row, kNotWritable)},
      {"readable", fn.isReadable(), !has(row, kNotReadable)},
      {"connectable", fn.isConnectable(), !has(row, kNotConnectable)},
  };
  for (const auto& f : flags) {
    if (f.actual != f.expected) {
      out->push_back(std::string(row.longName) + ": " + (f.actual ? "" : "not ") + f.what + ", table says " +
                     (f.expected ? "" : "not ") + f.what);
    }
  }
}

void compareLimits(const AttrRow& row, const MObject& attribute, std::vector<std::string>* out) {
  // Unit rows stop here: only limits of numeric rows are compared.
  if (numericKind(row.type) == MFnNumericData::kInvalid) return;
  MFnNumericAttribute fn(attribute);
  const std::string name = row.longName;
  const struct {
    const char* what;
    unsigned flag;
    bool present;
    double expected;
    bool isMin;
  } limits[] = {{"minimum", kMin, fn.hasMin(), row.minValue, true},
                {"maximum", kMax, fn.hasMax(), row.maxValue, false}};
  for (const auto& l : limits) {
    // When only one side has the limit there are no two values to compare, so its presence alone
    // is reported.
    if (l.present != has(row, l.flag)) {
      out->push_back(name + ": " + (l.present ? "has a " : "has no ") + l.what);
      continue;
    }
    if (!l.present) continue;
    double actual = 0;
    if (l.isMin) {
      fn.getMin(actual);
    } else {
      fn.getMax(actual);
    }
    if (!sameNumber(l.expected, actual, row.type)) {
      out->push_back(name + ": " + l.what + " " + number(actual) + ", table " + number(l.expected));
    }
  }
}

void compareFields(const AttrRow& row, const MObject& attribute, std::vector<std::string>* out) {
  if (row.type != AttrType::Enum) return;
  MFnEnumAttribute fn(attribute);
  // Looks up each of the table's fields by its value and compares the name. Fields that the node
  // has beyond the table's are not reported.
  for (const auto& field : enumFields(row.text)) {
    MStatus s;
    std::string actual = fn.fieldName(field.second, &s).asChar();
    if (!s || actual != field.first) {
      out->push_back(std::string(row.longName) + ": field " + std::to_string(field.second) + " is " +
                     quoted(actual) + ", table " + quoted(field.first));
    }
  }
}

}  // namespace

// Compares long names only; the first match wins and -1 means none.
int AttrTable::indexOf(const std::string& longName) const {
  for (size_t i = 0; i < count_; ++i) {
    if (longName == rows_[i].longName) return static_cast<int>(i);
  }
  return -1;
}

// Works as a stack: each compound takes its children from the end of the open rows and then
// becomes open itself. For x, y, z, a Float3 and a further row, the first three get parent 3, and
// the last two stay at -1 as top-level rows.
bool AttrTable::parents(std::vector<int>* parentOfRow) const {
  parentOfRow->assign(count_, -1);
  std::vector<int> open;  // rows made but not yet taken by a compound
  for (size_t i = 0; i < count_; ++i) {
    size_t n = static_cast<size_t>(childCount(rows_[i]));
    // Must precede the subtraction below, which would wrap around if fewer rows were open than the
    // compound needs. A Compound without children is refused too. On false the output is filled
    // only in part.
    if (n > open.size() || (rows_[i].type == AttrType::Compound && n == 0)) return false;
    for (size_t k = open.size() - n; k < open.size(); ++k)
      (*parentOfRow)[static_cast<size_t>(open[k])] = static_cast<int>(i);
    open.resize(open.size() - n);
    open.push_back(static_cast<int>(i));
  }
  return true;
}

namespace {

// Creates the rows in order and hands each row that is added by itself to `add`.
template <typename Add>
MStatus makeAttributes(const AttrTable& table, MObject* handles, Add add) {
  std::vector<int> parentOf;
  // Checked before anything is created, so a table with broken nesting adds no attribute.
  if (!table.parents(&parentOf)) return MS::kInvalidParameter;
  std::vector<std::vector<int>> childrenOf(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    if (parentOf[i] >= 0) childrenOf[static_cast<size_t>(parentOf[i])].push_back(static_cast<int>(i));
  }
  std::vector<MObject> made(table.size());
  MStatus result = MS::kSuccess;
  auto keep = [&result](MStatus step) {
    // The first error is the one returned, though later rows are still made.
    if (result && !step) result = step;
  };
  for (size_t i = 0; i < table.size(); ++i) {
    const AttrRow& row = table[i];
    MStatus s;
    made[i] = createOne(row, made, childrenOf[i], &s);
    keep(s);
    if (made[i].isNull()) {
      // Makes a null attribute count as a failure even if the host reported success. An error
      // already kept is not replaced, and the row's entry in `handles` stays untouched.
      keep(MS::kFailure);
      continue;
    }
    keep(applySettings(row, made[i]));
    // A compound brings its children along when it is added, so they are passed over here. A child
    // marked kAddedAlone is added by itself, before its compound exists.
    if (parentOf[i] < 0 || has(row, kAddedAlone)) keep(add(made[i]));
    if (handles) handles[i] = made[i];
  }
  return result;
}

}  // namespace

// The host accepts this way of adding only while a node type is being initialised.
MStatus createAttributes(const AttrTable& table, MObject* handles) {
  return makeAttributes(table, handles, [](const MObject& a) { return MPxNode::addAttribute(a); });
}

MStatus addDynamicAttributes(const MObject& node, const AttrTable& table, MObject* handles) {
  MStatus status;
  MFnDependencyNode fn(node, &status);
  // A node that cannot take the function set ends the call before any attribute is made.
  if (!status) return status;
  return makeAttributes(table, handles, [&fn](const MObject& a) { return fn.addAttribute(a); });
}

// Makes a change of `source` mark each target for recomputing. The attributes must have been added
// to the type before this. It stops at the first failure, and the pairs declared until then stay
// declared.
MStatus declareAffects(const MObject& source, const MObject* targets, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    MStatus s = MPxNode::attributeAffects(source, targets[i]);
    if (!s) return s;
  }
  return MS::kSuccess;
}

std::vector<std::string> tableProblems(const AttrTable& table) {
  std::vector<std::string> problems;
  std::map<std::string, size_t> owner;
  for (size_t i = 0; i < table.size(); ++i) {
    const AttrRow& row = table[i];
    // A set, so that a row whose short name equals its long one does not clash with itself. Long
    // and short names share one map, because either may be used to address an attribute.
    std::set<std::string> names{row.longName};
    if (row.shortName && *row.shortName) names.insert(row.shortName);
    for (const std::string& n : names) {
      // An existing entry is not replaced, so the message names the first row that took the name.
      auto found = owner.emplace(n, i);
      if (!found.second) {
        problems.push_back("name " + quoted(n) + " of " + row.longName + " is taken by " +
                           table[found.first->second].longName);
      }
    }
    if (row.type == AttrType::Enum && enumFields(row.text).empty()) {
      problems.push_back(std::string(row.longName) + ": an enumeration without fields");
    }
  }
  std::vector<int> parentOf;
  if (!table.parents(&parentOf)) {
    problems.push_back("a compound lacks the rows of its children");
    // The checks below need each row's parent, which is not known for such a table.
    return problems;
  }
  for (size_t i = 0; i < table.size(); ++i) {
    const AttrRow& row = table[i];
    if (has(row, kAddedAlone) && parentOf[i] < 0) {
      problems.push_back(std::string(row.longName) + ": added alone but no compound's child");
    }
    if (parentOf[i] < 0) continue;
    const AttrRow& parent = table[static_cast<size_t>(parentOf[i])];
    AttrType single = parent.type == AttrType::Float3 ? AttrType::Float : AttrType::Double;
    // The children of a triple must be single numbers of its own kind: Float under Float3, Double
    // under Double3. A plain compound takes children of other types.
    if (isNumericCompound(parent.type) && row.type != single) {
      problems.push_back(std::string(row.longName) + ": a child of " + parent.longName +
                         " of another number type");
    }
  }
  return problems;
}

// An empty result means that no difference was found. Rows are checked one by one first, then the
// order in which the attributes were added.
std::vector<std::string> compareWithTable(const MObject& node, const AttrTable& table) {
  std::vector<std::string> out;
  MFnDependencyNode fn(node);
  std::vector<int> parentOf;
  if (!table.parents(&parentOf)) return {"the table's compounds lack the rows of their children"};
  for (size_t i = 0; i < table.size(); ++i) {
    const AttrRow& row = table[i];
    const std::string name = row.longName;
    MObject attribute = fn.attribute(MString(row.longName));
    if (attribute.isNull()) {
      out.push_back(name + ": missing");
      continue;
    }
    MFnAttribute attr(attribute);
    std::string shortName = row.shortName ? row.shortName : "";
    if (attr.shortName().asChar() != shortName) {
      out.push_back(name + ": short name " + quoted(attr.shortName().asChar()) + ", table " +
                    quoted(shortName));
    }
    std::string wanted;
    if (!kindMatches(row, attribute, &wanted)) {
      out.push_back(name + ": not " + wanted);
      // The comparisons below choose their function set by the row's type, so they make sense only
      // for an attribute of that kind.
      continue;
    }
    compareDefault(row, attribute, &out);
    compareFlags(row, attribute, &out);
    compareLimits(row, attribute, &out);
    compareFields(row, attribute, &out);
    // A top-level attribute has no parent on either side, which both show as empty text.
    std::string parent = attr.parent().isNull() ? std::string() : MFnAttribute(attr.parent()).name().asChar();
    std::string expectedParent =
        parentOf[i] < 0 ? std::string() : table[static_cast<size_t>(parentOf[i])].longName;
    if (parent != expectedParent) {
      out.push_back(name + ": child of " + quoted(parent) + ", table " + quoted(expectedParent));
    }
  }
  // The type's own attributes come last, in the order in which it added them.
  std::vector<int> order = addOrder(table, parentOf);
  unsigned int total = fn.attributeCount();
  // Guards the unsigned subtraction below, which would wrap around if the node had fewer
  // attributes than the table lists.
  if (total < order.size()) {
    out.push_back("the node has " + std::to_string(total) + " attributes, the table " +
                  std::to_string(order.size()));
    return out;
  }
  // With 30 attributes on the node and 4 in the order, the type's own begin at index 26; what
  // comes before them is not compared.
  unsigned int first = total - static_cast<unsigned int>(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    std::string actual = MFnAttribute(fn.attribute(first + static_cast<unsigned int>(k))).name().asChar();
    std::string expected = table[static_cast<size_t>(order[k])].longName;
    if (actual != expected) {
      out.push_back("attribute " + std::to_string(k) + " of the type is " + quoted(actual) + ", table " +
                    quoted(expected));
      // One attribute out of place shifts those after it, so only the first difference is
      // reported.
      break;
    }
  }
  return out;
}

}  // namespace throng
