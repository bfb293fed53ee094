#pragma once
/// HrdPhyJoint: the joint limits of one bone of an original agent, a locator under a plain
/// transform below the bone. The original-agent set-up connects its `jointType` and its four
/// limits, and the local matrix of its transform, into the bone's attributes of the same meaning;
/// the ragdoll construction reads them from the bone. The node computes nothing.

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

  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  bool isBounded() const override { return true; }
  /// (-0.5, -0.5, -0.5) to (0.5, 0.5, 0.5).
  MBoundingBox boundingBox() const override;
};

}  // namespace throng
