// Agent cloth: the settings and their limits, the capsule of a bone box, the vertex normals, and
// cloths made on agents of a type that wears them: one per mesh, colliders per colliding body,
// attach points that follow their bone while the agent walks, free points kept out of the
// capsules, and a mesh that cannot be cooked beside one that can.

#include "agent/AgentServices.h"
#include "physics/AgentCloth.h"
#include "physics/tests/RagdollFixture.h"
#include "world/ClothBindingTable.h"

#include <PxPhysicsAPI.h>
#include <maya/MMatrixArray.h>

#include <cmath>

namespace physicstest {
namespace {

// A null MObject stands in for a missing HrdGlobal. The default drag of 0.3 is below the default
// damping of 0.5, so limiting drag by damping leaves it as it is.
TEST(ClothSettingsRead, WithoutASettingsNodeTheDefaultsHold) {
  const throng::ClothSettings s = throng::readClothSettings(MObject());
  EXPECT_FLOAT_EQ(s.density, 1.0f);
  EXPECT_FLOAT_EQ(s.verticalStiffness, 1.0f);
  EXPECT_FLOAT_EQ(s.horizontalStiffness, 1.0f);
  EXPECT_FLOAT_EQ(s.shearStiffness, 0.75f);
  EXPECT_FLOAT_EQ(s.bendStiffness, 0.5f);
  EXPECT_FLOAT_EQ(s.solverFrequency, 120.0f);
  EXPECT_FLOAT_EQ(s.damping, 0.5f);
  EXPECT_FLOAT_EQ(s.drag, 0.3f);
  EXPECT_FLOAT_EQ(s.inertia, 0.3f);
}

// The capsule runs along the longest half extent and takes the middle one as its radius. Half
// extents (0.5, 2, 1) give ends at y = 2 and y = -2 and radius 1. The cube shows that a tie goes
// to x. The end on the positive side of the axis comes first, and the order matters because both
// ends are compared by position.
TEST(ClothCapsules, TheLongestAxisCarriesTheEndsAndTheMiddleOneGivesTheRadius) {
  struct Case {
    const char* name;
    physx::PxVec3 half;
    physx::PxTransform pose;
    physx::PxVec3 endA, endB;
    float radius;
  };
  // A quarter turn about z takes local +y to world -x, so the end (0, 2, 0) becomes (-2, 0, 0)
  // and, moved by 5, lands at (3, 0, 0). The first end is therefore the one with the smaller x
  // here.
  const physx::PxQuat quarterZ(static_cast<float>(M_PI / 2), physx::PxVec3(0, 0, 1));
  const Case cases[] = {
      {"tall box", {0.5f, 2, 1}, physx::PxTransform(), {0, 2, 0}, {0, -2, 0}, 1.0f},
      {"cube", {1, 1, 1}, physx::PxTransform(), {1, 0, 0}, {-1, 0, 0}, 1.0f},
      {"deep box", {1, 0.25f, 3}, physx::PxTransform(), {0, 0, 3}, {0, 0, -3}, 1.0f},
      {"tall box turned and moved", {0.5f, 2, 1}, physx::PxTransform(physx::PxVec3(5, 0, 0), quarterZ),
       {3, 0, 0}, {7, 0, 0}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    physx::PxVec3 a, b;
    float r = 0.0f;
    throng::boxCapsuleEnds(c.half, c.pose, &a, &b, &r);
    EXPECT_NEAR((a - c.endA).magnitude(), 0.0f, 1e-5f);
    EXPECT_NEAR((b - c.endB).magnitude(), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r, c.radius);
  }
}

// The reversed case swaps the last two indices of each triangle, which flips the sign of the cross
// product. Vertices 0 and 2 belong to both triangles, 1 and 3 to one, and each must still come out
// with length 1, so the sum over triangles has to be normalised.
TEST(ClothNormals, AFlatSquareFacesItsWinding) {
  const std::vector<float> square{0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0};
  struct Case {
    const char* name;
    std::vector<int32_t> triangles;
    float y;
  };
  // (0,0,1) - (0,0,0) cross (1,0,1) - (0,0,0) points along +y.
  const Case cases[] = {{"up", {0, 1, 2, 0, 2, 3}, 1.0f}, {"reversed", {0, 2, 1, 0, 3, 2}, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> normals;
    throng::clothVertexNormals(square, c.triangles, &normals);
    ASSERT_EQ(normals.size(), 12u);
    for (size_t v = 0; v < 4; ++v) {
      EXPECT_FLOAT_EQ(normals[3 * v], 0.0f);
      EXPECT_FLOAT_EQ(normals[3 * v + 1], c.y);
      EXPECT_FLOAT_EQ(normals[3 * v + 2], 0.0f);
    }
  }
  std::vector<float> normals;
  // The one triangle has three equal corners, so its cross product is zero, and the fourth point
  // belongs to no triangle. Normalising either sum without a check would divide by zero and fill
  // the normals with NaN.
  throng::clothVertexNormals({0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 5}, {0, 1, 2}, &normals);
  EXPECT_EQ(normals, std::vector<float>(12, 0.0f)) << "no area and no triangle leave zero normals";
}

// An agent type "cape" (type 0) that wears the 2 x 2 plane "cape" (3 x 3 vertices, 2 units wide,
// centred on (0, 4.5, 0)), with vertex 0 bound wholly to bone 2 (b2) at rest point (0.5, 0, 0.25)
// in that bone's frame; a chain agent root - b1 - b2 - b3 with the root, b1 and b2 colliding with
// cloth.
class AgentClothScene : public RagdollScene {
 protected:
  // The base set-up goes first because it loads the plug-in that registers HrdAgentGroup and
  // HrdCloth. The group and the plane must exist before addClothNode, which connects to both.
  void SetUp() override {
    RagdollScene::SetUp();
    mel("createNode transform -n Throng_Contents; createNode HrdAgentGroup -n Agent_cape -p Throng_Contents;"
        "createNode transform -n OriginalAgent_cape -p Agent_cape; createNode joint -n root_c -p OriginalAgent_cape;"
        "polyPlane -w 2 -h 2 -sx 2 -sy 2 -n cape; setAttr cape.translateY 4.5;");
    addClothNode("capeCloth", "cape", 0);
  }
  // The binding table is global and outlives the scene, so it is emptied here to keep one test's
  // bindings from reaching the next.
  void TearDown() override {
    throng::clothBindingTable = throng::ClothBindingTable();
    RagdollScene::TearDown();
  }
  // An HrdCloth node on `mesh`, linked to the group's clothInfo[`slot`], bound as above.
  static void addClothNode(const std::string& node, const std::string& mesh, int slot) {
    // One attach point with one influence of weight 1; `points` holds its rest position as three
    // consecutive numbers. nbMatrice is 4 for the root and three bones of chainSpecs(3). Each
    // pre-matrix takes 12 entries, three per row, so its diagonal sits at offsets 0, 4 and 8; for
    // bone 2 that means entries 24, 28 and 32.
    mel("createNode HrdCloth -n " + node + "; connectAttr " + mesh + "Shape.outMesh " + node + ".cloth;" +
        "connectAttr " + node + ".clothInfo Agent_cape.clothInfo[" + std::to_string(slot) + "];" +
        "setAttr " + node + ".nbPoints 1; setAttr " + node + ".attachPoints[0] 0; setAttr " + node +
        ".nbInfList[0] 1; setAttr " + node + ".boneIdsArray[0].boneIds[0] 2; setAttr " + node +
        ".weightsArray[0].weights[0] 1; setAttr " + node + ".points[0] 0.5; setAttr " + node +
        ".points[1] 0; setAttr " + node + ".points[2] 0.25; setAttr " + node + ".nbMatrice 4;");
    // Identity pre-matrices: rows 0 to 3 by columns 0 to 2.
    for (int bone = 0; bone < 4; ++bone)
      for (int k = 0; k < 3; ++k)
        mel("setAttr " + node + ".binePreMats[" + std::to_string(12 * bone + 4 * k) + "] 1;");
  }
  // The collideCloth flags are set before the reset, which builds the bodies and the cloth. Tests
  // that add cloth nodes or change their attributes do so before calling this, so that the binding
  // table and the reset see them. b3 is left out, which makes three capsules instead of four.
  HrdAgent* clothAgent() {
    HrdAgent* agent = makeAgent("walker", chainSpecs(3));
    for (const char* name : {"root", "b1", "b2"}) bone(agent, name)->collideCloth = 1;
    throng::buildClothBindingTable();
    pull(agent, "_ResetWithDynMsg");
    return agent;
  }
  // The matrices come in bone order with the root at 0, so index 2 is b2, the bone that carries
  // the attach point.
  static MMatrixArray boneMatrices(HrdAgent* agent) {
    MMatrixArray bones;
    throng::agentPhysicsServices().collectBoneWorldMatrices(*agent, &bones);
    return bones;
  }
};

// SetUp has already linked capeCloth at slot 0, so the second node brings a second link to the
// same mesh. The gathering counts meshes, not nodes. The 2 x 2 plane has 3 x 3 = 9 points and 4
// quads, hence 8 triangles.
TEST_F(AgentClothScene, TwoClothNodesOnOneMeshMakeOneCloth) {
  addClothNode("capeCloth2", "cape", 1);
  HrdAgent* agent = makeAgent("walker", chainSpecs(3));
  EXPECT_EQ(throng::gatherAgentCloth(*agent), 1u);
  pull(agent, "_ResetWithDynMsg");
  EXPECT_EQ(throng::agentCloths(*agent).size(), 1u);
  EXPECT_EQ(agent->clothBuffers().meshPointCounts, std::vector<int32_t>{9});
  EXPECT_EQ(agent->clothBuffers().meshTriangleCounts, std::vector<int32_t>{8});
}

TEST_F(AgentClothScene, AScaledAgentWearsItsClothScaledWithIt) {
  HrdAgent* agent = makeAgent("walker", chainSpecs(3), MVector(10, 0, 0));
  // Set before the reset, because the reset is what builds the cloth from the agent's scale.
  mel("setAttr walkerShape.agentScale 2;");
  pull(agent, "_ResetWithDynMsg");
  ASSERT_EQ(agent->clothBuffers().meshPoints.size(), 1u);
  // Vertex 8 of the plane stands at (1, 4.5, -1) on the original agent, at the origin.
  const std::vector<float>& points = agent->clothBuffers().meshPoints[0];
  ASSERT_EQ(points.size(), 27u);
  // Vertex 8 starts at index 24. Scaling (1, 4.5, -1) by 2 gives (2, 9, -2), and the agent's own
  // place adds 10 along x. The scale must come before the move: the other way round x would be 22.
  EXPECT_NEAR(points[24], 12.0f, 1e-4f);
  EXPECT_NEAR(points[25], 9.0f, 1e-4f);
  EXPECT_NEAR(points[26], -2.0f, 1e-4f);
}

TEST_F(AgentClothScene, ThreeCollidingBodiesGiveSixSpheresInPairs) {
  HrdAgent* agent = clothAgent();
  const std::vector<physx::PxCloth*> cloths = throng::agentCloths(*agent);
  ASSERT_EQ(cloths.size(), 1u);
  EXPECT_EQ(cloths[0]->getNbCollisionSpheres(), 6u);
  EXPECT_EQ(cloths[0]->getNbCollisionSpherePairs(), 3u);
  // PhysX copies into buffers the caller supplies, so they are sized beforehand: two spheres per
  // capsule, and two sphere indices per pair.
  std::vector<physx::PxClothCollisionSphere> spheres(6);
  std::vector<physx::PxU32> pairs(6);
  cloths[0]->getCollisionData(spheres.data(), pairs.data());
  EXPECT_EQ(pairs, (std::vector<physx::PxU32>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(agent->clothBuffers().capsulePairs, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  // Unit cubes: ends half a unit either side of each bone along x, radius 0.5.
  for (int k = 0; k < 3; ++k) {
    // Each box has equal half extents of 0.5, and a tie picks the x axis, so the two spheres of a
    // capsule lie 1 apart with the +x end first. The root stands at y = 1 and each bone one
    // higher, giving 1, 2 and 3.
    EXPECT_FLOAT_EQ(spheres[2 * k].radius, 0.5f);
    EXPECT_NEAR(spheres[2 * k].pos.x - spheres[2 * k + 1].pos.x, 1.0f, 1e-5f);
    EXPECT_NEAR(spheres[2 * k].pos.y, 1.0f + k, 1e-5f);
  }
}

// The requested drag of 0.6 exceeds the damping of 0.4, so the cloth gets 0.4 for both. The other
// values differ from the defaults, so a setting that was not read would show.
TEST_F(AgentClothScene, TheSettingsNodeTunesTheClothWithTheDragLimitedByTheDamping) {
  buildWorld("setAttr throngGlobal.dragCoef 0.6; setAttr throngGlobal.stiffDamping 0.4;"
             "setAttr throngGlobal.solverFreq 90; setAttr throngGlobal.inertia 0.2; setAttr throngGlobal.vStiff 0.8;");
  const std::vector<physx::PxCloth*> cloths = throng::agentCloths(*clothAgent());
  ASSERT_EQ(cloths.size(), 1u);
  EXPECT_FLOAT_EQ(cloths[0]->getDragCoefficient(), 0.4f);
  EXPECT_FLOAT_EQ(cloths[0]->getDampingCoefficient(), 0.4f);
  EXPECT_FLOAT_EQ(cloths[0]->getSolverFrequency(), 90.0f);
  EXPECT_FLOAT_EQ(cloths[0]->getInertiaScale(), 0.2f);
  const physx::PxClothPhaseSolverConfig stretch =
      cloths[0]->getPhaseSolverConfig(physx::PxClothFabricPhaseType::eSTRETCHING);
  EXPECT_EQ(stretch.solverType, physx::PxClothPhaseSolverConfig::eSTIFF);
  // vStiff drives the stretching phase. Its default is 1, so 0.8 can come only from the settings
  // node.
  EXPECT_FLOAT_EQ(stretch.stiffness, 0.8f);
  EXPECT_EQ(cloths[0]->getPhaseSolverConfig(physx::PxClothFabricPhaseType::eSHEARING).solverType,
            physx::PxClothPhaseSolverConfig::eFAST);
}

// Thirty frames take the agent to x = 3 and turn it by 90 degrees. The order within a frame
// matters: the agent's pose is passed on first, then the world steps, and _FillClothInfo brings
// the result into the buffers that the checks read.
TEST_F(AgentClothScene, AWalkingAgentKeepsItsPinnedPointOnItsBoneAndItsFreePointsOutOfTheCapsules) {
  HrdAgent* agent = clothAgent();
  ASSERT_EQ(throng::agentCloths(*agent).size(), 1u);
  // A copy, not a reference, since the later pulls overwrite the buffer.
  const std::vector<float> start = agent->clothBuffers().meshPoints[0];
  for (int frame = 1; frame <= 30; ++frame) {
    SCOPED_TRACE(frame);
    mel("setAttr walker.translateX " + std::to_string(0.1 * frame) + "; setAttr walker.rotateY " +
        std::to_string(3 * frame) + ";");
    pull(agent, "_KinematicDynMsg");
    ASSERT_TRUE(throng::getPhysicsManager()->stepScene(1.0f / 24.0f));
    pull(agent, "_FillClothInfo");
    const std::vector<float>& points = agent->clothBuffers().meshPoints[0];
    const MMatrixArray bones = boneMatrices(agent);
    ASSERT_GE(bones.length(), 3u);
    // Multiplying by the inverse bone matrix brings the world point back into b2's frame, where it
    // must stay at its rest point (0.5, 0, 0.25) however the agent moves.
    const MPoint inBone = MPoint(points[0], points[1], points[2]) * bones[2].inverse();
    EXPECT_NEAR(inBone.x, 0.5, 1e-4);
    EXPECT_NEAR(inBone.y, 0.0, 1e-4);
    EXPECT_NEAR(inBone.z, 0.25, 1e-4);
    const std::vector<float>& spheres = agent->clothBuffers().collisionSpheres;
    // Vertex 0 is skipped because its bone places it, not the collision: at 0.25 from the axis it
    // lies inside b2's own capsule of radius 0.5.
    for (size_t v = 1; v < points.size() / 3; ++v) {
      const physx::PxVec3 p(points[3 * v], points[3 * v + 1], points[3 * v + 2]);
      // A capsule takes eight floats: two spheres of x, y, z and radius. The bound on 8k + 7 stops
      // the loop before an incomplete capsule.
      for (size_t k = 0; 8 * k + 7 < spheres.size(); ++k) {
        const physx::PxVec3 a(spheres[8 * k], spheres[8 * k + 1], spheres[8 * k + 2]);
        const physx::PxVec3 b(spheres[8 * k + 4], spheres[8 * k + 5], spheres[8 * k + 6]);
        const float r = spheres[8 * k + 3];
        const physx::PxVec3 ab = b - a;
        // Projects the point onto the capsule's axis and clamps to its ends. With ends 1 apart, a
        // point 2 along from `a` gives t = 2, clamped to 1, so the distance is measured from the
        // sphere at `b`.
        const float t = std::max(0.0f, std::min(1.0f, (p - a).dot(ab) / ab.magnitudeSquared()));
        // The margin of 0.01 allows for the small overlap the iterative cloth solver can leave.
        EXPECT_GE((p - (a + ab * t)).magnitude(), r - 0.01f) << "vertex " << v << " capsule " << k;
      }
    }
  }
  const std::vector<float>& end = agent->clothBuffers().meshPoints[0];
  // Vertex 4 is the centre of the 3 x 3 grid, and index 13 is its y.
  EXPECT_NE(end[3 * 4 + 1], start[3 * 4 + 1]) << "the free middle point moved";
  const std::vector<float>& normals = agent->clothBuffers().meshNormals[0];
  for (size_t v = 0; v < 9; ++v)
    EXPECT_NEAR(std::sqrt(normals[3 * v] * normals[3 * v] + normals[3 * v + 1] * normals[3 * v + 1] +
                          normals[3 * v + 2] * normals[3 * v + 2]),
                1.0f, 1e-4f);
}

TEST_F(AgentClothScene, AMeshThatCannotBeCookedLeavesTheOtherClothWorking) {
  // All points of "flat" land on one spot: no triangle has an area.
  mel("polyPlane -w 2 -h 2 -sx 1 -sy 1 -n flat; setAttr flat.scale 0 0 0;");
  addClothNode("flatCloth", "flat", 1);
  HrdAgent* agent = clothAgent();
  // The gathering counts meshes before cooking, so the flat one is still included here.
  EXPECT_EQ(throng::gatherAgentCloth(*agent), 2u);
  pull(agent, "_ResetWithDynMsg");
  const std::vector<physx::PxCloth*> cloths = throng::agentCloths(*agent);
  // The earlier reset in clothAgent already made this cloth, so a count of 1 also shows that a
  // repeated reset replaces cloths and does not add to them. Nine particles identify it as the
  // cape; the flat plane has four points.
  ASSERT_EQ(cloths.size(), 1u);
  EXPECT_EQ(cloths[0]->getNbParticles(), 9u);
  EXPECT_EQ(agent->clothBuffers().clothObjects.size(), 1u);
  pull(agent, "_KinematicDynMsg");
  ASSERT_TRUE(throng::getPhysicsManager()->stepScene(1.0f / 24.0f));
  pull(agent, "_FillClothInfo");
  const MPoint inBone = MPoint(agent->clothBuffers().meshPoints[0][0], agent->clothBuffers().meshPoints[0][1],
                               agent->clothBuffers().meshPoints[0][2]) *
                        boneMatrices(agent)[2].inverse();
  EXPECT_NEAR(inBone.x, 0.5, 1e-4);
  // The reset without dynamics lets the cloth go.
  pull(agent, "_ResetMsg");
  EXPECT_TRUE(throng::agentCloths(*agent).empty());
  // The agent's empty list alone would not show that the actor left the simulation, so the scene
  // is asked too.
  EXPECT_EQ(scene().getNbActors(physx::PxActorTypeSelectionFlag::eCLOTH), 0u);
}

TEST_F(AgentClothScene, AttachPointsBeyondTheMeshAreDroppedWithOneWarning) {
  // The mesh has vertices 0 to 8, so index 40 is out of range. The second point is otherwise
  // complete, with one influence of full weight.
  mel("setAttr capeCloth.nbPoints 2; setAttr capeCloth.attachPoints[1] 40; setAttr capeCloth.nbInfList[1] 1;"
      "setAttr capeCloth.boneIdsArray[1].boneIds[0] 1; setAttr capeCloth.weightsArray[1].weights[0] 1;");
  HrdAgent* agent = clothAgent();
  // Two further pulls, so that a warning repeated per frame would raise the count above 1.
  pull(agent, "_KinematicDynMsg");
  pull(agent, "_KinematicDynMsg");
  const Lines warnings = mhost::loggedTexts(mhost::MessageKind::Warning);
  int dropped = 0;
  // The comparison yields 0 or 1, so this counts the warnings that name the node.
  for (const std::string& w : warnings) dropped += w.find("capeCloth") != std::string::npos;
  EXPECT_EQ(dropped, 1);
  ASSERT_EQ(throng::agentCloths(*agent).size(), 1u);
}

}  // namespace
}  // namespace physicstest
