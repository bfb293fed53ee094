// The current frame's cache tools of HrdSimpleCommand: the action file read back by the host
// program (case 8) and the numbered agent files joined into the frame's file (case 29), which
// cache playback then plays.

#include "editor/SimpleCommand.h"

#include "EditorFixture.h"

#include "cache/AgentCacheFiles.h"
#include "core/SceneLookups.h"
#include "solver/CachePlayback.h"

#include <maya/MFnDependencyNode.h>
#include <mayahost/Script.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace editortest {
namespace {

// 32-bit little-endian floats, as the cache files hold them.
std::string frameCacheBytes(const std::vector<float>& values) {
  std::string bytes;
  for (float v : values) {
    uint32_t bits;
    // memcpy takes the bit pattern without breaking aliasing rules, and the shifts emit the lowest
    // byte first whatever the machine's own order. 1.0f has the bits 0x3F800000 and becomes the
    // bytes 00 00 80 3F.
    std::memcpy(&bits, &v, 4);
    for (int b = 0; b < 4; ++b) bytes.push_back(char((bits >> (8 * b)) & 0xFF));
  }
  return bytes;
}

// Replaces the file at `path`, in binary mode so that no byte is translated. The ASSERT macros
// return from this helper alone: a failed write marks the test as failed, but the calling test
// runs on.
void writeBytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
}

// Gives an empty folder: whatever an earlier run left at the path is removed first, so a test
// finds only the files it writes itself. The single quotes keep a path with spaces in one piece
// for the shell.
std::string freshFolder(const std::string& name) {
  const std::string dir = throngtest::freshTempPath("p", name);
  std::system(("rm -rf '" + dir + "'").c_str());
  ::mkdir(dir.c_str(), 0755);
  return dir;
}

// The lines the host program printed after "values:" up to "end".
std::vector<double> printedValues(const std::string& out) {
  std::vector<double> values;
  const size_t from = out.find("values:\n");
  const size_t to = out.find("end\n", from);
  // A missing marker gives an empty list, the same result as an empty array. A test that expects
  // emptiness must therefore look for the markers in the text as well.
  if (from == std::string::npos || to == std::string::npos) return values;
  // "values:\n" is 8 characters long, so the slice starts right after it and stops before "end\n".
  std::istringstream lines(out.substr(from + 8, to - from - 8));
  std::string line;
  // MEL prints an array with one element to a line. A line that does not start with a number makes
  // std::stod throw.
  while (std::getline(lines, line))
    if (!line.empty()) values.push_back(std::stod(line));
  return values;
}

// Case 8 in the host program at frame 5 with the folder `folder` as the settings hold it.
std::vector<double> readFrameInHost(const std::string& folder, std::string* out) {
  // The script stands in single quotes, so a shell passes a folder such as ${THRONG_SIMPLE_CACHE}
  // on unexpanded and the setting holds that very text. Name and time together select the file
  // crowd.5.mac, which is why the tests write under that name.
  runHost("-c 'global proc HrdInitThrong() {}'"
          " -c 'createNode HrdGlobal -n throngGlobal;"
          " setAttr -type \"string\" throngGlobal.cacheFolder \"" + folder + "\";"
          " setAttr -type \"string\" throngGlobal.cacheName \"crowd\"; currentTime 5;"
          " float $v[] = `HrdSimpleCommand -exe 8`; print \"values:\\n\"; print $v; print \"end\\n\";'",
          out);
  return printedValues(*out);
}

