// The tile dispatch as the render and the interface scripts run it: the host program with the
// deliverable opens a scene of bare agents before a camera 10 units away (the default 35 mm film:
// 10.2836 x 6.8580 units wide and high at their depth), runs HrdDispatchRenderCmd and prints every
// agent's renderScheme (first column, last column, first row, last row).

#include <ProgramRuns.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Agents as "name x y z" lines; the settings node's grid, margin and camera name.
struct DispatchScene {
  std::string agents;
  int splitX = 2, splitY = 2;
  float filter = 0.0f;
  std::string camera = "camShape";
  std::string extra;  ///< more MEL at the end
};

class TileDispatchRuns : public ::testing::Test {
 protected:
  void SetUp() override { scene_ = throngtest::freshTempPath("", "scene.ma"); }
  void TearDown() override { fs::remove(scene_); }

  // Runs the command on the scene; each agent's range as "a b c d" by name, and the output.
  std::map<std::string, std::string> dispatch(const DispatchScene& s, std::string* text) {
    std::ofstream out(scene_);
    out << "createNode HrdGlobal -n throngGlobal;\n"
        << "setAttr throngGlobal.splitX " << s.splitX << ";\nsetAttr throngGlobal.splitY " << s.splitY << ";\n"
        << "setAttr throngGlobal.filter " << s.filter << ";\n"
        << "setAttr -type \"string\" throngGlobal.camera \"" << s.camera << "\";\n"
        << "createNode transform -n cam;\nsetAttr cam.translateZ 10;\ncreateNode camera -n camShape -p cam;\n";
    std::istringstream agents(s.agents);
    std::string name;
    double x, y, z;
    while (agents >> name >> x >> y >> z) {
      out << "createNode transform -n " << name << ";\nsetAttr " << name << ".translate " << x << " " << y << " " << z
          << ";\ncreateNode HrdAgent -n " << name << "Shape -p " << name << ";\n"
          << "setAttr " << name << "Shape.renderScheme[0] 9;\n";
    }
    out << s.extra;
    out.close();
    const std::string show =
        "for ($a in `ls -type HrdAgent`) print ($a + \" \" + `getAttr ($a + \".renderScheme[0]\")` + \" \" + "
        "`getAttr ($a + \".renderScheme[1]\")` + \" \" + `getAttr ($a + \".renderScheme[2]\")` + \" \" + "
        "`getAttr ($a + \".renderScheme[3]\")` + \"\\n\");";
    const std::string command = "timeout -s KILL 120 " + throngtest::buildProgram("throng-host") + " -p " +
                                THRONG_BUILD_DIR + "/plug-ins/ThrongBriskForMaya2014.so --views 0 -o " + scene_ +
                                " -c HrdDispatchRenderCmd -c '" + show + "'";
    text->clear();
    EXPECT_EQ(throngtest::runCommand(command, text), 0) << *text;
    std::map<std::string, std::string> ranges;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
      const std::size_t cut = line.find("Shape ");
      if (cut != std::string::npos && line.find(' ') == cut + 5) ranges[line.substr(0, cut)] = line.substr(cut + 6);
    }
    return ranges;
  }

  std::string scene_;
};

TEST_F(TileDispatchRuns, ACentredAgentInATwoByTwoGrid) {
  DispatchScene s;
  s.agents = "centre 0 0 0\nbehind 0 0 20\nfree 30 0 0";
  s.extra = "setAttr freeShape.bDynamic 1;\n";
  std::string text;
  // A point at the centre falls into the second cell both ways.
  std::map<std::string, std::string> ranges = dispatch(s, &text);
  EXPECT_EQ(ranges["centre"], "1 1 1 1") << text;
  // Behind the camera, and with bDynamic, the whole grid.
  EXPECT_EQ(ranges["behind"], "0 1 0 1") << text;
  EXPECT_EQ(ranges["free"], "0 1 0 1") << text;
  // A margin reaches into the first cells.
  s.filter = 0.5f;
  ranges = dispatch(s, &text);
  EXPECT_EQ(ranges["centre"], "0 1 0 1") << text;
}

TEST_F(TileDispatchRuns, OneColumnAndANegativeMargin) {
  DispatchScene s;
  s.splitX = 1;
  s.splitY = 0;  // counts as one row
  s.agents = "left -20 0 0\nseen 1 1 0";
  std::string text;
  std::map<std::string, std::string> ranges = dispatch(s, &text);
  // Far left: u = 5.1418 - 20; (u -+ 0) / 10.2836 truncate to -1: first becomes 0, last stays -1.
  EXPECT_EQ(ranges["left"], "0 -1 0 0") << text;
  EXPECT_EQ(ranges["seen"], "0 0 0 0") << text;

  // 0.3 right of the centre of a 2 x 2 grid (cells 5.1418 x 3.4290): a margin of 0.5 covers
  // both cells each way, one of -0.5 none (first 1, last 0).
  DispatchScene m;
  m.agents = "near 0.3 0 0";
  m.filter = 0.5f;
  EXPECT_EQ(dispatch(m, &text)["near"], "0 1 0 1") << text;
  m.filter = -0.5f;
  EXPECT_EQ(dispatch(m, &text)["near"], "1 0 1 0") << text;
}

TEST_F(TileDispatchRuns, AnUnknownCameraOrNoSettingsNodeWarnsAndWritesNothing) {
  DispatchScene s;
  s.agents = "centre 0 0 0";
  s.camera = "nobody";
  std::string text;
  EXPECT_EQ(dispatch(s, &text)["centre"], "9 0 0 0") << text;
  EXPECT_NE(text.find("Warning: HrdDispatchRenderCmd: camera \"nobody\" not found, no tile ranges written."),
            std::string::npos)
      << text;

  s.camera = "camShape";
  s.extra = "delete throngGlobal;\n";
  EXPECT_EQ(dispatch(s, &text)["centre"], "9 0 0 0") << text;
  EXPECT_NE(text.find("Warning: HrdDispatchRenderCmd: no HrdGlobal node, no tile ranges written."), std::string::npos)
      << text;
}

}  // namespace
