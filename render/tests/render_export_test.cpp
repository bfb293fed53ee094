// HrdRenderExportCmd in the test process on a crowd of one walker type (fixtures/export_crowd.mel):
// its flags and dispatch, the indexed materials (renderer 20), the mental ray frame (renderers 0
// and 10) and the V-Ray proxies (renderer 1). The MEL that an export runs is recorded, with the
// active selection at each exporter call; the stand-in exporters write text dumps of what they
// export.

#include "render/ExportSteps.h"
#include "render/ExporterTexts.h"

#include "RenderFixture.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MStringArray.h>
#include <mayahost/OtherPlugins.h>
#include <mayahost/Progress.h>
#include <mayahost/PythonForms.h>
#include <mayahost/Script.h>
#include <mayahost/Viewport.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace render_export_test {

using namespace rendertest;
namespace fs = std::filesystem;

// Built from the source folder set at compile time, so the tests find the fixture from whatever
// working directory they run in.
const std::string kCrowd = std::string(THRONG_SOURCE_DIR) + "/render/tests/fixtures/export_crowd.mel";

// Reads in binary so that joined files can be compared byte for byte. A file that cannot be opened
// gives an empty string, so equal texts alone do not prove that the files exist.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Formats the active selection as a log line, in selection order. The leading blanks keep it apart
// from the recorded commands, which tests pick out by how they start.
std::string selectionText() {
  MSelectionList list;
  MGlobal::getActiveSelectionList(list);
  MStringArray names;
  list.getSelectionStrings(names);
  std::string text = "  selected:";
  for (unsigned i = 0; i < names.length(); ++i) text += std::string(" ") + names[i].asChar();
  return text;
}

// Searching backward from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool startsWith(const std::string& text, const char* head) {
  return text.rfind(head, 0) == 0;
}

// Runs the export command against a temporary folder while recording the MEL it issues. Tests then
// check the order of steps in log_, the files below out_ and the state the scene is left in.
class RenderExport : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    out_ = fs::path(throngtest::freshTempPath("", "export"));
    fs::remove_all(out_);
    // The subfolders are made up front because the exporters write into them; one test removes
    // miFrameDump to make an exporter fail.
    fs::create_directories(out_ / "crowd" / "miFrameDump");
    fs::create_directories(out_ / "crowd" / "miProxy");
    mhost::clearExporterCalls();
  }
  void TearDown() override {
    // The runner captures the fixture, so it must not stay installed once the fixture is gone.
    mhost::setMelRunner(nullptr);
    // The number of views belongs to the host and not to the fixture; a test that sets it to 0
    // would otherwise affect the tests after it.
    mhost::setNumberOf3dViews(1);
    fs::remove_all(out_);
    RenderTest::TearDown();
  }

  // Appends a call of the fixture's exportCrowd procedure to its script and runs both as one text.
  // Frame 12 is what puts "0012" into the names of the exported files.
  static void openCrowd(int agents) {
    mel(throngtest::readFile(kCrowd) + "\nexportCrowd " + std::to_string(agents) + ";\ncurrentTime 12;");
  }

  // Runs the command with the MEL it runs recorded into log_ (namespace renames, exporters with the
  // selection at their call, the rest pose, prints); true when it succeeded.
  bool exportWith(const std::string& flags) {
    // All three records are emptied so that a test which exports several times sees the last run
    // only.
    log_.clear();
    mhost::clearLog();
    mhost::clearExporterCalls();
    // Recording comes before execution: an exporter's line is followed by the selection as it
    // stood when the exporter was called. Each text is then run normally, whether it was recorded
    // or not.
    mhost::setMelRunner([this](const std::string& text, bool display, mhost::ScriptResult* result) {
      for (const char* kept : {"namespace", "Mayatomr", "vrayCreateProxy", "HrdAgentMatchCmd", "print"}) {
        if (!startsWith(text, kept)) continue;
        log_.push_back(text);
        if (startsWith(text, "Mayatomr") || startsWith(text, "vrayCreateProxy"))
          log_.push_back(selectionText());
      }
      return mhost::runMelText(text, display, result);
    });
    const bool done = MGlobal::executeCommand(("HrdRenderExportCmd " + flags).c_str());
    // Taken out at once, so that MEL run by the test's own checks does not end up in log_.
    mhost::setMelRunner(nullptr);
    return done;
  }
  std::string folderFlags() const { return "-fp \"" + out_.string() + "\" -fn crowd"; }
  std::string crowd() const { return (out_ / "crowd").string(); }
  // Uses the same text builder as the export, so most tests check order and paths only. The
  // literal wording is pinned where a test spells the command out.
  std::string materials(const std::string& file) const {
    return throng::mentalRayMaterialsCommand(crowd() + "/" + file);
  }
  // For agent 0 the path ends in crowd/miFrameDump/geocrowd.0.0012.mi: the agent's index first,
  // then the frame.
  std::string agentCommand(int i) const {
    return throng::mentalRayAgentCommand(throng::agentGeometryPath(out_.string(), "crowd", i, "0012"));
  }
  static std::string rename(const std::string& from, const std::string& to) {
    return throng::namespaceRenameCommand(from, to);
  }
  static Lines namespaces() {
    MStringArray names;
    MGlobal::executeCommand("namespaceInfo -listOnlyNamespaces", names);
    Lines out;
    for (unsigned i = 0; i < names.length(); ++i) out.emplace_back(names[i].asChar());
    return out;
  }
  // Reads the node's own attribute and ignores its parents, so a mesh below a hidden group still
  // counts as visible. A failing query leaves 0 and therefore reports hidden.
  static bool visible(const std::string& node) {
    int v = 0;
    MGlobal::executeCommand(("getAttr " + node + ".visibility").c_str(), v);
    return v != 0;
  }

  fs::path out_;
  Lines log_;
};

