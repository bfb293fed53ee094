#pragma once
/// The typed data objects that plugs hold.

#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MStringArray.h>
#include <maya/MVectorArray.h>
#include <mayahost/Attribute.h>
#include <mayahost/Value.h>

#include <string>
#include <type_traits>
#include <utility>

namespace mhost {

template <class T, class = void>
struct IsHostArray : std::false_type {};
template <class T>
struct IsHostArray<T, std::void_t<decltype(itemsOf(std::declval<const T&>()))>> : std::true_type {};

/// Equal values; host arrays compare element by element.
template <class T>
bool sameValue(const T& a, const T& b) {
  if constexpr (IsHostArray<T>::value) {
    return itemsOf(a) == itemsOf(b);
  } else {
    return a == b;
  }
}

/// Data of one kind holding one value of type T.
template <class T, MFn::Type FnType, int DataType>
class ValueData : public Data {
 public:
  ValueData() = default;
  explicit ValueData(const T& v) : value(v) {}
  MFn::Type apiType() const override { return FnType; }
  int dataType() const override { return DataType; }
  std::shared_ptr<Data> clone() const override { return std::make_shared<ValueData>(value); }
  bool equals(const Data& other) const override {
    return other.dataType() == DataType && sameValue(static_cast<const ValueData&>(other).value, value);
  }
  T value{};
};

using StringData = ValueData<std::string, MFn::kStringData, MFnData::kString>;
using StringArrayData = ValueData<MStringArray, MFn::kStringArrayData, MFnData::kStringArray>;
using DoubleArrayData = ValueData<MDoubleArray, MFn::kDoubleArrayData, MFnData::kDoubleArray>;
using IntArrayData = ValueData<MIntArray, MFn::kIntArrayData, MFnData::kIntArray>;
using FloatArrayData = ValueData<MFloatArray, MFn::kFloatArrayData, MFnData::kFloatArray>;
using MatrixData = ValueData<MMatrix, MFn::kMatrixData, MFnData::kMatrix>;
using VectorArrayData = ValueData<MVectorArray, MFn::kVectorArrayData, MFnData::kVectorArray>;

/// A pair or triple of numbers (MFnNumericData).
class NumericData : public Data {
 public:
  MFn::Type apiType() const override { return MFn::kNumericData; }
  int dataType() const override { return MFnData::kNumeric; }
  std::shared_ptr<Data> clone() const override { return std::make_shared<NumericData>(*this); }
  bool equals(const Data& other) const override {
    if (other.dataType() != MFnData::kNumeric) return false;
    const auto& o = static_cast<const NumericData&>(other);
    return o.numericType == numericType && o.values[0] == values[0] && o.values[1] == values[1] &&
           o.values[2] == values[2] && o.values[3] == values[3];
  }
  int numericType = 0;
  double values[4] = {0, 0, 0, 0};
};

/// Text of string data; "" for any other data.
std::string stringDataText(const Data& data);

/// The data an attribute reads when nothing is stored (identity matrix, empty arrays …); null
/// when the attribute holds no data by default.
DataPtr defaultDataFor(const Attribute* attr);

/// Typed data of a given kind.
template <class D>
D* dataAs(const MObject& object, int dataType) {
  Object* o = mhost::objectOf(object);
  if (!o || !o->hasFn(MFn::kData)) return nullptr;
  auto* d = static_cast<Data*>(o);
  return d->dataType() == dataType ? static_cast<D*>(d) : nullptr;
}

}  // namespace mhost
