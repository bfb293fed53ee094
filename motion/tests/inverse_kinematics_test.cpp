// Inverse kinematics on a three-bone leg (hip, knee, foot under the pelvis): goals reached,
// unreachable goals, lock zones that pin the foot in world space, goal offsets, skipped chains,
// degenerate directions, and the IK data read from an action node.

#include "motion/InverseKinematics.h"

#include "motion/ActionNode.h"

#include "SkeletonFixtures.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPxTransformationMatrix.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace throng;
using namespace throng::testing;

// Clip bone ids: 0 pelvis, 1 hip, 2 knee, 3 foot.
class LegIK : public ::testing::Test {
 protected:
  // Level 3 means three parent steps from the end bone: foot 3 to knee 2, hip 1 and pelvis 0,
  // which makes the pelvis the base that swings. The values are sampled before setGoal because
  // setGoal builds the base matrix from the pelvis entries in them.
  void SetUp() override {
    skeleton = buildSkeleton(legSpecs());
    ik.parentIds = {-1, 0, 1, 2};
    ik.boneNames = {"pelvis", "hip", "knee", "foot"};
    IkChainData chain;
    chain.name = "foot";
    chain.endBoneId = 3;
    chain.level = 3;
    ik.chains.push_back(chain);
    values = sampledValues();
    setGoal(MVector(1, 4, 2), MVector(0.3, -0.2, 0.5));
  }

  // The frame as the clip sampled it: the skeleton's own pose.
  std::vector<float> sampledValues() const {
    // The result is a flat array of 24 floats, six per bone in clip id order: translation x, y, z,
    // then rotation x, y, z in degrees. Bone id n therefore starts at index 6 * n, which the tests
    // below rely on when they index into values.
    std::vector<float> v;
    for (const char* name : {"pelvis", "hip", "knee", "foot"}) {
      const BoneNode* b = bone(name);
      v.insert(v.end(), b->translate, b->translate + 3);
      v.insert(v.end(), b->rotate, b->rotate + 3);
    }
    return v;
  }
  BoneNode* bone(const std::string& name) const {
    return name == "pelvis" ? skeleton.root.get() : skeleton.findBone(name);
  }
  // Goal and goal rotation (radians) of frame 0, with P = identity and M = the pelvis as sampled.
  void setGoal(const MVector& goal, const MVector& rotation) {
    // Goals are stored per frame, with six floats per chain: position, then rotation in radians.
    // The bone values are in degrees, so the two must not be mixed.
    ik.goals = {{static_cast<float>(goal.x), static_cast<float>(goal.y), static_cast<float>(goal.z),
                 static_cast<float>(rotation.x), static_cast<float>(rotation.y),
                 static_cast<float>(rotation.z)}};
    // A chain takes two matrices per frame, P first and M second. M comes from the current values,
    // so a test that replaces the skeleton must resample before calling this.
    ik.baseMatrices = {{MMatrix(), localMatrix(MVector(values[0], values[1], values[2]),
                                               MVector(values[3], values[4], values[5]))}};
  }
  MVector goal() const { return MVector(ik.goals[0][0], ik.goals[0][1], ik.goals[0][2]); }

  // The foot's matrix in the agent's space composed from the frame values.
  MMatrix footMatrix(const std::vector<float>& v) const {
    MMatrix m;
    // Matrices act on row vectors, so a child's matrix stands to the left of its parent's: foot *
    // knee * hip * pelvis. That is why the ids run downwards. Row 3 of the product is the foot's
    // position; the agent's scale and world matrix are not part of it.
    for (int id = 3; id >= 0; --id) {
      const float* b = &v[6 * static_cast<size_t>(id)];
      m = m * localMatrix(MVector(b[0], b[1], b[2]), MVector(b[3], b[4], b[5]));
    }
    return m;
  }
  // Puts the frame values into the bones, as the pose application does.
  void applyToBones(const std::vector<float>& v) {
    // This order must match the clip ids, since the index of a name selects its block of six
    // values.
    const char* names[4] = {"pelvis", "hip", "knee", "foot"};
    for (size_t id = 0; id < 4; ++id) {
      BoneNode* b = bone(names[id]);
      for (size_t a = 0; a < 3; ++a) {
        b->translate[a] = v[6 * id + a];
        b->rotate[a] = v[6 * id + 3 + a];
      }
    }
  }