TEST_F(RenderExport, FlagsPickTheExportAndReachTheExporterEscaped) {
  openCrowd(3);
  // Without -r: renderer 0, the whole frame.
  ASSERT_TRUE(exportWith(folderFlags())) << mhost::scriptEditorText();
  EXPECT_TRUE(fs::exists(out_ / "crowd" / "miProxy" / "proxycrowd.0012.mi"));
  // Renderer 20 without -idx: index 0 in the name.
  ASSERT_TRUE(exportWith("-r 20 " + folderFlags()));
  EXPECT_EQ(log_.front(), materials("matcrowd0.mi"));
  EXPECT_TRUE(fs::exists(out_ / "crowd" / "matcrowd0.mi"));
  // Long names set the same values.
  ASSERT_TRUE(exportWith("-renderer 20 -fileIndex 4 -filePath \"" + out_.string() + "\" -fileName crowd"));
  EXPECT_EQ(log_.front(), materials("matcrowd4.mi"));

  // A renderer outside the table: nothing runs, nothing changes, success.
  mel("select -r crowd;");
  // Counts all files and folders below the output folder, to be compared after a run that must not
  // write anything.
  const std::size_t files =
      std::distance(fs::recursive_directory_iterator(out_), fs::recursive_directory_iterator());
  ASSERT_TRUE(exportWith("-r 3 " + folderFlags()));
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(mhost::exporterCalls().empty());
  EXPECT_EQ(selectionText(), "  selected: crowd");
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(out_), fs::recursive_directory_iterator()), files);

  // A folder holding a double quote and a backslash reaches the exporter as one unchanged string.
  const fs::path odd = out_ / "q\"b\\s";
  fs::create_directories(odd / "crowd");
  // The text as MEL source: /q\"b\\s between quotes, which MEL reads as the folder name q"b\s.
  const std::string literal = "\"" + out_.string() + "/q\\\"b\\\\s\"";
  ASSERT_TRUE(exportWith("-r 20 -idx 3 -fp " + literal + " -fn crowd")) << mhost::scriptEditorText();
  ASSERT_EQ(mhost::exporterCalls().size(), 1u);
  // The recorded call must carry the escapes again, since the exporter command is itself MEL text
  // that gets parsed once more.
  EXPECT_EQ(mhost::exporterCalls()[0],
            "Mayatomr -mi -e -exportFilter 2089719 -active -fe \t\t\t\t\t -fem -fis -xp "
            "\"3313333333\" -file \"" +
                out_.string() + "/q\\\"b\\\\s/crowd/matcrowd3.mi\";");
  // The file lies in the folder with the raw name, so after both rounds of parsing the path is
  // unchanged.
  EXPECT_TRUE(fs::exists(odd / "crowd" / "matcrowd3.mi"));
}

