// The procedural asset export of one agent type as the interface scripts run it: HrdRMPPExportCmd
// over a rig of 60 joints and a render mesh of 20,000 vertices (a 199 x 99 quad grid) skinned to
// four joints each, writing the skeleton, the weight file and the geometry file. Beside it, in the
// same program, the RIB writer alone writing the same geometry request (recorded once from the
// mesh's export object) to a file: the part of the export that the format's writer itself costs.

#include "plugin/PluginEntry.h"
#include "render/RibObj.h"

#include "BaselineRatio.h"
#include "SixtyJointRigMel.h"

#include <maya/MDagPath.h>
#include <maya/MGlobal.h>
#include <mayahost/Geometry.h>
#include <mayahost/Host.h>
#include <mayahost/Mel.h>
#include <mayahost/Node.h>
#include <mayahost/Scene.h>

#include <HostLookups.h>
#include <ThrongInProcess.h>
#include <benchmark/benchmark.h>
#include <ri.h>
#include <rihost/Context.h>
#include <rihost/RibWriter.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kJoints = benchrig::kSixtyJoints;
const std::string kFolder = "/tmp/throng_bench_rmpp";

using throngtest::named;

// The scene, made once: the settings node, one agent type "Agent_bench" (tempTypeId 0) whose
// original agent holds 60 joints in five chains below the root, and the mesh "skin" under its
// "Geometry_body".
class AgentTypeScene {
 public:
  AgentTypeScene() {
    mhost::Scene::current().newScene();
    MGlobal::executeCommand("global proc HrdInitThrong() {}");
    plugin_ = mhost::makeInProcessPlugin("rmppExportBench");
    throngtest::initializeThrongInProcess(plugin_);
    std::string mel =
        "createNode HrdGlobal -n throngGlobal;\n"
        "setAttr -type \"string\" throngGlobal.outputFolder \"" + kFolder + "\";\n"
        "group -em -n Throng_Contents;\n"
        "createNode HrdAgentGroup -n Agent_bench -p Throng_Contents;\n"
        "group -em -n OriginalAgent_bench -p Agent_bench;\n";
    mel += benchrig::sixtyJointRigMel();
    mel +=
        "parent j0 OriginalAgent_bench;\n"
        "group -em -n Geometry_body -p Agent_bench;\n"
        "polyPlane -n skin -w 10 -h 10 -sx 199 -sy 99;\n"
        "parent skin Geometry_body;\n"
        "select -cl;\n";
    mhost::runMelText(mel, false, nullptr);

    std::vector<mhost::Node*> joints;
    for (int j = 0; j < kJoints; ++j) joints.push_back(mhost::nodeOf(named("j" + std::to_string(j))));
    std::vector<std::vector<double>> weights(20000, std::vector<double>(kJoints, 0.0));
    for (size_t v = 0; v < weights.size(); ++v) {
      const double shares[4] = {0.4, 0.3, 0.2, 0.1};
      const size_t of[4] = {v % kJoints, (v + 1) % kJoints, (v + 7) % kJoints, (v + 13) % kJoints};
      for (int i = 0; i < 4; ++i) weights[v][of[i]] = shares[i];
    }
    std::string error;
    cluster_ = mhost::makeSkinCluster(mhost::nodeOf(named("skin")), joints, weights, "skinBench", &error);
    if (!cluster_) std::fprintf(stderr, "the skin cluster was not made: %s\n", error.c_str());

    // The geometry request the export writes, recorded once for the writer alone.
    MDagPath shape;
    MDagPath::getAPathTo(named("skinShape"), shape);
    rihost::RiRecorder recorder;
    rihost::beginRecording(recorder);
    throng::RibObj(MObject::kNullObj, shape).emit();
    RiEnd();
    calls = recorder.calls();
  }
  ~AgentTypeScene() {
    cluster_.reset();
    mhost::Scene::current().newScene();
    throng::uninitializeThrong(plugin_);
    mhost::retireInProcessPlugin(plugin_);
    std::filesystem::remove_all(kFolder);
  }

  std::vector<rihost::RibRequest> calls;

 private:
  MObject plugin_;
  mhost::NodePtr cluster_;
};

AgentTypeScene& scene() {
  static AgentTypeScene s;
  return s;
}

void BM_ExportAgentTypeAssets(benchmark::State& state) {
  scene();
  for (auto _ : state) {
    const MStatus status = MGlobal::executeCommand("HrdRMPPExportCmd", false, false);
    if (!status) state.SkipWithError("HrdRMPPExportCmd failed");
  }
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_ExportAgentTypeAssets)->Unit(benchmark::kMillisecond);

void BM_RibWriterSameCalls(benchmark::State& state) {
  const std::vector<rihost::RibRequest>& calls = scene().calls;
  const std::string path = kFolder + "/writer_alone.rib";
  std::filesystem::create_directories(kFolder);
  for (auto _ : state) {
    rihost::RibWriter writer(rihost::openFileSink(path, false));
    for (const rihost::RibRequest& r : calls) writer.request(r);
    if (!writer.close()) state.SkipWithError("the file was not written");
  }
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_RibWriterSameCalls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::runWithRatios(argc, argv, {{"BM_ExportAgentTypeAssets", "BM_RibWriterSameCalls"}});
}
