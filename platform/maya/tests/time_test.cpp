// Time: the current time and what changing it runs, playing, the time node, conversions, and
// animation curves driving attributes.

#include <maya/MAngle.h>
#include <maya/MAnimControl.h>
#include <maya/MConditionMessage.h>
#include <maya/MDGMessage.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnAnimCurve.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnIkJoint.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPlugArray.h>
#include <maya/MPoint.h>
#include <maya/MPxNode.h>
#include <mayahost/Access.h>
#include <mayahost/Callbacks.h>
#include <mayahost/TimeControl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "HostTestSupport.h"

using hosttest::create;
using hosttest::plug;

namespace {

// Plain attributes to animate: a number, a switch, a choice and a time.
struct Keyed : public MPxNode {
  static void* creator() { return new Keyed; }
  // Gives the node four inputs that differ in type, so that keying and connecting can be tried on
  // each. The enum needs its two fields added as well as its default, which is why it is held in a
  // local before being added.
  static MStatus initialize() {
    MFnNumericAttribute n;
    MFnEnumAttribute e;
    MFnUnitAttribute u;
    addAttribute(n.create("amount", "am", MFnNumericData::kDouble, 0.0));
    addAttribute(n.create("flag", "fl", MFnNumericData::kBoolean, 0));
    MObject mode = e.create("mode", "mo", 0);
    e.addField("a", 0);
    e.addField("b", 1);
    addAttribute(mode);
    addAttribute(u.create("when", "wh", MFnUnitAttribute::kTime, 0.0));
    return MS::kSuccess;
  }
};

// Shared log that the callbacks append to and the tests compare as a whole, order included. It
// sits at namespace scope because the callbacks are lambdas without captures, and SetUp empties it
// so one test's entries do not reach the next.
std::vector<std::string> events;

// Writes a whole frame without decimals and any other with the six digits of std::to_string, so
// 2.0 gives "2" and 1.5 gives "1.500000". The expected event lists are spelled to match.
std::string frameText(const MTime& t) {
  double v = t.value();
  return v == std::floor(v) ? std::to_string(static_cast<long>(v)) : std::to_string(v);
}

// The node type is registered once for the suite, while the scene, the event log, the callbacks
// and the time unit are reset around each test. Tests may therefore assume an empty log and film
// frames at the start.
class TimeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plugin_ = hosttest::openSuitePlugin("timeTests");
    MFnPlugin fn(*plugin_, "tests", "1", "Any");
    // Tests make nodes by this type name with create("Keyed"), so the registration has to succeed
    // before the first of them runs.
    ASSERT_TRUE(fn.registerNode("Keyed", MTypeId(0x00073001), Keyed::creator, Keyed::initialize));
  }
  static void TearDownTestSuite() { hosttest::closeSuitePlugin(plugin_); }
  void SetUp() override {
    hosttest::freshScene();
    events.clear();
  }
  // Callbacks and the UI time unit are global state that outlives a test. A callback left
  // registered would add to the next test's log, and a unit left at NTSC would change the meaning
  // of a bare MTime(5.0), which takes the UI unit.
  void TearDown() override {
    hosttest::removeAllCallbacks();
    MTime::setUIUnit(MTime::kFilm);
  }
  /// Time-change and force-update callbacks that note the frame they get.
  void recordTimeMessages() {
    // Both callbacks format the time they are handed rather than asking for the current one, so
    // the log shows what the message carried.
    MDGMessage::addTimeChangeCallback([](MTime& t, void*) { events.push_back("time " + frameText(t)); });
    MDGMessage::addForceUpdateCallback([](MTime& t, void*) { events.push_back("force " + frameText(t)); });
  }
  static MObject* plugin_;
};
// Static because SetUpTestSuite and TearDownTestSuite are static and run outside any one test
// object.
MObject* TimeTest::plugin_ = nullptr;

// ---- playing ----

// What the force-update callbacks see of an animated joint chain, frame by frame.
struct Seen {
  // Whether the animated plug was still waiting for evaluation when the callback was entered.
  bool dirty;
  double rotateZ;
  // World position of the chain's end joint, which shows whether the rotation has reached the
  // child's matrix.
  MPoint tip;
};
// The watched plug, the end joint and the samples are at namespace scope so that a lambda without
// captures can reach them. The playing test assigns or clears each of them before it starts to
// play.
MPlug watched;
MObject tip;
std::vector<Seen> seenAtForceUpdate;

