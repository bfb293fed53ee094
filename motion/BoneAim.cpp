#include "motion/BoneAim.h"

#include "core/ArraySearch.h"
#include "core/Numeric.h"

#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace throng {
namespace {

constexpr double kMinDirectionLength = 1.0e-9;

bool allHandled(const ChannelData& request) {
  return static_cast<int64_t>(request.intB) == static_cast<int64_t>(request.intA);
}

// The entry j of the request, when every list has it.
bool readEntry(const ChannelData& request, int j, AimEntry* entry) {
  const unsigned at = static_cast<unsigned>(j);
  if (at >= request.matrixList.length() || at >= request.floatListA.length() ||
      at >= request.floatListB.length() || at >= request.intListB.length() ||
      at >= request.intListC.length() || at >= request.intListD.length() || at >= request.intList.length())
    return false;
  entry->index = j;
  entry->target = request.matrixList[at];
  entry->weight = request.floatListA[at];
  entry->amount = request.floatListB[at];
  entry->aimAxis = request.intListB[at];
  entry->upCode = request.intListC[at];
  entry->horizontal = request.intListD[at] == 1;
  return true;
}

// The up axis of the aim frame for the entry's aim axis and up code.
int upAxisOf(int aimAxis, int upCode) {
  if (aimAxis == 1) return upCode == 0 ? 0 : 2;
  if (upCode == 1) return 1;
  return aimAxis == 0 ? 2 : 0;
}

// The aim direction towards the target: false when it has no length.
bool aimDirection(const AimEntry& entry, const MTransformationMatrix& full, MVector* d) {
  const MMatrix& t = entry.target;
  MVector direction = MVector(t(3, 0), t(3, 1), t(3, 2)) - full.getTranslation(MSpace::kTransform);
  if (entry.horizontal) direction.y = 0.0;
  if (direction.length() < kMinDirectionLength) return false;
  *d = direction.normal();
  return true;
}

// The signed angle (degrees) of `v` from +Z: positive towards +x (horizontal) or towards -y
// (vertical, `downward`). False when the projection has no length.
bool limitAngle(const MVector& projected, double sideComponent, bool downward, double* degrees) {
  if (projected.length() < kMinDirectionLength) return false;
  const double angle = projected.normal().angle(MVector(0.0, 0.0, 1.0)) * kRadiansToDegrees;
  const bool negative = downward ? sideComponent > 0.0 : sideComponent < 0.0;
  *degrees = negative ? -angle : angle;
  return true;
}

struct AimLimits {
  bool on[4] = {false, false, false, false};
  float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

AimLimits limitsOf(const BoneNode& bone) {
  AimLimits limits;
  for (size_t i = 0; i + 1 < bone.aimLimits.size(); i += 2) {
    const int kind = static_cast<int>(bone.aimLimits[i]);
    if (kind < kAimLimitLeft || kind > kAimLimitDown) continue;
    limits.on[kind] = true;
    limits.value[kind] = bone.aimLimits[i + 1];
  }
  return limits;
}

// Steps 2 to 7 of the aim with the direction d known.
void aimTowards(BoneNode* bone, const AimEntry& entry, const MVector& d, MTransformationMatrix pre,
                MTransformationMatrix full) {
  const MVector origin = pre.getTranslation(MSpace::kTransform);
  MMatrix aimFrame;
  if (entry.amount > 0.0f) {
    const MVector up(0.0, 1.0, 0.0);
    MVector v = (d ^ up) ^ d;
    if (v.length() < kMinDirectionLength) return;  // a 3-D aim straight up or down
    if (v * up < 0.0) v = -v;
    v = v.normal();
    const int aim = std::min(std::max(entry.aimAxis, 0), 2);
    const int upAxis = upAxisOf(aim, entry.upCode);
    MVector rows[3];
    rows[aim] = d;
    rows[upAxis] = v;
    const int third = 3 - aim - upAxis;
    rows[third] = (rows[(third + 1) % 3] ^ rows[(third + 2) % 3]).normal();
    aimFrame = matrixFromRows(rows[0], rows[1], rows[2], origin);
  }
  const double unit[3] = {1.0, 1.0, 1.0};
  pre.setScale(unit, MSpace::kTransform);
  full.setScale(unit, MSpace::kTransform);
  const MQuaternion preRotation = pre.rotation();
  MQuaternion aimed = preRotation;
  if (entry.amount > 0.0f) {
    MQuaternion target;
    target = aimFrame;
    aimed = slerp(preRotation, target, entry.weight);
  }
  const MQuaternion result = slerp(full.rotation(), aimed, std::fabs(entry.amount));
  MMatrix goal = result.asMatrix();
  for (unsigned c = 0; c < 3; ++c) goal(3, c) = origin[c];
  const MVector additive = eulerDegreesXyz(goal * pre.asMatrix().inverse());
  if (!allFinite(additive)) return;
  for (unsigned a = 0; a < 3; ++a) bone->additive[3 + a] = static_cast<float>(additive[a]);
}

}  // namespace

void applyAimRequest(AgentSkeleton* skeleton, const AgentMotionContext& agent, ChannelData* request) {
  BoneNode* root = skeleton->root.get();
  if (root == nullptr) return;
  MTransformationMatrix rootFull;
  aimBone(root, agentBaseTransform(agent.worldMatrix, agent.agentScale), &rootFull, request);
  if (allHandled(*request)) return;
  // Every bone below the root takes part, bones without children included.
  size_t budget = skeletonVisitBudget(*skeleton);
  for (BoneNode* child = root->firstChild; child != nullptr && budget > 0 && !allHandled(*request);
       child = child->nextSibling, --budget) {
    aimWalk(skeleton, child, rootFull, request);
  }
}

void aimWalk(AgentSkeleton* skeleton, BoneNode* bone, const MTransformationMatrix& parent,
             ChannelData* request) {
  forEachBoneDepthFirst(
      bone, parent, skeletonVisitBudget(*skeleton),
      [request](BoneNode& visited, const MTransformationMatrix& from, MTransformationMatrix* full) {
        if (allHandled(*request)) return false;
        aimBone(&visited, from, full, request);
        return true;
      });
}

void aimBone(BoneNode* bone, const MTransformationMatrix& parent, MTransformationMatrix* full,
             ChannelData* request) {
  MTransformationMatrix pre;
  composeBone(*bone, parent, &pre, full);
  const int j = indexOfString(MString(bone->name.c_str()), request->nameList);
  AimEntry entry;
  if (j < 0 || !readEntry(*request, j, &entry) || request->intList[static_cast<unsigned>(j)] == 1) return;
  if (bone->aimLimits.empty())
    aimBoneFree(bone, entry, pre, *full);
  else
    aimBoneLimited(bone, entry, pre, *full);
  request->intList[static_cast<unsigned>(j)] = 1;
  request->intB += 1;
}

void aimBoneFree(BoneNode* bone, const AimEntry& entry, MTransformationMatrix pre,
                 MTransformationMatrix full) {
  MVector d;
  if (aimDirection(entry, full, &d)) aimTowards(bone, entry, d, pre, full);
}

void aimBoneLimited(BoneNode* bone, const AimEntry& entry, MTransformationMatrix pre,
                    MTransformationMatrix full) {
  MVector d;
  if (!aimDirection(entry, full, &d)) return;
  const MMatrix preMatrix = pre.asMatrix();
  MVector local = d * preMatrix.inverse();
  const AimLimits limits = limitsOf(*bone);
  double t = 0.0;
  // Each horizontal bound is gated by its own switch, as the vertical ones are.
  if ((limits.on[kAimLimitLeft] || limits.on[kAimLimitRight]) &&
      limitAngle(MVector(local.x, 0.0, local.z), local.x, false, &t)) {
    const double right = limits.value[kAimLimitRight];
    const double left = limits.value[kAimLimitLeft];
    if (t > right) {
      if (limits.on[kAimLimitRight]) local = local.rotateBy(MVector::kYaxis, (right - t) * kDegreesToRadians);
    } else if (t < left) {
      if (limits.on[kAimLimitLeft]) local = local.rotateBy(MVector::kYaxis, (left - t) * kDegreesToRadians);
    }
  }
  double s = 0.0;
  if ((limits.on[kAimLimitUp] || limits.on[kAimLimitDown]) &&
      limitAngle(MVector(0.0, local.y, local.z), local.y, true, &s)) {
    const double up = -limits.value[kAimLimitUp];
    const double down = -limits.value[kAimLimitDown];
    if (s > up) {
      if (limits.on[kAimLimitUp]) local = local.rotateBy(MVector::kXaxis, (up - s) * kDegreesToRadians);
    } else if (s < down) {
      if (limits.on[kAimLimitDown]) local = local.rotateBy(MVector::kXaxis, (down - s) * kDegreesToRadians);
    }
  }
  d = local * preMatrix;
  if (d.length() < kMinDirectionLength) return;
  aimTowards(bone, entry, d.normal(), pre, full);
}

}  // namespace throng
