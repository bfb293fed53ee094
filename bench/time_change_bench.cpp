// The price of a frame: a change of the current time with an animated rig in the scene. Baking
// and caching step the time once per frame (and per bone while an action is baked), and each
// step runs the callbacks and the scene update of every animated plug.

#include <maya/MAnimControl.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
#include <mayahost/Scene.h>
#include <mayahost/TimeControl.h>

#include <benchmark/benchmark.h>

namespace {

// `transforms` nodes, each with translateX and rotateX/Y/Z keyed at frames 1, 12 and 24.
void buildRig(int transforms) {
  mhost::Scene::current().newScene();
  MFnDependencyNode fn;
  const char* channels[] = {"translateX", "rotateX", "rotateY", "rotateZ"};
  for (int i = 0; i < transforms; ++i) {
    MObject node = fn.create("transform");
    for (const char* channel : channels) {
      MPlug plug = MFnDependencyNode(node).findPlug(channel, false);
      for (int f : {1, 12, 24}) mhost::setKeyframe(plug, MTime(f), 0.01 * f * (i + 1));
    }
  }
}

void BM_TimeChange(benchmark::State& state) {
  buildRig(static_cast<int>(state.range(0)));
  int frame = 1;
  for (auto _ : state) {
    MAnimControl::setCurrentTime(MTime(frame));
    frame = frame % 24 + 1;
  }
  state.counters["curves"] = static_cast<double>(state.range(0) * 4);
}
BENCHMARK(BM_TimeChange)->Arg(0)->Arg(50)->Arg(500)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
