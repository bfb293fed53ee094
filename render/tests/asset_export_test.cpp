// HrdRMPPExportCmd in the test process: what it reads of a rig (bone list, geometry list, skin
// weights), what it tells the user, and how it fails: without the settings node or its folder, or
// when a geometry file cannot be written. The files themselves are compared with golden files by
// the e2e test.

#include "render/AgentAssets.h"
#include "render/RMPPExportCmd.h"

#include "RenderFixture.h"

#include <maya/MDagPathArray.h>
#include <maya/MObjectArray.h>
#include <maya/MStringArray.h>
#include <mayahost/PythonForms.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace rendertest;
namespace fs = std::filesystem;

const std::string kRig = std::string(THRONG_SOURCE_DIR) + "/render/tests/fixtures/rig.ma";

class AssetExport : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    out_ = fs::path(throngtest::freshTempPath("", "out"));
    fs::remove_all(out_);
  }
  void TearDown() override {
    fs::remove_all(out_);
    RenderTest::TearDown();
  }
  void openRig() {
    mel(throngtest::readFile(kRig));
    setOutputFolder(out_.string());
  }
  static void setOutputFolder(const std::string& folder) {
    mel("setAttr -type \"string\" throngGlobal.outputFolder \"" + folder + "\";");
  }
  static bool exportAssets() {
    mhost::clearLog();
    return MGlobal::executeCommand("HrdRMPPExportCmd");
  }
  fs::path assets() const { return out_ / "ProcPrimAssets"; }

  fs::path out_;
};

TEST_F(AssetExport, TheBoneListWalksJointsOnlyAndDropsNamespaces) {
  openRig();
  const MObject root = throng::findAgentRootJoint(named("Agent_man"));
  ASSERT_FALSE(root.isNull());
  MStringArray names;
  MObjectArray joints;
  throng::collectBoneList(root, &names, &joints);
  std::vector<std::string> lines;
  for (unsigned int i = 0; i < names.length(); ++i) lines.emplace_back(names[i].asChar());
  EXPECT_EQ(lines, (Lines{"hips", " a", "  a1", " b", "  b1", "   spine"}));
  ASSERT_EQ(joints.length(), 6u);
  EXPECT_EQ(joints[5], named("a:b:spine"));
  // A joint only below a plain transform is no root joint.
  EXPECT_TRUE(throng::findAgentRootJoint(named("Agent_prop")).isNull());
  // A root without joint children is a list of one.
  throng::collectBoneList(named("lid"), &names, &joints);
  EXPECT_EQ(names.length(), 1u);
  throng::collectBoneList(MObject::kNullObj, &names, &joints);
  EXPECT_EQ(names.length(), 0u);
}

TEST_F(AssetExport, TheGeometryListCountsAcrossTheGeometryGroups) {
  openRig();
  MDagPathArray meshes;
  throng::collectAgentGeometry(named("Agent_man"), &meshes);
  std::vector<std::string> names;
  for (unsigned int i = 0; i < meshes.length(); ++i) names.emplace_back(meshes[i].partialPathName().asChar());
  // The skin clusters' intermediate shapes ("...Orig") take no index.
  EXPECT_EQ(names, (Lines{"torsoShape", "armShape", "hatShape"}));
}

TEST_F(AssetExport, InfluencesAreBoneListPositionsAndOthersAreDroppedWithAWarning) {
  openRig();
  MStringArray names;
  MObjectArray bones;
  throng::collectBoneList(throng::findAgentRootJoint(named("Agent_man")), &names, &bones);
  MDagPathArray meshes;
  throng::collectAgentGeometry(named("Agent_man"), &meshes);
  throng::MeshSkinWeights weights;
  ASSERT_TRUE(throng::readMeshSkinWeights(meshes[0], bones, &weights));
  EXPECT_EQ(weights.influenceCounts, (std::vector<int>{2, 2, 1, 0, 2, 1}));
  std::vector<int> boneOf;
  for (const throng::SkinInfluence& i : weights.influences) boneOf.push_back(i.bone);
  EXPECT_EQ(boneOf, (std::vector<int>{0, 3, 0, 1, 0, 0, 5, 3}));
  ASSERT_EQ(weights.droppedInfluences.length(), 1u);
  EXPECT_EQ(std::string(weights.droppedInfluences[0].asChar()), "stray");
  EXPECT_EQ(weights.unweightedVertices, 1);
  // The subdivision mesh has no skin.
  EXPECT_FALSE(throng::readMeshSkinWeights(meshes[2], bones, &weights));
}

