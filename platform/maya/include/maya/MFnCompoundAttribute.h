#pragma once
/// Compound attributes: a group of child attributes stored together.

#include <maya/MFnAttribute.h>

class MFnCompoundAttribute : public MFnAttribute {
 public:
  MFnCompoundAttribute() = default;
  explicit MFnCompoundAttribute(const MObject& object, MStatus* status = nullptr) : MFnAttribute(object, status) {}
  MFn::Type type() const override { return MFn::kCompoundAttribute; }

  MObject create(const MString& longName, const MString& shortName, MStatus* status = nullptr);
  /// Appends a child. A child belongs to one compound; it may already have been added to the
  /// node type on its own.
  MStatus addChild(const MObject& child);
  MStatus removeChild(const MObject& child);
  unsigned int numChildren(MStatus* status = nullptr) const;
  MObject child(unsigned int index, MStatus* status = nullptr) const;
};
