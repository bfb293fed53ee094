// Scene files: the text a save writes, the save and open framing, and the round trip through the
// MEL interpreter.

#include <maya/MAngle.h>
#include <maya/MDGModifier.h>
#include <maya/MDistance.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MSceneMessage.h>
#include <maya/MTime.h>
#include <mayahost/Dag.h>
#include <mayahost/Mel.h>
#include <mayahost/SceneFile.h>
#include <mayahost/Script.h>
#include <mayahost/TimeControl.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostTestSupport.h"

using hosttest::plug;

namespace {

// Builds small scenes, compares the text a save would write with exact expected text, and then
// saves, opens and saves again. Free helpers make nodes, attributes and connections; buildRig puts
// them together into one scene whose expected text is kRigText. SceneFileTest gives each test a
// folder, a fresh untitled scene and fixed units, because names, units and time are state of the
// whole process. SceneRoundTrip adds the tests that open files and skips them where MEL cannot
// run. Line order in the expected text matters: units first, then nodes with their values, then
// connections and time.
const double kPi = 3.14159265358979323846;

MObject dagNode(const char* type, const char* name, const MObject& parent = MObject::kNullObj) {
  MFnDagNode fn;
  return fn.create(MString(type), MString(name), parent);
}

// Returns nothing because ASSERT_TRUE needs a void function. A failure here ends only this helper,
// and the calling test goes on with the failure recorded.
void addAttribute(const MObject& node, const MObject& attribute) {
  ASSERT_TRUE(MFnDependencyNode(node).addAttribute(attribute));
}

// The modifier only queues the connection; it is made by doIt.
void connect(const MPlug& source, const MPlug& destination) {
  MDGModifier m;
  ASSERT_TRUE(m.connect(source, destination));
  ASSERT_TRUE(m.doIt());
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// can be read at once.
void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

// The scene text without its requires lines (which depend on what the process has loaded).
std::string withoutRequires(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    // Lines lose their line end in getline and get one back here, so a last line without one would
    // gain it.
    if (line.rfind("requires ", 0) != 0) out += line + "\n";
  }
  return out;
}

// The text to compare with literals. Tests that compare a file with the scene use mhost::sceneText
// directly, since both sides then carry the same requires lines.
std::string sceneText() {
  return withoutRequires(mhost::sceneText());
}

// Scene files open through the host library's MEL interpreter; the tests that open need it.
bool melAvailable() {
  const bool ok = static_cast<bool>(mhost::runMel("print \"\";", false, nullptr));
  // The trial command, or its failure, may leave messages, and tests that count logged messages
  // must not see them.
  mhost::clearLog();
  return ok;
}

bool exists(const char* name) {
  return mhost::Scene::current().findNode(name) != nullptr;
}

// Gives a null object when no node has the name, so a wrong name shows up later as a null plug.
MObject nodeNamed(const char* name) {
  mhost::Node* n = mhost::Scene::current().findNode(name);
  return n ? mhost::objectHandle(n->shared_from_this()) : MObject();
}

// The order in which the save callbacks ran. Callbacks are plain functions without access to the
// fixture, so the list is global, and a test must clear it before use.
std::vector<std::string> events;
// The client pointer refers to a bool owned by the test, which can change the answer later without
// registering the callback again.
void onCheck(bool* retCode, void* answer) {
  events.push_back("check");
  *retCode = *static_cast<bool*>(answer);
}
void onBeforeSave(void*) {
  events.push_back("before");
  // What a callback changes for the file is in the file.
  dagNode("transform", "addedBeforeSave");
}
void onAfterSave(void*) {
  events.push_back("after");
}

// A folder of its own for each test's files.
class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/scene_file_testXXXXXX";
    folder_ = mkdtemp(pattern);
    hosttest::freshScene();
    // Tests that save without a path, or check that a failed save leaves no name, rely on starting
    // with an empty one.
    mhost::renameSceneFile("");
    // The scene text is written in these units, so the expected strings hold only when each test
    // starts from the same three.
    MAngle::setUIUnit(MAngle::kDegrees);
    MDistance::setUIUnit(MDistance::kCentimeters);
    MTime::setUIUnit(MTime::kFilm);
  }
  void TearDown() override {
    // Some callbacks point to locals of the test that has just ended, so they must not outlive it.
    hosttest::removeAllCallbacks();
    MAngle::setUIUnit(MAngle::kDegrees);
    MDistance::setUIUnit(MDistance::kCentimeters);
    MTime::setUIUnit(MTime::kFilm);
    std::string command = "rm -rf '" + folder_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
};

