// Building an action's in-memory clip from a request, and reading it within its bounds.

#include "motion/ActionClip.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using throng::ActionClipCache;
using throng::ActionClipData;
using Values = std::vector<float>;

// A request of two frames for two bones.
ActionClipData twoBoneRequest() {
  ActionClipData r;
  // The bone count is this index plus one, so 1 stands for two bones.
  r.lastBoneIndex = 1;
  r.frameCount = 2;
  // Six root values per frame, each equal to its own index, so frame 1 starts at the value 6.
  for (int i = 0; i < 12; ++i) r.rootMotion.push_back(static_cast<float>(i));
  // One inner vector per frame, with six channels for each of the two bones. The fill value
  // differs by frame, so a read from the wrong frame shows up.
  r.boneChannels = {Values(12, 1.0f), Values(12, 2.0f)};
  // Three scale values per bone, again one inner vector per frame.
  r.boneScales = {Values(6, 0.5f), Values(6, 0.25f)};
  r.boneNames = {"hips", "spine"};
  r.matchByName = 1;
  return r;
}

struct PaddingCase {
  const char* what;
  // One entry per bone; the entries of the clip's bones add up to the least width of a built
  // frame.
  std::vector<short> counts;
  // One entry per frame, as are the two fields below.
  std::vector<Values> given;
  std::vector<short> taken;  // customFrameCounts
  std::vector<Values> expected;
};

class CustomValuePadding : public ::testing::TestWithParam<PaddingCase> {};

TEST_P(CustomValuePadding, FramesArePaddedToTheSumOfTheCounts) {
  const PaddingCase& c = GetParam();
  ActionClipData request = twoBoneRequest();
  request.customDataCounts = c.counts;
  request.customValues = c.given;
  request.customFrameCounts = c.taken;
  ActionClipCache clip;
  throng::buildActionClip(request, &clip);
  EXPECT_EQ(clip.customValues, c.expected);
}

// In the first case the counts give 2 + 1 = 3. Frame 0 takes one value, 7, and gets two zeros;
// frame 1 takes three and needs none. The tests are named by index because googletest allows no
// spaces in a parameter name, which rules out the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomValuePadding,
    ::testing::Values(
        PaddingCase{"fewer values than the counts add up to",
                    {2, 1},
                    {{7}, {7, 8, 9}},
                    {1, 3},
                    {{7, 0, 0}, {7, 8, 9}}},
        PaddingCase{"more values are all kept", {1, 1}, {{1, 2, 3, 4}, {}}, {4, 0}, {{1, 2, 3, 4}, {0, 0}}},
        PaddingCase{"only the announced number of values is taken",
                    {0, 2},
                    {{5, 6, 7}, {5, 6, 7}},
                    {1, 0},
                    {{5, 0}, {0, 0}}},
        PaddingCase{
            "a count larger than the frame holds takes what is there", {1, 0}, {{4}, {}}, {9, 9}, {{4}, {0}}},
        PaddingCase{"no custom data gives empty frames", {0, 0}, {{}, {}}, {0, 0}, {{}, {}}},
        PaddingCase{"counts beyond the bones are not summed", {1, 0, 5}, {{}, {}}, {0, 0}, {{0}, {0}}}),
    [](const ::testing::TestParamInfo<PaddingCase>& info) { return "case" + std::to_string(info.index); });

TEST(ActionClip, HoldsWhatTheRequestGaveForItsBonesAndFrames) {
  ActionClipCache clip;
  throng::buildActionClip(twoBoneRequest(), &clip);
  EXPECT_TRUE(clip.cached);
  EXPECT_EQ(clip.boneCount(), 2);
  EXPECT_EQ(clip.frameCount, 2);
  // The assertion ends the test on null, before the next line reads through the pointer.
  ASSERT_NE(clip.rootAt(1), nullptr);
  EXPECT_EQ(clip.rootAt(1)[0], 6.0f);
  EXPECT_EQ(clip.channelsAt(1, 1)[5], 2.0f);
  EXPECT_EQ(clip.scaleAt(0, 1)[2], 0.5f);
  EXPECT_EQ(clip.boneNames, (std::vector<std::string>{"hips", "spine"}));
  EXPECT_EQ(clip.matchByName, 1);
}

TEST(ActionClip, AShortRequestIsFilledWithRestValues) {
  ActionClipData request = twoBoneRequest();
  request.frameCount = 3;             // one frame more than the request carries
  // Seven values are bone 0's six channels and the first channel of bone 1, so bone 1 keeps its
  // 1.0 and reads 0 from channel 1 on.
  request.boneChannels[0].resize(7);  // bone 1 nearly missing in frame 0
  request.boneNames.pop_back();
  ActionClipCache clip;
  throng::buildActionClip(request, &clip);
  EXPECT_EQ(clip.channelsAt(0, 1)[0], 1.0f);
  EXPECT_EQ(clip.channelsAt(0, 1)[1], 0.0f);
  EXPECT_EQ(clip.channelsAt(2, 0)[0], 0.0f);
  // A missing scale is filled with 1, while missing channels and root values are filled with 0.
  EXPECT_EQ(clip.scaleAt(2, 1)[0], 1.0f);
  EXPECT_EQ(clip.rootAt(2)[0], 0.0f);
  EXPECT_EQ(clip.boneNames, (std::vector<std::string>{"hips", ""}));
}

TEST(ActionClip, ReadsOutsideTheClipFindNothing) {
  ActionClipCache clip;
  EXPECT_EQ(clip.channelsAt(0, 0), nullptr) << "no clip held";
  throng::buildActionClip(twoBoneRequest(), &clip);
  // The arguments are frame, then bone; with two of each, index 2 is the first one outside.
  EXPECT_EQ(clip.channelsAt(0, 2), nullptr);
  EXPECT_EQ(clip.scaleAt(0, 2), nullptr);
  EXPECT_EQ(clip.channelsAt(2, 0), nullptr);
  EXPECT_EQ(clip.channelsAt(-1, 0), nullptr);
  EXPECT_EQ(clip.rootAt(2), nullptr);
  EXPECT_TRUE(clip.customValuesAt(5).empty());

  // An agent with more bones shares the clip but reads only the clip's bones.
  ActionClipData answer;
  answer.lastBoneIndex = 4;
  EXPECT_EQ(answer.sharedBoneCount(), 0) << "no answer yet";
  throng::answerWithClip(clip, &answer);
  EXPECT_EQ(answer.lastBoneIndex, 4) << "the requester keeps its own bone count";
  // The smaller of the two bone counts: 5 asked for, 2 in the clip. Below, a last index of 0 asks
  // for one bone, which gives 1.
  EXPECT_EQ(answer.sharedBoneCount(), 2);
  answer.lastBoneIndex = 0;
  EXPECT_EQ(answer.sharedBoneCount(), 1);
}

TEST(ActionClip, NegativeCountsBuildAnEmptyClip) {
  ActionClipData request = twoBoneRequest();
  request.frameCount = -3;
  request.lastBoneIndex = -7;
  ActionClipCache clip;
  throng::buildActionClip(request, &clip);
  // A clip without frames or bones still counts as cached; only the flag, not the size, tells it
  // from a cleared one.
  EXPECT_TRUE(clip.cached);
  EXPECT_EQ(clip.boneCount(), 0);
  EXPECT_EQ(clip.frameCount, 0);
  EXPECT_TRUE(clip.rootMotion.empty());
  EXPECT_EQ(clip.channelsAt(0, 0), nullptr);
  clip.clear();
  EXPECT_FALSE(clip.cached);
}

}  // namespace
