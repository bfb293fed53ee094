/*
 * Holds a PlugRef together with two shared pointers and offers typed access to the value it
 * addresses. Stepping into an array or compound gives another MPlug, so calls chain from array to
 * element to child. The inline overloads only forward: the context forms drop their context, named
 * setters such as setInt go to the setValue overload of their parameter type, and setValue on an
 * MObject, MTime, MAngle or MDistance goes to the matching setMObject, setMTime, setMAngle or
 * setMDistance.
 */
#pragma once
/// A plug: one attribute of one node, down to an element of an array or a child of a compound.
/// Reading a plug brings it up to date first (the host pulls connected sources and runs compute
/// for dirty outputs); writing it makes what it affects dirty. A null plug reads 0, false or ""
/// and writes nothing.

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <mayahost/PlugRef.h>
#include <mayahost/Value.h>

#include <memory>

// Forward declarations are enough for the references and return types below. MPlugArray.h includes
// this header, so including it back here would make a cycle.
class MPlugArray;
class MIntArray;
class MTime;
class MAngle;
class MDistance;
class MDGContext;

namespace mhost {
struct Access;
}

class MPlug {
 public:
  MPlug() = default;
  MPlug(const MObject& node, const MObject& attribute);

  bool isNull(MStatus* status = nullptr) const;
  MObject node(MStatus* status = nullptr) const;
  MObject attribute(MStatus* status = nullptr) const;
  /// "node.attribute[i].child" with long attribute names.
  MString name(MStatus* status = nullptr) const;
  // The status pointer comes after six flags. Passed earlier it would convert silently to bool:
  // partialName(&status) turns includeNodeName on and leaves the status unset.
  MString partialName(bool includeNodeName = false, bool includeNonMandatoryIndices = false,
                      bool includeInstancedIndices = false, bool useAlias = false,
                      bool useFullAttributePath = false, bool useLongNames = false,
                      MStatus* status = nullptr) const;
  MString info(MStatus* status = nullptr) const { return name(status); }

  bool isArray(MStatus* status = nullptr) const;
  bool isElement(MStatus* status = nullptr) const;
  bool isCompound(MStatus* status = nullptr) const;
  bool isChild(MStatus* status = nullptr) const;
  bool isDynamic(MStatus* status = nullptr) const;
  bool isKeyable(MStatus* status = nullptr) const;
  bool isLocked(MStatus* status = nullptr) const;
  void setLocked(bool locked, MStatus* status = nullptr);
  bool isNetworked(MStatus* status = nullptr) const;
  bool isConnected(MStatus* status = nullptr) const;
  bool isSource(MStatus* status = nullptr) const;
  bool isDestination(MStatus* status = nullptr) const;

  // Arrays.
  unsigned int numElements(MStatus* status = nullptr) const;
  unsigned int evaluateNumElements(MStatus* status = nullptr) const;
  /// The element with this logical index; it is made when it is written.
  MPlug elementByLogicalIndex(unsigned int logicalIndex, MStatus* status = nullptr) const;
  /// The i-th existing element in ascending logical order.
  MPlug elementByPhysicalIndex(unsigned int physicalIndex, MStatus* status = nullptr) const;
  unsigned int logicalIndex(MStatus* status = nullptr) const;
  int getExistingArrayAttributeIndices(MIntArray& indices, MStatus* status = nullptr) const;
  MPlug array(MStatus* status = nullptr) const;
  // The index is physical, not logical. With existing elements at logical indices 2 and 7, plug[0]
  // is element 2 and plug[1] is element 7, while elementByLogicalIndex(1) addresses a different
  // element. No status is passed on, so use the named method where a failure matters.
  MPlug operator[](unsigned int physicalIndex) const { return elementByPhysicalIndex(physicalIndex); }
  MStatus selectAncestorLogicalIndex(unsigned int index, const MObject& attribute = MObject::kNullObj);

  // Compounds.
  unsigned int numChildren(MStatus* status = nullptr) const;
  MPlug child(unsigned int index, MStatus* status = nullptr) const;
  MPlug child(const MObject& attribute, MStatus* status = nullptr) const;
  MPlug parent(MStatus* status = nullptr) const;
  unsigned int numConnectedChildren(MStatus* status = nullptr) const;

  // Connections.
  bool connectedTo(MPlugArray& array, bool asDst, bool asSrc, MStatus* status = nullptr) const;
  // An attribute takes at most one incoming connection, so one plug is enough here; an output can
  // feed many, so destinations() fills an array.
  MPlug source(MStatus* status = nullptr) const;
  bool destinations(MPlugArray& array, MStatus* status = nullptr) const;

