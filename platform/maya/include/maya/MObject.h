#pragma once
/// Generic handle to a host object: node, attribute, data, component or plug-in.
/// A handle to a deleted node reads as null, never as a dangling pointer.

#include <maya/MFn.h>

#include <memory>

namespace mhost {
class Object;
struct ObjectAccess;
}

class MObject {
 public:
  MObject() = default;

  /// True for the null object and for a node that has been deleted.
  bool isNull() const;
  MFn::Type apiType() const;
  bool hasFn(MFn::Type type) const;
  const char* apiTypeStr() const;

  bool operator==(const MObject& other) const { return object_ == other.object_; }
  bool operator!=(const MObject& other) const { return object_ != other.object_; }

  static const MObject kNullObj;

 private:
  friend struct mhost::ObjectAccess;
  std::shared_ptr<mhost::Object> object_;
};
