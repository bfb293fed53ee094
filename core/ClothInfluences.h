#pragma once
/// The bone influences of one cloth attach point, as the cloth binding keeps them. Pure.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace throng {

/// Keeps the influences whose bone index names a bone of the bind (0 to `boneCount` - 1) and drops
/// the others: the cloth command writes -1 for a skin influence that is no bone of the original
/// agent, and a bind may have fewer matrices than an index asks for. When any was dropped, the
/// weights kept are scaled to sum to 1 (unless they sum to 0), so that the point still follows
/// its bones wholly. `boneIds` and `weights` run in parallel; a weight without an id (or an id
/// without a weight) is dropped too. Answers the number of influences dropped.
size_t keepBoneInfluences(int boneCount, std::vector<int32_t>* boneIds, std::vector<float>* weights);

}  // namespace throng
