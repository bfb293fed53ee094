// Through the host program: a test plug-in drapes the tests' square over the bar while the host
// plays frames 1 to 100, and prints the cloth's lowest point and mean strain, which must be those
// of the same drape played here.

#include "ClothTestSupport.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace physxtest;

TEST_F(ClothWorld, TheHostProgramsDrapeOverTheBarEqualsTheTestsDrape) {
  std::string output;
  ASSERT_EQ(
      runHostProgram(
          std::string("--views 0 -p ") + THRONG_TEST_PLUGIN_DIR + "/clothProbe2014.so --play 1 100", &output),
      0)
      << output;
  int frames = 0;
  float lowest = 0.0f;
  double strain = 0.0;
  float nearest = 0.0f;
  int found = 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::size_t at = line.find("cloth drape after ");
    if (at != std::string::npos &&
        std::sscanf(line.c_str() + at, "cloth drape after %d frames: lowest %f mean strain %lf", &frames,
                    &lowest, &strain) == 3)
      ++found;
    at = line.find("cloth nearest the bar's axis: ");
    if (at != std::string::npos &&
        std::sscanf(line.c_str() + at, "cloth nearest the bar's axis: %f", &nearest) == 1)
      ++found;
  }
  ASSERT_EQ(found, 2) << output;
  EXPECT_EQ(frames, 100);
  EXPECT_GE(nearest, BarDrape::kRadius - 0.01f);

  BarDrape drape;
  ASSERT_TRUE(drape.build(*cooking_, *physics_, *scene_));
  for (int f = 0; f < frames; ++f) BarDrape::frame(*scene_);
  const std::vector<PxClothParticle> here = readParticles(*drape.cloth);
  EXPECT_EQ(lowest, lowestPoint(here));
  EXPECT_EQ(strain, meanEdgeStrain(drape.grid, here));
  EXPECT_LT(lowest, 0.0f) << "it hangs down both sides of the bar";
}

}  // namespace