  // Reading.
  MStatus getValue(bool& value) const;
  // The variable's type picks the overload. A non-const reference allows no numeric conversion, so
  // an unsigned int, for example, does not compile here.
  MStatus getValue(char& value) const;
  MStatus getValue(short& value) const;
  MStatus getValue(int& value) const;
  MStatus getValue(float& value) const;
  MStatus getValue(double& value) const;
  MStatus getValue(MString& value) const;
  MStatus getValue(MObject& value) const;
  MStatus getValue(MTime& value) const;
  MStatus getValue(MAngle& value) const;
  MStatus getValue(MDistance& value) const;
  // The context is unnamed and ignored, so the result is that of getValue(value). Only bool and
  // double have this form.
  MStatus getValue(bool& value, const MDGContext&) const { return getValue(value); }
  MStatus getValue(double& value, const MDGContext&) const { return getValue(value); }
  bool asBool(MStatus* status = nullptr) const;
  char asChar(MStatus* status = nullptr) const;
  short asShort(MStatus* status = nullptr) const;
  int asInt(MStatus* status = nullptr) const;
  float asFloat(MStatus* status = nullptr) const;
  double asDouble(MStatus* status = nullptr) const;
  MString asString(MStatus* status = nullptr) const;
  MObject asMObject(MStatus* status = nullptr) const;
  MTime asMTime(MStatus* status = nullptr) const;
  MAngle asMAngle(MStatus* status = nullptr) const;
  MDistance asMDistance(MStatus* status = nullptr) const;
  // The context-first forms, the only ones older hosts have (this host has the normal context only).
  bool asBool(const MDGContext&, MStatus* status = nullptr) const { return asBool(status); }
  // The status pointer is passed through, so failures are reported as in the form without a
  // context.
  char asChar(const MDGContext&, MStatus* status = nullptr) const { return asChar(status); }
  short asShort(const MDGContext&, MStatus* status = nullptr) const { return asShort(status); }
  int asInt(const MDGContext&, MStatus* status = nullptr) const { return asInt(status); }
  float asFloat(const MDGContext&, MStatus* status = nullptr) const { return asFloat(status); }
  double asDouble(const MDGContext&, MStatus* status = nullptr) const { return asDouble(status); }
  MString asString(const MDGContext&, MStatus* status = nullptr) const { return asString(status); }
  MObject asMObject(const MDGContext&, MStatus* status = nullptr) const { return asMObject(status); }

  // Writing.
  MStatus setValue(bool value);
  MStatus setValue(char value);
  MStatus setValue(short value);
  MStatus setValue(int value);
  MStatus setValue(float value);
  MStatus setValue(double value);
  MStatus setValue(const MString& value);
  // Needed for string literals: without it, setValue("abc") would choose the bool overload,
  // because pointer to bool is a built-in conversion and ranks ahead of building an MString.
  MStatus setValue(const char* value);
  // These four overloads take non-const references, so a const object or a temporary cannot bind
  // to them; setMObject and its siblings take const references and accept both.
  MStatus setValue(MObject& value) { return setMObject(value); }
  MStatus setValue(MTime& value) { return setMTime(value); }
  MStatus setValue(MAngle& value) { return setMAngle(value); }
  MStatus setValue(MDistance& value) { return setMDistance(value); }
  // The named setters convert the argument before the overload is chosen. setShort(5) writes a
  // short, whereas setValue(5) would write an int.
  MStatus setBool(bool value) { return setValue(value); }
  MStatus setChar(char value) { return setValue(value); }
  MStatus setShort(short value) { return setValue(value); }
  MStatus setInt(int value) { return setValue(value); }
  MStatus setFloat(float value) { return setValue(value); }
  MStatus setDouble(double value) { return setValue(value); }
  MStatus setString(const MString& value) { return setValue(value); }
  MStatus setMObject(const MObject& value);
  MStatus setMTime(const MTime& value);
  MStatus setMAngle(const MAngle& value);
  MStatus setMDistance(const MDistance& value);

  /// Same node, attribute and indices.
  bool operator==(const MPlug& other) const;
  bool operator!=(const MPlug& other) const { return !(*this == other); }
  /// True when the plug's attribute is `attribute`, whatever the indices.
  bool operator==(const MObject& attribute) const;
  // Compares the attribute alone, so elements 0 and 3 of one array both equal that array's
  // attribute although the two plugs differ from each other.
  bool operator!=(const MObject& attribute) const { return !(*this == attribute); }

 private:
  friend struct mhost::Access;
  // Private and explicit, so a PlugRef never turns into a plug by implicit conversion, and outside
  // this class only mhost::Access can build one this way.
  explicit MPlug(const mhost::PlugRef& ref);
  // Refers to the member itself, so the result must not outlive the plug.
  const mhost::PlugRef& ref() const { return ref_; }

  MStatus write(const mhost::Value& value);
  const mhost::Value* read(MStatus* status) const;
  double readNumber(MStatus* status) const;

  mhost::PlugRef ref_;
  std::shared_ptr<mhost::Object> keep_;  ///< keeps the node record alive while the plug exists
  // A second shared owner beside keep_. Copying a plug copies both pointers, so each copy keeps
  // the objects alive by itself; both are empty in a default plug.
  std::shared_ptr<mhost::Object> keepAttr_;
};
