// Character cache files: the character drive poses the walker's original rig (or its middle rig)
// from the block of the current frame, and HrdCharCacheCmd answers what the file holds. The file
// is written here float by float from the layout: start frame 10, end frame 11, 36 values a frame
// (agent id, type 0, three joint blocks with 2, 1 and 0 custom values, the cloth tail 0).

#include "cache/tests/CacheSceneFixture.h"

#include "cache/CharCacheCmd.h"
#include "cache/CharacterCache.h"
#include "core/SceneLookups.h"

#include <maya/MAnimControl.h>
#include <maya/MEulerRotation.h>

#include <cmath>

namespace {

using cachetest::Lines;
using cachetest::plugOf;

// Same order as the first nine values of a joint block, so index k names the same channel in the
// file and on the joint.
const char* const kCharJointChannels[9] = {"tx", "ty", "tz", "rx", "ry", "rz", "sx", "sy", "sz"};

// Joint block j of frame f: translate, rotate (degrees), scale, then its custom values.
std::vector<float> charJointBlock(int f, int j) {
  // The base makes translations and custom values differ by frame and joint, so a wrong block
  // shows up. Frame 1, joint 1 has base 110: translate 111, 112, 113, rotate 11, 21, 30, scale 2,
  // 1.5, 2, then count 1 and custom value 160.
  const float base = static_cast<float>(100 * f + 10 * j);
  std::vector<float> block{base + 1, base + 2, base + 3, 10.0f + j, 20.0f + f, 30.0f, 1.0f + j, 1.5f, 2.0f};
  // Counts 2, 1 and 0 give blocks of 12, 11 and 10 values, so a reader must use each count to find
  // the next block.
  const int custom = 2 - j;
  block.push_back(static_cast<float>(custom));
  for (int k = 0; k < custom; ++k) block.push_back(base + 50 + k);
  return block;
}

// 2 leading values, 12 + 11 + 10 for the joints and 1 for the cloth tail make the 36 that the file
// header declares.
std::vector<float> charFrameBlock(int f) {
  std::vector<float> values{3.0f, 0.0f};
  for (int j = 0; j < 3; ++j) {
    const std::vector<float> block = charJointBlock(f, j);
    values.insert(values.end(), block.begin(), block.end());
  }
  values.push_back(0.0f);
  return values;
}

class CharacterCacheScene : public cachetest::CacheScene {
 protected:
  void SetUp() override {
    CacheScene::SetUp();
    smallCrowd(1);
    // The middle rig: two joints with custom attributes of their own.
    mel("group -em -n MiddleRig_walker -p Agent_walker; select -cl; joint -n midA; joint -n midB;"
        "parent midA MiddleRig_walker; addAttr -ln cA -at double midA; addAttr -ln cB -at double midA;"
        "addAttr -ln cC -at double midB; select -cl;");
    // While pause is 1 the tests pose the rig through driveAt; the first test sets it back to 0
    // when a time change is to do the driving.
    mel("setAttr crowdBrain.pause 1; setAttr -type \"string\" throngGlobal.scFolder \"" + folder_ + "\";");
    std::vector<float> file{10.0f, 11.0f, 36.0f};
    // Here f counts blocks from 0: block 0 is frame 10 and block 1 is frame 11.
    for (int f = 0; f < 2; ++f) {
      const std::vector<float> block = charFrameBlock(f);
      ASSERT_EQ(block.size(), 36u);
      file.insert(file.end(), block.begin(), block.end());
    }
    cachetest::writeFloats(this->file("agent3.mcc"), file);
    originals_ = {"hips_ogb_walker", "spine_ogb_walker", "head_ogb_walker"};
    for (const std::string& joint : originals_) ASSERT_FALSE(cachetest::named(joint).isNull()) << joint;
    // The spine's rest rotate order is zxy: its cached rotations are in that order.
    plugOf("spine_ogb_walker", "orgRotateOrder").setValue(short{2});
    // Drops whatever the set-up logged, so the tests can compare whole lists of warnings and
    // errors.
    mhost::clearLog();
  }
  // The time is set before the drive, which takes no frame argument and works from the current
  // one. The agent is always 3, the one whose file the set-up writes.
  void driveAt(double frame) {
    MAnimControl::setCurrentTime(MTime(frame, MTime::uiUnit()));
    throng::driveCharacterFromCache(3, throng::findGlobalNode(), throng::findBrainNode());
  }
  // Nine values per joint, joint after joint. Rotations read through asDouble are in radians,
  // Maya's internal unit, not in degrees as in the file.
  static std::vector<double> channelsOf(const std::vector<std::string>& joints) {
    std::vector<double> values;
    for (const std::string& joint : joints)
      for (const char* channel : kCharJointChannels) values.push_back(plugOf(joint, channel).asDouble());
    return values;
  }
  // The original rig as frame f of the file poses it.
  void expectOriginalRigAt(int f) {
    for (int j = 0; j < 3; ++j) {
      const std::vector<float> block = charJointBlock(f, j);
      // The factor is the rounded 0.01745, not pi/180: 30 degrees becomes 0.5235.
      double r[3] = {block[3] * 0.01745, block[4] * 0.01745, block[5] * 0.01745};
      if (j == 1) {
        // Reordering keeps the orientation but changes the three angles; the joint's channels are
        // expected to hold the xyz ones.
        const MEulerRotation xyz = MEulerRotation(r[0], r[1], r[2], MEulerRotation::kZXY).reorder(MEulerRotation::kXYZ);
        r[0] = xyz.x, r[1] = xyz.y, r[2] = xyz.z;
      }
      const double expected[9] = {block[0], block[1], block[2], r[0], r[1], r[2], block[6], block[7], block[8]};
      for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(plugOf(originals_[static_cast<size_t>(j)], kCharJointChannels[k]).asDouble(), expected[k], 1e-4)
            << originals_[static_cast<size_t>(j)] << "." << kCharJointChannels[k];
    }
  }
  // The texts are joined without a separator, so each newline in an expected string must have been
  // printed by the command itself.
  static std::string printed() {
    std::string text;
    for (const std::string& line : mhost::loggedTexts(mhost::MessageKind::Print)) text += line;
    return text;
  }

