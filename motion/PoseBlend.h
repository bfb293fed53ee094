#pragma once
/// How one pose of an action clip reaches an agent's bones: which clip frames a pose position
/// samples, the rotation arithmetic of the blends, and the per-bone rules that set or blend a
/// bone's values from one frame or from two.
///
/// Bone slots: slot k of a clip frame holds the k-th bone of the agent's tree in pre-order (the
/// root first, each bone before its children, children in sibling order); its translation and
/// rotation are values 6k to 6k + 5 of the frame (rotations in degrees, order xyz), its scale
/// values 3k to 3k + 2, and its custom values follow those of slots 0 to k - 1. Host-free.

#include <string>
#include <vector>

namespace throng {

/// The clip frames a pose position E samples: G = E truncated (a 16-bit frame number), H = G + 1,
/// t = E - G taken before either wraps; a frame number at or past the clip's end samples frame 0,
/// so the last frame blends into the first. t below 0.005 samples G alone.
struct PoseFrameChoice {
  int first = 0;           ///< G (after the wrap)
  int second = 0;          ///< H (after the wrap)
  float fraction = 0.0f;   ///< t
  bool twoFrames = false;  ///< false: G alone (one-frame rule)
};

/// The frames of position `position` in a clip of `frameCount` frames (at least 1). A negative
/// position (a negative rate) is first carried into [0, frameCount) by whole clip lengths; a
/// position that is not a number samples frame 0.
PoseFrameChoice choosePoseFrames(float position, int frameCount);

/// A rotation quaternion (x, y, z, w) in the host's convention: row vectors, and a product a * b
/// that applies a first.
struct PoseQuaternion {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 1.0;
};

/// The rotation of xyz Euler angles given in degrees (converted with the factor 0.01745).
PoseQuaternion quaternionFromDegrees(const float degrees[3]);
/// The xyz Euler angles of a rotation, in degrees (factor 57.2958): the middle angle in
/// [-90, 90], the others in [-180, 180], the first 0 at gimbal lock.
void degreesFromQuaternion(const PoseQuaternion& q, float degrees[3]);
/// Spherical interpolation from p (t = 0) to q (t = 1) along the shorter arc, no extra spin;
/// nearly equal rotations are blended linearly and normalised.
PoseQuaternion slerpQuaternion(const PoseQuaternion& p, const PoseQuaternion& q, double t);
/// `from` turned by fraction `t` towards `to`, both xyz angles in degrees, into `out` (which may be
/// `from`).
void slerpDegrees(const float from[3], const float to[3], float t, float out[3]);

/// The values of one bone that a pose writes. The pointers refer to the bone's own fields; the
/// bone's custom-value count is the size of `custom`.
struct PoseBone {
  float* translate = nullptr;
  float* rotate = nullptr;  ///< degrees, xyz
  float* scale = nullptr;
  std::vector<float>* custom = nullptr;
  const std::string* name = nullptr;
  const unsigned char* skip = nullptr;  ///< non-zero: the bone keeps its values (`skipAnim`)
};

/// What a clip says about its slots, for every frame alike.
struct PoseClipSlots {
  int slotCount = 0;                       ///< bones the clip holds, root included
  const short* customCounts = nullptr;     ///< slotCount custom counts (null: none)
  const std::string* slotNames = nullptr;  ///< slotCount names (null: none)
  bool matchName = false;                  ///< bones take the slot of their own name
};

/// One sampled clip frame.
struct PoseClipFrame {
  const float* channels = nullptr;  ///< 6 per slot
  const float* scales = nullptr;    ///< 3 per slot; null when the pose writes no scale
  const float* custom = nullptr;    ///< the frame's custom values, slot after slot
  size_t customSize = 0;
  /// The slots' rotations as quaternions (quaternionFromDegrees of the channels), when known.
  const PoseQuaternion* rotations = nullptr;
};

/// How a pose writes the bones: set mode replaces their values with W times the clip's (the
/// rotation unweighted); additive mode adds W times the clip's translation, scale and custom values
/// and turns the rotation towards the clip's by `factor` (with useFactor) or W; partial mode turns
/// only the rotations of the slots that `blendList` selects, by `partialFactor`.
struct PoseMode {
  float weight = 1.0f;  ///< W
  bool additive = false;
  bool useFactor = false;
  float factor = 0.0f;
  bool partial = false;  ///< only with additive
  float partialFactor = 0.0f;
  const std::vector<unsigned char>* blendList = nullptr;  ///< per slot; missing elements are off
  bool withScale = false;                                 ///< scale channels are written
};

/// Poses `bones` (the root first, then every other bone in pre-order) from frame `a`, or from
/// frames `a` and `b` with fraction `t` when `b` is not null. The root always takes slot 0. Every
/// further bone takes the next slot, except that with matchName a bone whose name differs from the
/// slot's keeps its values and leaves the slot to the next bone; a skipped bone keeps its values
/// and uses up its slot. Bones left over when the clip's slots run out keep their values.
void poseBones(PoseBone* bones, size_t count, const PoseClipSlots& slots, const PoseClipFrame& a,
               const PoseClipFrame* b, float t, const PoseMode& mode);

}  // namespace throng
