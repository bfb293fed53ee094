// Forward kinematics over hand-built bone trees: compositions against plain matrix products (the
// host's row-vector, pre-transform conventions), leaves, the bone-matrix cache, parent links, and
// bend axes with their signs.

#include "agent/BoneTransforms.h"

#include "motion/tests/SkeletonFixtures.h"

#include <maya/MTransformationMatrix.h>

#include <gtest/gtest.h>

namespace {

using namespace throng;
using namespace throng::testing;

// Checks world matrices, parent links and bend axes against values worked out by hand, so a wrong
// factor order or a lost agent term shows up as a differing element. The BoneWorld tests share one
// posed leg and one agent: SetUp builds them, local() and base() supply the expected factors, and
// worldOf() supplies the actual matrix. The cache test depends on the order of its calls, because
// each one changes what the skeleton has stored. The remaining tests build their own small inputs
// and do not use that fixture.
void expectMatrixNear(const MMatrix& actual, const MMatrix& expected, double tolerance = 1e-9) {
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 4; ++c) EXPECT_NEAR(actual(r, c), expected(r, c), tolerance) << r << "," << c;
  }
}

// Uses EXPECT_TRUE because a gtest ASSERT cannot stand in a function that returns a value. If the
// bone is not found, the test is marked failed but still goes on with whatever the new transform
// holds.
MMatrix worldOf(const AgentSkeleton& skeleton, const AgentMotionContext& agent, const BoneNode& bone,
                bool relative = false, bool stored = false) {
  MTransformationMatrix out;
  EXPECT_TRUE(boneWorldTransform(skeleton, agent, bone, &out, relative, stored));
  return out.asMatrix();
}

// A posed leg with additive channels on the knee, under a moved, turned and scaled agent.
class BoneWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    skeleton = buildSkeleton(legSpecs());
    setPose(skeleton.root.get(), MVector(0.5, 10, -1), MVector(5, 20, -10));
    setPose(skeleton.findBone("hip"), MVector(1, 0, 0), MVector(-15, 0, 25));
    BoneNode* knee = skeleton.findBone("knee");
    // Additive channels 0..2 offset the translation and 3..5 the rotation in degrees. The knee
    // therefore moves 0.25 along x and turns a further 12 about x and -7 about z.
    knee->additive[0] = 0.25f;
    knee->additive[3] = 12.0f;
    knee->additive[5] = -7.0f;
    // Turned first and moved second, so the agent stands at exactly (4, 0, 2). In the other order
    // the position would be turned as well.
    agent.worldMatrix = rotationY(30) * translation(4, 0, 2);
    agent.agentScale = 1.5f;
  }
  // The expected local matrix of a bone, built without the code under test. A name that findBone
  // does not return stands for the root.
  MMatrix local(const char* name) const {
    const BoneNode* b = skeleton.findBone(name);
    if (b == nullptr) b = skeleton.root.get();
    const MVector t(b->translate[0] + b->additive[0], b->translate[1] + b->additive[1],
                    b->translate[2] + b->additive[2]);
    // The additive rotation is a factor of its own, applied before the bone's rotation. Adding the
    // angles together would give another matrix, since turns about different axes do not commute.
    // The additive translation is simply summed.
    MMatrix m = localMatrix(MVector(0, 0, 0), MVector(b->additive[3], b->additive[4], b->additive[5])) *
                localMatrix(t, MVector(b->rotate[0], b->rotate[1], b->rotate[2]));
    return m;
  }
  // The scale comes before the world matrix, so it enlarges the skeleton about the agent's origin
  // and leaves the agent at (4, 0, 2), not at (6, 0, 3).
  MMatrix base() const { return uniformScale(agent.agentScale) * agent.worldMatrix; }

  AgentSkeleton skeleton;
  AgentMotionContext agent;
};

TEST_F(BoneWorld, RootIsTheScaledAgentMatrixComposedWithTheRoot) {
  expectMatrixNear(worldOf(skeleton, agent, *skeleton.root), local("pelvis") * base());
}

