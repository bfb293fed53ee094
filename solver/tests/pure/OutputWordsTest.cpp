// The output word grammar: every form of the interpreter's words, the action words, aim, master,
// "attr:" and script words, each as the words' own tables give them.

#include "solver/OutputWords.h"

#include <gtest/gtest.h>

#include <string>

namespace throng {
namespace {

using K = OutputCommandKind;

struct CommandCase {
  const char* word;
  K kind;
  int channel;
  const char* name;
};

TEST(OutputWords, InterpreterWordsReadAsTheirTableSays) {
  const CommandCase cases[] = {
      {"sound.f", K::kSoundFreq, 0, ""},
      {"color", K::kColor, 0, ""},
      {"sound.a", K::kSoundRange, 0, ""},
      {"tx", K::kTranslate, 0, ""},
      {"ty", K::kTranslate, 1, ""},
      {"tz", K::kTranslate, 2, ""},
      {"rx", K::kRotate, 3, ""},
      {"ry", K::kRotate, 4, ""},
      {"rz", K::kRotate, 5, ""},
      {"hp", K::kHp, 0, ""},
      {"hp.set", K::kHpSet, 0, ""},
      {"mp", K::kMp, 0, ""},
      {"mp.set", K::kMpSet, 0, ""},
      {"bv:fear", K::kVariable, 0, "fear"},
      {"bv:", K::kNone, 0, ""},
      {"uvpin:ground", K::kUvPin, 0, "ground"},
      {"uvpin:0", K::kNone, 0, ""},
      {"uvpin:", K::kNone, 0, ""},
      {"bv.set:mood", K::kVariableSet, 0, "mood"},
      {"arm:limit.x", K::kLimitTrace, 0, ""},
      {"vision.mute", K::kMuteVision, 0, ""},
      {"sound.mute", K::kMuteSound, 0, ""},
      {"tell", K::kTell, -1, ""},
      {"tell:3", K::kTell, 3, ""},
      {"teller", K::kTell, -1, ""},
      {"tell:-7", K::kTell, -1, ""},
      {"tell:abc", K::kTell, -1, ""},
      {"tell:40000", K::kTell, -1, ""},  // -25536 as the agent's 16-bit channel
      {"tell:", K::kNone, 0, ""},
      {"hear:3", K::kHear, 3, ""},
      {"hear", K::kHear, -1, ""},
      {"maya.mel:print 1", K::kScript, 0, ""},
      {"dynamics.active", K::kDynamics, 0, ""},
      {"dynamics.active.force", K::kDynamicsForce, 0, ""},
      {"bodyDynamics.active", K::kBodyDynamics, 0, ""},
      {"spine:dynamics.active", K::kBoneDynamics, 0, "spine"},
      {"spine:dynamics.detach", K::kBoneDetach, 0, "spine"},
      {"parent:0", K::kUnparent, 0, ""},
      {"parent:rock", K::kReparent, 0, "rock"},  // reached although it holds ":r"
      {"parent:tree", K::kReparent, 0, "tree"},
      {"parent:", K::kNone, 0, ""},
      {"spine:ry", K::kBoneRotate, 4, "spine"},
      {"spine:rx", K::kBoneRotate, 3, "spine"},
      {"spine:rz", K::kBoneRotate, 5, "spine"},
      {"spine:r", K::kNone, 0, ""},
      {"hand:tx", K::kBoneTranslate, 0, "hand"},
      {"hand:ty", K::kBoneTranslate, 1, "hand"},
      {"hand:tz", K::kBoneTranslate, 2, "hand"},
      {"hand:t", K::kNone, 0, ""},
      {"arm:ik.xOffset", K::kIkOffset, 0, "arm"},
      {"arm:ik.yOffset", K::kIkOffset, 1, "arm"},
      {"arm:ik.zOffset", K::kIkOffset, 2, "arm"},
      {"arm:ik.tx", K::kIkStep, 0, "arm"},
      {"arm:ik.ty", K::kIkStep, 1, "arm"},
      {"arm:ik.tz", K::kIkStep, 2, "arm"},
      {"arm:ik.q", K::kNone, 0, ""},
      {"agentScale", K::kAgentScale, 0, ""},
      {"morph", K::kMorph, 0, ""},
      {"TX", K::kNone, 0, ""},
      {":ry", K::kNone, 0, ""},
      {"", K::kNone, 0, ""},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.word);
    const OutputCommand command = parseOutputCommand(c.word);
    EXPECT_EQ(command.kind, c.kind);
    if (c.kind == K::kNone) continue;
    EXPECT_EQ(command.channel, c.channel);
    EXPECT_EQ(command.name, c.name);
  }
}

// Whether a step's poses may set their bones after the output phase hangs on every word: one that
// reads or writes bones or runs a script must say no.
TEST(OutputWords, OnlyWordsThatTouchNoBonesLetPosesWait) {
  const struct {
    const char* word;
    bool alone;
  } cases[] = {
      {"tx", true}, {"rz", true}, {"color", true}, {"sound.f", true}, {"hp", true}, {"mp.set", true},
      {"bv:fear", true}, {"bv.set:fear", true}, {"vision.mute", true}, {"walk", true}, {"story:chat", true},
      {"idle->walk", true}, {"walk:rate", true}, {">blendGroup:wave", true},
      {"Head:aimX(50)->door", false}, {"uvpin:ground", false}, {"follow_p_t", false}, {"ftp.follow", false},
      {"master.follow", false}, {"attr:Head.blink", false}, {"Head:rx", false}, {"Head:ty", false},
      {"Hand:ik.tx", false}, {"maya.mel:print 1", false}, {"tell:1", false}, {"hear:1", false},
      {"agentScale", false}, {"morph", false}, {"parent:0", false}, {"parent:rock", false},
      {"dynamics.active", false}, {"Head:dynamics.detach", false}, {"run:limit.x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(wordLeavesBonesAlone(c.word), c.alone) << c.word;
}

TEST(OutputWords, TextTestsTellBeginningFromInside) {
  EXPECT_TRUE(wordBegins("tell:3", "tell"));
  EXPECT_FALSE(wordInside("tell:3", "tell"));
  EXPECT_TRUE(wordInside("a:tell", "tell"));
  // Only the first occurrence counts for inside.
  EXPECT_FALSE(wordInside("tell:tell", "tell"));
  std::string piece = "kept";
  EXPECT_FALSE(wordPiece(":x", ":", 1, &piece));
  EXPECT_EQ(piece, "kept");
  EXPECT_TRUE(wordPiece("a::b", ":", 1, &piece));
  EXPECT_EQ(piece, ":b");
}

struct ActionCase {
  const char* word;
  bool direct;
  ActionWordKind kind;
  bool hasName;
  const char* name;
};

TEST(OutputWords, ActionWordsReadAsTheirTableSays) {
  using A = ActionWordKind;
  const ActionCase cases[] = {
      {"idle->walk", false, A::kBlend, true, "walk"},
      {"x->y>blendGroup:b", false, A::kBlendGroup, true, "b"},
      {"Head:aimX(50)->target", false, A::kAim, false, ""},
      {"Head:aimXZ3d->target", false, A::kAim, false, ""},
      {"Spine:aimZX2d->target", false, A::kAim, false, ""},
      {"*:rate", false, A::kGlobalRate, false, ""},
      {"walk:rate", false, A::kActionRate, true, "walk"},
      {"actionGroup:g", false, A::kShellGroup, true, "g"},
      {"actionGroupRand:g", false, A::kShellGroup, true, "g"},
      {"actionGroupSelect:g", false, A::kShellGroupSelect, true, "g"},
      {"actionGroupRate:g", false, A::kShellGroupRate, true, "g"},
      {"actionGroupRate:", false, A::kShellGroupRate, false, ""},
      {"actionGroup:", false, A::kShellGroup, false, ""},
      {"story:chat", false, A::kStory, true, "chat"},
      {"story:", false, A::kStory, false, ""},
      {"walk", false, A::kOther, false, ""},
      // Simple transitions: rates and stories only.
      {"idle->walk", true, A::kOther, false, ""},
      {"actionGroup:g", true, A::kOther, false, ""},
      {"walk:rate", true, A::kActionRate, true, "walk"},
      {"*:rate", true, A::kGlobalRate, false, ""},
      {"story:chat", true, A::kStory, true, "chat"},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(std::string(c.word) + (c.direct ? " direct" : ""));
    const ActionWord word = parseActionWord(c.word, c.direct);
    EXPECT_EQ(word.kind, c.kind);
    EXPECT_EQ(word.hasName, c.hasName);
    if (c.hasName) {
      EXPECT_EQ(word.name, c.name);
    }
  }
}

struct AimCase {
  const char* word;
  const char* bone;
  const char* target;
  float weight;
  int aimAxis, secondAxis, planar;
};

TEST(OutputWords, AimWordsGiveBoneTargetWeightAxesAndPlane) {
  const AimCase cases[] = {
      {"Head:aimX(50)->target", "Head", "target", 0.5f, 0, 1, 1},
      {"Head:aimXZ3d->target", "Head", "target", 1.0f, 0, 2, 0},
      {"Spine:aimZX2d->target", "Spine", "target", 1.0f, 2, 0, 1},
      {"Neck:aimZ->door", "Neck", "door", 1.0f, 2, 1, 1},
      {"Neck:aimY(150)->door", "Neck", "door", 1.0f, 1, 2, 1},
      {"Neck:aimYX(-250)->door", "Neck", "door", -1.0f, 1, 0, 1},
      {"Neck:aim(abc)->door", "Neck", "door", 1.0f, 1, 2, 1},
  };
  for (const AimCase& c : cases) {
    SCOPED_TRACE(c.word);
    const AimWord aim = parseAimWord(c.word);
    ASSERT_TRUE(aim.valid);
    EXPECT_EQ(aim.boneName, c.bone);
    EXPECT_EQ(aim.targetName, c.target);
    EXPECT_FLOAT_EQ(aim.weight, c.weight);
    EXPECT_EQ(aim.aimAxis, c.aimAxis);
    EXPECT_EQ(aim.secondAxis, c.secondAxis);
    EXPECT_EQ(aim.planar, c.planar);
  }
  for (const char* malformed : {"a:b:aimX->t", "Head:aimX", "Head:aimX->t->u", "aimX->t"})
    EXPECT_FALSE(parseAimWord(malformed).valid) << malformed;
}

TEST(OutputWords, MasterWordsNeedTheirBonePiece) {
  const MasterFollowWord plain = parseMasterFollowWord("master.follow");
  EXPECT_TRUE(plain.valid);
  EXPECT_EQ(plain.boneName, "");
  const MasterFollowWord bone = parseMasterFollowWord("master.follow:hips");
  EXPECT_TRUE(bone.valid);
  EXPECT_EQ(bone.boneName, "hips");
  const MasterFollowWord offsets = parseMasterFollowWord("master.follow:hips(1,2,3,4.5,5,-6)");
  EXPECT_TRUE(offsets.valid);
  EXPECT_EQ(offsets.boneName, "hips");
  const float expected[6] = {1, 2, 3, 4.5f, 5, -6};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(offsets.offsets[i], expected[i]);
  const MasterFollowWord shortList = parseMasterFollowWord("master.follow:hips(1,2)");
  EXPECT_TRUE(shortList.valid);
  for (float f : shortList.offsets) EXPECT_EQ(f, 0.0f);
  // Without the piece after ":" nothing is named: dropped rather than read past the pieces.
  for (const char* dropped : {"master.follow(0,0,0,0,0,0)", "master.follow:", "master.followX"})
    EXPECT_FALSE(parseMasterFollowWord(dropped).valid) << dropped;
}

TEST(OutputWords, AttributeWordsNameAnItemOrAScript) {
  const AttributeWord plain = parseAttributeWord("attr:hand.grip");
  EXPECT_TRUE(plain.valid);
  EXPECT_FALSE(plain.scripted);
  EXPECT_EQ(plain.item, "hand.grip");
  const AttributeWord scripted = parseAttributeWord("attr:hand.grip=maya.py:0.5+0.5");
  EXPECT_TRUE(scripted.valid);
  EXPECT_TRUE(scripted.scripted);
  EXPECT_EQ(scripted.item, "hand.grip");
  EXPECT_EQ(scripted.pythonText, "0.5+0.5");
  // The text needs something before its "py:".
  const AttributeWord bare = parseAttributeWord("attr:hand.grip=py:1");
  EXPECT_TRUE(bare.scripted);
  EXPECT_FALSE(bare.valid);
  EXPECT_FALSE(parseAttributeWord("attr:").valid);
}

TEST(OutputWords, ScriptWordsChooseTheirTextByTheValue) {
  std::string text;
  const ScriptWord mel = parseScriptWord("maya.mel:print 1");
  EXPECT_EQ(mel.language, ScriptLanguage::kMel);
  EXPECT_FALSE(scriptTextFor(mel, 0.5f, &text));
  ASSERT_TRUE(scriptTextFor(mel, 0.51f, &text));
  EXPECT_EQ(text, "print 1");

  const ScriptWord substituted = parseScriptWord("maya.py:print(${speed})");
  EXPECT_EQ(substituted.language, ScriptLanguage::kPython);
  EXPECT_TRUE(substituted.substitute);
  EXPECT_EQ(substituted.text, "print(${speed})");

  const ScriptWord two = parseScriptWord("maya.py:x=1??x=2");
  EXPECT_TRUE(two.twoTexts);
  EXPECT_FALSE(two.substitute);
  ASSERT_TRUE(scriptTextFor(two, 0.5f, &text));
  EXPECT_EQ(text, "x=2");
  ASSERT_TRUE(scriptTextFor(two, 0.9f, &text));
  EXPECT_EQ(text, "x=1");

  const ScriptWord twoMel = parseScriptWord("maya.mel:a??b");
  EXPECT_EQ(twoMel.language, ScriptLanguage::kMel);
  EXPECT_EQ(twoMel.otherText, "b");

  // A ".mel" word never falls through to Python; words with neither run nothing.
  for (const char* none : {"maya.other", "maya.mel", "maya.mel.py:x", "maya.py:a??b??c"}) {
    SCOPED_TRACE(none);
    EXPECT_FALSE(scriptTextFor(parseScriptWord(none), 1.0f, &text));
  }
}

}  // namespace
}  // namespace throng
