/*
 * Keeps an MObject and asks its isNull() for both tests, so isValid() and isAlive() always agree,
 * and a default handle or deleted node answers false.
 */
#pragma once
/// Tells whether the object behind a handle still exists.

#include <maya/MObject.h>

class MObjectHandle {
 public:
  MObjectHandle() = default;
  MObjectHandle(const MObject& object) : object_(object) {}  // NOLINT
  MObject object() const { return object_; }
  const MObject& objectRef() const { return object_; }
  bool isValid() const { return !object_.isNull(); }
  bool isAlive() const { return !object_.isNull(); }
  unsigned int hashCode() const;
  bool operator==(const MObjectHandle& o) const { return object_ == o.object_; }

 private:
  MObject object_;
};
