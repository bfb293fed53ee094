// The host's commands on time, units, dialogs, plug-ins and scene files, run as MEL.

#include "MelTestSupport.h"

#include <maya/MAngle.h>
#include <maya/MDGMessage.h>
#include <maya/MDistance.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MTime.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/SceneFile.h>
#include <mayahost/Script.h>
#include <mayahost/TimeControl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Runs the host's commands as MEL text and compares their answers, their error texts and the state
// they leave in plugs, units, the log or the dialog record. The tests run a text with mel, read
// its result with number or text, and use failing for the message of a command that must not
// succeed. Units, callbacks and the dialog record belong to the host and outlive a test, so the
// fixture clears the record before each test and resets the others afterwards.
class MelHostCommands : public hosttest::MelFixture {
 protected:
  void SetUp() override {
    MelFixture::SetUp();
    mhost::clearDialogRecord();
  }
  // The unit test leaves metres and radians set, which would change how later tests read distances
  // and angles. The time callback holds a pointer to a vector local to its test, so it has to be
  // gone before another test changes the time.
  void TearDown() override {
    hosttest::removeAllCallbacks();
    MDistance::setUIUnit(MDistance::kCentimeters);
    MAngle::setUIUnit(MAngle::kDegrees);
    MTime::setUIUnit(MTime::kFilm);
  }
  // This overload hides the fixture's one-argument plug, so the call inside must name MelFixture
  // to reach it.
  static MPlug plug(const char* node, const char* attr) {
    return MelFixture::plug((std::string(node) + "." + attr).c_str());
  }
};

// data is the test's vector of frames, handed over when the callback is added. The vector must
// live as long as the time can still change under the callback.
void recordFrame(MTime& time, void* data) {
  static_cast<std::vector<double>*>(data)->push_back(time.value());
}

TEST_F(MelHostCommands, PlaybackRangeCurrentTimeAndPlay) {
  std::vector<double> frames;
  MDGMessage::addTimeChangeCallback(recordFrame, &frames);
  mel("playbackOptions -min 2 -max 6;");
  EXPECT_EQ(number("playbackOptions -q -min"), 2.0);
  EXPECT_EQ(number("playbackOptions -q -maxTime"), 6.0);
  mel("currentTime 4;");
  EXPECT_EQ(number("currentTime -q"), 4.0);
  // A single entry: setting the range did not report a time change, and currentTime reported one.
  EXPECT_EQ(frames, std::vector<double>{4.0});
  frames.clear();
  mel("play;");
  // play starts at the beginning of the range and not at the current time 4, and includes both
  // ends. All frames are there when the command returns, so -st already answers 0.
  EXPECT_EQ(frames, (std::vector<double>{2, 3, 4, 5, 6}));
  EXPECT_EQ(number("play -q -st"), 0.0);
  EXPECT_EQ(failing("playbackOptions -min 9 -max 3;"),
            "line 1: playbackOptions: The playback range ends before it starts.");
}

TEST_F(MelHostCommands, CommandEchoShowsEveryCommandRunThroughTheHost) {
  mhost::clearLog();
  MGlobal::executeCommand("namespace -add quiet");
  ASSERT_TRUE(MGlobal::executeCommand("commandEcho -state on"));
  int state = 0;
  MGlobal::executeCommand("commandEcho -q -state", state);
  EXPECT_EQ(state, 1);
  // A plug-in's command, and the commands a MEL text runs, each as given.
  MGlobal::executeCommand("namespace -rename \"quiet\" \"loud\"");
  MGlobal::executeCommand("commandEcho -state off");
  MGlobal::executeCommand("namespace -add after");
  // Echo begins after the command that turns it on and still covers the one that turns it off. The
  // first namespace call, the switch to on and the last call are therefore absent. Each entry is
  // the text as given, quotes included, plus a newline.
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print),
            (std::vector<std::string>{"commandEcho -q -state\n", "namespace -rename \"quiet\" \"loud\"\n",
                                      "commandEcho -state off\n"}));
  EXPECT_FALSE(mhost::commandEcho());
  // Without -state the command fails rather than toggling the echo.
  EXPECT_FALSE(MGlobal::executeCommand("commandEcho"));
}

