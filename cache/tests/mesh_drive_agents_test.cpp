// The mesh drive against the crowd it was cached from: three placed agents of types 0, 0 and 1,
// each in a pose of its own, fetched into a joint cache as the joint cache command writes it; the
// drive of the cache, with the crowd's poses gone from the rigs, must give every group the meshes
// that the same agent's rig match (`_MatchMsg`) and the host's skin clusters give.

#include "cache/AgentCacheFiles.h"
#include "cache/tests/MeshDriveFixture.h"

#include <maya/MObjectArray.h>

namespace meshdrivetest {
namespace {

class MeshDriveAgents : public MeshDriveTest {
 protected:
  // Two agents of type a from the first place, one of type b from the second, standing apart.
  void placeCrowd() {
    mel("group -em -n firstPlace; createNode HrdPlace -n firstPlaceShape -p firstPlace;\n"
        "setAttr firstPlaceShape.numOfAgent 2; setAttr firstPlaceShape.distance 6;\n"
        "setAttr firstPlaceShape.proportion[0] 0; setAttr firstPlaceShape.proportion[1] 0;\n"
        "setAttr firstPlaceShape.proportion[2] 1;\n"
        "group -em -n secondPlace; createNode HrdPlace -n secondPlaceShape -p secondPlace;\n"
        "setAttr secondPlace.translate 20 0 5;\n"
        "setAttr secondPlaceShape.numOfAgent 1;\n"
        "setAttr secondPlaceShape.proportion[0] 1; setAttr secondPlaceShape.proportion[1] 1;\n"
        "setAttr secondPlaceShape.proportion[2] 1;\n"
        "select -cl;\n");
    int placed = 0;
    MGlobal::executeCommand("HrdPlacementCmd;", placed);
    ASSERT_EQ(placed, 1) << mhost::scriptEditorText();
  }

  static throng::HrdAgent* agent(int i) {
    return static_cast<throng::HrdAgent*>(
        MFnDependencyNode(named("HrdAgent" + std::to_string(i) + "Shape")).userNode());
  }

  // A pose of its own per agent: a small turn of the whole agent and bends of every bone below
  // the root, and custom values on the root (which the cache carries and the drive skips). The
  // angles stay small: the cache stores degrees by 57.2958 and the drive reads them back by
  // 0.01745, which shrinks every angle by 0.019 %.
  static void poseAgent(int i) {
    throng::HrdAgent* a = agent(i);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->skeleton().root, nullptr);
    throng::BoneNode* root = a->skeleton().root.get();
    root->rotate[1] = 1.0f + i;
    root->customData = {0.5f * i, 2.0f};
    float bend = 3.0f - 2.0f * i;
    for (throng::BoneNode* bone = root->firstChild; bone != nullptr; bone = bone->firstChild) {
      bone->rotate[0] = bend;
      bone->rotate[2] = 0.5f * i;
      bend = -bend;
    }
  }

  // The joint cache of `frame`: the visible agents' types, then each one's fetched pose record,
  // asked for as the joint cache command asks.
  void writeJointCacheFromAgents(int frame) {
    MObjectArray agents, emitters;
    throng::collectCacheNodes(true, &agents, &emitters);
    std::vector<float> types{static_cast<float>(agents.length())};
    for (unsigned i = 0; i < agents.length(); ++i)
      types.push_back(MFnDependencyNode(agents[i]).findPlug("tid", false).asShort());
    writeTypeList(types);
    MObjectArray groups = throng::collectOriginalAgents();
    MDoubleArray shared;
    throng::MailboxScope<MObjectArray> groupScope(throng::fetchedAgentNodes, &groups);
    throng::MailboxScope<MDoubleArray> sharedScope(throng::sharedDoubleArray, &shared);
    for (unsigned i = 0; i < agents.length(); ++i) {
      throng::fetchModeFlag = 1;
      throng::pullPlug(agents[i], "_FetchMsg");
    }
    std::vector<float> values;
    for (unsigned i = 0; i < shared.length(); ++i) values.push_back(static_cast<float>(shared[i]));
    writeFrame(frame, values);
  }

  // The points of agent i's render meshes once the agent matched the rig of its type.
  static std::vector<MPointArray> matchedPoints(int i, int type) {
    MObjectArray groups = throng::collectOriginalAgents();
    throng::MailboxScope<MObjectArray> groupScope(throng::fetchedAgentNodes, &groups);
    throng::pullPlug(agent(i)->thisMObject(), "_MatchMsg");
    std::vector<MPointArray> out;
    for (const MObject& mesh : renderMeshes(type, i)) out.push_back(pointsOf(mesh));
    return out;
  }
};

TEST_F(MeshDriveAgents, ThreeGroupsOfTypesZeroZeroOneHoldTheMeshesOfTheirAgentsPoses) {
  ASSERT_NO_FATAL_FAILURE(buildTypes());
  ASSERT_NO_FATAL_FAILURE(placeCrowd());
  const int types[] = {0, 0, 1};
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(plugOf("HrdAgent" + std::to_string(i) + "Shape", "tempTypeId").asShort(), types[i - 1]);
    ASSERT_EQ(static_cast<int>(agent(i)->agentId()), i);
    ASSERT_NO_FATAL_FAILURE(poseAgent(i));
  }
  MAnimControl::setCurrentTime(MTime(12.0, MTime::uiUnit()));
  writeJointCacheFromAgents(12);

  std::vector<std::vector<MPointArray>> expected;
  for (int i = 1; i <= 3; ++i) expected.push_back(matchedPoints(i, types[i - 1]));
  // The two agents of type a stand apart, so their meshes differ.
  ASSERT_GT(largestDistance(expected[0][0], expected[1][0]), 1.0);

  for (int i = 1; i <= 3; ++i) ASSERT_NO_FATAL_FAILURE(addGroup("HrdAgent" + std::to_string(i), types[i - 1]));
  restRigs();
  mhost::clearLog();
  throng::pullPlug(named("drive"), "_DriveMsg");
  EXPECT_EQ(errors(), Lines());
  EXPECT_EQ(warnings(), Lines());
  for (int i = 1; i <= 3; ++i) {
    const std::vector<MObject> meshes = groupMeshes("HrdAgent" + std::to_string(i));
    ASSERT_EQ(meshes.size(), expected[i - 1].size());
    for (size_t m = 0; m < meshes.size(); ++m)
      EXPECT_LT(largestDistance(pointsOf(meshes[m]), expected[i - 1][m]), 1e-4) << "agent " << i << " mesh " << m;
  }
}

}  // namespace
}  // namespace meshdrivetest
