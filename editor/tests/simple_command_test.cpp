// HrdSimpleCommand over a small played crowd with a few more nodes: the answers of the query cases
// with their "_NULL_"s and absent results, the 16-bit dispatch, the agent queries and the sync link.

#include "editor/SimpleCommand.h"

#include "EditorFixture.h"

#include "agent/AgentNode.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPlugArray.h>
#include <mayahost/Script.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace editortest {
namespace {

using mhost::ScriptResult;

// What a command answered.
struct SimpleAnswer {
  // Stays None when the run gives no result, which the table below tells apart from an empty list:
  // with nothing selected, case 9 answers an empty StringArray while case 28 answers None.
  ScriptResult::Kind kind = ScriptResult::None;
  Lines strings;
  std::vector<double> doubles;
};

// The scene is built and the command run through MEL, while the agents' records are reached by
// pointer in the same process. A test can therefore write data straight into an agent and then
// check what the command reads back.
class SimpleCommandTest : public EditorTest {
 protected:
  // The script file has to be run first because the next text calls smallCrowd. The time goes to
  // frame 1 and then 2 before the extra nodes are made, so the crowd has been played when a test
  // begins.
  void SetUp() override {
    EditorTest::SetUp();
    mel(throngtest::readFile(std::string(THRONG_SOURCE_DIR) + "/examples/tests/scenes/small_crowd.mel"));
    // The extra nodes are chosen so that wrong picks show. boxB comes after boxA and is moved by
    // 5, so its points cannot be mistaken for boxA's. The lattice has 3 divisions along t against
    // 2 along s and u, so swapped axes would change the list. Creating nodes leaves them selected,
    // hence the closing "select -cl".
    mel("smallCrowd 2 {\"tx 1\"};\n"
        "currentTime 1; currentTime 2;\n"
        "createNode HrdAgentInfo -n crowdInfo;\n"
        "select -cl;\n"
        "group -em -n rig;\n"
        "joint -n rigHips -p 0 1 0;\n"
        "joint -n rigSpine -p 0 2 0;\n"
        "parent rigHips rig;\n"
        "polyCube -n boxA;\n"
        "polyCube -n boxB;\n"
        "setAttr boxB.translate 5 0 0;\n"
        "group -n meshes boxA boxB;\n"
        "group -em -n latT;\n"
        "createNode lattice -n latTShape -p latT;\n"
        "setAttr latTShape.sDivisions 2; setAttr latTShape.tDivisions 3; setAttr latTShape.uDivisions 2;\n"
        "setAttr latT.translate 0 2 0; setAttr latT.scale 2 2 2;\n"
        "group -em -n emitT;\n"
        "createNode HrdRBDEmitter -n emitTShape -p emitT;\n"
        "select -cl;\n");
  }

  // A run must succeed even where no result is expected. A failure reports the command and the
  // script editor text but does not stop the test, so the caller still gets an answer to compare.
  static SimpleAnswer run(const std::string& flags) {
    ScriptResult result;
    const std::string text = "HrdSimpleCommand " + flags + ";";
    EXPECT_TRUE(mhost::runMelText(text, false, &result)) << text << "\n" << mhost::scriptEditorText();
    SimpleAnswer a;
    a.kind = result.kind;
    a.strings = result.strings;
    a.doubles = result.doubles;
    return a;
  }
  // Read back through MEL, so it shows what the command left selected in the scene.
  static Lines selection() {
    ScriptResult result;
    mhost::runMelText("ls -sl;", false, &result);
    return result.strings;
  }
  // The agents' transforms are "HrdAgent<i>", from 1; their shapes in the order of `ls`.
  static std::string agentShape(int i) {
    // i must be 1 or more, since it is lowered by one to index the list; a number past the last
    // agent gives an empty string.
    ScriptResult result;
    mhost::runMelText("ls -type HrdAgent;", false, &result);
    return size_t(i) <= result.strings.size() ? result.strings[size_t(i) - 1] : std::string();
  }
  static std::string agentTransform(int i) { return "HrdAgent" + std::to_string(i); }
  // The cast relies on `ls -type HrdAgent` having listed the name. The pointer belongs to the
  // scene node and must not be deleted or kept after the node is gone.
  static throng::HrdAgent* agent(int i) {
    MFnDependencyNode fn(named(agentShape(i)));
    return static_cast<throng::HrdAgent*>(fn.userNode());
  }
};

// The lattice points of the fixture (divisions 2, 3, 2 of the unit cube, scaled 2, moved 2 up), i
// outermost and k innermost, in world space.
std::vector<double> fixtureLatticePoints() {
  // Gives 2 * 3 * 2 = 12 points, 36 numbers. The nesting of the loops is part of the expected
  // answer, because the table compares the numbers by position.
  std::vector<double> out;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 2; ++k) {
        out.push_back(2.0 * (-0.5 + i));
        // Three divisions make two spans, hence j / 2: j = 0, 1, 2 gives y = 1, 2, 3 after the
        // scale by 2 and the move by 2. The other two axes have one span and no move, so they give
        // -1 and 1.
        out.push_back(2.0 * (-0.5 + j / 2.0) + 2.0);
        out.push_back(2.0 * (-0.5 + k));
      }
  return out;
}

