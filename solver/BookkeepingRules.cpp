#include "solver/BookkeepingRules.h"

#include <algorithm>

namespace throng {

namespace {

bool contains(const std::vector<int32_t>& values, int32_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

void setAt(std::vector<int32_t>* values, size_t index, int32_t value) {
  if (values->size() <= index) values->resize(index + 1, 0);
  (*values)[index] = value;
}

}  // namespace

bool variationSelects(const AgentPlacementIds& agent, const std::vector<int32_t>& typeIds,
                      const std::vector<int32_t>& placeIds, const std::vector<VariationRange>& ranges) {
  if (contains(placeIds, agent.placeId) || contains(typeIds, agent.typeId)) return true;
  for (const VariationRange& range : ranges) {
    if (range.placeId == -1) {
      if (range.first <= agent.agentId && agent.agentId <= range.last) return true;
    } else if (range.placeId == agent.placeId && range.first <= agent.placeAgentId &&
               agent.placeAgentId <= range.last) {
      return true;
    }
  }
  return false;
}

void recordVisibleFrame(int32_t frame, VisibilityRanges* ranges) {
  const int32_t m = std::max<int32_t>(ranges->count, 0);
  if (m == 0) {
    setAt(&ranges->starts, 0, frame);
    setAt(&ranges->ends, 0, frame + 1);
    ranges->count = 1;
    return;
  }
  const size_t last = static_cast<size_t>(m - 1);
  const int32_t end = last < ranges->ends.size() ? ranges->ends[last] : 0;
  if (frame == end) return;
  if (frame == end + 1) {
    setAt(&ranges->ends, last, frame);
    return;
  }
  setAt(&ranges->starts, static_cast<size_t>(m), frame);
  setAt(&ranges->ends, static_cast<size_t>(m), frame + 1);
  ranges->count = m + 1;
}

}  // namespace throng
