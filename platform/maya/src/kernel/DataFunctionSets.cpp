/*
 * Gives Maya's data function sets their behaviour over mhost payload objects. A constructor
 * attaches a set to an existing object, while create() makes a fresh payload, keeps its handle in
 * object_ and returns it. Readers and setters find the payload again through held() on each call,
 * so object_ is the state that ties calls on one set together. A null lookup becomes
 * kInvalidParameter in a constructor and kFailure, or a default value, elsewhere.
 */
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnStringArrayData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnVectorArrayData.h>
#include <mayahost/DataTypes.h>
#include <mayahost/StatusOut.h>
#include <mayahost/Strings.h>

namespace {

// Shared body of the one-value data function sets.
template <class D>
D* held(const MObject& object, int dataType) {
  // D and dataType travel as a pair and must describe the same payload. Callers test the result
  // for null before touching it, so null is how a mismatch reaches them.
  return mhost::dataAs<D>(object, dataType);
}

}  // namespace

// Generates the members for one array type, so the array sets behave alike. The constructor keeps
// the object even if its type check fails; later calls then fail through their own lookup. An
// index past the end gives Element(): with three elements, operator[](3) finds 3 < 3 false and
// returns the default. On failure copyTo leaves out untouched, whereas array() returns an empty
// array and length() returns 0, so status is needed to tell an empty array from a failed lookup.
#define MHOST_ARRAY_DATA_SET(FnClass, DataClass, DataTypeCode, ArrayClass, Element)                  \
  FnClass::FnClass(const MObject& object, MStatus* status) {                                         \
    object_ = object;                                                                                \
    setStatus(status, held<DataClass>(object, DataTypeCode) ? MS::kSuccess : MS::kInvalidParameter); \
  }                                                                                                  \
  MObject FnClass::create(const ArrayClass& values, MStatus* status) {                               \
    object_ = mhost::objectHandle(std::make_shared<DataClass>(values));                              \
    setStatus(status, MS::kSuccess);                                                                 \
    return object_;                                                                                  \
  }                                                                                                  \
  MObject FnClass::create(MStatus* status) {                                                         \
    return create(ArrayClass(), status);                                                             \
  }                                                                                                  \
  unsigned int FnClass::length(MStatus* status) const {                                              \
    DataClass* d = held<DataClass>(object_, DataTypeCode);                                           \
    setStatus(status, d ? MS::kSuccess : MS::kFailure);                                              \
    return d ? d->value.length() : 0;                                                                \
  }                                                                                                  \
  Element FnClass::operator[](unsigned int index) const {                                            \
    DataClass* d = held<DataClass>(object_, DataTypeCode);                                           \
    return d && index < d->value.length() ? d->value[index] : Element();                             \
  }                                                                                                  \
  MStatus FnClass::copyTo(ArrayClass& out) const {                                                   \
    DataClass* d = held<DataClass>(object_, DataTypeCode);                                           \
    if (!d) return MS::kFailure;                                                                     \
    out = d->value;                                                                                  \
    return MS::kSuccess;                                                                             \
  }                                                                                                  \
  MStatus FnClass::set(const ArrayClass& values) {                                                   \
    DataClass* d = held<DataClass>(object_, DataTypeCode);                                           \
    if (!d) return MS::kFailure;                                                                     \
    d->value = values;                                                                               \
    return MS::kSuccess;                                                                             \
  }                                                                                                  \
  ArrayClass FnClass::array(MStatus* status) {                                                       \
    DataClass* d = held<DataClass>(object_, DataTypeCode);                                           \
    setStatus(status, d ? MS::kSuccess : MS::kFailure);                                              \
    return d ? d->value : ArrayClass();                                                              \
  }

