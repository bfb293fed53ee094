#pragma once
/// What a plug holds: nothing (read the default), a number, a text, a time or a typed data object.

#include <mayahost/Object.h>

#include <memory>
#include <string>
#include <variant>

namespace mhost {

/// A time value with its unit (MTime::Unit), kept exact rather than converted to seconds.
struct TimeValue {
  double value = 0.0;
  int unit = 0;
  bool operator==(const TimeValue& o) const { return value == o.value && unit == o.unit; }
};

/// Typed data held by plugs (matrix, string arrays, meshes, curves …). Data is shared between a
/// plug and the objects read from it; setting a plug from outside stores a clone.
class Data : public Object {
 public:
  /// MFnData::Type of the data.
  virtual int dataType() const = 0;
  virtual std::shared_ptr<Data> clone() const = 0;
  virtual bool equals(const Data& other) const = 0;
};

using DataPtr = std::shared_ptr<Data>;
using Value = std::variant<std::monostate, double, std::string, TimeValue, DataPtr>;

inline bool isEmpty(const Value& v) { return std::holds_alternative<std::monostate>(v); }
bool valuesEqual(const Value& a, const Value& b);

}  // namespace mhost
