// Motion answers the agents' pose and channel requests (agent/AgentServices.h) from the moment it
// is loaded with the plug-in: the agent node hands `_SetPoseMsg` and `_ChannelDataMsg` over here.

#include "agent/AgentServices.h"
#include "motion/ActionPlayback.h"
#include "motion/ChannelInterface.h"

namespace throng {
namespace {

[[maybe_unused]] const bool kMotionServicesInstalled = [] {
  AgentMotionServices& services = agentMotionServices();
  services.answerSetPose = answerSetPose;
  services.applyChannelData = applyChannelData;
  return true;
}();

}  // namespace
}  // namespace throng
