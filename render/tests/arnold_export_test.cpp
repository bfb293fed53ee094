// HrdARPPExportCmd in the test process on two walkers (fixtures/arnold_crowd.mel): which mode
// writes what, the skinned meshes and their used bones, the shading pick, the warnings and
// failures, the motion samples (from an agent cache the pose of the frame before and of the frame
// itself, bounds that hold both, the time put back, and a live crowd that is not stepped), and
// agents in dynamics, whose pose comes from their ragdolls.
// The whole files are compared with golden files by the e2e test.

#include "cache/AgentCacheFiles.h"
#include "core/Mailboxes.h"
#include "core/SceneLookups.h"
#include "render/ARPPExportCmd.h"
#include "render/AgentAssets.h"
#include "render/ArnoldSceneFile.h"

#include "RenderFixture.h"

#include <maya/MAnimControl.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDependencyNode.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

using namespace rendertest;
namespace fs = std::filesystem;

const std::string kSmallCrowd = std::string(THRONG_SOURCE_DIR) + "/examples/tests/scenes/small_crowd.mel";
const std::string kArnoldCrowd = std::string(THRONG_SOURCE_DIR) + "/render/tests/fixtures/arnold_crowd.mel";

// The " G_<name> " values of a scene file, block by block.
std::vector<std::map<std::string, std::string>> arnoldParameters(const std::string& text) {
  std::vector<std::map<std::string, std::string>> blocks;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line == "procedural") blocks.emplace_back();
    for (const char* key : {" min ", " max ", " name ", " shader "}) {
      if (!blocks.empty() && line.rfind(key, 0) == 0) blocks.back()[key] = line.substr(std::string(key).size());
    }
    if (blocks.empty() || line.rfind(" G_", 0) != 0) continue;
    const std::size_t blank = line.find(' ', 1);
    blocks.back()[line.substr(1, blank - 1)] = line.substr(blank + 1);
  }
  return blocks;
}

class ArnoldExport : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    out_ = fs::path(throngtest::freshTempPath("", "arnold"));
    fs::remove_all(out_);
    mel(throngtest::readFile(kSmallCrowd));
    mel(throngtest::readFile(kArnoldCrowd));
  }
  void TearDown() override {
    fs::remove_all(out_);
    RenderTest::TearDown();
  }
  void buildCrowd(const std::string& outputs = "{\"tx 1\"}") {
    mel("arnoldCrowd(" + outputs + ");");
    mel("setAttr -type \"string\" throngGlobal.outARFd \"" + out_.string() + "\";");
  }
  static bool exportArnold(const std::string& flags) {
    mhost::clearLog();
    return MGlobal::executeCommand(("HrdARPPExportCmd " + flags).c_str());
  }
  fs::path sceneFile(int frame) const {
    char name[64];
    std::snprintf(name, sizeof name, "assStandinRaw.%04d.ass", frame);
    return out_ / "shot" / "assStandin" / name;
  }
  std::vector<std::map<std::string, std::string>> exportedBlocks(int frame) {
    EXPECT_TRUE(exportArnold("-em 1")) << mhost::scriptEditorText();
    return arnoldParameters(throngtest::readFile(sceneFile(frame).string()));
  }
  static void goTo(int frame) { mel("currentTime " + std::to_string(frame) + ";"); }
  static std::vector<double> agentX() {
    std::vector<double> xs;
    for (const char* a : {"HrdAgent1", "HrdAgent2"}) {
      double x = 0;
      MGlobal::executeCommand((std::string("getAttr ") + a + ".translateX").c_str(), x);
      xs.push_back(x);
    }
    return xs;
  }

  fs::path out_;
};

TEST_F(ArnoldExport, ModeZeroWritesAssetsOnlyAndEveryOtherModeTheSceneFileOnly) {
  buildCrowd();
  goTo(3);
  ASSERT_TRUE(exportArnold(""));
  EXPECT_TRUE(fs::is_regular_file(out_ / "shot/ProcPrimAssets/HrdAgentType2/HrdAgentMain"));
  EXPECT_FALSE(fs::exists(out_ / "shot/assStandin"));
  EXPECT_EQ(printed().front(), "Export Agent Main...\n");
  fs::remove_all(out_);
  for (const char* flags : {"-em 1", "-em 2", "-exportMode -1"}) {
    ASSERT_TRUE(exportArnold(flags)) << flags;
    EXPECT_TRUE(fs::is_regular_file(sceneFile(3))) << flags;
    EXPECT_FALSE(fs::exists(out_ / "shot/ProcPrimAssets")) << flags;
    fs::remove(sceneFile(3));
  }
}