// Each expected matrix extends the one above it, with the child's factor on the left. The first
// mismatch therefore points to the bone where the composition goes wrong.
TEST_F(BoneWorld, EveryBoneIsTheProductOfTheLocalMatricesBelowTheAgent) {
  const MMatrix hip = local("hip") * local("pelvis") * base();
  expectMatrixNear(worldOf(skeleton, agent, *skeleton.findBone("hip")), hip);
  const MMatrix knee = local("knee") * hip;
  expectMatrixNear(worldOf(skeleton, agent, *skeleton.findBone("knee")), knee);
  // The foot has no children: it is composed like every other bone.
  expectMatrixNear(worldOf(skeleton, agent, *skeleton.findBone("foot")), local("foot") * knee);
}

TEST_F(BoneWorld, InverseScaleUndoesTheParentsScaleAfterTheTranslation) {
  BoneNode* hip = skeleton.findBone("hip");
  BoneNode* knee = skeleton.findBone("knee");
  for (int i = 0; i < 3; ++i) {
    hip->scale[i] = 2.0f;
    knee->inverseScale[i] = 0.5f;
  }
  // Taken relative to the agent, so that its scale of 1.5 stays out of the row lengths checked
  // below.
  const MMatrix hipWorld = worldOf(skeleton, agent, *hip, true);
  const MMatrix kneeWorld = worldOf(skeleton, agent, *knee, true);
  for (unsigned r = 0; r < 3; ++r) {
    // The first three rows are the bone's axes, and their lengths are its scale: 2 for the hip,
    // and 2 * 0.5 = 1 for the knee.
    EXPECT_NEAR(rowOf(hipWorld, r).length(), 2.0, 1e-9);
    EXPECT_NEAR(rowOf(kneeWorld, r).length(), 1.0, 1e-9);
  }
  // The knee's offset is measured in the scaled hip's space.
  const MVector offset = MVector(0.25, -4, 0) * withoutTranslation(hipWorld);
  // The knee's offset is its rest (0, -4, 0) plus the additive 0.25. The hip doubles it, from
  // about 4.01 to 8.02 units; an inverse scale applied before the translation would leave it at
  // 4.01.
  EXPECT_TRUE((rowOf(kneeWorld, 3) - rowOf(hipWorld, 3)).isEquivalent(offset, 1e-9));
}

TEST_F(BoneWorld, RelativeIgnoresTheAgentsPlaceAndScale) {
  const MMatrix before = worldOf(skeleton, agent, *skeleton.findBone("foot"), true);
  // Place, turn and scale all change, so an agent term left in the relative result would make it
  // differ from the matrix taken before.
  agent.worldMatrix = rotationY(-70) * translation(-3, 1, 8);
  agent.agentScale = 0.5f;
  expectMatrixNear(worldOf(skeleton, agent, *skeleton.findBone("foot"), true), before);
  expectMatrixNear(before, local("foot") * local("knee") * local("hip") * local("pelvis"));
}

// Only the agent's world matrix is replaced by the stored one. The agent's scale of 1.5 still
// applies.
TEST_F(BoneWorld, StoredMatrixReplacesTheNodesMatrix) {
  skeleton.storedAgentMatrix = translation(0, 0, 9);
  const MMatrix stored = worldOf(skeleton, agent, *skeleton.findBone("hip"), false, true);
  expectMatrixNear(stored, local("hip") * local("pelvis") * uniformScale(1.5) * translation(0, 0, 9));
}

TEST_F(BoneWorld, ABoneOutsideTheTreeIsNotFoundAndLeavesTheOutputAlone) {
  BoneNode stranger;
  MTransformationMatrix out;
  // A start value other than identity, so that a reset of the output would be noticed as well as a
  // partial result.
  out.addTranslation(MVector(1, 2, 3), MSpace::kTransform);
  const MMatrix before = out.asMatrix();
  EXPECT_FALSE(boneWorldTransform(skeleton, agent, stranger, &out, false, false));
  expectMatrixNear(out.asMatrix(), before, 0.0);
}

