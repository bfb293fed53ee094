#pragma once
// Small skeletons built by hand for the kinematics tests: bones are listed parent first, with
// rest values equal to their pose, and parent links left empty as linkBoneParents expects.

#include "agent/BoneNode.h"

#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MVector.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace throng::testing {

struct BoneSpec {
  std::string name;
  int parent;  // index into the list; -1 for the root (the first entry)
  MVector translate;
  MVector rotate;  // degrees
};

inline void setPose(BoneNode* bone, const MVector& translate, const MVector& rotate) {
  for (unsigned i = 0; i < 3; ++i) {
    bone->translate[i] = bone->restTranslate[i] = static_cast<float>(translate[i]);
    bone->rotate[i] = bone->restRotate[i] = static_cast<float>(rotate[i]);
  }
}

// The skeleton of `specs`; entry 0 becomes the root, the others the bone table in order.
inline AgentSkeleton buildSkeleton(const std::vector<BoneSpec>& specs, bool linkParents = false) {
  AgentSkeleton skeleton;
  std::vector<BoneNode*> made;
  for (size_t i = 0; i < specs.size(); ++i) {
    auto bone = std::make_unique<BoneNode>();
    bone->name = specs[i].name;
    setPose(bone.get(), specs[i].translate, specs[i].rotate);
    BoneNode* raw = bone.get();
    if (i == 0) {
      skeleton.root = std::move(bone);
    } else {
      BoneNode* parent = made[static_cast<size_t>(specs[i].parent)];
      BoneNode** slot = &parent->firstChild;
      while (*slot != nullptr) slot = &(*slot)->nextSibling;
      *slot = raw;
      if (linkParents) raw->parent = parent;
      skeleton.bones.push_back(std::move(bone));
    }
    made.push_back(raw);
  }
  return skeleton;
}

// Pelvis (root) at height 10, a hip one unit aside, knee and foot four units down each, the knee
// bent by -30 degrees about x.
inline std::vector<BoneSpec> legSpecs(double kneeBend = -30.0) {
  return {{"pelvis", -1, MVector(0, 10, 0), MVector(0, 0, 0)},
          {"hip", 0, MVector(1, 0, 0), MVector(0, 0, 0)},
          {"knee", 1, MVector(0, -4, 0), MVector(kneeBend, 0, 0)},
          {"foot", 2, MVector(0, -4, 0), MVector(0, 0, 0)}};
}

// Local matrix of a bone: rotation (degrees, xyz, with the host's degree factor) then translation.
inline MMatrix localMatrix(const MVector& translate, const MVector& rotateDegrees) {
  const double k = 0.01745;
  MMatrix m = MEulerRotation(rotateDegrees.x * k, rotateDegrees.y * k, rotateDegrees.z * k).asMatrix();
  for (unsigned c = 0; c < 3; ++c) m(3, c) = translate[c];
  return m;
}

inline MMatrix translation(double x, double y, double z) {
  MMatrix m;
  m(3, 0) = x;
  m(3, 1) = y;
  m(3, 2) = z;
  return m;
}

inline MMatrix rotationY(double degrees) {
  return MEulerRotation(0, degrees * M_PI / 180.0, 0).asMatrix();
}

inline MMatrix uniformScale(double s) {
  MMatrix m;
  for (unsigned i = 0; i < 3; ++i) m(i, i) = s;
  return m;
}

inline MVector rowOf(const MMatrix& m, unsigned row) {
  return MVector(m(row, 0), m(row, 1), m(row, 2));
}

}  // namespace throng::testing
