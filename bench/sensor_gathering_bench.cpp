// The per-frame sensor gathering for a crowd of one agent type whose decisions raise every gather
// family (one name each for the named ones, a one-line MEL script), beside its plain baseline: a
// loop that sends each agent the same pulls with fresh records and runs the same script, without
// the scan, the family plan or the buffers. The agents are agent nodes as they are (writing down
// their requests, which both sides pay), so a pull costs the host's message dispatch and the
// agent's own answer.

#include "agent/SimulationContext.h"
#include "core/Messages.h"
#include "perception/DecisionNode.h"
#include "perception/SensorGathering.h"
#include "perception/tests/SensorDoubles.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPxTransformationMatrix.h>
#include <mayahost/Host.h>
#include <mayahost/Node.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace throng;
using sensorfixture::RecordingAgent;

MPxTransformationMatrix* makeMatrix() {
  return new MPxTransformationMatrix;
}

const char* const kEveryFamily[] = {
    "foot:ground", "ftp.x",         "tx",         "rx",         "rbdCollide",    "hp",
    "mp",          "noise.g",       "actionGroup:moving",       "traffic.x",     "traffic.ox",
    "traffic.green", "traffic.enter", "riCollide", "riCollideAt:wall", "riCollideBy:car", "collide",
    "collideAt:wall", "collideBy:car", "id.agent", "id.type",    "id.place",      "id.inPlace",
    "master.d",    "speed",         "bv:hunger",  "maya.mel:senseValue(${id.agent})",
    "av:mood",     "phase",         "sound.spx",  "attr:head.blink"};

// One scene for the whole program: a decision raising every family and `count` agents.
struct Crowd {
  explicit Crowd(size_t count) {
    mhost::Scene::current().newScene();
    plugin = mhost::makeInProcessPlugin("gatherBench");
    MFnPlugin fn(plugin, "bench", "1", "Any");
    fn.registerTransform(HrdDecision::kTypeName, HrdDecision::kTypeId, HrdDecision::creator,
                         HrdDecision::initialize, makeMatrix, MTypeId(1140874));
    fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, RecordingAgent::creator, HrdAgent::initialize,
                    MPxNode::kLocatorNode);
    MGlobal::executeCommand("global proc float senseValue(float $x) { return $x * 2; }");
    group = MFnDagNode().create("transform", "walkers");
    const MObject decision = MFnDagNode().create(HrdDecision::kTypeName, group);
    MFnDependencyNode d(decision);
    unsigned int i = 0;
    for (const char* input : kEveryFamily) {
      d.findPlug("active", true).elementByLogicalIndex(i).setValue(true);
      d.findPlug("input", true).elementByLogicalIndex(i++).setValue(MString(input));
    }
    groups.append(group);
    typeIds.append(10);
    textFlags.append(1);
    context.allocateTypeTables(1);
    // The agents stand apart from their type's group, as placement puts them.
    const MObject placed = MFnDagNode().create("transform", "Placement_Set");
    for (size_t a = 0; a < count; ++a) {
      const MObject transform = MFnDagNode().create("transform", placed);
      const MObject shape = MFnDagNode().create(HrdAgent::kTypeName, transform);
      RecordingAgent& agent = *static_cast<RecordingAgent*>(MFnDependencyNode(shape).userNode());
      sensorfixture::tellAgent(shape, 24, "hunger", 0.5f);  // a brain variable, as a "bv:" output sets it
      sensorfixture::tellAgent(shape, 0, "", 100.0f, 1);    // HP
      agent.variables().names.append("mood");
      agent.variables().values.append(1.0f);
      sensorfixture::giveBones(agent, {"head", "foot"}, "blink", 0.25f);
      MMatrix m;
      m[3][0] = static_cast<double>(a % 100) * 3.0;
      m[3][2] = static_cast<double>(a / 100) * 3.0;
      context.agentNodes.append(shape);
      context.agentTransforms.append(transform);
      context.agentTypeIds.append(10);
      context.agentMatrices.append(m);
      context.agentInverseMatrices.append(m.inverse());
      context.agentPositions.append(MFloatPoint(static_cast<float>(m[3][0]), 0.0f, static_cast<float>(m[3][2])));
      context.agentMuteDynamic.append(0);
    }
  }
  ~Crowd() {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin);
  }

  RecordingAgent& agent(size_t a) const {
    return *static_cast<RecordingAgent*>(MFnDependencyNode(context.agentNodes[static_cast<unsigned int>(a)]).userNode());
  }
  void forgetRequests() const {
    for (unsigned int a = 0; a < context.agentNodes.length(); ++a) agent(a).received.clear();
  }

  MObject plugin, group;
  MObjectArray groups;
  MIntArray typeIds, textFlags;
  SimulationContext context;
};

Crowd& crowd() {
  static Crowd c(10000);
  return c;
}

// The requests that the gathering sends one agent (the first agent of a run), in order.
std::vector<sensorfixture::Request> requestsPerAgent() {
  Crowd& c = crowd();
  c.forgetRequests();
  SensorGatherBuffers buffers;
  gatherSensorData(c.context, c.groups, c.typeIds, c.textFlags, &buffers, -1);
  std::vector<sensorfixture::Request> requests = c.agent(0).received;
  c.forgetRequests();
  return requests;
}

void BM_GatherEveryFamily(benchmark::State& state) {
  Crowd& c = crowd();
  const size_t requests = requestsPerAgent().size();
  for (auto _ : state) {
    SensorGatherBuffers buffers;
    gatherSensorData(c.context, c.groups, c.typeIds, c.textFlags, &buffers, -1);
    benchmark::DoNotOptimize(buffers.hpValues.data());
    state.PauseTiming();
    c.forgetRequests();
    state.ResumeTiming();
  }
  state.counters["requests/agent"] = static_cast<double>(requests);
  state.counters["per agent"] = benchmark::Counter(static_cast<double>(c.context.agentNodes.length()),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_GatherEveryFamily)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same requests per agent in the same order (code and name), each with a fresh record, and the
// same script: what the requests cost without the gathering around them.
void BM_PlainPulls(benchmark::State& state) {
  Crowd& c = crowd();
  const std::vector<sensorfixture::Request> requests = requestsPerAgent();
  for (auto _ : state) {
    for (unsigned int a = 0; a < c.context.agentNodes.length(); ++a) {
      const MObject& node = c.context.agentNodes[a];
      for (const sensorfixture::Request& r : requests) {
        if (r.message == "_ChannelDataMsg") {
          ChannelData record;
          record.code = r.code;
          record.name = r.name.c_str();
          MailboxScope<ChannelData> scope(channelDataMailbox, &record);
          pullPlug(node, "_ChannelDataMsg");
        } else if (r.message == "_CheckCollideMsg") {
          DynamicsMessage message;
          message.contactMode = static_cast<int16_t>(r.code / 100);
          message.targetName = r.name.c_str();
          MailboxScope<DynamicsMessage> scope(dynamicsMailbox, &message);
          pullPlug(node, "_CheckCollideMsg");
        } else {
          AgentActionState record;
          MailboxScope<AgentActionState> scope(actionStateMailbox, &record);
          pullPlug(node, "_ActionChannelMsg");
        }
      }
      double result = 0.0;
      MGlobal::executeCommand("senseValue(7.000)", result, false, false);
      benchmark::DoNotOptimize(result);
    }
    state.PauseTiming();
    c.forgetRequests();
    state.ResumeTiming();
  }
  state.counters["per agent"] = benchmark::Counter(static_cast<double>(c.context.agentNodes.length()),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainPulls)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