TEST_F(TimeTest, PlayingTenFramesRunsTheTimeMessagesOncePerFrameAndAnimatedJointsAreInPlace) {
  MFnIkJoint fn;
  MObject root = fn.create();
  tip = fn.create(root);
  // Puts the child two units along x from the root, so turning the root about z swings it on a
  // circle of radius 2.
  plug(tip, "translateX").setValue(2.0);
  watched = plug(root, "rotateZ");
  ASSERT_TRUE(mhost::setKeyframe(watched, MTime(1.0), 0.0));
  ASSERT_TRUE(mhost::setKeyframe(watched, MTime(7.0), M_PI / 2));
  ASSERT_TRUE(mhost::setKeyframe(watched, MTime(10.0), 0.25));
  seenAtForceUpdate.clear();
  // The sign records what isPlaying() answers from inside the callback: it must already be true
  // when "on" arrives and already false when "off" arrives.
  MConditionMessage::addConditionCallback("playingBack", [](bool on, void*) {
    events.push_back(std::string("playing ") + (on ? "on" : "off") +
                     (MAnimControl::isPlaying() ? " +" : " -"));
  });
  recordTimeMessages();
  // The dirty flag is taken before the plug is read, because reading it evaluates it and would
  // hide a plug that had not been updated.
  MDGMessage::addForceUpdateCallback([](MTime&, void*) {
    // The scene update has already brought the animated plug to this frame's value.
    bool dirty = mhost::Scene::current().isDirty(mhost::plugRefOf(watched));
    MDagPath path;
    MDagPath::getAPathTo(tip, path);
    // The origin multiplied by the joint's inclusive matrix gives the joint's world position.
    seenAtForceUpdate.push_back({dirty, watched.asDouble(), MPoint() * path.inclusiveMatrix()});
  });
  ASSERT_TRUE(MAnimControl::setMinMaxTime(MTime(1.0), MTime(10.0)));

  ASSERT_TRUE(MAnimControl::playForward());

  // One entry for the start, a time and force pair for each of the ten frames, and one for the
  // end: 22 in a fixed order. The comparison comes straight after playForward(), so the whole play
  // must have run before that call returned.
  std::vector<std::string> expected{"playing on +"};
  for (int f = 1; f <= 10; ++f) {
    expected.push_back("time " + std::to_string(f));
    expected.push_back("force " + std::to_string(f));
  }
  expected.push_back("playing off -");
  EXPECT_EQ(events, expected);
  ASSERT_EQ(seenAtForceUpdate.size(), 10u);
  for (const Seen& seen : seenAtForceUpdate) EXPECT_FALSE(seen.dirty);
  EXPECT_DOUBLE_EQ(seenAtForceUpdate[0].rotateZ, 0.0);
  // Samples count from 0 while the range starts at frame 1, so index 6 is frame 7, where the
  // quarter-turn key sits. Index 9 is likewise frame 10, the last key.
  EXPECT_DOUBLE_EQ(seenAtForceUpdate[6].rotateZ, M_PI / 2);
  EXPECT_DOUBLE_EQ(seenAtForceUpdate[9].rotateZ, 0.25);
  // A quarter turn about z carries the tip from +x to +y.
  EXPECT_NEAR(seenAtForceUpdate[6].tip.x, 0.0, 1e-12);
  EXPECT_NEAR(seenAtForceUpdate[6].tip.y, 2.0, 1e-12);
  EXPECT_NEAR(seenAtForceUpdate[0].tip.x, 2.0, 1e-12);
  // The time stays on the last frame played and does not go back to the start of the range.
  EXPECT_EQ(MAnimControl::currentTime(), MTime(10.0));
  EXPECT_FALSE(MAnimControl::isPlaying());
}