TEST_F(RenderExport, GeometryGroupIsTheFirstOfTheWalkAndTheFirstTypeOfAnIdWins) {
  // Two types with tempTypeId 5; the first holds "Geometry_" nodes at two depths.
  mel("group -em -n Throng_Contents;"
      "createNode HrdAgentGroup -n Agent_a -p Throng_Contents; setAttr Agent_a.tempTypeId 5;"
      "group -em -n OriginalAgent_a -p Agent_a; select -cl; joint -n ja; parent ja OriginalAgent_a;"
      "group -em -n parts -p Agent_a; group -em -n Geometry_inner -p parts;"
      "group -em -n Geometry_outer -p Agent_a;"
      "createNode HrdAgentGroup -n Agent_b -p Throng_Contents; setAttr Agent_b.tempTypeId 5;"
      "group -em -n OriginalAgent_b -p Agent_b; select -cl; joint -n jb; parent jb OriginalAgent_b;"
      "group -em -n Geometry_b -p Agent_b;");
  // Geometry_inner lies one level deeper than Geometry_outer but comes first in a depth-first
  // walk, because its parent "parts" was created earlier. A search level by level would pick the
  // other one.
  const throng::GeometryGroupTable table = throng::findAgentGeometryGroups();
  // Both types are listed although they share the id 5; the duplicate is settled only by the
  // lookup, which returns the first.
  ASSERT_EQ(table.groups.length(), 2u);
  EXPECT_EQ(table.groups[0], named("Geometry_inner"));
  EXPECT_EQ(table.groups[1], named("Geometry_b"));
  EXPECT_EQ(table.typeIds, (std::vector<short>{5, 5}));
  EXPECT_EQ(table.groupOfType(5), named("Geometry_inner"));
  EXPECT_TRUE(table.groupOfType(6).isNull());
}

TEST_F(RenderExport, IndexedMaterialsSelectEachShadingGroupOnceAndShowTheGeometry) {
  openCrowd(3);
  // Hides nodes at several levels, so the visibility checks below show that the export itself
  // turned them on.
  mel("setAttr temptemp:Geometry_walker.visibility 0; setAttr temptemp:hat.visibility 0;"
      "setAttr Agent_walker.visibility 0;");
  ASSERT_TRUE(exportWith("-r 20 -idx 3 " + folderFlags()));
  EXPECT_EQ(
      log_,
      (Lines{"Mayatomr -mi -e -exportFilter 2089719 -active -fe \t\t\t\t\t -fem -fis -xp \"3313333333\" "
             "-file \"" +
                 crowd() + "/matcrowd3.mi\";",
             "  selected: body_hrdsg_1 armSG"}));
  // The selection made for the exporter is left in place after the command, and the hidden nodes
  // stay shown; the whole-frame export, by contrast, hides the agent group again.
  EXPECT_EQ(selectionText(), "  selected: body_hrdsg_1 armSG");
  for (const char* node : {"temptemp:Geometry_walker", "temptemp:hat", "Agent_walker", "Throng_Contents"})
    EXPECT_TRUE(visible(node)) << node;
  EXPECT_TRUE(errors().empty());
}

