#pragma once
/// The agent's own record in the agent cache files (cache/CacheLayout.h): its cloth, its agent
/// scale, its transform and every bone's pose and custom data. `_MatchADMsg` runs
/// syncAgentCacheRecord, which by the stream behind agentCacheStream (agent/AgentRequests.h) and
/// the size-pass switch appends the record to the open file, reads it back into the agent, or adds
/// its byte size to the sender's `sharedDoubleArray`. The dispatcher reaches it through
/// agentCacheServices().syncAgentCacheRecord, which cache/CacheServices.cpp installs. Main thread,
/// inside the agent's message pull.
///
/// Writing takes the pose as the agent shows it: a bone whose additive channels exceed 0.0618 in
/// any value is written with them composed onto its pose (translations added, rotations turned
/// about the bone's own axes, in degrees x 0.01745); the transform in the space of the agent's
/// home group when the agent has been moved out of it. Reading sets the transform and the bones'
/// current channels (a bone with `blockTranslate` keeps its translation) and leaves the additive
/// channels as they are; a record that the file does not hold whole changes nothing of the agent
/// and marks the stream failed.

#include "cache/CacheLayout.h"

#include <vector>

namespace throng {

class HrdAgent;
struct AgentCacheStream;
struct AgentSkeleton;
struct BoneNode;

/// The `_MatchADMsg` handler's record work (see above). Nothing without a stream, unless sizing.
void syncAgentCacheRecord(HrdAgent& agent);

/// The switches of a record: the stream's `cacheTrans` and `cacheScale` and the process-wide
/// `cacheScaleFlag`.
CacheRecordSwitches cacheRecordSwitches(const AgentCacheStream& stream);

/// True when any additive channel of the bone lies beyond +-0.0618.
bool hasAdditiveChannels(const BoneNode& bone);

/// What the agent's record holds, as it would be written now.
AgentCacheImage agentCacheImage(const HrdAgent& agent);
/// Poses the agent from a record read with `switches`: cloth buffers (the per-run arrays are
/// released first), agent scale, transform, bones and custom data. With `keepBlockedTranslates`
/// a bone whose rig blocks its translation keeps it (the cache playback); without, every bone
/// takes the record's (the single-agent cache).
void applyAgentCacheImage(HrdAgent& agent, const AgentCacheImage& image, const CacheRecordSwitches& switches,
                          bool keepBlockedTranslates = true);

/// The agent's bones in record order: the root, then the others depth first (a bone, its
/// subtree, then its next sibling). At most as many bones as the skeleton holds, so links that
/// loop cannot hang the walk.
std::vector<BoneNode*> bonesInRecordOrder(const AgentSkeleton& skeleton);

}  // namespace throng