TEST_F(TimeTest, PlayingStepsByTheIncrementAndStopsWhenACallbackSaysSo) {
  recordTimeMessages();
  // From 1 to 3 by 0.5 gives the frames 1, 1.5, 2, 2.5 and 3. The end frame is included, which
  // makes ten events.
  ASSERT_TRUE(mhost::playRange(MTime(1.0), MTime(3.0), 0.5));
  EXPECT_EQ(events,
            (std::vector<std::string>{"time 1", "force 1", "time 1.500000", "force 1.500000", "time 2",
                                      "force 2", "time 2.500000", "force 2.500000", "time 3", "force 3"}));

  // A range that ends before it starts plays nothing; a second play inside a play is refused.
  events.clear();
  // An empty range counts as success, unlike a zero increment, which is rejected as a bad
  // parameter because it could never reach the end.
  ASSERT_TRUE(mhost::playRange(MTime(5.0), MTime(4.0)));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(mhost::playRange(MTime(1.0), MTime(2.0), 0.0), MS::kInvalidParameter);

  // Static so that the callback, which captures nothing, can store the refused call's status for
  // the check below.
  static MStatus nested;
  MDGMessage::addTimeChangeCallback([](MTime& t, void*) {
    if (t.value() == 3.0) {
      // Runs while the outer play is on frame 3. The inner play must fail without disturbing the
      // outer one, and stop() then asks the outer one to end.
      nested = MAnimControl::playForward();
      MAnimControl::stop();
    }
  });
  events.clear();
  ASSERT_TRUE(mhost::playRange(MTime(1.0), MTime(8.0)));
  EXPECT_EQ(nested, MS::kFailure);
  // Stopping takes effect after the frame in hand: "force 3" still runs although stop() was called
  // in the time message of frame 3, and frames 4 to 8 are not played. The stopped play itself
  // still returns success.
  EXPECT_EQ(events,
            (std::vector<std::string>{"time 1", "force 1", "time 2", "force 2", "time 3", "force 3"}));
}

// ---- changing the time ----

TEST_F(TimeTest, ViewFrameAndSetCurrentTimeRunTheWholeSequenceBeforeReturning) {
  // Checks that the messages have been delivered by the time each call returns, for both ways of
  // setting the time and for both the MTime and the plain number form.
  recordTimeMessages();
  ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(4.0)));
  ASSERT_TRUE(MGlobal::viewFrame(MTime(5.0)));
  ASSERT_TRUE(MGlobal::viewFrame(6.0));
  ASSERT_TRUE(MGlobal::viewFrame(6.0));  // the same time again runs it again
  EXPECT_EQ(events, (std::vector<std::string>{"time 4", "force 4", "time 5", "force 5", "time 6", "force 6",
                                              "time 6", "force 6"}));
  // A time in the user-defined unit is refused, and the current time keeps its earlier value of 6.
  EXPECT_EQ(MAnimControl::setCurrentTime(MTime(2.0, MTime::kUserDef)), MS::kInvalidParameter);
  EXPECT_EQ(MAnimControl::currentTime(), MTime(6.0));
}

TEST_F(TimeTest, ATimeChangeInsideATimeChangeCallbackReplacesTheOuterOne) {
  recordTimeMessages();
  // Registered after the recorder, so "time 5" is logged before this callback moves the time on to
  // 6.
  MDGMessage::addTimeChangeCallback([](MTime& t, void*) {
    if (t.value() == 5.0) MAnimControl::setCurrentTime(MTime(6.0));
  });
  MAnimControl::setCurrentTime(MTime(5.0));
  // The inner change runs in full, and the outer one then stops short: there is no "force 5",
  // since by then the scene is at frame 6.
  EXPECT_EQ(events, (std::vector<std::string>{"time 5", "time 6", "force 6"}));
  EXPECT_EQ(MAnimControl::currentTime(), MTime(6.0));
}

