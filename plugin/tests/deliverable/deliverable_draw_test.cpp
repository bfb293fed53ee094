// The plug-in's locators in the host program's own picture: a scene made by MEL with the
// deliverable loaded, saved with --snapshot and read back.

#include <maya/MImage.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// Runs the host program with the 2014 deliverable, the MEL `script` and a snapshot; answers the
// number of pixels of the colour (r, g, b) in it, or -1 when the run or the picture failed.
int pixelsOfColour(const std::string& script, int r, int g, int b, std::string* output) {
  const std::string picture = ::testing::TempDir() + "deliverable_draw_" + std::to_string(getpid()) + ".png";
  const std::string command = std::string(THRONG_BUILD_DIR) + "/bin/throng-host -p " + THRONG_BUILD_DIR +
                              "/plug-ins/ThrongBriskForMaya2014.so -c '" + script + "' --snapshot " + picture +
                              " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output->append(buffer, n);
  if (pclose(pipe) != 0) return -1;
  MImage image;
  const bool read = static_cast<bool>(image.readFromFile(picture.c_str()));
  std::remove(picture.c_str());
  if (!read) return -1;
  unsigned width = 0, height = 0;
  image.getSize(width, height);
  int count = 0;
  const unsigned char* p = image.pixels();
  for (size_t i = 0; i < size_t(width) * height; ++i, p += 4) {
    count += std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
  }
  return count;
}

TEST(DeliverableDraw, TheHostProgramsPictureShowsTheDummyInItsTypesColour) {
  std::string output;
  // An agent without a type beside it, selected or not, must not stop the picture. createNode
  // selects what it made, and a selected dummy is white.
  const std::string scene = "createNode HrdAgent -n agentShape1; createNode HrdAgentDummy -n dummyShape; ";
  EXPECT_GT(pixelsOfColour(scene + "select -add agentShape1;", 255, 255, 255, &output), 50) << output;
  EXPECT_GT(pixelsOfColour(scene + "setAttr dummyShape.typeID 3; select -clear;", 255, 255, 51, &output), 50)
      << output;
  EXPECT_EQ(pixelsOfColour(scene + "setAttr dummyShape.typeID 0; select -clear;", 255, 255, 51, &output), 0)
      << output;
  EXPECT_GT(pixelsOfColour(scene + "setAttr dummyShape.typeID 0; select -clear;", 128, 204, 255, &output), 50)
      << output;
}

}  // namespace