// The scene the round trip carries: transforms and joints (one parented after it was made), an
// animation curve, dynamic attributes of every kind, connections, and nodes not to be written.
void buildRig() {
  MObject early = dagNode("transform", "early");
  MObject rig = dagNode("transform", "rig");
  plug(rig, "translateX").setValue(1.5);
  plug(rig, "translateY").setValue(-2.0);
  plug(rig, "rotateY").setValue(kPi / 2);
  plug(rig, "scaleZ").setValue(0.1);
  MObject hip = dagNode("joint", "hip", rig);
  plug(hip, "jointOrientZ").setValue(kPi / 4);
  MObject knee = dagNode("joint", "knee", hip);
  plug(knee, "translateY").setValue(-4.25);
  // Made first but now the deepest node, so a writer that followed creation order would name the
  // parent knee before it exists.
  ASSERT_TRUE(mhost::reparent(mhost::nodeOf(early), mhost::nodeOf(knee)));

  ASSERT_TRUE(mhost::setKeyframe(plug(knee, "rotateX"), MTime(1.0), 0.0));
  // Keying makes a curve node, knee_rotateX, and its connections, all of which appear in the
  // expected text.
  ASSERT_TRUE(mhost::setKeyframe(plug(knee, "rotateX"), MTime(10.0), kPi / 3));

  MFnNumericAttribute n;
  MObject weight = n.create("weight", "wt", MFnNumericData::kDouble, 1.0);
  // A function set works on the attribute it created last, so these settings have to follow their
  // own create call and precede the next one.
  n.setKeyable(true);
  n.setMin(0.0);
  n.setMax(10.0);
  addAttribute(rig, weight);
  plug(rig, "weight").setValue(2.5);
  MFnEnumAttribute e;
  MObject mode = e.create("mode", "md", 0);
  e.addField("walk", 0);
  e.addField("run", 1);
  // The jump from 1 to 5 makes the writer state the value: walk and run take 0 and 1 from their
  // position, and fly is written as fly=5.
  e.addField("fly", 5);
  addAttribute(rig, mode);
  plug(rig, "mode").setValue(5);
  MFnTypedAttribute t;
  MObject label = t.create("label", "lb", MFnData::kString);
  addAttribute(rig, label);
  // A quote, a line end and a backslash each need an escape in the file, and all three have to
  // survive being read back.
  plug(rig, "label").setValue(MString("say \"hi\"\n\\"));
  MFnCompoundAttribute c;
  MObject pairA = n.create("pairA", "pa", MFnNumericData::kFloat, 0.0);
  // Its default of 3 is written with the attribute as -dv 3; the value is never changed, so no
  // setAttr line follows.
  MObject pairB = n.create("pairB", "pb", MFnNumericData::kLong, 3);
  MObject pair = c.create("pair", "pr");
  c.addChild(pairA);
  c.addChild(pairB);
  addAttribute(rig, pair);
  plug(rig, "pairA").setValue(0.25f);
  MObject samples = n.create("samples", "sm", MFnNumericData::kDouble, 0.0);
  n.setArray(true);
  addAttribute(rig, samples);
  // The value equals the default, yet the element now exists and is written. Index 3 follows
  // directly, so the array is sparse.
  plug(rig, "samples").elementByLogicalIndex(0).setValue(0.0);
  plug(rig, "samples").elementByLogicalIndex(3).setValue(7.0);
  // A triple brings its own children, offsetX, offsetY and offsetZ, each with an addAttr line of
  // its own in the file.
  MObject offset = n.create("offset", "of", MFnNumericData::k3Double, 0.0);
  n.setStorable(true);
  addAttribute(hip, offset);
  plug(hip, "offsetY").setValue(0.5);
  MObject lean = MFnUnitAttribute().create("lean", "ln", MFnUnitAttribute::kAngle, 0.0);
  addAttribute(hip, lean);
  plug(hip, "lean").setMAngle(MAngle(30.0, MAngle::kDegrees));
  MObject note = t.create("note", "nt", MFnData::kString);
  // The attribute is still declared in the file, with -s false, but its value is left out; after
  // opening, the string is empty.
  MFnTypedAttribute(note).setStorable(false);
  addAttribute(hip, note);
  plug(hip, "note").setValue(MString("not kept"));

  // A connected destination gets a connectAttr line and no setAttr, since its value comes from the
  // source. The same goes for element 5 of samples below.
  connect(plug(rig, "weight"), plug(hip, "scaleX"));
  connect(plug(knee, "translateY"), plug(rig, "samples").elementByLogicalIndex(5));

  MObject scratch = dagNode("transform", "scratch");
  // The mark covers everything below the node as well: scratchChild is not marked itself but is
  // not written either.
  MFnDependencyNode(scratch).setDoNotWrite(true);
  MObject scratchChild = dagNode("transform", "scratchChild", scratch);
  plug(scratchChild, "translateZ").setValue(3.0);
  // A connection from an unwritten node must be dropped too, or the file would name a plug that
  // does not exist when it is opened.
  connect(plug(scratch, "translateX"), plug(rig, "translateZ"));
}

