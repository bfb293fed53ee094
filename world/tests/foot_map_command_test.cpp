// The foot-print map command on a placed walker: two frames of maps byte for byte against golden
// pictures (world/tests/data, made apart from the plug-in by make_foot_map_goldens.py), the fading
// lives, the ground rules with and without terrain, what leaves no print, and the refusals.
//
// The scene: one agent type "walker" (hips at 3, foot at 0.5, toe; hips and foot marked
// `genFootMap`), its print "FootMap_walker | HrdFootMap_walker" (a 2 x 2 plane shaded by a lambert
// that reads a 2 x 2 picture, dark at row 0 column 0 and row 1 column 1), the base plane
// "HrdFootMapBase" scaled to 15 x 15, a map of 15 pixels, and one placed agent HrdAgent1.

#include <maya/MImage.h>
#include <mayahost/Image.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "PlacementFixture.h"

namespace {

using namespace placementtest;
namespace fs = std::filesystem;

std::vector<char> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The red byte of every pixel of a map file, by (row from the bottom, column); empty when it
/// cannot be read.
std::vector<std::vector<int>> mapReds(const fs::path& path) {
  mhost::Picture picture;
  std::string error;
  std::vector<std::vector<int>> reds;
  if (!mhost::readPictureFile(path.string(), &picture, &error)) return reds;
  for (unsigned int row = 0; row < picture.height; ++row) {
    reds.emplace_back();
    for (unsigned int column = 0; column < picture.width; ++column) reds.back().push_back(picture.at(column, row)[0]);
  }
  return reds;
}

/// The pixels of a map that are not white, as "row,column=red".
Lines marks(const fs::path& path) {
  Lines out;
  const auto reds = mapReds(path);
  for (size_t r = 0; r < reds.size(); ++r)
    for (size_t c = 0; c < reds[r].size(); ++c)
      if (reds[r][c] != 255) out.push_back(std::to_string(r) + "," + std::to_string(c) + "=" + std::to_string(reds[r][c]));
  return out;
}

class FootMapTest : public PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    folder_ = fs::temp_directory_path() / ("throng_foot_map_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    PlacementTest::TearDown();
  }

  // The print picture: rows from the bottom, dark at (0, 0) and (1, 1).
  std::string writePrint() const {
    mhost::Picture print;
    print.width = print.height = 2;
    print.rgba = {0, 0, 0, 255, 250, 250, 250, 255, 250, 250, 250, 255, 20, 20, 20, 255};
    const std::string path = (folder_ / "boot.tga").string();
    std::string error;
    EXPECT_TRUE(mhost::writePictureFile(print, mhost::PictureFormat::Tga, path, &error)) << error;
    return path;
  }

  void buildWalker() {
    const std::string print = writePrint();
    mel("createNode HrdGlobal -n throngGlobal;\n"
        "group -em -n Throng_Contents;\n"
        "setAttr -type \"string\" throngGlobal.activeAgentName \"walker\";\n"
        "createNode HrdAgentGroup -n Agent_walker -p Throng_Contents;\n"
        "group -em -n Setup_walker -p Agent_walker;\n"
        "group -em -n OriginalAgent_walker -p Agent_walker;\n"
        "group -em -n bbox_walker -p OriginalAgent_walker;\n"
        "createNode HrdBoundBox -n bbox_walkerShape -p bbox_walker;\n"
        "select -cl;\n"
        "joint -n hips -p 0 3 0;\n"
        "joint -n foot -p 0 0.5 0;\n"
        "joint -n toe -p 0 0.5 1;\n"
        "parent hips Setup_walker;\n"
        "select -r Setup_walker OriginalAgent_walker;\n"
        "HrdCreateOAgentCmd;\n"
        "addAttr -ln genFootMap -at bool hips_ogb_walker; setAttr hips_ogb_walker.genFootMap 1;\n"
        "addAttr -ln genFootMap -at bool foot_ogb_walker; setAttr foot_ogb_walker.genFootMap 1;\n"
        // The print.
        "group -em -n FootMap_walker -p Agent_walker;\n"
        "polyPlane -w 2 -h 2 -sx 1 -sy 1 -n HrdFootMap_walker;\n"
        "parent HrdFootMap_walker FootMap_walker;\n"
        "sets -r true -nss true -em -n bootSG;\n"
        "shadingNode -asShader lambert -n bootMat;\n"
        "shadingNode -asTexture file -n bootTex;\n"
        "setAttr -type \"string\" bootTex.fileTextureName \"" + print + "\";\n"
        "connectAttr bootTex.outColor bootMat.color;\n"
        "connectAttr bootMat.outColor bootSG.surfaceShader;\n"
        "sets -e -fe bootSG HrdFootMap_walker;\n"
        // The ground the map covers, and the settings.
        "polyPlane -w 1 -h 1 -sx 1 -sy 1 -n HrdFootMapBase;\n"
        "setAttr HrdFootMapBase.scale 15 1 15;\n"
        "setAttr -type \"string\" throngGlobal.footMapPath \"" + folder_.string() + "\";\n"
        "setAttr -type \"string\" throngGlobal.footMapName \"walk\";\n"
        "setAttr throngGlobal.footMapRes 15;\n"
        "setAttr throngGlobal.footMapLife 1;\n"
        "select -cl;\n" +
        placeMel("crowd", 1));
    ASSERT_EQ(placement(), 1);
    ASSERT_EQ(agentNames(), Lines({"HrdAgent1"}));
  }

