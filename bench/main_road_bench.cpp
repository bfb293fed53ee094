// The main job's whole road (examples/crowd/crowd.mel) for 1,000 and 10,000 walkers, each stage
// timed apart, as an artist drives it from MEL with the whole plug-in loaded in this process:
//   build     `crowdBuildScene N` (the walker body skinned to the rig by crowdBodyMesh); not a stage
//   simulate  one `currentTime` a frame over frames 2 to F + 1, as playing does
//   cache     `HrdMakeCacheCmd` after each of those time changes (bone translations and scale on)
//   assets    `HrdRMPPExportCmd` once: the procedurals' skeleton, weight and geometry files
//   rib       `HrdRenderCmd` of the last frame with procPrim on and the script's render settings
//             (crowdRenderSettings; the render camera aimed at the walkers by
//             crowdFrameRenderCamera, timed apart): the beauty RIB file with one procedural
//             request, carrying its pose, for each agent the camera sees (the render's tile
//             dispatch leaves out any other); once asking for the run program HrdRunProgram, once
//             for the library HrdRManDSO
//   expand    each RIB file read and expanded in this process by the renderer harness's own
//             expander, as throng-ri calls it on one thread: the run-program form through one
//             HrdRunProgram kept running behind a pipe, the library form through HrdRManDSO's
//             entries opened with dlopen; then the expanded stream written as RIB (timed apart)
// Beside the road, in the same process and each run, the plain baselines of the cache: the same
// walkers' transforms of each simulated frame (each walker's world 4 x 4 as 16 floats, read from
// the host before the timing) written with one fwrite a frame to a file of its own, and the cache's
// own bytes of each frame (read back into memory) written the same way.
//
// Each size runs three times, the scene built again each time; the program prints each stage's
// range over the runs, the bytes written per agent and frame (the cache's per walker, the RIB's and
// the expanded stream's per agent asked for), and the cache's ratio to the fwrite baselines.
// docs/benchmarks.md records the figures. With THRONG_ROAD_BENCH_KEEP set, the files stay in
// /tmp/throng_bench_road_<pid> for a look.

#include "BenchPluginLoad.h"
#include "Expander.h"

#include <maya/MDagPath.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <rihost/Context.h>
#include <rihost/RibReader.h>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using RoadClock = std::chrono::steady_clock;

const fs::path kRoadFolder = fs::temp_directory_path() / ("throng_bench_road_" + std::to_string(::getpid()));

double roadSecondsSince(RoadClock::time_point began) {
  return std::chrono::duration<double>(RoadClock::now() - began).count();
}

bool roadMel(const std::string& text) {
  return static_cast<bool>(MGlobal::executeCommand(text.c_str(), false, false));
}

std::string roadQuoted(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

// The road's settings under `folder`: the frames' agent files with the bone translations and the
// walkers' scale, written (not played) by the brain, as crowdPlayAndCache sets them; the render
// settings of crowdRenderSettings with the build's procedurals.
std::string roadSettingsMel(const fs::path& folder) {
  return "setAttr -type \"string\" throngGlobal.cacheFolder " + roadQuoted(folder / "cache") +
         ";\n"
         "setAttr -type \"string\" throngGlobal.cacheName \"crowd\";\n"
         "setAttr throngGlobal.cacheTrans 1;\n"
         "setAttr throngGlobal.cacheScale 1;\n"
         "setAttr throngGlobal.enableCache 0;\n"
         "crowdRenderSettings " +
         roadQuoted(folder) + " \"" THRONG_PROCEDURALS_DIR "\";\n";
}

// Every walker's path, found once after the build.
std::vector<MDagPath> roadWalkers() {
  MStringArray names;
  MGlobal::executeCommand("ls -long -type HrdAgent", names);
  std::vector<MDagPath> paths;
  for (unsigned i = 0; i < names.length(); ++i) {
    MSelectionList list;
    MDagPath path;
    if (list.add(names[i]) && list.getDagPath(0, path)) paths.push_back(path);
  }
  return paths;
}

std::uintmax_t roadBytesUnder(const fs::path& folder, const std::string& nameHas = "") {
  std::uintmax_t bytes = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->is_regular_file() && it->path().filename().string().find(nameHas) != std::string::npos)
      bytes += it->file_size();
  }
  return bytes;
}

