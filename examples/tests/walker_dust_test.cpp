// Dust from the walkers' feet in the host program: five walkers of the example crowd walk through
// frames 1 to 40 with an agent particle emitter on their left ankle over frames 5 to 15 of the walk.
// The walk is 24 frames long (baked from frames 1 to 24), so in 40 frames every walker passes that
// window twice, ten frames each time, and puffs one particle a frame while inside it.

#include "HostRunFolder.h"

#include <ProgramRuns.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int kDustWalkers = 5;
const int kDustWalkFrames = 24;
const int kDustWindowFrames = 15 - 5;

std::string dustHostCommand(const std::string& arguments) {
  return throngtest::buildProgram("throng-host") + " -p " + THRONG_BUILD_DIR +
         "/plug-ins/ThrongBriskForMaya2014.so " + arguments;
}

// The numbers after "dust" lines, in order: the count the hook read after each solved frame.
std::vector<int> dustCounts(const std::string& output) {
  std::vector<int> counts;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    int count = 0;
    if (words >> first >> count && first == "dust") counts.push_back(count);
  }
  return counts;
}

using WalkerDust = HostRunFolderTest;

TEST_F(WalkerDust, EveryWalkerPuffsOneParticleForEachWalkFrameInsideTheWindow) {
  const std::string scene = folder_ + "/dust.ma";
  const std::string source = THRONG_SOURCE_DIR;
  std::string output;
  ASSERT_EQ(throngtest::runCommand(dustHostCommand("-s " + source + "/examples/crowd/crowd.mel -s " + source +
                                                   "/examples/tests/scenes/walker_dust.mel -c 'walkerDust " +
                                                   std::to_string(kDustWalkers) + "' --play 1 40 --save " + scene),
                                   &output),
            0)
      << output;
  EXPECT_EQ(output.find("rror"), std::string::npos) << output;
  EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;

  // The hook of each frame from 2 to 40 reads what the frames before it emitted: the count grows by
  // one particle a walker on the frames inside the window, in runs of ten frames one walk apart.
  const std::vector<int> counts = dustCounts(output);
  ASSERT_EQ(counts.size(), 39u) << output;
  std::vector<int> growing;
  int before = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    const int grown = counts[i] - before;
    EXPECT_TRUE(grown == 0 || grown == kDustWalkers) << "frame " << i + 2 << ": " << grown;
    if (grown != 0) growing.push_back(static_cast<int>(i) + 1);  // the frame that emitted
    before = counts[i];
  }
  ASSERT_GE(growing.size(), static_cast<size_t>(kDustWindowFrames)) << output;
  const int first = growing.front();
  for (size_t i = 0; i < growing.size(); ++i) {
    const int pass = static_cast<int>(i) / kDustWindowFrames;
    EXPECT_EQ(growing[i], first + pass * kDustWalkFrames + static_cast<int>(i) % kDustWindowFrames) << i;
  }

  // After frame 40 the particle shape holds two passes of the window for every walker, as MEL reads
  // it from the saved scene, each particle at the height of an ankle near the ground.
  std::string reopened;
  ASSERT_EQ(throngtest::runCommand(
                dustHostCommand("-o " + scene + " -c 'print (\"dust \" + `getAttr dustParticlesShape.count` + \"\\n\");'"),
                &reopened),
            0)
      << reopened;
  const std::vector<int> finalCount = dustCounts(reopened);
  ASSERT_EQ(finalCount.size(), 1u) << reopened;
  EXPECT_EQ(finalCount[0], kDustWalkers * 2 * kDustWindowFrames);

  std::ifstream saved(scene);
  std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  const std::string marker = "setAttr \"dustParticlesShape.position\" -type \"vectorArray\"";
  const size_t at = text.find(marker);
  ASSERT_NE(at, std::string::npos);
  std::istringstream values(text.substr(at + marker.size()));
  int stored = 0;
  values >> stored;
  ASSERT_EQ(stored, kDustWalkers * 2 * kDustWindowFrames);
  for (int i = 0; i < stored; ++i) {
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(values >> x >> y >> z) << i;
    EXPECT_GT(y, 0.0) << i;
    EXPECT_LT(y, 1.0) << i;
  }
}

}  // namespace