TEST_F(ArnoldExport, SkinnedMeshesKeepTheirUsedBonesInOrderOfFirstWeight) {
  buildCrowd();
  throng::HrdARPPExportCmd command;
  const std::vector<throng::ArnoldAgentType> types = throng::collectArnoldAgentTypes();
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0].type, 2);
  ASSERT_EQ(types[0].geometries.length(), 3u);
  command.gatherSkinnedMeshes(types);
  ASSERT_EQ(command.skinnedMeshes.length(), 2u);
  EXPECT_EQ(command.skinnedGeometries, (std::vector<int>{0, 2}));
  EXPECT_EQ(*command.usedBones, (std::vector<std::vector<int>>{{0, 1}, {2}}));
  // A second gathering keeps the used bones it found first.
  mel("setAttr bodySkin.weightList[0].weights[0] 0.0000099; setAttr bodySkin.weightList[0].weights[1] 1;");
  command.gatherSkinnedMeshes(throng::collectArnoldAgentTypes());
  EXPECT_EQ((*command.usedBones)[0], (std::vector<int>{0, 1}));
  // A bone weighted only below 0.00001 is no used bone.
  throng::HrdARPPExportCmd fresh;
  mel("setAttr bodySkin.weightList[1].weights[0] 0; setAttr bodySkin.weightList[1].weights[1] 1;"
      "setAttr bodySkin.weightList[2].weights[0] 0.0000099; setAttr bodySkin.weightList[3].weights[0] 0;");
  fresh.gatherSkinnedMeshes(throng::collectArnoldAgentTypes());
  EXPECT_EQ((*fresh.usedBones)[0], (std::vector<int>{1}));
}

TEST_F(ArnoldExport, AnAgentsGeometriesAreItsVariantsWithTheirIndicesInTheTypesList) {
  buildCrowd();
  // A part of two variants after the three meshes: geometry indices 3 and 4 of the type.
  mel("group -em -n caps -p Geometry_walker; polyPlane -n capA; parent capA caps; polyPlane -n capB; parent capB caps;");
  std::map<std::string, int> picks;
  for (int id = 0; id < 12; ++id) {
    MDagPathArray meshes;
    std::vector<int> indices;
    throng::collectAgentGeometry(named("Agent_walker"), id, &meshes, &indices);
    ASSERT_EQ(meshes.length(), 4u) << id;
    const std::string cap = meshes[3].partialPathName().asChar();
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, cap == "capAShape" ? 3 : 4})) << cap;
    ++picks[cap];
  }
  EXPECT_EQ(picks.size(), 2u);
  // Without an original agent the group renders nothing.
  mel("rename OriginalAgent_walker Rig_walker;");
  MDagPathArray meshes;
  std::vector<int> indices;
  throng::collectAgentGeometry(named("Agent_walker"), 0, &meshes, &indices);
  EXPECT_EQ(meshes.length(), 0u);
}

TEST_F(ArnoldExport, TheShadingPickDrawsAmongTheGroupsEnginesBySeedAndVariant) {
  buildCrowd();
  const MDagPath body = pathOf("bodyShape");
  // Alone downstream of itself, the group is the pick whatever the seed.
  for (int seed : {0, 1, 7})
    EXPECT_EQ(MFnDependencyNode(throng::pickShadingGroup(body, seed, 0)).name(), MString("bodySG"));
  // Two more engines downstream: the draw picks among bodySG, altSG, lastSG and bodySG again.
  mel("sets -r true -nss true -em -n altSG; sets -r true -nss true -em -n lastSG;"
      "addAttr -ln next -at message bodySG; addAttr -ln prev -at message altSG; addAttr -ln prev -at message lastSG;"
      "connectAttr bodySG.next altSG.prev; connectAttr bodySG.next lastSG.prev;");
  std::map<std::string, int> picks;
  for (int seed = 0; seed < 40; ++seed)
    ++picks[MFnDependencyNode(throng::pickShadingGroup(body, seed, 3)).name().asChar()];
  EXPECT_EQ(picks.size(), 3u);
  EXPECT_EQ(MFnDependencyNode(throng::pickShadingGroup(body, 5, 3)).name(),
            MFnDependencyNode(throng::pickShadingGroup(body, 5, 3)).name());
}

