// The host program saves a picture of its active view.

#include <gtest/gtest.h>
#include <maya/MImage.h>
#include <mayahost/Viewport.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HostTestSupport.h"

namespace {

int runHost(const std::string& arguments) {
  std::string command = std::string(THRONG_BUILD_DIR) + "/bin/throng-host " + arguments + " > /dev/null 2>&1";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostSnapshotTest, SnapshotOptionSavesTheActiveViewAsPng) {
  std::string path = ::testing::TempDir() + "throng_host_snapshot.png";
  std::remove(path.c_str());
  ASSERT_EQ(runHost("-p " + hosttest::testPlugin("viewProbe2014") + " --snapshot " + path), 0);
  MImage image;
  ASSERT_TRUE(image.readFromFile(path.c_str()));
  std::remove(path.c_str());
  unsigned w = 0, h = 0;
  image.getSize(w, h);
  EXPECT_EQ(w, 640u);
  EXPECT_EQ(h, 480u);
  const unsigned char* centre = image.pixels() + (240 * 640 + 320) * 4;
  EXPECT_EQ(centre[0], std::lround(mhost::kViewBackground[0] * 255));
  EXPECT_EQ(centre[3], 255);
}

TEST(HostSnapshotTest, ABatchHostHasNoViewToSave) {
  std::string path = ::testing::TempDir() + "throng_host_batch.png";
  EXPECT_EQ(runHost("--views 0 --snapshot " + path), 1);
  EXPECT_EQ(runHost("--views 2"), 2);
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
}

}  // namespace
