// The match command over two agents of two types: the rest pose of the original agents, a rig
// posed like its agent, the fetched pose records worked out by hand (joint and matrix forms), the
// marked bones' positions, and the refusals.

#include "agent/AgentServices.h"
#include "agent/OriginalAgentCmd.h"
#include "agent/RigMatch.h"
#include "agent/tests/AgentCommandPlugin.h"
#include "core/AttributeTable.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "motion/ChannelInterface.h"
#include "motion/tests/SkeletonFixtures.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MVector.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace throng;
using throng::testing::AgentCommandTest;
using throng::testing::BoneSpec;
using Values = std::vector<double>;

// Degrees go into the pose at 0.01745 a degree and come out of a fetch at 57.2958 a radian.
constexpr double kIn = 0.01745;
constexpr double kOut = 57.2958;
const double kQuarterTurn = static_cast<float>(M_PI / 2);  // spine_a's joint orient, stored as a float

MMatrix rotationX(double radians) { return MEulerRotation(radians, 0, 0).asMatrix(); }
MMatrix rotationY(double radians) { return MEulerRotation(0, radians, 0).asMatrix(); }
MMatrix scaling(double x, double y, double z) {
  MMatrix m;
  m(0, 0) = x;
  m(1, 1) = y;
  m(2, 2) = z;
  return m;
}
using throng::testing::translation;

void expectNear(const Values& actual, const Values& expected, const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << " [" << i << "]";
}

void expectMatrixNear(const MMatrix& actual, const MMatrix& expected, const std::string& what) {
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 4; ++c) EXPECT_NEAR(actual(r, c), expected(r, c), 1e-6) << what << " (" << r << ", " << c << ")";
  }
}

// Agent 11 (type 0) stands at (10, 0, 0): hips 9 up and turned 60 degrees about y, the spine 3 up
// and bent 30 degrees about x with two custom values, the thigh aside and stretched along y.
// Agent 12 (type 1) stands at the origin at scale 2 with three bones; its rig has only two joints.
const std::vector<BoneSpec> kWalker = {{"hips", -1, MVector(0, 9, 0), MVector(0, 60, 0)},
                                       {"spine", 0, MVector(0, 3, 0), MVector(30, 0, 0)},
                                       {"thigh", 0, MVector(1, -1, 0), MVector(0, 0, 0)}};
const std::vector<BoneSpec> kRunner = {{"root", -1, MVector(0, 5, 0), MVector(0, 0, 0)},
                                       {"chest", 0, MVector(0, 2, 0), MVector(0, 0, 45)},
                                       {"tail", 0, MVector(0, -1, 1), MVector(0, 0, 0)}};

// The records a fetch of each agent answers, worked out from the poses above.
const Values kWalkerRecord = {
    11, 0,
    // hips: (10, 9, 0) in the world, under an original agent that stands at (0, 0, 5)
    10, 9, -5, 0, 60 * kIn * kOut, 0, 1, 1, 1, 0,
    // spine: the joint's quarter turn about z taken out of its rotation
    0, 3, 0, 30 * kIn * kOut, 0, -kQuarterTurn * kOut, 1, 1, 1, 2, 0.5, 0.25,
    // thigh
    1, -1, 0, 0, 0, 0, 1, 2, 1, 0};
const Values kRunnerRecord = {
    12, 1,
    // root: the agent's scale 2 scales its translation and its size
    0, 10, 0, 0, 0, 0, 2, 2, 2, 0,
    // chest: every joint below the root takes the agent scale too; the tail has no joint
    0, 2, 0, 0, 0, 45 * kIn * kOut, 2, 2, 2, 0};