TEST_F(RenderExport, MentalRayFrameRenamesSelectsAndExportsAgentByAgent) {
  openCrowd(3);
  mel("setAttr Agent_walker.visibility 0;");
  ASSERT_TRUE(exportWith("-r 0 " + folderFlags())) << mhost::scriptEditorText();
  const std::string assembly = crowd() + "/miProxy/proxycrowd.0012.mi";
  // There is one set of meshes for all agents. It is posed for an agent, moved to that agent's
  // namespace and exported, so that names such as agent1:body stay distinct across the files. The
  // chain temptemp, agent0, agent1, agent2 has to end at temptemp again, and only then is the rest
  // pose restored.
  EXPECT_EQ(
      log_,
      (Lines{materials("matcrowd.mi"), "  selected: body_hrdsg_1 armSG hair_hrdsg_1",
             rename("temptemp", "agent0"), agentCommand(0), "  selected: agent0:body agent0:hat agent0:arm",
             rename("agent0", "agent1"), agentCommand(1), "  selected: agent1:body agent1:hat agent1:arm",
             rename("agent1", "agent2"), agentCommand(2), "  selected: agent2:body agent2:hat agent2:arm",
             rename("agent2", "temptemp"), "HrdAgentMatchCmd -mm 0;", "print \"" + assembly + "\\n\";"}));
  // Each agent's file shows the geometry posed like it; the frame file joins them.
  const std::string a0 = fileText(crowd() + "/miFrameDump/geocrowd.0.0012.mi");
  const std::string a1 = fileText(crowd() + "/miFrameDump/geocrowd.1.0012.mi");
  const std::string a2 = fileText(crowd() + "/miFrameDump/geocrowd.2.0012.mi");
  // Compares from the first line break after character 30 on, which leaves out the beginning of
  // the dumps. If a file were missing, find would return npos and substr would throw, so empty
  // texts cannot pass here.
  EXPECT_NE(a0.substr(a0.find('\n', 30)), a1.substr(a1.find('\n', 30)));
  // The frame file is the agents' files joined byte for byte in agent order.
  EXPECT_EQ(fileText(crowd() + "/geocrowd.0012.mi"), a0 + a1 + a2);
  const std::string text = fileText(assembly);
  EXPECT_NE(
      text.find("instgroup \"crowd\"\n\"agent0:body\"\n\"agent0:hat\"\n\"agent0:arm\"\n\"agent1:body\"\n"),
      std::string::npos)
      << text;
  EXPECT_EQ(namespaces(), (Lines{"temptemp"}));
  // The original agent group is hidden again; the geometry stays visible.
  EXPECT_FALSE(visible("Agent_walker"));
  EXPECT_TRUE(visible("temptemp:Geometry_walker"));
  // The meshes selected for agent 2 are still selected; renaming the namespace back changed only
  // how they are called.
  EXPECT_EQ(selectionText(), "  selected: temptemp:body temptemp:hat temptemp:arm");
}

TEST_F(RenderExport, HiddenAgentsAndUnknownTypesAreSkippedAndKeepTheirIndex) {
  openCrowd(4);
  // Node numbers start at 1 and export indices at 0: HrdAgent2 is agent 1, now with a type that
  // does not exist, and HrdAgent3 is agent 2, now hidden.
  mel("setAttr HrdAgent2Shape.tempTypeId 9; setAttr HrdAgent3.visibility 0;");
  ASSERT_TRUE(exportWith("-r 0 " + folderFlags())) << mhost::scriptEditorText();
  Lines commands;
  // The materials command starts with "Mayatomr -mi -e -exportFilter", so this prefix lets the
  // agents' commands through and drops it.
  for (const std::string& line : log_)
    if (startsWith(line, "Mayatomr -mi -exportFilter")) commands.push_back(line);
  EXPECT_EQ(commands, (Lines{agentCommand(0), agentCommand(3)}));
  EXPECT_EQ(fileText(crowd() + "/geocrowd.0012.mi"),
            fileText(crowd() + "/miFrameDump/geocrowd.0.0012.mi") +
                fileText(crowd() + "/miFrameDump/geocrowd.3.0012.mi"));
  EXPECT_FALSE(fs::exists(crowd() + "/miFrameDump/geocrowd.1.0012.mi"));
  EXPECT_FALSE(fs::exists(crowd() + "/miFrameDump/geocrowd.2.0012.mi"));
}

