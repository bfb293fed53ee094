#include "cache/CacheFileCheck.h"

#include "agent/AgentNode.h"
#include "agent/BoneNode.h"

#include <maya/MFnDependencyNode.h>

namespace throng {
namespace {

// The bones a record of the agent holds: the root and every bone below it, as the record walks them.
size_t recordBoneCount(const HrdAgent& agent) {
  const AgentSkeleton& skeleton = agent.skeleton();
  if (!skeleton.root) return 0;
  size_t count = 0;
  forEachBoneDepthFirst(skeleton.root.get(), 0, skeletonVisitBudget(skeleton), [&count](const BoneNode&, int, int*) {
    ++count;
    return true;
  });
  return count;
}

}  // namespace

bool agentFileHoldsRecords(std::FILE* file, const MObjectArray& agents, const CacheRecordSwitches& switches) {
  const long start = std::ftell(file);
  if (start < 0) return false;
  FileFloatReader reader(file);
  bool whole = true;
  for (unsigned i = 0; i < agents.length() && whole; ++i) {
    const auto* agent = static_cast<const HrdAgent*>(MFnDependencyNode(agents[i]).userNode());
    AgentCacheImage image;
    whole = agent != nullptr && readCacheRecord(&reader, recordBoneCount(*agent), switches, &image);
  }
  return std::fseek(file, start, SEEK_SET) == 0 && whole;
}

}  // namespace throng