// The one RIB file under `folder` whose name starts with `ribName` + "_"; empty when there is none.
fs::path roadRibFile(const fs::path& folder, const std::string& ribName) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(ribName + "_", 0) == 0 && it->path().extension() == ".rib") return it->path();
  }
  return {};
}

// One fopen, one fwrite of the whole buffer and the fclose: what the plain baselines do a frame.
bool roadFwrite(const fs::path& path, const void* data, std::size_t bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(data, 1, bytes, file) == bytes;
  return std::fclose(file) == 0 && written;
}

// One run of the road for `agents` walkers over `frames` frames: each figure's wall and process
// CPU milliseconds (simulate, cache and the baselines a frame), bytes per agent and frame, counts.
// Empty `error` when the whole road ran.
struct RoadRun {
  std::map<std::string, double> ms;
  std::map<std::string, double> cpuMs;
  std::map<std::string, double> bytesPerAgentFrame;
  std::map<std::string, double> counts;
  std::string error;
};

// Wall and CPU time of this process from its start to `add`, summed into a figure of the run.
class RoadStopwatch {
 public:
  RoadStopwatch() : wall_(RoadClock::now()), cpu_(std::clock()) {}
  void add(RoadRun* run, const std::string& name, double share = 1.0) const {
    run->ms[name] += 1e3 * share * roadSecondsSince(wall_);
    run->cpuMs[name] += 1e3 * share * static_cast<double>(std::clock() - cpu_) / CLOCKS_PER_SEC;
  }

 private:
  RoadClock::time_point wall_;
  std::clock_t cpu_;
};

// The RIB file read and every procedural expanded ("expand_" + form), then the expanded stream
// written as RIB ("expanded_write_" + form); its bytes per agent asked for.
void roadExpand(RoadRun* run, const fs::path& rib, const fs::path& out, const std::string& form) {
  const RoadStopwatch expanding;
  rihost::RiRecorder stream;
  rihost::RibReader reader(stream);
  if (!reader.parseFile(rib.string())) {
    run->error = "the RIB file did not read: " + (reader.errors().empty() ? rib.string() : reader.errors()[0]);
    return;
  }
  riharness::Expander expander(riharness::ExpanderOptions{});
  const std::vector<riharness::ExpandedItem> items = expander.expand(stream.calls());
  expanding.add(run, "expand_" + form);
  const RoadStopwatch writing;
  if (!riharness::Expander::write(items, out.string())) {
    run->error = "the expanded stream was not written";
    return;
  }
  writing.add(run, "expanded_write_" + form);

  // The render asks only for the agents whose tile range the camera sees (HrdDispatchRenderCmd):
  // the RIB's bytes and the expanded ones are per agent asked for.
  const auto requests = std::count_if(stream.calls().begin(), stream.calls().end(),
                                      [](const rihost::RibRequest& r) { return r.name == "Procedural"; });
  const int expanded = expander.runProgramCount() + expander.dynamicLoadCount();
  if (!expander.problems().empty() || requests == 0 || expanded != requests) {
    run->error = "expanding " + form + ": " + std::to_string(expanded) + " of " + std::to_string(requests) +
                 " agents; " + (expander.problems().empty() ? "" : expander.problems()[0]);
    return;
  }
  run->counts["agents_in_rib"] = static_cast<double>(requests);
  run->bytesPerAgentFrame["rib_" + form] = static_cast<double>(fs::file_size(rib)) / static_cast<double>(requests);
  run->bytesPerAgentFrame["expanded_" + form] = static_cast<double>(fs::file_size(out)) / static_cast<double>(requests);
}

