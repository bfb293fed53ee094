// HrdGetRenderGeoCmd on a placed crowd of three agents of type a and one of type b: the listings
// of -rec 0, 1 and 3 with their "#" separators, the sources handed to the agents of the
// startAgent..endAgent range, the targets collected from their "MDGGrp_" groups, and the post
// step's drive of the paired copies.

#include "cache/GetRenderGeoCmd.h"
#include "cache/tests/MeshDriveFixture.h"
#include "solver/PostStep.h"

#include <maya/MProgressWindow.h>
#include <maya/MStringArray.h>

namespace meshdrivetest {
namespace {

class GetRenderGeo : public MeshDriveTest {
 protected:
  void SetUp() override {
    MeshDriveTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(buildTypes());
  }

  static Lines run(int record, MStatus* status = nullptr) {
    MStringArray result;
    const MStatus ran = MGlobal::executeCommand(("HrdGetRenderGeoCmd -rec " + std::to_string(record) + ";").c_str(),
                                                result, false, false);
    if (status != nullptr) *status = ran;
    Lines out;
    for (unsigned i = 0; i < result.length(); ++i) out.emplace_back(result[i].asChar());
    return out;
  }
  // The listing of one agent (or, without a name, of one type-list entry).
  static Lines listed(const std::string& name, int type, int agentId) {
    Lines out;
    if (!name.empty()) out.push_back(name);
    for (const MObject& mesh : renderMeshes(type, agentId)) {
      MDagPath path;
      MDagPath::getAPathTo(mesh, path);
      out.emplace_back(path.partialPathName().asChar());
    }
    out.push_back("#");
    return out;
  }
  static Lines joined(const std::vector<Lines>& parts) {
    Lines out;
    for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  static std::vector<MObject> objects(const MObjectArray& array) {
    std::vector<MObject> out;
    for (unsigned i = 0; i < array.length(); ++i) out.push_back(array[i]);
    return out;
  }
};

TEST_F(GetRenderGeo, WithoutAgentsNothingIsListed) {
  MStatus status;
  EXPECT_EQ(run(0, &status), Lines());
  EXPECT_TRUE(status);
  EXPECT_EQ(run(1, &status), Lines());
  EXPECT_TRUE(status);
}

TEST_F(GetRenderGeo, ListsHandsSourcesAndCollectsTargetsOverTheAgentRange) {
  ASSERT_NO_FATAL_FAILURE(placeCrowd(3, 1));
  const int types[] = {0, 0, 0, 1};
  std::vector<Lines> each;
  for (int i = 1; i <= 4; ++i) each.push_back(listed("HrdAgent" + std::to_string(i) + "Shape", types[i - 1], i));

  // -rec 0: every agent, and nothing handed over.
  EXPECT_EQ(run(0), joined(each));
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(agent(i)->requests().sourceMeshes.length(), 0u);

  // -rec 1 over the third and fourth agents: listed and handed their sources and rig.
  mel("setAttr throngGlobal.startAgent 2; setAttr throngGlobal.endAgent 3;");
  EXPECT_EQ(run(1), joined({each[2], each[3]}));
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    const throng::AgentRequestState& state = agent(i)->requests();
    if (i < 3) {
      EXPECT_EQ(state.sourceMeshes.length(), 0u);
      EXPECT_TRUE(state.meshDriveSource.isNull());
      continue;
    }
    EXPECT_TRUE(objects(state.sourceMeshes) == renderMeshes(types[i - 1], i));
    EXPECT_TRUE(state.meshDriveSource == named(i == 3 ? "OriginalAgent_a" : "OriginalAgent_b"));
  }

  // -rec 2: the same agents take the shapes of their groups, in the progress window.
  for (int i = 1; i <= 4; ++i) addGroup("HrdAgent" + std::to_string(i) + "Shape", types[i - 1]);
  mhost::clearProgressRecord();
  EXPECT_EQ(run(2), Lines());
  EXPECT_EQ(agent(1)->requests().targetMeshes.length(), 0u);
  for (int i = 3; i <= 4; ++i)
    EXPECT_TRUE(objects(agent(i)->requests().targetMeshes) == groupMeshes("HrdAgent" + std::to_string(i) + "Shape"));
  const Lines record = mhost::progressRecord();
  EXPECT_EQ(count(record, "setTitle Pairing:"), 1);
  EXPECT_EQ(count(record, "advanceProgress 1"), 2);

  // The post step's drive of the range: the paired copies take their agents' posed meshes.
  std::vector<std::vector<MPointArray>> expected;
  for (int i = 1; i <= 4; ++i) {
    ASSERT_NO_FATAL_FAILURE(poseAgent(i));
    expected.push_back(matchedPoints(i, types[i - 1]));
  }
  const std::vector<MPointArray> untouched = {pointsOf(groupMeshes("HrdAgent1Shape")[0])};
  mel("setAttr throngGlobal.meshDrvFB 0; setAttr throngGlobal.enableMeshDrv 1;");
  mhost::clearLog();
  throng::runPostFrameStep();
  EXPECT_EQ(warnings(), Lines());
  for (int i = 3; i <= 4; ++i) {
    const std::vector<MObject> copies = groupMeshes("HrdAgent" + std::to_string(i) + "Shape");
    ASSERT_EQ(copies.size(), expected[i - 1].size());
    for (size_t m = 0; m < copies.size(); ++m)
      EXPECT_LT(largestDistance(pointsOf(copies[m]), expected[i - 1][m]), 1e-4) << "agent " << i << " mesh " << m;
  }
  EXPECT_LT(largestDistance(pointsOf(groupMeshes("HrdAgent1Shape")[0]), untouched[0]), 1e-9);
}

TEST_F(GetRenderGeo, TheJointCachesTypeListIsListedEntryByEntry) {
  MStatus status;
  EXPECT_EQ(run(3, &status), Lines());  // no type list
  EXPECT_TRUE(status);
  writeTypeList({0});
  EXPECT_EQ(run(3), Lines());
  // A type without geometry and rig is left out; entry k selects as agent k + 1.
  writeTypeList({4, 0, 7, 1, 0});
  EXPECT_EQ(run(3), joined({listed("", 0, 1), listed("", 1, 3), listed("", 0, 4)}));
}

TEST_F(GetRenderGeo, AHeldProgressWindowStopsThePairingOfTargets) {
  ASSERT_NO_FATAL_FAILURE(placeCrowd(1, 1));
  addGroup("HrdAgent1Shape", 0);
  mel("setAttr throngGlobal.startAgent 0;");
  ASSERT_TRUE(MProgressWindow::reserve());
  int result = -1;
  EXPECT_TRUE(MGlobal::executeCommand("HrdGetRenderGeoCmd -rec 2;", result, false, false));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(errors(), Lines{"Progress window already in use."});
  EXPECT_EQ(agent(1)->requests().targetMeshes.length(), 0u);
  MProgressWindow::endProgress();
}

}  // namespace
}  // namespace meshdrivetest