  AgentSkeleton skeleton;
  AgentMotionContext agent;
  ActionIkData ik;
  std::vector<float> values;
};

bool allFiniteValues(const std::vector<float>& v) {
  for (float x : v) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

// The goal (1, 4, 2) lies sqrt(1 + 36 + 4), about 6.4, from the pelvis at (0, 10, 0), which is
// within the leg's straight reach of sqrt(65), about 8.06. The solver writes its result into
// values, so the foot is recomposed from them for the check.
TEST_F(LegIK, AReachableGoalIsReachedWithTheGoalsOrientation) {
  solveAgentIK(&skeleton, agent, ik, &values, 0);
  const MMatrix foot = footMatrix(values);
  EXPECT_LT((rowOf(foot, 3) - goal()).length(), 0.01);
  // P is the identity here, so the goal rotation can be compared directly with the foot's rotation
  // rows in the agent's space. MEulerRotation takes radians, as the goal does.
  const MMatrix wanted = MEulerRotation(0.3, -0.2, 0.5).asMatrix();
  for (unsigned r = 0; r < 3; ++r) EXPECT_LT((rowOf(foot, r) - rowOf(wanted, r)).length(), 2e-3) << r;
  EXPECT_EQ(bone("knee")->bendAxis, 1);
  EXPECT_EQ(bone("hip")->parent, skeleton.root.get()) << "parent links made on the way";
}

TEST_F(LegIK, AGoalAtTheSampledReachOnlySwingsTheBaseAndTurnsTheEnd) {
  // The sampled foot turned by 40 degrees about the pelvis' vertical: same distance, other place.
  const MVector sampledFoot = rowOf(footMatrix(values), 3) - MVector(0, 10, 0);
  setGoal(MVector(0, 10, 0) + sampledFoot * rotationY(40), MVector(0.1, 0.2, 0.3));
  const std::vector<float> before = values;
  solveAgentIK(&skeleton, agent, ik, &values, 0);
  // Indices 6 to 17 cover hip and knee. They are compared exactly: with the distance already
  // right, the bend search must not write even a tiny change. The pelvis (0 to 5) and the foot (18
  // to 23) are left out because the swing and the end orientation may alter them.
  for (size_t i = 6; i < 18; ++i)
    EXPECT_EQ(values[i], before[i]) << "hip and knee keep the sampled bend, " << i;
  EXPECT_GT(MVector(values[3], values[4], values[5]).length(), 10.0) << "the pelvis swings";
  EXPECT_LT((rowOf(footMatrix(values), 3) - goal()).length(), 0.01);
}

TEST_F(LegIK, GoalOffsetsOfTheChainsNameMoveTheGoal) {
  // The offset is looked up by the chain's name. "hand" comes first with large vectors, so reading
  // the wrong index would throw the goal far off. The two vectors found for "foot" add up to (0,
  // 0.25, 0.5), which moves the goal from (1, 4, 2) to (1, 4.25, 2.5).
  skeleton.namedVectorNames = {"hand", "foot"};
  skeleton.namedVectorSet = {MVector(9, 9, 9), MVector(0, 0, 0.5)};
  skeleton.namedVectorAdded = {MVector(9, 9, 9), MVector(0, 0.25, 0)};
  solveAgentIK(&skeleton, agent, ik, &values, 0);
  EXPECT_LT((rowOf(footMatrix(values), 3) - (goal() + MVector(0, 0.25, 0.5))).length(), 0.01);
}

TEST_F(LegIK, AnUnreachableGoalStopsAfterSevenShortStepsWithTheLegNearlyStraight) {
  setGoal(MVector(1, -5, 0), MVector(0, 0, 0));
  // bendIKChain is called directly here, so the parent links and bend axes have to be prepared by
  // hand first.
  linkBoneParents(&skeleton);
  BoneNode* chain[3] = {bone("hip"), bone("knee"), bone("foot")};
  assignBendAxes(chain, 3, -1);
  std::vector<ChainEntry> entries;
  for (size_t id = 1; id <= 3; ++id) {
    float* v = &values[6 * id];
    // An entry holds pointers to a bone's six floats, so the bend search edits values in place.
    // The vector must not be resized while the entries are in use. The pelvis has no entry; it
    // enters the search as the base matrix.
    entries.push_back({v, v + 1, v + 2, v + 3, v + 4, v + 5});
  }
  MVector end;
  EXPECT_EQ(bendIKChain(entries.data(), chain, 3, ik.baseMatrices[0][1], goal(), &end), kMaxShortSteps);
  EXPECT_LT(std::fabs(values[6 * 2 + 3]), 0.5f) << "knee";

  // The direct call above has already bent the leg, so the full solve starts again from a fresh
  // sample.
  values = sampledValues();
  solveAgentIK(&skeleton, agent, ik, &values, 0);
  ASSERT_TRUE(allFiniteValues(values));
  const MVector pelvis(0, 10, 0);
  const MVector reached = rowOf(footMatrix(values), 3) - pelvis;
  // MVector::angle returns radians; the factor converts them to degrees for the tolerance of 0.1.
  EXPECT_LT(reached.angle(goal() - pelvis) * 57.2958, 0.1) << "swung towards the goal";
  // The goal is sqrt(1 + 15 * 15), about 15.03, from the pelvis, while the leg ends at about 8.06.
  // The solver stretches the leg towards the goal by straightening it and does not lengthen any
  // bone.
  EXPECT_NEAR(reached.length(), std::sqrt(65.0), 0.01);
}

TEST_F(LegIK, TheBendSearchNeverTakesMoreThanItsStepLimit) {
  // A one-bone chain has nothing to bend: reaching too far it runs the search to its end, falling
  // short it ends after the short steps.
  BoneNode* foot = bone("foot");
  // The base is the identity and the lone bone sits at (0, -4, 0), so its reach stays 4 whatever
  // the search tries. Goals at distance 1, 9 and 4 then give the too far, too short and exact
  // outcomes.
  float v[6] = {0, -4, 0, 0, 0, 0};
  const ChainEntry entry{v, v + 1, v + 2, v + 3, v + 4, v + 5};
  MVector end;
  EXPECT_EQ(bendIKChain(&entry, &foot, 1, MMatrix(), MVector(0, -1, 0), &end), kMaxBendSteps);
  EXPECT_EQ(bendIKChain(&entry, &foot, 1, MMatrix(), MVector(0, -9, 0), &end), kMaxShortSteps);
  EXPECT_EQ(bendIKChain(&entry, &foot, 1, MMatrix(), MVector(0, -4, 0), &end), 0) << "already there";
}

TEST_F(LegIK, LockWeightOneKeepsTheFootFixedInWorldWhileTheAgentMoves) {
  IkChainData& chain = ik.chains[0];
  // Zones are start and end frame pairs: 5 to 20, 30 to 40, then a zero pair that ends the list.
  // The single weight belongs to the first zone.
  chain.lockZones = {5, 20, 30, 40, 0, 0};
  chain.lockWeights = {1.0f};
  agent.agentScale = 1.2f;
  agent.worldMatrix = rotationY(10) * translation(3, 0, -2);
  // The stored matrix is kept equal to the agent's world matrix here and in the loop below, so
  // that both describe the same placement of the agent.
  skeleton.storedAgentMatrix = agent.worldMatrix;
  agent.currentFrame = 6;
  // First frame of the zone: the foot is where the pose put it.
  solveAgentIK(&skeleton, agent, ik, &values, 0);
  // boneWorldTransform is given the skeleton, not the frame values, so the solved values must be
  // copied into the bones before the foot is measured.
  applyToBones(values);
  MTransformationMatrix held;
  ASSERT_TRUE(boneWorldTransform(skeleton, agent, *bone("foot"), &held, false, false));
  // The held matrix is filed under the bone's name, and its presence shows that the zone has been
  // entered.
  EXPECT_EQ(skeleton.cachedMatrixNames, std::vector<std::string>{"foot"});

  // The agent walks on and turns; the clip's goal has not changed.
  for (const MMatrix& moved :
       {rotationY(14) * translation(3.2, 0, -1.5), rotationY(4) * translation(2.8, -0.2, -1.6)}) {
    agent.worldMatrix = moved;
    skeleton.storedAgentMatrix = moved;
    // The loop runs at frames 7 and 8, both inside the first zone. The frame argument of
    // solveAgentIK stays 0 because the fixture has goals for a single frame; the zones are tested
    // against currentFrame instead.
    agent.currentFrame += 1;
    // The solve overwrites values, so each new frame begins with the clip's pose again, as
    // playback would.
    values = sampledValues();
    solveAgentIK(&skeleton, agent, ik, &values, 0);
    applyToBones(values);
    MTransformationMatrix now;
    ASSERT_TRUE(boneWorldTransform(skeleton, agent, *bone("foot"), &now, false, false));
    EXPECT_LT((now.getTranslation(MSpace::kTransform) - held.getTranslation(MSpace::kTransform)).length(),
              0.02);
    for (unsigned r = 0; r < 3; ++r)
      EXPECT_LT((rowOf(now.asMatrix(), r) - rowOf(held.asMatrix(), r)).length(), 5e-3) << r;
  }

  // Outside every zone the goal is the clip's again and the held matrix is dropped.
  agent.currentFrame = 25;
  values = sampledValues();
  solveAgentIK(&skeleton, agent, ik, &values, 0);
  EXPECT_TRUE(skeleton.cachedMatrixNames.empty());
  EXPECT_LT((rowOf(footMatrix(values), 3) - goal()).length(), 0.01);
}

TEST_F(LegIK, LockWeightZeroLeavesTheGoalAsRecorded) {
  agent.currentFrame = 7;
  MVector g(1, 2, 3), q(0.1, 0.2, 0.3);
  // The goal and its rotation are passed by pointer and changed in place. Frame 7 is inside the
  // zone, so it is the zero weight that leaves them alone.
  lockIKGoal(&skeleton, agent, 0, *bone("foot"), {5, 20}, {0.0f}, &g, &q);
  EXPECT_TRUE(g.isEquivalent(MVector(1, 2, 3), 1e-12));
  EXPECT_TRUE(q.isEquivalent(MVector(0.1, 0.2, 0.3), 1e-9));
  // A zone list ends at the first pair below 0.1; later pairs do not count.
  agent.currentFrame = 50;
  // Frame 50 would lie in 45 to 60, but the pair 0, 0 before it ends the list. Even with weight 1
  // the goal stays, and no held matrix remains.
  lockIKGoal(&skeleton, agent, 0, *bone("foot"), {5, 20, 0, 0, 45, 60}, {1.0f}, &g, &q);
  EXPECT_TRUE(g.isEquivalent(MVector(1, 2, 3), 1e-12));
  EXPECT_TRUE(skeleton.cachedMatrixNames.empty());
}

// One way of spoiling the fixture's valid IK data. The label becomes part of the test's name, so
// it must be unique and contain just letters, digits and underscores. A plain function pointer is
// enough because the lambdas capture nothing.
struct SkipCase {
  const char* label;
  void (*spoil)(ActionIkData*);
};

// WithParamInterface adds the parameter to the existing fixture; TestWithParam would bring in a
// second ::testing::Test base.
class SkippedChain : public LegIK, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkippedChain, LeavesTheFrameAsSampled) {
  GetParam().spoil(&ik);
  const std::vector<float> before = values;
  solveAgentIK(&skeleton, agent, ik, &values, 0);
  // The whole frame is compared exactly, so a chain that is given up halfway must not leave
  // partial changes behind.
  EXPECT_EQ(values, before);
}

