#pragma once
/// Base of the function sets: a view over one host object.

#include <maya/MObject.h>
#include <maya/MStatus.h>

class MFnBase {
 public:
  MFnBase() = default;
  virtual ~MFnBase() = default;
  virtual MFn::Type type() const { return MFn::kBase; }
  bool hasObj(MFn::Type type) const { return object_.hasFn(type); }
  bool hasObj(const MObject& object) const { return object.hasFn(type()); }
  MObject object(MStatus* status = nullptr) const {
    if (status) *status = MS::kSuccess;
    return object_;
  }
  virtual MStatus setObject(const MObject& object) {
    object_ = object;
    return MS::kSuccess;
  }

 protected:
  MObject object_;
};
