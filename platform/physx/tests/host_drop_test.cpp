// Through the host program: a test plug-in drops 100 boxes on a ground plane while the host plays
// frames 1 to 100, and prints where each came to rest.

#include "SdkTestSupport.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace {

using physxtest::runHostProgram;

TEST(HostProgramPhysics, OneHundredDroppedBoxesRestOnTheGroundAtHalfTheirHeight) {
  std::string output;
  ASSERT_EQ(runHostProgram(
                std::string("--views 0 -p ") + THRONG_TEST_PLUGIN_DIR + "/physicsProbe2014.so --play 1 100",
                &output),
            0)
      << output;
  int boxes = 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("box ");
    int index = -1;
    float height = 0.0f;
    if (at == std::string::npos || std::sscanf(line.c_str() + at, "box %d rests at %f", &index, &height) != 2)
      continue;
    EXPECT_EQ(index, boxes) << "in order";
    EXPECT_NEAR(height, 0.5f, 0.01f) << line;
    ++boxes;
  }
  EXPECT_EQ(boxes, 100) << output;
}

}  // namespace