// Each case breaks one thing. With an empty name in front, the valid foot chain behind it is not
// solved either. Level 4 walks 3, 2, 1, 0 and then -1, past the root. Parent id 17 is outside the
// four clip bones. Resizing to one matrix keeps P but removes M. A goal at (0, 10, 0) coincides
// with the pelvis and gives no direction to swing towards.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkippedChain,
    ::testing::Values(
        SkipCase{"empty_name_ends_the_list",
                 [](ActionIkData* d) { d->chains.insert(d->chains.begin(), IkChainData()); }},
        SkipCase{"no_end_bone_id", [](ActionIkData* d) { d->chains[0].endBoneId = 0; }},
        SkipCase{"level_zero", [](ActionIkData* d) { d->chains[0].level = 0; }},
        SkipCase{"unknown_bone", [](ActionIkData* d) { d->chains[0].name = "toe"; }},
        SkipCase{"names_disagree", [](ActionIkData* d) { d->boneNames[1] = "thigh"; }},
        SkipCase{"walk_passes_the_root", [](ActionIkData* d) { d->chains[0].level = 4; }},
        SkipCase{"id_outside_the_clip", [](ActionIkData* d) { d->parentIds[3] = 17; }},
        SkipCase{"parent_ids_loop",
                 [](ActionIkData* d) {
                   // Hip and knee name each other as parent, so the walk from the foot goes 3, 2,
                   // 1, 2 and ends on the knee after three steps without meeting the root.
                   d->parentIds = {-1, 2, 1, 2};
                 }},
        SkipCase{"no_goal_for_the_frame", [](ActionIkData* d) { d->goals.clear(); }},
        SkipCase{"no_matrices_for_the_chain", [](ActionIkData* d) { d->baseMatrices[0].resize(1); }},
        SkipCase{"goal_at_the_base", [](ActionIkData* d) { d->goals[0] = {0, 10, 0, 0, 0, 0}; }}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.label); });

