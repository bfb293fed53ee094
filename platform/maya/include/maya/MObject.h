#pragma once
/// Generic handle to a host object: node, attribute, data, component or plug-in.
/// A handle to a deleted node reads as null, never as a dangling pointer.

#include <maya/MFn.h>

#include <memory>

namespace mhost {
class Object;
}

class MObject {
 public:
  MObject() = default;
  explicit MObject(std::shared_ptr<mhost::Object> object) : object_(std::move(object)) {}

  /// True for the null object and for a node that has been deleted.
  bool isNull() const;
  MFn::Type apiType() const;
  bool hasFn(MFn::Type type) const;
  const char* apiTypeStr() const;

  bool operator==(const MObject& other) const { return object_ == other.object_; }
  bool operator!=(const MObject& other) const { return object_ != other.object_; }

  static const MObject kNullObj;

  /// The stand-in's object behind the handle (may be null).
  mhost::Object* impl() const { return object_.get(); }
  const std::shared_ptr<mhost::Object>& shared() const { return object_; }

 private:
  std::shared_ptr<mhost::Object> object_;
};

namespace std {
template <>
struct hash<MObject> {
  size_t operator()(const MObject& o) const noexcept { return hash<const void*>()(o.impl()); }
};
}  // namespace std
