// The pose fetch of a whole crowd, as the exports ask for it every frame: "HrdAgentMatchCmd -mm 3"
// over agents of 40 bones whose type's original agent has the 40 joints of the benchmarks' rig,
// answering a double array (id, type and ten values per joint). Beside it, in the same program, a
// plain loop that works out the same numbers without the host: per agent and bone the local
// matrix from translate, rotate and scale, the root placed through the agent and the rig, the
// joint orient taken out, the xyz angles and the scale read back and appended.
//
// Then 100 agents of the same rig in dynamics, the whole plug-in loaded with its physics world: a
// kinematic box body on every bone with children where the bone is, fetched from the bodies (each
// body's box taken back to its bone's frame, relative to its parent's, the joint values appended),
// beside the plain loop for 100 agents.

#include "BaselineRatio.h"

#include "agent/AgentMatchCmd.h"
#include "agent/AgentNode.h"
#include "agent/CompanionNodes.h"
#include "bench/FortyJointRig.h"
#include "core/AgentCreationTemplate.h"
#include "core/Mailboxes.h"
#include "physics/AgentRagdoll.h"
#include "plugin/PluginEntry.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MVector.h>
#include <mayahost/GlContext.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <ThrongInProcess.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace throng;

// Channel c (translate x, y, z, rotate x, y, z in degrees) of bone k of agent a.
double channel(int a, int k, int c) {
  if (c < 3) return c == 1 ? 1.0 + 0.01 * k : 0.1 * ((a + k) % 5);
  return 20.0 * std::sin(0.3 * (a + 2 * k + c));
}

// The rig's joints, parents first, with each joint's parent index (-1 for the root).
struct Rig {
  std::vector<MObject> joints;
  std::vector<int> parents;
};

AgentSkeleton skeletonOf(const std::vector<int>& parents, int agent) {
  AgentSkeleton skeleton;
  std::vector<BoneNode*> made;
  for (size_t k = 0; k < parents.size(); ++k) {
    auto bone = std::make_unique<BoneNode>();
    for (int c = 0; c < 3; ++c) {
      bone->translate[c] = static_cast<float>(channel(agent, static_cast<int>(k), c));
      bone->rotate[c] = static_cast<float>(channel(agent, static_cast<int>(k), c + 3));
    }
    BoneNode* raw = bone.get();
    if (parents[k] < 0) {
      skeleton.root = std::move(bone);
    } else {
      BoneNode** slot = &made[static_cast<size_t>(parents[k])]->firstChild;
      while (*slot != nullptr) slot = &(*slot)->nextSibling;
      *slot = raw;
      skeleton.bones.push_back(std::move(bone));
    }
    made.push_back(raw);
  }
  return skeleton;
}

class Crowd {
 public:
  /// With `ragdolls` the whole plug-in is loaded and every agent is in dynamics on its bodies.
  explicit Crowd(int agents, bool ragdolls = false) : ragdolls_(ragdolls) {
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("poseFetchBench");
    if (ragdolls) {
      std::string failure;
      loaded_ = mhost::makeGlContextCurrent(&failure) && throngtest::initializeThrongInProcess(plugin_);
      if (!loaded_) return;
    } else {
      MFnPlugin fn(plugin_, "bench", "1", "Any");
      fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, HrdAgent::creator, HrdAgent::initialize,
                      MPxNode::kLocatorNode);
      fn.registerTransform(HrdAgentGroup::kTypeName, HrdAgentGroup::kTypeId, HrdAgentGroup::creator,
                           HrdAgentGroup::initialize, HrdNodeMatrix::creator, HrdNodeMatrix::id);
      fn.registerCommand(HrdAgentMatchCmd::kName, HrdAgentMatchCmd::creator, HrdAgentMatchCmd::newSyntax);
    }
    const MObject contents = MFnDagNode().create("transform", "Throng_Contents");
    const MObject group = MFnDagNode().create(HrdAgentGroup::kTypeName, "Agent_bench", contents);
    const MObject original = MFnDagNode().create("transform", "OriginalAgent_bench", group);
    MFnTransform(original).setTranslation(MVector(0, 0, 5), MSpace::kTransform);
    benchrig::buildFortyJointRig(original, [this](const MObject& parent) {
      const MObject joint = MFnDagNode().create("joint", "j", parent);
      int parentIndex = -1;
      for (size_t i = 0; i < rig_.joints.size(); ++i)
        if (rig_.joints[i] == parent) parentIndex = static_cast<int>(i);
      rig_.joints.push_back(joint);
      rig_.parents.push_back(parentIndex);
      MFnDependencyNode(joint).findPlug("jointOrientZ", false).setValue(0.1 * static_cast<double>(rig_.joints.size() % 3));
      return joint;
    });
    for (int i = 0; i < agents; ++i) {
      agentCreationTemplate.agentNumber = static_cast<uint32_t>(i + 1);
      AgentCreationArming arming;
      const MObject transform = MFnDagNode().create(HrdAgent::kTypeName);
      MFnTransform(transform).setTranslation(MVector(i % 100, 0, i / 100), MSpace::kTransform);
      const MObject shape = MFnDagNode(transform).child(0);
      auto* agent = static_cast<HrdAgent*>(MFnDependencyNode(shape).userNode());
      agent->skeleton() = skeletonOf(rig_.parents, i);
      if (ragdolls) inDynamics(agent);
    }
  }
  ~Crowd() {
    if (ragdolls_) {
      mhost::Scene::current().newScene();
      if (loaded_) uninitializeThrong(plugin_);
    }
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    resetAgentCreationTemplate();
  }
  const Rig& rig() const { return rig_; }
  bool loaded() const { return loaded_; }

 private:
  // Bodies on every bone with children, where the bones are, and the agent in dynamics on them
  // (not simulated: the fetch reads the bodies as they are).
  static void inDynamics(HrdAgent* agent) {
    AgentPhysicsTables& tables = agent->physicsTables();
    const size_t bones = agent->skeleton().boneCount();
    tables.boneBodies.assign(bones, nullptr);
    tables.sharedBodyFlags.assign(bones, 0);
    tables.boneJoints.assign(bones, nullptr);
    fullRagdollFlag = 1;
    buildRagdoll(*agent);
    fullRagdollFlag = 0;
    tables.bodyDynamic = 1;
  }

  bool ragdolls_;
  bool loaded_ = true;
  MObject plugin_;
  Rig rig_;
};

