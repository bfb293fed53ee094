/*
 * Turns the per-bone pose values into matrices by composing each bone onto its parent's result,
 * from an agent base matrix down to a wanted bone. A world lookup builds the base, composes the
 * root, then walks the tree until the target matches; the cache keeps such results by bone name in
 * two parallel lists. The bend axis functions work on rest values instead and follow parent links,
 * so linkBoneParents has to run before them. Inverse scales are read as they stand, so they must
 * already match the parents' current scales.
 */
#include "agent/BoneTransforms.h"

#include "core/Numeric.h"

#include <maya/MEulerRotation.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <cmath>

namespace throng {
namespace {

constexpr MTransformationMatrix::RotationOrder kXyz = MTransformationMatrix::kXYZ;

void addRotationDegrees(MTransformationMatrix* transform, double x, double y, double z) {
  const double angles[3] = {x * kDegreesToRadians, y * kDegreesToRadians, z * kDegreesToRadians};
  transform->addRotation(angles, kXyz, MSpace::kPreTransform);
}

void addScale(MTransformationMatrix* transform, const float scale[3]) {
  const double values[3] = {scale[0], scale[1], scale[2]};
  transform->addScale(values, MSpace::kPreTransform);
}

}  // namespace

// Vectors are rows here, so translation sits in row 3. Only columns 0 to 2 are written; the last
// column keeps the 0, 0, 0, 1 of the default identity.
MMatrix matrixFromRows(const MVector& x, const MVector& y, const MVector& z, const MVector& t) {
  const MVector rows[4] = {x, y, z, t};
  MMatrix m;
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 3; ++c) m(r, c) = rows[r][c];
  }
  return m;
}

MMatrix withoutTranslation(const MMatrix& matrix) {
  MMatrix m(matrix);
  for (unsigned c = 0; c < 3; ++c) m(3, c) = 0.0;
  return m;
}

MVector eulerDegreesXyz(const MMatrix& matrix) {
  const MEulerRotation r = MEulerRotation::decompose(matrix, MEulerRotation::kXYZ);
  return MVector(r.x, r.y, r.z) * kRadiansToDegrees;
}

