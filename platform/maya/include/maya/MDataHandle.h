#pragma once
/// A handle on one attribute instance in a node's data block, valid during one compute. Writing
/// through a handle stores the value without making anything dirty.

#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

class MMatrix;
class MFloatMatrix;
class MVector;
class MFloatVector;
class MTime;
class MAngle;
class MDistance;
class MPlug;

typedef double double2[2];
typedef double double3[3];
typedef float float2[2];
typedef float float3[3];
typedef short short2[2];
typedef short short3[3];
typedef int int2[2];
typedef int int3[3];

namespace mhost {
struct Access;
class Node;
class Attribute;
struct PlugStore;
}

class MDataHandle {
 public:
  MDataHandle();
  MDataHandle(const MDataHandle& other);
  MDataHandle& operator=(const MDataHandle& other);
  ~MDataHandle();

  MObject attribute();
  MFnData::Type type() const;
  MFnNumericData::Type numericType() const;
  bool isNumeric() const;

  bool asBool() const;
  char asChar() const;
  unsigned char asUChar() const;
  short asShort() const;
  int asInt() const;
  int asLong() const { return asInt(); }
  void* asAddr() const;
  float asFloat() const;
  double asDouble() const;
  MDistance asDistance() const;
  MAngle asAngle() const;
  MTime asTime() const;
  short2& asShort2();
  int2& asInt2();
  int2& asLong2() { return asInt2(); }
  float2& asFloat2();
  double2& asDouble2();
  short3& asShort3();
  int3& asInt3();
  int3& asLong3() { return asInt3(); }
  float3& asFloat3();
  double3& asDouble3();
  MVector& asVector();
  MFloatVector& asFloatVector();
  const MMatrix& asMatrix() const;
  const MFloatMatrix& asFloatMatrix() const;
  MString& asString();
  /// Typed data (mesh, curve, arrays, matrix data …) as an object; null when nothing is stored.
  MObject data();
  MObject asMesh() { return data(); }
  MObject asNurbsCurve() { return data(); }
  MObject asNurbsSurface() { return data(); }

  /// Handle on a child of this compound instance.
  MDataHandle child(const MObject& attribute);
  MDataHandle child(const MPlug& plug);

  void set(bool value);
  void set(char value);
  void set(short value);
  void set(int value);
  void set(float value);
  void set(double value);
  void set(const MMatrix& value);
  void set(const MFloatMatrix& value);
  void set(const MVector& value);
  void set(const MFloatVector& value);
  void set(const MDistance& value);
  void set(const MAngle& value);
  void set(const MTime& value);
  void set(short a, short b);
  void set(int a, int b);
  void set(float a, float b);
  void set(double a, double b);
  void set(short a, short b, short c);
  void set(int a, int b, int c);
  void set(float a, float b, float c);
  void set(double a, double b, double c);
  void set(const MString& value);
  MStatus set(const MObject& data);
  MStatus setMObject(const MObject& data) { return set(data); }
  void setBool(bool v) { set(v); }
  void setChar(char v) { set(v); }
  void setShort(short v) { set(v); }
  void setInt(int v) { set(v); }
  void setFloat(float v) { set(v); }
  void setDouble(double v) { set(v); }
  void setMMatrix(const MMatrix& v) { set(v); }
  void setMFloatMatrix(const MFloatMatrix& v) { set(v); }
  void setMVector(const MVector& v) { set(v); }
  void setMFloatVector(const MFloatVector& v) { set(v); }
  void setMTime(const MTime& v) { set(v); }
  void setMAngle(const MAngle& v) { set(v); }
  void setMDistance(const MDistance& v) { set(v); }
  void setString(const MString& v) { set(v); }
  void set2Float(float a, float b) { set(a, b); }
  void set2Double(double a, double b) { set(a, b); }
  void set3Float(float a, float b, float c) { set(a, b, c); }
  void set3Double(double a, double b, double c) { set(a, b, c); }
  void set3Int(int a, int b, int c) { set(a, b, c); }
  MStatus copy(const MDataHandle& source);
  void setClean();

 private:
  friend struct mhost::Access;
  friend class MDataBlock;
  friend class MArrayDataHandle;
  friend class MArrayDataBuilder;
  MDataHandle(mhost::Node* node, const mhost::Attribute* attribute, mhost::PlugStore* store);
  mhost::PlugStore* hostStore() const { return store_; }
  const mhost::Attribute* hostAttribute() const { return attr_; }

  double number() const;
  double childNumber(int i) const;
  void setNumber(double value);
  void setChildren(const double* values, int count);

  mhost::Node* node_ = nullptr;
  const mhost::Attribute* attr_ = nullptr;
  mhost::PlugStore* store_ = nullptr;
  // Scratch for the reference-returning readers; valid while the handle lives.
  struct Scratch;
  Scratch* scratch_ = nullptr;
  Scratch& scratch() const;
};