TEST_F(MelHostCommands, SetKeyframeTakesDegreesForRotations) {
  // rx and rotateX are the short and long names of one attribute, so both keys land on the same
  // curve. The last line names the plug as k.tx instead of using -at.
  mel("createNode transform -n k;\n"
      "setKeyframe -t 1 -v 0 -at rx k;\n"
      "setKeyframe -t 11 -v 90 -at rotateX k;\n"
      "setKeyframe -t 11 -v 2.5 k.tx;");
  mel("currentTime 11;");
  EXPECT_NEAR(number("getAttr k.rx"), 90.0, 1e-9);
  // getAttr answers in the UI unit, while asDouble gives the radians held inside: 90 degrees is
  // pi/2.
  EXPECT_NEAR(plug("k", "rx").asDouble(), M_PI / 2, 1e-12);
  EXPECT_EQ(number("getAttr k.tx"), 2.5);
  mel("currentTime 6;");
  // Frame 6 lies half way between the keys. The default tangents bend the curve, so only the range
  // is checked and not 45.
  EXPECT_GT(number("getAttr k.rx"), 0.0);
  EXPECT_LT(number("getAttr k.rx"), 90.0);
  // The curve is named after the node and the attribute's long name, even when keyed as rx.
  // animCurveTA is the type that maps time to an angle.
  EXPECT_EQ(text("nodeType k_rotateX"), "animCurveTA");
  // Keying at the current time with the plug's own value.
  mel("setAttr k.ty 3; currentTime 1;");
  int keys = 0;
  ASSERT_TRUE(MGlobal::executeCommand("setKeyframe -at ty -at tz k", keys));
  // The result counts the keys set, here one for each -at.
  EXPECT_EQ(keys, 2);
}

TEST_F(MelHostCommands, SetKeyframeTangentTypes) {
  // 0 at frame 1, 10 at 11, 0 at 21: a peak, which the default (clamped) tangents keep flat.
  mel("createNode transform -n k;\n"
      "setKeyframe -t 1 -v 0 -at tx k; setKeyframe -t 11 -v 10 -at tx k; setKeyframe -t 21 -v 0 -at tx k;\n"
      "setKeyframe -t 1 -v 0 -itt linear -ott linear -at ty k;\n"
      "setKeyframe -t 11 -v 10 -itt linear -ott linear -at ty k;\n"
      "setKeyframe -t 21 -v 0 -itt linear -ott linear -at ty k;\n"
      "setKeyframe -t 1 -v 2 -ott step -at tz k; setKeyframe -t 11 -v 8 -at tz k;");
  mel("currentTime 6;");
  // Frame 6 is 5 of the 10 frames from key to key, so the straight line gives 0 + 10 * 5 / 10 = 5.
  EXPECT_NEAR(number("getAttr k.ty"), 5.0, 1e-9) << "linear: half way";
  EXPECT_GT(std::fabs(number("getAttr k.tx") - 5.0), 0.1) << "clamped: not a straight line";
  EXPECT_EQ(number("getAttr k.tz"), 2.0) << "a step holds until the next key";
  // Keying an existing key again sets its tangents too.
  mel("setKeyframe -t 1 -v 0 -ott linear -at tx k; setKeyframe -t 11 -v 10 -itt linear -at tx k;");
  // The key values are the same as before, so only the tangents can have moved tx to 5. Both ends
  // of the segment must be linear: the out tangent at frame 1 and the in tangent at frame 11.
  EXPECT_NEAR(number("getAttr k.tx"), 5.0, 1e-9);
  EXPECT_EQ(failing("setKeyframe -t 1 -v 0 -itt plateau -at tx k;"),
            "line 1: setKeyframe: The tangent type plateau is not available in this host (spline, linear, flat, "
            "step, clamped).");
}

