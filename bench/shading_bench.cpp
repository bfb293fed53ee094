// The agents' shading with random texture variants: 1,000 agents (seeds 0 to 999) shaded from one
// lambert whose colour and transparency read numbered texture sequences recorded by
// HrdParseRandTexCmd, in a scene of 500 other nodes, each agent's call going to the RenderMan
// Interface's recorder. Beside it, in the same program, the recorder taking the same 1,000
// RiSurface calls with their values ready: what the shading itself adds is the difference.

#include "plugin/PluginEntry.h"
#include "render/Shading.h"

#include "BaselineRatio.h"

#include <maya/MGlobal.h>
#include <mayahost/Host.h>
#include <mayahost/Mel.h>
#include <mayahost/Scene.h>

#include <HostLookups.h>
#include <ThrongInProcess.h>
#include <benchmark/benchmark.h>
#include <ri.h>
#include <rihost/Context.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Both benchmarks draw on one lazily built scene object, which makes the files, nodes and plug-in
// state once and shades every agent a single time to capture the resulting calls. The first
// benchmark repeats that shading through the host material. The second turns the captured calls
// into ready token and value arrays and replays them. Each timed pass opens a fresh recorder,
// issues its calls and ends with RiEnd, so recorder setup weighs equally on both sides.
constexpr int kShadedAgents = 1000;
const std::string kShadingFolder = "/tmp/throng_bench_shading";

// The scene, made once, and the calls of one pass over the agents, recorded once.
class ShadingScene {
 public:
  ShadingScene() {
    std::filesystem::create_directories(kShadingFolder);
    for (int i = 1; i <= 8; ++i) std::ofstream(kShadingFolder + "/coat_" + std::to_string(i) + ".tif") << "x";
    for (int i = 1; i <= 4; ++i) std::ofstream(kShadingFolder + "/veil_" + std::to_string(i) + ".tif") << "x";
    mhost::Scene::current().newScene();
    // The empty procedure exists before the plug-in is initialised, so a call to it by name finds
    // a body that does nothing.
    MGlobal::executeCommand("global proc HrdInitThrong() {}");
    plugin_ = mhost::makeInProcessPlugin("shadingBench");
    throngtest::initializeThrongInProcess(plugin_);
    std::string mel =
        "shadingNode -asShader lambert -n coatMat;\n"
        "shadingNode -asTexture file -n coatTex;\n"
        "setAttr -type \"string\" coatTex.fileTextureName \"" + kShadingFolder + "/coat_1.tif\";\n"
        "connectAttr coatTex.outColor coatMat.color;\n"
        "shadingNode -asTexture file -n veilTex;\n"
        "setAttr -type \"string\" veilTex.fileTextureName \"" + kShadingFolder + "/veil_1.tif\";\n"
        "connectAttr veilTex.outColor coatMat.transparency;\n";
    for (int i = 0; i < 500; ++i) mel += "createNode transform -n prop" + std::to_string(i) + ";\n";
    // The command comes after the connections in the same text, so both file textures already feed
    // the material when it runs.
    mel += "HrdParseRandTexCmd;\nselect -cl;\n";
    mhost::runMelText(mel, false, nullptr);
    material = throngtest::named("coatMat");
    rihost::RiRecorder recorder;
    rihost::beginRecording(recorder);
    shadeAll();
    RiEnd();
    // The calls are kept in a member because the recorder is local to this constructor.
    calls = recorder.calls();
  }
  // The scene is emptied while the plug-in is still initialised, and the plug-in object is retired
  // only after its last use.
  ~ShadingScene() {
    mhost::Scene::current().newScene();
    throng::uninitializeThrong(plugin_);
    mhost::retireInProcessPlugin(plugin_);
    std::filesystem::remove_all(kShadingFolder);
  }
  // Needs a recording already begun by the caller, who also ends it. Seeds must fit 16 bits: 999
  // does, but an agent count above 65536 would wrap and repeat seeds from 0.
  void shadeAll() const {
    for (int seed = 0; seed < kShadedAgents; ++seed)
      throng::emitHostMaterialSurface(material, static_cast<std::uint16_t>(seed), 0);
  }

