// The mesh drive against the crowd it was cached from: three placed agents of types 0, 0 and 1,
// each in a pose of its own, fetched into a joint cache by the joint cache command; the
// drive of the cache, with the crowd's poses gone from the rigs, must give every group the meshes
// that the same agent's rig match (`_MatchMsg`) and the host's skin clusters give.

#include "cache/tests/MeshDriveFixture.h"

namespace meshdrivetest {
namespace {

using MeshDriveAgents = MeshDriveTest;

TEST_F(MeshDriveAgents, ThreeGroupsOfTypesZeroZeroOneHoldTheMeshesOfTheirAgentsPoses) {
  ASSERT_NO_FATAL_FAILURE(buildTypes());
  ASSERT_NO_FATAL_FAILURE(placeCrowd(2, 1));
  const int types[] = {0, 0, 1};
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(plugOf("HrdAgent" + std::to_string(i) + "Shape", "tempTypeId").asShort(), types[i - 1]);
    ASSERT_EQ(static_cast<int>(agent(i)->agentId()), i);
    ASSERT_NO_FATAL_FAILURE(poseAgent(i));
  }
  MAnimControl::setCurrentTime(MTime(12.0, MTime::uiUnit()));
  ASSERT_NO_FATAL_FAILURE(writeJointCacheFromAgents());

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
