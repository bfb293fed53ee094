// Tell and hear between real agents: the teller's record, which neighbour a hearer listens to
// (ahead, not to the side, nearest first, another type), channels and the 1.5-unit age.

#include "solver/OutputInterpreter.h"

#include "motion/ActionNode.h"
#include "solver/tests/OutputFixture.h"

#include <maya/MAnimControl.h>
#include <maya/MTime.h>

namespace outputtest {
namespace {

using namespace throng;

// A hearer of type 1 at the origin facing +z; tellers of type 2 play "clap" heading into "bow".
class TellHear : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    clap = makeAction("clap");
    bow = makeAction("bow");
    hearer = addAgent("hearer", MVector(0, 0, 0), 0.0, 1);
    setTime(10);
  }
  MObject makeAction(const char* name) {
    return MFnDependencyNode().create(HrdAction::typeName, (std::string(name) + "_action_1").c_str());
  }
  static void setTime(double frame) { MAnimControl::setCurrentTime(MTime(frame, MTime::uiUnit())); }
  size_t addTeller(const std::string& name, const MVector& at, int type = 2) {
    const size_t t = addAgent(name, at, 0.0, type);
    agent(t)->playback().currentActionNode = clap;
    agent(t)->playback().nextActionNode = bow;
    agent(t)->playback().actionFrame = 12.5f;
    return t;
  }
  void word(size_t agentIndex, const std::string& w, float value = 1.0f) {
    applyOutputCommand(&context, agentIndex, w, value, 0, 0, 1.0f);
  }
  void listen(const std::string& w = "hear:3", float value = 1.0f) {
    ASSERT_TRUE(sensorfixture::buildNeighbourLists(&context, 30.0f));
    word(hearer, w, value);
  }
  const AgentTellRecord& heard() { return agent(hearer)->tell(); }

  MObject clap, bow;
  size_t hearer = 0;
};

TEST_F(TellHear, ATellerRecordsItsChannelTimeAndActionsFromTheThreshold) {
  const size_t t = addTeller("teller", MVector(0, 0, 10));
  word(t, "tell", 0.79f);
  EXPECT_EQ(agent(t)->tell().tellId, -1);
  EXPECT_TRUE(agent(t)->tell().tellAction.isNull());
  word(t, "tell:3", 0.8f);
  EXPECT_EQ(agent(t)->tell().tellId, 3);
  EXPECT_FLOAT_EQ(agent(t)->tell().tellTime, 10.0f);
  EXPECT_EQ(agent(t)->tell().tellAction, clap);
  EXPECT_EQ(agent(t)->tell().tellTarget, bow);
  for (const auto& w : {std::pair<const char*, int>{"tell:-7", -1}, {"tell:abc", -1}, {"teller", -1}}) {
    word(t, "tell:3");
    word(t, w.first);
    EXPECT_EQ(agent(t)->tell().tellId, w.second) << w.first;
  }
  word(t, "tell:3");
  word(t, "tell:");  // does nothing at all
  EXPECT_EQ(agent(t)->tell().tellId, 3);
}

TEST_F(TellHear, AHearerFallsInWithATellerStraightAhead) {
  const size_t t = addTeller("teller", MVector(0, 0, 10));
  word(t, "tell:3");
  listen();
  EXPECT_EQ(heard().hearer, 1);
  EXPECT_EQ(heard().tellAction, clap);
  EXPECT_EQ(heard().tellTarget, bow);
  EXPECT_FLOAT_EQ(heard().heardFrame, 12.5f);
}

TEST_F(TellHear, TellersToTheSideOrOfTheHearersTypeOrOnTheHearerAreNotHeard) {
  struct Case {
    const char* what;
    MVector at;
    int type;
  };
  const Case cases[] = {
      {"90 degrees to the side", MVector(10, 0, 0), 2},
      {"20 degrees off the forward axis",
       MVector(10 * std::sin(20 * kDegree), 0, 10 * std::cos(20 * kDegree)), 2},
      {"behind", MVector(0, 0, -10), 2},
      {"of the hearer's own type", MVector(0, 0, 10), 1},
      {"on the hearer itself", MVector(0, 3, 0), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    agent(hearer)->tell() = AgentTellRecord();
    const size_t t =
        addTeller(std::string("teller") + std::to_string(context.agentNodes.length()), c.at, c.type);
    word(t, "tell:3");
    listen();
    EXPECT_EQ(heard().hearer, 0);
    // Out of the way for the next case.
    context.agentPositions[static_cast<unsigned>(t)] = MFloatPoint(500.0f + static_cast<float>(t), 0, 0);
  }
  // 14 degrees off is still ahead.
  const size_t t = addTeller("inside", MVector(10 * std::sin(14 * kDegree), 0, 10 * std::cos(14 * kDegree)));
  word(t, "tell:3");
  listen();
  EXPECT_EQ(heard().hearer, 1);
}

TEST_F(TellHear, TheNearestTellerAnswersAndItsChannelDecides) {
  const size_t near = addTeller("near", MVector(0, 0, 5));
  const size_t far = addTeller("far", MVector(0.5, 0, 8));
  word(far, "tell:3");
  word(near, "tell:4");
  listen();
  EXPECT_EQ(heard().hearer, 0);  // the nearer one told on another channel
  word(near, "tell:3");
  agent(far)->playback().actionFrame = 99.0f;
  listen();
  EXPECT_EQ(heard().hearer, 1);
  EXPECT_FLOAT_EQ(heard().heardFrame, 12.5f);
}

TEST_F(TellHear, ATellIsHeardForOneAndAHalfTimeUnits) {
  const size_t t = addTeller("teller", MVector(0, 0, 10));
  word(t, "tell:3");
  for (const auto& at : {std::pair<double, int>{10, 1}, {11, 1}, {12, 0}}) {
    agent(hearer)->tell() = AgentTellRecord();
    setTime(at.first);
    listen();
    EXPECT_EQ(heard().hearer, at.second) << at.first;
  }
}

TEST_F(TellHear, NothingIsHeardWithoutNeighbourListsAValueOf08OrBothToldActions) {
  const size_t t = addTeller("teller", MVector(0, 0, 10));
  word(t, "tell:3");
  word(hearer, "hear:3");  // the step built no neighbour lists
  EXPECT_EQ(heard().hearer, 0);
  listen("hear:3", 0.79f);
  EXPECT_EQ(heard().hearer, 0);
  agent(t)->playback().nextActionNode = MObject();
  word(t, "tell:3");
  listen();
  EXPECT_EQ(heard().hearer, 0);
}

}  // namespace
}  // namespace outputtest