// The payload class and type code in a row must belong together, since held() is given both.
// Element is returned by value, so assigning to an indexed result does not change the stored
// array; set() replaces the contents.
MHOST_ARRAY_DATA_SET(MFnStringArrayData, mhost::StringArrayData, MFnData::kStringArray, MStringArray, MString)
MHOST_ARRAY_DATA_SET(MFnDoubleArrayData, mhost::DoubleArrayData, MFnData::kDoubleArray, MDoubleArray, double)
MHOST_ARRAY_DATA_SET(MFnIntArrayData, mhost::IntArrayData, MFnData::kIntArray, MIntArray, int)
MHOST_ARRAY_DATA_SET(MFnFloatArrayData, mhost::FloatArrayData, MFnData::kFloatArray, MFloatArray, float)
MHOST_ARRAY_DATA_SET(MFnVectorArrayData, mhost::VectorArrayData, MFnData::kVectorArray, MVectorArray, MVector)
#undef MHOST_ARRAY_DATA_SET

// ---- strings ----

MFnStringData::MFnStringData(const MObject& object, MStatus* status) {
  // The object is kept before the check and whatever its outcome. That is harmless to string() and
  // set(), which repeat the lookup and report kFailure on a mismatch.
  object_ = object;
  setStatus(status, held<mhost::StringData>(object, MFnData::kString) ? MS::kSuccess : MS::kInvalidParameter);
}
// Points object_ at a new payload, so a later set() on this function set writes there and not into
// the object it was attached to before.
MObject MFnStringData::create(const MString& text, MStatus* status) {
  object_ = mhost::objectHandle(std::make_shared<mhost::StringData>(mhost::str(text)));
  setStatus(status, MS::kSuccess);
  return object_;
}
// Goes through the text form so that even a blank string object has a payload; string() on it
// succeeds with empty text.
MObject MFnStringData::create(MStatus* status) { return create(MString(), status); }
// An empty result can mean stored empty text or an object that is not string data. The status is
// what separates the two.
MString MFnStringData::string(MStatus* status) const {
  auto* d = held<mhost::StringData>(object_, MFnData::kString);
  setStatus(status, d ? MS::kSuccess : MS::kFailure);
  return d ? mhost::toMString(d->value) : MString();
}
// Overwrites the text inside the current payload and leaves object_ alone. With no string payload
// attached it fails instead of creating one; create() has to come first.
MStatus MFnStringData::set(const MString& text) {
  auto* d = held<mhost::StringData>(object_, MFnData::kString);
  if (!d) return MS::kFailure;
  d->value = mhost::str(text);
  return MS::kSuccess;
}

// ---- matrices ----

MFnMatrixData::MFnMatrixData(const MObject& object, MStatus* status) {
  object_ = object;
  setStatus(status, held<mhost::MatrixData>(object, MFnData::kMatrix) ? MS::kSuccess : MS::kInvalidParameter);
}
MObject MFnMatrixData::create(const MMatrix& matrix, MStatus* status) {
  object_ = mhost::objectHandle(std::make_shared<mhost::MatrixData>(matrix));
  setStatus(status, MS::kSuccess);
  return object_;
}
MObject MFnMatrixData::create(MStatus* status) { return create(MMatrix(), status); }
// Returns a reference, not a copy. On success it refers to the matrix inside the payload, so it
// must not outlive that payload, and a later set() shows through it. Copy the matrix to keep a
// snapshot.
const MMatrix& MFnMatrixData::matrix(MStatus* status) const {
  // Static, so the reference handed out on failure stays valid after the call. MMatrix starts as
  // identity, which makes a failed read look like an untransformed matrix unless the status is
  // checked.
  static const MMatrix identity;
  auto* d = held<mhost::MatrixData>(object_, MFnData::kMatrix);
  setStatus(status, d ? MS::kSuccess : MS::kFailure);
  return d ? d->value : identity;
}
// Assigns in place, so references obtained earlier from matrix() stay bound to the same storage
// and see the new values.
MStatus MFnMatrixData::set(const MMatrix& matrix) {
  auto* d = held<mhost::MatrixData>(object_, MFnData::kMatrix);
  if (!d) return MS::kFailure;
  d->value = matrix;
  return MS::kSuccess;
}

// ---- numeric pairs and triples ----

