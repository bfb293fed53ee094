#pragma once
// Test doubles that answer what the sensor gathering sends, for the tests and the benchmarks.
//
// RecordingAgent is the real agent node type (HrdAgent) that also writes down every request it
// receives before it answers as every agent does. AnsweringAgent is the agent node type with a
// small request interpreter of its own instead, written for these tests: it answers the channel
// codes the sensors send (0, 6, 7, 8, 10, 17, 21, 23, 25, 26, 32, 42), `_ActionChannelMsg` and
// `_CheckCollideMsg` from values a test sets directly, which the real agent only reaches through
// playback, placement or physics. LaneCrossroad answers `_TrafficMsg` with points on straight
// lanes between the crossroad's sockets.

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "perception/CrossroadLaneMath.h"

#include <maya/MDataBlock.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace sensorfixture {

using throng::ChannelData;

/// One request an agent received: the message, and the channel code for `_ChannelDataMsg`.
struct Request {
  std::string message;
  int code = -1;
  std::string name;
};

/// What an AnsweringAgent answers.
struct AgentAnswers {
  float hp = 0.0f, mp = 0.0f, noise = 0.0f, speed = 0.0f, phase = 0.0f;
  float motion[6] = {0, 0, 0, 0, 0, 0};  ///< tx ty tz rx ry rz of the last movement
  float displacement[3] = {0, 0, 0};     ///< of the last step
  bool rigidBodyHit = false;
  std::map<std::string, float> brainVariables, agentVariables, customValues;
  std::map<std::string, MMatrix> boneMatrices;
  bool hasFormationTarget = false;
  MObject formation;
  uint32_t formationPoint = 0;
  MObject currentAction;
  bool touchesAnything = false;               ///< a whole-agent collision test hits
  std::set<std::string> touchingBodies;       ///< bodies of the agent that touch something
  std::set<std::string> touchedBy;            ///< names of objects touching the agent
  // The crossroad record, changed by code 21.
  bool crossroadAttached = false;
  MObject crossroad;
  std::vector<int> crossroadInts;
  // Arguments seen.
  float noiseFactor = -1.0f, noiseFrame = -1.0f;
};

/// The requests an agent received, in order.
struct RequestLog {
  std::vector<Request> received;

  /// Writes down the request of `message` that is under way.
  void note(throng::AgentMessage message) {
    using throng::AgentMessage;
    if (message == AgentMessage::kChannelData && throng::channelDataMailbox.get()) {
      const ChannelData* r = throng::channelDataMailbox.get();
      received.push_back({"_ChannelDataMsg", r->code, r->name.asChar()});
    } else if (message == AgentMessage::kActionChannel && throng::actionStateMailbox.get()) {
      received.push_back({"_ActionChannelMsg", -1, ""});
    } else if (message == AgentMessage::kCheckCollide && throng::dynamicsMailbox.get()) {
      const throng::DynamicsMessage* m = throng::dynamicsMailbox.get();
      received.push_back({"_CheckCollideMsg", m->contactMode * 100 + m->contactFlagA * 10 + m->contactFlagB,
                          m->targetName.asChar()});
    }
  }
};

/// The agent node as it is, writing down its requests.
class RecordingAgent : public throng::HrdAgent, public RequestLog {
 public:
  static void* creator() { return new (std::nothrow) RecordingAgent; }

 protected:
  void answerMessage(throng::AgentMessage message, MDataBlock& block) override {
    note(message);
    throng::HrdAgent::answerMessage(message, block);
  }
};

/// Sends the agent a channel request that writes: `code` with `name`, valueA `value` and the found
/// flag `found` (a brain variable with code 24, HP with code 0 and found 1).
inline void tellAgent(const MObject& agent, int code, const char* name, float value, unsigned char found = 0) {
  ChannelData record;
  record.code = code;
  record.name = name;
  record.write = 1;
  record.found = found;
  record.valueA = value;
  throng::MailboxScope<ChannelData> scope(throng::channelDataMailbox, &record);
  throng::pullPlug(agent, "_ChannelDataMsg");
}

/// Gives an agent node a skeleton of a root "pelvis" and the bones `names` below it; the first of
/// them holds one custom value `customValue`, keyed `customKey`.
inline void giveBones(throng::HrdAgent& agent, const std::vector<std::string>& names, const std::string& customKey,
                      float customValue) {
  throng::AgentSkeleton& skeleton = agent.skeleton();
  skeleton.root = std::make_unique<throng::BoneNode>();
  skeleton.root->name = "pelvis";
  throng::BoneNode* previous = nullptr;
  for (const std::string& name : names) {
    auto bone = std::make_unique<throng::BoneNode>();
    bone->name = name;
    bone->parent = skeleton.root.get();
    if (previous) {
      previous->nextSibling = bone.get();
    } else {
      skeleton.root->firstChild = bone.get();
      bone->customData = {customValue};
      bone->customNamesAttached = 1;
      bone->customDataNames = {customKey};
    }
    previous = bone.get();
    skeleton.bones.push_back(std::move(bone));
  }
}

class AnsweringAgent : public throng::HrdAgent, public RequestLog {
 public:
  static void* creator() { return new (std::nothrow) AnsweringAgent; }
  AgentAnswers answers;

