#pragma once
/// HrdKinePrim: a kinematic collision primitive, a locator whose transform gives its pose and size
/// (the scale of its world matrix) and whose `primType` makes it a box, a sphere or a mesh (the
/// first mesh connected upstream, shown as a dark sphere). The kinematic primitive set
/// (physics/KinePrimSet.h) turns each into a physics actor; the node computes nothing.

#include "core/AttributeTable.h"

#include <maya/MBoundingBox.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdKinePrim : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140869;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdKinePrim"
  ~HrdKinePrim() override;
  static void* creator();
  /// Creates and adds the attributes of attributeTable() in order; none affects another.
  static MStatus initialize();
  /// `primType`, the contact values and `inMesh`.
  static AttrTable attributeTable();

  void postConstructor() override {}
  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  /// In the node's space: a cube of edge 1 (the transform stretches it), or a sphere of radius 0.5
  /// kept round at the smallest scale; shaded or wire by the display style, white when selected.
  /// Nothing when a scale is 0.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;
  bool isBounded() const override { return true; }
  /// (-0.5, -0.5, -0.5) to (0.5, 0.5, 0.5).
  MBoundingBox boundingBox() const override;
};

/// The box of the physics helper nodes: (-0.5, -0.5, -0.5) to (0.5, 0.5, 0.5).
MBoundingBox helperNodeBox();

}  // namespace throng
