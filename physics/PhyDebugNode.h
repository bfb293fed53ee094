#pragma once
/// HrdPhyDebug: a viewer of the physics world. While `showBody` is on it draws, in world space and
/// in its palette colour (`colorIndex`), every rigid dynamic actor of the scene that has exactly one
/// shape: boxes as wire boxes, spheres as wire spheres, convex meshes as the points of their
/// vertices. Static actors, actors of several shapes, joints and cloth are not drawn; `showTerrain`,
/// `showJoint` and `showCloth` are offered and change nothing yet. The node computes nothing.

#include "core/AttributeTable.h"

#include <maya/MBoundingBox.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>

#include <array>

namespace throng {

class HrdPhyDebug : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140870;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdPhyDebug"
  ~HrdPhyDebug() override;
  static void* creator();
  /// Creates and adds the attributes of attributeTable() in order; none affects another.
  static MStatus initialize();
  /// `colorIndex` and the four show switches.
  static AttrTable attributeTable();

  void postConstructor() override {}
  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;
  /// Unbounded: it draws wherever the bodies are.
  bool isBounded() const override { return false; }
  /// (-0.5, -0.5, -0.5) to (0.5, 0.5, 0.5).
  MBoundingBox boundingBox() const override;

  /// The colour of the last draw.
  const std::array<float, 3>& drawColor() const { return color_; }

 private:
  std::array<float, 3> color_{{0.87f, 0.93f, 0.36f}};
};

}  // namespace throng