// A parent comes before its children, so each -p finds its node, and a node's addAttr lines come
// before the setAttr lines that use them. Connections come last, when both ends exist. Values
// still at their default are absent, except for array elements and curve keys.
const char* const kRigText =
    "currentUnit -l cm -a deg -t film;\n"
    "createNode transform -n \"rig\";\n"
    "addAttr -ln \"weight\" -sn \"wt\" -at \"double\" -dv 1 -min 0 -max 10 -k true \"rig\";\n"
    "addAttr -ln \"mode\" -sn \"md\" -at \"enum\" -en \"walk:run:fly=5\" \"rig\";\n"
    "addAttr -ln \"label\" -sn \"lb\" -dt \"string\" \"rig\";\n"
    "addAttr -ln \"pair\" -sn \"pr\" -at \"compound\" -nc 2 \"rig\";\n"
    "addAttr -ln \"pairA\" -sn \"pa\" -at \"float\" -p \"pair\" \"rig\";\n"
    "addAttr -ln \"pairB\" -sn \"pb\" -at \"long\" -dv 3 -p \"pair\" \"rig\";\n"
    "addAttr -ln \"samples\" -sn \"sm\" -at \"double\" -m \"rig\";\n"
    "setAttr \"rig.translateX\" 1.5;\n"
    "setAttr \"rig.translateY\" -2;\n"
    "setAttr \"rig.rotateY\" 90;\n"
    "setAttr \"rig.scaleZ\" 0.1;\n"
    "setAttr \"rig.weight\" 2.5;\n"
    "setAttr \"rig.mode\" 5;\n"
    "setAttr \"rig.label\" -type \"string\" \"say \\\"hi\\\"\\n\\\\\";\n"
    "setAttr \"rig.pairA\" 0.25;\n"
    "setAttr \"rig.samples[0]\" 0;\n"
    "setAttr \"rig.samples[3]\" 7;\n"
    "createNode joint -n \"hip\" -p \"rig\";\n"
    "addAttr -ln \"offset\" -sn \"of\" -at \"double3\" \"hip\";\n"
    "addAttr -ln \"offsetX\" -sn \"ofx\" -at \"double\" -p \"offset\" \"hip\";\n"
    "addAttr -ln \"offsetY\" -sn \"ofy\" -at \"double\" -p \"offset\" \"hip\";\n"
    "addAttr -ln \"offsetZ\" -sn \"ofz\" -at \"double\" -p \"offset\" \"hip\";\n"
    "addAttr -ln \"lean\" -sn \"ln\" -at \"doubleAngle\" \"hip\";\n"
    "addAttr -ln \"note\" -sn \"nt\" -dt \"string\" -s false \"hip\";\n"
    "setAttr \"hip.jointOrientZ\" 45;\n"
    "setAttr \"hip.offsetY\" 0.5;\n"
    "setAttr \"hip.lean\" 30;\n"
    "createNode joint -n \"knee\" -p \"hip\";\n"
    "setAttr \"knee.translateY\" -4.25;\n"
    "createNode transform -n \"early\" -p \"knee\";\n"
    "createNode animCurveTA -n \"knee_rotateX\";\n"
    "setAttr \"knee_rotateX.keyTimeValue[0].keyTime\" 1;\n"
    "setAttr \"knee_rotateX.keyTimeValue[0].keyValue\" 0;\n"
    "setAttr \"knee_rotateX.keyTimeValue[1].keyTime\" 10;\n"
    "setAttr \"knee_rotateX.keyTimeValue[1].keyValue\" 60;\n"
    "setAttr \"knee_rotateX.keyTanInType[0]\" 0;\n"
    "setAttr \"knee_rotateX.keyTanInType[1]\" 0;\n"
    "setAttr \"knee_rotateX.keyTanOutType[0]\" 0;\n"
    "setAttr \"knee_rotateX.keyTanOutType[1]\" 0;\n"
    "connectAttr \"time1.outTime\" \"knee_rotateX.input\";\n"
    "connectAttr \"knee_rotateX.output\" \"knee.rotateX\";\n"
    "connectAttr \"rig.weight\" \"hip.scaleX\";\n"
    "connectAttr \"knee.translateY\" \"rig.samples[5]\";\n";