  // The order is that of the joint blocks in the file: entry j is posed from block j.
  std::vector<std::string> originals_;
};

TEST_F(CharacterCacheScene, TheDrivePosesTheOriginalRigFromTheFrameAndOnlyInsideTheRange) {
  const std::vector<double> rest = channelsOf(originals_);
  // One frame before the start frame 10: a warning, and every channel stays as it was.
  driveAt(9);
  EXPECT_EQ(warnings(), Lines{"Out of range start frame."});
  EXPECT_EQ(channelsOf(originals_), rest);

  mhost::clearLog();
  driveAt(10);
  expectOriginalRigAt(0);
  EXPECT_EQ(plugOf("crowdBrain", "agentTypeFeedback").asShort(), 0);
  // The middle rig is left alone, custom values are not applied to the original rig.
  EXPECT_EQ(plugOf("midA", "cA").asDouble(), 0.0);

  // Past the end frame 11 the rig keeps the pose of frame 10 instead of being clamped to the last
  // block.
  driveAt(12);
  EXPECT_EQ(warnings(), Lines{"Out of range end frame."});
  expectOriginalRigAt(0);

  // The force update drives the character of `charId` while `enableChar` is on.
  mhost::clearLog();
  mel("setAttr crowdBrain.enableChar 1; setAttr crowdBrain.charId 3; setAttr crowdBrain.pause 0;");
  goTo(11);
  expectOriginalRigAt(1);
  // Frame 10 would pose the rig from block 0, so finding it still in block 1's pose proves that
  // the update for id 4 moved nothing.
  mel("setAttr crowdBrain.charId 4;");
  goTo(10);
  EXPECT_EQ(warnings(), Lines{"May exceed the agent id range."});
  expectOriginalRigAt(1);
  EXPECT_EQ(errors(), Lines());
}

TEST_F(CharacterCacheScene, TheMiddleRigTakesTheBlocksAndTheCustomValuesOnItsOwnAttributes) {
  mel("setAttr crowdBrain.driveMidRig 1;");
  const std::vector<double> rest = channelsOf(originals_);
  driveAt(11);
  // Joint blocks go to the middle rig's joints in order, block 0 to midA and block 1 to midB; the
  // third block has no joint to take it.
  const std::vector<float> a = charJointBlock(1, 0), b = charJointBlock(1, 1);
  EXPECT_NEAR(plugOf("midA", "tx").asDouble(), a[0], 1e-5);
  // The tolerance is tight enough to tell the factors apart: 21 degrees is 0.36645 here but about
  // 0.36652 with pi/180.
  EXPECT_NEAR(plugOf("midA", "ry").asDouble(), a[4] * 0.01745, 1e-5);
  EXPECT_NEAR(plugOf("midB", "sx").asDouble(), b[6], 1e-5);
  EXPECT_NEAR(plugOf("midB", "rx").asDouble(), b[3] * 0.01745, 1e-5);
  // Index 9 holds the count, so custom values start at index 10: cA takes 150, cB 151 and, from
  // block 1, cC 160.
  EXPECT_NEAR(plugOf("midA", "cA").asDouble(), a[10], 1e-5);
  EXPECT_NEAR(plugOf("midA", "cB").asDouble(), a[11], 1e-5);
  EXPECT_NEAR(plugOf("midB", "cC").asDouble(), b[10], 1e-5);
  EXPECT_EQ(channelsOf(originals_), rest);
}

TEST_F(CharacterCacheScene, ACutFileOrAHugeValueCountIsReportedAndMovesNoJoint) {
  const std::vector<float> whole = cachetest::readFloats(file("agent3.mcc"));
  std::vector<float> huge = whole, farStart = whole;
  // A frame size far beyond what the file holds.
  huge[2] = 1.0e9f;
  // This start frame lies below the range of a 32-bit int.
  farStart[0] = -3.0e9f;
  // Fifty values are the header, the whole block of frame 10 and 11 values of frame 11, so the
  // frame driven below is incomplete. The last case ends before the end frame and the value count.
  const std::vector<std::vector<float>> damaged = {
      std::vector<float>(whole.begin(), whole.begin() + 50), huge, farStart, {10.0f}};
  const std::vector<double> rest = channelsOf(originals_);
  for (const std::vector<float>& content : damaged) {
    cachetest::writeFloats(file("agent3.mcc"), content);
    mhost::clearLog();
    driveAt(11);
    EXPECT_EQ(errors(), Lines{throng::kCharCacheDamagedError + file("agent3.mcc")});
    EXPECT_EQ(channelsOf(originals_), rest);
  }
}

TEST_F(CharacterCacheScene, TheQueryCommandAnswersEachOption) {
  EXPECT_EQ(melResult("HrdCharCacheCmd -aid 3 -opt 0;").doubles, (std::vector<double>{10, 11}));
  EXPECT_EQ(melResult("HrdCharCacheCmd -agentId 3 -option 1;").doubles, (std::vector<double>{0}));

  std::vector<double> channels, custom, all;
  for (int f = 0; f < 2; ++f) {
    for (int j = 0; j < 3; ++j) {
      const std::vector<float> block = charJointBlock(f, j);
      channels.insert(channels.end(), block.begin(), block.begin() + 9);
      // Option 4 answers each count with 0.1 added: 2.1, 1.1 and, for the joint without custom
      // values, a lone 0.1. The sum is made in float and then widened, because the lists are
      // compared exactly.
      custom.push_back(static_cast<double>(static_cast<float>(block[9]) + 0.1f));
      custom.insert(custom.end(), block.begin() + 10, block.end());
    }
    const std::vector<float> frame = charFrameBlock(f);
    // Leaves out the agent id, the type and the cloth tail, but keeps the plain counts: 33 values
    // a frame, 66 in all.
    all.insert(all.end(), frame.begin() + 2, frame.end() - 1);
  }
  EXPECT_EQ(melResult("HrdCharCacheCmd -aid 3 -opt 3;").doubles, channels);
  const std::vector<double> answered = melResult("HrdCharCacheCmd -aid 3 -opt 4;").doubles;
  EXPECT_EQ(answered, custom);
  ASSERT_FALSE(answered.empty());
  EXPECT_FLOAT_EQ(static_cast<float>(answered[0]), 2.1f);
  const std::vector<double> values = melResult("HrdCharCacheCmd -aid 3 -opt 5;").doubles;
  EXPECT_EQ(values.size(), 2u * (36 - 3));
  EXPECT_EQ(values, all);

  // Bone names: cut before "_ogb_", and the piece after the namespace.
  mel("namespace -add ns; rename spine_ogb_walker \"ns:Spine_ogb_1\";");
  mhost::clearLog();
  // hips_ogb_walker gives "hips" and ns:Spine_ogb_1 gives "Spine".
  EXPECT_EQ(melResult("HrdCharCacheCmd -aid 3 -opt 2;").strings, (std::vector<std::string>{"hips", "Spine", "head"}));
  EXPECT_EQ(printed(), "Agent_walker\nOriginalAgent_walker\n");

  mhost::clearLog();
  // The help flag takes precedence: option 0 is valid here, yet only the table is printed and no
  // result is returned.
  EXPECT_EQ(melResult("HrdCharCacheCmd -h 1 -aid 3 -opt 0;").kind, mhost::ScriptResult::None);
  std::string help;
  for (const char* line : {"", "*****************************************", "Options Table:",
                           "-opt 0: Get frame range; (result: array of 2 int elements)",
                           "-opt 1: Get agent type id; (result: int", "-opt 2: Get bone names; (result: array of string",
                           "-opt 3: Get bone data; (result: array of float number)",
                           "-opt 4: Get custom data; (result: array of float number)",
                           "-opt 5: Get both bone and custom data; (result: array of float number)",
                           "-----------------------------------------", "Example:", "HrdCharCacheCmd -aid 0 -opt 3",
                           "*****************************************"})
    help += std::string(line) + "\n";
  EXPECT_EQ(printed(), help);

  // An option outside the table gives no result, even though the agent's file exists.
  EXPECT_EQ(melResult("HrdCharCacheCmd -aid 3 -opt 7;").kind, mhost::ScriptResult::None);
  mhost::clearLog();
  EXPECT_EQ(melResult("HrdCharCacheCmd -aid 5;").kind, mhost::ScriptResult::None);
  EXPECT_EQ(errors(), Lines{"No character cache found in " + file("agent5.mcc")});
}

}  // namespace
