// The host program saves a picture of its active view.

#include <cstdio>
#include <cstdlib>
#include <string>

#include <ProgramRuns.h>
#include "HostTestSupport.h"
#include "ViewTestSupport.h"

namespace {

// Runs throng-host with view and snapshot options, then checks the exit code and the picture file.
// The program's output is collected but dropped, so a failing check shows only the code.
int runHost(const std::string& arguments) {
  std::string output;
  return throngtest::runCommand(throngtest::buildProgram("throng-host") + " " + arguments, &output);
}

TEST(HostSnapshotTest, SnapshotOptionSavesTheActiveViewAsPng) {
  std::string path = ::testing::TempDir() + "throng_host_snapshot.png";
  // A picture left by an earlier run would otherwise let the test pass without a new one.
  std::remove(path.c_str());
  ASSERT_EQ(runHost("-p " + hosttest::testPlugin("viewProbe2014") + " --snapshot " + path), 0);
  mhost::Picture saved = viewtest::takeSavedPicture(path);
  ASSERT_EQ(saved.width, 640u);
  ASSERT_EQ(saved.height, 480u);
  EXPECT_EQ(viewtest::pixel(saved, 320, 240), viewtest::kBackground);
  EXPECT_EQ(saved.at(320, 240)[3], 255);
}

TEST(HostSnapshotTest, ABatchHostHasNoViewToSave) {
  std::string path = ::testing::TempDir() + "throng_host_batch.png";
  EXPECT_EQ(runHost("--views 0 --snapshot " + path), 1);
  // A view count of 2 is rejected as a bad option, unlike 0, which is valid but leaves nothing to
  // save.
  EXPECT_EQ(runHost("--views 2"), 2);
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
}

}  // namespace