TEST_F(TimeTest, TimesAndRangesComeBackInTheCurrentUnitAndANewSceneResetsThem) {
  // The ranges a fresh scene starts with, in film frames: playback 1 to 24, animation 1 to 48,
  // stepping by 1.
  EXPECT_EQ(MAnimControl::currentTime(), MTime(1.0));
  EXPECT_EQ(MAnimControl::minTime(), MTime(1.0));
  EXPECT_EQ(MAnimControl::maxTime(), MTime(24.0));
  EXPECT_EQ(MAnimControl::animationStartTime(), MTime(1.0));
  EXPECT_EQ(MAnimControl::animationEndTime(), MTime(48.0));
  EXPECT_EQ(MAnimControl::playbackBy(), 1.0);

  ASSERT_TRUE(MAnimControl::setMinMaxTime(MTime(1.5), MTime(0.5)));  // kept as given
  ASSERT_TRUE(MAnimControl::setAnimationStartEndTime(MTime(-10.0), MTime(100.0)));
  // Given in seconds but read back in the UI unit: 2 seconds at 24 film frames a second is 48.
  ASSERT_TRUE(MAnimControl::setMaxTime(MTime(2.0, MTime::kSeconds)));
  EXPECT_EQ(MAnimControl::setMinTime(MTime(3.0, MTime::kUserDef)), MS::kInvalidParameter);
  EXPECT_EQ(MAnimControl::setPlaybackBy(-1.0), MS::kInvalidParameter);
  EXPECT_EQ(MAnimControl::minTime().value(), 1.5);
  EXPECT_EQ(MAnimControl::maxTime().unit(), MTime::kFilm);
  EXPECT_EQ(MAnimControl::maxTime().value(), 48.0);
  EXPECT_EQ(MAnimControl::animationStartTime().value(), -10.0);

  // Switching the unit must not move stored times, only the numbers they are read as. Frame 15 at
  // 30 a second is half a second, or 12 film frames, and the maximum of 48 film frames reads as
  // 60.
  ASSERT_TRUE(MTime::setUIUnit(MTime::kNTSCFrame));
  MGlobal::viewFrame(15.0);
  EXPECT_EQ(MAnimControl::currentTime().unit(), MTime::kNTSCFrame);
  EXPECT_EQ(MAnimControl::currentTime().value(), 15.0);
  EXPECT_EQ(MAnimControl::currentTime().as(MTime::kFilm), 12.0);
  EXPECT_EQ(MAnimControl::maxTime().value(), 60.0);

  mhost::Scene::current().newScene();
  // The new scene goes back to frames 1 and 24 counted in the unit now in force, not to the film
  // times of the earlier defaults. The unit itself survives the reset.
  EXPECT_EQ(MAnimControl::currentTime(), MTime(1.0, MTime::kNTSCFrame));
  EXPECT_EQ(MAnimControl::maxTime(), MTime(24.0, MTime::kNTSCFrame));
}

// Readers poll the time while the main thread steps it through 1 to 200. A torn or half-updated
// time would show up as a wrong unit, a value out of range or a fraction.
TEST_F(TimeTest, WorkerThreadsReadTheCurrentTimeWhileTheMainThreadChangesIt) {
  std::atomic<bool> done{false};
  // The readers count failures in an atomic, and the single check is made on the main thread after
  // they have been joined.
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!done) {
        MTime t = MAnimControl::currentTime();
        if (t.unit() != MTime::kFilm || t.value() < 1.0 || t.value() > 200.0 ||
            t.value() != std::floor(t.value()))
          ++bad;
      }
    });
  }
  for (int f = 1; f <= 200; ++f) MAnimControl::setCurrentTime(MTime(f));
  // Must be set before the joins, as the readers loop until they see it. The joins in turn must
  // come before the locals they captured by reference go away.
  done = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(bad, 0);
}

// ---- the time node and conversions ----

TEST_F(TimeTest, Time1IsADefaultNodeWhoseOutTimeFollowsTheCurrentTime) {
  MObject time = mhost::timeNode();
  ASSERT_FALSE(time.isNull());
  MFnDependencyNode fn(time);
  EXPECT_EQ(fn.name(), "time1");
  EXPECT_EQ(fn.typeName(), "time");
  EXPECT_TRUE(fn.isDefaultNode());
  MAnimControl::setCurrentTime(MTime(12.0));
  EXPECT_EQ(plug(time, "outTime").asMTime(), MTime(12.0));
  MObject keyed = create("Keyed");
  // Only the host drives the time.
  EXPECT_FALSE(mhost::Scene::current().connect(mhost::plugRefOf(plug(keyed, "when")),
                                               mhost::plugRefOf(plug(time, "outTime"))));
  // A time feeds a time directly.
  ASSERT_TRUE(mhost::Scene::current().connect(mhost::plugRefOf(plug(time, "outTime")),
                                              mhost::plugRefOf(plug(keyed, "when"))));
  EXPECT_EQ(plug(keyed, "when").asMTime(), MTime(12.0));
  MPlugArray sources;
  // The flags ask for the plugs feeding this one and not for those it feeds. The source found is
  // time1.outTime itself, so no conversion node was put in between.
  plug(keyed, "when").connectedTo(sources, true, false);
  ASSERT_EQ(sources.length(), 1u);
  EXPECT_EQ(sources[0].name(), "time1.outTime");
}

