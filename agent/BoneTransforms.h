#pragma once
/// Forward kinematics over an agent's bone tree, shared by the inverse kinematics, the bone aim,
/// terrain adaptation, the channel interface and drawing: one bone composed onto its parent, the
/// world transformation of a bone, the per-agent cache of bone world matrices, the parent links,
/// an inverse-kinematics chain composed from raw channel values and the bend axes of such a chain.
///
/// Every composition uses the host's MTransformationMatrix with additions in pre-transform space,
/// rotation order xyz, angles converted from degrees with kDegreesToRadians (0.01745). Main thread
/// (the functions write bone records and the skeleton's caches); no host node is needed.

#include "agent/BoneNode.h"

#include <maya/MMatrix.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace throng {

/// What the motion code needs of the agent node beside its skeleton.
struct AgentMotionContext {
  /// The agent node's inclusive world matrix (no `agentScale` in it).
  MMatrix worldMatrix;
  /// The agent's `agentScale`, applied on all three axes on top of worldMatrix.
  float agentScale = 1.0f;
  /// The host's current frame, for the lock zones of the inverse kinematics.
  double currentFrame = 0.0;
};

/// Six references to channel values: tx, ty, tz, rx, ry, rz (rotations in degrees). The inverse
/// kinematics points them into a clip frame, terrain adaptation into the bones' own fields.
using ChainEntry = std::array<float*, 6>;

/// The chain entry of a bone's current translate and rotate fields.
ChainEntry boneChainEntry(BoneNode* bone);

/// Composes `bone` onto `parent`: `pre` (when not null) up to the clip rotation (translate +
/// additive translate, inverse scale, rotate), `full` with the additive rotation and the scale.
void composeBone(const BoneNode& bone, const MTransformationMatrix& parent, MTransformationMatrix* pre,
                 MTransformationMatrix* full);

/// Composes `bone` onto `parent` into `out`: translate + additive translate, inverse scale,
/// rotate, additive rotate and scale, each added in pre-transform space. When `bone` is `target`
/// the result is also copied to `targetOut` and `*found` becomes 1.
void accumulateBoneTransform(int* found, const BoneNode& bone, const MTransformationMatrix& parent,
                             MTransformationMatrix* out, const BoneNode* target,
                             MTransformationMatrix* targetOut);

/// Composes every bone below `bone` (children and their sub-trees, depth first, leaves included)
/// onto `transform`, the already composed transformation of `bone`, until `*found` is above 0.
/// At most `budget` bones are visited, so a tree whose links form a loop cannot hang the walk.
void walkToBone(int* found, const BoneNode& bone, const MTransformationMatrix& transform,
                const BoneNode* target, MTransformationMatrix* targetOut, size_t budget);

/// The transformation bones of an agent are composed on: `matrix` (the agent's world matrix) with
/// `agentScale` added on all three axes in transform space.
MTransformationMatrix agentBaseTransform(const MMatrix& matrix, float agentScale);

/// The transformation of `bone` in world space: the agent's world matrix (or, with
/// `useStoredMatrix`, skeleton.storedAgentMatrix) with `agentScale` added in transform space, then
/// the root and the bones down to `bone`. With `relative` the base is the identity and the result
/// is relative to the agent. Returns false, leaving `out` as it was, when `bone` is not in the
/// skeleton's tree.
bool boneWorldTransform(const AgentSkeleton& skeleton, const AgentMotionContext& agent, const BoneNode& bone,
                        MTransformationMatrix* out, bool relative, bool useStoredMatrix);

/// With `add`: the cached world matrix of `bone` (by name) into `out`, computing it from the
/// stored agent matrix and appending it when there is none. Without `add`: drops the bone's
/// entries from the cache and leaves `out` alone. Returns true.
bool cachedBoneWorldMatrix(AgentSkeleton* skeleton, const AgentMotionContext& agent, const BoneNode& bone,
                           bool add, MMatrix* out);

/// Sets the parent link of every bone of the tree, once: nothing is done when the root's first
/// child already has a parent.
void linkBoneParents(AgentSkeleton* skeleton);

/// Composes the first `count` entries (count - 1 with `skipLast`) onto `start`: per entry the
/// translation, then the rotation in order xyz, both in pre-transform space.
void accumulateChainTransform(const ChainEntry* entries, int count, bool skipLast, const MMatrix& start,
                              MTransformationMatrix* out);

/// Sets the bend axis of the parent of `bone` for `axis` (0 x, 1 y, 2 z): axis + 1, negated when a
/// positive step about it brings `bone` closer to the parent's own parent (the limb folds).
/// Nothing happens for a bone without parent.
void detectBendAxis(int axis, BoneNode* bone);

/// Gives every joint of the chain `bones` (top first) that has none yet a bend axis: the parents
/// of bones[1] to bones[count - 1]. `axis` 0 to 2 is used for all; a negative axis is chosen from
/// the rest rotation of the first joint that needs one (folded into [-90, 90]: y or z when it
/// strictly dominates, else x) and kept for the rest of the call.
void assignBendAxes(BoneNode* const* bones, int count, int axis);

/// The matrix with rows x, y, z (directions) and translation row t.
MMatrix matrixFromRows(const MVector& x, const MVector& y, const MVector& z,
                       const MVector& t = MVector(0.0, 0.0, 0.0));
/// `matrix` with its translation row set to zero.
MMatrix withoutTranslation(const MMatrix& matrix);
/// The rotation of `matrix` (scale removed) as xyz Euler angles in degrees (x kRadiansToDegrees).
MVector eulerDegreesXyz(const MMatrix& matrix);
/// Whether every value is finite.
bool allFinite(const MVector& v);

}  // namespace throng
