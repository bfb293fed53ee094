// The random texture command as a render runs it: the host program with the deliverable opens a
// scene whose file textures name numbered image files, runs HrdParseRandTexCmd and prints what
// the texture-info node holds.

#include <ProgramRuns.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Prints "entry <i> <full>|<pre>|<ext>|<start>|<end>" for the first four elements.
const char* const kShowTextureInfo = R"(string $infos[] = `ls -type HrdTexInfo`;
int $i;
for ($i = 0; $i < 4; $i++) {
  string $at = "[" + $i + "]";
  print("entry " + $i + " " + `getAttr ($infos[0] + ".orgFullName" + $at)` + "|" + `getAttr ($infos[0] + ".orgNamePre" + $at)`
        + "|" + `getAttr ($infos[0] + ".orgExt" + $at)` + "|" + `getAttr ($infos[0] + ".startID" + $at)` + "|"
        + `getAttr ($infos[0] + ".endID" + $at)` + "\n");
}
)";

// Each test gets its own folder holding the scene, the image files and the print-out script. Every
// run() starts a new host process that opens tex.ma again, so only files in the folder carry over
// between runs, never node state.
class RandomTextureRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(throngtest::freshTempPath("", "tex"));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::ofstream(folder_ / "show.mel") << kShowTextureInfo;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The content is no real image: the expected entries depend on file names alone.
  void touch(const std::string& name) const { std::ofstream(folder_ / name) << "image"; }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  // Writes tex.ma: per texture a lambert whose `color` reads it through the file node "<name>Tex",
  // then `extra` MEL.
  void writeScene(const std::vector<std::pair<std::string, std::string>>& textures, const std::string& extra = "") {
    // Opening the stream truncates tex.ma, so a second call within a test replaces the scene; the
    // stream closes on return, before run() reads the file.
    std::ofstream scene(folder_ / "tex.ma");
    scene << "//Maya ASCII scene\n";
    for (const auto& [node, file] : textures) {
      scene << "createNode lambert -n \"" << node << "Mat\";\n"
            << "createNode file -n \"" << node << "Tex\";\n"
            << "\tsetAttr \".ftn\" -type \"string\" \"" << path(file) << "\";\n"
            << "connectAttr \"" << node << "Tex.oc\" \"" << node << "Mat.c\";\n";
    }
    scene << extra;
  }
  // Runs the host program on tex.ma with `commands` (MEL, in order) and then the print-out;
  // answers the entry lines, "entry 0 …" to "entry 3 …".
  Lines run(const Lines& commands) {
    // The scene and show.mel are given relative to the folder, hence the cd. A host that hangs is
    // killed after 120 seconds, which makes the status check below fail.
    std::string command = "cd " + folder_.string() + " && timeout -s KILL 120 " +
                          throngtest::buildProgram("throng-host") + " -p " + THRONG_BUILD_DIR +
                          "/plug-ins/ThrongBriskForMaya2014.so --views 0 -o tex.ma";
    // Each command is wrapped in single quotes for the shell, so it must not contain one itself.
    for (const std::string& c : commands) command += " -c '" + c + "'";
    // Comes last so that it prints the state the commands leave behind.
    command += " -s show.mel";
    std::string output;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; after a failure the lines found so far are still returned.
    EXPECT_EQ(throngtest::runCommand(command, &output), 0) << output;
    Lines entries;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("entry ", 0) == 0) entries.push_back(line);
    return entries;
  }
  // The expected line of a recorded sequence: entry(0, "skin_3.tif", "skin_", 3, 5) gives "entry 0
  // <folder>/skin_3.tif|<folder>/skin_|.tif|3|5". The extension is fixed, so sequences in these
  // tests must be .tif files.
  std::string entry(int i, const std::string& file, const std::string& pre, int start, int end) const {
    return "entry " + std::to_string(i) + " " + path(file) + "|" + path(pre) + "|.tif|" + std::to_string(start) + "|" +
           std::to_string(end);
  }
  // The element right after the last recorded sequence has _NULL_ as its full name; elements
  // beyond it read as blank().
  static std::string endMarker(int i) { return "entry " + std::to_string(i) + " _NULL_|||0|0"; }
  static std::string blank(int i) { return "entry " + std::to_string(i) + " |||0|0"; }

  fs::path folder_;
};

TEST_F(RandomTextureRuns, ASequenceFeedingAColourIsRecordedFromItsFile) {
  for (const char* f : {"skin_3.tif", "skin_4.tif", "skin_5.tif"}) touch(f);
  writeScene({{"skin", "skin_3.tif"}});
  EXPECT_EQ(run({"HrdParseRandTexCmd"}), (Lines{entry(0, "skin_3.tif", "skin_", 3, 5), endMarker(1), blank(2), blank(3)}));
  writeScene({{"skin", "skin_4.tif"}});
  // The start is the number in the file the node names, not the lowest on disk: skin_3.tif still
  // exists, yet the range is 4 to 5.
  EXPECT_EQ(run({"HrdParseRandTexCmd"}).at(0), entry(0, "skin_4.tif", "skin_", 4, 5));
}

TEST_F(RandomTextureRuns, NoSequenceNoEntry) {
  touch("solo_1.tif");
  touch("pad_007.tif");
  for (const char* f : {"cloud_1.ptc", "cloud_2.ptc"}) touch(f);
  // Four cases without an entry: a lone numbered file, a lone zero-padded one, a .ptc pair named
  // by a string attribute, and a path to a file the test never creates. The fourfold backslashes
  // become double in tex.ma, which MEL reads as single ones.
  writeScene({{"solo", "solo_1.tif"}, {"pad", "pad_007.tif"}},
             "createNode HrdRMShader -n \"holder\";\n"
             "addAttr -ln \"rman_cloud\" -dt \"string\" holder;\n"
             "setAttr \"holder.rman_cloud\" -type \"string\" \"" + path("cloud_1.ptc") + "\";\n"
             "addAttr -ln \"rman_map\" -dt \"string\" holder;\n"
             "setAttr \"holder.rman_map\" -type \"string\" \"C:\\\\textures\\\\skin_1.tif\";\n");
  EXPECT_EQ(run({"HrdParseRandTexCmd"}), (Lines{endMarker(0), blank(1), blank(2), blank(3)}));
}

TEST_F(RandomTextureRuns, ASecondRunWithOneSequenceFewerLeavesNoStaleEntry) {
  for (const char* f : {"a_1.tif", "a_2.tif", "b_1.tif", "b_2.tif"}) touch(f);
  writeScene({{"a", "a_1.tif"}, {"b", "b_1.tif"}});
  EXPECT_EQ(run({"HrdParseRandTexCmd"}),
            (Lines{entry(0, "a_1.tif", "a_", 1, 2), entry(1, "b_1.tif", "b_", 1, 2), endMarker(2), blank(3)}));
  // Both parses share one host process, so the second meets the first one's entries: b moves from
  // element 1 to 0, the end marker replaces it at 1, and element 2, which held the marker, must be
  // blank again.
  EXPECT_EQ(run({"HrdParseRandTexCmd", "delete aTex", "HrdParseRandTexCmd"}),
            (Lines{entry(0, "b_1.tif", "b_", 1, 2), endMarker(1), blank(2), blank(3)}));
}

}  // namespace
