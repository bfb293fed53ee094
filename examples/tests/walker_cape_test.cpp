// A cape on the walkers in the host program: the cape's top row is bound to the spine, neck and
// hips, the rest hangs free as cloth. Matched onto the original agent's mesh at frames 6 and 12 of
// the walk (HrdAgentMatchCmd, match mode), the saved scenes show the tail of the cape moving, and
// not only carried along with the pinned top.

#include "HostRunFolder.h"

#include <ProgramRuns.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

struct CapePoint {
  double v[3] = {0, 0, 0};
};

// The cape mesh's points as the saved scene sets them: setAttr "capeShape.pnts[I].pntx" X, ...
std::map<int, CapePoint> capePoints(const std::string& file) {
  std::map<int, CapePoint> points;
  std::ifstream in(file);
  const std::string marker = "setAttr \"capeShape.pnts[";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(marker, 0) != 0) continue;
    const int index = std::atoi(line.c_str() + marker.size());
    const size_t axis = line.find("].pnt");
    const size_t quote = line.find('"', axis);
    if (axis == std::string::npos || quote == std::string::npos || quote < axis + 6) continue;
    const char which = line[axis + 5];
    const int k = which == 'x' ? 0 : which == 'y' ? 1 : 2;
    points[index].v[k] = std::atof(line.c_str() + quote + 1);
  }
  return points;
}

double capeDistance(const CapePoint& a, const CapePoint& b) {
  return std::sqrt((a.v[0] - b.v[0]) * (a.v[0] - b.v[0]) + (a.v[1] - b.v[1]) * (a.v[1] - b.v[1]) +
                   (a.v[2] - b.v[2]) * (a.v[2] - b.v[2]));
}

using WalkerCape = HostRunFolderTest;

TEST_F(WalkerCape, TheMatchedCapeTailMovesBetweenFrames) {
  const std::string source = THRONG_SOURCE_DIR;
  const std::string prefix = folder_ + "/cape";
  const std::string command = throngtest::buildProgram("throng-host") + " -p " + THRONG_BUILD_DIR +
                              "/plug-ins/ThrongBriskForMaya2014.so -s " + source + "/examples/crowd/crowd.mel -s " +
                              source + "/examples/tests/scenes/walker_dust.mel -s " + source +
                              "/examples/tests/scenes/walker_cape.mel -c 'walkerCape 2 \"" + prefix +
                              "\" {6, 12}' --play 1 12";
  std::string output;
  ASSERT_EQ(throngtest::runCommand(command, &output), 0) << output;
  EXPECT_EQ(output.find("rror"), std::string::npos) << output;
  EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;

  const std::map<int, CapePoint> early = capePoints(prefix + "-6.ma");
  const std::map<int, CapePoint> late = capePoints(prefix + "-12.ma");
  ASSERT_EQ(early.size(), 15u) << output;
  ASSERT_EQ(late.size(), 15u) << output;
  // Vertex 1 is the middle of the bound top row, 13 the middle of the free bottom row.
  for (int tail : {12, 13, 14}) {
    SCOPED_TRACE(tail);
    CapePoint before, after;
    for (int k = 0; k < 3; ++k) {
      before.v[k] = early.at(tail).v[k] - early.at(1).v[k];
      after.v[k] = late.at(tail).v[k] - late.at(1).v[k];
      EXPECT_TRUE(std::isfinite(late.at(tail).v[k]));
    }
    EXPECT_GT(capeDistance(early.at(tail), late.at(tail)), 0.1);
    EXPECT_GT(capeDistance(before, after), 0.05) << "the tail only carried along with the top";
  }
}

}  // namespace