MFnNumericData::MFnNumericData(MObject& object, MStatus* status) {
  object_ = object;
  // Checks just that the object holds numeric data. Which numeric type it holds is a separate
  // question, answered by numericType().
  setStatus(status, held<mhost::NumericData>(object, MFnData::kNumeric) ? MS::kSuccess : MS::kInvalidParameter);
}
MObject MFnNumericData::create(Type type, MStatus* status) {
  auto d = std::make_shared<mhost::NumericData>();
  // Records the type and nothing more; the values keep the initial state NumericData gives them
  // until setData() runs. The getData and setData forms do not consult this type, so the caller
  // picks the form with the fitting number of values.
  d->numericType = type;
  object_ = mhost::objectHandle(d);
  setStatus(status, MS::kSuccess);
  return object_;
}
// kInvalid is the failure result, but create(kInvalid) would store that same value, so the status
// is the reliable sign.
MFnNumericData::Type MFnNumericData::numericType(MStatus* status) {
  auto* d = held<mhost::NumericData>(object_, MFnData::kNumeric);
  setStatus(status, d ? MS::kSuccess : MS::kFailure);
  return d ? static_cast<Type>(d->numericType) : kInvalid;
}
// Reads the first two slots and says nothing of a third. On failure v0 and v1 are not written.
MStatus MFnNumericData::getData(double& v0, double& v1) const {
  auto* d = held<mhost::NumericData>(object_, MFnData::kNumeric);
  if (!d) return MS::kFailure;
  v0 = d->values[0];
  v1 = d->values[1];
  return MS::kSuccess;
}
MStatus MFnNumericData::getData(double& v0, double& v1, double& v2) const {
  auto* d = held<mhost::NumericData>(object_, MFnData::kNumeric);
  if (!d) return MS::kFailure;
  v0 = d->values[0];
  v1 = d->values[1];
  v2 = d->values[2];
  return MS::kSuccess;
}
MStatus MFnNumericData::getData(float& v0, float& v1, float& v2) const {
  // These start unset and are filled only when the double form succeeds, so the status check has
  // to stay ahead of the conversions.
  double a, b, c;
  MStatus s = getData(a, b, c);
  if (!s) return s;  // the outputs are left as they were, as the double form leaves them
  v0 = static_cast<float>(a);
  v1 = static_cast<float>(b);
  v2 = static_cast<float>(c);
  return s;
}
MStatus MFnNumericData::getData(int& v0, int& v1, int& v2) const {
  double a, b, c;
  MStatus s = getData(a, b, c);
  if (!s) return s;  // the outputs are left as they were, as the double form leaves them
  // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. The value must fit an
  // int, since the language leaves other conversions undefined.
  v0 = static_cast<int>(a);
  v1 = static_cast<int>(b);
  v2 = static_cast<int>(c);
  return s;
}
// Leaves the third slot as it was: after setData(1.0, 2.0, 3.0), a call of setData(7.0, 8.0)
// leaves 7, 8, 3.
MStatus MFnNumericData::setData(double v0, double v1) {
  auto* d = held<mhost::NumericData>(object_, MFnData::kNumeric);
  if (!d) return MS::kFailure;
  d->values[0] = v0;
  d->values[1] = v1;
  return MS::kSuccess;
}
MStatus MFnNumericData::setData(double v0, double v1, double v2) {
  auto* d = held<mhost::NumericData>(object_, MFnData::kNumeric);
  if (!d) return MS::kFailure;
  d->values[0] = v0;
  d->values[1] = v1;
  d->values[2] = v2;
  return MS::kSuccess;
}
// The double() casts select the double overload; without them the call would match this same float
// form and recurse without end. Widening a float to double loses nothing.
MStatus MFnNumericData::setData(float v0, float v1, float v2) { return setData(double(v0), double(v1), double(v2)); }
// The casts matter here for the same reason: plain int arguments would call this form again.
MStatus MFnNumericData::setData(int v0, int v1, int v2) { return setData(double(v0), double(v1), double(v2)); }
