#pragma once
// Running the build's programs from tests (the host program, the renderer harnesses): what they
// print and how they end, and the files they write.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace throngtest {

/// A fresh path in the test's temporary folder, unique per test (suite and name) and `name`, with
/// `prefix` in front; a file that an earlier run left there is removed.
inline std::string freshTempPath(const std::string& prefix, const std::string& name) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string file = prefix + info->test_suite_name() + "_" + info->name() + "_" + name;
  for (char& c : file)
    if (c == '/') c = '_';
  std::string path = testing::TempDir() + file;
  std::remove(path.c_str());
  return path;
}

/// The whole contents of a file ("" when it cannot be read).
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Runs `command` through the shell, collecting what it prints on both streams into `output`;
/// answers its exit status, -1 when it did not run or end normally.
inline int runCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output->append(buffer.data(), n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The path of one of the build's programs ("throng-host").
inline std::string buildProgram(const std::string& name) {
  return std::string(THRONG_BUILD_DIR) + "/bin/" + name;
}

/// How a program ended and what it printed on each stream.
struct ProgramRun {
  int status = -1;  ///< the exit status, -1 when it did not run or end normally
  std::string out, err;
};

/// Runs `command` through the shell with its two streams kept apart in the files `outPath` and
/// `errPath`.
inline ProgramRun runSeparatingStreams(const std::string& command, const std::string& outPath,
                                       const std::string& errPath) {
  ProgramRun run;
  const int raw = std::system((command + " >" + outPath + " 2>" + errPath).c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  return run;
}

}  // namespace throngtest
