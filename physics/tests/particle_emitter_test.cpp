// Particles from agents' bones: the emitter's attributes, the particle leaving a bone, and the
// request sent to every agent once per particle shape upstream of the emitter, whose answers
// become particles.

#include "agent/AgentRecords.h"
#include "agent/AgentServices.h"
#include "core/Mailboxes.h"
#include "physics/AgentParticleEmitter.h"
#include "physics/tests/RagdollFixture.h"

#include <maya/MFnParticleSystem.h>
#include <maya/MTransformationMatrix.h>

namespace physicstest {
namespace {

using throng::AttrRow;
using T = throng::AttrType;

// Each row gives an attribute's long name, short name, type and default; the string rows state no
// default. A newly created emitter is compared with this table, so a changed name, type or default
// shows up as a difference.
const AttrRow kExpectedEmitterRows[] = {
    {"particle", "ptcl", T::Bool, 0},    {"actionName", "actN", T::String}, {"actionGroup", "actG", T::String},
    {"boneName", "boneN", T::String},    {"agentTypeId", "aid", T::Short, 0}, {"startFrame", "start", T::Float, 0},
    {"endFrame", "end", T::Float, 0},    {"emitMode", "emitM", T::Short, 0},  {"emitDirX", "edirX", T::Float, 0},
    {"emitDirY", "edirY", T::Float, 0},  {"emitDirZ", "edirZ", T::Float, 1},  {"randDir", "rdir", T::Float, 0},
    {"rate", "rt", T::Float, 1},         {"speed", "espd", T::Float, 10},
};

// The direction is taken in the bone's own axes and isn't normalised: with speed 10, (0, 0, 1)
// gives 10 / 3 = 3.33333 along one axis, while (1, 1, 0) gives that much along both x and y.
TEST(BoneParticles, AParticleLeavesAlongTheBoneAxesAtAThirdOfTheSpeed) {
  struct Case {
    const char* name;
    double turnY;  // radians
    double direction[3];
    MVector velocity;
  };
  // A quarter turn about y carries the bone's z axis onto world x, so the same direction (0, 0, 1)
  // leaves along x in the second case.
  const Case cases[] = {{"defaults", 0.0, {0, 0, 1}, MVector(0, 0, 3.33333)},
                        {"bone turned a quarter", M_PI / 2, {0, 0, 1}, MVector(3.33333, 0, 0)},
                        {"along x and y", 0.0, {1, 1, 0}, MVector(3.33333, 3.33333, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MTransformationMatrix bone;
    const double turn[3] = {0.0, c.turnY, 0.0};
    bone.setRotation(turn, MTransformationMatrix::kXYZ);
    bone.setTranslation(MVector(1, 2, 3), MSpace::kTransform);
    MPoint position;
    MVector velocity;
    throng::boneParticle(bone.asMatrix(), c.direction, 10.0, &position, &velocity);
    EXPECT_EQ(position, MPoint(1, 2, 3));
    // The expected 3.33333 is cut short of 10 / 3 by about 3.3e-6 an axis, which the tolerance of
    // 1e-5 has to cover even when two axes are off.
    EXPECT_NEAR((velocity - c.velocity).length(), 0.0, 1e-5);
  }
}

// Agents whose channel answers are replaced: an agent answers its translation as the bone matrix
// while its name is in `answering`; every request is recorded.
class ParticleEmission : public RagdollScene {
 protected:
  // The services are shared by the whole process, so they are copied before applyChannelData is
  // replaced, and TearDown puts the copy back.
  void SetUp() override {
    RagdollScene::SetUp();
    saved_ = throng::agentMotionServices();
    requests().clear();
    // The replacement captures nothing and reaches the record through the static requests().
    throng::agentMotionServices().applyChannelData = [](HrdAgent* agent, throng::ChannelData* request, float) {
      if (request == nullptr) return;
      // The request is recorded before an answer is appended, so the record shows what the emitter
      // asked.
      requests().push_back(*request);
      MMatrix world;
      const MString name = MFnDependencyNode(agent->thisMObject()).name();
      // Only aShape and cShape append a matrix. Any other agent is still recorded but leaves the
      // request without an answer.
      if (name == "aShape" || name == "cShape") {
        MFnDagNode transform(MFnDagNode(agent->thisMObject()).parent(0));
        request->resultMatrices.append(transform.transformationMatrix());
      }
    };
  }
  // The real services return before the base class takes the scene down, so nothing in that
  // teardown meets the replacement.
  void TearDown() override {
    throng::agentMotionServices() = saved_;
    RagdollScene::TearDown();
  }
  // The list outlives each test, so SetUp has to clear it.
  static std::vector<throng::ChannelData>& requests() {
    static std::vector<throng::ChannelData> recorded;
    return recorded;
  }
  throng::AgentMotionServices saved_;
};

// The values set here all differ from the defaults in the table (speed 4 against 10, endFrame 15
// against 0), so an attribute that was not saved would come back visibly wrong.
TEST_F(ParticleEmission, TheEmitterKeepsItsSettingsThroughASaveAndReopen) {
  mel("createNode HrdAgentParticleEmitter -n dust;");
  EXPECT_EQ(throng::compareWithTable(named("dust"), kExpectedEmitterRows), Lines());
  mel("setAttr -type \"string\" dust.actionName \"run\"; setAttr -type \"string\" dust.boneName \"toe\";"
      "setAttr dust.startFrame 5; setAttr dust.endFrame 15; setAttr dust.emitDirY 0.5; setAttr dust.speed 4;");
  saveAndReopen("dust.ma");
  // A fatal failure inside the helper only leaves the helper, so the test has to stop itself here.
  if (HasFatalFailure()) return;
  EXPECT_EQ(plugOf("dust", "actionName").asString(), MString("run"));
  EXPECT_EQ(plugOf("dust", "boneName").asString(), MString("toe"));
  EXPECT_EQ(plugOf("dust", "startFrame").asFloat(), 5.0f);
  EXPECT_EQ(plugOf("dust", "endFrame").asFloat(), 15.0f);
  EXPECT_EQ(plugOf("dust", "emitDirY").asFloat(), 0.5f);
  EXPECT_EQ(plugOf("dust", "speed").asFloat(), 4.0f);
}

TEST_F(ParticleEmission, EveryParticleShapeUpstreamGetsAParticlePerAnsweringAgent) {
  MObjectArray agents;
  for (const char* name : {"a", "b", "c"}) {
    // The letter sets the place: a stands at x = 0, b at 1 and c at 2, all at z = 5, so a
    // particle's position tells which agent it came from.
    makeAgent(name, chainSpecs(1), MVector(name[0] - 'a', 0, 5));
    agents.append(named(std::string(name) + "Shape"));
  }
  // The two shapes feed different attributes, particle and emitMode, because a shape counts
  // through whichever input it is connected to. The fractional frames show how the range is
  // converted: 10.7 must arrive as 10, where rounding would give 11.
  mel("createNode HrdAgentParticleEmitter -n dust; setAttr -type \"string\" dust.actionName \"walk\";"
      "setAttr -type \"string\" dust.boneName \"foot\"; setAttr dust.startFrame 10.7; setAttr dust.endFrame 20.2;"
      "createNode particle -n puffShape; createNode particle -n cloudShape;"
      "connectAttr puffShape.count dust.particle; connectAttr cloudShape.count dust.emitMode;");
  MObjectArray emitters;
  emitters.append(named("dust"));
  throng::emitAgentParticles(agents, emitters);

  ASSERT_EQ(requests().size(), 6u) << "three agents asked once per particle shape";
  for (const throng::ChannelData& r : requests()) {
    EXPECT_EQ(r.code, 9);
    ASSERT_EQ(r.nameList.length(), 3u);
    EXPECT_EQ(r.nameList[0], MString("walk"));
    EXPECT_EQ(r.nameList[2], MString("foot"));
    EXPECT_EQ(r.valueA, 10.0f);
    EXPECT_EQ(r.valueB, 20.0f);
  }
  for (const char* shape : {"puffShape", "cloudShape"}) {
    SCOPED_TRACE(shape);
    MFnParticleSystem particles(named(shape));
    // Three agents were asked but b gave no matrix, so each shape holds two particles, in the
    // agents' order: a at x = 0, then c at x = 2.
    ASSERT_EQ(particles.count(), 2u);
    MVectorArray positions;
    particles.position(positions);
    EXPECT_EQ(positions[0], MVector(0, 0, 5));
    EXPECT_EQ(positions[1], MVector(2, 0, 5));
  }
}

// Agent a would answer if asked, so an empty record means the emitter sends no request at all when
// no particle shape is upstream.
TEST_F(ParticleEmission, NoParticleShapeNoQuestion) {
  makeAgent("a", chainSpecs(1));
  mel("createNode HrdAgentParticleEmitter -n dust;");
  MObjectArray agents, emitters;
  agents.append(named("aShape"));
  emitters.append(named("dust"));
  throng::emitAgentParticles(agents, emitters);
  EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace physicstest
