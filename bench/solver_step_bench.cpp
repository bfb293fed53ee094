// One solver step of a crowd with a trivial brain, as the brain runs it while the host plays:
// the whole plug-in loaded, one agent type whose state loops one 30-frame action of 30 bones
// (root motion forward), a default decision naming it and one decision without inputs that fires
// "tx" at full strength; N agents of 30 bones standing on a grid. Each iteration is
// stepCrowdSolver for the same frame (the crowd keeps playing: every step poses every agent), with
// the parallel decision pass on (16 tasks of the host's pool) or off; the host "plays back", so
// the first step records the action tables and the others replay them. Counters give where the
// time went (milliseconds per step): scene (hooks, agent walk, type tables), environment, sensors
// (the per-frame gathering), decisions (the pass), outputs (the output phase without the poses),
// pose (the agents' `_SetPoseMsg`, with the bone writes that the pass on leaves to the host's pool
// after the outputs, also given alone as bones), finish; and the pages a step touched first
// (minor faults).
//
// Beside it, in the same program, the plain loop: the same crowd as plain arrays, one step doing
// per agent what the step does with no host in between: copy the agent's placement, evaluate the
// one decision, then play the clip: sample the 30 bones at the agent's frame, compose them down
// the tree (translation and xyz rotation as quaternions) and move the agent by the root motion.

#include "agent/AgentNode.h"
#include "core/AgentCreationTemplate.h"
#include "plugin/PluginEntry.h"
#include "solver/BrainNode.h"
#include "solver/SolverStep.h"

#include <maya/MAnimControl.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>
#include <maya/MVector.h>
#include <mayahost/Host.h>
#include <mayahost/Messages.h>
#include <mayahost/Scene.h>
#include <mayahost/TimeControl.h>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace throng;

constexpr int kBones = 30;
constexpr int kClipFrames = 30;

// Bone i's parent: a spine of 8 from the root, a neck and head, two arms of 5 from spine bone 6,
// two legs of 5 from the root (-1 for the root).
std::vector<int> skeletonParents() {
  std::vector<int> parents = {-1};
  auto limb = [&parents](int from, int count) {
    for (int i = 0; i < count; ++i) {
      parents.push_back(from);
      from = static_cast<int>(parents.size()) - 1;
    }
  };
  limb(0, 8);
  limb(8, 1);
  limb(6, 5);
  limb(6, 5);
  limb(0, 5);
  limb(0, 5);
  return parents;
}

// Channel c (translate x y z, rotate x y z in degrees) of bone k at clip frame f.
float clipChannel(int f, int k, int c) {
  if (c < 3) return c == 1 ? 1.0f : 0.0f;
  return 8.0f * std::cos(0.25f * static_cast<float>(f + 2 * k + c));
}

MObject named(const char* name) {
  MSelectionList list;
  MObject node;
  if (list.add(name)) list.getDependNode(0, node);
  return node;
}

MPlug plugOf(const char* node, const char* attribute) {
  return MFnDependencyNode(named(node)).findPlug(attribute, false);
}