TEST_F(SceneFileTest, WritesNodesAttributesValuesAndConnections) {
  buildRig();
  EXPECT_EQ(sceneText(), kRigText);
}

TEST_F(SceneFileTest, DefaultNodesAreWrittenOnlyWhereTheyDifferFromANewScene) {
  const std::string empty = "currentUnit -l cm -a deg -t film;\n";
  EXPECT_EQ(sceneText(), empty);
  MObject persp = nodeNamed("persp");
  plug(persp, "translateX").setValue(5.0);
  // Zero is written here although it is the usual default of a translate, because the comparison
  // is with this camera's value in a new scene, which is 21.
  plug(persp, "translateY").setValue(0.0);
  EXPECT_EQ(sceneText(), empty + "setAttr \"persp.translateX\" 5;\nsetAttr \"persp.translateY\" 0;\n");
  plug(persp, "translateX").setValue(28.0);
  plug(persp, "translateY").setValue(21.0);
  EXPECT_EQ(sceneText(), empty);

  MObject marker = dagNode("locator", "markerShape", persp);
  MFnNumericAttribute n;
  // A default node gets no createNode line, but attributes and children added to it are written,
  // since a new scene has just the node itself.
  addAttribute(persp, n.create("tag", "tg", MFnNumericData::kLong, 0));
  connect(plug(persp, "tag"), plug(marker, "localPositionX"));
  EXPECT_EQ(sceneText(), empty +
                             "addAttr -ln \"tag\" -sn \"tg\" -at \"long\" \"persp\";\n"
                             "createNode locator -n \"markerShape\" -p \"persp\";\n"
                             "connectAttr \"persp.tag\" \"markerShape.localPositionX\";\n");
}

TEST_F(SceneFileTest, ValuesAreWrittenInTheScenesUnits) {
  // The units change before any value is set. Plug values stay in centimetres and radians, so only
  // the written numbers differ: 1.5 becomes 15 mm.
  MAngle::setUIUnit(MAngle::kRadians);
  MDistance::setUIUnit(MDistance::kMillimeters);
  MTime::setUIUnit(MTime::kNTSCFrame);
  mhost::resetTimeState();  // frame 1 and the ranges of a new scene in the new unit
  MObject rig = dagNode("transform", "rig");
  plug(rig, "translateX").setValue(1.5);
  plug(rig, "rotateY").setValue(kPi / 2);
  // The default of 2 and the maximum of 4 are lengths as well and are written converted, as 20 and
  // 40.
  MObject reach = MFnUnitAttribute().create("reach", "re", MFnUnitAttribute::kDistance, 2.0);
  MFnUnitAttribute(reach).setMax(4.0);
  addAttribute(rig, reach);
  // One second is frame 30 at the NTSC rate. The scale has no unit, so its value stays 2 and its
  // curve is of type animCurveTU, where the rotation in kRigText has animCurveTA.
  ASSERT_TRUE(mhost::setKeyframe(plug(rig, "scaleX"), MTime(1.0, MTime::kSeconds), 2.0));
  EXPECT_EQ(sceneText(),
            "currentUnit -l mm -a rad -t ntsc;\n"
            "createNode transform -n \"rig\";\n"
            "addAttr -ln \"reach\" -sn \"re\" -at \"doubleLinear\" -dv 20 -max 40 \"rig\";\n"
            "setAttr \"rig.translateX\" 15;\n"
            "setAttr \"rig.rotateY\" 1.5707963267948966;\n"
            "createNode animCurveTU -n \"rig_scaleX\";\n"
            "setAttr \"rig_scaleX.keyTimeValue[0].keyTime\" 30;\n"
            "setAttr \"rig_scaleX.keyTimeValue[0].keyValue\" 2;\n"
            "setAttr \"rig_scaleX.keyTanInType[0]\" 0;\n"
            "setAttr \"rig_scaleX.keyTanOutType[0]\" 0;\n"
            "connectAttr \"time1.outTime\" \"rig_scaleX.input\";\n"
            "connectAttr \"rig_scaleX.output\" \"rig.scaleX\";\n");
}

