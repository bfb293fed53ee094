#include "agent/SkeletonBuild.h"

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
constexpr const char* kShapeMarker = "_dummyShape";
constexpr std::size_t kMaxBones = std::numeric_limits<uint16_t>::max();

// The limit switches and their values, in the order of AimLimitKind.
struct LimitAttribute {
  const char* onName;
  const char* valueName;
};
constexpr LimitAttribute kLimitAttributes[] = {{"horizontalL", "hlValue"},
                                               {"horizontalR", "hrValue"},
                                               {"verticalU", "vuValue"},
                                               {"verticalD", "vdValue"}};

// A reciprocal that never divides by zero: a zero (or non-finite) value counts as 1.
float safeInverse(float value) {
  return value != 0.0f && std::isfinite(value) ? 1.0f / value : 1.0f;
}

void readTriple(const MObject& node, const char* name, float out[3]) {
  static const char* const kSuffixes[] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    const std::string component = std::string(name) + kSuffixes[i];
    out[i] = plugFloat(node, component.c_str());
  }
}

bool isJoint(const MObject& node) {
  return !node.isNull() && node.hasFn(MFn::kJoint);
}

// Every node of the subtree, `root` included, whatever its kind.
std::size_t countJointsBelow(const MObject& root) {
  std::size_t count = 0;
  MItDag it;
  it.reset(root, MItDag::kDepthFirst, MFn::kJoint);
  for (; !it.isDone(); it.next()) ++count;
  return count;
}

int storedIkAxis(int value) {
  if (value >= 0 && value <= 3) return value;
  if (value >= 4 && value <= 6) return 3 - value;
  return 0;
}

void readShapeChild(const MObject& joint, BoneNode* bone) {
  MFnDagNode fn(joint);
  const unsigned count = fn.childCount();
  for (unsigned i = 0; i < count; ++i) {
    const MObject child = fn.child(i);
    const std::string name = MFnDependencyNode(child).name().asChar();
    const std::size_t at = name.find(kShapeMarker, 1);
    if (name.empty() || at == std::string::npos) continue;
    readTriple(child, "translate", bone->shapeTranslate);
    readTriple(child, "scale", bone->shapeScale);
    float radians[3];
    readTriple(child, "rotate", radians);
    for (int c = 0; c < 3; ++c) bone->shapeRotate[c] = radians[c] * kRadiansToDegreesF;
  }
}

struct BuildState {
  const SkeletonBuildSettings& settings;
  AgentSkeleton* skeleton;
  int runningIndex = -1;
};