// Runs the host program once for each state of the same file: complete, shorter than its count
// says, absent, and reached through an environment variable. `out` is cleared between the runs so
// that markers from an earlier run cannot be found again.
TEST(FrameCacheToolsHostTest, ActionFileOfTheFrameReadAsStoredAndCutAtItsEnd) {
  const std::string dir = freshFolder("mac");
  // A count followed by three floats for each entry: 1 + 2 * 3 = 7 values. The count is stored as
  // 2.01 and must come back with its 0.01, not rounded to 2.
  const std::vector<float> two = {2.01f, 0.01f, 3.01f, 12.0f, 1.01f, -5.0f, -5.0f};
  writeBytes(dir + "/crowd.5.mac", frameCacheBytes(two));
  std::string out;
  const std::vector<double> values = readFrameInHost(dir, &out);
  ASSERT_EQ(values.size(), 7u) << out;
  // The numbers come back through printed decimal text, so they are compared within a tolerance
  // and not bit for bit.
  for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(values[i], two[i], 1e-4) << i;

  // A count beyond the file: what the file holds, whole triples only.
  writeBytes(dir + "/crowd.5.mac", frameCacheBytes({5.01f, 0.01f, 1.01f, 4.0f, 1.01f}));
  out.clear();
  // The count of 5 asks for 1 + 5 * 3 = 16 values, but the file holds five floats: the count, one
  // whole triple and one float left over. The lone float is dropped, which leaves 1 + 3 = 4.
  EXPECT_EQ(readFrameInHost(dir, &out).size(), 4u) << out;

  // No file: an empty array.
  std::remove((dir + "/crowd.5.mac").c_str());
  out.clear();
  EXPECT_TRUE(readFrameInHost(dir, &out).empty()) << out;
  // A script that failed before printing would give an empty list too. The markers standing
  // directly one after the other show that the command ran and returned an array without elements.
  EXPECT_NE(out.find("values:\nend"), std::string::npos) << out;

  // A folder naming a variable reads the folder the variable names.
  writeBytes(dir + "/crowd.5.mac", frameCacheBytes({1.01f, 0.01f, 2.01f, 7.0f}));
  ::setenv("THRONG_SIMPLE_CACHE", dir.c_str(), 1);
  out.clear();
  // The variable has to be set before the host program starts, since a process receives its
  // environment at launch. It is unset straight afterwards so that later tests do not see it.
  const std::vector<double> expanded = readFrameInHost("${THRONG_SIMPLE_CACHE}", &out);
  ::unsetenv("THRONG_SIMPLE_CACHE");
  // One entry gives 1 + 3 = 4 values, and the 7.0 at the end is what marks this file as the one
  // read.
  ASSERT_EQ(expanded.size(), 4u) << out;
  EXPECT_NEAR(expanded[3], 7.0, 1e-6);
}

// Writes the file with HrdMakeCacheCmd and reads it with case 8 in the same host session, so the
// file name and layout used by the writer are checked against those the reader expects. A change
// to either one alone fails here.
TEST(FrameCacheToolsHostTest, TheCacheCommandsActionFileOfACrowdReadBack) {
  const std::string dir = freshFolder("made");
  std::string out;
  runHost("-c 'global proc HrdInitThrong() {}' -s " + std::string(THRONG_SOURCE_DIR) +
              "/examples/tests/scenes/small_crowd.mel"
              " -c 'smallCrowd 2 {\"tx 1\"};"
              " setAttr -type \"string\" throngGlobal.cacheFolder \"" + dir + "\";"
              " setAttr -type \"string\" throngGlobal.cacheName \"crowd\";"
              " setAttr throngGlobal.cacheAction 1; currentTime 5; HrdMakeCacheCmd;"
              " float $v[] = `HrdSimpleCommand -exe 8`; print \"values:\\n\"; print $v; print \"end\\n\";'",
          &out);
  const std::vector<double> values = printedValues(out);
  ASSERT_EQ(values.size(), 7u) << out;
  // Two agents, stored as a count of 2 with 0.01 added.
  EXPECT_NEAR(values[0], 2.01, 1e-5);
  const std::string bytes = throngtest::readFile(dir + "/crowd.5.mac");
  // Two agents take 1 + 2 * 3 = 7 floats of 4 bytes, 28 bytes in all. The size is asserted before
  // the loop below reads that far into the string.
  ASSERT_EQ(bytes.size(), 7u * 4u);
  for (size_t i = 0; i < 7; ++i) {
    float stored;
    // memcpy takes the four bytes in the machine's own order, which agrees with the file on a
    // little-endian machine.
    std::memcpy(&stored, bytes.data() + 4 * i, 4);
    EXPECT_NEAR(values[i], stored, 1e-5) << i;
  }
}