TEST_F(TimeTest, ATimeConnectedToANumberGoesThroughAConversionNode) {
  MObject time = mhost::timeNode();
  MObject mover = create("transform", "mover");
  MObject keyed = create("Keyed");
  MDGModifier mod;
  // The targets are a switch and a number, so neither can take a time directly. Each connection
  // gets a conversion node of its own, and the names are numbered in the order connected.
  mod.connect(plug(time, "outTime"), plug(mover, "visibility"));
  mod.connect(plug(time, "outTime"), plug(keyed, "amount"));
  ASSERT_TRUE(mod.doIt());
  MPlugArray sources;
  plug(mover, "visibility").connectedTo(sources, true, false);
  ASSERT_EQ(sources.length(), 1u);
  EXPECT_EQ(sources[0].name(), "timeToUnitConversion1.output");
  MObject conversion = sources[0].node();
  EXPECT_TRUE(conversion.hasFn(MFn::kTimeToUnitConversion));
  EXPECT_TRUE(conversion.hasFn(MFn::kUnitConversion));
  plug(keyed, "amount").connectedTo(sources, true, false);
  ASSERT_EQ(sources.length(), 1u);
  MObject second = sources[0].node();
  EXPECT_EQ(MFnDependencyNode(second).name(), "timeToUnitConversion2");

  MAnimControl::setCurrentTime(MTime(0.0));
  EXPECT_FALSE(plug(mover, "visibility").asBool());
  // Changes the factor on the second node alone. At frame 3 "amount" becomes 3 * 0.5 = 1.5, while
  // the switch, fed by the first node, simply turns on for a time that is not zero.
  plug(second, "conversionFactor").setValue(0.5);
  MAnimControl::setCurrentTime(MTime(3.0));
  EXPECT_TRUE(plug(mover, "visibility").asBool());
  EXPECT_DOUBLE_EQ(plug(keyed, "amount").asDouble(), 1.5);

  // A refused connection leaves no conversion node behind.
  size_t nodes = mhost::Scene::current().nodes().size();
  // "amount" already has a source, so a second one is refused. The node count shows that the
  // conversion node such a connection would need is not left in the scene.
  EXPECT_FALSE(mhost::Scene::current().connect(mhost::plugRefOf(plug(time, "outTime")),
                                               mhost::plugRefOf(plug(keyed, "amount"))));
  EXPECT_EQ(mhost::Scene::current().nodes().size(), nodes);

  // The plain unit conversion scales its number.
  MObject unit = create("unitConversion");
  plug(unit, "input").setValue(3.0);
  plug(unit, "conversionFactor").setValue(2.0);
  EXPECT_DOUBLE_EQ(plug(unit, "output").asDouble(), 6.0);
}

// ---- curves ----

struct CurveCase {
  // Names the case in test listings and failure messages. The suite uses it as the test name
  // suffix, so it has to be unique and made of letters, digits or underscores.
  const char* name;
  MFnAnimCurve::TangentType in, out;
  double values[3];  // keys at frames 0, 10, 20
  // Frame to evaluate at. It may lie outside the keys, where the curve holds its first or last
  // value.
  double at;
  double expected;
};

// GoogleTest finds this overload by argument lookup and prints the case by name instead of dumping
// the bytes of the struct.
void PrintTo(const CurveCase& c, std::ostream* os) {
  *os << c.name;
}

// A separate fixture, since the curves need an empty scene but neither the plug-in's node type nor
// the event log.
class CurveEvaluation : public ::testing::TestWithParam<CurveCase> {
 protected:
  void SetUp() override { hosttest::freshScene(); }
};

TEST_P(CurveEvaluation, KeysInterpolateByTheirTangents) {
  const CurveCase& c = GetParam();
  MFnAnimCurve fn;
  MStatus s;
  fn.create(MFnAnimCurve::kAnimCurveTU, nullptr, &s);
  ASSERT_TRUE(s);
  for (int i = 0; i < 3; ++i) {
    // Keys are added in rising time order, so each lands at the end and its index equals i.
    EXPECT_EQ(fn.addKey(MTime(10.0 * i), c.values[i], c.in, c.out, nullptr, &s),
              static_cast<unsigned int>(i));
    ASSERT_TRUE(s);
  }
  EXPECT_NEAR(fn.evaluate(MTime(c.at)), c.expected, 1e-12) << c.name;
}

