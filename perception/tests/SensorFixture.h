#pragma once
// Scenes for the sensor gathering tests: real decision nodes under plain group transforms, and
// two test doubles that answer the requests the gathering sends.
//
// AnsweringAgent is the agent node type (HrdAgent's attributes and type id) with a small request
// interpreter of its own, written for these tests: it answers the channel codes the sensors send
// (0, 6, 7, 8, 10, 17, 21, 23, 25, 26, 32, 42), `_ActionChannelMsg` and `_CheckCollideMsg` from
// the values a test gives it, and writes down every request it receives. LaneCrossroad answers
// `_TrafficMsg` with points on straight lanes between the crossroad's sockets.

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/Mailboxes.h"
#include "core/NodeMatrices.h"
#include "perception/CrossroadLaneMath.h"
#include "perception/DecisionNode.h"

#include <maya/MDataBlock.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MTransformationMatrix.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Node.h>
#include <mayahost/PythonForms.h>
#include <mayahost/Scene.h>
#include <mayahost/TimeControl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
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

class AnsweringAgent : public throng::HrdAgent {
 public:
  static void* creator() { return new (std::nothrow) AnsweringAgent; }
  AgentAnswers answers;
  std::vector<Request> requests;

 protected:
  void answerMessage(throng::AgentMessage message, MDataBlock& block) override {
    using throng::AgentMessage;
    switch (message) {
      case AgentMessage::kChannelData:
        if (ChannelData* record = throng::channelDataMailbox.get()) {
          requests.push_back({"_ChannelDataMsg", record->code, record->name.asChar()});
          answerChannel(record);
        }
        return;
      case AgentMessage::kActionChannel:
        if (throng::AgentActionState* state = throng::actionStateMailbox.get()) {
          requests.push_back({"_ActionChannelMsg", -1, ""});
          state->currentActionNode = answers.currentAction;
        }
        return;
      case AgentMessage::kCheckCollide:
        if (throng::DynamicsMessage* m = throng::dynamicsMailbox.get()) {
          const std::string name = m->targetName.asChar();
          requests.push_back({"_CheckCollideMsg", m->contactMode * 100 + m->contactFlagA * 10 + m->contactFlagB, name});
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
    MFnNumericAttribute fn;
    traffic_ = fn.create("_TrafficMsg", "tfm", MFnNumericData::kBoolean, 0);
    fn.setStorable(false);
    return addAttribute(traffic_);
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

inline MPxTransformationMatrix* makeMatrix() {
  return new MPxTransformationMatrix;
}

/// A fresh scene with the decision node, the answering agent and the lane crossroad registered.
class SensorSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::clearLog();
    plugin_ = mhost::makeInProcessPlugin("sensorTests");
    MFnPlugin fn(plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerTransform(throng::HrdDecision::kTypeName, throng::HrdDecision::kTypeId,
                                     throng::HrdDecision::creator, throng::HrdDecision::initialize, makeMatrix,
                                     MTypeId(1140874)));
    ASSERT_TRUE(fn.registerNode(throng::HrdAgent::kTypeName, throng::HrdAgent::kTypeId, AnsweringAgent::creator,
                                throng::HrdAgent::initialize, MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerNode("LaneCrossroad", MTypeId(LaneCrossroad::kId), LaneCrossroad::creator,
                                LaneCrossroad::initialize));
  }
  void TearDown() override {
    mhost::Scene::current().plugReadObserver = nullptr;
    mhost::resetPythonHandlers();
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    mhost::resetTimeState();
  }

  static MObject group(const char* name) {
    MStatus status;
    MObject node = MFnDagNode().create("transform", name, MObject::kNullObj, &status);
    EXPECT_TRUE(status);
    return node;
  }

  /// A decision under `parent` with these leading active inputs.
  static MObject decision(const MObject& parent, const std::vector<std::string>& inputs) {
    MStatus status;
    MObject node = MFnDagNode().create(throng::HrdDecision::kTypeName, parent, &status);
    EXPECT_TRUE(status);
    MFnDependencyNode fn(node);
    for (unsigned int i = 0; i < inputs.size(); ++i) {
      fn.findPlug("active", true).elementByLogicalIndex(i).setValue(true);
      fn.findPlug("input", true).elementByLogicalIndex(i).setValue(MString(inputs[i].c_str()));
    }
    return node;
  }

  /// A new agent of type id `typeId` at `position`, appended to the context's per-agent arrays
  /// (matrix: a translation; every flag 0). Answers the agent's shape node.
  MObject addAgent(int typeId, const MFloatPoint& position, const MObject& parent = MObject::kNullObj) {
    MStatus status;
    const MObject transform = MFnDagNode().create(throng::HrdAgent::kTypeName, parent, &status);
    EXPECT_TRUE(status);
    const MObject shape = MFnDagNode(transform).child(0);
    MFnDependencyNode(shape).findPlug("tempTypeId", true).setValue(static_cast<short>(typeId));
    MMatrix m;
    m[3][0] = position.x;
    m[3][1] = position.y;
    m[3][2] = position.z;
    appendToContext(shape, transform, typeId, m);
    return shape;
  }

  void appendToContext(const MObject& shape, const MObject& transform, int typeId, const MMatrix& m) {
    throng::SimulationContext& c = context;
    c.agentNodes.append(shape);
    c.agentTransforms.append(transform);
    c.agentTypeIds.append(typeId);
    c.agentSpaces.append(MObject());
    c.agentMatrices.append(m);
    c.agentInverseMatrices.append(m.inverse());
    c.agentPositions.append(MFloatPoint(static_cast<float>(m[3][0]), static_cast<float>(m[3][1]),
                                        static_cast<float>(m[3][2])));
    c.agentDirections.append(MFloatVector(static_cast<float>(m[2][0]), static_cast<float>(m[2][1]),
                                          static_cast<float>(m[2][2])));
    c.agentSoundRanges.append(10.0f);
    c.agentSoundFreqs.append(0);
    c.agentDynamic.append(0);
    c.agentMuteDynamic.append(0);
    c.agentMuteSound.append(0);
    c.agentMuteVision.append(0);
  }

  static AnsweringAgent& agentOf(const MObject& shape) {
    return *static_cast<AnsweringAgent*>(MFnDependencyNode(shape).userNode());
  }

  /// Counts every read of a message attribute (name beginning "_"), by attribute name.
  void countMessagePulls() {
    pulls.clear();
    mhost::Scene::current().plugReadObserver = [this](const mhost::PlugRef& p) {
      const std::string name = MPlug(p).partialName(false, false, false, false, false, true).asChar();
      if (!name.empty() && name[0] == '_') pulls[name]++;
    };
  }

  throng::SimulationContext context;
  std::map<std::string, int> pulls;
  MObject plugin_;
};

}  // namespace sensorfixture
