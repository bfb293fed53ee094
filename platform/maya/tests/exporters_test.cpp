// Other plug-ins' exporters and node types: every call kept byte for byte, the dumps of the
// exported meshes' world points, AbcExport and vrayCreateProxy -animOn stepping the time through
// their range (callbacks once per frame, the time put back), proxy nodes with their materials,
// files that cannot be written, and the node types back from a scene file.

#include <maya/MDGMessage.h>
#include <maya/MTime.h>
#include <mayahost/OtherPlugins.h>
#include <mayahost/SceneFile.h>
#include <mayahost/TimeControl.h>

#include <unistd.h>
#include <fstream>
#include <sstream>

#include "MelTestSupport.h"

namespace {

using Names = std::vector<std::string>;

// Runs exporter commands through MEL and checks what they leave behind: the log of calls, the dump
// files and the sequence of time changes. The fixture gives each test an empty call log and a
// temporary folder of its own, and buildBoxes fills the scene with one still cube and one animated
// cube, so a dumped x coordinate tells which frame was written. Dumps are read back whole with
// readFile and compared as text. Tests that watch the time register onTimeChange only after
// setting their starting frame, so framesSeen holds just the steps made by the exports. The last
// test saves foreign node types as scene text and loads them again.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Kept at file level because the callback is a plain function with no fixture to write to. It
// outlives each test, so SetUp empties it.
std::vector<double> framesSeen;

void onTimeChange(MTime& time, void*) {
  framesSeen.push_back(time.value());
}

class ExportersTest : public hosttest::MelFixture {
 protected:
  void SetUp() override {
    MelFixture::SetUp();
    mhost::clearExporterCalls();
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/exporters_testXXXXXX";
    folder_ = mkdtemp(pattern);
    framesSeen.clear();
  }
  void TearDown() override {
    // Without this, onTimeChange would stay registered and record time changes made by later
    // tests.
    hosttest::removeAllCallbacks();
    EXPECT_EQ(std::system(("rm -rf '" + folder_ + "'").c_str()), 0);
  }
  // A unit cube moved to x = 10, keyed from x = 0 at frame 1 to x = 2 at frame 3 on a second cube.
  void buildBoxes() {
    // Linear tangents make the mover's x equal to the frame minus 1 between the keys. A unit
    // cube's first vertex starts at x = -0.5, so the dumps show -0.5, 0.5 and 1.5 at frames 1, 2
    // and 3, while the box stays at 10 - 0.5 = 9.5.
    mel("polyCube -n box; setAttr box.translateX 10; polyCube -n mover;"
        "setKeyframe -t 1 -v 0 -itt linear -ott linear mover.translateX;"
        "setKeyframe -t 3 -v 2 -itt linear -ott linear mover.translateX;"
        "setKeyframe -t 1 -v 0 mover.translateY; setKeyframe -t 3 -v 0 mover.translateY;");
  }
  std::string folder_;
};

TEST_F(ExportersTest, EveryCallIsKeptAsWrittenAndMayatomrDumpsTheSelection) {
  buildBoxes();
  mel("select -r box;");
  // The run of tabs, the quotes and the closing semicolon must all reach the log unchanged, so a
  // log rebuilt from parsed flags would not match.
  const std::string first =
      "Mayatomr -mi -e -exportFilter 2089719 -active -fe \t\t\t\t\t -fem -fis -xp \"3313333333\" "
      "-file \"" +
      folder_ + "/agents.mi\";";
  // In MEL the -xp value holds an escaped quote, and the log must keep its backslash too.
  const std::string second =
      "Mayatomr -mi -exportFilter 721600 -active -fe -binary \t\t\t\t\t\t-fma -fcd "
      "-xp \"33\\\"13\" -file \"" +
      folder_ + "/shading.mi\";";
  mel(first);
  mel(second);
  EXPECT_EQ(mhost::exporterCalls(), (Names{first, second}));
  const std::string dump = readFile(folder_ + "/agents.mi");
  // Searching backwards from position 0 can match only at the start, so this tests that the dump
  // begins with the text.
  EXPECT_EQ(dump.rfind("Mayatomr export\nframe 1\nmesh |box|boxShape 8\n9.5 -0.5 0.5\n", 0), 0u) << dump;
  EXPECT_EQ(dump.find("mover"), std::string::npos) << dump;
  // Without -active every mesh goes.
  mel("Mayatomr -mi -file \"" + folder_ + "/all.mi\";");
  // The box is still the only selected mesh, so finding the mover shows that the selection is
  // ignored without -active.
  EXPECT_NE(readFile(folder_ + "/all.mi").find("mesh |mover|moverShape 8"), std::string::npos);
  EXPECT_EQ(mhost::exporterCalls().size(), 3u);
}

TEST_F(ExportersTest, AbcExportStepsTheTimeThroughItsRangeAndPutsItBack) {
  buildBoxes();
  mel("currentTime 7;");
  // Registered after the move to frame 7, so the 7 that ends the recorded list can only be the
  // export putting the time back.
  MDGMessage::addTimeChangeCallback(onTimeChange);
  const std::string call =
      "AbcExport -j \"-frameRange 1 3 -uvWrite -root |mover -root |box -file " + folder_ + "/agent.1.abc\"";
  mel(call + ";");
  EXPECT_EQ(framesSeen, (std::vector<double>{1, 2, 3, 7}));
  EXPECT_EQ(mhost::currentTime().value(), 7.0);
  EXPECT_EQ(mhost::exporterCalls(), Names{call + ";"});
  const std::string dump = readFile(folder_ + "/agent.1.abc");
  size_t at = 0;
  // Each search starts where the last match began, so the pieces must appear in this order: frames
  // rising, and within frame 1 the roots as the job lists them, mover before box.
  for (const char* line :
       {"AbcExport export\n", "frame 1\n", "mesh |mover|moverShape 8\n-0.5 -0.5 0.5\n",
        "mesh |box|boxShape 8\n9.5 -0.5 0.5\n", "frame 2\n", "mesh |mover|moverShape 8\n0.5 -0.5 0.5\n",
        "frame 3\n", "mesh |mover|moverShape 8\n1.5 -0.5 0.5\n"}) {
    at = dump.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << dump;
  }
  // Returning to frame 7 changes the time but must not write another frame.
  EXPECT_EQ(dump.find("frame 7"), std::string::npos) << dump;
}

TEST_F(ExportersTest, VrayProxiesWriteTheSelectionAndMakeProxyNodesWithMaterials) {
  buildBoxes();
  mel("select -r mover; currentTime 2;");
  MDGMessage::addTimeChangeCallback(onTimeChange);
  const std::string oneFrame = "vrayCreateProxy -exportType 1 -previewFaces 0 -dir \"" + folder_ +
                               "\" -fname \"crowd.0.vrmesh\" -overwrite";
  mel(oneFrame);
  // Without -animOn the export uses the current frame 2 and never touches the time.
  EXPECT_EQ(framesSeen, std::vector<double>{});
  EXPECT_EQ(readFile(folder_ + "/crowd.0.vrmesh")
                .rfind("vrayCreateProxy export\nframe 2\nmesh |mover|moverShape 8\n0.5 -0.5", 0),
            0u);
  const std::string animated = "vrayCreateProxy -exportType 1 -previewFaces 0 -dir \"" + folder_ +
                               "\" -fname \"crowd.1.vrmesh\" -overwrite -animOn -startFrame 1 -endFrame 3;";
  mel(animated);
  // The range 1 to 3 is followed by the return to frame 2, which also reaches the callback.
  EXPECT_EQ(framesSeen, (std::vector<double>{1, 2, 3, 2}));
  EXPECT_NE(readFile(folder_ + "/crowd.1.vrmesh").find("frame 3\nmesh |mover|moverShape 8\n1.5 -0.5 0.5\n"),
            std::string::npos);
  // This needs the crowd.1.vrmesh written just above. Here -dir carries the whole file path and
  // there is no -fname.
  const std::string proxy = "vrayCreateProxy -node \"VRProxyAgent1\" -dir \"" + folder_ +
                            "/crowd.1.vrmesh\" -existing -createProxyNode";
  EXPECT_EQ(text(proxy), "VRProxyAgent1");
  EXPECT_EQ(mhost::exporterCalls(), (Names{oneFrame, animated, proxy}));
  // The material node is not created here: the proxy call has already made it, named after the
  // proxy node.
  mel("shadingNode -asShader blinn -n skin; shadingNode -asShader lambert -n cloth;"
      "connectAttr skin.outColor VRProxyAgent1_vraymeshmtl.shaders[0];"
      "connectAttr cloth.outColor VRProxyAgent1_vraymeshmtl.shaders[1];");
  EXPECT_EQ(strings("ls -type VRayMeshMaterial"), Names{"VRProxyAgent1_vraymeshmtl"});
  EXPECT_EQ(strings("listConnections VRProxyAgent1_vraymeshmtl.shaders"), (Names{"skin", "cloth"}));
  // Errors: each names what is wrong and makes nothing.
  mel("select -r mover;");
  struct Case {
    std::string command;
    std::string error;
  };
  // The first case relies on crowd.0.vrmesh still being there from the first export, this time
  // without -overwrite.
  const Case cases[] = {
      {"vrayCreateProxy -exportType 1 -dir \"" + folder_ + "\" -fname \"crowd.0.vrmesh\"",
       "the file \"" + folder_ + "/crowd.0.vrmesh\" exists; -overwrite replaces it"},
      {"vrayCreateProxy -node \"VRProxyAgent2\" -dir \"" + folder_ +
           "/none.vrmesh\" -existing -createProxyNode",
       "the proxy file \"" + folder_ + "/none.vrmesh\" does not exist"},
      {"vrayCreateProxy -dir \"" + folder_ + "\" -fname \"x.vrmesh\" -animOn -startFrame 1",
       "-animOn needs -startFrame and -endFrame"},
      {"vrayCreateProxy -dir \"" + folder_ + "\" -fname \"x.vrmesh\" -animOn -startFrame 3 -endFrame 1",
       "the frame range 3 to 1 is not valid"},
      {"vrayCreateProxy -dir \"/no/such/folder\" -fname \"x.vrmesh\"",
       "vrayCreateProxy: the file \"/no/such/folder/x.vrmesh\" could not be written."},
  };
  for (const Case& c : cases) EXPECT_NE(failing(c.command).find(c.error), std::string::npos) << c.command;
  // The wildcard covers the proxy node and any material named after it, so a failed call may leave
  // neither.
  EXPECT_EQ(strings("ls \"VRProxyAgent2*\""), Names{});
  mel("select -cl;");
  EXPECT_NE(
      failing("vrayCreateProxy -dir \"" + folder_ + "\" -fname \"y.vrmesh\"").find("no mesh is selected"),
      std::string::npos);
}

TEST_F(ExportersTest, AnExporterWhoseFileCannotBeWrittenFailsNamingIt) {
  buildBoxes();
  // Frame 5 lies outside the 1 to 2 range of the jobs, so a time left on an exported frame would
  // show in the check at the end.
  mel("select -r box; currentTime 5;");
  struct Case {
    std::string command, error;
  };
  const Case cases[] = {
      {"Mayatomr -mi -active -file \"/no/such/folder/a.mi\"",
       "Mayatomr: the file \"/no/such/folder/a.mi\" could not be written."},
      {"AbcExport -j \"-frameRange 1 2 -root |box -file /no/such/folder/a.abc\"",
       "AbcExport: the file \"/no/such/folder/a.abc\" could not be written."},
      {"AbcExport -j \"-frameRange 1 2 -root |nobody -file " + folder_ + "/a.abc\"",
       "AbcExport: the root |nobody does not exist."},
      {"AbcExport -j \"-frameRange 1 -file " + folder_ + "/a.abc\"", "a number is missing"},
      {"AbcExport -j \"-frameRange 1 2 -root |box\"", "the job names no -file"},
      {"AbcExport -j \"-frameRange 1 2 -wobble -file " + folder_ + "/a.abc\"",
       "the job flag -wobble is not known"},
      {"Mayatomr -mi -active", "Mayatomr: -file is needed."},
  };
  for (const Case& c : cases) EXPECT_NE(failing(c.command).find(c.error), std::string::npos) << c.command;
  // The time is back where it was, even after a failed write.
  EXPECT_EQ(mhost::currentTime().value(), 5.0);
  // Failed calls are logged as well: one entry for each of the seven cases.
  EXPECT_EQ(mhost::exporterCalls().size(), 7u);
}

TEST_F(ExportersTest, TheOtherPlugInsNodeTypesComeBackFromASceneFile) {
  // The shader goes to index 2 with 0 and 1 left empty, so the scene file has to cope with a gap
  // in the array.
  mel("createNode mentalrayGlobals -n mentalrayGlobals; setAttr mentalrayGlobals.exportExactHierarchy 0;"
      "createNode aiOptions -n defaultArnoldRenderOptions;"
      "setAttr defaultArnoldRenderOptions.motion_blur_enable 1; setAttr "
      "defaultArnoldRenderOptions.shutter_size 0.25;"
      "createNode VRayMeshMaterial -n VRProxyAgent0_vraymeshmtl; shadingNode -asShader blinn -n skin;"
      "connectAttr skin.outColor VRProxyAgent0_vraymeshmtl.shaders[2];");
  EXPECT_EQ(number("getAttr mentalrayGlobals.exportExactHierarchy"), 0);
  const std::string text = mhost::sceneText();
  // Emptying the scene first means that whatever is read below came from the saved text.
  hosttest::freshScene();
  ASSERT_TRUE(mhost::runMelText(text, "others.ma")) << mhost::scriptEditorText();
  EXPECT_EQ(number("getAttr mentalrayGlobals.exportExactHierarchy"), 0);
  EXPECT_EQ(number("getAttr defaultArnoldRenderOptions.motion_blur_enable"), 1);
  EXPECT_EQ(plug("defaultArnoldRenderOptions.motion_blur_enable").asShort(), 1);
  EXPECT_FLOAT_EQ(plug("defaultArnoldRenderOptions.shutter_size").asFloat(), 0.25f);
  EXPECT_EQ(strings("listConnections -p 1 VRProxyAgent0_vraymeshmtl.shaders"), Names{"skin.outColor"});
  // Saving the loaded scene must give the same text again, which also catches differences in
  // attributes not read above.
  EXPECT_EQ(mhost::sceneText(), text);
}

}  // namespace
