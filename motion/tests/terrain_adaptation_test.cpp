// Terrain adaptation through channel code 14: a foot below a terrain plane is raised onto it, also
// when the terrain is moved, turned and scaled and when the agent is scaled; terrain of another
// space, terrain below the foot and terrain facing down leave the leg as posed.

#include "motion/ChannelInterface.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/BoneTransforms.h"
#include "agent/SimulationContext.h"
#include "core/AgentCreationTemplate.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"

#include "AgentTestPlugin.h"
#include "SkeletonFixtures.h"

#include <maya/MEulerRotation.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace {

using namespace throng;
using namespace throng::testing;

// A square of 40 by 40 units in its own x-z plane, facing +y (or -y), under a new transform.
MObject terrainSquare(bool facingUp = true) {
  MFloatPointArray points;
  for (float x : {-20.0f, 20.0f})
    for (float z : {-20.0f, 20.0f}) points.append(MFloatPoint(x, 0.0f, z));
  MIntArray counts(1, 4);
  MIntArray connects;
  for (int v : facingUp ? std::vector<int>{0, 1, 3, 2} : std::vector<int>{0, 2, 3, 1}) connects.append(v);
  return MFnMesh().create(4, 1, points, counts, connects, MObject::kNullObj);
}

class TerrainAdaptation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plugin_ = new AgentTestPlugin("terrainAdaptationTests", AgentTestPlugin::kAgent);
  }
  static void TearDownTestSuite() { delete plugin_; }
  void SetUp() override {
    mhost::Scene::current().newScene();
    agentCreationTemplate.agentNumber = 3;
    AgentCreationArming arming;
    agentTransform = MFnDagNode().create(HrdAgent::kTypeName);
    MFnTransform(agentTransform).setTranslation(MVector(2, 0, -1), MSpace::kTransform);
    agentNode = MFnDagNode(agentTransform).child(0);
    agent = static_cast<HrdAgent*>(MFnDependencyNode(agentNode).userNode());
    std::vector<BoneSpec> specs = legSpecs();
    specs.push_back({"toe", 3, MVector(0, -0.5, 1), MVector(0, 0, 0)});
    agent->skeleton() = buildSkeleton(specs);
    // The foot keeps the leg knee and foot (level 2): the knee bends, the hip swings.
    agent->skeleton().autoIkNames = {"foot"};
    agent->skeleton().autoIkLevels = {2};
    agent->skeleton().autoIkUp = {0};
    context.agentSpaces.append(MObject());
  }
  void TearDown() override { resetAgentCreationTemplate(); }

  void plugAgentScale(float scale) {
    MFnDependencyNode(agentNode).findPlug("agentScale", false).setValue(scale);
  }

  void addTerrain(const MObject& mesh, const MObject& space = MObject()) {
    context.terrainMeshes.append(mesh);
    context.terrainSpaces.append(space);
    context.terrainAccelParams.push_back(MFnMesh::autoUniformGridParams());
  }

  void adapt() {
    ChannelData request;
    request.code = 14;
    request.index = 0;
    MailboxScope<SimulationContext> step(currentSimulationContext, &context);
    MailboxScope<ChannelData> send(channelDataMailbox, &request);
    pullPlug(agentNode, "_ChannelDataMsg");
  }

  // The foot's frame relative to the agent, composed from the bones.
  MTransformationMatrix footFrame() const {
    MTransformationMatrix out;
    boneWorldTransform(agent->skeleton(), AgentMotionContext(), *agent->skeleton().findBone("foot"), &out,
                       true, false);
    return out;
  }
  // The foot in world space, with the agent's scale.
  MPoint worldFoot(double scale = 1.0) const {
    const MVector p = footFrame().getTranslation(MSpace::kTransform);
    return MPoint(p * scale) * MFnDagNode(agentTransform).transformationMatrix();
  }

  static AgentTestPlugin* plugin_;
  SimulationContext context;
  MObject agentTransform, agentNode;
  HrdAgent* agent = nullptr;
};
AgentTestPlugin* TerrainAdaptation::plugin_ = nullptr;

