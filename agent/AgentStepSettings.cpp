// The settings the solver step reads of every agent every frame, kept on the agent between steps.
// A crowd's agents are large nodes: reading fourteen plugs of each one every frame touches as many
// scattered stores, while the settings themselves change rarely (placement, resets, a few output
// words). Every way a setting changes through the host (a set value, a connection, a time change
// reaching a keyed setting) dirties its plug, and the host tells the node so through
// setDependentsDirty, which is where the kept values are forgotten. The same holds for the agent's
// scale, which its pose and channel answers read.

#include "agent/AgentNode.h"

#include <maya/MPlug.h>
#include <maya/MPxLocatorNode.h>

#include <array>

namespace throng {
namespace {

// Moved on by every agent that forgets its kept settings, so that a reader keeping the settings
// of a whole crowd knows without visiting each agent whether they still hold.
uint64_t gSettingsGeneration = 1;

constexpr std::array<AgentSetting, 14> kStepSettings = {
    AgentSetting::kStartGate,  AgentSetting::kTempTypeId,  AgentSetting::kSoundRange, AgentSetting::kSoundFreq,
    AgentSetting::kVisionX,    AgentSetting::kVisionY,     AgentSetting::kColorIndex, AgentSetting::kRoadProbe,
    AgentSetting::kSmRRatio,   AgentSetting::kDynamic,     AgentSetting::kMuteDynamic, AgentSetting::kMuteVision,
    AgentSetting::kMuteSound,  AgentSetting::kFMark,
};

}  // namespace

AgentStepSettings readStepSettings(const MObject& agent) {
  auto plug = [&agent](AgentSetting setting) { return MPlug(agent, HrdAgent::attribute(setting)); };
  AgentStepSettings s;
  s.startGate = plug(AgentSetting::kStartGate).asShort();
  s.tempTypeId = plug(AgentSetting::kTempTypeId).asShort();
  s.soundRange = plug(AgentSetting::kSoundRange).asFloat();
  s.soundFreq = plug(AgentSetting::kSoundFreq).asShort();
  s.visionX = plug(AgentSetting::kVisionX).asShort();
  s.visionY = plug(AgentSetting::kVisionY).asShort();
  s.colorIndex = plug(AgentSetting::kColorIndex).asShort();
  s.roadProbe = plug(AgentSetting::kRoadProbe).asFloat();
  s.smRRatio = plug(AgentSetting::kSmRRatio).asFloat();
  s.dynamic = plug(AgentSetting::kDynamic).asBool();
  s.muteDynamic = plug(AgentSetting::kMuteDynamic).asBool();
  s.muteVision = plug(AgentSetting::kMuteVision).asBool();
  s.muteSound = plug(AgentSetting::kMuteSound).asBool();
  s.fMark = plug(AgentSetting::kFMark).asBool();
  return s;
}

uint64_t agentStepSettingsGeneration() {
  return gSettingsGeneration;
}

void HrdAgent::forgetStepSettings() {
  stepSettingsRead_ = false;
  keptScaleRead_ = false;
  ++gSettingsGeneration;
}

const AgentStepSettings& HrdAgent::stepSettings() {
  if (stepSettingsRead_) return stepSettings_;
  // Marked first: a setting dirtied while the plugs are read (by an upstream compute) is read
  // again next time.
  stepSettingsRead_ = true;
  stepSettings_ = readStepSettings(thisMObject());
  return stepSettings_;
}

float HrdAgent::keptScale() {
  if (keptScaleRead_) return keptScale_;
  keptScaleRead_ = true;
  keptScale_ = MPlug(thisMObject(), attribute(AgentSetting::kAgentScale)).asFloat();
  return keptScale_;
}

namespace {

// The matrices and position the agent has as a locator: dirtied whenever its transform moves (every
// agent, every step), and none of them a setting or a message.
bool isPlacementAttribute(const MObject& attribute) {
  for (const MObject* placement :
       {&MPxLocatorNode::parentMatrix, &MPxLocatorNode::worldMatrix, &MPxLocatorNode::worldInverseMatrix,
        &MPxLocatorNode::parentInverseMatrix, &MPxLocatorNode::worldPosition, &MPxLocatorNode::worldPositionX,
        &MPxLocatorNode::worldPositionY, &MPxLocatorNode::worldPositionZ, &MPxLocatorNode::matrix,
        &MPxLocatorNode::inverseMatrix}) {
    if (attribute == *placement) return true;
  }
  return false;
}

}  // namespace

MStatus HrdAgent::setDependentsDirty(const MPlug& plug, MPlugArray&) {
  const MObject changed = plug.attribute();
  if (isPlacementAttribute(changed)) return MS::kSuccess;
  if (changed == attribute(AgentSetting::kAgentScale)) {
    keptScaleRead_ = false;
  } else if (changed != attribute(AgentMessage::kEntry) && messageOf(plug) != AgentMessage::kNone) {
    // A message plug that was set keeps its value until the entry message dirties it again.
    pullsOnly_ = true;
  }
  if (!stepSettingsRead_) return MS::kSuccess;
  for (AgentSetting setting : kStepSettings) {
    if (changed == attribute(setting)) {
      stepSettingsRead_ = false;
      ++gSettingsGeneration;
      break;
    }
  }
  return MS::kSuccess;
}

}  // namespace throng
