#pragma once
// The lock tables of an action's IK locks. A user keys each lock with up to ten keys of four
// frames (in1, in2, out1, out2): the lock ramps in from in1 to in2, holds fully from in2 to out1
// and ramps out from out1 to out2. The agents' IK solver reads none of the keys, only two tables
// derived from them: a weight per frame of the clip and a list of zones, (first frame, end frame)
// pairs in which the lock applies. Host-free; the scene side (solver/SceneIkLocks.h) reads the
// keys from the action nodes and writes the tables back.

#include <vector>

namespace throng {

/// One key of a lock, frames as the user keyed them (not sorted).
struct IkLockKey {
  float in1 = 0.0f;
  float in2 = 0.0f;
  float out1 = 0.0f;
  float out2 = 0.0f;
};

/// The most keys a lock has.
constexpr int kMaxIkLockKeys = 10;

/// True for the key that ends a lock's key list: all four frames below 0.1.
bool endsIkLockKeys(const IkLockKey& key);

/// The lock weight of every frame 0 .. frameCount - 1: 1 inside a hold, the ramp's fraction on a
/// ramp (a ramp shorter than 0.1 frame counts as a hold), the largest over the keys, 0 outside
/// every key. Nothing for a frame count of 0 or less.
std::vector<float> ikLockWeights(const std::vector<IkLockKey>& keys, int frameCount);

/// The zones of the weights, as whole frames: entry 2m opens zone m at the first frame whose
/// weight exceeds 0.01, entry 2m + 1 closes it at the next frame whose weight is below 0.01, or at
/// the last frame when the zone lasts to the end. Weights of exactly 0.01 neither open nor close.
/// The list is followed by the pair (0, 0), which the reader takes for the end of the zones, so
/// that zones an earlier, longer list left behind are never read.
std::vector<short> ikLockZones(const std::vector<float>& weights);

}  // namespace throng