TEST_F(AssetExport, ItRestoresTheRestPoseTwiceAndTellsEachStep) {
  mel("createNode HrdGlobal -n throngGlobal;");
  setOutputFolder(out_.string());
  mhost::clearPythonTexts();
  ASSERT_TRUE(exportAssets());
  // Each "HrdAgentMatchCmd -mm 0" ends by asking the interface scripts for the cloth points.
  const std::vector<std::string> python = mhost::pythonTexts();
  EXPECT_EQ(std::count(python.begin(), python.end(), "HrdReturnClothPoints()"), 2) << python.size();
  EXPECT_EQ(printed(), (Lines{"Export Agent Main...\n", "exporting weight....\n", "Export Geo Rib ...\n"}));
  EXPECT_FALSE(fs::exists(out_));
}

TEST_F(AssetExport, WithoutTheSettingsNodeOrItsFolderItFails) {
  EXPECT_FALSE(exportAssets());
  EXPECT_EQ(errors(), (Lines{"No HrdGlobal node in the scene: the procedural assets have no output folder."}));
  mel("createNode HrdGlobal -n throngGlobal;");
  EXPECT_FALSE(exportAssets());
  EXPECT_EQ(errors(), (Lines{"The HrdGlobal node's outputFolder is empty: the procedural assets have no folder."}));
}

TEST_F(AssetExport, AGeometryFileThatCannotBeWrittenFailsNamingIt) {
  openRig();
  const fs::path blocked = assets() / "HrdAgentType3/HrdGeoFiles/HrdGeo1.txt";
  fs::create_directories(blocked);
  EXPECT_FALSE(exportAssets());
  EXPECT_EQ(errors(), (Lines{"Cannot write the asset file " + blocked.string()}));
  // The files before it are written; none after it.
  EXPECT_TRUE(fs::is_regular_file(assets() / "HrdAgentType3/HrdGeoFiles/HrdGeo0.txt"));
  EXPECT_FALSE(fs::exists(assets() / "HrdAgentType3/HrdGeoFiles/HrdGeo2.txt"));
}

TEST_F(AssetExport, AnOpenRibContextIsLeftAloneAndTheFileFails) {
  openRig();
  rihost::RiRecorder outer;
  ASSERT_TRUE(rihost::beginRecording(outer));
  rihost::ErrorCapture riErrors;
  EXPECT_FALSE(exportAssets());
  EXPECT_EQ(errors(), (Lines{"Cannot write the asset file " +
                             (assets() / "HrdAgentType3/HrdGeoFiles/HrdGeo0.txt").string()}));
  EXPECT_TRUE(outer.calls().empty());
  EXPECT_TRUE(rihost::contextIsOpen());
  RiEnd();
}

TEST_F(AssetExport, WarnsOfDroppedInfluencesUnweightedVerticesAndSharedTypeIds) {
  openRig();
  mel("setAttr Agent_prop.tempTypeId 3;");
  ASSERT_TRUE(exportAssets());
  EXPECT_EQ(warnings(),
            (Lines{"Agent groups Agent_man and Agent_prop have the same tempTypeId 3: the files of Agent_prop "
                   "replace those of Agent_man.",
                   "stray is not a bone of agent type 3: its weights on torsoShape are left out.",
                   "torsoShape: 1 vertex has no weight of at least 0.00001; written as bone 0 at weight 0.",
                   "lid is not a bone of agent type 3: its weights on crateShape are left out.",
                   "crateShape: 4 vertices have no weight of at least 0.00001; written as bone 0 at weight 0."}));
  // The prop, later, wrote its weight file over the man's first one.
  EXPECT_EQ(throngtest::readFile((assets() / "HrdAgentType3/HrdGeoFiles/HrdWeight0.txt").string()),
            "Weight List:\n0 0.00000 \n0 0.00000 \n0 0.00000 \n0 0.00000 \n");
}

}  // namespace
