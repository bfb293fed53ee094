#pragma once
/// The arithmetic of the action authoring commands on a clip's values, apart from the nodes that
/// hold them: the root's recorded path (`rootOrgData`), its split into the agent's root motion
/// (`agentData`) and the root bone's channels, the rigid correction of that path, and the forward
/// kinematics of one inverse-kinematics chain over a frame's bone channels.
///
/// Transforms are in the host's row-vector convention (a point p becomes p M, so in A B the
/// transform A acts first); a root transform is Rot(r) Trans(t) with r Euler angles in x, y, z
/// order. Degrees become radians by 0.01745 and radians degrees by 57.2958 (both exactly: their
/// product is 0.99981). Decomposing a matrix takes its translation and its x, y, z angles through
/// the host's transformation matrix.

#include <maya/MMatrix.h>

#include <string>
#include <vector>

namespace throng {

/// Values of one root record: tx, ty, tz, rx, ry, rz.
constexpr int kRootValues = 6;

/// Rot(r) Trans(t), r in radians.
MMatrix rootTransform(const double translation[3], const double radians[3]);
/// The translation and the x, y, z angles (radians) of `matrix`.
void decomposeRoot(const MMatrix& matrix, double translation[3], double radians[3]);

/// `rootOrgData` of a baked clip, six values per frame from the root's channels (the first six
/// values of each frame of `frameChannels`): the ground-plane position (x, z) relative to frame 0,
/// the height and rotation as they are. Also sets frame 0's root x and z to 0.
std::vector<float> buildRootOrgData(std::vector<std::vector<float>>* frameChannels);

/// The per-channel switches of an action: for tx, ty, tz, rx, ry, rz, whether the channel travels
/// with the agent ("speed", true) or stays on the root bone ("block", false).
struct RootSwitches {
  bool speed[kRootValues] = {true, true, true, true, true, true};
};

/// The split of a root path of `frames` frames (`rootOrgData`, degrees). Frame f of `agentData`
/// (radians) is the step from the masked transform of frame f-1 to that of frame f, both taken
/// relative to frame 0 with only the "speed" channels kept; frame f of `rootBone` (degrees) is
/// what remains on the root bone. Frame 0's agent motion is the mean of frame 1's and the last
/// frame's, and the root bone's frame 0 repeats frame 1. A clip of one frame has no motion: its
/// agent data is 0 and its root bone holds the frame's own transform. Both outputs get
/// 6 x `frames` values; missing input values read as 0.
void splitRootMotion(int frames, const std::vector<float>& rootOrgData, const RootSwitches& switches,
                     std::vector<float>* agentData, std::vector<float>* rootBone);

/// Corrects every frame of a root path (degrees) by a spin about the scene origin (`spin`,
/// radians, x, y, z order) followed by a move: Rot(r) Trans(t) S Trans(move) decomposed. Frames
/// beyond the values given are left out.
void fixRootPath(int frames, const double spin[3], const double move[3], std::vector<float>* rootOrgData);

/// An inverse-kinematics chain of a clip: its bones from the end bone up to the root (bone 0).
struct IkChain {
  std::vector<int> bones;  ///< c0 (the end bone), its parent, ..., 0
  int level = 0;           ///< the start bone is bones[level]; its parent is on the chain too
};

/// The chain from `endBone` up to bone 0 through `parentIds`, for the chain level `level`. False,
/// with `problem` saying why, when the end bone is the root or outside the list, a parent index
/// leaves the list or the walk does not reach bone 0 within the list's length, or the level is
/// not 0 to (bones on the chain) - 2.
bool buildIkChain(int endBone, int level, const std::vector<int>& parentIds, IkChain* chain,
                  std::string* problem);

/// The chain's transforms in the clip's space at one frame, from the frame's channels (six per
/// bone, rotations in degrees): `end` = W(c0), `startInverse` = W(c level+1) inverted and `start`
/// = W(c level), where W(c k) = Local(c k) Local(c k+1) ... Local(0) and Local = Rot(r) Trans(t).
/// Channels missing from the frame read as 0.
void bakeChainTransform(const IkChain& chain, const std::vector<float>& frameChannels, MMatrix* end,
                        MMatrix* startInverse, MMatrix* start);

}  // namespace throng
