#pragma once
// The host-free rules of the per-frame bookkeeping around the decision pass: which agents a
// variation group selects, and how an agent's frame ranges for a geometry-visibility node grow.

#include <cstdint>
#include <vector>

namespace throng {

/// One range of a variation group: agents of place `placeId` (-1: of any place, by agent id)
/// whose number lies in [first, last].
struct VariationRange {
  int32_t placeId = -1;
  int32_t first = 0;
  int32_t last = 0;
};

/// What a variation group compares of an agent.
struct AgentPlacementIds {
  int32_t agentId = 0;       ///< `agentId`
  int32_t typeId = 0;        ///< `tempTypeId`
  int32_t placeId = 0;       ///< `placeId`
  int32_t placeAgentId = 0;  ///< `placeAgentId`
};

/// True when the agent's place is among `placeIds` (the `plid` of the place nodes downstream of
/// the group), its type among `typeIds` (the `tid` of the agent groups downstream), or a range
/// holds it: a range of place -1 by the agent's id, any other when the place matches and by the
/// agent's number within its place.
bool variationSelects(const AgentPlacementIds& agent, const std::vector<int32_t>& typeIds,
                      const std::vector<int32_t>& placeIds, const std::vector<VariationRange>& ranges);

/// The frame ranges in which one agent played a geometry-visibility node's action range.
/// Element i of starts and ends is range i; `count` ranges are in use (the arrays may hold more).
struct VisibilityRanges {
  std::vector<int32_t> starts;
  std::vector<int32_t> ends;
  int32_t count = 0;
};

/// The agent is in the action range at frame `frame`: a first range begins as (frame, frame + 1);
/// a frame right after the last range's end extends it to that frame; the frame equal to its end
/// changes nothing; any other frame begins a new range (frame, frame + 1).
void recordVisibleFrame(int32_t frame, VisibilityRanges* ranges);

}  // namespace throng
