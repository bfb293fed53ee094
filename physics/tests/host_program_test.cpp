// The kinematic primitive example played in the host program with the plug-in deliverable: the
// physics debug viewer shows the primitive's body where its animation took it, also after the
// plug-in was unloaded and loaded again.

#include <maya/MImage.h>

#include <ProgramRuns.h>
#include "physics/tests/SnapshotPixels.h"
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Columns of the picture holding the colour `rgb` (bytes).
std::vector<unsigned> columnsOf(const MImage& image, int r, int g, int b) {
  std::vector<unsigned> columns;
  for (const auto& pixel : physicstest::pixelsOfColour(image, r, g, b)) columns.push_back(pixel.first);
  return columns;
}

TEST(KinematicPrimitiveInTheHostProgram, TheDebugViewerShowsThePrimitiveWhereItsAnimationTookIt) {
  const std::string plugin = std::string(THRONG_BUILD_DIR) + "/plug-ins/ThrongBriskForMaya2014.so";
  const std::string picture = throngtest::freshTempPath("", "slider.png");
  // Played once, then the plug-in unloaded and loaded again, the scene made anew and played.
  const std::string again =
      "kinematicPrimitiveScene(); kinematicPrimitivePlay(1, 10); file -f -new; "
      "unloadPlugin ThrongBriskForMaya2014; loadPlugin \"" +
      plugin + "\"; kinematicPrimitiveScene();";
  const std::string command = throngtest::buildProgram("throng-host") + " -p " + plugin + " -s " +
                              THRONG_SOURCE_DIR + "/examples/kinematic_primitive.mel -c '" + again +
                              "' --play 1 10 --snapshot " + picture;
  std::string output;
  ASSERT_EQ(throngtest::runCommand(command, &output), 0) << output;
  EXPECT_EQ(output.find("rror"), std::string::npos) << output;
  EXPECT_NE(output.find("Shutdown PhysX."), std::string::npos) << output;

  MImage image;
  ASSERT_TRUE(image.readFromFile(picture.c_str())) << output;
  std::remove(picture.c_str());
  // The debug viewer's box (0.41, 0.67, 1.0) round the primitive's own drawing (0.6, 0.9, 0.4),
  // which stands where its animation took it: x = 10, right of the camera at x = 5.
  const std::vector<unsigned> body = columnsOf(image, 105, 171, 255);
  const std::vector<unsigned> prim = columnsOf(image, 153, 230, 102);
  ASSERT_GT(body.size(), 50u) << output;
  ASSERT_GT(prim.size(), 50u) << output;
  const auto [bodyLeft, bodyRight] = std::minmax_element(body.begin(), body.end());
  const auto [primLeft, primRight] = std::minmax_element(prim.begin(), prim.end());
  EXPECT_LE(*bodyLeft, *primLeft);
  EXPECT_GE(*bodyRight, *primRight);
  EXPECT_LE(*bodyRight - *bodyLeft, *primRight - *primLeft + 6);
  EXPECT_NEAR((*bodyLeft + *bodyRight) / 2.0, (*primLeft + *primRight) / 2.0, 2.0);
  // 2 units wide seen about 30 units across: some 45 columns, well right of the middle (x = 5);
  // at x = 0 it would stand as far left of it.
  EXPECT_NEAR(*primRight - *primLeft, 45.0, 10.0);
  EXPECT_GT(*primLeft, 380u);
}

}  // namespace
