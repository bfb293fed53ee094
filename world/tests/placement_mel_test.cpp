// A crowd placed by an artist's MEL script (examples/crowd_placement.mel): a walker rig made into an
// original agent and baked into a walk with the authoring commands, a bound box, a polygon area to
// stand on, a place node dealing the agents, the placement, and de-placement; once with the plug-in
// in the test process, once in the host program with the deliverable, played and drawn.

#include <maya/MGlobal.h>
#include <maya/MStringArray.h>
#include <mayahost/SceneFile.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <maya/MImage.h>
#include <unistd.h>

#include "PlacementFixture.h"

namespace {

using namespace placementtest;

// The example script of the repository: the artist's script itself.
std::string crowdScript() {
  std::ifstream in(std::string(THRONG_SOURCE_DIR) + "/examples/crowd_placement.mel");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(PlacementTest, AnArtistsScriptPlacesAWalkingCrowdAndTakesItAway) {
  const std::string script = crowdScript();
  ASSERT_FALSE(script.empty());
  mel(script);
  const Lines printed = mhost::loggedTexts(mhost::MessageKind::Print);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), "placed: 1 agents: 40\n");
  // The only error is the cloth-matching command that this build does not have yet.
  EXPECT_EQ(errors(), Lines());

  for (int n = 1; n <= 40; ++n) {
    const std::string name = "HrdAgent" + std::to_string(n);
    SCOPED_TRACE(name);
    throng::HrdAgent* a = agent(name);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->skeleton().root, nullptr);
    EXPECT_EQ(a->skeleton().root->name, "hips");
    EXPECT_EQ(a->skeleton().boneCount(), 4u);
    // Inside the yard, on the ground, at the type's scale.
    const MMatrix m = worldMatrix(name);
    EXPECT_LE(std::fabs(m[3][0]), 20.0 + 1.5);
    EXPECT_LE(std::fabs(m[3][2]), 20.0 + 1.5);
    EXPECT_EQ(m[3][1], 0.0);
    const float scale = plugOf(name + "Shape", "agentScale").asFloat();
    EXPECT_TRUE(scale >= 0.9f && scale < 1.1f) << scale;
    EXPECT_EQ(a->scale(), scale);
    EXPECT_LE(plugOf(name + "Shape", "startDelay").asShort(), 5);
  }
  // Spaced out: no two agents closer than the spacing on both axes.
  for (int i = 1; i <= 40; ++i)
    for (int k = i + 1; k <= 40; ++k) {
      const MMatrix a = worldMatrix("HrdAgent" + std::to_string(i)), b = worldMatrix("HrdAgent" + std::to_string(k));
      EXPECT_FALSE(std::fabs(a[3][0] - b[3][0]) < 1.4 && std::fabs(a[3][2] - b[3][2]) < 1.4) << i << " " << k;
    }

  // Saving writes the place node but no agent.
  const std::string scene = mhost::sceneText();
  EXPECT_NE(scene.find("crowdShape"), std::string::npos);
  EXPECT_EQ(scene.find("HrdAgent1"), std::string::npos);
  EXPECT_EQ(scene.find("createNode HrdAgent "), std::string::npos);

  mel("HrdPlacementCmd -am 1; string $agents[] = `ls -type HrdAgent`;"
      "print (\"left: \" + size($agents) + \"\\n\");");
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print).back(), "left: 0\n");
}

TEST(PlacementInTheHostProgram, TheExampleScriptPlacesPlaysAndDrawsTheCrowd) {
  const std::string picture = ::testing::TempDir() + "crowd_placement_" + std::to_string(getpid()) + ".png";
  const std::string command = std::string(THRONG_BUILD_DIR) + "/bin/throng-host -p " + THRONG_BUILD_DIR +
                              "/plug-ins/ThrongBriskForMaya2014.so -s " + THRONG_SOURCE_DIR +
                              "/examples/crowd_placement.mel --play 1 24 --snapshot " + picture + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << output;
  EXPECT_NE(output.find("placed: 1 agents: 40"), std::string::npos) << output;

  MImage image;
  ASSERT_TRUE(image.readFromFile(picture.c_str())) << output;
  std::remove(picture.c_str());
  unsigned width = 0, height = 0;
  image.getSize(width, height);
  // The place node's arrows in the colour of type 0 (1.0, 0.7, 0.7).
  int arrows = 0;
  const unsigned char* p = image.pixels();
  for (size_t i = 0; i < size_t(width) * height; ++i, p += 4)
    arrows += std::abs(p[0] - 255) <= 2 && std::abs(p[1] - 179) <= 2 && std::abs(p[2] - 179) <= 2;
  EXPECT_GT(arrows, 50) << output;
}

}  // namespace
