// The rigid-body emitter example played in the host program with the plug-in deliverable: every
// box the hold emitter dropped stopped where it reached the ground plane.

#include <maya/MImage.h>

#include <ProgramRuns.h>
#include "physics/tests/SnapshotPixels.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(RigidBodyEmitterInTheHostProgram, HeldBoxesStopOnTheGroundPlane) {
  const std::string plugin = std::string(THRONG_BUILD_DIR) + "/plug-ins/ThrongBriskForMaya2014.so";
  const std::string picture = throngtest::freshTempPath("", "boxes.png");
  const std::string command = throngtest::buildProgram("throng-host") + " -p " + plugin + " -s " +
                              THRONG_SOURCE_DIR + "/examples/rigid_body_emitter.mel -c 'rigidBodyEmitterScene()'" +
                              " --play 1 40 --snapshot " + picture;
  std::string output;
  ASSERT_EQ(throngtest::runCommand(command, &output), 0) << output;
  EXPECT_EQ(output.find("rror"), std::string::npos) << output;
  MImage image;
  ASSERT_TRUE(image.readFromFile(picture.c_str())) << output;
  std::remove(picture.c_str());
  unsigned width = 0, height = 0;
  image.getSize(width, height);
  ASSERT_GT(width, 0u);
  // The emitter's colour, palette entry 3 (1.0, 1.0, 0.2): its icon at y = 4 and the boxes. The
  // camera sees 20 units across, centred on y = 2.
  const double perUnit = width / 20.0;
  const auto heightOf = [&](unsigned row) { return 2.0 + (height / 2.0 - row) / perUnit; };
  const auto pixels = physicstest::pixelsOfColour(image, 255, 255, 51);
  size_t onGround = 0, inTheAir = 0, icon = 0;
  for (const auto& pixel : pixels) {
    const double y = heightOf(pixel.second);
    if (y > -1.0 && y < 1.0) ++onGround;
    if (y >= 1.0 && y < 3.5) ++inTheAir;
    if (y >= 3.5) ++icon;
  }
  EXPECT_GT(icon, 20u) << output;
  EXPECT_GT(onGround, 20u) << output;
  EXPECT_EQ(inTheAir, 0u) << output;
}

}  // namespace