bool allFinite(const MVector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The pointers lead into the bone's own pose record: writing through them poses the bone, and they
// are valid only while the bone lives.
ChainEntry boneChainEntry(BoneNode* bone) {
  return ChainEntry{&bone->translate[0], &bone->translate[1], &bone->translate[2],
                    &bone->rotate[0],    &bone->rotate[1],    &bone->rotate[2]};
}

void composeBone(const BoneNode& bone, const MTransformationMatrix& parent, MTransformationMatrix* pre,
                 MTransformationMatrix* full) {
  MTransformationMatrix result(parent);
  const float* add = bone.additive;
  // Each pre-transform addition acts before those already present, so a point in bone space meets
  // the scale first and the translation last. The translate is therefore still stretched by the
  // parent's scale, while the bone's own axes are not: with parent scale 2 and inverse 0.5, a
  // translate of 3 moves the bone by 6 but leaves its axes at length 1.
  result.addTranslation(
      MVector(bone.translate[0] + add[0], bone.translate[1] + add[1], bone.translate[2] + add[2]),
      MSpace::kPreTransform);
  addScale(&result, bone.inverseScale);
  addRotationDegrees(&result, bone.rotate[0], bone.rotate[1], bone.rotate[2]);
  if (pre != nullptr) *pre = result;
  addRotationDegrees(&result, add[3], add[4], add[5]);
  addScale(&result, bone.scale);
  *full = result;
}

void accumulateBoneTransform(int* found, const BoneNode& bone, const MTransformationMatrix& parent,
                             MTransformationMatrix* out, const BoneNode* target,
                             MTransformationMatrix* targetOut) {
  composeBone(bone, parent, nullptr, out);
  if (&bone == target) {
    if (targetOut != nullptr) *targetOut = *out;
    *found = 1;
  }
}

void walkToBone(int* found, const BoneNode& bone, const MTransformationMatrix& transform,
                const BoneNode* target, MTransformationMatrix* targetOut, size_t budget) {
  if (*found > 0 || bone.firstChild == nullptr) return;
  // The walk starts at the bone's children; the bone itself was composed by the caller.
  for (BoneNode* child = bone.firstChild; child != nullptr && *found <= 0 && budget > 0;
       child = child->nextSibling, --budget) {
    forEachBoneDepthFirst(
        child, transform, budget,
        [&](const BoneNode& visited, const MTransformationMatrix& parent, MTransformationMatrix* composed) {
          // Once the target is found, bones still on the walk's stack are dropped uncomposed, so
          // the result in targetOut stands.
          if (*found > 0) return false;
          accumulateBoneTransform(found, visited, parent, composed, target, targetOut);
          return *found <= 0;
        });
  }
}

MTransformationMatrix agentBaseTransform(const MMatrix& matrix, float agentScale) {
  MTransformationMatrix base(matrix);
  const double scale[3] = {agentScale, agentScale, agentScale};
  base.addScale(scale, MSpace::kTransform);
  return base;
}

bool boneWorldTransform(const AgentSkeleton& skeleton, const AgentMotionContext& agent, const BoneNode& bone,
                        MTransformationMatrix* out, bool relative, bool useStoredMatrix) {
  if (!skeleton.root) return false;
  MTransformationMatrix base;
  if (!relative)
    base = agentBaseTransform(useStoredMatrix ? skeleton.storedAgentMatrix : agent.worldMatrix,
                              agent.agentScale);
  // Tests look for a value above 0, so -1 means not found yet. The root is composed apart from the
  // walk because it may itself be the target and because the walk begins at its children.
  int found = -1;
  MTransformationMatrix rootTransform;
  accumulateBoneTransform(&found, *skeleton.root, base, &rootTransform, &bone, out);
  if (found <= 0)
    walkToBone(&found, *skeleton.root, rootTransform, &bone, out, skeletonVisitBudget(skeleton));
  return found > 0;
}

bool cachedBoneWorldMatrix(AgentSkeleton* skeleton, const AgentMotionContext& agent, const BoneNode& bone,
                           bool add, MMatrix* out) {
  std::vector<std::string>& names = skeleton->cachedMatrixNames;
  std::vector<MMatrix>& matrices = skeleton->cachedMatrices;
  if (!add) {
    size_t kept = 0;
    // Compacts both lists in place, dropping every entry of that name. The write position never
    // passes the read position, so no unread entry is overwritten.
    for (size_t i = 0; i < names.size() && i < matrices.size(); ++i) {
      if (names[i] == bone.name) continue;
      names[kept] = names[i];
      matrices[kept] = matrices[i];
      ++kept;
    }
    names.resize(kept);
    matrices.resize(kept);
    return true;
  }
  for (size_t i = 0; i < names.size() && i < matrices.size(); ++i) {
    if (names[i] == bone.name) {
      *out = matrices[i];
      return true;
    }
  }
  MTransformationMatrix world;
  boneWorldTransform(*skeleton, agent, bone, &world, false, true);
  *out = world.asMatrix();
  // Cuts both lists to the shorter length before appending, so that the new name and its matrix
  // share one index.
  names.resize(std::min(names.size(), matrices.size()));
  matrices.resize(names.size());
  names.push_back(bone.name);
  matrices.push_back(*out);
  return true;
}

void linkBoneParents(AgentSkeleton* skeleton) {
  BoneNode* root = skeleton->root.get();
  // The first child's link stands for the whole tree: once it is set, later calls return at once.
  // The root's own link stays null, which ends upward walks.
  if (root == nullptr || root->firstChild == nullptr || root->firstChild->parent != nullptr) return;
  forEachBoneDepthFirst(root, static_cast<BoneNode*>(nullptr), skeletonVisitBudget(*skeleton),
                        [](BoneNode& bone, BoneNode* const& parent, BoneNode** forChildren) {
                          if (parent != nullptr) bone.parent = parent;
                          *forChildren = &bone;
                          return true;
                        });
}

void accumulateChainTransform(const ChainEntry* entries, int count, bool skipLast, const MMatrix& start,
                              MTransformationMatrix* out) {
  MTransformationMatrix current(start);
  // With count 3 and skipLast, entries 0 and 1 are composed. A count of 0 runs no step, and the
  // result is the start matrix.
  const int used = skipLast ? count - 1 : count;
  for (int i = 0; i < used; ++i) {
    const ChainEntry& e = entries[i];
    current.addTranslation(MVector(*e[0], *e[1], *e[2]), MSpace::kPreTransform);
    addRotationDegrees(&current, *e[3], *e[4], *e[5]);
  }
  *out = current;
}

void detectBendAxis(int axis, BoneNode* bone) {
  BoneNode* parent = bone->parent;
  if (parent == nullptr || axis < 0 || axis > 2) return;
  const MPoint p(bone->restTranslate[0], bone->restTranslate[1], bone->restTranslate[2]);
  double angles[3] = {parent->restRotate[0] * kDegreesToRadians, parent->restRotate[1] * kDegreesToRadians,
                      parent->restRotate[2] * kDegreesToRadians};
  MTransformationMatrix joint;
  joint.setTranslation(MVector(parent->restTranslate[0], parent->restTranslate[1], parent->restTranslate[2]),
                       MSpace::kTransform);
  joint.setRotation(angles, kXyz);
  // Position of the bone in the space of the parent's own parent, so its squared length measures
  // the distance to that joint. The second position repeats this with the parent turned one degree
  // further about the axis.
  const MVector p1(p * joint.asMatrix());
  angles[axis] += kDegreesToRadians;
  joint.setRotation(angles, kXyz);
  const MVector p2(p * joint.asMatrix());
  const int code = axis + 1;
  // Example for axis 2: parent at (1, 0, 0) unrotated, bone at (0, 1, 0) below it. The squared
  // distance falls from 2 to about 1.965, so the code is -3. An unchanged distance gives the
  // positive code.
  parent->bendAxis = p1 * p1 > p2 * p2 ? -code : code;
}

void assignBendAxes(BoneNode* const* bones, int count, int axis) {
  // Starts at 1 because each step sets the parent of bones[i]. Axes that are already nonzero, such
  // as presets, are kept and do not take part in the choice below.
  for (int i = 1; i < count; ++i) {
    BoneNode* parent = bones[i]->parent;
    if (parent == nullptr || parent->bendAxis != 0) continue;
    if (axis < 0) {
      // The rest rotation is folded on a copy: the rest pose itself stays as built.
      float folded[3] = {parent->restRotate[0], parent->restRotate[1], parent->restRotate[2]};
      for (float& angle : folded) foldAngle90(&angle);
      const float x = std::fabs(folded[0]), y = std::fabs(folded[1]), z = std::fabs(folded[2]);
      // Folded angles of 10, -40, 5 choose y (1); a tie such as 30, 30, 0 falls back to x (0).
      // Storing the choice in the parameter makes it hold for the remaining joints.
      axis = (y > x && y > z) ? 1 : (z > x && z > y) ? 2 : 0;
    }
    detectBendAxis(axis, bones[i]);
  }
}

}  // namespace throng
