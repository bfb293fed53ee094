#pragma once
/// Message attributes: hold nothing, only connect.

#include <maya/MFnAttribute.h>

class MFnMessageAttribute : public MFnAttribute {
 public:
  MFnMessageAttribute() = default;
  explicit MFnMessageAttribute(const MObject& object, MStatus* status = nullptr) : MFnAttribute(object, status) {}
  MFn::Type type() const override { return MFn::kMessageAttribute; }
  MObject create(const MString& longName, const MString& shortName, MStatus* status = nullptr);
};