TEST_F(SceneFileTest, TheTimeIsWrittenLastWhereItDiffersFromANewScene) {
  mhost::setPlaybackRange(MTime(5.0), MTime(50.0));
  ASSERT_TRUE(mhost::changeTime(MTime(12.5)));
  EXPECT_EQ(sceneText(),
            "currentUnit -l cm -a deg -t film;\n"
            "playbackOptions -min 5 -max 50;\n"
            "currentTime 12.5;\n");
  mhost::setAnimationRange(MTime(0.0), MTime(100.0));
  ASSERT_TRUE(mhost::setPlaybackBy(2.0));
  ASSERT_TRUE(mhost::changeTime(MTime(1.0)));
  // Frame 1 and the range 1 to 24 are those of a new scene, so the -min, -max and currentTime
  // lines disappear while the animation range and step remain.
  mhost::setPlaybackRange(MTime(1.0), MTime(24.0));
  EXPECT_EQ(sceneText(),
            "currentUnit -l cm -a deg -t film;\n"
            "playbackOptions -ast 0 -aet 100;\n"
            "playbackOptions -by 2;\n");
}

TEST_F(SceneFileTest, SavingRunsTheSaveMessagesAndNamesTheScene) {
  bool allow = true;
  events.clear();
  MSceneMessage::addCheckCallback(MSceneMessage::kBeforeSaveCheck, onCheck, &allow);
  MSceneMessage::addCallback(MSceneMessage::kBeforeSave, onBeforeSave);
  MSceneMessage::addCallback(MSceneMessage::kAfterSave, onAfterSave);
  const std::string first = path("first.ma");
  // Starts as true so that the false below proves that the save sets it.
  bool cancelled = true;
  ASSERT_TRUE(mhost::saveSceneFile(first, &cancelled));
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(events, (std::vector<std::string>{"check", "before", "after"}));
  EXPECT_EQ(mhost::sceneFileName(), first);
  EXPECT_NE(readFile(first).find("createNode transform -n \"addedBeforeSave\";\n"), std::string::npos);
  // Nothing may change between the save and this line, since the scene is written out again for
  // the comparison.
  EXPECT_EQ(readFile(first), mhost::sceneText());

  // A cancelled save writes nothing and keeps the name.
  allow = false;
  events.clear();
  EXPECT_FALSE(mhost::saveSceneFile(path("second.ma"), &cancelled));
  EXPECT_TRUE(cancelled);
  // A refusal at the check stops the save before the before-save callback, so no node is added for
  // a file that is never written.
  EXPECT_EQ(events, (std::vector<std::string>{"check"}));
  EXPECT_FALSE(std::ifstream(path("second.ma")).good());
  EXPECT_EQ(mhost::sceneFileName(), first);

  // Saving without a path saves to the scene's name; renaming changes it without saving.
  allow = true;
  mhost::renameSceneFile(path("renamed.ma"));
  EXPECT_FALSE(std::ifstream(path("renamed.ma")).good());
  // An empty path means the scene's current name, which the rename has just set.
  ASSERT_TRUE(mhost::saveSceneFile(""));
  EXPECT_TRUE(std::ifstream(path("renamed.ma")).good());
}