TEST_F(RenderExport, MaterialsOnlyAndRandomTextures) {
  openCrowd(2);
  ASSERT_TRUE(exportWith("-r 10 " + folderFlags()));
  // Renderer 10 ends after the materials: no namespace is renamed, no agent is exported and no
  // closing line is printed.
  EXPECT_EQ(log_, (Lines{materials("matcrowd.mi"), "  selected: body_hrdsg_1 armSG hair_hrdsg_1"}));
  EXPECT_FALSE(fs::exists(crowd() + "/geocrowd.0012.mi"));

  // With random textures each exported agent sets agentID and asks the interface scripts.
  mel("setAttr throngGlobal.boolMaster[2] 1; createNode HrdTexInfo -n texInfo;");
  Lines python;
  // Replaces Python execution: the text is noted together with agentID as it stands at that
  // moment, and success is reported without running anything. Window refreshes are left out of the
  // list.
  mhost::setPythonRunner([&](const std::string& text, bool, mhost::ScriptResult*) {
    int id = -1;
    MGlobal::executeCommand("getAttr texInfo.agentID", id);
    if (!startsWith(text, "HrdRefreshWindows")) python.push_back(text + " " + std::to_string(id));
    return MStatus(MS::kSuccess);
  });
  const bool done = exportWith("-r 0 " + folderFlags());
  // Reset before the assertion, which may leave the test early; the runner refers to local
  // variables of this function.
  mhost::setPythonRunner(nullptr);
  ASSERT_TRUE(done);
  // agentID is already set when the texture script for that agent is called. The cloth call comes
  // once, after the last agent, and still sees 1.
  EXPECT_EQ(python, (Lines{"HrdRandomMRTexture() 0", "HrdRandomMRTexture() 1", "HrdReturnClothPoints() 1"}));
}

TEST_F(RenderExport, ACancelKeepsTheAgentsBeforeIt) {
  openCrowd(3);
  mhost::scriptProgressCancel(1);  // the check before agent 2
  // A cancel counts as success, because what was exported up to then is completed into a usable
  // frame.
  ASSERT_TRUE(exportWith("-r 0 " + folderFlags()));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Info), (Lines{"Progress interrupted!"}));
  // The last four lines are two renames, the rest pose and the print. The namespace had already
  // moved to agent2 when the cancel was noticed, so it has to be taken back from there and not
  // from agent1.
  EXPECT_EQ(log_[log_.size() - 4], rename("agent1", "agent2"));
  EXPECT_EQ(log_[log_.size() - 3], rename("agent2", "temptemp"));
  EXPECT_EQ(fileText(crowd() + "/geocrowd.0012.mi"),
            fileText(crowd() + "/miFrameDump/geocrowd.0.0012.mi") +
                fileText(crowd() + "/miFrameDump/geocrowd.1.0012.mi"));
  EXPECT_FALSE(fs::exists(crowd() + "/miFrameDump/geocrowd.2.0012.mi"));
  const std::string text = fileText(crowd() + "/miProxy/proxycrowd.0012.mi");
  // The instance group is closed right after the last mesh of agent 1, so the assembly does not
  // refer to the agent that was never exported.
  EXPECT_NE(text.find("\"agent1:arm\"\nend instgroup"), std::string::npos) << text;
  EXPECT_EQ(namespaces(), (Lines{"temptemp"}));
}

TEST_F(RenderExport, FailuresStopTheExportAndPutTheSceneBack) {
  openCrowd(2);
  // Puts visibility and selection into a state the export has to change, so that the checks below
  // can tell whether it was put back.
  mel("setAttr Agent_walker.visibility 0; setAttr temptemp:arm.visibility 0; select -r crowd;");
  // The exporter cannot write agent 0's file.
  fs::remove_all(out_ / "crowd" / "miFrameDump");
  EXPECT_FALSE(exportWith("-r 0 " + folderFlags()));
  // After a failure the log still ends with the rename back and the rest pose, but without the
  // print that closes a successful frame.
  EXPECT_EQ(log_[log_.size() - 2], rename("agent0", "temptemp"));
  EXPECT_EQ(log_.back(), "HrdAgentMatchCmd -mm 0;");
  EXPECT_EQ(namespaces(), (Lines{"temptemp"}));
  EXPECT_EQ(selectionText(), "  selected: crowd");
  EXPECT_FALSE(visible("Agent_walker"));
  EXPECT_FALSE(visible("temptemp:arm"));
  EXPECT_FALSE(fs::exists(crowd() + "/miProxy/proxycrowd.0012.mi"));
  EXPECT_FALSE(errors().empty());

  // The command's own frame file cannot be opened: an error naming it.
  fs::create_directories(out_ / "crowd" / "miFrameDump");
  // A folder takes the place of the frame file, so opening that name for writing fails. A file of
  // that name must go first, or the folder could not be created.
  fs::remove(out_ / "crowd" / "geocrowd.0012.mi");
  fs::create_directories(out_ / "crowd" / "geocrowd.0012.mi");
  EXPECT_FALSE(exportWith("-r 0 " + folderFlags()));
  // Comparing the whole list shows that this failure is reported once and is not followed by
  // errors from later steps.
  EXPECT_EQ(errors(), (Lines{"Cannot write the mental ray file " + crowd() + "/geocrowd.0012.mi"}));
  EXPECT_EQ(namespaces(), (Lines{"temptemp"}));
  fs::remove(out_ / "crowd" / "geocrowd.0012.mi");

  // No namespace "temptemp": the first rename fails and nothing is exported.
  mel("namespace -rename temptemp other;");
  EXPECT_FALSE(exportWith("-r 0 " + folderFlags()));
  EXPECT_EQ(errors().back(), "Cannot rename the namespace \"temptemp\" to \"agent0\".");
  // miFrameDump was recreated empty above, so this shows that neither of the last two runs got as
  // far as exporting agent 0.
  EXPECT_FALSE(fs::exists(crowd() + "/miFrameDump/geocrowd.0.0012.mi"));
  EXPECT_EQ(selectionText(), "  selected: crowd");

  // No agents: the materials are written, then the error.
  mel("namespace -rename other temptemp; delete HrdAgent1 HrdAgent2;");
  // The namespace has its expected name again by now, so the error comes from the missing agents
  // and not from a failed rename.
  EXPECT_FALSE(exportWith("-r 0 " + folderFlags()));
  EXPECT_EQ(errors(),
            (Lines{"1. Place your agent before rendering; 2. No geometry need export; 3. Try to assign "
                   "new shader"}));
  EXPECT_TRUE(fs::exists(crowd() + "/matcrowd.mi"));
}