 protected:
  void answerMessage(throng::AgentMessage message, MDataBlock& block) override {
    using throng::AgentMessage;
    note(message);
    switch (message) {
      case AgentMessage::kChannelData:
        if (ChannelData* record = throng::channelDataMailbox.get()) answerChannel(record);
        return;
      case AgentMessage::kActionChannel:
        if (throng::AgentActionState* state = throng::actionStateMailbox.get()) {
          state->currentActionNode = answers.currentAction;
        }
        return;
      case AgentMessage::kCheckCollide:
        if (throng::DynamicsMessage* m = throng::dynamicsMailbox.get()) {
          const std::string name = m->targetName.asChar();
          bool hit = false;
          if (m->contactMode == 3) hit = answers.touchingBodies.count(name) > 0;
          if (m->contactMode == 1) hit = m->contactFlagB ? answers.touchedBy.count(name) > 0 : answers.touchesAnything;
          if (hit) m->contactFound = 1;
        }
        return;
      default:
        throng::HrdAgent::answerMessage(message, block);
    }
  }

 private:
  static bool lookUp(const std::map<std::string, float>& values, ChannelData* r) {
    const auto it = values.find(r->name.asChar());
    r->found = it != values.end() ? 1 : 0;
    if (r->found) r->valueA = it->second;
    return r->found;
  }

  void answerChannel(ChannelData* r) {
    AgentAnswers& a = answers;
    switch (r->code) {
      case 0:
        if (r->write == 0 && r->found) r->valueA = a.hp;
        if (r->write == 0 && r->second) r->valueB = a.mp;
        break;
      case 6:
        for (int i = 0; i < 6; ++i) r->floatListA.append(i < 3 ? a.displacement[i] : a.motion[i]);
        break;
      case 7:
        a.noiseFactor = r->valueA;
        a.noiseFrame = r->valueB;
        r->valueC = a.noise;
        break;
      case 8:
        if (r->write == 0) r->add = a.rigidBodyHit ? 1 : 0;
        break;
      case 10: {
        const auto it = a.boneMatrices.find(r->name.asChar());
        if (it != a.boneMatrices.end()) r->resultMatrices.append(it->second);
        break;
      }
      case 17:
        r->found = a.hasFormationTarget ? 1 : 0;
        r->objectA = a.formation;
        r->intB = a.formationPoint;
        break;
      case 21:
        if (r->index == 0) {
          r->found = a.crossroadAttached ? 1 : 0;
          if (a.crossroadAttached) {
            r->objectA = a.crossroad;
            r->intB = static_cast<uint32_t>(a.crossroadInts[0]);
            r->intA = a.crossroadInts[1];
          }
        } else if (r->index == 1) {
          a.crossroadAttached = true;
          a.crossroad = r->objectA;
          a.crossroadInts.push_back(static_cast<int32_t>(r->intB));
          a.crossroadInts.push_back(r->intA);
        } else if (r->index == 2) {
          a.crossroadAttached = false;
          a.crossroad = MObject();
          a.crossroadInts.clear();
        }
        break;
      case 23:
        r->valueA = a.speed;
        break;
      case 25:
        lookUp(a.brainVariables, r);
        break;
      case 26:
        lookUp(a.agentVariables, r);
        break;
      case 32:
        r->valueA = a.phase;
        break;
      case 42:
        lookUp(a.customValues, r);
        break;
      default:
        break;
    }
  }
};

/// A crossroad whose lanes run straight from entry to exit on the outer circle, 100 points each,
/// answering `_TrafficMsg` as the crossroad node does: (socket, lane, t) in, the lane point at
/// min(int(t x 100), 99) out, or nothing.
class LaneCrossroad : public MPxNode {
 public:
  static constexpr unsigned int kId = 0x00072410;
  static void* creator() { return new (std::nothrow) LaneCrossroad; }
  static MStatus initialize() {
    // A message is an output: an entry attribute affects it, so that every read computes it.
    MFnNumericAttribute fn;
    const MObject entry = fn.create("_EntryMsg", "em", MFnNumericData::kBoolean, 0);
    traffic_ = fn.create("_TrafficMsg", "tfm", MFnNumericData::kBoolean, 0);
    fn.setStorable(false);
    MStatus status = addAttribute(entry);
    if (status) status = addAttribute(traffic_);
    if (status) status = attributeAffects(entry, traffic_);
    return status;
  }
  MStatus compute(const MPlug& plug, MDataBlock&) override {
    if (plug.attribute() != traffic_) return MS::kUnknownParameter;
    MFloatPointArray* query = throng::trafficQuery.get();
    if (!query || query->length() == 0) return MS::kSuccess;
    const MFloatPoint q = (*query)[0];
    query->clear();
    const int socket = static_cast<int>(q.x), lane = static_cast<int>(q.y);
    const int exit = throng::crossroadExitSocket(socket, lane, socketCount, side);
    const int index = static_cast<int>(q.z * 100.0f);
    if (exit < 0 || index < 0) return MS::kSuccess;
    const float o = (static_cast<float>(lane) + 0.5f) * laneWidth;
    const float in = side == 1 ? sockets[socket] - o : sockets[socket] + o;
    const float out = side == 1 ? sockets[exit] + o : sockets[exit] - o;
    const float f = static_cast<float>(std::min(index, 99)) / 99.0f;
    const float x0 = std::sin(in) * outerRadius, z0 = std::cos(in) * outerRadius;
    const float x1 = std::sin(out) * outerRadius, z1 = std::cos(out) * outerRadius;
    query->append(MFloatPoint(x0 + (x1 - x0) * f, 0.0f, z0 + (z1 - z0) * f));
    return MS::kSuccess;
  }

  float sockets[4] = {0, 0, 0, 0};
  int socketCount = 4;
  int side = 0;
  float laneWidth = 0.1f;
  float outerRadius = 12.0f;

 private:
  static MObject traffic_;
};
inline MObject LaneCrossroad::traffic_;

}  // namespace sensorfixture
