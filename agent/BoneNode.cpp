#include "agent/BoneNode.h"

#include <algorithm>
#include <cstddef>

namespace throng {
namespace {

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

// Every bone below `bone`, depth first, first child before its siblings, each with the bone it
// hangs from; iterative so that a deep chain cannot overflow the stack.
template <typename Visit>
void forEachBelow(BoneNode* bone, Visit visit) {
  struct Step {
    BoneNode* bone;
    BoneNode* parent;
  };
  std::vector<Step> stack;
  const auto pushChildren = [&stack](BoneNode* parent) {
    const size_t first = stack.size();
    for (BoneNode* child = parent->firstChild; child != nullptr; child = child->nextSibling) {
      stack.push_back({child, parent});
    }
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
  };
  pushChildren(bone);
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    visit(*step.bone, *step.parent);
    pushChildren(step.bone);
  }
}

float inverseOf(float value) {
  return value != 0.0f ? 1.0f / value : 1.0f;
}

}  // namespace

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
  resetBone(*root);
  resetBoneSubtree(root);
}

void resetBoneSubtree(BoneNode* bone) {
  if (bone == nullptr) return;
  forEachBelow(bone, [](BoneNode& child, BoneNode&) { resetBone(child); });
}

void propagateInverseScale(BoneNode* bone) {
  if (bone == nullptr) return;
  forEachBelow(bone, [](BoneNode& child, BoneNode& parent) {
    for (int i = 0; i < 3; ++i) child.inverseScale[i] = inverseOf(parent.scale[i]);
  });
}

}  // namespace throng
