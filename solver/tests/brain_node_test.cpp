// The brain node: its attributes as documented (written out here, not taken from the code), and
// its frame logic on the time sequences a user makes: stepping, jumping, going back to the start,
// pausing, single-agent cache mode and cache playback. The brain is visited as the frame driver
// visits it (`inTime` set, `outTime` read) at the host's time; its break, reset and end-of-break
// messages reach a recording post node, and each solver step prints "step N" from the scene's
// pre-frame hook, so one trace shows both in order. The scene has an agent type but no agent, so
// a step ends after that hook (its solved-frame hook would print "solved").

#include "core/AttributeTable.h"
#include "core/GlobalNode.h"
#include "core/Mailboxes.h"
#include "solver/SolverStep.h"

#include <maya/MAnimControl.h>
#include <maya/MTime.h>

#include "SolverFixture.h"

#include <optional>
#include <sstream>

namespace {

using namespace throng;
using namespace solvertest;
using T = AttrType;

const AttrRow kBrainRows[] = {
    {"inTime", "it", T::Time, 0},
    {"startTime", "stt", T::Time, 1, kKeyable},
    {"startCTime", "stct", T::Short, 1},
    {"lastTime", "lt", T::Time, 0},
    {"outTime", "ot", T::Time, 0},
    {"pause", "p", T::Bool, 0, kNotStored | kKeyable},
    {"differCTime", "dfct", T::Bool, 0},
    {"tbbEnable", "tbben", T::Bool, 1},
    {"singleCacheId", "scid", T::Short, -1, kNotStored},
    {"charId", "chrid", T::Short, -1, kNotStored},
    {"enableChar", "enChr", T::Bool, 0, kNotStored},
    {"driveMidRig", "drMRig", T::Bool, 0, kNotStored},
    {"agentTypeFeedback", "attpfb", T::Short, 0, kNotStored},
    {"recordClean", "recCln", T::Bool, 0, kNotStored},
};

bool gCacheAnswer = false;

bool printingCachePlayer(HrdBrain&) {
  const int frame = static_cast<int>(MAnimControl::currentTime().as(MTime::uiUnit()));
  mhost::logMessage(mhost::MessageKind::Print, "cache " + std::to_string(frame) + "\n");
  return gCacheAnswer;
}

class Brain : public SolverTest {
 protected:
  void SetUp() override {
    SolverTest::SetUp();
    gCacheAnswer = false;
    // An agent type but no agent: a step runs its pre-frame hook and ends there, so the
    // solved-frame hook never prints.
    buildTypes({"walker"});
    mel("setAttr throngGlobal.boolMaster[5] 1;\n"
        "setAttr -type \"string\" throngGlobal.cmdMaster[5] "
        "\"print (\\\"step \\\" + `currentTime -q` + \\\"\\\\n\\\");\";\n"
        "setAttr -type \"string\" throngGlobal.cmdMaster[6] \"print \\\"solved\\\\n\\\";\";\n"
        "createNode HrdBrain -n brain;\n"
        "createNode HrdBrainPost -n post;\n");
    mhost::clearLog();
  }