TEST_F(BoneWorld, SiblingLinksThatLoopEndTheWalk) {
  BoneNode* hip = skeleton.findBone("hip");
  // The hip becomes its own next sibling. A search for a bone that is not there has to visit every
  // link, so without a guard it would never return; linking the parents walks the same links.
  hip->nextSibling = hip;
  BoneNode stranger;
  MTransformationMatrix out;
  EXPECT_FALSE(boneWorldTransform(skeleton, agent, stranger, &out, false, false));
  linkBoneParents(&skeleton);
  EXPECT_EQ(hip->parent, skeleton.root.get());
  hip->nextSibling = nullptr;
}

// The cached matrix is built from the stored agent matrix, and a later change to that matrix does
// not refresh it. Callers have to drop a bone before they can get a new value.
TEST_F(BoneWorld, CacheKeepsTheFirstMatrixUntilTheBoneIsDropped) {
  const BoneNode& foot = *skeleton.findBone("foot");
  skeleton.storedAgentMatrix = agent.worldMatrix;
  MMatrix first, again;
  EXPECT_TRUE(cachedBoneWorldMatrix(&skeleton, agent, foot, true, &first));
  // Moves the stored matrix after the foot was cached. A recomputed foot would differ from the
  // first one, so the exact comparison proves that the cache answered.
  skeleton.storedAgentMatrix = translation(50, 0, 0);
  EXPECT_TRUE(cachedBoneWorldMatrix(&skeleton, agent, foot, true, &again));
  expectMatrixNear(again, first, 0.0);
  EXPECT_TRUE(cachedBoneWorldMatrix(&skeleton, agent, *skeleton.findBone("knee"), true, &again));
  ASSERT_EQ(skeleton.cachedMatrixNames, (std::vector<std::string>{"foot", "knee"}));

  // With false the call drops the bone's entry, and no output is needed. Name and matrix must go
  // together, since the two lists run in parallel.
  EXPECT_TRUE(cachedBoneWorldMatrix(&skeleton, agent, foot, false, nullptr));
  EXPECT_EQ(skeleton.cachedMatrixNames, std::vector<std::string>{"knee"});
  EXPECT_EQ(skeleton.cachedMatrices.size(), 1u);
  EXPECT_TRUE(cachedBoneWorldMatrix(&skeleton, agent, foot, true, &again));
  expectMatrixNear(again, worldOf(skeleton, agent, foot, false, true));
}

TEST(BoneParents, LinksAreMadeOnceFromTheChildLinks) {
  // The number in each entry is the index of the parent within this list, with -1 for the root: a1
  // and a2 hang under entry 1, which is a, and b1 under entry 2, which is b.
  AgentSkeleton skeleton = buildSkeleton({{"root", -1, {}, {}},
                                          {"a", 0, {}, {}},
                                          {"b", 0, {}, {}},
                                          {"a1", 1, {}, {}},
                                          {"a2", 1, {}, {}},
                                          {"b1", 2, {}, {}}});
  linkBoneParents(&skeleton);
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"a", "root"}, {"b", "root"}, {"a1", "a"}, {"a2", "a"}, {"b1", "b"}};
  for (const auto& [child, parent] : expected) {
    BoneNode* p = skeleton.findBone(parent);
    EXPECT_EQ(skeleton.findBone(child)->parent, p != nullptr ? p : skeleton.root.get()) << child;
  }
  EXPECT_EQ(skeleton.root->parent, nullptr);
  // Made once: a later call leaves links alone.
  BoneNode* b1 = skeleton.findBone("b1");
  // A link cleared by hand shows whether the second call does any work: linking again would set it
  // back to b.
  b1->parent = nullptr;
  linkBoneParents(&skeleton);
  EXPECT_EQ(b1->parent, nullptr);
}

