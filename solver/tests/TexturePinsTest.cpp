// Texture pins on a square ground mesh of 10 x 10 units whose texture runs along +x (u) and -z (v):
// pinned agents stand where the pins fall and face from the first pin to the second, each agent
// asked for itself, through moved meshes and parents, and with the look-up nudged at a face's edge.

#include "solver/tests/PostStepFixture.h"

#include "agent/AgentRecords.h"
#include "core/Messages.h"
#include "motion/ChannelInterface.h"
#include "solver/TexturePins.h"

#include <maya/MEulerRotation.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MVector.h>

#include <string>

namespace {

using namespace posttest;

class TexturePinsTest : public PostStepTest {
 protected:
  void SetUp() override {
    PostStepTest::SetUp();
    buildCrowd(3, 0);
    MFloatPointArray points;
    for (const float* p : {kCorners[0], kCorners[1], kCorners[2], kCorners[3]}) points.append(MFloatPoint(p[0], p[1], p[2]));
    MIntArray counts, connects;
    counts.append(4);
    for (int i = 0; i < 4; ++i) connects.append(i);
    MFloatArray us, vs;
    for (float u : {0.0f, 1.0f, 1.0f, 0.0f}) us.append(u);
    for (float v : {0.0f, 0.0f, 1.0f, 1.0f}) vs.append(v);
    MStatus status;
    groundTransform_ = MFnMesh().create(4, 1, points, counts, connects, us, vs, MObject::kNullObj, &status);
    ASSERT_TRUE(status);
    ground_ = MFnDagNode(groundTransform_).child(0);
    ASSERT_TRUE(MFnMesh(ground_).assignUVs(counts, connects));
  }

  // Stores a pin in the agent as the "uvpin:" output does (channel code 29).
  void pin(const std::string& agent, float u1, float v1, float u2, float v2) const {
    throng::ChannelData request;
    request.code = throng::kChannelSetUvPin;
    request.objectA = ground_;
    for (float value : {u1, v1, u2, v2}) request.floatListB.append(value);
    request.intList.append(0);
    request.intList.append(0);
    throng::MailboxScope<throng::ChannelData> scope(throng::channelDataMailbox, &request);
    throng::pullPlug(named(agent + "Shape"), "_ChannelDataMsg");
  }

  static MVector translationOf(const std::string& transform) {
    return MFnTransform(named(transform)).getTranslation(MSpace::kTransform);
  }
  static MEulerRotation rotationOf(const std::string& transform) {
    MEulerRotation r;
    MFnTransform(named(transform)).getRotation(r);
    return r;
  }
  static void expectNear(const MVector& actual, const MVector& expected, double tolerance = 1e-5) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
  }

  static constexpr float kCorners[4][3] = {{-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {-5, 0, -5}};
  MObject groundTransform_, ground_;
};

TEST_F(TexturePinsTest, APinOnAFlatGroundStandsTheAgentAtTheFirstPinFacingTheSecond) {
  pin("HrdAgent2", 0.7f, 0.5f, 0.7f, 0.2f);  // (2, 0, 0) towards (2, 0, 3): along +z
  pin("HrdAgent3", 0.7f, 0.5f, 0.9f, 0.5f);  // towards (4, 0, 0): along +x
  const MVector first = translationOf("HrdAgent1");
  throng::applyTexturePins(agentShapes());
  // The first agent holds no pin and stays; the others are pinned all the same.
  expectNear(translationOf("HrdAgent1"), first);
  expectNear(translationOf("HrdAgent2"), MVector(2, 0, 0));
  const MEulerRotation along = rotationOf("HrdAgent2");
  expectNear(MVector(along.x, along.y, along.z), MVector(0, 0, 0));
  expectNear(translationOf("HrdAgent3"), MVector(2, 0, 0));
  const MEulerRotation turned = rotationOf("HrdAgent3");
  expectNear(MVector(turned.x, turned.y, turned.z), MVector(0, 1.5707963, 0));
}

TEST_F(TexturePinsTest, TheFrameStepPinsAndAResetForgetsThePin) {
  pin("HrdAgent1", 0.7f, 0.5f, 0.7f, 0.2f);
  message("_UnBreakMsg");
  pull(2);
  expectNear(translationOf("HrdAgent1"), MVector(2, 0, 0));
  message("_ResetMsg");
  pull(1);
  const MVector home = translationOf("HrdAgent1");
  message("_UnBreakMsg");
  pull(2);
  expectNear(translationOf("HrdAgent1"), home);
}

TEST_F(TexturePinsTest, AMovedMeshAndAParentedAgentArePinnedWhereTheMeshShows) {
  // The ground raised by 3 and turned a quarter about y; the agent under a group moved along x.
  mel("group -em -n holder; setAttr holder.translate 1 0 0; parent HrdAgent1 holder;");
  MFnTransform(groundTransform_).setTranslation(MVector(0, 3, 0), MSpace::kTransform);
  MFnTransform(groundTransform_).setRotation(MEulerRotation(0, 1.5707963, 0));
  pin("HrdAgent1", 0.7f, 0.5f, 0.7f, 0.2f);
  throng::applyTexturePins(agentShapes());
  MDagPath path;
  MDagPath::getAPathTo(named("HrdAgent1"), path);
  const MMatrix world = path.inclusiveMatrix();
  // The mesh's (2, 0, 0) turned to (0, 0, -2) and raised; the facing +z turned to +x.
  expectNear(MVector(world[3][0], world[3][1], world[3][2]), MVector(0, 3, -2));
  expectNear(MVector(world[2][0], world[2][1], world[2][2]), MVector(1, 0, 0));
  expectNear(translationOf("HrdAgent1"), MVector(-1, 3, -2));
}

TEST_F(TexturePinsTest, ALookUpThatMissesTheFaceIsTriedAgainBesideIt) {
  // u just beyond the face's edge: the look-up misses; 0.00001 to the other side it hits.
  pin("HrdAgent1", 1.000005f, 0.5f, 0.7f, 0.2f);
  throng::applyTexturePins(agentShapes());
  const MVector placed = translationOf("HrdAgent1");
  EXPECT_NEAR(placed.x, 4.99995, 2e-5);
  EXPECT_LT(placed.x, 5.0);
  EXPECT_NEAR(placed.z, 0.0, 1e-5);
}

}  // namespace