// Case 29 in the test process.
class FrameCacheMergeTest : public EditorTest {
 protected:
  // Each test starts with an empty folder and at frame 12. The parts are therefore named
  // crowd1.12.mmc, crowd2.12.mmc and so on, and the joined file crowd.12.mmc.
  void SetUp() override {
    EditorTest::SetUp();
    dir_ = freshFolder("mmc");
    mel("createNode HrdGlobal -n throngGlobal;\n"
        "setAttr -type \"string\" throngGlobal.cacheFolder \"" + dir_ + "\";\n"
        "setAttr -type \"string\" throngGlobal.cacheName \"crowd\";\n"
        "currentTime 12;\n");
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Clears the log first, so the text returned does not contain messages from the set-up or from
  // an earlier join.
  std::string mergePrinted() {
    mhost::clearLog();
    mel("HrdSimpleCommand -exe 29;");
    return mhost::scriptEditorText();
  }
  std::string dir_;
};

TEST_F(FrameCacheMergeTest, PartsJoinedByteForByteAfterTheirTotal) {
  std::vector<float> records1, records2;
  // Five records of 7 floats for part 1 and four for part 2. The values run from 0.5 to 34.5 and
  // from -0.25 down to -27.25 without a repeat, so a lost, doubled or swapped stretch would show
  // in the comparison.
  for (int i = 0; i < 5 * 7; ++i) records1.push_back(float(i) + 0.5f);
  for (int i = 0; i < 4 * 7; ++i) records2.push_back(-float(i) - 0.25f);
  // Each part starts with its own count, which the join must leave out of the records it copies.
  std::vector<float> part1 = {5.0f}, part2 = {4.0f};
  part1.insert(part1.end(), records1.begin(), records1.end());
  part2.insert(part2.end(), records2.begin(), records2.end());
  writeBytes(path("crowd1.12.mmc"), frameCacheBytes(part1));
  // Two stray bytes after the last whole word of part 2 are not copied.
  writeBytes(path("crowd2.12.mmc"), frameCacheBytes(part2) + "xy");
  writeBytes(path("crowd.12.mmc"), "an older joined file");

  const std::string printed = mergePrinted();
  // The first number printed is the index at which the search for parts stopped, one past the two
  // that exist. Then come the total, 5 + 4 = 9, and the count of each part.
  EXPECT_NE(printed.find("3\n9\n5.000000\n4.000000\n"), std::string::npos) << printed;
  // The total is a plain 9.0, followed by the records of part 1 and then part 2: 1 + 35 + 28 = 64
  // floats, 256 bytes.
  std::vector<float> joined = {9.0f};
  joined.insert(joined.end(), records1.begin(), records1.end());
  joined.insert(joined.end(), records2.begin(), records2.end());
  EXPECT_EQ(throngtest::readFile(path("crowd.12.mmc")), frameCacheBytes(joined));
  // The parts stay as they were.
  EXPECT_EQ(throngtest::readFile(path("crowd1.12.mmc")), frameCacheBytes(part1));
}

// Part 2 exists but part 1 does not, so the search ends at index 1 and part 2 is not joined. Parts
// must be numbered from 1 without gaps.
TEST_F(FrameCacheMergeTest, TheCountStopsAtTheFirstMissingPart) {
  writeBytes(path("crowd2.12.mmc"), frameCacheBytes({4.0f, 1.0f}));
  const std::string printed = mergePrinted();
  EXPECT_NE(printed.find("1\n"), std::string::npos) << printed;
  EXPECT_TRUE(throngtest::readFile(path("crowd.12.mmc")).empty());

  // Counts that add up to nothing write nothing.
  writeBytes(path("crowd1.12.mmc"), frameCacheBytes({0.0f}));
  writeBytes(path("crowd2.12.mmc"), frameCacheBytes({-3.0f}));
  writeBytes(path("crowd.12.mmc"), "older");
  mergePrinted();
  // The counts 0 and -3 give -3, and the older file must then keep its bytes instead of being
  // emptied.
  EXPECT_EQ(throngtest::readFile(path("crowd.12.mmc")), "older");
}

TEST_F(FrameCacheMergeTest, AFolderNamingAVariableIsTakenLiterally) {
  // A real folder whose name contains the dollar sign and braces. The variable points to a folder
  // that is not created, so an expanded path would find no part and the join could not return 2.
  // Case 8, by contrast, does expand the variable.
  const std::string literal = dir_ + "/${THRONG_SIMPLE_MERGE}";
  ::mkdir(literal.c_str(), 0755);
  ::setenv("THRONG_SIMPLE_MERGE", (dir_ + "/elsewhere").c_str(), 1);
  writeBytes(literal + "/crowd1.12.mmc", frameCacheBytes({2.0f, 1.0f, 2.0f}));
  mel("setAttr -type \"string\" throngGlobal.cacheFolder \"" + dir_ + "/${THRONG_SIMPLE_MERGE}\";");
  EXPECT_EQ(throng::mergeAgentCacheParts(), 2);
  ::unsetenv("THRONG_SIMPLE_MERGE");
  // With a single part the total equals that part's own count, so the joined file has the same
  // bytes as the part.
  EXPECT_EQ(throngtest::readFile(literal + "/crowd.12.mmc"), frameCacheBytes({2.0f, 1.0f, 2.0f}));
}

TEST_F(FrameCacheMergeTest, AJoinedFileThatCannotBeWrittenIsAnErrorAndLeavesNoHalfFile) {
  writeBytes(path("crowd1.12.mmc"), frameCacheBytes({1.0f, 2.0f}));
  // The joined file's place is taken by a folder: it cannot be replaced.
  ::mkdir(path("crowd.12.mmc").c_str(), 0755);
  EXPECT_EQ(throng::mergeAgentCacheParts(), 0);
  EXPECT_NE(mhost::scriptEditorText().find("Cannot write the joined cache file"), std::string::npos);
  struct stat info;
  // The join goes through a neighbouring file with the ending .part, which takes the final name
  // once it is complete. When that last step fails, the neighbour has to be removed.
  EXPECT_NE(::stat(path("crowd.12.mmc.part").c_str(), &info), 0) << "the file written beside it is gone";
  // What blocked the name must still be there, and still be a folder: a failed join does not
  // delete it to make room.
  EXPECT_EQ(::stat(path("crowd.12.mmc").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(FrameCacheMergeTest, APartThatCannotBeReadIsAnErrorAndTheOlderFileStays) {
  writeBytes(path("crowd1.12.mmc"), frameCacheBytes({1.0f, 2.0f}));
  // Opens, but holds nothing to read.
  ::mkdir(path("crowd2.12.mmc").c_str(), 0755);
  writeBytes(path("crowd.12.mmc"), "older");
  mhost::clearLog();
  // Part 1 is readable and holds a count of 1, yet the result is 0: one bad part fails the whole
  // join instead of giving a file with fewer agents.
  EXPECT_EQ(throng::mergeAgentCacheParts(), 0);
  EXPECT_NE(mhost::scriptEditorText().find("Cannot read the cache part " + path("crowd2.12.mmc")), std::string::npos)
      << mhost::scriptEditorText();
  EXPECT_EQ(throngtest::readFile(path("crowd.12.mmc")), "older");
  struct stat info;
  EXPECT_NE(::stat(path("crowd.12.mmc.part").c_str(), &info), 0);
}

// Takes a real frame apart, joins it again and plays it, so the joined file is judged by the
// playback code and not just by its bytes.
TEST_F(FrameCacheMergeTest, AFrameJoinedFromPartsPlaysBack) {
  mel(throngtest::readFile(std::string(THRONG_SOURCE_DIR) + "/examples/tests/scenes/small_crowd.mel"));
  mel("smallCrowd 3 {\"tx 1\"};\n"
      "setAttr -type \"string\" throngGlobal.cacheFolder \"" + dir_ + "\";\n"
      "setAttr -type \"string\" throngGlobal.cacheName \"crowd\";\n"
      "currentTime 12;\n");
  const Lines agents = {"HrdAgent1", "HrdAgent2", "HrdAgent3"};
  // The frame written whole, then split into a part of one agent and a part of two.
  const throng::AgentCacheSettings settings = throng::readAgentCacheSettings(throng::findGlobalNode());
  ASSERT_EQ(throng::writeAgentCacheFrame(settings, 12), 0) << mhost::scriptEditorText();
  const std::string whole = throngtest::readFile(path("crowd.12.mmc"));
  ASSERT_GT(whole.size(), 4u);
  // After the 4 bytes of the count, the three agents share the rest equally. The size check above
  // keeps the unsigned subtraction from wrapping, and the one below makes sure that the split
  // falls between two records.
  const size_t record = (whole.size() - 4) / 3;
  ASSERT_EQ(record * 3 + 4, whole.size());
  writeBytes(path("crowd1.12.mmc"), frameCacheBytes({1.0f}) + whole.substr(4, record));
  writeBytes(path("crowd2.12.mmc"), frameCacheBytes({2.0f}) + whole.substr(4 + record));
  // With the whole file gone, a join that wrote nothing cannot pass by leaving the original in
  // place.
  std::remove(path("crowd.12.mmc").c_str());

  std::vector<MMatrix> cached;
  // The matrices are taken while the agents still stand where the frame was written. Taken after
  // the move below, they would prove nothing.
  for (const std::string& a : agents) cached.push_back(placementtest::worldMatrix(a));
  EXPECT_EQ(throng::mergeAgentCacheParts(), 3);
  // Joined, the count is written without the 0.01 of a written frame; the records are the same.
  EXPECT_EQ(throngtest::readFile(path("crowd.12.mmc")).substr(4), whole.substr(4));

  // Moves the agents far from their cached places, so the comparison at the end succeeds only if
  // playback put them back.
  for (const std::string& a : agents) mel("setAttr " + a + ".translate 50 0 50;");
  mel("setAttr throngGlobal.enableCache 1; setAttr throngGlobal.cacheVersion 155;");
  const throng::CachePlayback played = throng::playAgentCache();
  EXPECT_TRUE(played.played) << mhost::scriptEditorText();
  for (size_t i = 0; i < agents.size(); ++i) {
    SCOPED_TRACE(agents[i]);
    const MMatrix now = placementtest::worldMatrix(agents[i]);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(now(r, c), cached[i](r, c), 1e-4);
  }
}

}  // namespace
}  // namespace editortest
