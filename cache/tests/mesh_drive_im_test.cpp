// HrdMeshDriveIM: the frame of `timeValue` + 0.01 driven into copies of the render meshes on
// `outputMeshes`, group by group; the output kept through a change within a frame, `disable` and
// a drive that stops; the batch host; the interface scripts' call after a drive with
// `cacheAction`; the node saved and reopened.

#include "cache/MeshDriveIMNode.h"
#include "cache/tests/MeshDriveFixture.h"

#include <maya/MFnMeshData.h>

namespace meshdrivetest {
namespace {

using throng::HrdMeshDriveIM;

class MeshDriveIM : public ThreeGroupsTest {
 protected:
  void SetUp() override {
    ThreeGroupsTest::SetUp();
    mel("createNode HrdMeshDriveIM -n driveIM;");
    mhost::clearLog();
  }
  static HrdMeshDriveIM* node() {
    return static_cast<HrdMeshDriveIM*>(MFnDependencyNode(named("driveIM")).userNode());
  }
  static void setTimeValue(float value) { plugOf("driveIM", "timeValue").setFloat(value); }
  // The points of every element of `outputMeshes`, in element order (the host evaluates it).
  static std::vector<MPointArray> output() {
    MPlug outs = plugOf("driveIM", "outputMeshes");
    std::vector<MPointArray> out;
    outs.elementByLogicalIndex(0).asMObject();  // evaluates the whole array
    for (unsigned k = 0; k < outs.numElements(); ++k) {
      MObject data = outs.elementByPhysicalIndex(k).asMObject();
      out.push_back(data.isNull() ? MPointArray() : pointsOf(data));
    }
    return out;
  }
  // Group 0's meshes, then group 1's and group 2's, as the frame's blocks pose them.
  static std::vector<MPointArray> flattened(const std::vector<std::vector<MPointArray>>& groups) {
    std::vector<MPointArray> out;
    for (const auto& g : groups) out.insert(out.end(), g.begin(), g.end());
    return out;
  }
  static bool same(const std::vector<MPointArray>& a, const std::vector<MPointArray>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (largestDistance(a[i], b[i]) > 1e-4) return false;
    return true;
  }
};

TEST_F(MeshDriveIM, OutputsEveryGroupsMeshesInOrderForTheFrameOfTimeValue) {
  writeFrame(12, blocks_);
  setTimeValue(11.995f);
  const std::vector<MPointArray> got = output();
  EXPECT_EQ(errors(), Lines());
  ASSERT_EQ(got.size(), 6u);
  EXPECT_TRUE(same(got, flattened(expected_)));
  EXPECT_EQ(node()->lastDrivenFrame(), 12);
  EXPECT_EQ(printedLines(), (Lines{" ", "Current Frame: 12", "Driving Mesh: 0%", "Driving Mesh: 10%", "Driving Mesh: 20%",
                                   "Done! Start to processing and rendering."}));
  // The groups themselves are only counted, never driven.
  for (const char* g : {"g0", "g1", "g2"}) EXPECT_TRUE(holds(g, initial_[g[1] - '0'])) << g;
  EXPECT_EQ(count(mhost::pythonTexts(), "HrdPostDriveMeshAutoTex()"), 0);
}

struct TimeValueCase {
  float timeValue;
  int frame;
};

class MeshDriveIMTimes : public MeshDriveIM, public ::testing::WithParamInterface<TimeValueCase> {};

TEST_P(MeshDriveIMTimes, TheFrameIsTimeValuePlusOneHundredthTruncated) {
  const TimeValueCase& c = GetParam();
  // Only the file of the expected frame exists.
  writeFrame(c.frame, blocks_);
  setTimeValue(c.timeValue);
  EXPECT_TRUE(same(output(), flattened(expected_)));
  EXPECT_EQ(node()->lastDrivenFrame(), c.frame);
  EXPECT_EQ(errors(), Lines());
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshDriveIMTimes,
                         ::testing::Values(TimeValueCase{11.995f, 12}, TimeValueCase{11.98f, 11},
                                           TimeValueCase{-0.5f, 0}));

TEST_F(MeshDriveIM, WithinAFrameOffOrStoppedTheOutputKeepsItsMeshes) {
  writeFrame(7, blocks_);
  setTimeValue(7.2f);
  const std::vector<MPointArray> seven = output();
  ASSERT_TRUE(same(seven, flattened(expected_)));

  // Another time of frame 7: the compute stops before the file, silently.
  std::filesystem::remove(folder_ + "/crowd.7.mbc");
  mhost::clearLog();
  setTimeValue(7.6f);
  EXPECT_TRUE(same(output(), seven));
  EXPECT_EQ(printedLines(), Lines());
  EXPECT_EQ(errors(), Lines());

  // Switched off: nothing is read, whatever the frame.
  std::vector<AgentBlock> other = blocks_;
  other[0] = bentBlock(1, 0, 20.0f);
  writeFrame(9, other);
  mel("setAttr driveIM.disable 1;");
  setTimeValue(9.0f);
  EXPECT_TRUE(same(output(), seven));
  EXPECT_EQ(node()->lastDrivenFrame(), 7);
  EXPECT_EQ(printedLines(), Lines());

  // A frame file cut inside group 1: the drive stops and the output stays that of frame 7.
  mel("setAttr driveIM.disable 0;");
  std::vector<float> cut = frameValues(blocks_);
  cut.resize(40);
  writeFrame(10, cut);
  setTimeValue(10.0f);
  EXPECT_TRUE(same(output(), seven));
  EXPECT_EQ(errors(), Lines{"cache file incorrect, not full drive..."});
  EXPECT_EQ(node()->lastDrivenFrame(), 10);
}

TEST_F(MeshDriveIM, ABatchHostPrintsInPlaceOfTheProgressWindowAndCacheActionCallsTheScripts) {
  mhost::setNumberOf3dViews(0);
  mel("setAttr driveIM.showProgress 1; setAttr throngGlobal.cacheAction 1;");
  writeFrame(3, blocks_);
  mhost::clearProgressRecord();
  setTimeValue(3.0f);
  EXPECT_TRUE(same(output(), flattened(expected_)));
  EXPECT_EQ(printedLines(), (Lines{"Turn off progress feedback automatically.", "Driving Mesh: 0%", "Driving Mesh: 10%",
                                   "Driving Mesh: 20%", "Done! Start to processing and rendering."}));
  EXPECT_EQ(mhost::progressRecord(), Lines());
  EXPECT_EQ(count(mhost::pythonTexts(), "HrdPostDriveMeshAutoTex()"), 1);

  // With a view, the window runs and nothing is printed.
  mhost::setNumberOf3dViews(1);
  writeFrame(4, blocks_);
  mhost::clearLog();
  setTimeValue(4.0f);
  output();
  EXPECT_EQ(printedLines(), Lines());
  EXPECT_EQ(count(mhost::progressRecord(), "setTitle Drive Meshes:"), 1);
  EXPECT_EQ(count(mhost::progressRecord(), "endProgress"), 1);
}

TEST_F(MeshDriveIM, ASavedSceneReopensWithItsSettingsAndDrivesTheOutputAgain) {
  writeFrame(5, blocks_);
  mel("setAttr driveIM.timeValue 5; setAttr driveIM.showProgress 1; setAttr throngGlobal.disableCB 1;");
  ASSERT_EQ(output().size(), 6u);
  mel("setAttr driveIM.disable 1;");
  ASSERT_NO_FATAL_FAILURE(saveAndReopen());

  ASSERT_NE(node(), nullptr);
  EXPECT_TRUE(plugOf("driveIM", "disable").asBool());
  EXPECT_TRUE(plugOf("driveIM", "showProgress").asBool());
  EXPECT_FLOAT_EQ(plugOf("driveIM", "timeValue").asFloat(), 5.0f);
  EXPECT_EQ(node()->lastDrivenFrame(), -9999);
  // The meshes were not stored: switched back on, the node drives them again.
  mel("setAttr driveIM.disable 0; setAttr driveIM.timeValue 5.001;");
  mhost::clearLog();
  EXPECT_TRUE(same(output(), flattened(expected_)));
  EXPECT_EQ(node()->lastDrivenFrame(), 5);
  EXPECT_EQ(errors(), Lines());
}

}  // namespace
}  // namespace meshdrivetest