TEST(IkSwing, TurnsTheEndsDirectionOntoTheGoalsAboutEitherUpAxis) {
  const MVector origin(1, 2, 3);
  // From the origin the end lies at (0, -6, 2) and the goal at (2, -5, -3). Neither is parallel to
  // Y or Z, so a turn exists for both up axes.
  for (const MVector& up : {MVector(0, 0, 1), MVector(0, 1, 0)}) {
    MMatrix turn;
    ASSERT_TRUE(ikSwingTurn(origin, MVector(1, -4, 5), MVector(3, -3, 0), up, MMatrix(), &turn));
    // Both directions point back to the origin. A rotation that maps one reversed vector to the
    // other also maps the forward ones, so the sign does not matter as long as it is the same for
    // both.
    const MVector a = (origin - MVector(1, -4, 5)).normal();
    const MVector b = (origin - MVector(3, -3, 0)).normal();
    EXPECT_TRUE((a * turn).isEquivalent(b, 1e-9)) << up;
    EXPECT_NEAR(std::fabs(turn.det3x3()), 1.0, 1e-9);
    // The local-space matrix applies last.
    const MMatrix toLocal = rotationY(25);
    MMatrix local;
    ASSERT_TRUE(ikSwingTurn(origin, MVector(1, -4, 5), MVector(3, -3, 0), up, toLocal, &local));
    EXPECT_TRUE((a * local).isEquivalent(b * toLocal, 1e-9));
  }
  // Three inputs give no usable turn: an end at the origin, a goal straight along the up axis, and
  // an end straight along the up axis. The call then returns false and must leave the output
  // matrix as it was.
  MMatrix untouched;
  EXPECT_FALSE(ikSwingTurn(origin, origin, MVector(0, 0, 0), MVector(0, 0, 1), MMatrix(), &untouched));
  EXPECT_FALSE(ikSwingTurn(origin, MVector(1, -4, 5), origin + MVector(0, 0, 2), MVector(0, 0, 1), MMatrix(),
                           &untouched));
  EXPECT_FALSE(ikSwingTurn(origin, origin + MVector(0, -3, 0), MVector(3, -3, 0), MVector(0, 1, 0), MMatrix(),
                           &untouched));
  EXPECT_EQ(untouched, MMatrix());
}