TEST_F(SimpleCommandTest, QueryCasesAnswerTheirTableResults) {
  // The names are emptied before the two are added, so case 10 must answer exactly these. The
  // values are matched to names by index, so both lists get their entries in the same order.
  agent(1)->channelRecords().brainVariables.names = MStringArray();
  for (const char* n : {"fear", "hunger"}) agent(1)->channelRecords().brainVariables.names.append(n);
  agent(1)->channelRecords().brainVariables.values.append(0.25f);
  agent(1)->channelRecords().brainVariables.values.append(3.0f);
  agent(1)->variables().names.append("height");
  agent(1)->variables().values.append(1.75f);
  // These rows select the shape itself; the way through the transform is tested with the agent
  // cases further down.
  const std::string agent1 = "select -r " + agentShape(1), agent2 = "select -r " + agentShape(2);

  using K = ScriptResult::Kind;
  // One row is one run: the selection made first, the number given to -exe, then the expected kind
  // and contents. Strings must match exactly, doubles to within 1e-5.
  struct Row {
    std::string select;  // MEL selection before the run
    int exe;
    K kind;
    Lines strings;
    std::vector<double> doubles;
  };
  // Several numbers appear with more than one selection because "nothing there" has different
  // forms. Case 30 answers rigHips for rig, an empty string for meshes, which holds no joint, and
  // no result at all without a selection. Case 35 on an emitter without bodies still answers the
  // count, a single 0. The last rows, 0, 41, -1 and 37, give no result even though rig is
  // selected.
  const Row rows[] = {
      {"select -cl", 2, K::String, {"throngGlobal"}, {}},
      {"select -cl", 3, K::String, {"crowdBrain"}, {}},
      {"select -cl", 5, K::String, {"crowdInfo"}, {}},
      {"select -cl", 9, K::StringArray, {}, {}},
      {agent1, 10, K::StringArray, {"fear", "hunger"}, {}},
      {agent1, 14, K::DoubleArray, {}, {0.25, 3.0}},
      {agent1, 11, K::StringArray, {"height"}, {}},
      {agent1, 15, K::DoubleArray, {}, {1.75}},
      {agent2, 10, K::StringArray, {}, {}},
      {"select -r meshes", 27, K::String, {"_NULL_"}, {}},
      {"select -cl", 27, K::String, {"_NULL_"}, {}},
      {"select -r rig", 28, K::StringArray, {"rig", "rigHips", "rigSpine"}, {}},
      {"select -cl", 28, K::None, {}, {}},
      {"select -r rig", 30, K::String, {"rigHips"}, {}},
      {"select -r meshes", 30, K::String, {""}, {}},
      {"select -cl", 30, K::None, {}, {}},
      {"select -r rig", 31, K::StringArray, {"rigHips", "rigSpine"}, {}},
      {"select -r meshes", 31, K::None, {}, {}},
      {"select -r rig", 32, K::None, {}, {}},
      {"select -cl", 32, K::None, {}, {}},
      {"select -r latT", 33, K::DoubleArray, {}, fixtureLatticePoints()},
      {"select -r meshes", 33, K::None, {}, {}},
      {"select -r emitT", 35, K::DoubleArray, {}, {0.0}},
      {"select -r meshes", 35, K::None, {}, {}},
      {"select -cl", 35, K::None, {}, {}},
      {"select -r rig", 0, K::None, {}, {}},
      {"select -r rig", 41, K::None, {}, {}},
      {"select -r rig", -1, K::None, {}, {}},
      {"select -r rig", 37, K::None, {}, {}},
  };
  // Each row makes its own selection, because a case may change it, as case 1 does. The trace
  // names the row, since the checks are shared by the whole table.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.select + ", -exe " + std::to_string(row.exe));
    mel(row.select + ";");
    // The string flag is passed in every row to show that these answers do not depend on it.
    const SimpleAnswer a = run("-exe " + std::to_string(row.exe) + " -str \"ignored\"");
    EXPECT_EQ(a.kind, row.kind);
    EXPECT_EQ(a.strings, row.strings);
    // The sizes must agree before the loop, which indexes both lists by the same i.
    ASSERT_EQ(a.doubles.size(), row.doubles.size());
    for (size_t i = 0; i < a.doubles.size(); ++i) EXPECT_NEAR(a.doubles[i], row.doubles[i], 1e-5) << i;
  }
}

