// The single-agent cache: each agent takes its own records from the crowd's agent cache files of a
// range (`_SetOneMsg`) and, with the brain's `singleCacheId` on it, poses itself from memory frame
// by frame as the crowd's cache playback would; damaged files change nothing and are reported.

#include "cache/tests/CacheSceneFixture.h"

#include "agent/AgentRequests.h"
#include "agent/BoneNode.h"
#include "cache/AgentCacheRecord.h"
#include "cache/SingleAgentCache.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MVector.h>

namespace {

using cachetest::agentOf;
using cachetest::poseAgent;
using throng::AgentCacheImage;
using throng::HrdAgent;

void expectSamePose(const AgentCacheImage& a, const AgentCacheImage& b) {
  ASSERT_EQ(a.bones.size(), b.bones.size());
  for (size_t i = 0; i < a.bones.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(a.bones[i].translate[k], b.bones[i].translate[k]) << "bone " << i;
      EXPECT_FLOAT_EQ(a.bones[i].rotate[k], b.bones[i].rotate[k]) << "bone " << i;
    }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.translate[k], b.translate[k], 1e-5);
  EXPECT_FLOAT_EQ(a.agentScale, b.agentScale);
}

class SingleAgentCacheScene : public cachetest::CacheScene {
 protected:
  void SetUp() override {
    CacheScene::SetUp();
    smallCrowd(2);
    agents_ = agents();
    mhost::clearLog();
    ASSERT_EQ(agents_.length(), 2u);
    settings_.folder = folder_;
    settings_.name = "crowd";
    settings_.boneTranslates = true;
    settings_.agentScale = true;
  }
  // Frames 1 to `last` of the crowd cache, agent i posed from 10 f + 100 i.
  void writeCrowdFrames(int last) {
    for (int f = 1; f <= last; ++f) {
      for (unsigned i = 0; i < agents_.length(); ++i) poseAgent(agents_[i], 10.0f * f + 100.0f * i);
      ASSERT_EQ(throng::writeAgentCacheFrame(settings_, f), 0);
    }
  }
  throng::SingleAgentCacheList listOf(int last) const {
    throng::SingleAgentCacheList list;
    for (int f = 1; f <= last; ++f) list.fileNames.append(throng::cacheFileOf(settings_, f, "mmc").c_str());
    list.offset = 4;
    list.layoutSwitch = 1;
    list.scaleSwitch = 1;
    return list;
  }
  static void load(const MObject& agent, throng::SingleAgentCacheList* list) {
    throng::MailboxScope<throng::SingleAgentCacheList> scope(throng::singleAgentCacheList, list);
    bool ignored = false;
    MFnDependencyNode(agent).findPlug("_SetOneMsg", false).getValue(ignored);
  }
  // The crowd's cache playback of frame f: every agent reads its record from the agent file.
  void playCrowdCache(int f) {
    std::FILE* in = std::fopen(throng::cacheFileOf(settings_, f, "mmc").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::fseek(in, 4, SEEK_SET);
    throng::AgentCacheStream stream;
    stream.file = in;
    stream.readMode = 1;
    stream.cacheTrans = 1;
    stream.cacheScale = 1;
    {
      throng::MailboxScope<throng::AgentCacheStream> scope(throng::agentCacheStream, &stream);
      for (unsigned i = 0; i < agents_.length(); ++i) {
        bool ignored = false;
        MFnDependencyNode(agents_[i]).findPlug("_MatchADMsg", false).getValue(ignored);
      }
    }
    std::fclose(in);
    ASSERT_EQ(stream.failed, 0);
  }
  AgentCacheImage imageOf(unsigned i) const { return throng::agentCacheImage(agentOf(agents_[i])); }

  MObjectArray agents_;
  throng::AgentCacheSettings settings_;
};

TEST_F(SingleAgentCacheScene, TwoAgentsFindTheirRecordsOneAfterTheOtherAndPoseAloneLikeTheCrowdPlayback) {
  writeCrowdFrames(3);
  const throng::CacheRecordSwitches switches{true, true, false};
  const int first = static_cast<int>(throng::cacheRecordByteSize(imageOf(0), switches));
  const int second = static_cast<int>(throng::cacheRecordByteSize(imageOf(1), switches));

  throng::SingleAgentCacheList list = listOf(3);
  load(agents_[0], &list);
  EXPECT_EQ(list.offset, 4 + first);
  load(agents_[1], &list);
  EXPECT_EQ(list.offset, 4 + first + second);
  ASSERT_EQ(agentOf(agents_[1]).requests().singleAgentFrames.size(), 3u);

  // The crowd playback of frame 2 is what a single agent must show at time 2.
  playCrowdCache(2);
  const AgentCacheImage expected0 = imageOf(0), expected1 = imageOf(1);
  poseAgent(agents_[0], -1.0f);
  poseAgent(agents_[1], -2.0f);

  // With singleCacheId 1 only the second agent is driven; the first stays still.
  mel("setAttr crowdBrain.singleCacheId 1;");
  const AgentCacheImage still = imageOf(0);
  goTo(2);
  expectSamePose(imageOf(1), expected1);
  expectSamePose(imageOf(0), still);
  mel("setAttr crowdBrain.singleCacheId 0;");
  goTo(2.5);
  expectSamePose(imageOf(0), expected0);
  EXPECT_EQ(errors(), cachetest::Lines());
}

TEST_F(SingleAgentCacheScene, ACutOrDamagedRecordIsReportedAndMovesNoJoint) {
  writeCrowdFrames(3);
  // Frame 3's file keeps its length but its first root custom count says 5 million: the frame
  // buffer cannot hold it. Float 15 of the file: count, cloth count, agent scale, six transform
  // and six root values.
  const std::string third = throng::cacheFileOf(settings_, 3, "mmc");
  std::vector<float> values = cachetest::readFloats(third);
  ASSERT_EQ(values[15], 0.0f);
  values[15] = 5.0e6f;
  cachetest::writeFloats(third, values);

  throng::SingleAgentCacheList list = listOf(3);
  load(agents_[0], &list);
  poseAgent(agents_[0], -1.0f);
  const AgentCacheImage before = imageOf(0);
  mel("setAttr crowdBrain.singleCacheId 0;");
  mhost::clearLog();
  goTo(3);
  expectSamePose(imageOf(0), before);
  EXPECT_EQ(errors(), (cachetest::Lines{std::string(throng::kSingleFrameError) + "2 of " +
                                        MFnDependencyNode(agents_[0]).name().asChar() +
                                        " is cut short or damaged"}));

  // A first file cut inside the agent's record: nothing is measured, the offset stays and the
  // error names the file.
  const std::string firstFile = throng::cacheFileOf(settings_, 1, "mmc");
  values = cachetest::readFloats(firstFile);
  values.resize(10);
  cachetest::writeFloats(firstFile, values);
  mhost::clearLog();
  throng::SingleAgentCacheList cut = listOf(3);
  load(agents_[0], &cut);
  EXPECT_EQ(cut.offset, 4);
  EXPECT_EQ(errors(), (cachetest::Lines{throng::kSingleRecordError + firstFile}));
  mhost::clearLog();
  goTo(2);
  expectSamePose(imageOf(0), before);
  EXPECT_EQ(errors(), cachetest::Lines());
}

}  // namespace