TEST_F(LegIK, AChainAlongWorldZStaysFinite) {
  // The pelvis turned so that the straight leg points down world -Z, the goal straight below it.
  skeleton = buildSkeleton({{"pelvis", -1, MVector(0, 10, 0), MVector(90, 0, 0)},
                            {"hip", 0, MVector(0, 0, 0), MVector(0, 0, 0)},
                            {"knee", 1, MVector(0, -4, 0), MVector(0, 0, 0)},
                            {"foot", 2, MVector(0, -4, 0), MVector(0, 0, 0)}});
  // Resampling comes before setGoal, which reads the new pelvis values for the base matrix.
  values = sampledValues();
  setGoal(MVector(0, 10, -6), MVector(0, 0, 0));
  const std::vector<float> before = values;
  solveAgentIK(&skeleton, agent, ik, &values, 0);
  EXPECT_TRUE(allFiniteValues(values));
  // Beyond being finite, the frame is expected to stay exactly as sampled in this position.
  EXPECT_EQ(values, before);
}

// Passing false asks for the plain plug instead of a networked one, so the tests can reach
// elements of array attributes that hold no value yet.
MPlug plug(const MObject& node, const char* name) {
  return MFnDependencyNode(node).findPlug(name, false);
}

// The IK attributes of a real action node, read into memory.
class ActionIkReader : public ::testing::Test {
 protected:
  // The action node is a custom transform type, so it has to be registered through a plugin before
  // a node can be created. A fresh scene for each test keeps nodes from leaking between tests.
  void SetUp() override {
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("ikReaderTests");
    MFnPlugin fn(plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerTransform(
        HrdAction::typeName, HrdAction::id, HrdAction::creator, HrdAction::initialize,
        [] { return new MPxTransformationMatrix; }, MTypeId(1140874)));
  }
  void TearDown() override {
    // The scene is cleared first so that no action node outlives the plugin that registered its
    // type.
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
  }
  MObject plugin_;
};