TEST_F(SimpleCommandTest, AgentCasesNameTheCurrentActionAndPairNamesWithValues) {
  // Through the transform's first child: the partial path of the current action; an agent that
  // plays none answers "0", which gives "_NULL_".
  mel("group -em -n clips; createNode HrdAction -n clipA -p clips;");
  // Set directly on the agent's playback record, so the test needs no action to be really playing.
  // Only agent 1 gets one; agent 2 supplies the "_NULL_" answer below.
  agent(1)->playback().currentActionNode = named("clipA");
  mel("select -r " + agentTransform(1) + ";");
  EXPECT_EQ(run("-exe 27").strings, Lines{"clipA"});
  mel("select -r " + agentShape(1) + ";");
  EXPECT_EQ(run("-exe 27").strings, Lines{"clipA"});
  mel("select -r " + agentTransform(2) + ";");
  EXPECT_EQ(run("-exe 27").strings, Lines{"_NULL_"});

  // Names and values of the brain variables by index, however many.
  for (int i = 0; i < 5; ++i) {
    agent(2)->channelRecords().brainVariables.names.append(("v" + std::to_string(i)).c_str());
    // The values 0, 1.5, 3, 4.5 and 6 are exact in float, so the comparison after widening to
    // double can be exact as well.
    agent(2)->channelRecords().brainVariables.values.append(float(i) * 1.5f);
  }
  mel("select -r " + agentShape(2) + ";");
  const SimpleAnswer names = run("-exe 10");
  const SimpleAnswer values = run("-exe 14");
  // Cases 10 and 14 are separate runs that a script pairs by index, so lists of different length
  // would be useless to it. The check also guards the indexing below.
  ASSERT_EQ(names.strings.size(), values.doubles.size());
  for (size_t i = 0; i < names.strings.size(); ++i) {
    EXPECT_EQ(names.strings[i], "v" + std::to_string(i));
    EXPECT_DOUBLE_EQ(values.doubles[i], double(i) * 1.5);
  }

  // Not an agent, or nothing selected: the warning and no result.
  for (const char* select : {"select -r rig", "select -cl"}) {
    SCOPED_TRACE(select);
    mel(std::string(select) + ";");
    // Cleared for each selection, so that the warning found below comes from this run and not from
    // the one before.
    mhost::clearLog();
    const SimpleAnswer none = run("-exe 10");
    EXPECT_EQ(none.kind, ScriptResult::None);
    EXPECT_NE(mhost::scriptEditorText().find("Please select an agent."), std::string::npos);
  }
}

// The number is cut to its low 16 bits and read as signed: 65537 is 0x10001 and becomes 1, 65535
// becomes -1 and 32768 becomes -32768. Case 1 serves as the witness because its effect, selecting
// throngGlobal, can be seen from outside.
TEST_F(SimpleCommandTest, DispatchKeepsTheLowSixteenBits) {
  mel("select -r rig;");
  // Without flags the command does the same as with 1.
  run("");
  EXPECT_EQ(selection(), Lines{"throngGlobal"});
  // rig is selected again so that the next check cannot pass on the selection left by the run
  // before.
  mel("select -r rig;");
  run("-exe 65537 -stringParam \"anything\"");
  EXPECT_EQ(selection(), Lines{"throngGlobal"});
  EXPECT_EQ(throng::simpleCommandValue(65537), 1);
  EXPECT_EQ(throng::simpleCommandValue(65535), -1);
  EXPECT_EQ(throng::simpleCommandValue(32768), -32768);
  // Without a settings node the selection stays and case 2 answers "_NULL_".
  mel("delete throngGlobal; select -r rig;");
  run("-exe 1");
  EXPECT_EQ(selection(), Lines{"rig"});
  EXPECT_EQ(run("-exe 2").strings, Lines{"_NULL_"});
}

// clipB sits one group deeper than clipA, so finding both shows that the walk goes below direct
// children. Swapping the selection order makes rig the last object, and the list is then empty
// although clips is still selected.
TEST_F(SimpleCommandTest, ListActionNamesWalksBelowTheLastSelectedOnly) {
  mel("group -em -n clips; createNode HrdAction -n clipA -p clips; group -em -n inner -p clips;\n"
      "createNode HrdAction -n clipB -p inner;\n"
      "select -r rig clips;");
  const SimpleAnswer below = run("-exe 9");
  EXPECT_EQ(below.kind, ScriptResult::StringArray);
  EXPECT_EQ(below.strings, (Lines{"clipA", "clipB"}));
  mel("select -r clips rig;");
  EXPECT_TRUE(run("-exe 9").strings.empty());
}