TEST_F(MelHostCommands, ConfirmDialogAnswersWithoutAUser) {
  // The answer is the default button if one is given, otherwise the first button, and Confirm when
  // the command names no buttons.
  EXPECT_EQ(text("confirmDialog -title \"Notice\" -message \"Saved.\""), "Confirm");
  EXPECT_EQ(text("confirmDialog -t Q -m \"Go?\" -b Yes -b No -db No -cb No"), "No");
  EXPECT_EQ(text("confirmDialog -t Q -m \"Go?\" -b Yes -b No"), "Yes");
  // A scripted answer serves one dialog: the first "Again?" gets Yes, and the same command after
  // it falls back to its default, No.
  mhost::scriptDialogAnswers({"Yes"});
  EXPECT_EQ(text("confirmDialog -t Q -m \"Again?\" -b Yes -b No -db No"), "Yes");
  EXPECT_EQ(text("confirmDialog -t Q -m \"Again?\" -b Yes -b No -db No"), "No");
  std::vector<mhost::DialogRecord> shown = mhost::dialogRecord();
  // One record for each of the five commands above, in order, so index 3 is the dialog with the
  // scripted answer. The count is asserted first because the elements are read by index.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].title, "Notice");
  EXPECT_EQ(shown[0].message, "Saved.");
  EXPECT_EQ(shown[3].buttons, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(shown[3].answer, "Yes");
}

TEST_F(MelHostCommands, CurrentUnitChangesHowValuesAreRead) {
  mel("createNode transform -n u;\n"
      "currentUnit -l m -a rad;\n"
      "setAttr u.tx 1.5; setAttr u.ry 1;");
  // asDouble gives centimetres whatever the UI unit is, so 1.5 m reads as 150.
  EXPECT_NEAR(plug("u", "tx").asDouble(), 150.0, 1e-12);
  EXPECT_NEAR(plug("u", "ry").asDouble(), 1.0, 1e-12);
  EXPECT_EQ(text("currentUnit -q -l"), "m");
  EXPECT_EQ(text("currentUnit -q -a"), "rad");
  EXPECT_EQ(failing("currentUnit -l parsec -a deg;"), "line 1: currentUnit: Unknown unit: parsec");
  EXPECT_EQ(MAngle::uiUnit(), MAngle::kRadians);  // nothing changed by the failed call
}

TEST_F(MelHostCommands, LoadAndUnloadPlugins) {
  MStringArray names;
  ASSERT_TRUE(MGlobal::executeCommand(
      mhost::toMString("loadPlugin \"" + hosttest::testPlugin("commandProbe2014") + "\""), names))
      << mhost::scriptEditorText();
  ASSERT_EQ(names.length(), 1u);
  EXPECT_EQ(names[0], MString("commandProbe2014"));
  // Loading again answers with the loaded plug-in.
  ASSERT_TRUE(MGlobal::executeCommand(
      mhost::toMString("loadPlugin \"" + hosttest::testPlugin("commandProbe2014") + "\""), names));
  int runs = -1;
  // probeRuns comes from the plug-in, so it works here and must be unknown to MEL after the
  // unload.
  EXPECT_TRUE(MGlobal::executeCommand("probeRuns", runs));
  mel("unloadPlugin commandProbe2014;");
  EXPECT_EQ(failing("probeRuns;"), "line 1: Cannot find procedure \"probeRuns\".");
  EXPECT_EQ(failing("unloadPlugin commandProbe2014;"),
            "line 1: unloadPlugin: The plug-in commandProbe2014 is not loaded.");
  EXPECT_EQ(failing("loadPlugin \"/nowhere/none.so\";"),
            "line 1: loadPlugin: Cannot load the plug-in /nowhere/none.so.");
}

TEST_F(MelHostCommands, FileSavesOpensAndRenames) {
  char pattern[] = "/tmp/mel_file_testXXXXXX";
  std::string folder = mkdtemp(pattern);
  std::string path = folder + "/scene.ma";
  // This has to come before -rename below, which gives the scene its name.
  EXPECT_EQ(failing("file -save;"), "line 1: file: Name the scene (-rename) before saving it.");
  mel("createNode transform -n keep; setAttr keep.tx 5;\n"
      "file -rename \"" +
      path +
      "\";\n"
      "file -save -type \"mayaAscii\";");
  EXPECT_EQ(text("file -q -sn"), path);
  mel("file -f -new;");
  EXPECT_EQ(text("file -q -sn"), "");
  // With the node gone after -new, the value 5 read further down can only come from the file.
  EXPECT_EQ(number("objExists keep"), 0.0);
  EXPECT_EQ(text("file -f -open \"" + path + "\""), path);
  EXPECT_EQ(number("getAttr keep.tx"), 5.0);
  EXPECT_EQ(failing("file -save -type mayaBinary;"),
            "line 1: file: This host reads and writes only \"mayaAscii\" files, not mayaBinary");
  EXPECT_EQ(failing("file -open \"" + folder + "/missing.ma\";"),
            "line 1: file: Cannot open " + folder + "/missing.ma.");
  // remove deletes a folder only when it is empty, so the scene file goes first.
  std::remove(path.c_str());
  std::remove(folder.c_str());
}

}  // namespace