// Expected values follow from the segment holding the frame. "linearDown" is a quarter of the way
// from frame 20 back to the peak: 10 * 0.25 = 2.5. "flatQuarter" eases with t = 0.25: 8 * (3 *
// 0.0625 - 2 * 0.015625) = 1.25. "splineOvershoots" has slope 10 / 20 = 0.5 at the middle key,
// which pulls the halfway point to -0.125 * 10 * 0.5 = -0.625.
INSTANTIATE_TEST_SUITE_P(
    Tangents, CurveEvaluation,
    ::testing::Values(
        CurveCase{"linear", MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear, {0, 10, 0}, 5, 5},
        CurveCase{
            "linearDown", MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear, {0, 10, 0}, 17.5, 2.5},
        CurveCase{
            "beforeFirst", MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear, {3, 10, 0}, -4, 3},
        CurveCase{"afterLast", MFnAnimCurve::kTangentSmooth, MFnAnimCurve::kTangentSmooth, {0, 10, 7}, 30, 7},
        CurveCase{"stepHolds", MFnAnimCurve::kTangentStep, MFnAnimCurve::kTangentStep, {0, 10, 0}, 19.9, 10},
        CurveCase{"stepAtKey", MFnAnimCurve::kTangentStep, MFnAnimCurve::kTangentStep, {0, 10, 4}, 20, 4},
        CurveCase{"flat", MFnAnimCurve::kTangentFlat, MFnAnimCurve::kTangentFlat, {0, 10, 0}, 5, 5},
        CurveCase{
            "flatQuarter", MFnAnimCurve::kTangentFlat, MFnAnimCurve::kTangentFlat, {0, 8, 0}, 2.5, 1.25},
        // Spline: slope 1 per frame leaving frame 0, 0 at the peak: 1.25 + 5.
        CurveCase{"spline", MFnAnimCurve::kTangentSmooth, MFnAnimCurve::kTangentSmooth, {0, 10, 0}, 5, 6.25},
        // Spline through a plateau overshoots below it; clamped stays flat.
        CurveCase{"splineOvershoots",
                  MFnAnimCurve::kTangentSmooth,
                  MFnAnimCurve::kTangentSmooth,
                  {0, 0, 10},
                  5,
                  -0.625},
        CurveCase{"clamped", MFnAnimCurve::kTangentClamped, MFnAnimCurve::kTangentClamped, {0, 0, 10}, 5, 0},
        CurveCase{
            "globalIsClamped", MFnAnimCurve::kTangentGlobal, MFnAnimCurve::kTangentGlobal, {0, 0, 10}, 5, 0}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.name); });