TEST_F(SimpleCommandTest, MeshPointsComeFromTheLastMeshOfTheWalkInWorldSpace) {
  mel("select -r meshes;");
  const SimpleAnswer points = run("-exe 32");
  ASSERT_EQ(points.kind, ScriptResult::DoubleArray);
  // A cube has 8 corners of 3 coordinates, 24 numbers. One mesh has answered, not both boxes
  // together.
  ASSERT_EQ(points.doubles.size(), 8u * 3u);
  for (size_t i = 0; i < points.doubles.size(); i += 3) {
    // The corners lie at x = 4.5 or 5.5, so the distance from 5 is 0.5. Points in object space
    // would lie at -0.5 or 0.5 and miss by far, and so would those of boxA. The order of the
    // corners is left open.
    EXPECT_NEAR(std::fabs(points.doubles[i] - 5.0), 0.5, 1e-6) << "boxB, moved 5 along x";
    EXPECT_NEAR(std::fabs(points.doubles[i + 1]), 0.5, 1e-6);
    EXPECT_NEAR(std::fabs(points.doubles[i + 2]), 0.5, 1e-6);
  }
}

TEST_F(SimpleCommandTest, ConnectSyncTakesTheFirstFreeElementAndAlwaysEnds) {
  // Element 0 of follower.syncs is occupied beforehand, so the link from leader has to land in
  // element 1. The first selected node is the source and the second the receiver.
  mel("createNode HrdAction -n leader; createNode HrdAction -n follower; createNode HrdAction -n other;\n"
      "connectAttr other.syncTo follower.syncs[0];\n"
      "select -r leader follower;");
  run("-exe 34");
  MPlugArray sources;
  // The flags ask for plugs feeding this element, not for those it feeds.
  plugOf("follower", "syncs").elementByLogicalIndex(1).connectedTo(sources, true, false);
  ASSERT_EQ(sources.length(), 1u);
  EXPECT_EQ(std::string(MFnDependencyNode(sources[0].node()).name().asChar()), "leader");

  // Nothing that could take the link: a warning, and the command ends.
  for (const char* select : {"select -r leader", "select -r rig meshes", "select -cl"}) {
    SCOPED_TRACE(select);
    mel(std::string(select) + ";");
    mhost::clearLog();
    run("-exe 34");
    EXPECT_NE(mhost::scriptEditorText().find(throng::kConnectSyncWarning), std::string::npos);
  }
}

TEST_F(SimpleCommandTest, CamerasAreMadeOnce) {
  // The scene is not reset between the rounds, so the second one meets the cameras of the first
  // and must not print HrdTransMapCam again.
  for (int round = 0; round < 2; ++round) {
    mhost::clearLog();
    run("-exe 6");
    run("-exe 7");
    run("-exe 18");
    const std::string printed = mhost::scriptEditorText();
    EXPECT_EQ(printed.find("HrdTransMapCam"), round == 0 ? printed.find("HrdTransMapCam") : std::string::npos)
        << "printed on the first run only: " << printed;
  }
  ScriptResult cameras;
  mhost::runMelText("ls -type camera;", false, &cameras);
  for (const char* name : {"Cam_Transition_MapShape", "Cam_Brain_ViewShape", "HrdTransMapCamShape"})
    EXPECT_EQ(std::count(cameras.strings.begin(), cameras.strings.end(), name), 1) << name;
}

