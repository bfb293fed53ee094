// One playback step of a crowd: every agent's `_SetPoseMsg` pulled with two full blend requests
// (weights 0.5 and 0.5, blend rate 2, so every other step falls between two frames), 30 bones per
// agent, root motion on every action. Beside it, in the same program, a plain loop that composes
// the same bone matrices: per agent and bone the three clips sampled between their two frames, their
// local matrices built (translation, xyz rotation) and blended by weight, and composed down the
// tree, and the agent moved by the blended root motion. Further runs of the step take the bones'
// rotations fewer lanes at a time, as processors without AVX-512 or AVX2 do.

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/AgentCreationTemplate.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "motion/ActionNode.h"
#include "motion/ActionShellNode.h"
#include "motion/RotationLanes.h"
#include "motion/SceneActionTables.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPxTransformationMatrix.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace throng;

constexpr int kBones = 30;  // the root and 29 below it
constexpr int kFrames = 30;

// Parent of bone i (the root is -1): a spine of 10, two arms of 5 from bone 7, two legs of 4.
std::vector<int> boneParents() {
  std::vector<int> parents = {-1};
  auto chain = [&parents](int from, int length) {
    for (int i = 0; i < length; ++i) {
      parents.push_back(from);
      from = static_cast<int>(parents.size()) - 1;
    }
  };
  chain(0, 10);
  chain(7, 5);
  chain(7, 5);
  chain(0, 4);
  chain(0, 5);
  return parents;
}

// Channel value `c` of bone k at frame f of clip `clip`: small, smooth, different per clip.
float channel(int clip, int f, int k, int c) {
  if (c < 3) return (c == 1 ? 1.0f : 0.1f) + 0.01f * static_cast<float>(clip + k);
  return 10.0f * std::sin(0.2f * static_cast<float>(f + 3 * clip + k + c));
}

AgentSkeleton buildSkeleton(const std::vector<int>& parents) {
  AgentSkeleton skeleton;
  std::vector<BoneNode*> made;
  for (size_t i = 0; i < parents.size(); ++i) {
    auto bone = std::make_unique<BoneNode>();
    bone->name = "bone" + std::to_string(i);
    BoneNode* raw = bone.get();
    if (parents[i] < 0) {
      skeleton.root = std::move(bone);
    } else {
      BoneNode** slot = &made[static_cast<size_t>(parents[i])]->firstChild;
      while (*slot != nullptr) slot = &(*slot)->nextSibling;
      *slot = raw;
      skeleton.bones.push_back(std::move(bone));
    }
    made.push_back(raw);
  }
  return skeleton;
}

MPxTransformationMatrix* makeMatrix() {
  return new MPxTransformationMatrix;
}

class Crowd {
 public:
  explicit Crowd(int agents) : parents_(boneParents()) {
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("playbackStepBench");
    MFnPlugin fn(plugin_, "bench", "1", "Any");
    fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, HrdAgent::creator, HrdAgent::initialize,
                    MPxNode::kLocatorNode);
    fn.registerTransform(HrdAction::typeName, HrdAction::id, HrdAction::creator, HrdAction::initialize,
                         makeMatrix, MTypeId(1140874));
    fn.registerTransform(HrdActionShell::kTypeName, HrdActionShell::kTypeId, HrdActionShell::creator,
                         HrdActionShell::initialize, makeMatrix, MTypeId(1140874));
    context_.allocateTypeTables(1);
    context_.simpleTransitions = 1;
    const MObject run = makeAction("run", 0, 1.0f);
    const MObject lean = makeAction("lean", 1, 2.0f);
    const MObject wave = makeAction("wave", 2, 2.0f);
    const MObject runShell = shell("run");
    MDGModifier modifier;
    modifier.connect(MFnDependencyNode(shell("lean")).findPlug("output", false),
                     MFnDependencyNode(runShell).findPlug("blends", false).elementByLogicalIndex(0));
    modifier.connect(MFnDependencyNode(shell("wave")).findPlug("output", false),
                     MFnDependencyNode(runShell).findPlug("blends", false).elementByLogicalIndex(1));
    modifier.doIt();
    ActionTables& tables = context_.actionTypes[0].tables;
    tables.feedNodes.push_back(context_.actionGraph.idOf(runShell));
    tables.feedNames.push_back("run");
    context_.typeDefaultAction[0] = run;
    state_.targetAction = run;
    state_.addBlendAction(lean, 0.5f, 1.0f);
    state_.addBlendAction(wave, 0.5f, 1.0f);

