// Through the host program: a test plug-in drops 100 boxes on a ground plane while the host plays
// frames 1 to 100, and prints where each came to rest.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

int run(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output->append(buffer.data(), n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostProgramPhysics, OneHundredDroppedBoxesRestOnTheGroundAtHalfTheirHeight) {
  const std::string command = std::string(THRONG_BUILD_DIR) + "/bin/throng-host --views 0 -p " +
                              THRONG_TEST_PLUGIN_DIR + "/physicsProbe2014.so --play 1 100";
  std::string output;
  ASSERT_EQ(run(command, &output), 0) << output;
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