TEST(ChainTransform, ComposesTranslationThenRotationPerEntryAndCanSkipTheLast) {
  // Each row holds the translation in x, y, z and then the rotation in degrees. The entries point
  // at the single floats.
  float values[2][6] = {{0, 2, 0, 90, 0, 0}, {0, 0, 3, 0, 0, 45}};
  const ChainEntry entries[2] = {
      {&values[0][0], &values[0][1], &values[0][2], &values[0][3], &values[0][4], &values[0][5]},
      {&values[1][0], &values[1][1], &values[1][2], &values[1][3], &values[1][4], &values[1][5]}};
  const MMatrix start = translation(1, 0, 0);
  const MMatrix first = localMatrix(MVector(0, 2, 0), MVector(90, 0, 0));
  const MMatrix second = localMatrix(MVector(0, 0, 3), MVector(0, 0, 45));
  MTransformationMatrix out;
  accumulateChainTransform(entries, 2, false, start, &out);
  expectMatrixNear(out.asMatrix(), second * first * start);
  // The same output is used again without a reset. The result must be first * start alone, so the
  // call replaces what the transform held.
  accumulateChainTransform(entries, 2, true, start, &out);
  expectMatrixNear(out.asMatrix(), first * start);
}

// An expected axis is counted from one and carries a sign: axis 2 gives 3 or -3, which leaves 0 to
// mean no axis.
struct BendCase {
  const char* label;
  MVector jointRest;  // rest rotation of the joint (degrees)
  MVector childRest;  // rest translation of the bone below it
  int axis;           // 0..2, or -1 for automatic
  int expected;
};

class BendAxes : public ::testing::TestWithParam<BendCase> {};

TEST_P(BendAxes, AreFoundWithTheirSigns) {
  const BendCase& c = GetParam();
  AgentSkeleton skeleton = buildSkeleton({{"hip", -1, MVector(0, 10, 0), {}},
                                          {"knee", 0, MVector(0, -4, 0), c.jointRest},
                                          {"foot", 1, c.childRest, {}}},
                                         true);
  BoneNode* chain[2] = {skeleton.findBone("knee"), skeleton.findBone("foot")};
  assignBendAxes(chain, 2, c.axis);
  EXPECT_EQ(chain[0]->bendAxis, c.expected);
  EXPECT_EQ(chain[1]->bendAxis, 0) << "the end bone gets no axis";
  EXPECT_EQ(chain[0]->restRotate[0], static_cast<float>(c.jointRest.x)) << "rest pose untouched";
}

// The sign is positive where a positive turn straightens the limb: from -30 about x it does,
// giving 1, while from 30 it folds further, giving -1. Automatic choice takes the largest rest
// angle, but 170 lies only 10 from a half turn and loses to 30 about z. When y and z tie at 40, x
// is taken despite its 10. A straight limb would fold either way and gets the positive sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, BendAxes,
    ::testing::Values(BendCase{"unfolds_about_x", MVector(-30, 0, 0), MVector(0, -4, 0), -1, 1},
                      BendCase{"folds_about_x", MVector(30, 0, 0), MVector(0, -4, 0), -1, -1},
                      BendCase{"z_dominates_folding", MVector(5, 0, 40), MVector(0, -4, 0), -1, -3},
                      BendCase{"z_dominates", MVector(5, 0, -40), MVector(0, -4, 0), -1, 3},
                      BendCase{"y_dominates", MVector(0, -50, 10), MVector(4, 0, 0), -1, -2},
                      BendCase{"y_ties_z_chooses_x", MVector(10, 40, -40), MVector(0, -4, 0), -1, -1},
                      BendCase{"folded_angle_chooses", MVector(170, 0, 30), MVector(0, -4, 0), -1, 3},
                      BendCase{"straight_limb_is_positive", MVector(0, 0, 0), MVector(0, -4, 0), 1, 2},
                      BendCase{"given_axis", MVector(-30, 0, 0), MVector(0, -4, 0), 2, -3}),
    [](const ::testing::TestParamInfo<BendCase>& info) { return std::string(info.param.label); });

TEST(BendAxesPreset, AJointWithAnAxisKeepsIt) {
  AgentSkeleton skeleton = buildSkeleton(legSpecs(), true);
  // Set before the call, and different from the hip's result of 1, so an overwritten value would
  // show. The hip has no axis yet and is still worked out.
  skeleton.findBone("knee")->bendAxis = -3;
  BoneNode* chain[3] = {skeleton.findBone("hip"), skeleton.findBone("knee"), skeleton.findBone("foot")};
  assignBendAxes(chain, 3, -1);
  EXPECT_EQ(chain[0]->bendAxis, 1);
  EXPECT_EQ(chain[1]->bendAxis, -3);
}

}  // namespace
