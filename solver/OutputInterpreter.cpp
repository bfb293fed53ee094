#include "solver/OutputInterpreter.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/ScriptPrint.h"
#include "motion/AgentTransformEdit.h"
#include "motion/ChannelInterface.h"
#include "perception/SensorRequests.h"
#include "solver/DynamicsOutputs.h"
#include "solver/OutputTargets.h"
#include "solver/OutputWords.h"
#include "solver/PinFollowOutputs.h"
#include "solver/ScriptOutputs.h"
#include "solver/TellHearOutputs.h"

#include <win32crt/CrtConvert.h>

#include <maya/MEulerRotation.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MVector.h>

namespace throng {
namespace {

using Kind = OutputCommandKind;

// A step of the IK goal words' "t" forms: 1/24, a frame's worth of a unit per second.
constexpr float kIkStepFactor = 0.04167f;
constexpr double kScaleStepFactor = 0.04167;

MPlug agentPlug(const MObject& agent, AgentSetting setting) {
  return MPlug(agent, HrdAgent::attribute(setting));
}

// A channel request to an agent: answered at once where the agent can (the output phase sends one
// per transform word of every agent), else through the pull of `_ChannelDataMsg`. `known`: the
// agent's object as the step knows it (stepAgentObject), which spares the look-up of the node.
void sendChannelRequest(HrdAgent* known, const MObject& agent, ChannelData* request) {
  MailboxScope<ChannelData> scope(channelDataMailbox, request);
  if (!answerAgentMessageWithoutPull(known, agent, AgentMessage::kChannelData)) pullPlug(agent, "_ChannelDataMsg");
}

// The transform words: a move along or a turn about the transform's own axis (through the output
// phase's edit of the transform when there is one), then the value recorded as the agent's motion
// channel.
void moveAgent(const SimulationContext& context, size_t agent, int channel, float value) {
  const MObject& transformNode = stepAgentTransform(context, agent);
  if (!transformNode.isNull()) {
    double step[3] = {0.0, 0.0, 0.0};
    step[channel % 3] = value;
    AgentTransformEdit* edit = agentTransformEditMailbox.get();
    if (edit != nullptr && &edit->transform() == &transformNode) {
      if (channel < 3)
        edit->translateBy(step);
      else
        edit->rotateBy(step);
    } else {
      MFnTransform transform(transformNode);
      if (channel < 3)
        transform.translateBy(MVector(step[0], step[1], step[2]), MSpace::kObject);
      else
        transform.rotateBy(MEulerRotation(step[0], step[1], step[2]), MSpace::kObject);
    }
  }
  ChannelData request;
  request.code = kChannelSetMotion;
  request.index = channel;
  request.valueC = value;
  sendChannelRequest(stepAgentObject(context, agent), stepAgentNode(context, agent), &request);
}

void sendVitals(HrdAgent* known, const MObject& agent, bool hitPoints, float value, bool add) {
  ChannelData request;
  request.code = kChannelVitals;
  request.write = 1;
  request.add = add ? 1 : 0;
  if (hitPoints) {
    request.found = 1;
    request.valueA = value;
  } else {
    request.second = 1;
    request.valueB = value;
  }
  sendChannelRequest(known, agent, &request);
}

void sendBoneRequest(HrdAgent* known, const MObject& agent, int code, const std::string& bone, int channel, float value,
                     bool add) {
  ChannelData request;
  request.code = code;
  request.name = bone.c_str();
  request.index = channel;
  request.valueC = value;
  request.add = add ? 1 : 0;
  sendChannelRequest(known, agent, &request);
}

// The scale is held within `agentScale`'s limits (its minimum 0.1), as the host holds a value typed
// in: a factor at or below 0 would otherwise turn the agent inside out, and growth has no end.
void scaleAgent(const MObject& agent, float value) {
  const float factor = static_cast<float>(static_cast<double>(value) * kScaleStepFactor + 1.0);
  if (factor > 0.999f && factor < 1.001f) return;
  const MObject attribute = HrdAgent::attribute(AgentSetting::kAgentScale);
  MPlug scale(agent, attribute);
  double scaled = static_cast<double>(scale.asFloat() * factor);
  const MFnNumericAttribute limits(attribute);
  double limit = 0.0;
  if (limits.hasMin() && limits.getMin(limit) && scaled < limit) scaled = limit;
  if (limits.hasMax() && limits.getMax(limit) && scaled > limit) scaled = limit;
  scale.setValue(static_cast<float>(scaled));
}

// The agent's joint diagnostic: it prints and changes nothing.
void testJoints(const MObject& agent, float value) {
  ChannelData request;
  request.valueC = value;
  MailboxScope<ChannelData> scope(channelDataMailbox, &request);
  pullPlug(agent, HrdAgent::messageName(AgentMessage::kJointTest));
}

bool isDynamic(const SimulationContext& context, size_t agent) {
  return agent < context.agentDynamic.length() && context.agentDynamic[static_cast<unsigned int>(agent)] == 1;
}

}  // namespace

void applyOutputCommand(SimulationContext* context, size_t agent, const std::string& word, float value,
                        int addSwitch, size_t type, float strength) {
  applyOutputCommand(context, agent, word, parseOutputCommand(word), value, addSwitch, type, strength);
}

void applyOutputCommand(SimulationContext* context, size_t agent, const std::string& word,
                        const OutputCommand& command, float value, int addSwitch, size_t, float strength) {
  const MObject& node = stepAgentNode(*context, agent);
  // An agent the step knows lives: asking its node would read the node's records for nothing.
  if (stepAgentObject(*context, agent) == nullptr && node.isNull()) return;
  // Every other word may read or move the agent: the transform words before it reach the host.
  if (command.kind != Kind::kTranslate && command.kind != Kind::kRotate) flushAgentTransformEdit();
  const bool add = addSwitch != 0;
  const double v = value;

  // Sound and colour reach even a dynamic agent.
  switch (command.kind) {
    case Kind::kSoundFreq:
      agentPlug(node, AgentSetting::kSoundFreq).setValue(crtToInt16(v + 0.01));
      return;
    case Kind::kColor:
      agentPlug(node, AgentSetting::kColorIndex).setValue(crtToInt16(v > -0.01 ? v + 0.02 : v - 0.02));
      return;
    case Kind::kSoundRange:
      agentPlug(node, AgentSetting::kSoundRange).setValue(static_cast<float>(crtToInt32(v + 0.01)));
      return;
    default:
      break;
  }
  if (isDynamic(*context, agent)) return;

  switch (command.kind) {
    case Kind::kTranslate:
    case Kind::kRotate:
      moveAgent(*context, agent, command.channel, value);
      break;
    case Kind::kHp:
    case Kind::kMp:
      sendVitals(stepAgentObject(*context, agent), node, command.kind == Kind::kHp, value, add);
      break;
    case Kind::kHpSet:
    case Kind::kMpSet:
      if (strength > 0.99f) sendVitals(stepAgentObject(*context, agent), node, command.kind == Kind::kHpSet, value, false);
      break;
    case Kind::kVariable:
      setAgentVariable(*context, agent, command.name, value, add);
      break;
    case Kind::kVariableSet:
      if (strength > 0.99f) setAgentVariable(*context, agent, command.name, value, false);
      break;
    case Kind::kUvPin:
      pinAgentToNamedMesh(context, agent, command.name, value);
      break;
    case Kind::kLimitTrace:
      if (context->firstStepFrame != 0) {
        melPrint("----------", true);
        printFloat(value, true);
      }
      break;
    case Kind::kMuteVision:
      agentPlug(node, AgentSetting::kMuteVision).setValue(value > 0.5f);
      break;
    case Kind::kMuteSound:
      agentPlug(node, AgentSetting::kMuteSound).setValue(value > 0.5f);
      break;
    case Kind::kTell:
      sendTell(node, value, command.channel);
      break;
    case Kind::kHear:
      hearNearestTeller(*context, agent, value, command.channel);
      break;
    case Kind::kScript:
      runScriptOutput(*context, agent, word, value);
      break;
    case Kind::kDynamics:
    case Kind::kDynamicsForce:
    case Kind::kBodyDynamics:
    case Kind::kBoneDynamics:
    case Kind::kBoneDetach:
      applyDynamicsOutput(context, agent, command, value);
      break;
    case Kind::kUnparent:
      unparentAgent(context, agent, value);
      break;
    case Kind::kReparent:
      reparentAgent(context, agent, command.name, value);
      break;
    case Kind::kBoneRotate:
    case Kind::kBoneTranslate:
      sendBoneRequest(stepAgentObject(*context, agent), node, kChannelBoneAdditive, command.name, command.channel, value, false);
      break;
    case Kind::kIkOffset:
      sendBoneRequest(stepAgentObject(*context, agent), node, kChannelGoalOffset, command.name, command.channel, value, false);
      break;
    case Kind::kIkStep:
      sendBoneRequest(stepAgentObject(*context, agent), node, kChannelGoalOffset, command.name, command.channel, value * kIkStepFactor, true);
      break;
    case Kind::kAgentScale:
      scaleAgent(node, value);
      break;
    case Kind::kMorph:
      testJoints(node, value);
      break;
    default:
      break;
  }
}

}  // namespace throng
