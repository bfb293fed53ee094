// The mental ray export of one frame as the interface scripts run it: `HrdRenderExportCmd -r 0`
// over 500 placed agents of one type with a 60-joint rig and one skinned render mesh of 121
// points, with the host's stand-in exporter (which writes the world points of what it exports).
// Per agent: a namespace rename, the rig posed like the agent, the selection, one exporter call
// into the agent's file and that file appended to the frame file; then the assembly.
// Beside it, in the same program: the same exporter called once on 500 meshes of the same size,
// each standing where an agent stands (as the posed meshes would), selected together: what the
// exporter alone costs for the same geometry.

#include "plugin/PluginEntry.h"

#include "BaselineRatio.h"
#include "SixtyJointRigMel.h"

#include <maya/MGlobal.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/Scene.h>

#include <ThrongInProcess.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kAgents = 500;
const std::string kExportFolder = "/tmp/throng_bench_mental_ray";

class MentalRayCrowd {
 public:
  MentalRayCrowd() {
    mhost::Scene::current().newScene();
    MGlobal::executeCommand("global proc HrdInitThrong() {}");
    plugin_ = mhost::makeInProcessPlugin("mentalRayExportBench");
    throngtest::initializeThrongInProcess(plugin_);
    std::string mel =
        "createNode HrdGlobal -n throngGlobal;\n"
        "setAttr -type \"string\" throngGlobal.activeAgentName \"bench\";\n"
        "group -em -n Throng_Contents;\n"
        "createNode HrdAgentGroup -n Agent_bench -p Throng_Contents;\n"
        "group -em -n Setup_bench -p Agent_bench;\n"
        "group -em -n OriginalAgent_bench -p Agent_bench;\n";
    mel += benchrig::sixtyJointRigMel();
    mel +=
        "parent j0 Setup_bench;\n"
        "select -r Setup_bench OriginalAgent_bench;\n"
        "HrdCreateOAgentCmd;\n"
        "group -em -n benchBox -p OriginalAgent_bench;\n"
        "createNode HrdBoundBox -n benchBoxShape -p benchBox;\n"
        "setAttr benchBox.scale 2 18 2;\n"
        "namespace -add temptemp;\n"
        "namespace -set temptemp;\n"
        "group -em -n Geometry_bench -p Agent_bench;\n"
        "polyPlane -n skin -w 4 -h 16 -sx 10 -sy 10;\n"
        "namespace -set \":\";\n"
        "parent temptemp:skin temptemp:Geometry_bench;\n"
        "skinCluster -n skinBench j0_ogb_bench j1_ogb_bench j13_ogb_bench j25_ogb_bench temptemp:skin;\n"
        "group -em -n crowd;\n"
        "createNode HrdPlace -n crowdShape -p crowd;\n"
        "setAttr crowdShape.numOfAgent " +
        std::to_string(kAgents) +
        ";\n"
        "setAttr crowdShape.distance 4;\n"
        "HrdPlacementCmd -am 0;\n"
        "group -em -n standing;\n";
    // The baseline's meshes: the same plane once per agent, standing and turned as the agent does,
    // so that the exporter writes numbers of the same length.
    for (int i = 0; i < kAgents; ++i) {
      const std::string name = "still" + std::to_string(i), agent = "HrdAgent" + std::to_string(i + 1);
      mel += "polyPlane -n " + name + " -w 4 -h 16 -sx 10 -sy 10;\nparent " + name + " standing;\n" +
             "{ float $t[] = `getAttr " + agent + ".translate`; float $r[] = `getAttr " + agent + ".rotate`;\n" +
             "setAttr " + name + ".translate $t[0] $t[1] $t[2]; setAttr " + name + ".rotate $r[0] $r[1] $r[2]; }\n";
    }
    mel += "select -cl;\ncurrentTime 12;\n";
    if (!mhost::runMelText(mel, false, nullptr))
      std::fprintf(stderr, "the crowd was not made: %s\n", mhost::scriptEditorText().c_str());
    std::filesystem::create_directories(kExportFolder + "/bench/miFrameDump");
    std::filesystem::create_directories(kExportFolder + "/bench/miProxy");
  }
  ~MentalRayCrowd() {
    mhost::Scene::current().newScene();
    throng::uninitializeThrong(plugin_);
    mhost::retireInProcessPlugin(plugin_);
    std::filesystem::remove_all(kExportFolder);
  }

 private:
  MObject plugin_;
};

// Made on first use, gone before the program's exit (the host's registries are static too).
std::unique_ptr<MentalRayCrowd>& crowdHolder() {
  static std::unique_ptr<MentalRayCrowd> c;
  return c;
}

MentalRayCrowd& crowd() {
  if (!crowdHolder()) crowdHolder() = std::make_unique<MentalRayCrowd>();
  return *crowdHolder();
}

void BM_MentalRayFrameExport(benchmark::State& state) {
  crowd();
  const std::string command = "HrdRenderExportCmd -r 0 -fp \"" + kExportFolder + "\" -fn bench";
  for (auto _ : state) {
    if (!MGlobal::executeCommand(command.c_str(), false, false)) {
      std::fprintf(stderr, "%s\n", mhost::scriptEditorText().c_str());
      state.SkipWithError("the export failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_MentalRayFrameExport)->Unit(benchmark::kMillisecond);

void BM_ExporterOnceOnAllMeshes(benchmark::State& state) {
  crowd();
  const std::string command =
      "select -r standing; Mayatomr -mi -exportFilter 721600 -active -fe -binary -fma -fcd "
      "-xp \"3313333333\" -file \"" +
      kExportFolder + "/bench/all.mi\";";
  for (auto _ : state) {
    if (!MGlobal::executeCommand(command.c_str(), false, false)) state.SkipWithError("the exporter failed");
  }
  state.SetItemsProcessed(state.iterations() * kAgents);
}
BENCHMARK(BM_ExporterOnceOnAllMeshes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status =
      benchratio::runWithRatios(argc, argv, {{"BM_MentalRayFrameExport", "BM_ExporterOnceOnAllMeshes"}});
  crowdHolder().reset();
  return status;
}