  // Puts the agent at (x, y, z) turned `turn` degrees about Y at frame `frame`, and makes the map.
  static bool mapAt(int frame, double x, double y, double z, double turn = 0.0) {
    mel("currentTime " + std::to_string(frame) + ";\nsetAttr HrdAgent1.translate " + std::to_string(x) + " " +
        std::to_string(y) + " " + std::to_string(z) + ";\nsetAttr HrdAgent1.rotate 0 " + std::to_string(turn) +
        " 0;\n");
    mhost::clearLog();
    return MGlobal::executeCommand("HrdGenFootMapCmd;") == MS::kSuccess;
  }

  fs::path frameFile(int frame) const {
    char name[32];
    std::snprintf(name, sizeof name, "walk.%04d.tga", frame);
    return folder_ / name;
  }

  fs::path folder_;
};

TEST_F(FootMapTest, TwoFramesOfMapsMatchTheGoldenPictures) {
  buildWalker();
  const fs::path golden = fs::path(THRONG_SOURCE_DIR) / "world/tests/data";
  // Frame 1: the foot at the plane's origin prints around the middle pixel; the hips, 3 high,
  // print nothing.
  ASSERT_TRUE(mapAt(1, 0, 0, 0));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print), Lines({"Done!\n"}));
  EXPECT_EQ(fileBytes(frameFile(1)), fileBytes(golden / "walk.0001.tga"));
  // Frame 2: moved and turned; frame 1's print fades by a step.
  ASSERT_TRUE(mapAt(2, 3, 0, -2, 90));
  EXPECT_EQ(fileBytes(frameFile(2)), fileBytes(golden / "walk.0002.tga"));
  EXPECT_EQ(marks(frameFile(2)), Lines({"6,8=127", "7,7=127", "8,3=0", "9,4=0"})) << "the same, readably";
  EXPECT_TRUE(errors().empty()) << mhost::scriptEditorText();
}

TEST_F(FootMapTest, PrintsFadeOverTheirLife) {
  buildWalker();
  struct Case {
    short life;
    Lines frame3;  // after a print at frame 1 (7,7 and 6,8) and nothing at frames 2 and 3
  };
  for (const Case& c : {Case{0, {}}, Case{1, {"6,8=254", "7,7=254"}}, Case{2, {"6,8=170", "7,7=170"}},
                        Case{255, {"6,8=0", "7,7=0"}}}) {
    SCOPED_TRACE(c.life);
    mel("setAttr throngGlobal.footMapLife " + std::to_string(c.life) + ";");
    ASSERT_TRUE(mapAt(1, 0, 0, 0));
    ASSERT_TRUE(mapAt(2, 0, 10, 0));  // lifted: no print
    ASSERT_TRUE(mapAt(3, 0, 10, 0));
    EXPECT_EQ(marks(frameFile(3)), c.frame3);
  }
  // Without the previous frame's picture (or with one of another size) the map starts white.
  fs::remove(frameFile(2));
  ASSERT_TRUE(mapAt(3, 0, 10, 0));
  EXPECT_EQ(marks(frameFile(3)), Lines{});
  // A previous picture of another size is not carried over either.
  mel("setAttr throngGlobal.footMapRes 16;");
  ASSERT_TRUE(mapAt(4, 0, 0, 0));
  ASSERT_EQ(marks(frameFile(4)).size(), 2u);
  mel("setAttr throngGlobal.footMapRes 15;");
  ASSERT_TRUE(mapAt(5, 0, 10, 0));
  EXPECT_EQ(marks(frameFile(5)), Lines{});
}