TEST_F(SceneFileTest, AFailedSaveKeepsTheOldFileAndAnUntitledSceneNeedsAPath) {
  mhost::clearLog();
  // SetUp left the scene without a name, so there is nowhere to write; the host logs exactly one
  // error.
  EXPECT_EQ(mhost::saveSceneFile("").statusCode(), MS::kInvalidParameter);
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Error).size(), 1u);

  const std::string file = path("kept.ma");
  writeFile(file, "old contents\n");
  // The file is written beside its place first; make that impossible.
  ASSERT_EQ(std::system(("mkdir '" + file + ".saving'").c_str()), 0);
  dagNode("transform", "rig");
  EXPECT_FALSE(mhost::saveSceneFile(file));
  EXPECT_EQ(readFile(file), "old contents\n");
  // The scene takes a new name only when the save succeeds.
  EXPECT_EQ(mhost::sceneFileName(), "");
  EXPECT_FALSE(mhost::saveSceneFile(path("no/such/folder.ma")));
}

TEST_F(SceneFileTest, OpeningAFileThatCannotBeReadChangesNothing) {
  dagNode("transform", "keep");
  mhost::renameSceneFile(path("current.ma"));
  mhost::clearLog();
  EXPECT_FALSE(mhost::openSceneFile(path("missing.ma")));
  // The file has to be read before the old scene is cleared; in the other order this node would be
  // lost.
  EXPECT_TRUE(exists("keep"));
  EXPECT_EQ(mhost::sceneFileName(), path("current.ma"));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Error),
            (std::vector<std::string>{"Cannot read the scene file \"" + path("missing.ma") + "\""}));
}

