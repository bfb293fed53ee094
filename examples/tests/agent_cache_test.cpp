// The agent cache in the host program (scenes/agent_cache.mel): three walkers, the first falling as
// a ragdoll from frame 5, and a rigid-body emitter, cached by HrdMakeCacheCmd on frames 1 to 20;
// played back from the cache the agents stand where the simulation had them, and caching again
// during that playback writes the same agent and rigid-body files byte for byte; an agent file cut
// short stops the playback of its frame with the error naming it and leaves the crowd as it was.

#include "HostRunFolder.h"

#include <ProgramRuns.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What a run printed: per frame, every agent's "tx ty tz rx ry rz" by name, and the command's
// results.
struct AgentCacheRun {
  std::string output;
  std::map<int, std::map<std::string, std::array<double, 6>>> frames;
  std::vector<int> results;
};

AgentCacheRun runAgentCacheScene(const std::string& folder, const std::string& play) {
  const std::string source = THRONG_SOURCE_DIR;
  const std::string command = throngtest::buildProgram("throng-host") + " -p " + THRONG_BUILD_DIR +
                              "/plug-ins/ThrongBriskForMaya2014.so -s " + source +
                              "/examples/tests/scenes/small_crowd.mel -s " + source +
                              "/examples/tests/scenes/agent_cache.mel -c 'agentCacheScene \"" + folder + "\"; " +
                              play + "'";
  AgentCacheRun run;
  EXPECT_EQ(throngtest::runCommand(command, &run.output), 0) << run.output;
  std::istringstream in(run.output);
  int frame = -1;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first, name;
    words >> first;
    if (first == "frame") {
      words >> frame;
    } else if (first == "agent" && words >> name) {
      std::array<double, 6>& values = run.frames[frame][name];
      for (double& v : values) words >> v;
    } else if (first == "cache") {
      int result = -1;
      words >> result;
      run.results.push_back(result);
    }
  }
  return run;
}

std::string agentCacheFileContent(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using AgentCacheInTheHostProgram = HostRunFolderTest;

TEST_F(AgentCacheInTheHostProgram, ACachedCrowdPlaysBackAsSimulatedAndCachesAgainToTheSameFiles) {
  const fs::path written = fs::path(folder_) / "written";
  const fs::path played = fs::path(folder_) / "played";
  fs::create_directories(written);
  const AgentCacheRun simulated = runAgentCacheScene(written.string(), "agentCacheWrite 20;");
  ASSERT_NE(simulated.output.find("written\n"), std::string::npos) << simulated.output;
  EXPECT_EQ(simulated.output.find("rror"), std::string::npos) << simulated.output;
  EXPECT_EQ(simulated.results, std::vector<int>(20, 0));
  ASSERT_EQ(simulated.frames.size(), 20u);
  // The first walker fell; the others walked on.
  EXPECT_LT(simulated.frames.at(20).at("HrdAgent1")[1], 2.0);
  EXPECT_GT(simulated.frames.at(5).at("HrdAgent1")[1], 5.0) << "on its root body from frame 5";
  EXPECT_EQ(simulated.frames.at(20).at("HrdAgent2")[1], 0.0);
  for (int f = 1; f <= 20; ++f) {
    ASSERT_TRUE(fs::exists(written / ("crowd." + std::to_string(f) + ".mmc"))) << f;
    ASSERT_TRUE(fs::exists(written / ("crowd." + std::to_string(f) + ".mdc"))) << f;
  }

  // Played from a copy of the files, cached again into it on the way.
  fs::copy(written, played);
  const AgentCacheRun replayed = runAgentCacheScene(played.string(), "agentCachePlay 20 1;");
  ASSERT_NE(replayed.output.find("played\n"), std::string::npos) << replayed.output;
  EXPECT_EQ(replayed.output.find("rror"), std::string::npos) << replayed.output;
  EXPECT_EQ(replayed.output.find("arning"), std::string::npos) << replayed.output;
  EXPECT_EQ(replayed.results, std::vector<int>(20, 0));
  for (int f = 1; f <= 20; ++f) {
    SCOPED_TRACE(f);
    // The agents' and the emitter's bodies took the poses they were written with.
    for (const char* extension : {".mmc", ".mdc"}) {
      const std::string name = "crowd." + std::to_string(f) + extension;
      EXPECT_EQ(agentCacheFileContent(played / name), agentCacheFileContent(written / name)) << name;
    }
    ASSERT_EQ(replayed.frames.count(f), 1u);
    for (const auto& [agent, values] : simulated.frames.at(f)) {
      SCOPED_TRACE(agent);
      ASSERT_EQ(replayed.frames.at(f).count(agent), 1u);
      // The cache keeps floats: translations to about 1e-6, rotations printed in degrees.
      for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(replayed.frames.at(f).at(agent)[k], values[k], k < 3 ? 1e-5 : 1e-3);
    }
  }
}

TEST_F(AgentCacheInTheHostProgram, AnAgentFileCutShortStopsItsFrameAndLeavesTheCrowdAsItWas) {
  const fs::path written = fs::path(folder_) / "written";
  fs::create_directories(written);
  const AgentCacheRun simulated = runAgentCacheScene(written.string(), "agentCacheWrite 12;");
  ASSERT_EQ(simulated.results, std::vector<int>(12, 0)) << simulated.output;
  const fs::path cut = written / "crowd.10.mmc";
  fs::resize_file(cut, fs::file_size(cut) - 8);

  const AgentCacheRun replayed = runAgentCacheScene(written.string(), "agentCachePlay 12 0;");
  ASSERT_NE(replayed.output.find("played\n"), std::string::npos) << replayed.output;
  EXPECT_NE(replayed.output.find("// Error: io error: cache file is shorter than its count: " + cut.string()),
            std::string::npos)
      << replayed.output;
  EXPECT_EQ(replayed.frames.at(10), replayed.frames.at(9)) << "no agent read from the cut file";
  EXPECT_NE(replayed.frames.at(11), replayed.frames.at(9)) << "the next frame plays again";
  for (const auto& [agent, values] : simulated.frames.at(11)) {
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(replayed.frames.at(11).at(agent)[k], values[k], 1e-5) << agent;
  }
}

}  // namespace