  MObject material;
  std::vector<rihost::RibRequest> calls;

 private:
  MObject plugin_;
};

ShadingScene& shadingScene() {
  // Built on first use, so either benchmark can run alone, and outside the timed loops.
  static ShadingScene s;
  return s;
}

void BM_ShadeAgentsWithVariants(benchmark::State& state) {
  const ShadingScene& scene = shadingScene();
  if (scene.calls.size() != static_cast<size_t>(kShadedAgents)) state.SkipWithError("the shading calls are missing");
  for (auto _ : state) {
    rihost::RiRecorder recorder;
    rihost::beginRecording(recorder);
    scene.shadeAll();
    RiEnd();
    benchmark::DoNotOptimize(recorder.calls().size());
  }
  state.SetItemsProcessed(state.iterations() * kShadedAgents);
}
BENCHMARK(BM_ShadeAgentsWithVariants)->Unit(benchmark::kMillisecond);

// The same calls with their tokens and values laid out beforehand.
struct PreparedSurface {
  std::string shader;
  std::vector<std::string> tokenTexts;
  std::vector<std::vector<float>> floats;
  std::vector<std::string> texts;
  std::vector<char*> textPointers;
  std::vector<RtToken> tokens;
  std::vector<RtPointer> values;
};

std::vector<PreparedSurface> prepareSurfaces(const std::vector<rihost::RibRequest>& calls) {
  std::vector<PreparedSurface> out(calls.size());
  for (size_t c = 0; c < calls.size(); ++c) {
    PreparedSurface& p = out[c];
    p.shader = calls[c].args.at(0).strings.at(0);
    const size_t n = calls[c].params.size();
    // Reserving keeps the push_backs below from moving elements whose addresses are already
    // stored. A short string may keep its characters inside the object itself, so moving it would
    // leave its token pointer dangling. Each parameter adds one entry to either floats or texts,
    // so n is enough for both.
    p.tokenTexts.reserve(n);
    p.floats.reserve(n);
    p.texts.reserve(n);
    p.textPointers.reserve(n);
    for (const rihost::RibParam& param : calls[c].params) {
      p.tokenTexts.push_back(param.token);
      p.tokens.push_back(const_cast<char*>(p.tokenTexts.back().c_str()));
      if (param.value.strings.empty()) {
        p.floats.push_back(param.value.floats);
        p.values.push_back(p.floats.back().data());
      } else {
        p.texts.push_back(param.value.strings[0]);
        p.textPointers.push_back(const_cast<char*>(p.texts.back().c_str()));
        // A string value is passed as the address of a char pointer, while floats are passed as
        // the address of the first number.
        p.values.push_back(&p.textPointers.back());
      }
    }
  }
  return out;
}

void BM_RecorderSameCalls(benchmark::State& state) {
  std::vector<PreparedSurface> surfaces = prepareSurfaces(shadingScene().calls);
  for (auto _ : state) {
    rihost::RiRecorder recorder;
    rihost::beginRecording(recorder);
    for (PreparedSurface& s : surfaces)
      RiSurfaceV(const_cast<char*>(s.shader.c_str()), static_cast<RtInt>(s.tokens.size()), s.tokens.data(),
                 s.values.data());
    RiEnd();
    benchmark::DoNotOptimize(recorder.calls().size());
  }
  state.SetItemsProcessed(state.iterations() * kShadedAgents);
}
BENCHMARK(BM_RecorderSameCalls)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The pair refers to the benchmarks by their registered names, so renaming either function means
  // changing its string here.
  return benchratio::runWithRatios(argc, argv, {{"BM_ShadeAgentsWithVariants", "BM_RecorderSameCalls"}});
}
