#include "solver/BrainFeedback.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "agent/SkeletonBuild.h"
#include "core/Mailboxes.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "motion/SceneActionTables.h"
#include "perception/BrainTrace.h"
#include "perception/DecisionScene.h"
#include "perception/SensorDispatch.h"
#include "perception/SensorGatherBuffers.h"
#include "perception/SensorGathering.h"
#include "perception/SensorScans.h"
#include "solver/DecisionEvaluation.h"
#include "solver/EnvironmentGathering.h"
#include "solver/OutputApplication.h"
#include "solver/StepRules.h"
#include "solver/StepWorld.h"

#include <maya/MAnimControl.h>
#include <maya/MFn.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

#include <vector>

namespace throng {
namespace {

int32_t startFrameOf(const MObject& brain) {
  const MPlug plug = namedPlug(brain, "startTime");
  return plug.isNull() ? 1 : static_cast<int32_t>(plug.asMTime().as(MTime::uiUnit()));
}

// Every type's decision roots compiled into `records`, as a step compiles them, but into tables of
// the pass's own: the brain's stay as its steps left them.
void compileAllDecisions(const SimulationContext& context, size_t typeCount, CompiledDecisionTable<MObject>* records,
                         std::vector<int32_t>* textInputFlags) {
  std::vector<std::vector<MObject>> roots(typeCount);
  for (size_t t = 0; t < typeCount; ++t) {
    const MObjectArray& decisions = context.typeDecisions[t];
    for (unsigned int i = 0; i < decisions.length(); ++i) roots[t].push_back(decisions[i]);
  }
  compileBrainDecisions(roots, records, textInputFlags, sceneDecisionAccess());
}

// What the evaluation traced, by record index, into the record by decision node.
void appendDecisionTrace(const CompiledDecisionArray<MObject>& records, const DecisionTrace& evaluated,
                         BrainTraceRecord* trace) {
  for (size_t index : evaluated.decisions) trace->decisionNodes.append(records[index].decisionNode);
  trace->inputCounts.insert(trace->inputCounts.end(), evaluated.inputCounts.begin(), evaluated.inputCounts.end());
  trace->outputCounts.insert(trace->outputCounts.end(), evaluated.outputCounts.begin(), evaluated.outputCounts.end());
  trace->inputNames.insert(trace->inputNames.end(), evaluated.inputNames.begin(), evaluated.inputNames.end());
  trace->inputTruths.insert(trace->inputTruths.end(), evaluated.inputValues.begin(), evaluated.inputValues.end());
  trace->inputValues.insert(trace->inputValues.end(), evaluated.inputRawValues.begin(),
                            evaluated.inputRawValues.end());
  trace->outputNames.insert(trace->outputNames.end(), evaluated.outputNames.begin(), evaluated.outputNames.end());
  trace->outputValues.insert(trace->outputValues.end(), evaluated.outputValues.begin(),
                             evaluated.outputValues.end());
}

// The action the agent plays, where it is heading and its blends, as its last pose left them.
void copyActionState(const HrdAgent& agent, BrainTraceRecord* trace) {
  const AgentPlayback& playback = agent.playback();
  trace->currentAction = playback.currentActionNode;
  trace->nextAction = playback.nextActionNode;
  trace->inTransition = playback.inTransition != 0;
  trace->phase = playback.actionProgress;
  trace->blendActions = playback.frameBlendActions;
  for (unsigned int i = 0; i < playback.frameBlendWeights.length(); ++i)
    trace->blendWeights.push_back(playback.frameBlendWeights[i]);
}

}  // namespace

void evaluateFeedbackBrain(HrdAgent& agent) {
  // Looked up on every pull: a brain deleted or made again since the last one is never used stale.
  const MObject brain = findBrainNode();
  if (brain.isNull()) return;
  const MObject global = findGlobalNode();
  const int32_t startFrame = startFrameOf(brain);

  SimulationContext context;
  context.firstStepFrame = isFirstStepFrame(startFrame) ? 1 : 0;
  context.simpleTransitions = plugBool(global, "smpTrans") ? 1 : 0;
  context.currentTime = static_cast<float>(MAnimControl::currentTime().as(MTime::uiUnit()));
  context.frameOffset = elapsedFramesAt(context.currentTime, startFrame);

  StepWorld world;
  if (!readStepWorld(&context, &world)) return;
  const MObject self = agent.thisMObject();
  size_t marked = context.agentNodes.length();
  for (unsigned int i = 0; i < context.agentNodes.length(); ++i) {
    if (context.agentNodes[i] == self) {
      marked = i;
      break;
    }
  }
  if (marked == context.agentNodes.length()) return;
  const unsigned int m = static_cast<unsigned int>(marked);

  const bool listens = scanSoundInputs(world.decisions);
  if (listens) buildStepNeighbourLists(&context, needs3DNeighbourSearch(context));
  MStringArray geoNames, aimNames;
  collectGeoAndAimTargets(world.decisions, &geoNames, &aimNames);
  loadGeoSensorMeshes(&context, geoNames);

  const size_t typeCount = world.typeIds.size();
  compileDecisionOutputs(&context, static_cast<unsigned int>(typeCount));
  CompiledDecisionTable<MObject> records;
  std::vector<int32_t> textInputFlags;
  compileAllDecisions(context, typeCount, &records, &textInputFlags);
  readActionProxies(&context);

  // Particle shapes serve only following, which the pass does not do.
  MObjectArray environment;
  for (unsigned int i = 0; i < world.environment.length(); ++i) {
    if (!world.environment[i].hasFn(MFn::kParticle)) environment.append(world.environment[i]);
  }
  gatherEnvironment(&context, environment);

  // The step that asked for the feedback has its own context published: it is put back on return.
  MailboxScope<SimulationContext> published(currentSimulationContext, &context);
  SensorGatherBuffers gathered;
  {
    MIntArray typeIds, textInputs;
    for (int32_t id : world.typeIds) typeIds.append(id);
    for (int32_t flag : textInputFlags) textInputs.append(flag);
    gatherSensorData(context, world.typeGroups, typeIds, textInputs, &gathered, static_cast<int32_t>(marked));
  }

  BrainTraceRecord trace;
  // The viewer shows a note in place of the decisions of an agent that physics moves.
  trace.dynamic = context.agentDynamic[m] == 1;
  const bool muteDynamics = context.agentMuteDynamic[m] == 1;
  const int32_t type = world.typeIndexOf(context.agentTypeIds[m]);
  std::vector<AgentSenseCache> senseCaches(context.agentNodes.length());
  AgentActionState actionState;
  if (type >= 0) {
    const size_t t = static_cast<size_t>(type);
    if (context.typeDecisions[t].length() == 0) {
      if (context.defaultOutputNames[t].length() == 0) {
        collectTraceNames(&trace);
        writeBrainTrace(trace);
        return;
      }
      applyDefaultOutputs(&context, marked, t, false, muteDynamics, &trace);
    }
    if (t < records.size() && records[t]) {
      // The trace shows every value an input read: the whole vision lists.
      const SceneSensorChannel sensors(context, gathered, &senseCaches, true);
      DecisionAgent who;
      who.index = marked;
      who.type = t;
      who.muteDynamics = muteDynamics;
      DecisionTrace evaluated;
      evaluateAgentDecisions(*records[t], who, sensors, &senseCaches[marked].fired, &evaluated);
      appendDecisionTrace(*records[t], evaluated, &trace);
    }
    FollowChoice follow;
    applyAgentOutputs(&context, marked, t, &senseCaches[marked], &actionState, false, muteDynamics, &follow, &trace);
  }
  context.releaseTypeTables();
  copyActionState(agent, &trace);
  collectTraceNames(&trace);
  FeedbackBoneList bones;
  collectFeedbackBoneInfo(agent.skeleton(), &bones);
  takeBoneList(bones, &trace);
  writeBrainTrace(trace);
}

}  // namespace throng