// Fetches every agent of a crowd of state.range(0) agents, each iteration one command.
void fetchCrowd(benchmark::State& state, bool ragdolls) {
  Crowd crowd(static_cast<int>(state.range(0)), ragdolls);
  if (!crowd.loaded()) {
    state.SkipWithError("the plug-in did not load");
    return;
  }
  MDoubleArray poses;
  for (auto _ : state) {
    MGlobal::executeCommand("HrdAgentMatchCmd -mm 3", poses);
    benchmark::DoNotOptimize(poses.length());
  }
  state.counters["values"] = static_cast<double>(poses.length());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FetchEveryAgent(benchmark::State& state) {
  fetchCrowd(state, false);
}
BENCHMARK(BM_FetchEveryAgent)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FetchRagdollAgents(benchmark::State& state) {
  fetchCrowd(state, true);
}
BENCHMARK(BM_FetchRagdollAgents)->Arg(100)->Unit(benchmark::kMillisecond);

// ---- The plain loop ----

using Mat3 = std::array<double, 9>;  // rotation and scale, row vectors

Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  return r;
}

// Rx Ry Rz (row vectors), radians.
Mat3 rotation(double x, double y, double z) {
  const double cx = std::cos(x), sx = std::sin(x), cy = std::cos(y), sy = std::sin(y), cz = std::cos(z),
               sz = std::sin(z);
  return Mat3{cy * cz, cy * sz, -sy, sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy,
              cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy};
}

void BM_PlainFetch(benchmark::State& state) {
  const int agents = static_cast<int>(state.range(0));
  Crowd crowd(0);  // the same rig, read once: its joint orients
  const std::vector<int>& parents = crowd.rig().parents;
  const size_t bones = parents.size();
  std::vector<Mat3> inverseOrient(bones);
  for (size_t k = 0; k < bones; ++k) {
    const double z = 0.1 * static_cast<double>((k + 1) % 3);
    inverseOrient[k] = rotation(0, 0, -z);
  }
  // The agents' channels as plain arrays.
  std::vector<std::vector<double>> channels(static_cast<size_t>(agents), std::vector<double>(6 * bones));
  for (int a = 0; a < agents; ++a)
    for (size_t k = 0; k < bones; ++k)
      for (int c = 0; c < 6; ++c)
        channels[static_cast<size_t>(a)][6 * k + static_cast<size_t>(c)] = static_cast<float>(channel(a, static_cast<int>(k), c));
  std::vector<double> poses;
  for (auto _ : state) {
    poses.clear();
    for (int a = 0; a < agents; ++a) {
      const std::vector<double>& v = channels[static_cast<size_t>(a)];
      poses.push_back(a + 1);
      poses.push_back(0);
      for (size_t k = 0; k < bones; ++k) {
        const double* b = &v[6 * k];
        double t[3] = {b[0], b[1], b[2]};
        if (k == 0) {  // placed through the agent (a % 100, 0, a / 100) and the rig at (0, 0, 5)
          t[0] += a % 100;
          t[2] += a / 100 - 5;
        }
        const Mat3 r = multiply(rotation(b[3] * 0.01745, b[4] * 0.01745, b[5] * 0.01745), inverseOrient[k]);
        poses.insert(poses.end(), {t[0], t[1], t[2]});
        poses.push_back(std::atan2(r[5], r[8]) * 57.2958);
        poses.push_back(-std::asin(r[2]) * 57.2958);
        poses.push_back(std::atan2(r[1], r[0]) * 57.2958);
        poses.insert(poses.end(), {1, 1, 1, 0});
      }
    }
    benchmark::DoNotOptimize(poses.data());
  }
  state.counters["values"] = static_cast<double>(poses.size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainFetch)->Arg(1000)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::runWithRatios(argc, argv,
                                   {{"BM_FetchEveryAgent/1000", "BM_PlainFetch/1000"},
                                    {"BM_FetchRagdollAgents/100", "BM_PlainFetch/100"}});
}
