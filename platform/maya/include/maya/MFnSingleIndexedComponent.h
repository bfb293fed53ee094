#pragma once
/// Components whose elements are single indices: mesh vertices, edges and faces, curve CVs.
/// Elements keep the order they were added in (each once).

#include <maya/MFnComponent.h>
#include <maya/MIntArray.h>

class MFnSingleIndexedComponent : public MFnComponent {
 public:
  MFnSingleIndexedComponent() = default;
  explicit MFnSingleIndexedComponent(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kSingleIndexedComponent; }
  MStatus setObject(const MObject& object) override;

  /// A new, empty component of a single-indexed kind (kMeshVertComponent …).
  MObject create(MFn::Type compType, MStatus* status = nullptr);
  /// Adds an element (negative ids are refused; one already present is kept once).
  MStatus addElement(int element);
  MStatus addElements(const MIntArray& elements);
  int element(int index, MStatus* status = nullptr) const;
  MStatus getElements(MIntArray& elements) const;
  /// Makes the component stand for every one of `numElements` elements.
  MStatus setCompleteData(int numElements);
  MStatus getCompleteData(int& numElements) const;
};