    for (int i = 0; i < agents; ++i) {
      agentCreationTemplate.agentNumber = static_cast<uint32_t>(i + 1);
      AgentCreationArming arming;
      const MObject transform = MFnDagNode().create(HrdAgent::kTypeName);
      const MObject shape = MFnDagNode(transform).child(0);
      static_cast<HrdAgent*>(MFnDependencyNode(shape).userNode())->skeleton() = buildSkeleton(parents_);
      agents_.push_back(shape);
    }
    step();  // every agent's first pose
  }
  ~Crowd() {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    resetAgentCreationTemplate();
  }

  void step() {
    MailboxScope<SimulationContext> context(currentSimulationContext, &context_);
    MailboxScope<AgentActionState> request(actionStateMailbox, &state_);
    for (const MObject& agent : agents_) pullPlug(agent, "_SetPoseMsg");
  }

 private:
  MObject makeAction(const std::string& base, int clip, float rate) {
    const MObject node = MFnDependencyNode().create(HrdAction::typeName, (base + "_action_1").c_str());
    MFnDependencyNode fn(node);
    fn.findPlug("length", false).setValue(static_cast<short>(kFrames));
    fn.findPlug("rate", false).setValue(rate);
    MPlug root = fn.findPlug("agentData", false);
    for (int f = 0; f < kFrames; ++f) {
      root.elementByLogicalIndex(6 * f + 2).setValue(0.1f * static_cast<float>(clip + 1));
      root.elementByLogicalIndex(6 * f + 4).setValue(0.002f * static_cast<float>(clip + 1));
      MPlug values = fn.findPlug("actionDataArray", false).elementByLogicalIndex(f).child(0);
      for (int k = 0; k < kBones; ++k)
        for (int c = 0; c < 6; ++c) values.elementByLogicalIndex(6 * k + c).setValue(channel(clip, f, k, c));
    }
    context_.actionTypes[0].addAction(node);
    return node;
  }
  MObject shell(const std::string& base) {
    return MFnDependencyNode().create(HrdActionShell::kTypeName, (base + "_actionShell_1").c_str());
  }

  std::vector<int> parents_;
  MObject plugin_;
  SimulationContext context_;
  AgentActionState state_;
  std::vector<MObject> agents_;
};

void BM_PlaybackStep(benchmark::State& state) {
  Crowd crowd(static_cast<int>(state.range(0)));
  for (auto _ : state) crowd.step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlaybackStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same with the bones' rotations worked at most 2 or 4 lanes at a time, as on processors without
// AVX2 or without AVX-512 (the step above takes the widest this one has).
void BM_PlaybackStepLanes(benchmark::State& state) {
  limitRotationLanes(static_cast<int>(state.range(1)));
  Crowd crowd(static_cast<int>(state.range(0)));
  for (auto _ : state) crowd.step();
  limitRotationLanes(0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlaybackStepLanes)->Args({1000, 2})->Args({1000, 4})->Unit(benchmark::kMillisecond);

// ---- The plain loop ----

using Mat4 = std::array<float, 16>;  // row-vector convention, translation in the last row

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[4 * i + j] =
          a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
  return r;
}

// Rx Ry Rz (row vectors) with the translation, angles in degrees.
Mat4 localMatrix(const float* v) {
  const float k = 0.01745f;
  const float cx = std::cos(v[3] * k), sx = std::sin(v[3] * k);
  const float cy = std::cos(v[4] * k), sy = std::sin(v[4] * k);
  const float cz = std::cos(v[5] * k), sz = std::sin(v[5] * k);
  return Mat4{cy * cz,
              cy * sz,
              -sy,
              0,
              sx * sy * cz - cx * sz,
              sx * sy * sz + cx * cz,
              sx * cy,
              0,
              cx * sy * cz + sx * sz,
              cx * sy * sz - sx * cz,
              cx * cy,
              0,
              v[0],
              v[1],
              v[2],
              1};
}

struct PlainAgent {
  float frame = 0.0f;
  Mat4 placement{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<Mat4> world;
};

void BM_PlainBoneMatrices(benchmark::State& state) {
  const std::vector<int> parents = boneParents();
  // The three clips as plain arrays: [clip][frame][bone * 6 + channel], and their root motion.
  std::vector<std::vector<std::vector<float>>> clips(3, std::vector<std::vector<float>>(kFrames));
  for (int clip = 0; clip < 3; ++clip)
    for (int f = 0; f < kFrames; ++f)
      for (int k = 0; k < kBones; ++k)
        for (int c = 0; c < 6; ++c) clips[clip][f].push_back(channel(clip, f, k, c));
  const float weights[3] = {0.5f, 0.25f, 0.25f};
  std::vector<PlainAgent> agents(static_cast<size_t>(state.range(0)));
  for (PlainAgent& a : agents) a.world.resize(kBones);
  for (auto _ : state) {
    for (PlainAgent& a : agents) {
      const int g = static_cast<int>(a.frame) % kFrames;
      const int h = (g + 1) % kFrames;
      const float t = a.frame - std::floor(a.frame);
      float move = 0.0f, turn = 0.0f;
      for (int clip = 0; clip < 3; ++clip) {
        move += weights[clip] * 0.1f * static_cast<float>(clip + 1);
        turn += weights[clip] * 0.002f * static_cast<float>(clip + 1);
      }
      const float v[6] = {0, 0, move * 1.5f, 0, turn * 1.5f, 0};
      a.placement = multiply(localMatrix(v), a.placement);
      for (int k = 0; k < kBones; ++k) {
        Mat4 blended{};
        for (int clip = 0; clip < 3; ++clip) {
          float sample[6];
          for (int c = 0; c < 6; ++c)
            sample[c] = (1 - t) * clips[clip][g][6 * k + c] + t * clips[clip][h][6 * k + c];
          const Mat4 local = localMatrix(sample);
          for (int e = 0; e < 16; ++e) blended[e] += weights[clip] * local[e];
        }
        const Mat4& parent = parents[k] < 0 ? a.placement : a.world[static_cast<size_t>(parents[k])];
        a.world[static_cast<size_t>(k)] = multiply(blended, parent);
      }
      a.frame += 1.5f;
      if (a.frame >= kFrames) a.frame -= kFrames;
    }
    benchmark::DoNotOptimize(agents.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainBoneMatrices)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