TEST_F(TimeTest, SetKeyframeMakesTheRightCurveFedByTime1AndKeysInApiUnits) {
  MObject mover = create("transform", "mover");
  MObject keyed = create("Keyed", "thing");
  // Each row pairs an attribute with the curve it should get: the name is node_attribute, and the
  // kind follows the attribute's unit, angular for a rotation, distance for a translation,
  // unitless otherwise.
  struct Case {
    MPlug plug;
    double value;
    const char* curveName;
    MFn::Type kind;
  } cases[] = {
      {plug(mover, "rotateX"), M_PI / 2, "mover_rotateX", MFn::kAnimCurveTimeToAngular},
      {plug(mover, "translateX"), 3.0, "mover_translateX", MFn::kAnimCurveTimeToDistance},
      {plug(keyed, "amount"), -2.0, "thing_amount", MFn::kAnimCurveTimeToUnitless},
      {plug(keyed, "mode"), 1.0, "thing_mode", MFn::kAnimCurveTimeToUnitless},
  };
  // The time is set to the frame about to be keyed, so a plug read straight after keying shows the
  // key itself.
  MAnimControl::setCurrentTime(MTime(5.0));
  for (Case& c : cases) {
    MObject curve;
    ASSERT_TRUE(mhost::setKeyframe(c.plug, MTime(5.0), c.value, &curve));
    EXPECT_EQ(MFnDependencyNode(curve).name(), c.curveName);
    EXPECT_TRUE(curve.hasFn(c.kind));
    // Keyed at the current time: the plug shows the value at once.
    EXPECT_DOUBLE_EQ(c.plug.asDouble(), c.value) << c.curveName;
    MPlugArray sources;
    plug(curve, "input").connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(sources[0].name(), "time1.outTime");
    // Keying the same time again replaces the key.
    ASSERT_TRUE(mhost::setKeyframe(c.plug, MTime(5.0), c.value * 2));
    // Still one key after the second call, and the plug reads the doubled value, so the key was
    // overwritten and the change reached the plug.
    EXPECT_EQ(MFnAnimCurve(curve).numKeys(), 1u);
    EXPECT_DOUBLE_EQ(c.plug.asDouble(), c.value * 2);
  }
  // Switches and choices hold their value until the next key.
  ASSERT_TRUE(mhost::setKeyframe(plug(keyed, "flag"), MTime(1.0), 1.0));
  ASSERT_TRUE(mhost::setKeyframe(plug(keyed, "flag"), MTime(3.0), 0.0));
  // Built from the keyed plug, the function set attaches to the curve that drives it, so no curve
  // object has to be asked for.
  MFnAnimCurve flag(plug(keyed, "flag"));
  EXPECT_EQ(flag.outTangentType(0), MFnAnimCurve::kTangentStep);
  // Between the keys 1 at frame 1 and 0 at frame 3, the step tangent keeps the value at 1 right up
  // to the next key, here seen at frame 2.9.
  EXPECT_DOUBLE_EQ(flag.evaluate(MTime(2.9)), 1.0);

  // Three plugs that cannot be keyed with a number: a compound, a time attribute and a null plug.
  EXPECT_EQ(mhost::setKeyframe(plug(mover, "translate"), MTime(1.0), 1.0), MS::kInvalidParameter);
  EXPECT_EQ(mhost::setKeyframe(plug(keyed, "when"), MTime(1.0), 1.0), MS::kInvalidParameter);
  EXPECT_EQ(mhost::setKeyframe(MPlug(), MTime(1.0), 1.0), MS::kInvalidParameter);
  ASSERT_TRUE(mhost::Scene::current().connect(mhost::plugRefOf(plug(keyed, "amount")),
                                              mhost::plugRefOf(plug(mover, "scaleX"))));
  // The attribute could be keyed, but another node already drives it. That gives kFailure instead
  // of kInvalidParameter, and the existing connection is not replaced.
  EXPECT_EQ(mhost::setKeyframe(plug(mover, "scaleX"), MTime(1.0), 1.0), MS::kFailure);
}

TEST_F(TimeTest, AnimatedAttributesFollowTheTimeAndAnUnfedCurveFollowsItToo) {
  MObject mover = create("transform", "mover");
  MPlug rx = plug(mover, "rotateX");
  ASSERT_TRUE(mhost::setKeyframe(rx, MTime(0.0), 0.0));
  MObject curve;
  ASSERT_TRUE(mhost::setKeyframe(rx, MTime(10.0), 1.0, &curve));
  MFnAnimCurve fn(curve);
  // The segment between two keys is shaped by the first key's out tangent and the second key's in
  // tangent, so both must be linear for a straight line. From 0 at frame 0 to 1 at frame 10, frame
  // 4 then gives 0.4.
  fn.setInTangentType(1, MFnAnimCurve::kTangentLinear);
  fn.setOutTangentType(0, MFnAnimCurve::kTangentLinear);
  MAnimControl::setCurrentTime(MTime(4.0));
  EXPECT_DOUBLE_EQ(rx.asDouble(), 0.4);
  EXPECT_DOUBLE_EQ(rx.asMAngle().as(MAngle::kRadians), 0.4);

  // Without its time connection a curve still plays at the current time.
  MPlug input = plug(curve, "input");
  ASSERT_TRUE(mhost::Scene::current().disconnect(mhost::plugRefOf(plug(mhost::timeNode(), "outTime")),
                                                 mhost::plugRefOf(input)));
  // With nothing feeding the curve's input, the plug must still change from 0.4 to 0.75 when the
  // time moves to 7.5.
  MAnimControl::setCurrentTime(MTime(7.5));
  EXPECT_DOUBLE_EQ(rx.asDouble(), 0.75);
}

