// The tile dispatch of 10,000 agents: HrdDispatchRenderCmd's writeAgentTileRange for every agent
// (its bounding sphere from the agent node, the camera's inverse world matrix and film frustum,
// the range written into renderScheme), and the whole command with its scene walks. Beside them,
// in the same program, a plain loop projecting the same spheres (centres and radii read out once)
// through the same inverse matrix and frustum into an array of ranges.

#include "render/DispatchRenderCmd.h"
#include "render/TileRange.h"

#include "BaselineRatio.h"

#include <maya/MDagPath.h>
#include <maya/MFnCamera.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <mayahost/Host.h>
#include <mayahost/Mel.h>
#include <mayahost/Scene.h>

#include <ThrongInProcess.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kTileBenchAgents = 10000;

// The scene, made once: the settings node with a 4 x 3 grid, a camera 60 units away and 10,000
// bare agents on a 100 x 100 grid in front of it.
class TileDispatchScene {
 public:
  TileDispatchScene() {
    mhost::Scene::current().newScene();
    MGlobal::executeCommand("global proc HrdInitThrong() {}");
    MObject plugin = mhost::makeInProcessPlugin("tileDispatchBench");
    throngtest::initializeThrongInProcess(plugin);
    std::string mel =
        "createNode HrdGlobal -n throngGlobal;\n"
        "setAttr throngGlobal.splitX 4;\nsetAttr throngGlobal.splitY 3;\nsetAttr throngGlobal.filter 0.2;\n"
        "setAttr -type \"string\" throngGlobal.camera \"camShape\";\n"
        "createNode transform -n cam;\nsetAttr cam.translate 0 5 60;\ncreateNode camera -n camShape -p cam;\n";
    for (int i = 0; i < kTileBenchAgents; ++i) {
      const std::string name = "a" + std::to_string(i);
      mel += "createNode transform -n " + name + ";\nsetAttr " + name + ".translate " +
             std::to_string((i % 100) * 0.5 - 25) + " 0 " + std::to_string((i / 100) * -0.5) + ";\n" +
             "createNode HrdAgent -n " + name + "Shape -p " + name + ";\n";
    }
    mhost::runMelText(mel, false, nullptr);
    command.readDispatchSettings();
    agents = throng::collectAgents();
  }

  throng::HrdDispatchRenderCmd command;
  std::vector<MObject> agents;
};

TileDispatchScene& tileDispatchScene() {
  static TileDispatchScene scene;
  return scene;
}

void BM_WriteAgentTileRanges(benchmark::State& state) {
  TileDispatchScene& scene = tileDispatchScene();
  for (auto _ : state) {
    for (const MObject& agent : scene.agents) scene.command.writeAgentTileRange(agent, scene.command.cameraPath);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.agents.size()));
}
BENCHMARK(BM_WriteAgentTileRanges)->Unit(benchmark::kMillisecond);

void BM_DispatchCommand(benchmark::State& state) {
  tileDispatchScene();
  for (auto _ : state) MGlobal::executeCommand("HrdDispatchRenderCmd");
}
BENCHMARK(BM_DispatchCommand)->Unit(benchmark::kMillisecond);

// The same projection over plain arrays: the centres, radii and frustum read out once.
void BM_PlainSphereProjection(benchmark::State& state) {
  TileDispatchScene& scene = tileDispatchScene();
  struct Sphere {
    double x, y, z;
    float radius;
  };
  std::vector<Sphere> spheres;
  for (const MObject& agent : scene.agents) {
    double c[3];
    float r = 0.0f;
    MDagPath path;
    MDagPath::getAPathTo(agent, path);
    const MMatrix m = path.inclusiveMatrix();
    c[0] = m(3, 0);
    c[1] = m(3, 1);
    c[2] = m(3, 2);
    spheres.push_back({c[0], c[1], c[2], r});
  }
  const MMatrix toCamera = scene.command.cameraPath.inclusiveMatrixInverse();
  double w = 0, h = 0, ho = 0, vo = 0;
  MFnCamera(scene.command.cameraPath).getFilmFrustum(1.0, w, h, ho, vo);
  std::vector<throng::TileRange> ranges(spheres.size());
  const int splitX = scene.command.splitX, splitY = scene.command.splitY;
  const float filter = scene.command.filter;
  for (auto _ : state) {
    for (size_t i = 0; i < spheres.size(); ++i) {
      const Sphere& s = spheres[i];
      const MPoint p = MPoint(s.x, s.y, s.z) * toCamera;
      const double depth = -p.z;
      ranges[i] = depth <= 0.0 ? throng::wholeTileGrid(splitX, splitY)
                               : throng::sphereTileRange(static_cast<float>(w * depth), static_cast<float>(h * depth),
                                                         static_cast<float>(p.x), static_cast<float>(p.y), s.radius,
                                                         filter, splitX, splitY);
    }
    benchmark::DoNotOptimize(ranges.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(spheres.size()));
}
BENCHMARK(BM_PlainSphereProjection)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::runWithRatios(argc, argv, {{"BM_WriteAgentTileRanges", "BM_PlainSphereProjection"},
                                                {"BM_DispatchCommand", "BM_PlainSphereProjection"}});
}
