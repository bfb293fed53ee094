// Playback of the main job's scene (examples/crowd/crowd.mel) with 1,000 and 10,000 walkers: the
// whole plug-in loaded, the scene built by the script, then one time change a frame as the host
// plays, with and without drawing the view after each frame. Beside it, in the same process, a
// plain loop doing the per-agent transform updates a frame of that crowd ends with: each walker
// turned a little and moved a step along its heading, its matrix composed and written back.
//
// Frames per second of wall time (the decision pass runs in the host's tasks); the program prints
// each ratio to the plain loop. docs/benchmarks.md records the figures.

#include "plugin/PluginEntry.h"
#include "solver/SolverStep.h"

#include "BenchPluginLoad.h"

#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <mayahost/GlContext.h>
#include <mayahost/Host.h>
#include <mayahost/Messages.h>
#include <mayahost/Scene.h>
#include <mayahost/Viewport.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The crowd of the last build, kept while the benchmarks of one size run, and the process's
// resident memory when it was built (before its first step).
int gBuiltAgents = 0;
int gFrame = 1;
double gBuiltResidentBytes = 0;
std::map<std::string, double> gFramesPerSecond;

// The process's resident memory now, in bytes.
double residentBytes() {
  std::ifstream in("/proc/self/statm");
  double size = 0, resident = 0;
  in >> size >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

bool buildCrowd(int agents, std::string* error) {
  // The plug-in's registration in this process, so that the step's profile is the one read here.
  if (!benchplugin::loadThrongWithScriptOnce("mainJobBench", std::string(THRONG_SOURCE_DIR) + "/examples/crowd/crowd.mel",
                                             error))
    return false;
  if (gBuiltAgents == agents) return true;
  mhost::resetView();
  if (!MGlobal::executeCommand(("crowdBuildScene " + std::to_string(agents)).c_str()) ||
      !MGlobal::executeCommand("playbackOptions -min 1 -max 100000; currentTime 1")) {
    *error = "the scene was not built";
    return false;
  }
  gBuiltAgents = agents;
  gFrame = 1;
  gBuiltResidentBytes = residentBytes();
  return true;
}

// One frame forward, as playing steps the timeline; the view drawn after it when asked.
void playFrames(benchmark::State& state, bool draw) {
  const int agents = static_cast<int>(state.range(0));
  std::string error;
  if (!buildCrowd(agents, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Where the step's time goes, milliseconds a frame.
  double scene = 0, sensors = 0, decisions = 0, decisionCpu = 0, outputs = 0, poses = 0, finish = 0, step = 0, frame = 0;
  for (auto _ : state) {
    ++gFrame;
    const auto began = std::chrono::steady_clock::now();
    if (!MGlobal::executeCommand(("currentTime " + std::to_string(gFrame)).c_str())) {
      state.SkipWithError("the time change failed");
      break;
    }
    const throng::SolverStepProfile& p = throng::solverStepProfile();
    scene += p.sceneSeconds + p.environmentSeconds;
    sensors += p.sensorSeconds;
    decisions += p.decisionSeconds;
    decisionCpu += p.decisionCpuSeconds;
    outputs += p.outputSeconds - p.poseSeconds;
    poses += p.poseSeconds;
    finish += p.finishSeconds;
    step += p.totalSeconds;
    frame += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (draw && !mhost::drawView()) {
      state.SkipWithError("the view did not draw");
      break;
    }
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)) / 1000.0;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["agents"] = agents;
  state.counters["scene_ms"] = scene / n;
  state.counters["sensor_ms"] = sensors / n;
  state.counters["decide_ms"] = decisions / n;
  // The decision pass's CPU time on all threads, microseconds a walker: what the load of the
  // machine changes least.
  state.counters["decide_cpu_us"] = decisionCpu / n / agents * 1000.0;
  state.counters["output_ms"] = outputs / n;
  state.counters["pose_ms"] = poses / n;
  state.counters["finish_ms"] = finish / n;
  state.counters["step_ms"] = step / n;
  state.counters["timechange_ms"] = frame / n;
  // The time change beyond the brain's step: mostly the post node's step.
  state.counters["post_ms"] = (frame - step) / n;
  // What the steps so far added to the resident memory since the crowd was built, per walker.
  state.counters["step_kb_per_walker"] = (residentBytes() - gBuiltResidentBytes) / 1024.0 / agents;
}

void BM_PlayMainJob(benchmark::State& state) {
  playFrames(state, false);
}
void BM_PlayAndDrawMainJob(benchmark::State& state) {
  playFrames(state, true);
}

// The plain baseline: per walker a heading and a place, turned by a small amount, moved one walk
// step along the heading, the 4 x 4 matrix composed and stored, as the frame's transform updates
// leave them.
void BM_PlainTransformLoop(benchmark::State& state) {
  const size_t agents = static_cast<size_t>(state.range(0));
  std::vector<double> heading(agents), x(agents), z(agents);
  std::vector<MMatrix> matrices(agents);
  for (size_t i = 0; i < agents; ++i) {
    heading[i] = 1.2 + 0.001 * static_cast<double>(i % 100);
    x[i] = static_cast<double>(i % 40) * 2.5;
    z[i] = static_cast<double>(i / 40) * 2.5;
  }
  for (auto _ : state) {
    for (size_t i = 0; i < agents; ++i) {
      heading[i] += 0.002 * std::sin(x[i] + z[i]);
      const double s = std::sin(heading[i]), c = std::cos(heading[i]);
      x[i] += 0.125 * s;
      z[i] += 0.125 * c;
      MMatrix& m = matrices[i];
      m(0, 0) = c, m(0, 1) = 0.0, m(0, 2) = -s;
      m(1, 0) = 0.0, m(1, 1) = 1.0, m(1, 2) = 0.0;
      m(2, 0) = s, m(2, 1) = 0.0, m(2, 2) = c;
      m(3, 0) = x[i], m(3, 1) = 0.0, m(3, 2) = z[i];
    }
    benchmark::DoNotOptimize(matrices.data());
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["agents"] = static_cast<double>(agents);
}

// Sizes in order, so that each crowd is built once for its two playbacks.
BENCHMARK(BM_PlainTransformLoop)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayMainJob)->Arg(1000)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayAndDrawMainJob)->Arg(1000)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayMainJob)->Arg(10000)->Iterations(16)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayAndDrawMainJob)->Arg(10000)->Iterations(16)->UseRealTime()->Unit(benchmark::kMillisecond);

// Frames per second of each run, and each playback's to the plain loop of the same crowd.
class FpsReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      gFramesPerSecond[run.run_name.str()] = static_cast<double>(run.iterations) / run.real_accumulated_time;
    }
  }
  void Finalize() override {
    benchmark::ConsoleReporter::Finalize();
    for (const char* size : {"1000", "10000"}) {
      const auto plain = gFramesPerSecond.find(std::string("BM_PlainTransformLoop/") + size + "/real_time");
      if (plain == gFramesPerSecond.end()) continue;
      for (const char* ours : {"BM_PlayMainJob/", "BM_PlayAndDrawMainJob/"}) {
        const std::string name = std::string(ours) + size + "/iterations:" + (std::string(size) == "1000" ? "40" : "16") +
                                 "/real_time";
        const auto it = gFramesPerSecond.find(name);
        if (it == gFramesPerSecond.end()) continue;
        std::printf("%-48s %9.2f fps; plain loop %10.1f fps; ratio (frame time) %8.1f\n", name.c_str(), it->second,
                    plain->second, plain->second / it->second);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  FpsReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