TEST_F(ArnoldExport, WithoutVisibleAgentsOrAWritableFolderNothingIsWritten) {
  buildCrowd();
  mel("setAttr HrdAgent1.visibility 0; setAttr HrdAgent2Shape.visibility 0;");
  ASSERT_TRUE(exportArnold("-em 1"));
  EXPECT_EQ(warnings(), (Lines{"Need place agents out."}));
  EXPECT_FALSE(fs::exists(out_ / "shot"));

  mel("setAttr HrdAgent1.visibility 1; setAttr HrdAgent2Shape.visibility 1;");
  fs::create_directories(out_ / "shot");
  std::ofstream(out_ / "shot/assStandin") << "in the way\n";
  EXPECT_FALSE(exportArnold("-em 1"));
  EXPECT_EQ(errors(), (Lines{"Cannot write the file " + sceneFile(1).string()}));
  // The fetch is back in joint form.
  EXPECT_EQ(throng::fetchNoHeaderFlag, 0);

  mel("setAttr -type \"string\" throngGlobal.outARFd \"\";");
  EXPECT_FALSE(exportArnold("-em 1"));
  EXPECT_EQ(errors(), (Lines{"The HrdGlobal node's outARFd is empty: the Arnold export has no folder."}));
}

TEST_F(ArnoldExport, AnAgentOfATypeWithoutGroupIsLeftOutWithAWarning) {
  buildCrowd();
  mel("setAttr HrdAgent1Shape.tempTypeId 5;");
  const auto blocks = exportedBlocks(1);
  EXPECT_EQ(warnings(), (Lines{"Agent HrdAgent1Shape has the tempTypeId 5, which no agent group has: it is left out."}));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].at(" name "), "bodyShape0");
}

TEST_F(ArnoldExport, BonesTheAgentDoesNotSendAreWrittenAsStarsWithAWarning) {
  buildCrowd();
  // A joint added to the rig after the agents were placed: the type has four bones, they three.
  mel("select -r head_ogb_walker; joint -n crest_ogb_walker -p 0 18 0; select -cl;");
  const auto blocks = exportedBlocks(1);
  EXPECT_EQ(warnings(),
            (Lines{"Agent HrdAgent1Shape sent the pose of 3 of its type's 4 bones: the others are written as \"*\".",
                   "Agent HrdAgent2Shape sent the pose of 3 of its type's 4 bones: the others are written as \"*\"."}));
  ASSERT_EQ(blocks.size(), 4u);
  // The body: hips, spine, then the head and the new joint, which do not move it.
  const std::string& pose = blocks[0].at("G_poseData");
  EXPECT_EQ(pose.substr(pose.size() - 5), "* * \"");
  EXPECT_EQ(std::count(pose.begin(), pose.end(), ' '), 26);
}

TEST_F(ArnoldExport, MotionBlurFromTheAgentCacheSamplesTheFrameBeforeAndPutsTheTimeBack) {
  buildCrowd();
  const fs::path cache = out_ / "cache";
  fs::create_directories(cache);
  mel("setAttr -type \"string\" throngGlobal.cacheFolder \"" + cache.string() + "\";"
      "setAttr -type \"string\" throngGlobal.cacheName \"crowd\"; setAttr throngGlobal.cacheVersion 155;");
  // The live walk, written frame by frame.
  for (int frame = 1; frame <= 8; ++frame) {
    goTo(frame);
    ASSERT_EQ(throng::writeAgentCacheFrame(throng::readAgentCacheSettings(throng::findGlobalNode()), frame), 0);
  }
  // Played back from the cache up to frame 7.
  mel("setAttr throngGlobal.enableCache 1;");
  for (int frame = 1; frame <= 6; ++frame) goTo(frame);
  const auto at6 = exportedBlocks(6);
  goTo(7);
  const std::vector<double> x7 = agentX();
  const auto at7 = exportedBlocks(7);
  ASSERT_EQ(at7.size(), 4u);
  EXPECT_NE(at6[0].at("G_poseData"), at7[0].at("G_poseData"));

  mel("createNode aiOptions -n options; setAttr options.motion_blur_enable 1; setAttr options.shutter_size 0.5;");
  const auto blurred = exportedBlocks(7);
  ASSERT_EQ(blurred.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(blurred[k].at("G_motionBlur"), "1");
    EXPECT_EQ(blurred[k].at("G_motionShutter"), "0.500");
    const std::string& p6 = at6[k].at("G_poseData");
    const std::string& p7 = at7[k].at("G_poseData");
    EXPECT_EQ(blurred[k].at("G_poseData"), p6.substr(0, p6.size() - 1) + p7.substr(1)) << k;
  }
  // The bounds hold both poses: the walkers move along +x.
  EXPECT_EQ(blurred[0].at(" min "), at6[0].at(" min "));
  EXPECT_EQ(blurred[0].at(" max "), at7[0].at(" max "));
  // The time is back, and the crowd shows frame 7 again.
  EXPECT_EQ(MAnimControl::currentTime().as(MTime::uiUnit()), 7.0);
  EXPECT_EQ(agentX(), x7);
  EXPECT_EQ(throng::liveStepHolds, 0);
}