TEST_F(SimpleCommandTest, EmitterBodiesAsTheEmitterHoldsThem) {
  // One body read back from a rigid-body record: count, a flag, then the axes, position and half
  // extents of each body.
  const std::vector<float> record = {1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6, 1, 1, 1};
  // The temporary file disappears when it is closed. Rewinding is needed because the emitter reads
  // from the current position, which the write has left at the end.
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::fwrite(record.data(), sizeof(float), record.size(), file);
  std::rewind(file);
  throng::EmitterCacheStream stream;
  stream.file = file;
  stream.readMode = 1;
  {
    throng::MailboxScope<throng::EmitterCacheStream> scope(throng::emitterCacheStream, &stream);
    throng::pullPlug(named("emitTShape"), "_ReadCacheMsg");
  }
  std::fclose(file);
  ASSERT_EQ(stream.readFailed, 0);
  // Through the transform's first child.
  mel("select -r emitT;");
  const SimpleAnswer bodies = run("-exe 35");
  ASSERT_EQ(bodies.kind, ScriptResult::DoubleArray);
  // The count, then position and rotation of the one body. The record's axes are the identity,
  // which gives the rotation 0, 0, 0; the half extents are not part of the answer.
  const std::vector<double> expected = {1, 4, 5, 6, 0, 0, 0};
  ASSERT_EQ(bodies.doubles.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(bodies.doubles[i], expected[i], 1e-5) << i;
}

// Case 36 is run before and after the node exists and must succeed both times. The node has to be
// present before saving, otherwise its absence after reopening would prove nothing.
TEST_F(SimpleCommandTest, AMeshDriveNodeMadeByTheCommandIsNotSaved) {
  ScriptResult drives;
  run("-exe 36");  // none yet: nothing
  run("-exe 25");
  mhost::runMelText("ls -type HrdMeshDrive;", false, &drives);
  ASSERT_EQ(drives.strings.size(), 1u) << mhost::scriptEditorText();
  run("-exe 36");
  const std::string scene = throngtest::freshTempPath("p", "drive.ma");
  ASSERT_TRUE(mhost::saveSceneFile(scene));
  ASSERT_TRUE(mhost::openSceneFile(scene)) << mhost::scriptEditorText();
  mhost::runMelText("ls -type HrdMeshDrive;", false, &drives);
  EXPECT_TRUE(drives.strings.empty());
  ScriptResult rest;
  mhost::runMelText("ls rig;", false, &rest);
  EXPECT_EQ(rest.strings, Lines{"rig"}) << "the rest of the scene came back";
}

TEST_F(SimpleCommandTest, DeveloperCasesPrintWhatTheyFind) {
  mel("select -cl;");
  mhost::clearLog();
  run("-exe 16");
  run("-exe 13");
  const std::string printed = mhost::scriptEditorText();
  // The sorted pairs are looked up by position in the text, each value followed by its partner.
  // 53.8 is printed as 53.799999 because it is held as a float.
  EXPECT_NE(printed.find("3\n"), std::string::npos);
  // Descending: 59, 53.8, 53.1, 53.00001, 51 with their partners.
  const size_t a = printed.find("59.000000\n4\n");
  const size_t b = printed.find("53.799999\n1\n");
  const size_t c = printed.find("51.000000\n3\n");
  EXPECT_TRUE(a != std::string::npos && b != std::string::npos && c != std::string::npos && a < b && b < c)
      << printed;

  // The view count; no field and no fluid: the speed test prints nothing.
  mhost::clearLog();
  // Both runs share one cleared log, and the exact comparison below leaves no room for output from
  // case 12.
  run("-exe 20");
  run("-exe 12");
  EXPECT_EQ(mhost::scriptEditorText(), "Number of view: 1\n");
  mhost::clearLog();
  run("-exe 22");
  // Position 0 is demanded, so nothing may be printed ahead of the separator.
  EXPECT_EQ(mhost::scriptEditorText().find("-------------\n29.994351\n29.994351\n29.994351\n"), 0u)
      << mhost::scriptEditorText();

  // Only the attributes added to the node itself, as floats.
  mel("addAttr -ln extraA -at double rig; setAttr rig.extraA 2.5;\n"
      "addAttr -ln extraB -at long rig; setAttr rig.extraB 7; select -r rig;");
  // Cleared after the attributes are made, since the whole log is compared. The long attribute 7
  // has to come out as 7.000000.
  mhost::clearLog();
  run("-exe 21");
  EXPECT_EQ(mhost::scriptEditorText(), "2.500000\n7.000000\n");

  // The mesh cases warn without a mesh and print only the corners that exist.
  for (int exe : {17, 24, 39}) {
    mhost::clearLog();
    run("-exe " + std::to_string(exe));
    EXPECT_NE(mhost::scriptEditorText().find("Please select a mesh."), std::string::npos) << exe;
  }
  // Despite its name, the plane is one face with four corners. A loop that ran past that face or
  // its corners would show in the text of case 24.
  mel("polyPlane -n tri -sx 1 -sy 1; select -r tri;");
  mhost::clearLog();
  run("-exe 24");
  // One polygon: its lines and the separator after it, no more.
  EXPECT_NE(mhost::scriptEditorText().find("----------------------"), std::string::npos);
  EXPECT_EQ(mhost::scriptEditorText().find("xxxxxxxxxxxxxxxxxxxxxxxxxx"), std::string::npos);
  mhost::clearLog();
  run("-exe 17");
  EXPECT_NE(mhost::scriptEditorText().find("4\n"), std::string::npos);
}

}  // namespace
}  // namespace editortest
