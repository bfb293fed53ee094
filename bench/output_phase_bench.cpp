// The output phase of one solver step for a crowd: every agent's fired words ("tx", "ry", "hp",
// "bv:fear", "color", and "tx" a second time) merged with the type's default outputs ("tz" and
// "hp.set", the second never acting from a default) and applied through the output command
// interpreter, its channel requests and the agent's transform. Beside it, in the same program, a
// plain loop that makes the same changes directly: the transform moved and turned in object space,
// the hit points, variable, colour index and motion channels written into the agent.

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/AgentCreationTemplate.h"
#include "solver/OutputApplication.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MVector.h>
#include <mayahost/ArrayOf.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace throng;

class Crowd {
 public:
  explicit Crowd(int agents) {
    plugin_ = mhost::makeInProcessPlugin("outputPhaseBench");
    MFnPlugin fn(plugin_, "bench", "1", "Any");
    fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, HrdAgent::creator, HrdAgent::initialize,
                    MPxNode::kLocatorNode);
    context.allocateTypeTables(1);
    context.defaultOutputNames[0] = mhost::arrayOf<MStringArray>({"tz", "hp.set"});
    context.defaultOutputValues[0] = mhost::arrayOf<MFloatArray>({0.01f, 5.0f});
    context.defaultOutputTypes[0] = mhost::arrayOf<MIntArray>({0, 0});
    context.defaultDefuzzTypes[0] = mhost::arrayOf<MIntArray>({0, 0});
    for (int i = 0; i < agents; ++i) {
      const std::string name = "agent" + std::to_string(i);
      const MObject transform = MFnDagNode().create("transform", name.c_str());
      const MObject shape = MFnDagNode().create(HrdAgent::kTypeName, (name + "Shape").c_str(), transform);
      context.agentNodes.append(shape);
      context.agentTransforms.append(transform);
      context.agentDynamic.append(0);
      context.agentMuteDynamic.append(0);
    }
  }
  ~Crowd() {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  SimulationContext context;

 private:
  MObject plugin_;
};

void fire(FiredOutputs* fired) {
  fired->append("tx", 0.05f, 1.0f, 0);
  fired->append("ry", 0.01f, 0.8f, 0);
  fired->append("hp", 1.0f, 1.0f, 0);
  fired->append("bv:fear", 0.5f, 1.0f, 0);
  fired->append("color", 2.0f, 1.0f, 0);
  fired->append("tx", 0.03f, 0.5f, 0);
}

void BM_OutputPhase(benchmark::State& state) {
  Crowd crowd(static_cast<int>(state.range(0)));
  const size_t agents = crowd.context.agentNodes.length();
  for (auto _ : state) {
    for (size_t a = 0; a < agents; ++a) {
      AgentSenseCache cache;
      fire(&cache.fired);
      AgentActionState action;
      FollowChoice follow;
      applyAgentOutputs(&crowd.context, a, 0, &cache, &action, true, false, &follow);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * agents));
}
BENCHMARK(BM_OutputPhase)->ArgName("agents")->Arg(1000)->Unit(benchmark::kMillisecond);

// The same changes made directly, with the values the merging gives.
void BM_PlainLoop(benchmark::State& state) {
  Crowd crowd(static_cast<int>(state.range(0)));
  const size_t agents = crowd.context.agentNodes.length();
  for (auto _ : state) {
    for (size_t a = 0; a < agents; ++a) {
      const unsigned int i = static_cast<unsigned int>(a);
      HrdAgent* agent = static_cast<HrdAgent*>(MFnDependencyNode(crowd.context.agentNodes[i]).userNode());
      MFnTransform transform(crowd.context.agentTransforms[i]);
      const float tx = (0.05f + 0.5f * 0.03f) / 1.5f;
      transform.translateBy(MVector(tx, 0, 0), MSpace::kObject);
      transform.rotateBy(MEulerRotation(0, 0.008, 0), MSpace::kObject);
      transform.translateBy(MVector(0, 0, 0.01), MSpace::kObject);
      AgentVitals& vitals = agent->vitals();
      vitals.motionChannels[0] = tx;
      vitals.motionChannels[4] = 0.008f;
      vitals.motionChannels[2] = 0.01f;
      vitals.hitPoints = 1.0f;
      AgentBrainVariables& variables = agent->channelRecords().brainVariables;
      if (variables.names.length() == 0) {
        variables.names.append("fear");
        variables.values.append(0.0f);
      }
      variables.values[0] = 0.5f;
      MPlug(crowd.context.agentNodes[i], HrdAgent::attribute(AgentSetting::kColorIndex)).setValue(short{2});
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * agents));
}
BENCHMARK(BM_PlainLoop)->ArgName("agents")->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