TEST_F(TimeTest, CurveKeysStaySortedAndEditsAreChecked) {
  MFnAnimCurve fn;
  MObject curve = fn.create(MFnAnimCurve::kAnimCurveTL);
  ASSERT_FALSE(curve.isNull());
  EXPECT_EQ(fn.animCurveType(), MFnAnimCurve::kAnimCurveTL);
  MStatus s;
  // Keys are added out of order on purpose. The index returned is the key's place by time: 20 goes
  // in at 0, 10 then takes 0 and pushes it to 1, and 30 lands at 2.
  EXPECT_EQ(
      fn.addKey(MTime(20.0), 2.0, MFnAnimCurve::kTangentGlobal, MFnAnimCurve::kTangentGlobal, nullptr, &s),
      0u);
  EXPECT_EQ(
      fn.addKey(MTime(10.0), 1.0, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentStep, nullptr, &s), 0u);
  EXPECT_EQ(
      fn.addKey(MTime(30.0), 3.0, MFnAnimCurve::kTangentGlobal, MFnAnimCurve::kTangentGlobal, nullptr, &s),
      2u);
  // Adding a key at a taken time is refused and the count stays at 3, whereas setKeyframe
  // overwrites the key.
  fn.addKey(MTime(20.0), 9.0, MFnAnimCurve::kTangentGlobal, MFnAnimCurve::kTangentGlobal, nullptr, &s);
  EXPECT_EQ(s, MS::kInvalidParameter);
  EXPECT_EQ(fn.numKeys(), 3u);
  EXPECT_EQ(fn.time(0), MTime(10.0));
  EXPECT_EQ(fn.inTangentType(0), MFnAnimCurve::kTangentLinear);
  EXPECT_EQ(fn.outTangentType(0), MFnAnimCurve::kTangentStep);
  EXPECT_DOUBLE_EQ(fn.value(2), 3.0);

  // Starts at a value that is no valid index here, so the check for 1 proves that find() wrote it.
  unsigned int index = 99;
  EXPECT_TRUE(fn.find(MTime(20.0), index));
  EXPECT_EQ(index, 1u);
  EXPECT_FALSE(fn.find(MTime(21.0), index));
  // Frame 26 is 4 from the key at 30 and 6 from the one at 20, so index 2 wins. Frame 15 is
  // equally far from 10 and 20, and the tie goes to the earlier key.
  EXPECT_EQ(fn.findClosest(MTime(26.0)), 2u);
  EXPECT_EQ(fn.findClosest(MTime(15.0)), 0u);

  // A key may not be moved onto another key's time, as two keys would then share it.
  EXPECT_EQ(fn.setTime(0, MTime(30.0)), MS::kInvalidParameter);
  ASSERT_TRUE(fn.setTime(0, MTime(40.0)));  // moves to the end
  EXPECT_EQ(fn.time(2), MTime(40.0));
  // Moving the key from 10 to 40 re-sorts the curve to 20, 30, 40, and the value 1.0 travels with
  // its key. Any index held from before the move may now name another key.
  EXPECT_DOUBLE_EQ(fn.value(2), 1.0);
  // Drops the key at 20, leaving 30 and 40, so the old index 1 becomes 0.
  ASSERT_TRUE(fn.remove(0));
  EXPECT_EQ(fn.numKeys(), 2u);
  EXPECT_EQ(fn.time(0), MTime(30.0));
  // value() returns a plain number, so an index past the end can be told only from the status.
  fn.value(5, &s);
  EXPECT_EQ(s, MS::kInvalidParameter);
  EXPECT_EQ(fn.remove(5), MS::kInvalidParameter);
  EXPECT_EQ(fn.setOutTangentType(0, static_cast<MFnAnimCurve::TangentType>(42)), MS::kInvalidParameter);

  // Key times are exact in every frame unit.
  ASSERT_TRUE(MTime::setUIUnit(MTime::kNTSCFrame));
  EXPECT_EQ(fn.time(0).unit(), MTime::kNTSCFrame);
  // The key at film frame 30 lies at 30 / 24 = 1.25 seconds, which is 37.5 NTSC frames. Finding it
  // again by that number shows that nothing was rounded.
  EXPECT_EQ(fn.time(0).value(), 37.5);
  EXPECT_TRUE(fn.find(MTime(37.5, MTime::kNTSCFrame), index));

  // The time node is not a curve, so attaching sets an error status and the function set reports
  // no keys.
  EXPECT_FALSE(MFnAnimCurve(mhost::timeNode(), &s).numKeys() > 0);
  EXPECT_EQ(s, MS::kInvalidParameter);
}

}  // namespace
