#include "agent/BoneNode.h"

#include "core/SlotPool.h"

#include <limits>
#include <new>

namespace throng {
namespace {

// The skeleton builder makes trees without loops, so walks from a single bone need no bound.
constexpr size_t kUnbounded = std::numeric_limits<size_t>::max();

void resetBone(BoneNode& bone) {
  for (int i = 0; i < 3; ++i) {
    bone.translate[i] = bone.restTranslate[i];
    bone.rotate[i] = bone.restRotate[i];
    bone.scale[i] = bone.restScale[i];
  }
  for (float& channel : bone.additive) channel = 0.0f;
  bone.physicsPosed = 0;
  for (float& value : bone.customData) value = 0.0f;
}

float inverseOf(float value) {
  return value != 0.0f ? 1.0f / value : 1.0f;
}

// The pose values, which every step of a crowd reads and writes, in slabs of a large page; the
// rest of the bones in small slabs.
constexpr size_t kPoseSlots = SlotPool::slotsPerLargePage(sizeof(BonePose), alignof(BonePose));

}  // namespace

void* BonePose::operator new(size_t size) {
  return allocatePooled<BonePose, kPoseSlots>(size);
}

void BonePose::operator delete(void* pose, size_t size) {
  releasePooled<BonePose, kPoseSlots>(pose, size);
}

void* BoneNode::operator new(size_t size) {
  return allocatePooled<BoneNode>(size);
}

void BoneNode::operator delete(void* bone, size_t size) {
  releasePooled<BoneNode>(bone, size);
}

BoneNode::BoneNode()
    : pose(new BonePose),
      translate(pose->translate),
      rotate(pose->rotate),
      scale(pose->scale),
      skipAnimation(pose->skipAnimation),
      customData(pose->customData) {}

BoneNode::~BoneNode() = default;

BoneNode* AgentSkeleton::bone(int index) const {
  if (index < 0 || index >= static_cast<int>(bones.size())) return nullptr;
  return bones[static_cast<size_t>(index)].get();
}

BoneNode* AgentSkeleton::findBone(const std::string& name) const {
  for (auto it = bones.rbegin(); it != bones.rend(); ++it) {
    if (*it != nullptr && (*it)->name == name) return it->get();
  }
  return nullptr;
}

void resetSkeletonPose(BoneNode* root) {
  if (root == nullptr) return;
  forEachBoneDepthFirst(root, 0, kUnbounded, [](BoneNode& bone, const int&, int*) {
    resetBone(bone);
    return true;
  });
}

void resetBoneSubtree(BoneNode* bone) {
  if (bone == nullptr) return;
  for (BoneNode* child = bone->firstChild; child != nullptr; child = child->nextSibling)
    resetSkeletonPose(child);
}

void propagateInverseScale(BoneNode* bone) {
  if (bone == nullptr) return;
  // Each bone hands itself down; its children take the reciprocal of its current scale.
  forEachBoneDepthFirst(bone, static_cast<const BoneNode*>(nullptr), kUnbounded,
                        [](BoneNode& current, const BoneNode* const& parent, const BoneNode** forChildren) {
                          if (parent != nullptr) {
                            for (int i = 0; i < 3; ++i) current.inverseScale[i] = inverseOf(parent->scale[i]);
                          }
                          *forChildren = &current;
                          return true;
                        });
}

}  // namespace throng
