#pragma once
// For benchmarks that run a plain baseline beside the stand-in's primitive in the same process:
// after the usual table, one line per pair says how many times its baseline the primitive costs
// (CPU time per iteration; the median when the runs are repeated).
//
//   int main(int argc, char** argv) {
//     return benchratio::runWithRatios(argc, argv, {{"BM_PullMessage", "BM_HashMapAndVirtualCall"}});
//   }

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchratio {

struct Pair {
  std::string ours;
  std::string baseline;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Pair> pairs)
      : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None), pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const std::string name = run.run_name.str();
      if (!median && medians_.count(name)) continue;
      if (median) medians_[name] = true;
      nanoseconds_[name] = run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }

  void Finalize() override {
    benchmark::ConsoleReporter::Finalize();
    for (const Pair& pair : pairs_) {
      auto ours = nanoseconds_.find(pair.ours);
      auto base = nanoseconds_.find(pair.baseline);
      if (ours == nanoseconds_.end() || base == nanoseconds_.end() || base->second <= 0.0) continue;
      std::printf("ratio %-40s / %-36s %8.2f  (%.4g ns / %.4g ns)\n", pair.ours.c_str(), pair.baseline.c_str(),
                  ours->second / base->second, ours->second, base->second);
    }
  }

 private:
  std::vector<Pair> pairs_;
  std::map<std::string, double> nanoseconds_;
  std::map<std::string, bool> medians_;
};

inline int runWithRatios(int argc, char** argv, std::vector<Pair> pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchratio
