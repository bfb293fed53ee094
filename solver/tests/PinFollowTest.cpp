// Pins and follows on real agents: texture pins through the world placement of mesh and agent,
// and the formation and particle follows as the output phase routes their words.

#include "solver/OutputApplication.h"
#include "solver/OutputInterpreter.h"
#include "solver/PinFollowOutputs.h"

#include "solver/tests/OutputFixture.h"

#include <maya/MFnMesh.h>
#include <maya/MPoint.h>

namespace outputtest {
namespace {

using namespace throng;

class PinFollow : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    context.allocateTypeTables(1);
  }
  // The agent's fired words, applied as the output phase does.
  void fire(size_t agentIndex, const std::vector<std::pair<const char*, float>>& words) {
    AgentSenseCache cache;
    for (const auto& w : words) cache.fired.append(w.first, w.second, 1.0f, 0);
    AgentActionState state;
    FollowChoice follow;
    applyAgentOutputs(&context, agentIndex, 0, &cache, &state, true, false, &follow);
  }
  static float2* uvAt(const MObject& mesh, const MPoint& at, float2* uv) {
    MFnMesh(mesh).getUVAtPoint(at, *uv, MSpace::kObject);
    return uv;
  }
  const AgentUvPin& pin(size_t i) { return agent(i)->channelRecords().uvPin; }
};

TEST_F(PinFollow, APinIsTakenWhereTheAgentStandsInTheWorldOverAMovedMesh) {
  mel("polyPlane -w 4 -h 4 -sx 2 -sy 2 -n ground; setAttr ground.translate 10 0 0;"
      "group -em -n squad; setAttr squad.translate 12 0 0;");
  const MObject mesh = named("groundShape");
  // At (-1, 0, 0.5) in the squad: (11, 0, 0.5) in the world, (1, 0, 0.5) in the mesh's own space.
  const size_t a = addAgent("walker", MVector(-1, 0, 0.5), 0.0, 1, named("squad"));
  applyOutputCommand(&context, a, "uvpin:groundShape", 0.96f, 0, 0, -1.0f);
  ASSERT_EQ(pin(a).pinned, 1);
  EXPECT_EQ(pin(a).mesh, mesh);
  float2 here, ahead;
  uvAt(mesh, MPoint(1, 0, 0.5), &here);
  uvAt(mesh, MPoint(1, 0, 0.6), &ahead);
  EXPECT_FLOAT_EQ(pin(a).values[0], here[0]);
  EXPECT_FLOAT_EQ(pin(a).values[1], here[1]);
  EXPECT_FLOAT_EQ(pin(a).values[2], ahead[0]);
  EXPECT_FLOAT_EQ(pin(a).values[3], ahead[1]);
  EXPECT_NE(pin(a).values[1], pin(a).values[3]);
}

TEST_F(PinFollow, OnlyAStrongEnoughWordOnAMeshShapePins) {
  mel("polyPlane -w 4 -h 4 -n ground;");
  const size_t a = addAgent("walker", MVector(0, 0, 0));
  fire(a, {{"uvpin:groundShape", 0.6f}, {"uvpin:other", 0.9f}});
  EXPECT_EQ(pin(a).pinned, 0);        // the 0.9 word is chosen, and 0.9 does not reach 0.95
  fire(a, {{"uvpin:ground", 1.0f}});  // the transform, not the mesh
  EXPECT_EQ(pin(a).pinned, 0);
  fire(a, {{"uvpin:0", 1.0f}});
  applyOutputCommand(&context, a, "uvpin:0", 1.0f, 0, 0, -1.0f);
  EXPECT_EQ(pin(a).pinned, 0);
  fire(a, {{"uvpin:other", 0.7f}, {"uvpin:groundShape", 0.97f}});
  EXPECT_EQ(pin(a).pinned, 1);
}

TEST_F(PinFollow, ATypesDefaultPinWordLeftOverPinsAsTheInterpretersWordAfterAnAgentFiredIt) {
  mel("polyPlane -w 4 -h 4 -n ground;");
  context.defaultOutputNames[0].append("uvpin:groundShape");
  context.defaultOutputValues[0].append(0.96f);
  context.defaultOutputTypes[0].append(0);
  context.defaultDefuzzTypes[0].append(0);
  const size_t a = addAgent("walker", MVector(0, 0, 0));
  const size_t b = addAgent("walker", MVector(0.5, 0, 0));
  fire(a, {{"uvpin:groundShape", 0.97f}});  // fired: the output phase's own pins
  EXPECT_EQ(pin(a).pinned, 1);
  fire(b, {});  // the same word as a leftover default goes to the interpreter
  EXPECT_EQ(pin(b).pinned, 1);
  EXPECT_EQ(pin(b).mesh, named("groundShape"));
}

class FormationFollow : public PinFollow {
 protected:
  void SetUp() override {
    PinFollow::SetUp();
    const MObject formation = MFnDagNode().create("transform", "formation");
    context.formationNodes.append(formation);
    context.formationTargets.push_back(MFloatPointArray());
    context.formationTargets.back().append(MFloatPoint(-5, 0, -5));
    context.formationTargets.back().append(MFloatPoint(8, 0, 4));
    a = addAgent("walker", MVector(0, 0, 0));
    agent(a)->origin().formationUsed = 1;
    agent(a)->origin().formation = formation;
    agent(a)->origin().formationPointIndex = 1;
  }
  size_t a = 0;
};

TEST_F(FormationFollow, FollowingHalvesTheDistanceAtHalfAndJumpsFromOne) {
  fire(a, {{"ftp.follow", 0.5f}});
  EXPECT_TRUE(translation(a).isEquivalent(MVector(4, 0, 2), 1e-6));
  fire(a, {{"ftp.follow.t", 0.5f}, {"ftp.follow", 0.2f}});  // the largest value counts
  EXPECT_TRUE(translation(a).isEquivalent(MVector(6, 0, 3), 1e-6));
  fire(a, {{"ftp.follow", 0.005f}});
  EXPECT_TRUE(translation(a).isEquivalent(MVector(6, 0, 3), 1e-6));
  fire(a, {{"ftp.follow", 1.2f}});
  EXPECT_TRUE(translation(a).isEquivalent(MVector(8, 0, 4), 1e-6));
}

TEST_F(FormationFollow, TurningTowardTheTargetBySomeFraction) {
  context.formationTargets.back()[1] = MFloatPoint(0, 0, 10);  // straight ahead
  fire(a, {{"ftp.follow.r", 0.5f}});
  EXPECT_NEAR(heading(a), 0.0, 1e-6);
  context.formationTargets.back()[1] = MFloatPoint(10, 0, 0);  // 90 degrees to the side
  fire(a, {{"ftp.follow.r", 0.5f}});
  EXPECT_NEAR(heading(a), 45.0, 1e-4);
  context.formationTargets.back()[1] = MFloatPoint(0, 10, 0);  // straight up: no frame to turn to
  fire(a, {{"ftp.follow.r", 1.0f}});
  EXPECT_NEAR(heading(a), 45.0, 1e-4);
}

TEST_F(FormationFollow, AnAgentWithoutAFormationOrOutsideItsTargetsStays) {
  agent(a)->origin().formationPointIndex = 2;
  fire(a, {{"ftp.follow", 1.0f}, {"ftp.follow.r", 1.0f}});
  agent(a)->origin() = AgentOrigin();
  fire(a, {{"ftp.follow", 1.0f}, {"ftp.follow.r", 1.0f}, {"follow_p_t", 1.0f}});
  EXPECT_TRUE(translation(a).isEquivalent(MVector(0, 0, 0)));
  EXPECT_NEAR(heading(a), 0.0, 1e-9);
}

TEST_F(PinFollow, FollowingAParticleInThePlaneKeepsTheHeight) {
  const MObject particles = MFnDagNode().create("transform", "particles");
  context.particleShapes.append(particles);
  context.particlePositions.push_back(MVectorArray());
  context.particlePositions.back().append(MVector(6, 9, 8));
  const size_t a = addAgent("walker", MVector(0, 1, 0));
  AgentOrigin& origin = agent(a)->origin();
  origin.particlesUsed = 1;
  origin.particles = particles;
  origin.particleIndex = 0;
  fire(a, {{"follow_p_r(2d)", 1.0f}, {"follow_p_t(2d)", 2.0f}});
  // Turned toward the particle first (atan2(6, 8)), then onto its x and z at its own height.
  EXPECT_NEAR(heading(a), std::atan2(6.0, 8.0) / kDegree, 1e-4);
  EXPECT_TRUE(translation(a).isEquivalent(MVector(6, 1, 8), 1e-6));
  fire(a, {{"follow_p_t", 0.5f}});
  EXPECT_TRUE(translation(a).isEquivalent(MVector(6, 5, 8), 1e-6));
  origin.particleIndex = 1;
  fire(a, {{"follow_p_t", 1.0f}});
  EXPECT_TRUE(translation(a).isEquivalent(MVector(6, 5, 8), 1e-6));
}

}  // namespace
}  // namespace outputtest