void buildBoneChildren(BuildState* state, const MObject& joint, const Float3& factors, BoneNode* parent) {
  MFnDagNode fn(joint);
  const unsigned count = fn.childCount();
  struct Made {
    MObject joint;
    BoneNode* bone;
    Float3 factors;
  };
  std::vector<Made> made;
  for (unsigned i = 0; i < count; ++i) {
    const MObject child = fn.child(i);
    if (!isJoint(child)) continue;
    ++state->runningIndex;
    auto bone = std::make_unique<BoneNode>();
    BoneNode* raw = bone.get();
    state->skeleton->bones[static_cast<std::size_t>(state->runningIndex)] = std::move(bone);
    const Float3 childFactors = readBoneFromJoint(child, state->settings, factors, raw, state->skeleton);
    made.push_back({child, raw, childFactors});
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
  for (const Made& entry : made) buildBoneChildren(state, entry.joint, entry.factors, entry.bone);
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

Float3 readBoneFromJoint(const MObject& joint, const SkeletonBuildSettings& settings,
                         const Float3& parentFactors, BoneNode* bone, AgentSkeleton* skeleton) {
  bone->name = boneNameOfJoint(MFnDependencyNode(joint).name().asChar());

  float scaleMin = plugFloat(joint, "boneScaleMin");
  float scaleMax = plugFloat(joint, "boneScaleMax");
  float factor = seededRandomInRange(settings.agentId & 0xffffu, kBoneScaleDraw, &scaleMin, &scaleMax);
  // A joint without the set-up's scale range would give a zero factor and divide by it below.
  if (!(factor > 0.0f) || !std::isfinite(factor)) factor = 1.0f;

  float orgScale[3];
  readTriple(joint, "orgTranslate", bone->translate);
  readTriple(joint, "orgRotate", bone->rotate);
  readTriple(joint, "orgScale", orgScale);
  bone->rotateOrder = plugShort(joint, "orgRotateOrder");
  float inverseScale[3];
  readTriple(joint, "inverseScale", inverseScale);
  for (int c = 0; c < 3; ++c) {
    bone->scale[c] = orgScale[c] * factor;
    bone->inverseScale[c] = safeInverse(inverseScale[c]) * parentFactors[0];
    bone->restTranslate[c] = bone->translate[c];
    bone->restRotate[c] = bone->rotate[c];
    bone->restScale[c] = bone->scale[c];
  }

  bone->customData.clear();
  if (settings.hookCustomData) {
    const int count = plugInt(joint, "customDataNum");
    if (count > 0) bone->customData.assign(static_cast<std::size_t>(std::min(count, 0xffff)), 0.0f);
  }

  bone->aimLimits.clear();
  if (settings.usesLimits) {
    for (int kind = 0; kind < 4; ++kind) {
      if (!plugBool(joint, kLimitAttributes[kind].onName)) continue;
      bone->aimLimits.push_back(static_cast<float>(kind));
      bone->aimLimits.push_back(static_cast<float>(plugShort(joint, kLimitAttributes[kind].valueName)));
    }
  }

  bone->fieldFeel = plugBool(joint, "fieldFeel") ? 1 : 0;
  bone->collideFeel = plugBool(joint, "collideFeel") ? 1 : 0;
  bone->collideCloth = plugBool(joint, "collideCloth") ? 1 : 0;
  bone->footMap = plugBool(joint, "genFootMap") ? 1 : 0;
  bone->noDynamicSubtree = plugBool(joint, "disableDynSubTree") ? 1 : 0;
  bone->skipAnimation = plugBool(joint, "skipAnim") ? 1 : 0;
  bone->blockTranslate = plugBool(joint, "blockTranslate") ? 1 : 0;
  bone->rigidBodyTarget = plugBool(joint, "rbdTarget") ? 1 : 0;
  bone->compoundRigidBody = plugBool(joint, "compoundRBD") ? 1 : 0;
  bone->endBoneDraw = plugBool(joint, "endBoneDraw") ? 1 : 0;
  if (bone->compoundRigidBody != 0) compoundBodySwitch = 1;

  bone->physicsJointType = plugShort(joint, "phyJointType");
  MEulerRotation local = MTransformationMatrix(plugMatrix(joint, "jointLocalMatrix")).eulerRotation();
  local.reorderIt(MEulerRotation::kXYZ);
  bone->jointLocalRotation[0] = local.x;
  bone->jointLocalRotation[1] = local.y;
  bone->jointLocalRotation[2] = local.z;
  bone->swingUp = plugFloat(joint, "swingUp");
  bone->swingDown = plugFloat(joint, "swingDw");
  bone->twistUp = plugFloat(joint, "twistUp");
  bone->twistDown = plugFloat(joint, "twistDw");

  const int autoIkLevel = plugInt(joint, "autoIKLv");
  if (autoIkLevel > 0) {
    skeleton->autoIkNames.push_back(bone->name);
    skeleton->autoIkLevels.push_back(autoIkLevel);
    skeleton->autoIkUp.push_back(plugInt(joint, "autoIkUp"));
  }

  bone->bendAxis = storedIkAxis(plugInt(joint, "ikAxis"));
  bone->density = plugFloat(joint, "density", 1.0f);

  readShapeChild(joint, bone);

  const float inverse = 1.0f / factor;
  return Float3{inverse, inverse, inverse};
}

bool buildAgentSkeleton(const MObject& rootJoint, const SkeletonBuildSettings& settings,
                        AgentSkeleton* skeleton) {
  *skeleton = AgentSkeleton();
  if (!isJoint(rootJoint)) return false;
  std::size_t count = countJointsBelow(rootJoint);
  if (count != 0) --count;
  if (count > kMaxBones) return false;

  auto root = std::make_unique<BoneNode>();
  const Float3 rootFactors =
      readBoneFromJoint(rootJoint, settings, Float3{1.0f, 1.0f, 1.0f}, root.get(), skeleton);
  root->collideFeel = 1;
  skeleton->bones.resize(count);
  skeleton->root = std::move(root);

  BuildState state{settings, skeleton};
  buildBoneChildren(&state, rootJoint, rootFactors, skeleton->root.get());
  return true;
}

void collectFeedbackBoneInfo(const AgentSkeleton& skeleton, FeedbackBoneList* record) {
  if (skeleton.root == nullptr) return;
  appendFeedbackBone(*skeleton.root, 0, record);
  record->collideFlags[record->collideFlags.length() - 1] = 1;
  appendFeedbackBoneChildren(*skeleton.root, 1, record);
}

}  // namespace throng