TEST_F(TerrainAdaptation, AFootFiveUnitsBelowAPlaneIsRaisedOntoIt) {
  const MPoint before = worldFoot();
  const MMatrix orientation = withoutTranslation(footFrame().asMatrix());
  const MObject plane = terrainSquare();
  MFnTransform(plane).setTranslation(MVector(0, before.y + 5, 0), MSpace::kTransform);
  addTerrain(plane);
  adapt();
  const MPoint after = worldFoot();
  EXPECT_NEAR(after.y, before.y + 5, 0.05);
  EXPECT_NEAR(after.x, before.x, 0.05);
  EXPECT_NEAR(after.z, before.z, 0.05);
  const MMatrix turned = withoutTranslation(footFrame().asMatrix());
  for (unsigned r = 0; r < 3; ++r)
    EXPECT_LT((rowOf(turned, r) - rowOf(orientation, r)).length(), 2e-3) << "the foot keeps its orientation";
  EXPECT_EQ(agent->skeleton().root->rotate[0], 0.0f) << "the pelvis above the swung hip stays";
}

TEST_F(TerrainAdaptation, AMovedTurnedAndScaledTerrainIsMetWhereItIs) {
  const MPoint before = worldFoot();
  const MObject plane = terrainSquare();
  MFnTransform fn(plane);
  fn.setTranslation(MVector(1, before.y + 5, 3), MSpace::kTransform);
  fn.setRotation(MEulerRotation(0, 0.7, 0));
  const double scale[3] = {0.5, 2.0, 0.5};  // still 10 units across the foot
  fn.setScale(scale);
  addTerrain(plane);
  adapt();
  EXPECT_NEAR(worldFoot().y, before.y + 5, 0.05);
}

TEST_F(TerrainAdaptation, ATiltedTerrainIsMetAtItsHeightAboveTheFoot) {
  // Tilted about x: the surface lies z tan(tilt) above its centre's height.
  const MPoint again = worldFoot();
  const MObject tilted = terrainSquare();
  MFnTransform(tilted).setTranslation(MVector(0, again.y + 4, 0), MSpace::kTransform);
  MFnTransform(tilted).setRotation(MEulerRotation(-0.2, 0, 0));
  addTerrain(tilted);
  adapt();
  const MPoint after = worldFoot();
  EXPECT_NEAR(after.y, again.y + 4 + after.z * std::tan(0.2), 0.06);
}

TEST_F(TerrainAdaptation, AScaledAgentsFootRisesByTheHeightOverItsScale) {
  plugAgentScale(2.0f);
  const MPoint before = worldFoot(2.0);
  const MVector local = footFrame().getTranslation(MSpace::kTransform);
  const MObject plane = terrainSquare();
  MFnTransform(plane).setTranslation(MVector(0, before.y + 5, 0), MSpace::kTransform);
  addTerrain(plane);
  adapt();
  EXPECT_NEAR(footFrame().getTranslation(MSpace::kTransform).y, local.y + 2.5, 0.03);
  EXPECT_NEAR(worldFoot(2.0).y, before.y + 5, 0.06);
}

struct LeftAloneCase {
  const char* what;
  double height;  // of the first terrain, over the foot
  bool facingUp;
  bool otherSpace;
  double secondHeight;  // of a second terrain, 0 for none
};

void PrintTo(const LeftAloneCase& c, std::ostream* os) {
  *os << c.what;
}

class TerrainLeftAlone : public TerrainAdaptation, public ::testing::WithParamInterface<LeftAloneCase> {};

TEST_P(TerrainLeftAlone, KeepsTheLegAsPosed) {
  const LeftAloneCase& c = GetParam();
  const MPoint foot = worldFoot();
  const MObject space = MFnDependencyNode().create("transform", "otherSpace");
  const MObject plane = terrainSquare(c.facingUp);
  MFnTransform(plane).setTranslation(MVector(0, foot.y + c.height, 0), MSpace::kTransform);
  addTerrain(plane, c.otherSpace ? space : MObject());
  if (c.secondHeight != 0.0) {
    const MObject second = terrainSquare();
    MFnTransform(second).setTranslation(MVector(0, foot.y + c.secondHeight, 0), MSpace::kTransform);
    addTerrain(second);
  }
  std::vector<float> before;
  for (const auto& bone : agent->skeleton().bones)
    before.insert(before.end(), bone->rotate, bone->rotate + 3);
  adapt();
  std::vector<float> after;
  for (const auto& bone : agent->skeleton().bones) after.insert(after.end(), bone->rotate, bone->rotate + 3);
  EXPECT_EQ(after, before) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, TerrainLeftAlone,
                         ::testing::Values(LeftAloneCase{"terrain below the foot", -3.0, true, false, 0.0},
                                           LeftAloneCase{"terrain of another space", 5.0, true, true, 0.0},
                                           LeftAloneCase{"terrain facing down", 5.0, false, false, 0.0},
                                           // The hit nearest in height counts, though below.
                                           LeftAloneCase{"nearer terrain below", 5.0, true, false, -1.0}));

}  // namespace
