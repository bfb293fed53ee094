// The host program loads a plug-in and reports what it registered.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HostTestSupport.h"

namespace {

std::string hostProgram() {
  return std::string(THRONG_BUILD_DIR) + "/bin/throng-host";
}

int run(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) output->append(buf.data(), n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostProgramTest, LoadsAPlugInAndListsItsRegistrations) {
  std::string out;
  EXPECT_EQ(run(hostProgram() + " -p " + hosttest::testPlugin("pullProbe2014"), &out), 0) << out;
  EXPECT_NE(out.find("node types (3): PullProbe ProbeLocator ProbeTransform"), std::string::npos) << out;
  EXPECT_NE(out.find("Host version 2014 (API 201400)"), std::string::npos) << out;
}

TEST(HostProgramTest, FailsWhenAPlugInIsRefused) {
  std::string out;
  EXPECT_EQ(run(hostProgram() + " --api 201300 -p " + hosttest::testPlugin("pullProbe2014"), &out), 1) << out;
  EXPECT_NE(out.find("// Error: Plug-in pullProbe2014 was built for host version 2014"), std::string::npos) << out;
  EXPECT_EQ(run(hostProgram() + " --bogus", &out), 2);
}

}  // namespace