// Semicolons split the text only outside strings, backquotes, parentheses, braces and comments. A
// closing brace does not end a statement, so the text up to the next semicolon belongs to it. The
// last statement may lack its semicolon, and comments between statements are dropped.
TEST(MelStatementsTest, CutsTextIntoTopLevelStatementsWithTheirLines) {
  struct Case {
    const char* text;
    // The text and the line on which the statement starts, counted from 1. For a statement over
    // several lines it is the first one, which is the line that error messages use.
    std::vector<std::pair<std::string, int>> statements;
  };
  const Case cases[] = {
      {"a;b;\n\nc 1 2;", {{"a;", 1}, {"b;", 1}, {"c 1 2;", 3}}},
      {"print \"x;y\\\";\";\nnext;", {{"print \"x;y\\\";\";", 1}, {"next;", 2}}},
      {"// note; here\nx; /* a;\nb; */ y;", {{"x;", 2}, {"y;", 3}}},
      {"if (1) { a; b; }\nc;", {{"if (1) { a; b; }\nc;", 1}}},
      {"string $s = `ls -type \"a;b\"`;\nz;", {{"string $s = `ls -type \"a;b\"`;", 1}, {"z;", 2}}},
      {"f(\"a\", \";\");", {{"f(\"a\", \";\");", 1}}},
      {"print \"two\nlines\";\nlast", {{"print \"two\nlines\";", 1}, {"last", 3}}},
      {"  // only a comment\n\n", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, int>> got;
    for (const mhost::MelStatement& s : mhost::splitMelStatements(c.text)) got.emplace_back(s.text, s.line);
    EXPECT_EQ(got, c.statements) << c.text;
  }
}

// ---- through the interpreter ----

class SceneRoundTrip : public SceneFileTest {
 protected:
  void SetUp() override {
    // The base runs first because TearDown is called for a skipped test as well and removes the
    // folder made there.
    SceneFileTest::SetUp();
    if (!melAvailable()) GTEST_SKIP() << "the host library has no MEL interpreter";
  }
};

TEST_F(SceneRoundTrip, ASavedSceneOpensAndSavesAgainToTheSameText) {
  buildRig();
  const std::string first = path("rig.ma"), second = path("again.ma");
  ASSERT_TRUE(mhost::saveSceneFile(first));
  // Starting from an empty scene shows that what is compared below comes from the file.
  hosttest::freshScene();
  ASSERT_TRUE(mhost::openSceneFile(first)) << mhost::scriptEditorText();
  EXPECT_EQ(mhost::sceneFileName(), first);
  EXPECT_FALSE(exists("scratch"));
  EXPECT_FALSE(exists("scratchChild"));
  ASSERT_TRUE(mhost::saveSceneFile(second));
  EXPECT_EQ(readFile(second), readFile(first));
  // Compared before the time is moved: at frame 10 the text would gain a currentTime line.
  EXPECT_EQ(sceneText(), kRigText);

  // The scene works again: the curve drives the knee, the values and the hierarchy are back.
  ASSERT_TRUE(mhost::changeTime(MTime(10.0)));
  MObject knee = nodeNamed("knee");
  MObject hip = nodeNamed("hip");
  MObject rig = nodeNamed("rig");
  // Frame 10 holds the second key, so this value comes from the curve and shows that its
  // connections to time1 and the knee were restored.
  EXPECT_NEAR(plug(knee, "rotateX").asDouble(), kPi / 3, 1e-12);
  EXPECT_NEAR(plug(hip, "lean").asDouble(), kPi / 6, 1e-12);
  // This value was never written for hip; it arrives through the connection from rig.weight.
  EXPECT_EQ(plug(hip, "scaleX").asDouble(), 2.5);
  EXPECT_EQ(plug(rig, "label").asString(), MString("say \"hi\"\n\\"));
  EXPECT_EQ(plug(hip, "note").asString(), MString(""));
  EXPECT_EQ(mhost::fullPathName(mhost::Scene::current().findNode("early")), "|rig|hip|knee|early");
}

TEST_F(SceneRoundTrip, AFileWithFailingStatementsOpensWithEverythingElse) {
  dagNode("transform", "old");
  const std::string file = path("broken.ma");
  writeFile(file,
            "currentUnit -l cm -a deg -t film;\n"
            "createNode transform -n \"first\";\n"
            "setAttr \"first.noSuchAttribute\" 1;\n"
            "createNode transform -n \"second\";\n"
            "\tsetAttr \"second.translateX\" 2;\n"
            "createNode noSuchType\n"
            "    -n \"lost\";\n"
            "connectAttr \"first.translateY\" \"second.translateY\";\n");
  mhost::clearLog();
  // Starts at -1 so that the count is known to have been set by the open.
  int failed = -1;
  // Failing statements do not fail the open. The caller learns of them from the count, the log and
  // the missing scene name.
  EXPECT_TRUE(mhost::openSceneFile(file, &failed));
  EXPECT_EQ(failed, 2);
  EXPECT_FALSE(exists("old"));
  EXPECT_TRUE(exists("first"));
  EXPECT_EQ(plug(nodeNamed("second"), "translateX").asDouble(), 2.0);
  EXPECT_TRUE(plug(nodeNamed("second"), "translateY").isDestination()) << "the statement after the failures ran";
  // Each failure with its line in the file, then the closing warning.
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Error),
            std::vector<std::string>({"line 3: No object matches name: first.noSuchAttribute",
                                      "line 6: Unknown object type: noSuchType"}));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Warning),
            std::vector<std::string>({"Errors have occurred while reading this scene that may result in data "
                                      "loss: 2 of the statements of \"" + file +
                                      "\" failed. The scene stays untitled."}));
  // Untitled, so a plain save cannot write the part over the whole.
  EXPECT_EQ(mhost::sceneFileName(), "");
  // With no name the empty path has nothing to refer to, so the incomplete scene cannot replace
  // the file by accident.
  EXPECT_FALSE(mhost::saveSceneFile(""));
  EXPECT_NE(readFile(file).find("connectAttr"), std::string::npos);
}

