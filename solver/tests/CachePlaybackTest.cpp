// Cache playback of a frame on placed crowds: ten agents posed and written by the writer of the
// agent cache are played back exactly; the frame offset and the files' names; the refusals
// (version, counts, missing and short files) with what they tell the user and the brain; the
// rigid-body file of the emitters; the size pass; and what the agent's record composes, keeps and
// blocks.

#include "solver/tests/PostStepFixture.h"

#include "agent/AgentRequests.h"
#include "agent/BoneNode.h"
#include "cache/AgentCacheRecord.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/SceneLookups.h"
#include "motion/ChannelInterface.h"
#include "solver/BrainNode.h"
#include "solver/CachePlayback.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnTransform.h>
#include <maya/MTime.h>
#include <maya/MVector.h>
#include <mayahost/TimeControl.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace posttest;
namespace fs = std::filesystem;

class CachePlaybackTest : public PostStepTest {
 protected:
  void SetUp() override {
    PostStepTest::SetUp();
    folder_ = fs::temp_directory_path() /
              ("throng-cache-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    throng::cacheScaleFlag = 0;
    PostStepTest::TearDown();
  }

  // Ten agents (six of type a, four of b) and the cache settings: translations and scale kept.
  void buildCachedCrowd() {
    buildCrowd(6, 4);
    mel("setAttr -type \"string\" throngGlobal.cacheFolder \"" + folder_.string() + "\";\n"
        "setAttr -type \"string\" throngGlobal.cacheName \"crowd\";\n"
        "setAttr throngGlobal.enableCache 1; setAttr throngGlobal.cacheVersion 155;\n"
        "setAttr throngGlobal.cacheTrans 1; setAttr throngGlobal.cacheScale 1;\n");
  }

  // Every agent in a pose of its own: its transform, scale, bones, custom values, and cloth on one.
  static void poseAgents(float shift = 0.0f) {
    const MObjectArray shapes = agentShapes();
    for (unsigned i = 0; i < shapes.length(); ++i) {
      auto* a = static_cast<throng::HrdAgent*>(MFnDependencyNode(shapes[i]).userNode());
      const float k = static_cast<float>(i + 1) + shift;
      MFnTransform transform(MFnDagNode(shapes[i]).parent(0));
      transform.setTranslation(MVector(k, 0.5 * k, -k), MSpace::kTransform);
      transform.setRotation(MEulerRotation(0.01 * k, 0.1 * k, -0.02 * k));
      plugOf(agentName(*a) + "Shape", "agentScale").setValue(1.0f + 0.1f * k);
      int b = 0;
      throng::forEachBoneDepthFirst(a->skeleton().root.get(), 0, throng::skeletonVisitBudget(a->skeleton()),
                                    [&](throng::BoneNode& bone, int, int*) {
                                      ++b;
                                      for (int c = 0; c < 3; ++c) {
                                        bone.translate[c] = k * b + 0.25f * c;
                                        bone.rotate[c] = 10.0f * k - 3.0f * b + c;
                                      }
                                      bone.customData = {k, 2 * k};
                                      return true;
                                    });
      if (i == 3) {
        throng::AgentClothBuffers& cloth = a->clothBuffers();
        cloth.meshIndices = {{0, 1, 2}};
        cloth.meshTriangleCounts = {1};
        cloth.meshPoints = {{0, 0, 0, 1, 0, 0, 0, 1, 0}};
        cloth.meshNormals = {{0, 0, 1, 0, 0, 1, 0, 0, 1}};
        cloth.meshPointCounts = {3};
      }
    }
  }

  // What each agent's record would hold now, as floats, with every switch on.
  static std::vector<std::vector<float>> records() {
    std::vector<std::vector<float>> out;
    const MObjectArray shapes = agentShapes();
    for (unsigned i = 0; i < shapes.length(); ++i) {
      auto* a = static_cast<throng::HrdAgent*>(MFnDependencyNode(shapes[i]).userNode());
      out.emplace_back();
      throng::appendCacheRecord(throng::agentCacheImage(*a), {true, true, true}, &out.back());
    }
    return out;
  }

  // Every agent back to its start, its pose and cloth gone.
  static void resetAgents() {
    const MObjectArray shapes = agentShapes();
    for (unsigned i = 0; i < shapes.length(); ++i) throng::pullPlug(shapes[i], "_ResetMsg");
  }

  static void goTo(double frame) { ASSERT_TRUE(mhost::changeTime(MTime(frame, MTime::uiUnit()))); }
  int write(int frame) const {
    return throng::writeAgentCacheFrame(throng::readAgentCacheSettings(throng::findGlobalNode()), frame);
  }
  std::string file(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

TEST_F(CachePlaybackTest, TenAgentsWrittenByTheWriterArePlayedBackExactly) {
  buildCachedCrowd();
  throng::cacheScaleFlag = 1;
  poseAgents();
  const auto posed = records();
  goTo(12);
  ASSERT_EQ(write(12), 0) << mhost::scriptEditorText();
  ASSERT_TRUE(fs::exists(file("crowd.12.mmc")));
  size_t bytes = 4;
  for (const auto& record : posed) bytes += 4 * record.size();
  EXPECT_EQ(fs::file_size(file("crowd.12.mmc")), bytes);
  EXPECT_FALSE(fs::exists(file("crowd.12.mdc"))) << "no emitters, no rigid-body file";

  resetAgents();
  ASSERT_NE(records(), posed);
  mhost::clearLog();
  const throng::CachePlayback played = throng::playAgentCache();
  EXPECT_TRUE(played.played);
  EXPECT_FALSE(played.enterBreak);
  EXPECT_EQ(mhost::scriptEditorText(), "");
  const auto replayed = records();
  ASSERT_EQ(replayed.size(), 10u);
  for (size_t i = 0; i < replayed.size(); ++i) EXPECT_EQ(replayed[i], posed[i]) << "agent " << i + 1;
  EXPECT_EQ(agent("HrdAgent4")->clothBuffers().meshPointCounts, std::vector<int32_t>{3});
}

TEST_F(CachePlaybackTest, AfterGoingToTheStartTheBrainPlaysWrittenFramesInAnyOrderInPlaceOfSteps) {
  buildCachedCrowd();
  throng::cacheScaleFlag = 1;
  std::vector<std::vector<std::vector<float>>> written;
  for (int frame = 1; frame <= 3; ++frame) {
    poseAgents(10.0f * frame);
    written.push_back(records());
    ASSERT_EQ(write(frame), 0) << mhost::scriptEditorText();
  }
  resetAgents();
  mel("createNode HrdBrain -n brain;");
  mhost::clearLog();
  // The start frame is the post step's: its reset follows the brain's playback.
  goTo(1);
  for (int frame : {3, 2}) {
    SCOPED_TRACE(frame);
    goTo(frame);
    EXPECT_EQ(records(), written[static_cast<size_t>(frame - 1)]);
  }
  EXPECT_EQ(plugOf("brain", "lastTime").asMTime().as(MTime::uiUnit()), 1.0) << "no frame was stepped";
  EXPECT_EQ(mhost::scriptEditorText(), "");

  // A frame without its file: the brain breaks and the crowd stays as the last frame left it.
  fs::remove(file("crowd.3.mmc"));
  goTo(3);
  EXPECT_EQ(warnings(), Lines({"io error: cannot open file for reading", "io error: cannot open file for reading"}))
      << "tried before and after the break, as the brain does while a reset is pending";
  EXPECT_TRUE(static_cast<throng::HrdBrain*>(MFnDependencyNode(named("brain")).userNode())->breakFlag);
  EXPECT_EQ(records(), written[1]);
}

TEST_F(CachePlaybackTest, TheOffsetPlaysAnEarlierFrame) {
  buildCachedCrowd();
  poseAgents();
  const auto posed = records();
  goTo(15);
  ASSERT_EQ(write(15), 0);
  resetAgents();
  mel("setAttr throngGlobal.cacheOffset 10;");
  goTo(25);
  EXPECT_TRUE(throng::playAgentCache().played);
  EXPECT_EQ(records(), posed);
  // Frames are named in plain decimal, negative ones too.
  goTo(-3);
  mel("setAttr throngGlobal.cacheOffset 0;");
  ASSERT_EQ(write(-3), 0);
  EXPECT_TRUE(fs::exists(file("crowd.-3.mmc")));
}

TEST_F(CachePlaybackTest, FramesThatCannotBePlayedSayWhyAndTellTheBrainWhenToBreak) {
  buildCachedCrowd();
  poseAgents();
  goTo(12);
  ASSERT_EQ(write(12), 0);
  // A file of the same frame written while one agent was hidden.
  mel("setAttr HrdAgent5.visibility 0;");
  goTo(13);
  ASSERT_EQ(write(13), 0);
  mel("setAttr HrdAgent5.visibility 1;");
  // A file cut inside its records, and an empty one.
  fs::copy_file(file("crowd.12.mmc"), file("crowd.14.mmc"));
  fs::resize_file(file("crowd.14.mmc"), fs::file_size(file("crowd.12.mmc")) - 8);
  { std::FILE* empty = std::fopen(file("crowd.16.mmc").c_str(), "wb"); std::fclose(empty); }

  struct Case {
    const char* name;
    double frame;
    const char* settings;
    bool played, enterBreak;
    Lines errors, warnings;
  };
  const std::string shortText = "io error: cache file is shorter than its count: ";
  const Case cases[] = {
      {"cache off", 12, "setAttr throngGlobal.enableCache 0;", false, false, {}, {}},
      {"old version", 12, "setAttr throngGlobal.cacheVersion 154;", false, false,
       {"Cache version too old, please redo the agent cache."}, {}},
      {"one agent fewer", 13, "", false, false, {}, {}},
      {"missing file", 15, "", false, true, {}, {"io error: cannot open file for reading"}},
      {"cut records", 14, "", false, false, {shortText + file("crowd.14.mmc")}, {}},
      {"empty file", 16, "", false, false, {shortText + file("crowd.16.mmc")}, {}},
      {"the good file", 12, "", true, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mel("setAttr throngGlobal.enableCache 1; setAttr throngGlobal.cacheVersion 155;");
    mel(c.settings);
    goTo(c.frame);
    resetAgents();
    const auto before = records();
    mhost::clearLog();
    const throng::CachePlayback result = throng::playAgentCache();
    if (!c.played) EXPECT_EQ(records(), before) << "a frame not played changes no agent";
    EXPECT_EQ(result.played, c.played);
    EXPECT_EQ(result.enterBreak, c.enterBreak);
    EXPECT_EQ(errors(), c.errors);
    EXPECT_EQ(warnings(), c.warnings);
  }
}

TEST_F(CachePlaybackTest, EmittersReadTheirRecordsFromTheRigidBodyFile) {
  buildCachedCrowd();
  mel("createNode HrdRBDEmitter -n emitterA; createNode HrdRBDEmitter -n emitterB;");
  goTo(12);
  ASSERT_EQ(write(12), 0);
  ASSERT_TRUE(fs::exists(file("crowd.12.mdc")));
  trace().clear();
  EXPECT_TRUE(throng::playAgentCache().played);
  EXPECT_EQ(trace(), Lines({"emitterA read 100", "emitterB read 101"}));

  // One emitter more than the file holds.
  mel("createNode HrdRBDEmitter -n emitterC;");
  mhost::clearLog();
  EXPECT_FALSE(throng::playAgentCache().played);
  EXPECT_EQ(warnings(), Lines({"io error: RBD cache file not correct, please re-do cache"}));

  // Without the file the agents are posed all the same, and the brain breaks.
  poseAgents();
  const auto posed = records();
  ASSERT_EQ(write(12), 0);
  resetAgents();
  fs::remove(file("crowd.12.mdc"));
  mhost::clearLog();
  const throng::CachePlayback result = throng::playAgentCache();
  EXPECT_FALSE(result.played);
  EXPECT_TRUE(result.enterBreak);
  EXPECT_EQ(warnings(), Lines({"io error: cannot open RBD cache file for reading"}));
  EXPECT_EQ(records(), posed);
}

TEST_F(CachePlaybackTest, AnEmitterRecordCutShortIsReportedAndTheFrameNotPlayed) {
  buildCachedCrowd();
  mel("createNode HrdRBDEmitter -n emitterA; createNode HrdRBDEmitter -n emitterB;");
  goTo(12);
  ASSERT_EQ(write(12), 0);
  // The count and the first record only.
  fs::resize_file(file("crowd.12.mdc"), 8);
  mhost::clearLog();
  const throng::CachePlayback result = throng::playAgentCache();
  EXPECT_FALSE(result.played);
  EXPECT_FALSE(result.enterBreak);
  EXPECT_EQ(errors(), Lines({"io error: cache file is shorter than its count: " + file("crowd.12.mdc")}));
}

TEST_F(CachePlaybackTest, AScenewithoutAgentsCountsAsPlayedWithoutReadingAnything) {
  buildTypes({});
  mel("setAttr -type \"string\" throngGlobal.cacheFolder \"/no/such/folder\";\n"
      "setAttr throngGlobal.enableCache 1; setAttr throngGlobal.cacheVersion 155;\n"
      "createNode HrdRBDEmitter -n emitter;\n");
  mhost::clearLog();
  trace().clear();
  EXPECT_TRUE(throng::playAgentCache().played);
  EXPECT_EQ(mhost::scriptEditorText(), "");
  EXPECT_TRUE(trace().empty());
}

TEST_F(CachePlaybackTest, TheSizePassAddsUpWhatTheWriterWrites) {
  buildCachedCrowd();
  throng::cacheScaleFlag = 1;
  poseAgents();
  goTo(12);
  ASSERT_EQ(write(12), 0);
  const MObjectArray shapes = agentShapes();
  MDoubleArray sizes(shapes.length(), 0.0);
  throng::AgentCacheStream sizing;
  sizing.cacheTrans = 1;
  sizing.cacheScale = 1;
  {
    throng::ChannelSwitchScope pass(shapes[0], throng::kChannelCacheSizing);
    throng::MailboxScope<MDoubleArray> shared(throng::sharedDoubleArray, &sizes);
    throng::MailboxScope<throng::AgentCacheStream> stream(throng::agentCacheStream, &sizing);
    for (unsigned i = 0; i < shapes.length(); ++i) throng::pullPlug(shapes[i], "_MatchADMsg");
  }
  double total = 0;
  for (unsigned i = 0; i < sizes.length(); ++i) total += sizes[i];
  EXPECT_EQ(total + 4, static_cast<double>(fs::file_size(file("crowd.12.mmc"))));
  EXPECT_GT(sizes[3], sizes[2]) << "the agent with cloth has the larger record";
}

TEST_F(CachePlaybackTest, TheRecordComposesAdditiveChannelsKeepsBlockedTranslationsAndTheHomeGroupsSpace) {
  // One agent placed in a yard, which becomes its home group.
  buildTypes({"a"});
  mel("group -em -n yard; setAttr yard.translate 100 0 0;\n" + placementtest::placeMel("placeA", 1, "yard") +
      "setAttr placeAShape.proportion[0] 1; setAttr placeAShape.proportion[1] 1; "
      "setAttr placeAShape.proportion[2] 1;\n");
  ASSERT_EQ(placement(), 1);
  throng::HrdAgent* a = agent("HrdAgent1");
  ASSERT_EQ(nameOf(a->homeGroup()), "yard");
  throng::BoneNode* spine = a->skeleton().root->firstChild;
  ASSERT_NE(spine, nullptr);
  spine->rotate[0] = 30.0f;
  // At 0.06 the additive channels are left out; at 0.07 they are composed onto the pose.
  spine->additive[4] = 0.06f;
  EXPECT_EQ(throng::agentCacheImage(*a).bones[1].rotate[1], 0.0f);
  spine->additive[4] = 0.07f;
  const throng::CachedBone composed = throng::agentCacheImage(*a).bones[1];
  EXPECT_NE(composed.rotate[1], 0.0f);
  EXPECT_NEAR(composed.rotate[0], 30.0f, 0.01f);
  spine->additive[4] = 0.0f;
  spine->additive[1] = -0.07f;  // a translation beyond the threshold composes the rotation too
  EXPECT_TRUE(throng::hasAdditiveChannels(*spine));

  // A bone whose rig blocks its translation keeps it when read.
  throng::AgentCacheImage image = throng::agentCacheImage(*a);
  image.bones[1].translate[0] = 42.0f;
  image.bones[1].rotate[2] = 7.0f;
  spine->blockTranslate = 1;
  const float kept = spine->translate[0];
  throng::applyAgentCacheImage(*a, image, {false, true, false});
  EXPECT_EQ(spine->translate[0], kept);
  EXPECT_EQ(spine->rotate[2], 7.0f);
  spine->blockTranslate = 0;
  throng::applyAgentCacheImage(*a, image, {false, true, false});
  EXPECT_EQ(spine->translate[0], 42.0f);

  // An agent moved out of its home group is recorded in the group's space.
  mel("group -em -n elsewhere; setAttr elsewhere.translate 0 0 5;\n"
      "parent -r HrdAgent1 elsewhere; setAttr HrdAgent1.translate 1 2 3;");
  const throng::AgentCacheImage moved = throng::agentCacheImage(*a);
  EXPECT_NEAR(moved.translate[0], -99.0f, 1e-4f);
  EXPECT_NEAR(moved.translate[1], 2.0f, 1e-4f);
  EXPECT_NEAR(moved.translate[2], 8.0f, 1e-4f);
}

TEST_F(CachePlaybackTest, TheRecordListsTheBonesDepthFirst) {
  buildCachedCrowd();
  // R with children A (A1, A2) and B (B1): a bone, its subtree, then its next sibling.
  throng::AgentSkeleton skeleton;
  skeleton.root = std::make_unique<throng::BoneNode>();
  auto bone = [&skeleton](throng::BoneNode* parent, float mark) {
    skeleton.bones.push_back(std::make_unique<throng::BoneNode>());
    throng::BoneNode* made = skeleton.bones.back().get();
    made->rotate[0] = mark;
    throng::BoneNode** slot = &parent->firstChild;
    while (*slot != nullptr) slot = &(*slot)->nextSibling;
    *slot = made;
    return made;
  };
  throng::BoneNode* a = bone(skeleton.root.get(), 1);
  throng::BoneNode* b = bone(skeleton.root.get(), 4);
  bone(b, 5);
  bone(a, 2);
  bone(a, 3);
  agent("HrdAgent1")->skeleton() = std::move(skeleton);
  std::vector<float> order;
  for (const throng::CachedBone& cached : throng::agentCacheImage(*agent("HrdAgent1")).bones)
    order.push_back(cached.rotate[0]);
  EXPECT_EQ(order, (std::vector<float>{0, 1, 2, 3, 4, 5}));
}

}  // namespace