class Crowd {
 public:
  Crowd(int agents, bool parallel) {
    mhost::Scene::current().newScene();
    MGlobal::executeCommand("global proc HrdInitThrong() {}");
    plugin_ = mhost::makeInProcessPlugin("solverStepBench");
    const int api = mhost::messageApiVersion();
    initializeThrong(plugin_, {mhost::sceneMessageNumber(mhost::SceneBeforeSaveCheck, api),
                               mhost::sceneMessageNumber(mhost::SceneBeforeSave, api),
                               mhost::sceneMessageNumber(mhost::SceneAfterSave, api)});
    {
      FrameDriverHold hold;
      mhost::changeTime(MTime(10, MTime::uiUnit()));
    }
    MGlobal::executeCommand(
        "createNode HrdGlobal -n throngGlobal; setAttr throngGlobal.enableIDCM 1;\n"
        "group -em -n Throng_Contents;\n"
        "createNode HrdAgentGroup -n Agent_bench -p Throng_Contents;\n"
        "group -em -n OriginalAgent_bench -p Agent_bench;\n"
        "select -cl; joint -n root_bench; parent root_bench OriginalAgent_bench;\n"
        "createNode HrdState -n rest -p Agent_bench;\n"
        "createNode HrdActionShell -n run_actionShell_1 -p Agent_bench;\n"
        "connectAttr rest.exitAction run_actionShell_1.input;\n"
        "connectAttr run_actionShell_1.output rest.entryAction[0];\n"
        "createNode HrdAction -n run_action_1 -p Agent_bench;\n"
        "createNode HrdDecision -n default_decision -p Agent_bench; setAttr default_decision.default 1;\n"
        "setAttr -type \"string\" default_decision.defaultAction \"run\";\n"
        "createNode HrdDecision -n go_decision -p Agent_bench; setAttr go_decision.outputActive[0] 1;\n"
        "setAttr -type \"string\" go_decision.output[0] \"tx\"; setAttr go_decision.outputValue[0] 1;\n"
        "createNode HrdBrain -n brain;\n");
    plugOf("brain", "tbbEnable").setValue(parallel);
    writeClip();
    const std::vector<int> parents = skeletonParents();
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(agents))));
    for (int i = 0; i < agents; ++i) {
      agentCreationTemplate.agentNumber = static_cast<uint32_t>(i + 1);
      AgentCreationArming arming;
      const std::string name = "agent" + std::to_string(i + 1);
      const MObject transform = MFnDagNode().create("transform", name.c_str());
      const MObject shape = MFnDagNode().create(HrdAgent::kTypeName, (name + "Shape").c_str(), transform);
      MFnTransform(transform).setTranslation(MVector(3.0 * (i % side), 0.0, 3.0 * (i / side)), MSpace::kTransform);
      static_cast<HrdAgent*>(MFnDependencyNode(shape).userNode())->skeleton() = skeletonOf(parents);
    }
    brain_ = static_cast<HrdBrain*>(MFnDependencyNode(named("brain")).userNode());
    step();  // the first step records the tables and gives every agent its first pose
  }
  ~Crowd() {
    mhost::Scene::current().newScene();
    uninitializeThrong(plugin_);
    mhost::retireInProcessPlugin(plugin_);
    resetAgentCreationTemplate();
    mhost::resetTimeState();
  }

  void step() { stepCrowdSolver(brain_, MTime(10, MTime::uiUnit())); }

 private:
  static void writeClip() {
    MPlug length = plugOf("run_action_1", "length");
    length.setValue(static_cast<short>(kClipFrames));
    MPlug root = plugOf("run_action_1", "agentData");
    const MPlug frames = plugOf("run_action_1", "actionDataArray");
    for (unsigned f = 0; f < kClipFrames; ++f) {
      root.elementByLogicalIndex(6 * f + 2).setValue(0.1f);
      MPlug values = frames.elementByLogicalIndex(f).child(0);
      for (unsigned k = 0; k < kBones; ++k)
        for (unsigned c = 0; c < 6; ++c)
          values.elementByLogicalIndex(6 * k + c).setValue(clipChannel(static_cast<int>(f), static_cast<int>(k),
                                                                       static_cast<int>(c)));
    }
  }
  static AgentSkeleton skeletonOf(const std::vector<int>& parents) {
    AgentSkeleton skeleton;
    std::vector<BoneNode*> made;
    for (size_t i = 0; i < parents.size(); ++i) {
      auto bone = std::make_unique<BoneNode>();
      bone->name = "b" + std::to_string(i);
      BoneNode* raw = bone.get();
      if (parents[i] < 0) {
        skeleton.root = std::move(bone);
      } else {
        BoneNode* parent = made[static_cast<size_t>(parents[i])];
        BoneNode** slot = &parent->firstChild;
        while (*slot != nullptr) slot = &(*slot)->nextSibling;
        *slot = raw;
        skeleton.bones.push_back(std::move(bone));
      }
      made.push_back(raw);
    }
    return skeleton;
  }

  MObject plugin_;
  HrdBrain* brain_ = nullptr;
};

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