// The sources feeding a material's "shaders" elements 0, 1, 2 ..., as "node.attribute".
Lines shaderInputs(const std::string& material) {
  Lines out;
  const MPlug shaders = MFnDependencyNode(named(material)).findPlug("shaders", false);
  // Stops at the first element without a source, so a gap in the array hides whatever is connected
  // after it. A material without the attribute gives an empty list.
  for (unsigned j = 0; !shaders.isNull(); ++j) {
    const MPlug plug = shaders.elementByLogicalIndex(j);
    MPlugArray sources;
    // Asks for incoming connections only. An input plug has at most one source, so looking at the
    // first is enough.
    plug.connectedTo(sources, true, false);
    if (sources.length() == 0) break;
    out.emplace_back(sources[0].name().asChar());
  }
  return out;
}

TEST_F(RenderExport, VRayMeshFilesAndProxiesForTheVisibleAgents) {
  openCrowd(3);
  // Hides agent 1, so the files and proxies must be numbered 0 and 2 and not closed up to 0 and 1.
  mel("setAttr HrdAgent2.visibility 0;");
  mhost::setNumberOf3dViews(0);
  const std::string dir = out_.string();
  ASSERT_TRUE(exportWith("-r 1 -idx 1 " + folderFlags())) << mhost::scriptEditorText();
  const std::string meshes = "  selected: temptemp:body temptemp:hat temptemp:arm";
  // All mesh files are written before the first proxy is created. The meshes stay in temptemp
  // throughout, since here the file name, not the namespace, tells the agents apart. With no 3D
  // view open, a message is printed between the two stages.
  EXPECT_EQ(log_, (Lines{"vrayCreateProxy -exportType 1 -previewFaces 0 -dir \"" + dir +
                             "\" -fname \"crowd.0.vrmesh\" -overwrite",
                         meshes,
                         "vrayCreateProxy -exportType 1 -previewFaces 0 -dir \"" + dir +
                             "\" -fname \"crowd.2.vrmesh\" -overwrite",
                         meshes, "print \"Turn off progress feedback automatically.\\n\";",
                         "vrayCreateProxy -node \"VRProxyAgent0\" -dir \"" + dir +
                             "/crowd.0.vrmesh\" -existing -createProxyNode",
                         meshes,
                         "vrayCreateProxy -node \"VRProxyAgent2\" -dir \"" + dir +
                             "/crowd.2.vrmesh\" -existing -createProxyNode",
                         meshes}));
  // The mesh files go straight into the folder given by -fp, unlike the mental ray files, which go
  // into its crowd subfolder.
  EXPECT_TRUE(fs::exists(out_ / "crowd.0.vrmesh"));
  EXPECT_FALSE(fs::exists(out_ / "crowd.1.vrmesh"));
  EXPECT_EQ(printed(), (Lines{"Turn off progress feedback automatically.\n"}));
  // body and hat share bodyMat: it is connected once, before armMat.
  EXPECT_EQ(shaderInputs("VRProxyAgent0_vraymeshmtl"), (Lines{"bodyMat.outColor", "armMat.outColor"}));
  EXPECT_EQ(shaderInputs("VRProxyAgent2_vraymeshmtl"), (Lines{"bodyMat.outColor", "armMat.outColor"}));

  // A second run: the proxies the exporter names anew get their shaders too.
  ASSERT_TRUE(exportWith("-r 1 -idx -2 " + folderFlags()));
  MStringArray materials;
  MGlobal::executeCommand("ls -type VRayMeshMaterial", materials);
  // Two materials from the first run and two from the second. They are listed by type because the
  // names of the second pair are chosen by the exporter; the index -2 shows that a negative value
  // asks for proxies as well.
  ASSERT_EQ(materials.length(), 4u);
  for (unsigned i = 0; i < materials.length(); ++i)
    EXPECT_EQ(shaderInputs(materials[i].asChar()).size(), 2u) << materials[i].asChar();
}

