// HrdMakeCacheCmd on placed crowds: the agent, rigid-body and action files of a frame against
// golden files written out from their layouts, the files that are not written, the re-cache of a
// range without the hidden agents, and the failures the command reports.

#include "solver/tests/PostStepFixture.h"

#include "agent/BoneNode.h"
#include "cache/CacheLayout.h"
#include "core/Mailboxes.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnTransform.h>
#include <maya/MProgressWindow.h>
#include <maya/MTime.h>
#include <maya/MVector.h>
#include <mayahost/Progress.h>
#include <mayahost/TimeControl.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace posttest;
namespace fs = std::filesystem;
using MakeCacheFloats = std::vector<float>;
using MakeCacheBytes = std::vector<unsigned char>;

MakeCacheBytes makeCacheBytesOf(const MakeCacheFloats& values) {
  MakeCacheBytes bytes(values.size() * 4);
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t bits = 0;
    std::memcpy(&bits, &values[i], 4);
    for (int b = 0; b < 4; ++b) bytes[4 * i + static_cast<size_t>(b)] = static_cast<unsigned char>(bits >> (8 * b));
  }
  return bytes;
}

MakeCacheBytes makeCacheFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return MakeCacheBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MakeCacheCmd : public PostStepTest {
 protected:
  void SetUp() override {
    PostStepTest::SetUp();
    folder_ = fs::temp_directory_path() / ("throng-make-cache-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    throng::cacheScaleFlag = 0;
  }
  void TearDown() override {
    fs::remove_all(folder_);
    throng::cacheSizingFlag = 0;
    PostStepTest::TearDown();
  }

  // One agent of type a and one of b, the cache settings with every switch off, and an action
  // node under each agent group (and one more under a's, met first).
  void buildTwoAgents() {
    buildCrowd(1, 1);
    mel("setAttr -type \"string\" throngGlobal.cacheFolder \"" + folder_.string() + "\";\n"
        "setAttr -type \"string\" throngGlobal.cacheName \"crowd\";\n"
        "setAttr Agent_empty.tid 9; setAttr Agent_a.tid 0; setAttr Agent_b.tid 1;\n"
        "createNode HrdAction -n idle_a -p Agent_a; createNode HrdAction -n walk_a -p Agent_a;\n"
        "createNode HrdAction -n run_b -p Agent_b;\n");
  }

  // Agent i (from 1): its transform at (i, 2i, 3i) turned (0.1i, 0.2i, 0.3i) radians, its hips at
  // (10i, 11i, 12i) turned (i, 2i, 3i) degrees, its spine turned (4i, 5i, 6i); no custom values.
  static void poseAgent(unsigned i) {
    const MObject shape = agentShapes()[i - 1];
    auto* a = static_cast<throng::HrdAgent*>(MFnDependencyNode(shape).userNode());
    const double k = i;
    MFnTransform transform(MFnDagNode(shape).parent(0));
    transform.setTranslation(MVector(k, 2 * k, 3 * k), MSpace::kTransform);
    transform.setRotation(MEulerRotation(0.1 * k, 0.2 * k, 0.3 * k));
    throng::BoneNode* hips = a->skeleton().root.get();
    throng::BoneNode* spine = hips->firstChild;
    ASSERT_NE(spine, nullptr);
    ASSERT_EQ(spine->firstChild, nullptr);
    for (int c = 0; c < 3; ++c) {
      hips->translate[c] = static_cast<float>((10 + c) * k);
      hips->rotate[c] = static_cast<float>((1 + c) * k);
      spine->rotate[c] = static_cast<float>((4 + c) * k);
      spine->translate[c] = 100.0f;  // not cached: cacheTrans is off
    }
    hips->customData.clear();
    spine->customData.clear();
  }

  // Agent i's record with every switch off: cloth count, transform, hips, hips' custom count,
  // spine's rotation and custom count.
  static MakeCacheFloats recordOf(unsigned i) {
    const auto k = static_cast<float>(i);
    return {0,
            k, 2 * k, 3 * k, static_cast<float>(0.1 * i), static_cast<float>(0.2 * i), static_cast<float>(0.3 * i),
            10 * k, 11 * k, 12 * k, k, 2 * k, 3 * k,
            0,
            4 * k, 5 * k, 6 * k, 0};
  }

  static void playAction(unsigned i, const char* action, float frame, bool inTransition = false) {
    auto* a = static_cast<throng::HrdAgent*>(MFnDependencyNode(agentShapes()[i - 1]).userNode());
    a->playback().currentActionNode = action != nullptr ? named(action) : MObject();
    a->playback().actionFrame = frame;
    a->playback().inTransition = inTransition ? 1 : 0;
  }

  static void goTo(double frame) { ASSERT_TRUE(mhost::changeTime(MTime(frame, MTime::uiUnit()))); }
  static mhost::ScriptResult makeCache() {
    mhost::ScriptResult result;
    EXPECT_TRUE(mhost::runMelText("HrdMakeCacheCmd;", false, &result)) << mhost::scriptEditorText();
    return result;
  }
  fs::path file(const std::string& name) const { return folder_ / name; }

  fs::path folder_;
};

TEST_F(MakeCacheCmd, TheFilesOfAFrameHoldTheLayoutsOfTwoAgentsAndAnEmitter) {
  buildTwoAgents();
  mel("createNode HrdRBDEmitter -n emitterA; setAttr throngGlobal.cacheAction 1;");
  poseAgent(1);
  poseAgent(2);
  playAction(1, "walk_a", 7.5f);
  playAction(2, "run_b", 3.0f, true);  // between two actions
  goTo(7.9);
  const mhost::ScriptResult result = makeCache();
  EXPECT_EQ(result.kind, mhost::ScriptResult::Int);
  EXPECT_EQ(result.ints, std::vector<int>{0});
  EXPECT_EQ(errors(), Lines{});

  MakeCacheFloats agents{2};
  for (unsigned i : {1u, 2u}) {
    const MakeCacheFloats record = recordOf(i);
    agents.insert(agents.end(), record.begin(), record.end());
  }
  EXPECT_EQ(makeCacheFileBytes(file("crowd.7.mmc")), makeCacheBytesOf(agents));
  // The fixture's emitter writes 100 + its position as its record.
  EXPECT_EQ(makeCacheFileBytes(file("crowd.7.mdc")), makeCacheBytesOf({1, 100}));
  // Type + 0.01, action index + 0.01 (walk_a is a's second action), frame; -5, -5 between actions.
  EXPECT_EQ(makeCacheFileBytes(file("crowd.7.mac")), makeCacheBytesOf({2.01f, 0.01f, 1.01f, 7.5f, 1.01f, -5, -5}));
}

TEST_F(MakeCacheCmd, FilesNotAskedForAreNotWritten) {
  buildTwoAgents();
  // An old rigid-body file of the frame stays when the scene has no emitter.
  { std::ofstream(file("crowd.-3.mdc")) << "old"; }
  goTo(-3);
  EXPECT_EQ(makeCache().ints, std::vector<int>{0});
  EXPECT_TRUE(fs::exists(file("crowd.-3.mmc")));
  EXPECT_EQ(makeCacheFileBytes(file("crowd.-3.mdc")), MakeCacheBytes({'o', 'l', 'd'}));
  EXPECT_FALSE(fs::exists(file("crowd.-3.mac"))) << "cacheAction is off";

  // Hidden agents have no record: with both hidden the file is the count 0 alone.
  mel("setAttr HrdAgent1.visibility 0; setAttr HrdAgent2.visibility 0; setAttr throngGlobal.cacheAction 1;");
  goTo(4);
  EXPECT_EQ(makeCache().ints, std::vector<int>{0});
  EXPECT_EQ(makeCacheFileBytes(file("crowd.4.mmc")), makeCacheBytesOf({0}));
  EXPECT_EQ(makeCacheFileBytes(file("crowd.4.mac")), makeCacheBytesOf({0.01f}));
}

TEST_F(MakeCacheCmd, FilesThatCannotBeWrittenAreReportedAndNothingIsLeftHalfWritten) {
  buildTwoAgents();
  mel("createNode HrdRBDEmitter -n emitterA; setAttr throngGlobal.cacheAction 1;");
  goTo(5);
  // A folder that does not exist: the agent file cannot be opened and nothing is written.
  const fs::path missing = folder_ / "missing";
  mel("setAttr -type \"string\" throngGlobal.cacheFolder \"" + missing.string() + "\";");
  EXPECT_EQ(makeCache().ints, std::vector<int>{1});
  EXPECT_EQ(errors(), Lines{"io error: cannot open file for write"});
  EXPECT_FALSE(fs::exists(missing));

  // The action file's place is taken by a folder: it is skipped with the error, the others stand.
  mel("setAttr -type \"string\" throngGlobal.cacheFolder \"" + folder_.string() + "\";");
  fs::create_directory(file("crowd.5.mac"));
  mhost::clearLog();
  EXPECT_EQ(makeCache().ints, std::vector<int>{2});
  EXPECT_EQ(errors(), Lines{"io error: cannot open file for write"});
  EXPECT_TRUE(fs::is_regular_file(file("crowd.5.mmc")));
  EXPECT_TRUE(fs::is_regular_file(file("crowd.5.mdc")));

  // The same for the rigid-body file.
  fs::remove(file("crowd.5.mac"));
  fs::remove(file("crowd.5.mdc"));
  fs::create_directory(file("crowd.5.mdc"));
  mhost::clearLog();
  EXPECT_EQ(makeCache().ints, std::vector<int>{2});
  EXPECT_EQ(errors(), Lines{"io error: cannot write cache file " + file("crowd.5.mdc").string()});
  EXPECT_TRUE(fs::is_regular_file(file("crowd.5.mac")));

  // Files whose writes fail (here the disk is full) are reported and removed, not left half written.
  fs::remove(file("crowd.5.mdc"));
  for (const char* name : {"crowd.5.mmc", "crowd.5.mac"}) {
    SCOPED_TRACE(name);
    fs::remove(file(name));
    fs::create_symlink("/dev/full", file(name));
    mhost::clearLog();
    EXPECT_EQ(makeCache().ints, std::vector<int>{2});
    EXPECT_EQ(errors(), Lines{"io error: cannot write cache file " + file(name).string()});
    EXPECT_FALSE(fs::exists(fs::symlink_status(file(name))));
  }

  // Without the settings node there is no folder to write to.
  mel("delete throngGlobal;");
  mhost::clearLog();
  EXPECT_EQ(makeCache().ints, std::vector<int>{1});
  EXPECT_EQ(errors(), Lines{"No HrdGlobal node in the scene: the agent cache has no folder."});
}

TEST_F(MakeCacheCmd, TheRecacheKeepsTheVisibleAgentsRecordsOfEveryFrameOfTheRange) {
  buildTwoAgents();
  mel("playbackOptions -min 1 -max 3;");
  for (int frame = 1; frame <= 3; ++frame) {
    poseAgent(1);
    poseAgent(2);
    goTo(frame);
    ASSERT_EQ(makeCache().ints, std::vector<int>{0});
  }
  // Frame 2 holds one float too many.
  { std::ofstream(file("crowd.2.mmc"), std::ios::app | std::ios::binary) << "abcd"; }
  mel("setAttr HrdAgent1.visibility 0; setAttr throngGlobal.funcParamList[1] 1;");
  mhost::clearLog();
  mhost::clearProgressRecord();
  const mhost::ScriptResult result = makeCache();
  EXPECT_EQ(result.kind, mhost::ScriptResult::Int);  // a boolean answer reads as an integer in MEL
  EXPECT_EQ(result.ints, std::vector<int>{1});
  EXPECT_EQ(errors(), Lines{"io error: not match!!"});
  MakeCacheFloats kept{1};
  const MakeCacheFloats second = recordOf(2);
  kept.insert(kept.end(), second.begin(), second.end());
  EXPECT_EQ(makeCacheFileBytes(file("crowd_new.1.mmc")), makeCacheBytesOf(kept));
  EXPECT_EQ(makeCacheFileBytes(file("crowd_new.3.mmc")), makeCacheBytesOf(kept));
  EXPECT_FALSE(fs::exists(file("crowd_new.2.mmc")));
  EXPECT_EQ(throng::cacheSizingFlag, 0);
  EXPECT_EQ(plugOf("throngGlobal", "funcParamList").elementByLogicalIndex(1).asFloat(), 0.0f);
  EXPECT_EQ(mhost::progressRecord(),
            Lines({"reserve -> 1", "setProgressRange 0 3", "setTitle Re-cache:", "setInterruptable 1", "setProgress 0",
                   "startProgress", "advanceProgress 1", "advanceProgress 1", "advanceProgress 1", "endProgress"}));
}

TEST_F(MakeCacheCmd, ARecacheThatCannotGoOnAnswersFalseWithTheSizePassOffAndTheRequestCleared) {
  buildTwoAgents();
  mel("playbackOptions -min 1 -max 2;");
  goTo(1);
  ASSERT_EQ(makeCache().ints, std::vector<int>{0});
  struct Case {
    const char* name;
    bool progressInUse;
    Lines errors;
  };
  const Case cases[] = {
      {"frame 2 missing", false, {"io error: cannot open file for reading, or missing"}},
      {"progress window taken", true, {"Progress window already in use."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.progressInUse) ASSERT_TRUE(MProgressWindow::reserve());
    mel("setAttr throngGlobal.funcParamList[1] 1;");
    mhost::clearLog();
    mhost::clearProgressRecord();
    EXPECT_EQ(makeCache().ints, std::vector<int>{0});
    EXPECT_EQ(errors(), c.errors);
    EXPECT_EQ(throng::cacheSizingFlag, 0);
    EXPECT_EQ(plugOf("throngGlobal", "funcParamList").elementByLogicalIndex(1).asFloat(), 0.0f);
    if (c.progressInUse) {
      MProgressWindow::endProgress();
    } else {
      EXPECT_EQ(mhost::progressRecord().back(), "endProgress") << "the window is given back";
    }
  }
  // The frame done before the failure stays.
  EXPECT_TRUE(fs::exists(file("crowd_new.1.mmc")));
}

}  // namespace
