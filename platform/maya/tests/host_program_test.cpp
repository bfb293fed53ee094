// The host program: loads plug-ins and reports what they registered, runs scripts and commands,
// plays frames, opens and saves scenes, and fails when a script does.

#include <gtest/gtest.h>

#include <mayahost/Log.h>
#include <mayahost/Script.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <ProgramRuns.h>
#include "HostTestSupport.h"

namespace {

// Runs the built throng-host program with different options and checks its exit code and the text
// it prints. A run that works ends with 0, a refused plug-in or a failing script with 1, and a
// malformed command line with 2. Tests that need MEL use a fixture that first probes the
// interpreter inside the test process, then gives each test its own temporary folder. Scripts are
// written there for the host to read, and saved scenes land there to be read back or opened by a
// second host.
std::string hostProgram() {
  return throngtest::buildProgram("throng-host");
}

using throngtest::runCommand;
int run(const std::string& command, std::string* output) {
  return runCommand(command, output);
}

TEST(HostProgramTest, LoadsAPlugInAndListsItsRegistrations) {
  std::string out;
  EXPECT_EQ(run(hostProgram() + " -p " + hosttest::testPlugin("pullProbe2014"), &out), 0) << out;
  // The count and the names are matched as one string, so a missing type, an extra one or another
  // order fails.
  EXPECT_NE(out.find("node types (3): PullProbe ProbeLocator ProbeTransform"), std::string::npos) << out;
  EXPECT_NE(out.find("Host version 2014 (API 201400)"), std::string::npos) << out;
}

TEST(HostProgramTest, FailsWhenAPlugInIsRefused) {
  std::string out;
  // The option makes the host report an older API than the 2014 one the plug-in was built for. The
  // refusal must end in 1, while the unknown option below ends in 2.
  EXPECT_EQ(run(hostProgram() + " --api 201300 -p " + hosttest::testPlugin("pullProbe2014"), &out), 1) << out;
  EXPECT_NE(out.find("// Error: Plug-in pullProbe2014 was built for host version 2014"), std::string::npos)
      << out;
  EXPECT_EQ(run(hostProgram() + " --bogus", &out), 2);
}

// The host program runs MEL through the host library's interpreter; these tests need it.
bool melAvailable() {
  // The probe runs in the test process, not in throng-host; the log is cleared afterwards so that
  // it leaves no trace for later checks.
  const bool ok = static_cast<bool>(mhost::runMel("print \"\";", false, nullptr));
  mhost::clearLog();
  return ok;
}

class HostProgramScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!melAvailable()) GTEST_SKIP() << "the host library has no MEL interpreter";
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/host_program_testXXXXXX";
    folder_ = mkdtemp(pattern);
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when no folder was made and the name is still
    // empty.
    if (!folder_.empty()) {
      EXPECT_EQ(std::system(("rm -rf '" + folder_ + "'").c_str()), 0);
    }
  }
  // Without text this only builds a path, for files the host is to write. With text, the temporary
  // stream closes at the end of its statement, so the script is complete on disk before the host
  // starts.
  std::string file(const std::string& name, const std::string& text = "") {
    std::string path = folder_ + "/" + name;
    if (!text.empty()) std::ofstream(path) << text;
    return path;
  }
  std::string folder_;
};