Values concat(Values a, const Values& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class AgentMatch : public AgentCommandTest {
 protected:
  void SetUp() override {
    AgentCommandTest::SetUp();
    agentCacheServices().matchOriginalAgent = matchOriginalAgent;
    fetchModeFlag = 0;
    fetchNoHeaderFlag = 0;
    fetchAltFormatFlag = 0;
    buildScene();
  }
  void TearDown() override {
    fetchModeFlag = 0;
    AgentCommandTest::TearDown();
  }

  MObject rigGroup(const char* type, short id, const MObject& contents, const MVector& at) {
    const MObject group = dag("HrdAgentGroup", std::string("Agent_") + type, contents);
    plug(group, "tempTypeId").setValue(id);
    const MObject original = dag("transform", std::string("OriginalAgent_") + type, group);
    MFnTransform(original).setTranslation(at, MSpace::kTransform);
    return original;
  }

  MObject agent(unsigned id, short type, const MVector& at, const std::vector<BoneSpec>& bones) {
    const MObject shape = makeAgent(id);
    MFnTransform(MFnDagNode(shape).parent(0)).setTranslation(at, MSpace::kTransform);
    plug(shape, "tempTypeId").setValue(type);
    agentOf(shape).skeleton() = throng::testing::buildSkeleton(bones);
    return shape;
  }

  void buildScene() {
    const MObject contents = dag("transform", "Throng_Contents");
    const MObject originalA = rigGroup("walker", 0, contents, MVector(0, 0, 5));
    rootA_ = dag("joint", "root_a", originalA);
    spineA_ = dag("joint", "spine_a", rootA_);
    plug(spineA_, "jointOrientZ").setValue(M_PI / 2);
    thighA_ = dag("joint", "thigh_a", rootA_);
    const MObject originalB = rigGroup("runner", 1, contents, MVector(0, 0, 0));
    rootB_ = dag("joint", "root_b", originalB);
    dag("joint", "chest_b", rootB_);

    walker_ = agent(11, 0, MVector(10, 0, 0), kWalker);
    agentOf(walker_).skeleton().bones[0]->customData = {0.5f, 0.25f};
    agentOf(walker_).skeleton().bones[1]->scale[1] = 2.0f;
    runner_ = agent(12, 1, MVector(0, 0, 0), kRunner);
    plug(runner_, "agentScale").setValue(2.0f);
    pullPlug(runner_, "_PlaceInitMsg");
  }

  static Values fetched(const std::string& command) {
    const mhost::ScriptResult result = run(command);
    EXPECT_EQ(result.kind, mhost::ScriptResult::DoubleArray) << command;
    return result.doubles;
  }

  // The walker's bone world matrices, composed by hand.
  static MMatrix hipsWorld() { return rotationY(60 * kIn) * translation(10, 9, 0); }
  static MMatrix spineWorld() { return rotationX(30 * kIn) * translation(0, 3, 0) * hipsWorld(); }
  static MMatrix thighWorld() { return scaling(1, 2, 1) * translation(1, -1, 0) * hipsWorld(); }

  MObject rootA_, spineA_, thighA_, rootB_;
  MObject walker_, runner_;
};

TEST_F(AgentMatch, FetchingEveryAgentAnswersTheirRecordsInNodeOrder) {
  expectNear(fetched("HrdAgentMatchCmd -mm 3;"), concat(kWalkerRecord, kRunnerRecord), "mode 3");
  // Fetching poses no joint.
  EXPECT_EQ(plug(rootA_, "translateX").asDouble(), 0.0);
}

TEST_F(AgentMatch, TheFetchModeSwitchAddsTheClothTailToTheFirstAgentOnly) {
  fetchModeFlag = 1;
  expectNear(fetched("HrdAgentMatchCmd -mm 3;"), concat(concat(kWalkerRecord, {0}), kRunnerRecord), "with tail");
  EXPECT_EQ(fetchModeFlag, 0);
}

TEST_F(AgentMatch, TheMatrixFormGivesEachPairedBonesWorldMatrixWithoutHeader) {
  Values expected;
  for (const MMatrix& m : {hipsWorld(), spineWorld(), thighWorld()}) {
    for (unsigned r = 0; r < 4; ++r) {
      for (unsigned c = 0; c < 3; ++c) expected.push_back(m(r, c));
    }
  }
  ChannelSwitchScope matrixForm(walker_, kChannelFetchNoHeader);
  run("select -r agent11;");
  expectNear(fetched("HrdAgentMatchCmd -mm 2;"), expected, "matrix form");
}

TEST_F(AgentMatch, TheSelectedAgentOrItsTransformIsFetched) {
  for (const char* selected : {"agent11", "agentShape11"}) {
    run(std::string("select -r ") + selected + " agent12;");
    expectNear(fetched("HrdAgentMatchCmd -matchMode 2;"), kWalkerRecord, selected);
    expectNear(fetched("HrdAgentMatchCmd -mm 4;"), kWalkerRecord, selected);
  }
  EXPECT_TRUE(errors().empty());
}

TEST_F(AgentMatch, MatchingPosesTheFirstSelectedAgentsRigWhereItsBonesAre) {
  run("select -r agent11 agent12;");
  run("HrdAgentMatchCmd -mm 1;");
  expectMatrixNear(worldMatrix(rootA_), hipsWorld(), "root_a");
  expectMatrixNear(worldMatrix(spineA_), spineWorld(), "spine_a");
  expectMatrixNear(worldMatrix(thighA_), thighWorld(), "thigh_a");
  // The joint orient stays; the second selected agent's rig is not touched.
  EXPECT_DOUBLE_EQ(plug(spineA_, "jointOrientZ").asDouble(), M_PI / 2);
  EXPECT_EQ(plug(rootB_, "translateY").asDouble(), 0.0);
}

TEST_F(AgentMatch, TheRestPoseComesBackFromTheOriginalValuesAndTheClothScriptRuns) {
  ASSERT_TRUE(addDynamicAttributes(rootA_, originalBoneAttributes(), nullptr));
  plug(rootA_, "orgTranslate").child(1).setValue(9.5f);
  plug(rootA_, "orgScale").child(0).setValue(1.5f);
  plug(rootA_, "orgScale").child(1).setValue(1.0f);
  plug(rootA_, "orgScale").child(2).setValue(1.0f);
  plug(rootA_, "jointOrientY").setValue(0.25);
  run("select -r agent11; HrdAgentMatchCmd -mm 1;");
  // root_b has no rest pose of its own: a joint without `orgTranslateX` is left as it is.
  plug(rootB_, "rotateX").setValue(0.5);

  run("HrdAgentMatchCmd;");
  const double expected[] = {0, 9.5, 0, 0, 0, 0, 1.5, 1, 1};
  const char* names[] = {"translateX", "translateY", "translateZ", "rotateX", "rotateY",
                         "rotateZ",    "scaleX",     "scaleY",     "scaleZ"};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(plug(rootA_, names[i]).asDouble(), expected[i], 1e-7) << names[i];
  EXPECT_DOUBLE_EQ(plug(rootA_, "jointOrientY").asDouble(), 0.25);
  EXPECT_DOUBLE_EQ(plug(rootB_, "rotateX").asDouble(), 0.5);
  EXPECT_EQ(mhost::pythonTexts(), (std::vector<std::string>{"HrdReturnClothPoints()"}));
  EXPECT_EQ(run("HrdAgentMatchCmd -mm 0;").kind, mhost::ScriptResult::None);

  // A joint with `orgTranslateX` alone takes that one value; its other channels stay.
  plug(rootB_, "translateY").setValue(4.0);
  plug(rootB_, "scaleX").setValue(2.0);
  run("addAttr -ln orgTranslateX -at \"float\" root_b; setAttr root_b.orgTranslateX 3; HrdAgentMatchCmd -mm 0;");
  EXPECT_EQ(plug(rootB_, "translateX").asDouble(), 3.0);
  EXPECT_EQ(plug(rootB_, "translateY").asDouble(), 4.0);
  EXPECT_EQ(plug(rootB_, "scaleX").asDouble(), 2.0);
  EXPECT_EQ(plug(rootB_, "scaleY").asDouble(), 1.0);
  EXPECT_EQ(plug(rootB_, "rotateX").asDouble(), 0.0);
}

TEST_F(AgentMatch, MarkedBonesGiveTheirWorldPositionsOrZerosWhileDynamic) {
  agentOf(walker_).skeleton().bones[1]->footMap = 1;  // thigh
  agentOf(runner_).skeleton().bones[0]->footMap = 1;  // chest
  const double c = std::cos(60 * kIn), s = std::sin(60 * kIn);
  // The thigh (1, -1, 0) below hips turned about y; the chest 2 above the root at scale 2.
  expectNear(fetched("HrdAgentMatchCmd -mm 5;"), {1, 10 + c, 8, -s, 1, 0, 14, 0}, "marked");
  agentOf(runner_).physicsTables().wholeBodyDynamic = 1;
  expectNear(fetched("HrdAgentMatchCmd -mm 5;"), {1, 10 + c, 8, -s, 0, 0, 0, 0}, "dynamic");
  agentOf(runner_).physicsTables().wholeBodyDynamic = 0;
  agentOf(walker_).skeleton().bones[1]->footMap = 0;
  agentOf(runner_).skeleton().bones[0]->footMap = 0;
  expectNear(fetched("HrdAgentMatchCmd -mm 5;"), {}, "none marked");
}

struct Refusal {
  const char* selection;  // MEL that sets the selection
  int mode;
  bool error;
  mhost::ScriptResult::Kind result;
};

TEST_F(AgentMatch, WithoutASelectedAgentModesOneAndTwoRefuseFourStaysSilentOthersDoNothing) {
  const Refusal cases[] = {
      {"select -cl;", 1, true, mhost::ScriptResult::None},
      {"select -cl;", 2, true, mhost::ScriptResult::None},
      {"select -cl;", 4, false, mhost::ScriptResult::None},
      {"select -r root_a;", 1, true, mhost::ScriptResult::None},
      {"select -r OriginalAgent_walker;", 2, true, mhost::ScriptResult::None},
      {"select -r agent11;", 7, false, mhost::ScriptResult::None},
      {"select -r agent11;", -1, false, mhost::ScriptResult::None},
  };
  for (const Refusal& c : cases) {
    mhost::clearLog();
    run(c.selection);
    const mhost::ScriptResult result = run("HrdAgentMatchCmd -mm " + std::to_string(c.mode) + ";");
    EXPECT_EQ(result.kind, c.result) << c.selection << " mode " << c.mode;
    EXPECT_EQ(errors(), c.error ? std::vector<std::string>{"Please select an agent firslty."} : std::vector<std::string>{})
        << c.selection << " mode " << c.mode;
  }
  EXPECT_EQ(plug(rootA_, "translateX").asDouble(), 0.0);
}

TEST_F(AgentMatch, ASceneWithoutAgentsFetchesEmptyArrays) {
  run("delete agent11 agent12;");
  for (int mode : {3, 5}) expectNear(fetched("HrdAgentMatchCmd -mm " + std::to_string(mode) + ";"), {}, "empty");
}

}  // namespace
