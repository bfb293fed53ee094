#pragma once
/// HrdCreateOAgentCmd: turns an agent type's setup rig into its original agent. With the rig (or
/// any node above its joints) and then the original-agent group selected, it mirrors the rig's
/// joints into bones named joint + "_ogb_" + the settings node's `activeAgentName` under the
/// group. Every bone gets a proxy cube ("_dummyShape_") as its first child; every bone but the
/// root a transform ("_phyJoint_") holding an HrdPhyJoint ("_phyJointShape_"). The bones carry
/// the rig's rest pose (`orgTranslate`, `orgRotate`, `orgScale`; the rest rotation sits in the
/// joint orient) and, through connections from the cube and the physics joint, the bone's scale
/// range, feel switches and joint limits, which agent construction (agent/SkeletonBuild.h) reads.
///
/// A group that is the rig node itself or lies below it is refused before anything is made (the
/// new bones would stand among the joints being mirrored). Refusals are shown with the host's
/// error display; the command then still succeeds. It sets no
/// result and is not undoable. Main thread only.

#include "core/AttributeTable.h"
#include "core/SetupCommand.h"

#include <maya/MArgList.h>
#include <maya/MObject.h>
#include <maya/MString.h>

namespace throng {

class HrdCreateOAgentCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdCreateOAgentCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
};

/// The four scale attributes the original-agent group gets once: `scaleMin`, `scaleMax`,
/// `thicknessMin`, `thicknessMax`.
AttrTable originalGroupAttributes();
/// The twenty attributes of every bone, in the order they are added.
AttrTable originalBoneAttributes();
/// The seven attributes of a proxy cube; the root bone's cube feels fields and collisions.
AttrTable boneShapeAttributes(bool rootBone);

/// The rig joint's name as the bone names use it: the last non-empty piece between colons.
MString rigJointBaseName(const MObject& rigJoint);

/// Adds the bone attributes to `bone` and writes the rig joint's rest pose into it: translate and
/// `orgTranslate`, scale and `orgScale` from the rig joint; the joint orient and `orgRotate`
/// (degrees) from the rig joint's rotate axis, rotation (in its own rotate order) and joint
/// orient combined; `orgRotateOrder` the rig joint's rotate order.
void addOriginalBoneAttributes(const MObject& rigJoint, const MObject& bone);

/// Builds the bones of every joint below `rigJoint` under `bone`, depth first; children of the
/// rig that are not joints, and everything under them, are left out. False when a node could not
/// be made (the error has been shown); the bones made so far stay.
bool buildOriginalBones(const MObject& rigJoint, const MObject& bone, const MString& agentName);

/// Feeds the bone's shape and scale-range attributes and feel switches from its cube.
bool connectBoneShape(const MObject& shape, const MObject& bone);
/// Feeds the bone's joint type, limits and `jointLocalMatrix` from its physics joint and the
/// transform above it.
bool connectPhyJoint(const MObject& phyJoint, const MObject& phyJointTransform, const MObject& bone);

/// Stretches the cube of `bone` and of every bone below it from the bone to its first child
/// bone, along the axis of that child's largest translation (ties: y).
void sizeBoneShapes(const MObject& bone);

}  // namespace throng
