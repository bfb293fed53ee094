#pragma once
/// Base function set of components (the elements of a shape that a selection can name).

#include <maya/MFnBase.h>

class MFnComponent : public MFnBase {
 public:
  MFnComponent() = default;
  explicit MFnComponent(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kComponent; }
  MStatus setObject(const MObject& object) override;

  int elementCount(MStatus* status = nullptr) const;
  /// The component's kind (kMeshVertComponent …).
  MFn::Type componentType(MStatus* status = nullptr) const;
  bool isEmpty(MStatus* status = nullptr) const;
  bool isComplete(MStatus* status = nullptr) const;
  /// Same kind and same elements, in any order.
  bool isEqual(const MObject& other, MStatus* status = nullptr) const;
};
