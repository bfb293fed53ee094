// The cache layer writes and reads the agents' records in the agent cache files
// (cache/AgentCacheRecord.h): the agent's dispatcher hands `_MatchADMsg` over here
// (agent/AgentServices.h) from the moment the layer is loaded with the plug-in.

#include "agent/AgentServices.h"
#include "cache/AgentCacheRecord.h"

namespace throng {
namespace {

[[maybe_unused]] const bool kCacheServicesInstalled = [] {
  agentCacheServices().syncAgentCacheRecord = syncAgentCacheRecord;
  return true;
}();

}  // namespace
}  // namespace throng
