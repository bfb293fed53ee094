#pragma once
/// HrdPhyJoint: the joint limits of one bone of an original agent, a locator under a plain
/// transform below the bone. The original-agent set-up connects its `jointType` and its four
/// limits, and the local matrix of its transform, into the bone's attributes of the same meaning;
/// the ragdoll construction reads them from the bone. The node computes nothing; it draws its
/// joint kind and, when selected, its limits.

#include "core/AttributeTable.h"

#include <maya/MBoundingBox.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdPhyJoint : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140871;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdPhyJoint"
  ~HrdPhyJoint() override;
  static void* creator();
  /// Creates and adds the attributes of attributeTable() in order; none affects another.
  static MStatus initialize();
  /// `jointType` (ball, shoulder, hinge) and the swing and twist limits in whole degrees.
  static AttrTable attributeTable();

  void postConstructor() override {}
  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  /// In the node's space (ball and shoulder turned -90 degrees about z): a blue wire sphere (ball),
  /// cone (shoulder) or line (hinge) with the green axis arrow; selected, the shape small and white
  /// with the swing limits as red and blue fans of dashed arcs, and for a ball the twist limits as
  /// magenta and yellow arcs. The limits are copied from the attributes at each draw.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;
  bool isBounded() const override { return true; }
  /// (-0.5, -0.5, -0.5) to (0.5, 0.5, 0.5).
  MBoundingBox boundingBox() const override;

 private:
  // The limits of the last draw, in degrees.
  int swingUp_ = 15, swingDw_ = 15, twistUp_ = 15, twistDw_ = -15;
};

}  // namespace throng