TEST_F(HostProgramScripts, LoadsAPlugInRunsAScriptAndPlaysFiveFrames) {
  const std::string script = file("build.mel",
                                  "createNode FrameCounter -n \"counter\";\n"
                                  "print \"script ran\\n\";\n");
  const std::string saved = file("played.ma");
  std::string out;
  // Single quotes keep the shell from touching the double quotes and the backslash, so MEL itself
  // sees the \n.
  ASSERT_EQ(run(hostProgram() + " --views 0 -p " + hosttest::testPlugin("frameProbe2014") + " -s " + script +
                    " -c 'print \"command ran\\n\";' --play 1 5 --save " + saved,
                &out),
            0)
      << out;
  // Searching for both lines as one string proves that -s ran before -c with nothing printed in
  // between.
  const size_t ran = out.find("script ran\ncommand ran\n");
  ASSERT_NE(ran, std::string::npos) << out;
  size_t at = ran;
  for (int frame = 1; frame <= 5; ++frame) {
    const std::string line = "frame " + std::to_string(frame) + " with 1 counter(s)\n";
    // Each search starts at the previous match, so the frames must appear in ascending order.
    // After a miss the position is npos, and the later frames then fail too.
    at = out.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << out;
  }
  EXPECT_EQ(out.find("frame 6 "), std::string::npos) << out;
  std::ifstream in(saved);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("createNode FrameCounter -n \"counter\";\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("requires \"frameProbe2014\" \"1.0\";\n"), std::string::npos) << text.str();

  // The saved scene opens again in a new host.
  out.clear();
  // No script runs here, so the one counter can only come from the saved file. Equal start and end
  // values play a single frame.
  ASSERT_EQ(run(hostProgram() + " --views 0 -p " + hosttest::testPlugin("frameProbe2014") + " -o " + saved +
                    " --play 2 2",
                &out),
            0)
      << out;
  EXPECT_NE(out.find("frame 2 with 1 counter(s)"), std::string::npos) << out;
}

TEST_F(HostProgramScripts, ExitsNonZeroWhenAScriptFailsAndRunsNothingAfterIt) {
  // The first statement prints before the second fails, so output made before the failure must
  // survive while the later command and the save are skipped.
  const std::string script = file("broken.mel", "print \"before\\n\";\nnoSuchCommand 1 2;\n");
  const std::string saved = file("never.ma");
  std::string out;
  EXPECT_EQ(
      run(hostProgram() + " --views 0 -s " + script + " -c 'print \"after\\n\";' --save " + saved, &out), 1)
      << out;
  EXPECT_NE(out.find("before"), std::string::npos) << out;
  EXPECT_EQ(out.find("after"), std::string::npos) << out;
  EXPECT_FALSE(std::ifstream(saved).good());
  out.clear();
  EXPECT_EQ(run(hostProgram() + " --views 0 -c 'noSuchCommand;'", &out), 1) << out;
  out.clear();
  EXPECT_EQ(run(hostProgram() + " --views 0 -s " + folder_ + "/missing.mel", &out), 1) << out;
  EXPECT_NE(out.find("cannot read the script"), std::string::npos) << out;
}

TEST_F(HostProgramScripts, AnAuthoredPlugInRunsAndAScriptMayUnloadItBeforeTheExit) {
  // The new scene comes before the unload so that no labelNode is left when its plug-in goes away.
  const std::string script = file("authored.mel",
                                  "createNode labelNode -n lab;\n"
                                  "setAttr -type \"string\" lab.label \"crowd\";\n"
                                  "print (`getAttr lab.text` + \"\\n\");\n"
                                  "print `walkScene -type transform`;\n"
                                  "file -new -f;\n"
                                  "unloadPlugin authorKit;\n"
                                  "print (\"loaded: \" + `pluginInfo -q -l authorKit` + \"\\n\");\n");
  std::string out;
  EXPECT_EQ(run(hostProgram() + " --views 0 -p " + hosttest::testPlugin("authorKit") + " -s " + script, &out), 0)
      << out;
  size_t at = 0;
  // Searching onward from each match fixes the sequence: load messages, script output, the
  // new-scene callback, then the unload. The last line shows that pluginInfo no longer counts the
  // plug-in as loaded.
  for (const char* line : {"authorKit 1.0 loaded\n", "authorKit menu added\n", "crowd:1\n",
                           "walkScene: 4 nodes.\n", "persp\ntop\nfront\nside\n", "sceneWatch: after new\n",
                           "authorKit menu removed\n", "loaded: 0\n"}) {
    at = out.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << out;
  }
  EXPECT_EQ(out.find("Error"), std::string::npos) << "nothing is unloaded twice\n" << out;
}

TEST(HostProgramTest, RefusesBadSceneOptions) {
  std::string out;
  // Three ways to be malformed: a missing second number, a word in place of a number, and an
  // option without its argument.
  EXPECT_EQ(run(hostProgram() + " --play 1", &out), 2) << out;
  EXPECT_EQ(run(hostProgram() + " --play one 5", &out), 2) << out;
  EXPECT_EQ(run(hostProgram() + " -s", &out), 2) << out;
}

}  // namespace