TEST_F(ActionIkReader, ReadsChainsGoalsMatricesLocksAndBoneLists) {
  MFnDependencyNode fn;
  const MObject node = fn.create(HrdAction::typeName, "walk_action_1");
  ASSERT_FALSE(node.isNull());
  plug(node, "ikName").elementByLogicalIndex(0).setValue("footL");
  plug(node, "ikName").elementByLogicalIndex(1).setValue("footR");
  // Index 2 is left unset on purpose: the chain list ends at the first empty name, so "hand" is
  // not read and two chains are expected.
  plug(node, "ikName").elementByLogicalIndex(3).setValue("hand");  // after the empty element 2
  plug(node, "ikidl").elementByLogicalIndex(0).setValue(static_cast<short>(3));
  plug(node, "ikidl").elementByLogicalIndex(1).setValue(static_cast<short>(6));
  plug(node, "ikLevel").elementByLogicalIndex(0).setValue(static_cast<short>(3));
  for (unsigned f = 0; f < 2; ++f) {
    MPlug goals = plug(node, "ikDataRoot").elementByLogicalIndex(f).child(0);
    // Twelve floats are two chains of six. The value 10 * f + e encodes its own place, so frame 1,
    // element 7 must read back as 17.
    for (unsigned e = 0; e < 12; ++e) goals.elementByLogicalIndex(e).setValue(static_cast<float>(10 * f + e));
    MPlug matrices = plug(node, "ikSMRoot").elementByLogicalIndex(f).child(0);
    for (unsigned e = 0; e < 4; ++e) {
      MFnMatrixData data;
      // Two chains with two matrices give four elements. The translation (f, e, 1) marks frame and
      // element, so entry (3, 1) of frame 1, element 3 is 3.
      matrices.elementByLogicalIndex(e).setMObject(data.create(translation(f, e, 1)));
    }
  }
  // The lock attributes are indexed by chain at the outer level, unlike goals and matrices, which
  // are indexed by frame. Only element 2 is set here; the reader must fill elements 0 and 1 with
  // zero so that a weight keeps the index of its zone.
  plug(node, "ikLockRoot").elementByLogicalIndex(1).child(0).elementByLogicalIndex(2).setValue(0.75f);
  plug(node, "ikLZoneRoot").elementByLogicalIndex(0).child(0).elementByLogicalIndex(0).setValue(4.0f);
  plug(node, "ikLZoneRoot").elementByLogicalIndex(0).child(0).elementByLogicalIndex(1).setValue(9.0f);
  const std::vector<short> parents = {-1, 0, 1, 2};
  const std::vector<const char*> names = {"pelvis", "hip", "knee", "footL"};
  for (unsigned i = 0; i < 4; ++i) {
    plug(node, "parentIdList").elementByLogicalIndex(i).setValue(parents[i]);
    plug(node, "boneNameList").elementByLogicalIndex(i).setValue(names[i]);
  }

  ActionIkData data;
  ASSERT_TRUE(readActionIkData(node, &data));
  ASSERT_EQ(data.chains.size(), 2u);
  EXPECT_EQ(data.chains[0].name, "footL");
  EXPECT_EQ(data.chains[0].endBoneId, 3);
  EXPECT_EQ(data.chains[0].level, 3);
  EXPECT_EQ(data.chains[1].endBoneId, 6);
  EXPECT_EQ(data.chains[1].level, 2) << "the attribute's default";
  EXPECT_EQ(data.chains[0].lockZones, (std::vector<float>{4, 9}));
  EXPECT_TRUE(data.chains[0].lockWeights.empty());
  EXPECT_EQ(data.chains[1].lockWeights, (std::vector<float>{0, 0, 0.75f}));
  ASSERT_EQ(data.goals.size(), 2u);
  EXPECT_EQ(data.goals[1].size(), 12u);
  EXPECT_EQ(data.goals[1][7], 17.0f);
  ASSERT_EQ(data.baseMatrices.size(), 2u);
  ASSERT_EQ(data.baseMatrices[1].size(), 4u);
  EXPECT_EQ(data.baseMatrices[1][3](3, 1), 3.0);
  EXPECT_EQ(data.parentIds, (std::vector<int>{-1, 0, 1, 2}));
  EXPECT_EQ(data.boneNames, (std::vector<std::string>{"pelvis", "hip", "knee", "footL"}));

  // Given a frame, the reader loads goals and matrices for that frame alone but keeps the outer
  // vectors indexed by frame: entry 0 exists and is empty, and entry 1 holds the data. Chains are
  // read as usual.
  ActionIkData one;
  ASSERT_TRUE(readActionIkData(node, &one, 1));
  ASSERT_EQ(one.goals.size(), 2u);
  EXPECT_TRUE(one.goals[0].empty());
  EXPECT_EQ(one.goals[1], data.goals[1]);
  ASSERT_EQ(one.baseMatrices.size(), 2u);
  EXPECT_EQ(one.baseMatrices[1][3], data.baseMatrices[1][3]);
  EXPECT_EQ(one.chains.size(), 2u);

  // The struct still holds two chains from the first read, so this also checks that a failed read
  // clears old chains instead of leaving them for the caller.
  EXPECT_FALSE(readActionIkData(MObject(), &data));
  EXPECT_TRUE(data.chains.empty());
}

}  // namespace
