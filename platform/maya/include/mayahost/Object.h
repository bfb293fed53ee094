#pragma once
/// Base of everything an MObject can stand for.

#include <maya/MFn.h>
#include <maya/MObject.h>

#include <cstdint>
#include <memory>

namespace mhost {

class Node;
class Attribute;

/// The kind above `type` in the host's kind tree (kBase for the top).
MFn::Type fnParent(MFn::Type type);
/// True when `type` is `wanted` or lies below it in the kind tree.
bool fnIsA(MFn::Type type, MFn::Type wanted);
/// Kinds that other kinds lie below get a bit each (a few dozen): `type`'s bit, or -1 for a kind
/// nothing lies below (or when the kinds did not fit the bits: fnAncestry() answers false then).
int fnAncestorBit(MFn::Type type);
/// The bits of `type` and of every kind above it; false when the bits do not describe `type`.
bool fnAncestry(MFn::Type type, std::uint64_t* bits);
/// The kind's name as the host prints it ("kTransform").
const char* fnName(MFn::Type type);

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  virtual MFn::Type apiType() const = 0;
  virtual bool hasFn(MFn::Type type) const { return fnIsA(apiType(), type); }
  /// False once a node has been deleted.
  virtual bool isAlive() const { return true; }
  /// The node this object is (alive or not), or null: one call where kind tests would take several.
  virtual Node* asNode() { return nullptr; }
  /// The attribute this object is, or null.
  virtual Attribute* asAttribute() { return nullptr; }
};

/// The stand-in's own access to MObject handles; plug-ins have MObject's own interface only.
struct ObjectAccess {
  static Object* object(const MObject& handle) { return handle.object_.get(); }
  static const std::shared_ptr<Object>& shared(const MObject& handle) { return handle.object_; }
  static MObject make(std::shared_ptr<Object> object) {
    MObject handle;
    handle.object_ = std::move(object);
    return handle;
  }
};

/// The object behind the handle (may be null).
inline Object* objectOf(const MObject& handle) {
  return ObjectAccess::object(handle);
}
/// The handle's share of its object.
inline const std::shared_ptr<Object>& sharedObjectOf(const MObject& handle) {
  return ObjectAccess::shared(handle);
}
/// A handle to `object`.
inline MObject objectHandle(std::shared_ptr<Object> object) {
  return ObjectAccess::make(std::move(object));
}

}  // namespace mhost
