/*
 * Reads text out of string data and builds the starting payload for an attribute from its default
 * value, kind and data type.
 */
#include <mayahost/DataTypes.h>

#include <mayahost/Attribute.h>

namespace mhost {

std::string stringDataText(const Data& data) {
  // Must precede the static_cast, which does no check of its own. Other data yields empty text.
  if (data.dataType() != MFnData::kString) return std::string();
  return static_cast<const StringData&>(data).value;
}

DataPtr defaultDataFor(const Attribute* attr) {
  if (!attr) return nullptr;
  // Cloned, so edits to the result do not reach the attribute's default. A null default returns
  // null here, without trying the type-based cases.
  if (const DataPtr* d = std::get_if<DataPtr>(&attr->defaultValue)) return *d ? (*d)->clone() : nullptr;
  if (attr->kind == AttrKind::Matrix) return std::make_shared<MatrixData>();
  if (attr->kind != AttrKind::Typed) return nullptr;
  switch (attr->dataType) {
    case MFnData::kString: {
      auto s = std::make_shared<StringData>();
      // Without default text the payload is still returned, just left empty.
      if (const std::string* t = std::get_if<std::string>(&attr->defaultValue)) s->value = *t;
      return s;
    }
    case MFnData::kStringArray:
      return std::make_shared<StringArrayData>();
    case MFnData::kDoubleArray:
      return std::make_shared<DoubleArrayData>();
    case MFnData::kIntArray:
      return std::make_shared<IntArrayData>();
    case MFnData::kFloatArray:
      return std::make_shared<FloatArrayData>();
    case MFnData::kMatrix:
      return std::make_shared<MatrixData>();
    case MFnData::kVectorArray:
      return std::make_shared<VectorArrayData>();
    default:
      return nullptr;
  }
}

}  // namespace mhost
