// The transition map: one refresh of the host's 640 x 480 view drawn by HrdTransitionMap over a
// graph of 100 states and 300 action shells (every shell between two states, each with its action
// node, the traced agent on one of them), beside a refresh of the same view by a renderer that only
// clears it. docs/benchmarks.md records the figures.

#include <maya/MGLFunctionTable.h>
#include <maya/MGlobal.h>
#include <maya/MHardwareRenderer.h>
#include <maya/MRenderingInfo.h>
#include <maya/MViewportRenderer.h>
#include <mayahost/GlContext.h>
#include <mayahost/Host.h>
#include <mayahost/Mel.h>
#include <mayahost/Messages.h>
#include <mayahost/Viewport.h>

#include <benchmark/benchmark.h>

#include "BaselineRatio.h"
#include "BenchPluginLoad.h"

#include <string>

namespace {

// A renderer whose frame only clears the view.
class EmptyFrameRenderer : public MViewportRenderer {
 public:
  EmptyFrameRenderer() : MViewportRenderer("emptyFrameBench") { fRenderingOverride = kOverrideAllDrawing; }
  MStatus initialize() override {
    MHardwareRenderer* hw = MHardwareRenderer::theRenderer();
    gl_ = hw ? hw->glFunctionTable() : nullptr;
    return gl_ ? MS::kSuccess : MS::kFailure;
  }
  MStatus uninitialize() override { return MS::kSuccess; }
  MStatus render(const MRenderingInfo&) override {
    gl_->glClearColor(0.4f, 0.4f, 0.4f, 0.0f);
    gl_->glClear(MGL_COLOR_BUFFER_BIT | MGL_DEPTH_BUFFER_BIT);
    return MS::kSuccess;
  }
  bool nativelySupports(RenderingAPI api, float) override { return api == kOpenGL; }
  bool override(RenderingOverride value) override { return value == fRenderingOverride; }

 private:
  MGLFunctionTable* gl_ = nullptr;
};

const char* const kMapGraphMel = R"(
createNode HrdGlobal -n throngGlobal;
setAttr -type "string" throngGlobal.activeAgentName "walker";
group -em -n Throng_Contents;
createNode HrdAgentGroup -n Agent_walker -p Throng_Contents;
int $i;
for ($i = 0; $i < 100; $i++) {
  string $s = `createNode HrdState -n ("s" + $i + "_state_1") -p Agent_walker`;
  setAttr ($s + ".shear") (($i % 10) * 30 - 135) ((floor($i / 10)) * 30 - 135) 0;
  setAttr ($s + ".colorId") ($i % 16);
}
for ($i = 0; $i < 300; $i++) {
  string $a = "a" + $i;
  createNode HrdAction -n ($a + "_action_1") -p Agent_walker;
  string $h = `createNode HrdActionShell -n ($a + "_actionShell_1") -p Agent_walker`;
  int $from = $i % 100;
  int $to = ($i + 1 + floor($i / 100)) % 100;
  setAttr ($h + ".shear") (($from % 10) * 30 - 135 + 8 + floor($i / 100) * 3) ((floor($from / 10)) * 30 - 135 + 10) 0;
  setAttr -type "string" ($h + ".group") ("g" + ($i % 5));
  connectAttr ("s" + $from + "_state_1.exitAction") ($h + ".input");
  connectAttr ($h + ".output") ("s" + $to + "_state_1.entryAction[" + floor($i / 100) + "]");
}
createNode HrdAgentInfo -n traceInfo;
setAttr -type "string" traceInfo.currentA "a7";
setAttr -type "string" traceInfo.nextA "a8";
setAttr traceInfo.phase 0.5;
select -cl;
)";

bool loadOnce(std::string* error) {
  static bool loaded = false;
  static std::string failure;
  if (!loaded) {
    loaded = true;
    if (!benchplugin::loadThrongInProcess("transitionMapBench", &failure)) {
      // The reason is in `failure`.
    } else if (!mhost::runMel(kMapGraphMel, false, nullptr)) {
      failure = "the graph was not built";
    } else {
      // Kept for the process: the host's view outlives the benchmarks.
      static EmptyFrameRenderer* empty = new EmptyFrameRenderer;
      empty->registerRenderer();
      // A first frame makes the map's camera; the view then looks at the whole graph through it.
      mhost::setViewRenderer("HrdTransitionMap");
      mhost::drawView();
      if (!mhost::runMel("lookThru Cam_Transition_MapShape; setAttr Cam_Transition_MapShape.filmFit 1;"
                         "setAttr Cam_Transition_MapShape.orthographicWidth 320;",
                         false, nullptr))
        failure = "no map camera";
    }
  }
  *error = failure;
  return failure.empty();
}

void refreshWith(benchmark::State& state, const char* renderer) {
  std::string error;
  if (!loadOnce(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  mhost::setViewRenderer(renderer);
  for (auto _ : state) {
    if (!mhost::drawView(&error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}

void BM_TransitionMapRefresh(benchmark::State& state) {
  refreshWith(state, "HrdTransitionMap");
}
BENCHMARK(BM_TransitionMapRefresh)->Unit(benchmark::kMillisecond);

void BM_EmptyRendererFrame(benchmark::State& state) {
  refreshWith(state, "emptyFrameBench");
}
BENCHMARK(BM_EmptyRendererFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::runWithRatios(argc, argv, {{"BM_TransitionMapRefresh", "BM_EmptyRendererFrame"}});
}
