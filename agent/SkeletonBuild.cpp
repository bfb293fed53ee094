#include "agent/SkeletonBuild.h"

#include "core/AgentCreationTemplate.h"
#include "core/Mailboxes.h"
#include "core/PlugValues.h"
#include "core/Random.h"
#include "core/Numeric.h"

#include <maya/MEulerRotation.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MItDag.h>
#include <maya/MTransformationMatrix.h>

#include <cmath>
#include <limits>
#include <vector>

namespace throng {
namespace {

constexpr float kBoneScaleDraw = 31.5957f;
constexpr const char* kBoneNameMarker = "_ogb_";
constexpr std::size_t kMaxBones = std::numeric_limits<uint16_t>::max();

// A reciprocal that never divides by zero: a zero (or non-finite) value counts as 1.
float safeInverse(float value) {
  return value != 0.0f && std::isfinite(value) ? 1.0f / value : 1.0f;
}

int storedIkAxis(int value) {
  if (value >= 0 && value <= 3) return value;
  if (value >= 4 && value <= 6) return 3 - value;
  return 0;
}

struct BuildState {
  const RigSetup& rig;
  const SkeletonBuildSettings& settings;
  AgentSkeleton* skeleton;
  int runningIndex = -1;
};

// The children of one joint get consecutive indexes; their own children come after all of them.
void buildBoneChildren(BuildState* state, const JointSetup& joint, const Float3& factors, BoneNode* parent) {
  struct Made {
    const JointSetup* joint;
    BoneNode* bone;
    Float3 factors;
  };
  std::vector<Made> made;
  made.reserve(joint.jointChildren.size());
  for (const uint32_t c : joint.jointChildren) {
    const JointSetup& child = state->rig.joints[c];
    ++state->runningIndex;
    auto bone = std::make_unique<BoneNode>();
    BoneNode* raw = bone.get();
    state->skeleton->bones[static_cast<std::size_t>(state->runningIndex)] = std::move(bone);
    const Float3 childFactors = boneFromJointSetup(child, state->settings, factors, raw, state->skeleton);
    made.push_back({&child, raw, childFactors});
  }
  BoneNode* previous = nullptr;
  for (const Made& entry : made) {
    entry.bone->parent = parent;
    if (previous == nullptr) {
      parent->firstChild = entry.bone;
    } else {
      previous->nextSibling = entry.bone;
    }
    previous = entry.bone;
  }
  for (const Made& entry : made) buildBoneChildren(state, *entry.joint, entry.factors, entry.bone);
}

void appendFeedbackBone(const BoneNode& bone, int indent, FeedbackBoneList* record) {
  record->boneText += MString(std::string(static_cast<std::size_t>(indent), ' ').c_str());
  record->boneText += MString(bone.name.c_str());
  record->boneText += "#";
  record->collideFlags.append(bone.collideFeel != 0 ? 1 : 0);
  record->fieldFlags.append(bone.fieldFeel != 0 ? 1 : 0);
}

// The brain viewer rebuilds the tree from the blanks: each bone carries one per level below the
// root.
void appendFeedbackBoneChildren(const BoneNode& bone, int depth, FeedbackBoneList* record) {
  for (const BoneNode* child = bone.firstChild; child != nullptr; child = child->nextSibling) {
    appendFeedbackBone(*child, depth, record);
    if (child->firstChild != nullptr) appendFeedbackBoneChildren(*child, depth + 1, record);
  }
}

}  // namespace

std::string boneNameOfJoint(const std::string& jointName) {
  std::string name = jointName;
  const std::size_t marker = name.find(kBoneNameMarker, 1);
  if (marker != std::string::npos) name.resize(marker);
  const std::size_t colon = name.rfind(':');
  if (colon != std::string::npos && colon >= 1) name = name.substr(colon + 1);
  return name;
}

Float3 boneFromJointSetup(const JointSetup& joint, const SkeletonBuildSettings& settings, const Float3& parentFactors,
                          BoneNode* bone, AgentSkeleton* skeleton) {
  bone->name = boneNameOfJoint(joint.nodeName);

  float scaleMin = joint.boneScaleMin;
  float scaleMax = joint.boneScaleMax;
  float factor = seededRandomInRange(settings.agentId & 0xffffu, kBoneScaleDraw, &scaleMin, &scaleMax);
  // A joint without the set-up's scale range would give a zero factor and divide by it below.
  if (!(factor > 0.0f) || !std::isfinite(factor)) factor = 1.0f;

  bone->rotateOrder = joint.orgRotateOrder;
  for (int c = 0; c < 3; ++c) {
    bone->translate[c] = joint.orgTranslate[c];
    bone->rotate[c] = joint.orgRotate[c];
    bone->scale[c] = joint.orgScale[c] * factor;
    bone->inverseScale[c] = safeInverse(joint.inverseScale[c]) * parentFactors[0];
    bone->restTranslate[c] = bone->translate[c];
    bone->restRotate[c] = bone->rotate[c];
    bone->restScale[c] = bone->scale[c];
  }

  bone->customData.clear();
  if (settings.hookCustomData && joint.customDataNum > 0)
    bone->customData.assign(static_cast<std::size_t>(std::min(joint.customDataNum, 0xffff)), 0.0f);

  bone->aimLimits.clear();
  if (settings.usesLimits) {
    for (int kind = 0; kind < 4; ++kind) {
      if (!joint.limitOn[kind]) continue;
      bone->aimLimits.push_back(static_cast<float>(kind));
      bone->aimLimits.push_back(static_cast<float>(joint.limitValue[kind]));
    }
  }

  bone->fieldFeel = joint.fieldFeel ? 1 : 0;
  bone->collideFeel = joint.collideFeel ? 1 : 0;
  bone->collideCloth = joint.collideCloth ? 1 : 0;
  bone->footMap = joint.genFootMap ? 1 : 0;
  bone->noDynamicSubtree = joint.disableDynSubTree ? 1 : 0;
  bone->skipAnimation = joint.skipAnim ? 1 : 0;
  bone->blockTranslate = joint.blockTranslate ? 1 : 0;
  bone->rigidBodyTarget = joint.rbdTarget ? 1 : 0;
  bone->compoundRigidBody = joint.compoundRBD ? 1 : 0;
  bone->endBoneDraw = joint.endBoneDraw ? 1 : 0;
  if (bone->compoundRigidBody != 0) compoundBodySwitch = 1;

  bone->physicsJointType = joint.phyJointType;
  MEulerRotation local = MTransformationMatrix(joint.jointLocalMatrix).eulerRotation();
  local.reorderIt(MEulerRotation::kXYZ);
  bone->jointLocalRotation[0] = local.x;
  bone->jointLocalRotation[1] = local.y;
  bone->jointLocalRotation[2] = local.z;
  bone->swingUp = joint.swingUp;
  bone->swingDown = joint.swingDw;
  bone->twistUp = joint.twistUp;
  bone->twistDown = joint.twistDw;

  if (joint.autoIKLv > 0) {
    skeleton->autoIkNames.push_back(bone->name);
    skeleton->autoIkLevels.push_back(joint.autoIKLv);
    skeleton->autoIkUp.push_back(joint.autoIkUp);
  }

  bone->bendAxis = storedIkAxis(joint.ikAxis);
  bone->density = joint.density;

  if (joint.hasShape) {
    for (int c = 0; c < 3; ++c) {
      bone->shapeTranslate[c] = joint.shapeTranslate[c];
      bone->shapeScale[c] = joint.shapeScale[c];
      bone->shapeRotate[c] = joint.shapeRotate[c] * kRadiansToDegreesF;
    }
  }

  const float inverse = 1.0f / factor;
  return Float3{inverse, inverse, inverse};
}

Float3 readBoneFromJoint(const MObject& joint, const SkeletonBuildSettings& settings,
                         const Float3& parentFactors, BoneNode* bone, AgentSkeleton* skeleton) {
  JointSetup setup;
  readJointSetup(joint, &setup);
  return boneFromJointSetup(setup, settings, parentFactors, bone, skeleton);
}

bool buildAgentSkeleton(const RigSetup& rig, const SkeletonBuildSettings& settings, AgentSkeleton* skeleton) {
  *skeleton = AgentSkeleton();
  if (rig.joints.empty()) return false;
  std::size_t count = rig.jointCount;
  if (count != 0) --count;
  if (count > kMaxBones) return false;

  auto root = std::make_unique<BoneNode>();
  const Float3 rootFactors =
      boneFromJointSetup(rig.joints.front(), settings, Float3{1.0f, 1.0f, 1.0f}, root.get(), skeleton);
  root->collideFeel = 1;
  skeleton->bones.resize(count);
  skeleton->root = std::move(root);

  BuildState state{rig, settings, skeleton};
  buildBoneChildren(&state, rig.joints.front(), rootFactors, skeleton->root.get());
  return true;
}

bool buildAgentSkeleton(const MObject& rootJoint, const SkeletonBuildSettings& settings,
                        AgentSkeleton* skeleton) {
  *skeleton = AgentSkeleton();
  const std::shared_ptr<const RigSetup> rig = readRigSetup(rootJoint, false);
  return rig != nullptr && buildAgentSkeleton(*rig, settings, skeleton);
}

void collectFeedbackBoneInfo(const AgentSkeleton& skeleton, FeedbackBoneList* record) {
  if (skeleton.root == nullptr) return;
  appendFeedbackBone(*skeleton.root, 0, record);
  record->collideFlags[record->collideFlags.length() - 1] = 1;
  appendFeedbackBoneChildren(*skeleton.root, 1, record);
}

}  // namespace throng