void BM_SolverStep(benchmark::State& state) {
  const int agents = static_cast<int>(state.range(0));
  Crowd crowd(agents, state.range(1) != 0);
  SolverStepProfile sum;
  double walks = 0, settingsReads = 0, faults = 0;
  for (auto _ : state) {
    const long faultsBefore = minorFaults();
    crowd.step();
    faults += static_cast<double>(minorFaults() - faultsBefore);
    const SolverStepProfile& p = solverStepProfile();
    sum.sceneSeconds += p.sceneSeconds;
    sum.environmentSeconds += p.environmentSeconds;
    sum.sensorSeconds += p.sensorSeconds;
    sum.decisionSeconds += p.decisionSeconds;
    sum.outputSeconds += p.outputSeconds - p.poseSeconds - p.boneSeconds;
    sum.poseSeconds += p.poseSeconds + p.boneSeconds;
    sum.boneSeconds += p.boneSeconds;
    sum.finishSeconds += p.finishSeconds;
    walks += p.walked ? 1 : 0;
    settingsReads += p.settingsRead ? 1 : 0;
    if (p.mode != TableMode::kReplay || p.steered != static_cast<size_t>(agents)) state.SkipWithError("not replayed");
  }
  const double n = static_cast<double>(state.iterations()) / 1000.0;  // milliseconds per step
  state.counters["scene_ms"] = sum.sceneSeconds / n;
  state.counters["env_ms"] = sum.environmentSeconds / n;
  state.counters["sensors_ms"] = sum.sensorSeconds / n;
  state.counters["decide_ms"] = sum.decisionSeconds / n;
  state.counters["output_ms"] = sum.outputSeconds / n;
  state.counters["pose_ms"] = sum.poseSeconds / n;
  state.counters["bones_ms"] = sum.boneSeconds / n;
  state.counters["finish_ms"] = sum.finishSeconds / n;
  // The share of steps that walked the scene or read every agent's settings again.
  state.counters["walks"] = walks / static_cast<double>(state.iterations());
  state.counters["settings_reads"] = settingsReads / static_cast<double>(state.iterations());
  // Pages the step touched for the first time (the process's minor faults, a step's average).
  state.counters["faults"] = faults / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SolverStep)
    ->ArgNames({"agents", "parallel"})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Args({30000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- The plain loop ----

struct Quat {
  float w = 1, x = 0, y = 0, z = 0;
};

Quat operator*(const Quat& a, const Quat& b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// The xyz rotation of three angles in degrees.
Quat fromDegrees(const float* r) {
  auto axis = [](float degrees, int which) {
    const float half = 0.5f * degrees * 0.01745f;
    Quat q{std::cos(half), 0, 0, 0};
    (which == 0 ? q.x : which == 1 ? q.y : q.z) = std::sin(half);
    return q;
  };
  return axis(r[2], 2) * axis(r[1], 1) * axis(r[0], 0);
}

std::array<float, 3> rotate(const Quat& q, const std::array<float, 3>& v) {
  const Quat p = q * Quat{0, v[0], v[1], v[2]} * Quat{q.w, -q.x, -q.y, -q.z};
  return {p.x, p.y, p.z};
}

struct Pose {
  Quat rotation;
  std::array<float, 3> position{};
};

struct PlainAgent {
  Pose placement;
  float frame = 0.0f;
  std::array<Pose, kBones> bones;
};

void BM_PlainCrowdStep(benchmark::State& state) {
  const std::vector<int> parents = skeletonParents();
  std::vector<float> clip;  // [frame][bone][channel]
  for (int f = 0; f < kClipFrames; ++f)
    for (int k = 0; k < kBones; ++k)
      for (int c = 0; c < 6; ++c) clip.push_back(clipChannel(f, k, c));
  std::vector<PlainAgent> agents(static_cast<size_t>(state.range(0)));
  std::vector<float> fired(agents.size());
  for (auto _ : state) {
    for (size_t a = 0; a < agents.size(); ++a) {
      PlainAgent& agent = agents[a];
      // The one decision: no inputs, full strength; its output moves nothing here.
      fired[a] = 1.0f;
      // Play the clip: the root moves 0.1 along the agent's own z, then the bones follow.
      const int f = static_cast<int>(agent.frame) % kClipFrames;
      const std::array<float, 3> step = rotate(agent.placement.rotation, {0.0f, 0.0f, 0.1f});
      for (int i = 0; i < 3; ++i) agent.placement.position[i] += step[i];
      for (int k = 0; k < kBones; ++k) {
        const float* channels = &clip[static_cast<size_t>((f * kBones + k) * 6)];
        const Pose& parent = parents[static_cast<size_t>(k)] < 0 ? agent.placement
                                                                 : agent.bones[static_cast<size_t>(parents[k])];
        Pose& bone = agent.bones[static_cast<size_t>(k)];
        const std::array<float, 3> offset = rotate(parent.rotation, {channels[0], channels[1], channels[2]});
        for (int i = 0; i < 3; ++i) bone.position[i] = parent.position[i] + offset[i];
        bone.rotation = parent.rotation * fromDegrees(channels + 3);
      }
      agent.frame += 1.0f;
    }
    benchmark::DoNotOptimize(agents.data());
    benchmark::DoNotOptimize(fired.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainCrowdStep)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