TEST_F(ArnoldExport, MotionBlurDoesNotStepALiveCrowd) {
  buildCrowd();
  for (int frame = 1; frame <= 4; ++frame) goTo(frame);
  const std::vector<double> x4 = agentX();
  goTo(5);
  const std::vector<double> x5 = agentX();
  ASSERT_GT(x5[0] - x4[0], 0.01);
  const auto sharp = exportedBlocks(5);
  mel("createNode aiOptions -n options; setAttr options.motion_blur_enable 1;");
  const auto blurred = exportedBlocks(5);
  ASSERT_EQ(blurred.size(), 4u);
  // The crowd did not move: both samples hold the pose of frame 5.
  const std::string& pose = sharp[0].at("G_poseData");
  EXPECT_EQ(blurred[0].at("G_poseData"), pose.substr(0, pose.size() - 1) + pose.substr(1));
  EXPECT_EQ(agentX(), x5);
  EXPECT_EQ(MAnimControl::currentTime().as(MTime::uiUnit()), 5.0);
  // The next frame is stepped as if no export had come between.
  goTo(6);
  const std::vector<double> x6 = agentX();
  EXPECT_NEAR(x6[0] - x5[0], x5[0] - x4[0], 1e-6);
  EXPECT_NEAR(x6[1] - x5[1], x5[1] - x4[1], 1e-6);
}

TEST_F(ArnoldExport, AgentsInDynamicsSendTheirRagdollsPoseInMatrixForm) {
  mel("global proc smallCrowdSettings() { setAttr throngGlobal.restitution 0; setAttr throngGlobal.stepTime 0.2;"
      " setAttr throngGlobal.substep 6; }");
  buildCrowd("{\"dynamics.active 1\"}");
  for (int frame = 1; frame <= 12; ++frame) goTo(frame);
  int dynamic = 0;
  MGlobal::executeCommand("getAttr HrdAgent1Shape.dynamic", dynamic);
  ASSERT_EQ(dynamic, 1);
  const auto blocks = exportedBlocks(12);
  ASSERT_EQ(blocks.size(), 4u);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    // Twelve numbers for each bone that moves the geometry (the body's hips and spine, the helm's
    // head), "*" for the others: the ragdoll's pose is whole.
    const std::string& quoted = blocks[k].at("G_poseData");
    std::istringstream tokens(quoted.substr(1, quoted.size() - 2));
    int numbers = 0, stars = 0;
    for (std::string token; tokens >> token;) (token == "*" ? stars : numbers) += 1;
    EXPECT_EQ(numbers, k % 2 == 0 ? 24 : 12) << blocks[k].at(" name ");
    EXPECT_EQ(stars, k % 2 == 0 ? 1 : 2) << blocks[k].at(" name ");
  }
  // The bodies fell: the hips' translation row stands below the rest height of 9.
  std::istringstream body(blocks[0].at("G_poseData").substr(1));
  std::vector<double> values;
  for (double v; body >> v;) values.push_back(v);
  ASSERT_GE(values.size(), 12u) << blocks[0].at("G_poseData");
  EXPECT_LT(values[10], 8.5);
}

}  // namespace