TEST_F(RenderExport, VRayProxiesOnlyOverFilesOfThisRun) {
  openCrowd(3);
  // Index 0: mesh files only, and no batch message.
  ASSERT_TRUE(exportWith("-r 1 " + folderFlags()));
  EXPECT_TRUE(fs::exists(out_ / "crowd.1.vrmesh"));
  // Three agents with two lines each, the command and its selection, and no line for a proxy.
  EXPECT_EQ(log_.size(), 6u);
  EXPECT_TRUE(printed().empty());
  // Agent 1 of an unknown type: its old file gets no proxy.
  mel("setAttr HrdAgent2Shape.tempTypeId 9;");
  // crowd.1.vrmesh is still on disk from the run before, so a check for the file's existence would
  // wrongly give agent 1 a proxy.
  ASSERT_TRUE(exportWith("-r 1 -idx 1 " + folderFlags()));
  MStringArray proxies;
  MGlobal::executeCommand("ls \"VRProxyAgent*\"", proxies);
  EXPECT_EQ(proxies.length(), 4u);  // agents 0 and 2, each a proxy and its material
  EXPECT_TRUE(MGlobal::executeCommand("ls VRProxyAgent2"));
  for (unsigned i = 0; i < proxies.length(); ++i) EXPECT_STRNE(proxies[i].asChar(), "VRProxyAgent1");

  // A cancel before agent 1: one file, no proxies.
  mel("delete VRProxyAgent0 VRProxyAgent2 VRProxyAgent0_vraymeshmtl VRProxyAgent2_vraymeshmtl;");
  // Removed so that its absence at the end says something about the cancelled run and not about
  // the earlier ones.
  fs::remove(out_ / "crowd.2.vrmesh");
  mhost::scriptProgressCancel(0);
  ASSERT_TRUE(exportWith("-r 1 -idx 1 " + folderFlags()));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Info), (Lines{"Progress interrupted!"}));
  // The command for agent 0 and its selection. A proxy over the finished file would have added
  // further lines.
  EXPECT_EQ(log_.size(), 2u);
  EXPECT_FALSE(fs::exists(out_ / "crowd.2.vrmesh"));
}

TEST_F(RenderExport, VRayWithoutAgentsOrWithAFailingExporter) {
  openCrowd(2);
  // The folder is missing: the proxy command fails, and so does the export.
  EXPECT_FALSE(exportWith("-r 1 -fp \"" + out_.string() + "/missing\" -fn crowd"));
  // The command for agent 0 fails and ends the export, so agent 1 is not tried; otherwise there
  // would be four lines.
  EXPECT_EQ(log_.size(), 2u);
  mel("delete HrdAgent1 HrdAgent2;");
  EXPECT_FALSE(exportWith("-r 1 " + folderFlags()));
  EXPECT_EQ(errors(), (Lines{"No agents in scene, please place them out firstly."}));
  // Without agents the error comes before any exporter call.
  EXPECT_TRUE(log_.empty());
}

}  // namespace render_export_test