  // The frame driver's visit at the host's time `frame`.
  static void visit(int frame) {
    {
      FrameDriverHold hold;
      ASSERT_TRUE(mhost::changeTime(MTime(frame, MTime::uiUnit())));
    }
    plugOf("brain", "inTime").setMTime(MTime(frame, MTime::uiUnit()));
    plugOf("brain", "outTime").asMTime();
  }
  static double timeOf(const char* attribute) { return plugOf("brain", attribute).asMTime().as(MTime::uiUnit()); }
};

TEST_F(Brain, AttributesAsDocumented) {
  EXPECT_TRUE(tableProblems(HrdBrain::attributeTable()).empty());
  EXPECT_EQ(compareWithTable(named("brain"), AttrTable(kBrainRows)), Lines());
  EXPECT_EQ(MFnDependencyNode(named("brain")).typeId().id(), 1140891u);
  const HrdBrain* brain = brainOf("brain");
  EXPECT_TRUE(brain->breakFlag);
  EXPECT_FALSE(brain->startPending);
  EXPECT_TRUE(brain->recompileDecisions);
  EXPECT_EQ(brain->compiledDecisions, nullptr);
}

// One time sequence: words are frames to visit, or switches: "start=N" (startTime), "pause",
// "go" (pause off), "single=N" (singleCacheId), "cache=yes"/"cache=no" (a cache player that
// prints and answers so), "held"/"free" (a LiveStepHold begins or ends: a render export's motion
// sample).
struct Sequence {
  const char* name;
  const char* script;
  Lines trace;
};

const Sequence kSequences[] = {
    {"FirstVisitAfterTheStartDoesNothing", "5 6", {}},
    {"BackToTheStartBreaksOnceResetsAndUnbreaksThenSteps",
     "1 2 3 1 2",
     {"post reset", "post unbreak", "step 2", "step 3", "post break", "post reset", "post unbreak", "step 2"}},
    {"TheStartAgainWhileAResetIsPendingDoesNotResetTwice",
     "1 1",
     {"post reset", "post unbreak", "post break", "post unbreak"}},
    {"TwoFramesForwardBreaksUntilTheStart",
     "1 2 4 5 3 1 2",
     {"post reset", "post unbreak", "step 2", "post break", "post reset", "post unbreak", "step 2"}},
    {"FromTheFrameBeforeTheStartToTheStartStepsThenResets",
     "start=5 3 4 5 6",
     {"post reset", "post unbreak", "post break", "post unbreak", "step 5", "post reset", "post unbreak", "step 6"}},
    {"SingleAgentCacheModeSuspendsTheBrainAndItsTime",
     "1 2 single=0 3 4 single=-1 5 1 2",
     {"post reset", "post unbreak", "step 2", "post break", "post reset", "post unbreak", "step 2"}},
    {"PauseFollowsTheTimeWithoutStepsAndKeepsTryingTheCache",
     "cache=no 1 pause 2 3 go 4 5",
     {"post reset", "post unbreak", "cache 1", "cache 2", "cache 2", "cache 3", "cache 3", "cache 4", "step 4",
      "step 5"}},
    {"FramesFromTheCacheLeaveTheLastTimeSoAFailedOneBreaks",
     "cache=yes 1 2 3 cache=no 4",
     {"post reset", "post unbreak", "cache 1", "cache 2", "cache 3", "cache 4", "post break", "cache 4"}},
    {"HeldTimesNeitherStepNorBreakNorReset",
     "1 2 held 1 3 2 free 3",
     {"post reset", "post unbreak", "step 2", "step 3"}},
    {"HeldTimesShowTheCacheOfTheirFrame",
     "cache=yes 1 2 held 5 2 free 3",
     {"post reset", "post unbreak", "cache 1", "cache 2", "cache 5", "cache 2", "cache 3"}},
};

class BrainSequences : public Brain, public ::testing::WithParamInterface<Sequence> {};

TEST_P(BrainSequences, Trace) {
  std::istringstream words(GetParam().script);
  std::optional<LiveStepHold> held;
  for (std::string word; words >> word;) {
    const size_t eq = word.find('=');
    const std::string key = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
    if (key == "start") {
      plugOf("brain", "startTime").setMTime(MTime(std::stoi(value), MTime::uiUnit()));
    } else if (key == "pause" || key == "go") {
      plugOf("brain", "pause").setValue(key == "pause");
    } else if (key == "single") {
      plugOf("brain", "singleCacheId").setValue(static_cast<short>(std::stoi(value)));
    } else if (key == "held") {
      held.emplace();
    } else if (key == "free") {
      held.reset();
    } else if (key == "cache") {
      setAgentCachePlayer(printingCachePlayer);
      gCacheAnswer = value == "yes";
    } else {
      visit(std::stoi(word));
    }
  }
  EXPECT_EQ(prints(), GetParam().trace);
}

INSTANTIATE_TEST_SUITE_P(TimeSequences, BrainSequences, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<Sequence>& info) { return info.param.name; });

TEST_F(Brain, TheTimesItKeeps) {
  visit(5);
  EXPECT_EQ(timeOf("lastTime"), 5.0) << "a first visit records the time, even in break state";
  EXPECT_EQ(timeOf("outTime"), 0.0);
  visit(1);
  visit(2);
  EXPECT_EQ(timeOf("outTime"), 2.0);
  plugOf("brain", "pause").setValue(true);
  visit(3);
  EXPECT_EQ(timeOf("lastTime"), 3.0);
  EXPECT_EQ(timeOf("outTime"), 3.0) << "paused frames follow the time";
  plugOf("brain", "pause").setValue(false);
  plugOf("brain", "singleCacheId").setValue(static_cast<short>(2));
  visit(4);
  EXPECT_EQ(timeOf("lastTime"), 3.0) << "single-agent cache mode leaves the brain untouched";
  plugOf("brain", "singleCacheId").setValue(static_cast<short>(-1));
  visit(20);
  EXPECT_EQ(timeOf("lastTime"), 20.0);
  EXPECT_EQ(timeOf("outTime"), 3.0) << "a jump keeps the last output";
}

TEST_F(Brain, EveryPostNodeHearsAndTheResetEmptiesTheFilterMemory) {
  mel("createNode HrdBrainPost -n secondPost;");
  HrdBrain* brain = brainOf("brain");
  brain->outputFilterMemory.assign(3, std::vector<float>{0.5f});
  visit(1);
  EXPECT_EQ(prints(), Lines({"post reset", "secondPost reset", "post unbreak", "secondPost unbreak"}));
  EXPECT_TRUE(brain->outputFilterMemory.empty());
}

TEST_F(Brain, ThePlayerMayPutTheBrainInBreak) {
  // A cache file that cannot be opened from frame 2 on: the player sets the break and answers false.
  setAgentCachePlayer([](HrdBrain& brain) {
    if (MAnimControl::currentTime().as(MTime::uiUnit()) >= 2.0) brain.breakFlag = true;
    return false;
  });
  visit(1);
  visit(2);
  visit(3);
  EXPECT_EQ(prints(), Lines({"post reset", "post unbreak", "step 2"}))
      << "the frame goes on as if no cache were enabled; the next ones stay in break";
  EXPECT_TRUE(brainOf("brain")->breakFlag);
}

}  // namespace
