#pragma once
/// Inverse kinematics of action clips: each chain of a sampled frame (hip, knee, foot) is bent by
/// bisection until its end reaches the goal the clip recorded, moved by the agent's named goal
/// offsets and held in place during lock zones; the chain's base bone is swung towards the goal
/// and the end bone is given the goal's orientation. Works on the frame's channel values (six
/// per clip bone id: tx, ty, tz, rx, ry, rz, rotations in degrees) before they reach the bones.
/// Main thread: writes the skeleton's bend axes, parent links and bone-matrix cache.

#include "agent/BoneNode.h"
#include "agent/BoneTransforms.h"

#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MVector.h>

#include <string>
#include <vector>

namespace throng {

/// The most chains an action carries.
constexpr int kMaxIkChains = 8;
/// The most lock zones of one chain.
constexpr int kMaxLockZones = 20;
/// The bend search gives up after this many adjustments ...
constexpr int kMaxBendSteps = 21;
/// ... or after this many consecutive results that fall short of the goal.
constexpr int kMaxShortSteps = 7;

/// One chain of an action, as the action node's IK attributes hold it.
struct IkChainData {
  std::string name;                ///< `ikName`: end bone and goal name
  int endBoneId = 0;               ///< `ikidl`: clip bone id of the end bone, 0 for no chain
  int level = 0;                   ///< `ikLevel`: bones of the chain, counted from the end upward
  std::vector<float> lockWeights;  ///< `ikLockRoot`: lock weight per clip frame
  std::vector<float> lockZones;    ///< `ikLZoneRoot`: (first frame, last frame) pairs
};

/// The IK data of an action node read into memory (readActionIkData).
struct ActionIkData {
  std::vector<IkChainData> chains;  ///< up to the first empty name, at most kMaxIkChains
  /// Per clip frame (`ikDataRoot`): six values per chain, goal position then goal rotation
  /// (radians, order xyz).
  std::vector<std::vector<float>> goals;
  /// Per clip frame (`ikSMRoot`): two matrices per chain, P (world rotation of the base bone to
  /// its local rotation) then M (the base bone's world matrix as recorded).
  std::vector<std::vector<MMatrix>> baseMatrices;
  std::vector<int> parentIds;          ///< `parentIdList`, by clip bone id (-1 above the root)
  std::vector<std::string> boneNames;  ///< `boneNameList`, by clip bone id
};

/// Reads the IK attributes of an action node; missing elements take their attribute defaults.
/// With `onlyFrame` >= 0 the per-frame goals and matrices are read for that frame alone (the
/// lists are sized to reach it, earlier frames left empty), which is what one pose needs.
/// Returns false (and leaves `out` empty) when `action` has no `ikName` attribute. Main thread.
bool readActionIkData(const MObject& action, ActionIkData* out, int onlyFrame = -1);

/// Solves every chain of `ik` for clip frame `frame`, rewriting `frameValues` in place. A chain is
/// skipped, its values left as sampled, when its end bone is missing, its id or level is 0, the
/// bone names disagree with the clip's lists, the walk would pass the skeleton's root or leave
/// the clip's bone ids, the frame has no goal or matrices, or the solution is not finite (a chain
/// or a goal direction with no defined frame).
void solveAgentIK(AgentSkeleton* skeleton, const AgentMotionContext& agent, const ActionIkData& ik,
                  std::vector<float>* frameValues, int frame);

/// Moves one chain's goal and goal rotation (radians, xyz) towards where the end bone was when
/// the first lock zone containing the agent's current frame began, by the frame's lock weight;
/// outside every zone it drops the end bone from the bone-matrix cache.
void lockIKGoal(AgentSkeleton* skeleton, const AgentMotionContext& agent, int frame, const BoneNode& endBone,
                const std::vector<float>& zones, const std::vector<float>& weights, MVector* goal,
                MVector* goalRotation);

/// The bisection bend of a chain of `count` entries composed onto `base`: bends the joints
/// `bones[0]` to `bones[count - 2]` about their bend axes until the end is as far from the base's
/// origin as `goal` is. Returns the number of adjustments made (at most kMaxBendSteps); `end`
/// receives the final end point.
int bendIKChain(const ChainEntry* entries, BoneNode* const* bones, int count, const MMatrix& base,
                const MVector& goal, MVector* end);

/// The swing frame of direction `d`: rows d, w, u with u the part of `up` across d (made to point
/// along `up`) and w = u x d. False, `frame` untouched, when `d` is zero or along `up`.
bool ikDirectionFrame(const MVector& d, const MVector& up, MMatrix* frame);

/// The swing of a chain's base bone: R = A^-1 x B x `toLocal`, where A and B are the frames (about
/// `up`) of the directions from the chain's end and from the goal to the base's origin; R first
/// turns the one onto the other, then carries the result into the base's local space. False when
/// either direction has no frame (an end or goal at the origin, a direction along `up`).
bool ikSwingTurn(const MVector& origin, const MVector& end, const MVector& goal, const MVector& up,
                 const MMatrix& toLocal, MMatrix* turn);

}  // namespace throng