TEST_F(SceneRoundTrip, ChildrenKeepTheOrderTheyWereGivenThroughSaveAndOpen) {
  // A brain-like tree whose decisions were put in order with parent: each reparented child goes
  // last, so the order differs from the order they were made in.
  ASSERT_TRUE(mhost::runMelText("createNode transform -n brain;"
                                "createNode transform -n flee -p brain;"
                                "createNode transform -n walk -p brain;"
                                "createNode transform -n look -p brain;"
                                "createNode transform -n left -p look; createNode transform -n right -p look;"
                                "createNode transform -n early;"
                                "parent -w flee; parent flee brain; parent -w left; parent left look;"
                                "parent early brain; parent -w walk; parent walk brain;",
                                false, nullptr))
      << mhost::scriptEditorText();
  // The lookup is used without a null check, so the helper may be called only with names of nodes
  // that exist.
  auto children = [](const char* name) {
    std::vector<std::string> out;
    for (mhost::Node* c : mhost::Scene::current().findNode(name)->children()) out.push_back(c->name());
    return out;
  };
  // The children start as flee, walk, look. Moving flee out and back gives walk, look, flee; early
  // is then added at the end, and moving walk gives look, flee, early, walk.
  const std::vector<std::string> brain = {"look", "flee", "early", "walk"};
  const std::vector<std::string> look = {"right", "left"};
  ASSERT_EQ(children("brain"), brain);
  ASSERT_EQ(children("look"), look);
  const std::string file = path("brain.ma");
  ASSERT_TRUE(mhost::saveSceneFile(file));
  // The scene still holds the same nodes here, so equal child lists also show that opening
  // replaces the scene and does not add to it.
  ASSERT_TRUE(mhost::openSceneFile(file)) << mhost::scriptEditorText();
  EXPECT_EQ(children("brain"), brain);
  EXPECT_EQ(children("look"), look);
  EXPECT_EQ(readFile(file), mhost::sceneText()) << "it saves again to the same text";
}

TEST_F(SceneRoundTrip, OpeningRestoresTheTime) {
  ASSERT_TRUE(mhost::setKeyframe(plug(dagNode("transform", "mover"), "translateX"), MTime(20.0), 4.0));
  mhost::setPlaybackRange(MTime(5.0), MTime(50.0));
  mhost::setAnimationRange(MTime(0.0), MTime(100.0));
  ASSERT_TRUE(mhost::changeTime(MTime(20.0)));
  const std::string file = path("timed.ma");
  ASSERT_TRUE(mhost::saveSceneFile(file));
  ASSERT_TRUE(mhost::openSceneFile(file)) << mhost::scriptEditorText();
  EXPECT_EQ(mhost::currentTime(), MTime(20.0));
  EXPECT_EQ(mhost::playbackMin(), MTime(5.0));
  EXPECT_EQ(mhost::playbackMax(), MTime(50.0));
  EXPECT_EQ(mhost::animationStart(), MTime(0.0));
  EXPECT_EQ(mhost::animationEnd(), MTime(100.0));
  // The key at frame 20 has the value 4, so the curve has been evaluated at the restored time.
  EXPECT_EQ(plug(nodeNamed("mover"), "translateX").asDouble(), 4.0);
  EXPECT_EQ(readFile(file), mhost::sceneText());
}

TEST_F(SceneRoundTrip, OpeningTakesTheFilesUnits) {
  MObject rig = dagNode("transform", "rig");
  plug(rig, "translateX").setValue(1.5);
  plug(rig, "rotateY").setValue(kPi / 2);
  // The units change after the values are set, so the stored 1.5 cm is written as 0.015 in the
  // file.
  MDistance::setUIUnit(MDistance::kMeters);
  MAngle::setUIUnit(MAngle::kRadians);
  const std::string file = path("metres.ma");
  ASSERT_TRUE(mhost::saveSceneFile(file));
  // The scene goes back to other units before the open. If the file's numbers were read in these,
  // translateX would come out as 0.015 and not 1.5.
  MDistance::setUIUnit(MDistance::kCentimeters);
  MAngle::setUIUnit(MAngle::kDegrees);
  ASSERT_TRUE(mhost::openSceneFile(file)) << mhost::scriptEditorText();
  EXPECT_EQ(MDistance::uiUnit(), MDistance::kMeters);
  EXPECT_EQ(MAngle::uiUnit(), MAngle::kRadians);
  rig = nodeNamed("rig");
  // Plugs give internal units whatever the scene's units are. The value has been through a
  // division and a multiplication, so it is compared with a tolerance.
  EXPECT_NEAR(plug(rig, "translateX").asDouble(), 1.5, 1e-12);
  EXPECT_NEAR(plug(rig, "rotateY").asDouble(), kPi / 2, 1e-12);
}

}  // namespace