RoadRun roadRun(int agents, int frames) {
  RoadRun run;
  if (!benchplugin::loadThrongWithScriptOnce(
          "mainRoadBench", std::string(THRONG_SOURCE_DIR) + "/examples/crowd/crowd.mel", &run.error))
    return run;
  fs::remove_all(kRoadFolder);
  fs::create_directories(kRoadFolder / "cache");
  fs::create_directories(kRoadFolder / "plain");

  const RoadStopwatch building;
  if (!roadMel("crowdBuildScene " + std::to_string(agents)) ||
      !roadMel("playbackOptions -min 1 -max 100000; currentTime 1") || !roadMel(roadSettingsMel(kRoadFolder))) {
    run.error = "the scene was not built";
    return run;
  }
  building.add(&run, "build");
  const std::vector<MDagPath> walkers = roadWalkers();
  if (static_cast<int>(walkers.size()) != agents) {
    run.error = "the scene has " + std::to_string(walkers.size()) + " walkers";
    return run;
  }

  // Frame by frame: the time change, the cache command, and right after it the baselines, the
  // walkers' world matrices (read from the host untimed) and the cache's agent file of the frame
  // (read back untimed) each written with one fwrite to a file of their own.
  const double share = 1.0 / frames;
  std::vector<float> matrices;
  for (int f = 2; f < frames + 2; ++f) {
    const RoadStopwatch stepping;
    if (!roadMel("currentTime " + std::to_string(f))) {
      run.error = "the time change failed";
      return run;
    }
    stepping.add(&run, "simulate", share);
    const RoadStopwatch caching;
    int written = -1;
    if (!MGlobal::executeCommand("HrdMakeCacheCmd", written) || written != 0) {
      run.error = "HrdMakeCacheCmd did not write frame " + std::to_string(f);
      return run;
    }
    caching.add(&run, "cache", share);

    matrices.clear();
    for (const MDagPath& walker : walkers) {
      const MMatrix world = walker.inclusiveMatrix();
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) matrices.push_back(static_cast<float>(world(r, c)));
    }
    const RoadStopwatch plainMatrices;
    if (!roadFwrite(kRoadFolder / "plain" / ("matrices." + std::to_string(f)), matrices.data(),
                    matrices.size() * sizeof(float))) {
      run.error = "the plain matrices were not written";
      return run;
    }
    plainMatrices.add(&run, "fwrite_matrices", share);
    std::ifstream in(kRoadFolder / "cache" / ("crowd." + std::to_string(f) + ".mmc"), std::ios::binary);
    const std::string records((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const RoadStopwatch plainRecords;
    if (records.empty() ||
        !roadFwrite(kRoadFolder / "plain" / ("records." + std::to_string(f)), records.data(), records.size())) {
      run.error = "the cache's agent file of frame " + std::to_string(f) + " was not read back or written";
      return run;
    }
    plainRecords.add(&run, "fwrite_records", share);
  }
  const double agentFrames = static_cast<double>(agents) * frames;
  run.bytesPerAgentFrame["cache"] = static_cast<double>(roadBytesUnder(kRoadFolder / "cache")) / agentFrames;
  run.bytesPerAgentFrame["fwrite_matrices"] = 64;
  run.bytesPerAgentFrame["fwrite_records"] =
      static_cast<double>(roadBytesUnder(kRoadFolder / "plain", "records.")) / agentFrames;

  // Export: the assets once, the render camera aimed at the walkers as crowdExportRenders does,
  // then the last frame's RIB in both procedural forms, each expanded.
  const RoadStopwatch exporting;
  if (!roadMel("HrdRMPPExportCmd")) {
    run.error = "HrdRMPPExportCmd failed";
    return run;
  }
  exporting.add(&run, "assets");
  run.counts["assets_bytes"] = static_cast<double>(roadBytesUnder(kRoadFolder / "render" / "ProcPrimAssets"));
  const RoadStopwatch framing;
  if (!roadMel("crowdFrameRenderCamera")) {
    run.error = "crowdFrameRenderCamera failed";
    return run;
  }
  framing.add(&run, "frame_camera");
  for (const auto& [form, dynamicLoad] : {std::pair<std::string, int>{"runprogram", 0}, {"dso", 1}}) {
    const std::string ribName = "road_" + form;
    if (!roadMel("setAttr throngGlobal.boolMaster[8] " + std::to_string(dynamicLoad) +
                 "; setAttr -type \"string\" throngGlobal.outputRibs \"" + ribName + "\"")) {
      run.error = "the render settings were not set";
      return run;
    }
    const RoadStopwatch rendering;
    if (!roadMel("HrdRenderCmd")) {
      run.error = "HrdRenderCmd failed (" + form + ")";
      return run;
    }
    rendering.add(&run, "rib_" + form);
    const fs::path rib = roadRibFile(kRoadFolder / "render", ribName);
    if (rib.empty()) {
      run.error = "no RIB file written (" + form + ")";
      return run;
    }
    roadExpand(&run, rib, kRoadFolder / (ribName + "_expanded.rib"), form);
    if (!run.error.empty()) return run;
  }
  if (std::getenv("THRONG_ROAD_BENCH_KEEP") == nullptr) fs::remove_all(kRoadFolder);
  return run;
}

// Each run's figures by size, for the summary after the table.
std::map<int, std::vector<RoadRun>> gRoadRuns;

void BM_MainRoad(benchmark::State& state) {
  const int agents = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  for (auto _ : state) {
    RoadRun run = roadRun(agents, frames);
    if (!run.error.empty()) {
      state.SkipWithError(run.error.c_str());
      break;
    }
    // The table gives each figure's wall milliseconds; the run's time is the road's, every frame
    // of it, without the build and the baselines.
    double road = 0;
    for (const auto& [name, ms] : run.ms) {
      state.counters[name] = ms;
      if (name == "simulate" || name == "cache") road += frames * ms / 1e3;
      else if (name != "build" && name != "frame_camera" && name.rfind("fwrite_", 0) != 0) road += ms / 1e3;
    }
    state.SetIterationTime(road);
    gRoadRuns[agents].push_back(std::move(run));
  }
}
BENCHMARK(BM_MainRoad)
    ->Args({1000, 8})
    ->Args({10000, 4})
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// After the table: per size each figure's range over the runs (milliseconds, simulate, cache and
// the baselines a frame; bytes an agent and frame; counts), and the cache's ratio to the baselines.
class RoadReporter : public benchmark::ConsoleReporter {
 public:
  RoadReporter() : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void Finalize() override {
    benchmark::ConsoleReporter::Finalize();
    using Table = std::map<std::string, double> RoadRun::*;
    for (const auto& [agents, runs] : gRoadRuns) {
      std::printf("\n%d walkers, %zu runs\n", agents, runs.size());
      for (const auto& [table, unit] : {std::pair<Table, const char*>{&RoadRun::ms, "ms"},
                                        {&RoadRun::cpuMs, "ms CPU"},
                                        {&RoadRun::bytesPerAgentFrame, "bytes an agent and frame"},
                                        {&RoadRun::counts, ""}}) {
        for (const auto& entry : runs.front().*table) {
          double low = 1e300, high = -1e300;
          for (const RoadRun& r : runs) {
            low = std::min(low, (r.*table).at(entry.first));
            high = std::max(high, (r.*table).at(entry.first));
          }
          std::printf("  %-28s %10.2f to %10.2f %s\n", entry.first.c_str(), low, high, unit);
        }
      }
      for (const auto& [table, unit] : {std::pair<Table, const char*>{&RoadRun::ms, "wall"}, {&RoadRun::cpuMs, "CPU"}}) {
        for (const char* baseline : {"fwrite_matrices", "fwrite_records"}) {
          double low = 1e300, high = -1e300;
          for (const RoadRun& r : runs) {
            const double ratio = (r.*table).at("cache") / (r.*table).at(baseline);
            low = std::min(low, ratio);
            high = std::max(high, ratio);
          }
          std::printf("  ratio cache / %-16s %-4s %8.1f to %8.1f\n", baseline, unit, low, high);
        }
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RoadReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (std::getenv("THRONG_ROAD_BENCH_KEEP") == nullptr) fs::remove_all(kRoadFolder);
  return 0;
}
