#pragma once
/// Building an agent's skeleton from the joints of its type's original agent. Every joint below
/// the original agent's root becomes one BoneNode; the joints carry the bone attributes of the
/// original-agent set-up (`orgTranslate`, `orgRotate`, `orgScale`, `boneScaleMin`, ... ). A joint
/// that lacks one of them reads it as 0, except `ikAxis` (0) and `density` (1).
///
/// Bone indexes: the children of one joint get consecutive indexes, and a joint's grandchildren
/// are numbered only after all its children (root A B, A: A1 A2, B: B1 gives A 0, B 1, A1 2, A2 3,
/// B1 4). Joints hanging below a non-joint node are counted in the table but never become bones.

#include "agent/BoneNode.h"
#include "core/AgentCreationTemplate.h"
#include "core/Numeric.h"

#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MString.h>

#include <cstdint>
#include <string>

namespace throng {

/// What the build takes from the creation template besides the root joint.
struct SkeletonBuildSettings {
  uint32_t agentId = 0;         ///< its low 16 bits seed the bone scale factors
  bool hookCustomData = false;  ///< bones get `customDataNum` custom values
  bool usesLimits = false;      ///< bones get their aim limit tables
};

/// Builds the whole skeleton under `rootJoint` into `skeleton` (replacing what it held) and fills
/// its auto-IK lists. Sets the process-wide compoundBodySwitch when a joint asks for compound
/// bodies. Returns false, leaving `skeleton` empty, when `rootJoint` is null, dead or not a joint,
/// or when the skeleton has more bones than a bone index can number (65535).
bool buildAgentSkeleton(const MObject& rootJoint, const SkeletonBuildSettings& settings,
                        AgentSkeleton* skeleton);
/// The same from a rig read beforehand (readRigSetup), without a look-up on the joints: placement
/// reads its rigs once per run and builds every agent's skeleton from them.
bool buildAgentSkeleton(const RigSetup& rig, const SkeletonBuildSettings& settings, AgentSkeleton* skeleton);

/// Fills `bone` from `joint`, with `parentFactors` the vector its parent's read returned. Returns
/// (1/f, 1/f, 1/f) for the bone's children, f being this bone's scale factor.
Float3 readBoneFromJoint(const MObject& joint, const SkeletonBuildSettings& settings,
                         const Float3& parentFactors, BoneNode* bone, AgentSkeleton* skeleton);
/// The same from the joint's setup read beforehand.
Float3 boneFromJointSetup(const JointSetup& joint, const SkeletonBuildSettings& settings, const Float3& parentFactors,
                          BoneNode* bone, AgentSkeleton* skeleton);

/// The bone name of a joint name: cut at the first "_ogb_" after the first character, then the
/// text after the last ":" when one follows the first character ("ns:spine_ogb_3" gives "spine").
std::string boneNameOfJoint(const std::string& jointName);

/// The bone list of the brain feedback: bone text "name#" per bone, indented as described at
/// collectFeedbackBoneInfo, and one collide-feel and one field-feel flag (1 or 0) per bone.
struct FeedbackBoneList {
  MString boneText;
  MIntArray collideFlags;
  MIntArray fieldFlags;
};

/// Appends the skeleton's bones to `record`: the root without indent, then every other bone depth
/// first (a bone's children before its next sibling) with one blank per level below the root.
/// The root counts as feeling collisions whatever its switch says. Appends nothing for an agent
/// without a skeleton.
void collectFeedbackBoneInfo(const AgentSkeleton& skeleton, FeedbackBoneList* record);

}  // namespace throng
