#include "perception/SensorRequests.h"

#include "core/Mailboxes.h"
#include "core/Messages.h"

namespace throng {

void sendChannelData(const MObject& agent, ChannelData* record) {
  MailboxScope<ChannelData> scope(channelDataMailbox, record);
  pullPlug(agent, "_ChannelDataMsg");
}

MObject askCurrentAction(const MObject& agent, uint16_t agentType) {
  AgentActionState state;
  state.agentType = agentType;
  {
    MailboxScope<AgentActionState> scope(actionStateMailbox, &state);
    pullPlug(agent, "_ActionChannelMsg");
  }
  return state.currentActionNode;
}

bool checkCollision(const MObject& agent, CollisionTest kind, bool ri, bool by, const MString& name) {
  DynamicsMessage message;
  message.contactMode = kind;
  message.contactFlagA = ri ? 1 : 0;
  message.contactFlagB = by ? 1 : 0;
  message.targetName = name;
  message.contactFound = 0;
  MailboxScope<DynamicsMessage> scope(dynamicsMailbox, &message);
  pullPlug(agent, "_CheckCollideMsg");
  return message.contactFound != 0;
}

}  // namespace throng