TEST_F(FootMapTest, AFootPrintsWhereItTouchesTheTerrainOrStandsLowWithoutAny) {
  buildWalker();
  // A block 4 wide and 20 high around the origin: its faces are at y = -10 and 10 in its own
  // space; every hit counts.
  mel("polyCube -w 4 -h 20 -d 4 -n block; createNode HrdTerrain -n ground;"
      "connectAttr blockShape.outMesh ground.terrain;"
      "setAttr HrdFootMapBase.scale 40 1 40; setAttr throngGlobal.footMapRes 40; setAttr throngGlobal.footMapLife 0;");
  struct Case {
    double x, y;  // the agent's; its foot is 0.5 higher
    bool prints;
  };
  const Case cases[] = {
      {0, 8.5, true},    // foot 1 below the top face
      {0, 9.4, true},    // foot 0.1 above
      {0, 12.0, false},  // foot 2.5 above
      {0, 0.0, false},   // low, but 9.5 from both faces
      {10, 0.0, true},   // beside the block: no hit, low
      {10, 1.5, true},   // foot exactly at the threshold
      {10, 2.0, false},  // foot 2.5 high
  };
  int frame = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE("agent at " + std::to_string(c.x) + ", " + std::to_string(c.y));
    ASSERT_TRUE(mapAt(frame, c.x, c.y, 0));
    EXPECT_EQ(marks(frameFile(frame)).empty(), !c.prints);
    ++frame;
  }
}

TEST_F(FootMapTest, TypesWithoutAReadablePrintLeaveNone) {
  buildWalker();
  mel("setAttr throngGlobal.footMapLife 0;");
  struct Case {
    std::string change, undo;
  };
  const Case cases[] = {
      {"setAttr -type \"string\" bootTex.fileTextureName \"" + (folder_ / "missing.tga").string() + "\";",
       "setAttr -type \"string\" bootTex.fileTextureName \"" + (folder_ / "boot.tga").string() + "\";"},
      {"disconnectAttr bootTex.outColor bootMat.color;", "connectAttr bootTex.outColor bootMat.color;"},
      {"sets -e -rm bootSG HrdFootMap_walker;", "sets -e -fe bootSG HrdFootMap_walker;"},
      {"parent -w FootMap_walker;", "parent FootMap_walker Agent_walker;"},  // the type holds no print
  };
  int frame = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_TRUE(mapAt(frame, 0, 0, 0));
    EXPECT_EQ(marks(frameFile(frame)).size(), 2u) << "prints before the change";
    mel(c.change);
    ASSERT_TRUE(mapAt(frame + 1, 0, 0, 0));
    EXPECT_EQ(marks(frameFile(frame + 1)), Lines{});
    EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print), Lines({"Done!\n"}));
    mel(c.undo);
    frame += 2;
  }
}

TEST_F(FootMapTest, RefusalsWriteNothingAndSayWhy) {
  // No settings node: the menu hint, and the command still succeeds.
  mhost::clearLog();
  EXPECT_EQ(MGlobal::executeCommand("HrdGenFootMapCmd;"), MS::kSuccess);
  EXPECT_EQ(errors(), Lines({"No HrdGlobal node been found, please created in \"Throng > Throng Ready!\"."}));
  mhost::Scene::current().newScene();

  buildWalker();
  struct Case {
    std::string change, undo, error;
  };
  const Case cases[] = {
      {"setAttr throngGlobal.footMapRes 0;", "setAttr throngGlobal.footMapRes 15;",
       "The foot map resolution (footMapRes) must be 1 or more, not 0."},
      {"setAttr throngGlobal.footMapRes -3;", "setAttr throngGlobal.footMapRes 15;",
       "The foot map resolution (footMapRes) must be 1 or more, not -3."},
      {"rename HrdFootMapBaseShape groundShape;", "rename groundShape HrdFootMapBaseShape;",
       "No mesh whose name begins with \"HrdFootMapBase\": the foot map needs the plane it covers."},
      {"rename HrdFootMap_walkerShape bootShape;", "rename bootShape HrdFootMap_walkerShape;",
       "No mesh whose name contains \"HrdFootMap_\": the foot map needs the mesh that gives the size of a print."},
      {"setAttr HrdFootMapBase.scaleX 0;", "setAttr HrdFootMapBase.scaleX 15;",
       "The foot map mesh HrdFootMapBaseShape has no width."},
      {"setAttr -type \"string\" throngGlobal.footMapPath \"" + (folder_ / "no/such/folder").string() + "\";",
       "setAttr -type \"string\" throngGlobal.footMapPath \"" + folder_.string() + "\";",
       "Cannot write the foot map \"" + (folder_ / "no/such/folder/walk.0001.tga").string() + "\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    mel(c.change);
    EXPECT_FALSE(mapAt(1, 0, 0, 0));
    EXPECT_EQ(errors(), Lines({c.error}));
    EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print), Lines{}) << "no Done!";
    EXPECT_FALSE(fs::exists(frameFile(1)));
    mel(c.undo);
  }
  EXPECT_TRUE(mapAt(1, 0, 0, 0));
  EXPECT_TRUE(fs::exists(frameFile(1)));
}

}  // namespace
