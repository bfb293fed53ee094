// HrdMeshDrive driven from joint caches written value by value from their layout: each group's
// block poses the rig of its type and its meshes take the deformed render meshes; the messages of
// a type list or frame file that does not fit, the frame guard, the percentage lines and the
// progress window; a set-up that follows deleted meshes; the node saved and reopened.

#include "cache/MeshDriveIMNode.h"
#include "cache/MeshDriveNode.h"
#include "core/AttributeTable.h"
#include "cache/tests/MeshDriveFixture.h"

#include <maya/MProgressWindow.h>

#include <limits>

namespace meshdrivetest {
namespace {

using throng::HrdMeshDrive;

HrdMeshDrive* driveNode(const std::string& name = "drive") {
  return static_cast<HrdMeshDrive*>(MFnDependencyNode(named(name)).userNode());
}

using MeshDriveNode = ThreeGroupsTest;

using throng::AttrRow;
using throng::AttrTable;
using T = throng::AttrType;

// The two nodes' attributes as they are documented, in creation order.
const AttrRow kMeshDriveRows[] = {
    {"showProgress", "showp", T::Bool, 0},
    {"_EntryMsg", "ems", T::Bool, 0, throng::kNotStored},
    {"_DriveMsg", "dms", T::Bool, 0, throng::kNotStored},
};
const AttrRow kMeshDriveIMRows[] = {
    {"disable", "dsab", T::Bool, 0},
    {"showProgress", "showp", T::Bool, 0},
    {"time", "tme", T::Time, 0},
    {"timeValue", "tmev", T::Float, 0},
    {"outputMeshes", "outs", T::Mesh, 0, throng::kArray | throng::kNotStored | throng::kArrayBuilder},
};

TEST_F(MeshDriveNode, AttributesAndTypeIdsAsDocumented) {
  mel("createNode HrdMeshDriveIM -n driveIM;");
  EXPECT_TRUE(throng::tableProblems(HrdMeshDrive::attributeTable()).empty());
  EXPECT_TRUE(throng::tableProblems(throng::HrdMeshDriveIM::attributeTable()).empty());
  EXPECT_EQ(throng::compareWithTable(named("drive"), AttrTable(kMeshDriveRows)), Lines());
  EXPECT_EQ(throng::compareWithTable(named("driveIM"), AttrTable(kMeshDriveIMRows)), Lines());
  EXPECT_EQ(MFnDependencyNode(named("drive")).typeId().id(), 1140899u);
  EXPECT_EQ(MFnDependencyNode(named("driveIM")).typeId().id(), 1140903u);
  EXPECT_EQ(driveNode()->lastDrivenFrame(), -9999);
  EXPECT_FALSE(driveNode()->setup().ready());
}

TEST_F(MeshDriveNode, EachGroupTakesItsBlockOnTheRigOfItsTypeAndPrintsTheDrive) {
  writeFrame(12, blocks_);
  mhost::clearLog();
  driveAt(12.7);
  EXPECT_EQ(errors(), Lines());
  EXPECT_EQ(warnings(), Lines());
  EXPECT_EQ(drivenGroups(), 3);
  // The variant of the hat follows the group's agent id: group 0 is agent 1, group 1 agent 2.
  const HrdMeshDrive* node = driveNode();
  ASSERT_TRUE(node->setup().ready());
  ASSERT_EQ(node->setup().groups().size(), 3u);
  for (int g = 0; g < 2; ++g) {
    const std::vector<MObject> want = renderMeshes(0, g + 1);
    ASSERT_EQ(node->setup().groups()[g].sources.length(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(node->setup().groups()[g].sources[i], want[i]);
  }
  EXPECT_EQ(node->setup().groups()[2].cloth.length(), 1u);
  EXPECT_EQ(node->setup().groups()[0].cloth.length(), 0u);
  EXPECT_EQ(node->lastDrivenFrame(), 12);
  EXPECT_EQ(printedLines(), (Lines{" ", "Current Frame: 12", "Driving Mesh: 0%", "Driving Mesh: 10%", "Driving Mesh: 20%",
                                   "Done! Start to processing and rendering."}));
}

struct TypeListCase {
  const char* name;
  std::vector<float> typeList;  ///< empty: no type list file
  bool folder;                  ///< outMD2Folder set
  const char* error;
};

class MeshDriveTypeLists : public MeshDriveNode, public ::testing::WithParamInterface<TypeListCase> {};

TEST_P(MeshDriveTypeLists, AListThatDoesNotDescribeTheGroupsDrivesNothing) {
  const TypeListCase& c = GetParam();
  std::filesystem::remove(folder_ + "/crowd.mbc");
  if (!c.typeList.empty()) writeTypeList(c.typeList);
  if (!c.folder) mel("setAttr -type \"string\" throngGlobal.outMD2Folder \"\";");
  writeFrame(12, blocks_);
  mhost::clearLog();
  driveAt(12);
  EXPECT_EQ(errors(), Lines{c.error});
  EXPECT_EQ(drivenGroups(), 0);
  EXPECT_FALSE(driveNode()->setup().ready());
  EXPECT_EQ(driveNode()->lastDrivenFrame(), -9999);
  EXPECT_EQ(printedLines(), Lines());
}

const TypeListCase kTypeListCases[] = {
    {"NoFolder", {3, 0, 0, 1}, false, "error cache file path..."},
    {"NoTypeList", {}, true, "no cache file..."},
    {"ThreeGroupsTwoTypes", {2, 0, 0}, true, "cache and scene not matching..."},
    {"ATypeNoAgentGroupCarries", {3, 0, 5, 1}, true, "cache and scene not matching..."},
    {"CountBeyondTheFile", {4, 0, 0, 1}, true, "cache and scene not matching..."},
    {"CountNotANumber", {std::numeric_limits<float>::quiet_NaN(), 0, 0, 1}, true, "cache and scene not matching..."},
    {"NegativeCount", {-3, 0, 0, 1}, true, "cache and scene not matching..."},
};
INSTANTIATE_TEST_SUITE_P(Cases, MeshDriveTypeLists, ::testing::ValuesIn(kTypeListCases),
                         [](const ::testing::TestParamInfo<TypeListCase>& info) { return info.param.name; });

TEST_F(MeshDriveNode, TwoGroupsAgainstThreeTypesDriveOnceTheSceneHasTheThird) {
  mel("delete MDGGrp_g2;");
  writeFrame(12, blocks_);
  mhost::clearLog();
  driveAt(12);
  EXPECT_EQ(errors(), Lines{"cache and scene not matching..."});
  addGroup("g2", 1);
  initial_[2] = pointsOfGroup("g2");
  mhost::clearLog();
  throng::pullPlug(named("drive"), "_DriveMsg");
  EXPECT_EQ(errors(), Lines());
  EXPECT_EQ(drivenGroups(), 3);
}

struct FrameFileCase {
  const char* name;
  int cutAt;           ///< values kept of the file (-1: all)
  int damagedValue;    ///< index of a value replaced by `damage` (-1: none)
  float damage;
  const char* error;   ///< "" for none
  int drivenGroups;
};

class MeshDriveFrameFiles : public MeshDriveNode, public ::testing::WithParamInterface<FrameFileCase> {};

// Group 0's block holds 2 + 3 * 10 + 2 + 1 = 35 values, so does group 1's without custom values
// (33); group 2's joints end at value 35 + 33 + 22 = 90, its cloth count is value 90, the cape's
// point count 91 and its 12 coordinates 92 to 103.
TEST_P(MeshDriveFrameFiles, ACutOrDamagedFileStopsAtItsFaultKeepingTheGroupsBefore) {
  const FrameFileCase& c = GetParam();
  std::vector<float> values = frameValues(blocks_);
  ASSERT_EQ(values.size(), 104u);
  if (c.damagedValue >= 0) values[c.damagedValue] = c.damage;
  if (c.cutAt >= 0) values.resize(c.cutAt);
  writeFrame(12, values);
  mhost::clearLog();
  driveAt(12);
  EXPECT_EQ(errors(), std::string(c.error).empty() ? Lines() : Lines{c.error});
  if (c.drivenGroups == 3 && c.damagedValue == 90) {
    // No cloth section: the cape keeps its points; the rest of the group is driven.
    expected_[2][1] = pointsOf("capeBShape");
  }
  EXPECT_EQ(drivenGroups(), c.drivenGroups);
  const Lines printed = printedLines();
  EXPECT_EQ(count(printed, "Done! Start to processing and rendering."), std::string(c.error).empty() ? 1 : 0);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const FrameFileCase kFrameFileCases[] = {
    {"Whole", -1, -1, 0, "", 3},
    {"CutInsideAJointOfGroup1", 35 + 2 + 9 + 4, -1, 0, "cache file incorrect, not full drive...", 1},
    {"CutBeforeGroup1", 35, -1, 0, "cache file incorrect, not full drive...", 1},
    {"CutBeforeTheClothCount", 90, -1, 0, "cache file incorrect, not full drive...", 2},
    {"CutInsideTheClothPoints", 100, -1, 0, "cache file incorrect, not full drive...", 2},
    {"CustomCountNotANumber", -1, 35 + 2 + 9, kNaN, "cache file incorrect, not full drive...", 1},
    {"CustomCountPastTheEnd", -1, 35 + 2 + 9, 1.0e6f, "cache file incorrect, not full drive...", 1},
    {"NegativeCustomCount", -1, 35 + 2 + 9, -2.0f, "cache file incorrect, not full drive...", 1},
    {"NoClothSection", 91, 90, 0.0f, "", 3},
    {"TwoClothMeshesForOne", -1, 90, 2.0f, "cloth number not match, re-export may fix...", 2},
    {"HugeClothCount", -1, 90, 3.0e9f, "cloth number not match, re-export may fix...", 2},
    {"ClothPointsForAnotherMesh", -1, 91, 3.0f, "cloth cache point number not match, re-export may fix...", 2},
};
INSTANTIATE_TEST_SUITE_P(Cases, MeshDriveFrameFiles, ::testing::ValuesIn(kFrameFileCases),
                         [](const ::testing::TestParamInfo<FrameFileCase>& info) { return info.param.name; });

TEST_F(MeshDriveNode, OneDrivePerFrameAndAMissingFrameFileStaysMarked) {
  writeFrame(7, blocks_);
  mhost::clearLog();
  driveAt(7.0);
  throng::pullPlug(named("drive"), "_DriveMsg");
  driveAt(7.5);
  EXPECT_EQ(drivenGroups(), 3);
  Lines printed = printedLines();
  EXPECT_EQ(count(printed, "Current Frame: 7"), 1);
  EXPECT_EQ(count(printed, "Same frame ignore..."), 2);
  EXPECT_EQ(count(printed, "Done! Start to processing and rendering."), 1);

  mhost::clearLog();
  driveAt(8);
  driveAt(8.2);
  EXPECT_EQ(errors(), Lines{"cache file not found..."});
  EXPECT_EQ(printedLines(), (Lines{" ", "Current Frame: 8", "Same frame ignore..."}));
}

TEST_F(MeshDriveNode, TwentyFiveGroupsPrintThirteenPercentagesOrRunInTheProgressWindow) {
  mel("delete MDGGrp_g0 MDGGrp_g1 MDGGrp_g2;");
  std::vector<float> types{25};
  std::vector<AgentBlock> blocks;
  for (int g = 0; g < 25; ++g) {
    addGroup("n" + std::to_string(g), 0);
    types.push_back(0);
    blocks.push_back(bentBlock(g + 1, 0, static_cast<float>(g % 5)));
  }
  writeTypeList(types);
  writeFrame(3, blocks);
  mhost::clearLog();
  driveAt(3);
  Lines percentages;
  for (const std::string& line : printedLines())
    if (line.rfind("Driving Mesh: ", 0) == 0) percentages.push_back(line);
  Lines want;
  for (int p = 0; p <= 120; p += 10) want.push_back("Driving Mesh: " + std::to_string(p) + "%");
  EXPECT_EQ(percentages, want);
  EXPECT_EQ(printedLines().back(), "Done! Start to processing and rendering.");
  EXPECT_EQ(mhost::progressRecord(), Lines());

  // With the progress window: one step per group, no closing line; a window held elsewhere stops it.
  mel("setAttr drive.showProgress 1;");
  mhost::clearLog();
  mhost::clearProgressRecord();
  writeFrame(4, blocks);
  driveAt(4);
  const Lines record = mhost::progressRecord();
  EXPECT_EQ(count(record, "setTitle Drive Meshes:"), 1);
  EXPECT_EQ(count(record, "setProgressStatus driving: "), 25);
  EXPECT_EQ(count(record, "startProgress"), 1);
  EXPECT_EQ(count(record, "endProgress"), 1);
  EXPECT_EQ(count(printedLines(), "Done! Start to processing and rendering."), 0);
  EXPECT_EQ(errors(), Lines());

  ASSERT_TRUE(MProgressWindow::reserve());
  writeFrame(5, blocks);
  driveAt(5);
  EXPECT_EQ(errors(), Lines{"Progress window already in use."});
  MProgressWindow::endProgress();
}

TEST_F(MeshDriveNode, ADeletedMeshSetsUpAgainAndAGroupShortOfMeshesDrivesThePairsItHas) {
  for (int frame : {12, 13}) writeFrame(frame, blocks_);
  driveAt(12);
  ASSERT_TRUE(holds("g1", expected_[1]));

  // The hat of group 1 is replaced: the stored one is gone, so the next frame sets up again and
  // drives the new one.
  mel("delete g1_hat; polyCube -n g1_newHat -w 1 -h 1 -d 1; parent g1_newHat MDGGrp_g1;");
  restRigs();
  mhost::clearLog();
  driveAt(13);
  EXPECT_EQ(warnings(), Lines());
  EXPECT_TRUE(holds("g1", expected_[1]));

  // Without a hat the group takes its torso and says what it lacks.
  mel("delete g1_newHat;");
  std::vector<AgentBlock> bent = blocks_;
  bent[1] = bentBlock(2, 0, 3.0f);
  const std::vector<MPointArray> bentPoints = posedPoints(bent[1], 2);
  restRigs();
  writeFrame(14, bent);
  mhost::clearLog();
  driveAt(14);
  EXPECT_EQ(errors(), Lines());
  EXPECT_EQ(warnings(), Lines{"MDGGrp_g1 holds 1 meshes for 2 source meshes: only the first 1 are driven."});
  const std::vector<MObject> g1 = groupMeshes("g1");
  ASSERT_EQ(g1.size(), 1u);
  EXPECT_LT(largestDistance(pointsOf(g1[0]), bentPoints[0]), 1e-4);
  EXPECT_GT(largestDistance(pointsOf(g1[0]), expected_[1][0]), 1e-3);
  EXPECT_TRUE(holds("g2", expected_[2]));
}

TEST_F(MeshDriveNode, ASavedSceneReopensWithItsSwitchAndDrives) {
  writeFrame(12, blocks_);
  // The save guard refuses a scene with mesh-drive groups unless told otherwise.
  bool cancelled = false;
  EXPECT_FALSE(mhost::saveSceneFile(folder_ + "/refused.ma", &cancelled));
  EXPECT_TRUE(cancelled);
  mel("setAttr drive.showProgress 1; setAttr throngGlobal.disableCB 1;");
  ASSERT_NO_FATAL_FAILURE(saveAndReopen());

  ASSERT_NE(driveNode(), nullptr);
  EXPECT_TRUE(plugOf("drive", "showProgress").asBool());
  EXPECT_FALSE(driveNode()->setup().ready());
  EXPECT_EQ(driveNode()->lastDrivenFrame(), -9999);
  mhost::clearLog();
  driveAt(12);
  EXPECT_EQ(errors(), Lines());
  EXPECT_EQ(drivenGroups(), 3);
}

}  // namespace
}  // namespace meshdrivetest
