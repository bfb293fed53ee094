// The action authoring commands: baking a keyed rig into an action node, splitting and correcting
// its root motion, and baking inverse-kinematics chains; each checked against values worked out
// here without the commands' code.

#include "core/GlobalNode.h"
#include "core/Mailboxes.h"
#include "motion/ActionAuthoringCmds.h"
#include "motion/ActionNode.h"
#include "motion/ClipAuthoring.h"
#include "motion/tests/WalkerRig.h"
#include "plugin/PluginEntry.h"

#include <maya/MAnimControl.h>
#include <maya/MDGMessage.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MMessage.h>
#include <maya/MSelectionList.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Scene.h>
#include <mayahost/Strings.h>
#include <mayahost/TimeControl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace throng;
using Lines = std::vector<std::string>;
using Floats = std::vector<float>;

// The commands' unit factors, exactly.
constexpr double kToRadians = 0.01745;
// The two factors are not exact inverses: 0.01745 x 57.2958 = 0.99981, so an angle of 10 degrees
// taken through both comes back as 9.9981. The tests below expect that shrinkage wherever a
// command reads degrees and writes them again.
constexpr double kToDegrees = 57.2958;

// Rot(r) for angles in x, y, z order given in radians.
MMatrix rotationXyz(double x, double y, double z) {
  // Vectors are rows multiplied from the left, so the leftmost factor acts first: x, then y, then
  // z. Swapping the factors gives another rotation as soon as two angles are nonzero.
  return walker::rotationAbout(0, x) * walker::rotationAbout(1, y) * walker::rotationAbout(2, z);
}

// Rot(r) Trans(t) from six values, the angles in degrees turned into radians by 0.01745.
MMatrix localFromChannels(const float* v) {
  MMatrix m = rotationXyz(v[3] * kToRadians, v[4] * kToRadians, v[5] * kToRadians);
  // Row 3 holds the translation. Writing it into a pure rotation gives the same matrix as
  // multiplying by Trans(t) on the right, so the position is not rotated by the bone's own angles.
  for (int k = 0; k < 3; ++k) m[3][k] = v[k];
  return m;
}

// Gives each test a new scene with the node types and commands registered, and one global node
// whose active agent "walker" goes with the rig group "Setup_walker". Scene, log and time are
// shared host state, which is why SetUp and TearDown reset them around every test.
class ActionAuthoring : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::clearLog();
    plugin_ = mhost::makeInProcessPlugin("actionAuthoringTest");
    MFnPlugin fn(plugin_);
    // A failed ASSERT here ends SetUp and makes gtest skip the test body, so no test runs against
    // a node type or command that did not register. TearDown still runs.
    ASSERT_TRUE(fn.registerNode(HrdGlobal::typeName, HrdGlobal::id, HrdGlobal::creator, HrdGlobal::initialize));
    ASSERT_TRUE(fn.registerTransform(HrdAction::typeName, HrdAction::id, HrdAction::creator, HrdAction::initialize,
                                     HrdNodeMatrix::creator, HrdNodeMatrix::id));
    ASSERT_TRUE(fn.registerCommand(HrdCreateActionCmd::kName, HrdCreateActionCmd::creator));
    ASSERT_TRUE(fn.registerCommand(HrdSetAgentDataCmd::kName, HrdSetAgentDataCmd::creator));
    ASSERT_TRUE(
        fn.registerCommand(HrdFixAgentDataCmd::kName, HrdFixAgentDataCmd::creator, HrdFixAgentDataCmd::newSyntax));
    ASSERT_TRUE(fn.registerCommand(HrdSetIKDataCmd::kName, HrdSetIKDataCmd::creator, HrdSetIKDataCmd::newSyntax));
    MFnDependencyNode global;
    global.create(HrdGlobal::typeName, "throngGlobal");
    global.findPlug("activeAgentName", false).setValue(MString("walker"));
    global_ = global.object();
    // The playback range decides which frames a bake samples, both ends included. Tests that need
    // a shorter clip set their own range afterwards.
    MAnimControl::setMinMaxTime(MTime(walker::kFirstFrame, MTime::kFilm), MTime(walker::kLastFrame, MTime::kFilm));
  }
  void TearDown() override {
    // The callbacks go first: the test body has already returned, so the local vector their data
    // pointer refers to no longer exists, and a time change raised during the rest of the teardown
    // would write into it.
    for (MCallbackId id : callbacks_) MMessage::removeCallback(id);
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    mhost::resetTimeState();
  }

  // Runs the command on the selection; it always succeeds. Answers its string result.
  static std::string run(const std::string& command) {
    // EXPECT is used because ASSERT cannot be used in a function that returns a value. A command
    // that sets no result leaves the string empty, which the tests read as "nothing was made".
    MString result;
    EXPECT_TRUE(MGlobal::executeCommand(command.c_str(), result)) << mhost::scriptEditorText();
    return mhost::str(result);
  }
  static MPlug plug(const MObject& node, const char* name) { return MFnDependencyNode(node).findPlug(name, false); }
  // The per-frame attributes are arrays of compounds: the element's index is the frame, and its
  // first child is the flat array of that frame's values.
  static MPlug frameArray(const MObject& node, const char* compound, unsigned frame) {
    return plug(node, compound).elementByLogicalIndex(frame).child(0);
  }
  static Floats floats(const MPlug& array, size_t count) {
    Floats out;
    for (unsigned i = 0; i < count; ++i) out.push_back(array.elementByLogicalIndex(i).asFloat());
    return out;
  }
  static void setFloats(const MPlug& array, const Floats& values, unsigned first = 0) {
    for (unsigned i = 0; i < values.size(); ++i) array.elementByLogicalIndex(first + i).setValue(values[i]);
  }
  // Reading past the last written element gives an empty string, so asking for one entry more than
  // expected also checks where the list ends, as with {"tip", ""}.
  static Lines strings(const MPlug& array, size_t count) {
    Lines out;
    for (unsigned i = 0; i < count; ++i) out.push_back(mhost::str(array.elementByLogicalIndex(i).asString()));
    return out;
  }
  static std::vector<int> shorts(const MPlug& array, size_t count) {
    std::vector<int> out;
    for (unsigned i = 0; i < count; ++i) out.push_back(array.elementByLogicalIndex(i).asShort());
    return out;
  }
  // The log grows until clearLog, so a test with several phases must clear it before a phase whose
  // messages it compares as a whole.
  static Lines errors() { return mhost::loggedTexts(mhost::MessageKind::Error); }
  static Lines printed() { return mhost::loggedTexts(mhost::MessageKind::Print); }
  // Counts by type id, so an action node left behind under an unexpected name is found too.
  static size_t actionCount() {
    size_t count = 0;
    for (const auto& node : mhost::Scene::current().nodes())
      count += MFnDependencyNode(mhost::objectHandle(node)).typeId() == HrdAction::id;
    return count;
  }

  // An action node of `frames` frames whose root path is `path` (six values a frame).
  static MObject actionWithPath(const Floats& path, int frames) {
    MObject node = MFnDependencyNode().create(HrdAction::typeName, "walk_action_1");
    plug(node, "length").setValue(static_cast<short>(frames));
    // rootOrgData is one flat array for the whole clip: value k of frame f sits at 6 * f + k, so
    // the height of frame 2 is element 13.
    setFloats(plug(node, "rootOrgData"), path);
    return node;
  }

  MObject plugin_;
  MObject global_;
  // A test that registers a callback must put its id here, or it outlives the test.
  std::vector<MCallbackId> callbacks_;
};

// ---- The bake ----

struct TimeChange {
  double frame;
  bool held;
};

// Runs inside each time change, the one moment at which the hold can be seen; once the command has
// returned the counter is back at 0. The data pointer must be a vector of TimeChange that lives as
// long as the callback can fire.
void recordTimeChange(MTime& time, void* data) {
  static_cast<std::vector<TimeChange>*>(data)->push_back({time.value(), frameDriverHolds > 0});
}

TEST_F(ActionAuthoring, BakesEveryFrameAsTheRigEvaluatesWithoutSteppingTheCrowd) {
  walker::buildRig();
  // The time is set before the callback is registered, so this change, made without a hold, is not
  // among those recorded.
  MAnimControl::setCurrentTime(MTime(7, MTime::kFilm));
  std::vector<TimeChange> changes;
  callbacks_.push_back(MDGMessage::addTimeChangeCallback(recordTimeChange, &changes));
  walker::selectNamed({"Setup_walker"});
  const std::string path = run(HrdCreateActionCmd::kName);
  EXPECT_EQ(errors(), Lines());
  EXPECT_EQ(path, "|HrdAction1");

  // The frame driver was held through every time change of the bake, the last of which put the
  // user's time back.
  ASSERT_FALSE(changes.empty());
  for (const TimeChange& c : changes) EXPECT_TRUE(c.held) << "frame " << c.frame;
  EXPECT_EQ(changes.back().frame, 7.0);
  EXPECT_EQ(MAnimControl::currentTime().value(), 7.0);
  // The hold is a counter, so each one taken must be released; a single one left over would keep
  // the driver held after the command.
  EXPECT_EQ(frameDriverHolds, 0);

  const MObject action = walker::named("HrdAction1");
  const int frames = walker::kLastFrame - walker::kFirstFrame + 1;
  ASSERT_EQ(plug(action, "length").asShort(), frames);
  EXPECT_EQ(strings(plug(action, "boneNameList"), walker::kJointCount),
            Lines(walker::kBoneNames, walker::kBoneNames + walker::kJointCount));
  EXPECT_EQ(shorts(plug(action, "boneIdList"), walker::kJointCount), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(shorts(plug(action, "parentIdList"), walker::kJointCount),
            std::vector<int>(walker::kBoneParents, walker::kBoneParents + walker::kJointCount));
  EXPECT_EQ(plug(action, "boneNameList").numElements(), unsigned(walker::kJointCount)) << "the stray joint";
  EXPECT_FALSE(plug(action, "isScaleAnim").asBool());

  const MMatrix firstRoot = walker::worldMatrix(0, walker::kFirstFrame);
  // The root is stored twice: here as a path over the whole clip, and as the first six channels of
  // each frame's actionDataArray.
  const Floats path0 = floats(plug(action, "rootOrgData"), 6 * frames);
  for (int f = 0; f < frames; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const double time = walker::kFirstFrame + f;
    const Floats channels = floats(frameArray(action, "actionDataArray", unsigned(f)), 6 * walker::kJointCount);
    const Floats scales = floats(frameArray(action, "scaleDataArray", unsigned(f)), 3 * walker::kJointCount);
    for (int b = 0; b < walker::kJointCount; ++b) {
      SCOPED_TRACE(walker::kBoneNames[b]);
      // The root in world space, the others in their parent's.
      const MMatrix expected = b == 0 ? walker::worldMatrix(0, time) : walker::localMatrix(b, time);
      // Each bone takes six channels, translation and then rotation in degrees, so bone 2 starts
      // at element 12.
      const float* v = &channels[size_t(6 * b)];
      // Dividing by 57.2958 undoes the factor the bake wrote with. Multiplying by 0.01745 instead
      // would be off by about 0.0003 radians at 90 degrees, far beyond the tolerance of 1e-5.
      const MMatrix baked = rotationXyz(v[3] / kToDegrees, v[4] / kToDegrees, v[5] / kToDegrees);
      // Matrices are compared rather than angles, because different angle triples can describe the
      // same rotation.
      EXPECT_TRUE(walker::matricesNear(baked, walker::rotationOnly(expected), 1e-5));
      for (int k = 0; k < 3; ++k) {
        // Frame 0 of the root starts on the ground plane's origin.
        const bool moved = b == 0 && f == 0 && k != 1;
        // In actionDataArray only frame 0 has its ground position zeroed; the later frames keep
        // the root's world position. rootOrgData, checked below, has frame 0's ground position
        // subtracted in every frame.
        EXPECT_NEAR(v[k], moved ? 0.0 : expected[3][k], 1e-5) << "translate " << k;
        EXPECT_NEAR(scales[size_t(3 * b + k)], walker::kJoints[b].scale[k], 1e-6) << "scale " << k;
      }
    }
    // The root's path: ground position relative to frame 0, height and rotation as sampled.
    const MMatrix root = walker::worldMatrix(0, time);
    EXPECT_NEAR(path0[size_t(6 * f)], root[3][0] - firstRoot[3][0], 1e-5);
    EXPECT_NEAR(path0[size_t(6 * f + 1)], root[3][1], 1e-5);
    EXPECT_NEAR(path0[size_t(6 * f + 2)], root[3][2] - firstRoot[3][2], 1e-5);
    // The path and the channels must hold the very same floats for the rotation, hence the exact
    // comparison. Frame 0 is left out of it.
    if (f > 0) {
      for (int k = 3; k < 6; ++k) EXPECT_EQ(path0[size_t(6 * f + k)], channels[size_t(k)]);
    }
  }
}

TEST_F(ActionAuthoring, CustomValuesAndScaleAnimationFollowTheSettings) {
  walker::buildRig();
  plug(global_, "hookCustomData").setValue(true);
  plug(global_, "enableScale").setValue(true);
  // Two values of the head's own: a keyed one and a constant one.
  const MObject head = walker::named("head");
  MFnNumericAttribute attribute;
  // The default value matters for "mood", which is never keyed or set: its default of 3 is what
  // the bake must pick up.
  MFnDependencyNode(head).addAttribute(attribute.create("blink", "blk", MFnNumericData::kFloat, 0.0));
  MFnDependencyNode(head).addAttribute(attribute.create("mood", "md", MFnNumericData::kShort, 3));
  walker::keyLinear(head, "blink", 0.0, 2.3);
  // Frames 1 to 3 give a clip of three frames.
  MAnimControl::setMinMaxTime(MTime(1, MTime::kFilm), MTime(3, MTime::kFilm));

  walker::selectNamed({"Setup_walker"});
  run(HrdCreateActionCmd::kName);
  const MObject action = walker::named("HrdAction1");
  EXPECT_EQ(printed(), Lines({"Hook up custom data when creating action.\n", "scale enable in action.\n"}));
  EXPECT_TRUE(plug(action, "isScaleAnim").asBool());
  // One count per bone; index 2 is the head, the one joint given attributes of its own.
  EXPECT_EQ(shorts(plug(action, "customDataNums"), walker::kJointCount), (std::vector<int>{0, 0, 2, 0, 0}));
  for (unsigned f = 0; f < 3; ++f) {
    // The values are packed without gaps for bones that have none, so the head's two are elements
    // 0 and 1 although it is bone 2. They follow the order in which the attributes were added.
    const MPlug custom = frameArray(action, "customDataArray", f);
    EXPECT_EQ(custom.numElements(), 2u);
    // "blink" grows by 0.1 a frame: at f = 2 it is 2.3 x 2 / 23 = 0.2.
    EXPECT_NEAR(custom.elementByLogicalIndex(0).asFloat(), 2.3 * f / 23.0, 1e-6);
    // The short is baked as a float, and a value without keys is still written in every frame.
    EXPECT_EQ(custom.elementByLogicalIndex(1).asFloat(), 3.0f);
  }
}

TEST_F(ActionAuthoring, TheRootIsTheFirstJointNotSkippedAndOneFrameMakesAClip) {
  const MObject setup = walker::makeDag("transform", "Setup_walker", MObject::kNullObj);
  const MObject first = walker::makeDag("joint", "mover", setup);
  const MObject second = walker::makeDag("joint", ":lead", first);
  walker::makeDag("joint", "ns:tip", second);
  const double place[3] = {3, 8, -2}, turn[3] = {0.1, 0.2, 0.3};
  walker::setTriple(first, "translate", place);
  walker::setTriple(first, "rotate", turn);
  MFnNumericAttribute skip;
  // The attribute is created with default 1, so adding it is enough to mark the joint as skipped.
  MFnDependencyNode(first).addAttribute(skip.create("skipRoot", "skr", MFnNumericData::kBoolean, 1));
  // Start and end are the same frame, which must still give a clip of length 1, not 0.
  MAnimControl::setMinMaxTime(MTime(5, MTime::kFilm), MTime(5, MTime::kFilm));

  walker::selectNamed({"Setup_walker"});
  run(HrdCreateActionCmd::kName);
  MObject action = walker::named("HrdAction1");
  ASSERT_EQ(plug(action, "length").asShort(), 1);
  // A namespace is cut off; the host gives a name asked for with a leading colon (the root
  // namespace) without it.
  EXPECT_EQ(strings(plug(action, "boneNameList"), 3), Lines({"lead", "tip", ""}));
  // "lead" is the root: its world transform carries the skipped joint's.
  const Floats path = floats(plug(action, "rootOrgData"), 6);
  EXPECT_EQ(path[0], 0.0f);
  // Of the skipped joint's place (3, 8, -2) the height survives, while x and z become 0 because
  // frame 0 is the path's ground origin.
  EXPECT_NEAR(path[1], 8.0, 1e-6);
  EXPECT_EQ(path[2], 0.0f);
  const MMatrix baked = rotationXyz(path[3] / kToDegrees, path[4] / kToDegrees, path[5] / kToDegrees);
  EXPECT_TRUE(walker::matricesNear(baked, rotationXyz(0.1, 0.2, 0.3), 1e-5));

  // Every joint skipped: the last one met is the root.
  ASSERT_TRUE(MGlobal::executeCommand("delete HrdAction1"));
  MFnDependencyNode(second).addAttribute(skip.create("skipRoot", "skr", MFnNumericData::kBoolean, 1));
  MFnDependencyNode(walker::named("ns:tip")).addAttribute(skip.create("skipRoot", "skr", MFnNumericData::kBoolean, 1));
  walker::selectNamed({"Setup_walker"});
  run(HrdCreateActionCmd::kName);
  action = walker::named("HrdAction1");
  // The joints are met from the top down as mover, lead, tip, so "tip" becomes the root and is
  // also the only bone.
  EXPECT_EQ(strings(plug(action, "boneNameList"), 2), Lines({"tip", ""}));
}

TEST_F(ActionAuthoring, TheBakeRefusesWithoutARigAndDoesNothingWithoutASelection) {
  walker::makeDag("transform", "Setup_walker", MObject::kNullObj);
  MGlobal::clearSelectionList();
  // Without a selection the command still succeeds and logs nothing; the missing rig is reported
  // only once the setup group is selected.
  EXPECT_EQ(run(HrdCreateActionCmd::kName), "");
  EXPECT_EQ(errors(), Lines());
  walker::selectNamed({"Setup_walker"});
  EXPECT_EQ(run(HrdCreateActionCmd::kName), "");
  EXPECT_EQ(errors(),
            Lines({"Cannot find your setup rig bone. Please check \"Throng_Contents->Agent_walker->Setup_walker\""}));
  MSelectionList selection;
  MGlobal::getActiveSelectionList(selection);
  // The group was selected before the command, so the refusal has emptied the selection.
  EXPECT_EQ(selection.length(), 0u);
  EXPECT_EQ(actionCount(), 0u);
}

// ---- The root split ----

struct SplitCase {
  const char* what;
  int frames;
  bool speed;  // all six switches
};

// A root that walks along a bent line at height 9, turning about y from 10 degrees by 4 a frame.
Floats turningPath(int frames) {
  // At frame 1 this gives (0.7, 9.1, 1.55) and a heading of 14 degrees. The squared term makes the
  // z steps differ, 1.55 and then 1.65, so a step taken from the wrong frame shows up.
  Floats path;
  for (int f = 0; f < frames; ++f) {
    const float step = float(f);
    path.insert(path.end(), {0.7f * step, 9.0f + 0.1f * step, 1.5f * step + 0.05f * step * step, 0.0f,
                             10.0f + 4.0f * step, 0.0f});
  }
  return path;
}

TEST_F(ActionAuthoring, TheSplitPutsTheSpeedChannelsIntoTheAgentAndLeavesTheRestOnTheRootBone) {
  // The short clips are edge cases of the frame 0 rule: with two frames, frame 1 is also the last
  // one, and with one frame there is no step at all.
  const SplitCase cases[] = {
      {"all speed", 6, true}, {"all block", 6, false}, {"two frames", 2, true}, {"one frame", 1, true}};
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Floats path = turningPath(c.frames);
    RootSwitches switches;
    for (bool& s : switches.speed) s = c.speed;
    Floats agent, bone;
    splitRootMotion(c.frames, path, switches, &agent, &bone);
    ASSERT_EQ(agent.size(), size_t(6 * c.frames));
    ASSERT_EQ(bone.size(), size_t(6 * c.frames));
    // Each frame from 1 on is a step from the one before. Frame 0 has no step and follows a rule
    // of its own, checked after the loop.
    for (int f = 1; f < c.frames; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      const float* now = &path[size_t(6 * f)];
      const float* before = &path[size_t(6 * (f - 1))];
      const float* a = &agent[size_t(6 * f)];
      const float* b = &bone[size_t(6 * f)];
      if (c.speed) {
        // The agent turns by the step's turn and travels the step's way, seen from its heading
        // at the frame before relative to frame 0; the bone keeps frame 0's height and heading.
        const double heading = (before[4] - path[4]) * kToRadians;
        MMatrix step;
        for (int k = 0; k < 3; ++k) step[3][k] = now[k] - before[k];
        // At frame 2 the heading is (14 - 10) x 0.01745 = 0.0698 radians, and the world step (0.7,
        // 0.1, 1.65) is turned back by it. The heading at frame 0 does not count, so the first
        // step stays in world axes.
        const MMatrix travel = step * walker::rotationAbout(1, -heading);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], travel[3][k], 1e-5) << k;
        // The agent's angles are in radians, 4 x 0.01745 = 0.0698 a frame, while the bone's stay
        // in degrees.
        EXPECT_NEAR(a[4], (now[4] - before[4]) * kToRadians, 1e-6);
        EXPECT_NEAR(a[3], 0.0, 1e-6);
        EXPECT_NEAR(a[5], 0.0, 1e-6);
        // With every channel given to the agent, the bone stands still at height 9 and heading 10
        // x 0.99981 = 9.9981 degrees.
        const float firstHold[6] = {0, path[1], 0, 0, float(path[4] * kToRadians * kToDegrees), 0};
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(b[k], firstHold[k], 1e-4) << k;
      } else {
        for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], 0.0f) << k;
        // The bone repeats the path, its angles scaled by 0.01745 x 57.2958 = 0.99981.
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(b[k], k < 3 ? now[k] : now[k] * 0.99981, 1e-4) << k;
      }
    }
    if (c.frames >= 2) {
      const size_t last = size_t(6 * (c.frames - 1));
      for (size_t k = 0; k < 6; ++k) {
        // Frame 0 gets the mean of the first and the last step. With two frames both are the same
        // step, so frame 0 repeats it. The comparison is exact, so the order of the float
        // operations matters.
        EXPECT_EQ(agent[k], (agent[6 + k] + agent[last + k]) * 0.5f) << "agent frame 0, " << k;
        // In the "all block" case this puts the bone at height 9.1 in frame 0, the value of frame
        // 1, and not at the path's own 9.
        EXPECT_EQ(bone[k], bone[6 + k]) << "bone frame 0 repeats frame 1, " << k;
      }
    } else {
      // One frame moves nowhere; the bone holds the frame.
      for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(agent[k], 0.0f);
        EXPECT_NEAR(bone[k], k < 3 ? path[k] : path[k] * 0.99981, 1e-4) << k;
      }
    }
  }
}

TEST_F(ActionAuthoring, SetAgentDataWritesTheSplitPerSwitchAndDropsTheCachedClip) {
  const int frames = 5;
  const Floats path = turningPath(frames);
  MObject action = actionWithPath(path, frames);
  // Travel in x and z and turning about y go with the agent; height and tilts stay on the bone.
  plug(action, "tyState").setValue(short(0));
  // A state of 0 blocks a channel. The three states not set here keep their defaults, which must
  // mean speed for the comparison below to hold.
  plug(action, "rxState").setValue(short(0));
  plug(action, "rzState").setValue(short(0));
  // Other bones' channels beside the root's are left alone.
  for (unsigned f = 0; f < frames; ++f) setFloats(frameArray(action, "actionDataArray", f), {7, 7, 7, 7, 7, 7, 1, 2, 3});
  ActionClipData clip;
  // The clip is fetched first so that there is a cached one to drop; otherwise the checks at the
  // end could pass without the command doing anything.
  fetchActionClip(action, 1, &clip);
  ASSERT_NE(clip.clip, nullptr);

  walker::selectNamed({"walk_action_1"});
  run(HrdSetAgentDataCmd::kName);
  EXPECT_EQ(errors(), Lines());
  RootSwitches switches;
  // The switches run tx, ty, tz, rx, ry, rz, so 1, 3 and 5 match the three states set to 0 on the
  // node.
  switches.speed[1] = switches.speed[3] = switches.speed[5] = false;
  Floats agent, bone;
  // The split's arithmetic has its own test above. Here it supplies the expected values, and what
  // is tested is that the command reads the switches and writes both results to the right places,
  // float for float.
  splitRootMotion(frames, path, switches, &agent, &bone);
  EXPECT_EQ(floats(plug(action, "agentData"), 6 * frames), agent);
  for (unsigned f = 0; f < frames; ++f) {
    const Floats channels = floats(frameArray(action, "actionDataArray", f), 9);
    EXPECT_EQ(Floats(channels.begin(), channels.begin() + 6), Floats(bone.begin() + 6 * f, bone.begin() + 6 * f + 6));
    EXPECT_EQ(Floats(channels.begin() + 6, channels.end()), (Floats{1, 2, 3}));
  }
  // The height stays on the bone; the agent does not rise.
  EXPECT_NEAR(agent[6 + 1], 0.0, 1e-6);
  // At frame 3 the path's height is 9.3, and the bone must carry all of it.
  EXPECT_NEAR(bone[6 * 3 + 1], path[6 * 3 + 1], 1e-5);
  // Two flags have to fall: the node's attribute here and the one in the clip held by the node
  // object below.
  EXPECT_FALSE(plug(action, "isCached").asBool());
  const auto* held = static_cast<const HrdAction*>(MFnDependencyNode(action).userNode());
  EXPECT_FALSE(held->clip().cached) << "the clip is rebuilt from the new data at the next fetch";

  const MObject other = walker::makeDag("transform", "notAnAction", MObject::kNullObj);
  (void)other;
  walker::selectNamed({"notAnAction"});
  mhost::clearLog();
  run(HrdSetAgentDataCmd::kName);
  EXPECT_EQ(errors(), Lines({"Please select action node firstly."}));
}

// ---- The path correction ----

TEST_F(ActionAuthoring, FixAgentDataSpinsThePathAboutTheOriginThenMovesIt) {
  const int frames = 3;
  const Floats path = {1, 9, 2, 10, 20, 30, 2, 9, 4, -5, 25, 0, 3, 9, 6, 0, 30, 40};
  MObject action = actionWithPath(path, frames);
  // Marker values: had the command run the split as well, these would have been overwritten.
  setFloats(plug(action, "agentData"), {9, 9, 9});
  walker::selectNamed({"walk_action_1"});

  // Without flags every frame is rewritten: positions stay, angles shrink by 0.99981.
  run(HrdFixAgentDataCmd::kName);
  Floats fixed = floats(plug(action, "rootOrgData"), path.size());
  for (size_t i = 0; i < path.size(); ++i) EXPECT_NEAR(fixed[i], i % 6 < 3 ? path[i] : path[i] * 0.99981, 1e-4) << i;

  // The run without flags has already scaled the stored angles, so the original path is put back;
  // otherwise the factor would be applied twice.
  setFloats(plug(action, "rootOrgData"), path);
  // Short and long flag names are mixed so that both spellings are tried. The spin is given in
  // radians.
  run(std::string(HrdFixAgentDataCmd::kName) + " -spinY 3.14159 -mvx 1 -moveY 2 -mvz 3");
  fixed = floats(plug(action, "rootOrgData"), path.size());
  const MMatrix spin = walker::rotationAbout(1, 3.14159);
  for (int f = 0; f < frames; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const float* before = &path[size_t(6 * f)];
    const float* after = &fixed[size_t(6 * f)];
    // The position turned half about y through the origin, then moved.
    MMatrix position;
    for (int k = 0; k < 3; ++k) position[3][k] = before[k];
    const MMatrix turned = position * spin;
    const double move[3] = {1, 2, 3};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[k], turned[3][k] + move[k], 1e-4) << k;
    // Checks the direction without using the rotation helper: (1, 9, 2) turns to (-1, 9, -2) and
    // moves to (0, 11, 1).
    EXPECT_NEAR(after[0], -before[0] + 1, 1e-3) << "half a turn";
    // The heading turned with it (the angles read in by 0.01745, written out by 57.2958).
    const MMatrix expected = rotationXyz(before[3] * kToRadians, before[4] * kToRadians, before[5] * kToRadians) * spin;
    EXPECT_TRUE(walker::matricesNear(
        rotationXyz(after[3] / kToDegrees, after[4] / kToDegrees, after[5] / kToDegrees), expected, 1e-5));
  }
  EXPECT_EQ(floats(plug(action, "agentData"), 3), (Floats{9, 9, 9})) << "the split is not run";

  walker::makeDag("transform", "plain", MObject::kNullObj);
  walker::selectNamed({"plain"});
  mhost::clearLog();
  run(HrdFixAgentDataCmd::kName);
  EXPECT_EQ(errors(), Lines({"Please select an HrdAction node firstly."}));
  // Called directly because run() expects success, and an unknown flag must make the command fail.
  EXPECT_FALSE(MGlobal::executeCommand("HrdFixAgentDataCmd -spin 1")) << "no such flag";
}

// ---- Inverse-kinematics chains ----

// Bones: root 0; spine 1 and hip 2 below it; knee 3 below the hip; foot 4 below the knee.
const char* const kIkBones[] = {"root", "spine", "hip", "knee", "foot"};
// The -1 marks the root and ends each walk upwards. From the foot the walk is 4, 3, 2, 0, a chain
// of four bones that leaves out the spine.
const short kIkParents[] = {-1, 0, 0, 2, 3};

// Thirty floats a frame, six for each bone, angles in degrees. Nearly every bone both turns and is
// offset, so factors multiplied in the wrong order change the result, and the root moves so that a
// mixed-up frame does too.
Floats ikFrame(int f) {
  const float s = float(f);
  return {0.5f * s, 10, 1.0f * s,  5,  20 + s,    -3,        // root
          0,        3,  0,          10, 0,         0,         // spine
          1,        -1, 0,          -30 + 4 * s, 5, 2,       // hip
          0,        -4, 0.3f,       40 - s,      0, -10,      // knee
          0,        -4, 0,          -15,         8 * s, 0};  // foot
}

// W(bone) = Local(bone) Local(parent) ... Local(root) from a frame's channels.
MMatrix chainWorld(int bone, const Floats& channels) {
  MMatrix m;
  // Each parent is multiplied on the right, so for the foot this is Local(4) Local(3) Local(2)
  // Local(0). The loop needs parents that end at -1.
  for (int b = bone; b >= 0; b = kIkParents[b]) m = m * localFromChannels(&channels[size_t(6 * b)]);
  return m;
}

MMatrix storedMatrix(const MPlug& element) {
  MFnMatrixData data(element.asMObject());
  return data.matrix();
}

// Builds the action by hand instead of baking a rig, so the chain tests depend only on the
// channels written here and can recompute each matrix from ikFrame.
class IkChains : public ActionAuthoring {
 protected:
  static constexpr int kFrames = 3;
  void SetUp() override {
    // This has to come first: it makes the new scene and registers the node type that the next
    // line creates.
    ActionAuthoring::SetUp();
    action_ = MFnDependencyNode().create(HrdAction::typeName, "walk_action_1");
    plug(action_, "length").setValue(short(kFrames));
    for (unsigned b = 0; b < 5; ++b) {
      plug(action_, "boneNameList").elementByLogicalIndex(b).setValue(MString(kIkBones[b]));
      plug(action_, "parentIdList").elementByLogicalIndex(b).setValue(kIkParents[b]);
    }
    for (int f = 0; f < kFrames; ++f) setFloats(frameArray(action_, "actionDataArray", unsigned(f)), ikFrame(f));
    walker::selectNamed({"walk_action_1"});
  }
  void setChain(short chain, const char* endBone, short level) {
    // ikid chooses the one chain the next bake works on; the end bone and the level are stored per
    // chain, so setting up chain 1 leaves chain 0's settings alone.
    plug(action_, "ikid").setValue(chain);
    plug(action_, "ikName").elementByLogicalIndex(unsigned(chain)).setValue(MString(endBone));
    plug(action_, "ikLevel").elementByLogicalIndex(unsigned(chain)).setValue(level);
  }
  // Runs the command; answers its result (0 when it set none).
  static int bake(const char* flags = "") {
    // A refused chain is not a failed command: executeCommand still succeeds and the result stays
    // 0, whereas a baked chain answers 1.
    int result = 0;
    EXPECT_TRUE(MGlobal::executeCommand((std::string(HrdSetIKDataCmd::kName) + flags).c_str(), result));
    return result;
  }
  // Checks what is stored for one chain. ikidl holds the end bone's index. In each frame ikSMRoot
  // has two matrices per chain and ikDataRoot six floats, so chain 1 uses matrices 2 and 3 and
  // floats 6 to 11.
  void expectChain(unsigned chain, int endBone, int start, int parentOfStart) {
    EXPECT_EQ(plug(action_, "ikidl").elementByLogicalIndex(chain).asShort(), endBone);
    for (int f = 0; f < kFrames; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      const Floats channels = ikFrame(f);
      const MPlug matrices = frameArray(action_, "ikSMRoot", unsigned(f));
      // The matrices are compared to 1e-9, the goal values below only to about 1e-5 because they
      // are stored as floats.
      EXPECT_TRUE(walker::matricesNear(storedMatrix(matrices.elementByLogicalIndex(2 * chain)),
                                       chainWorld(parentOfStart, channels).inverse(), 1e-9));
      EXPECT_TRUE(walker::matricesNear(storedMatrix(matrices.elementByLogicalIndex(2 * chain + 1)),
                                       chainWorld(start, channels), 1e-9));
      // The end bone's transform: its position, and its rotation in radians.
      const MMatrix end = chainWorld(endBone, channels);
      const Floats goal = floats(frameArray(action_, "ikDataRoot", unsigned(f)), 6 * (chain + 1));
      const float* g = &goal[6 * chain];
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(g[k], end[3][k], 1e-4);
      // The goal angles are already radians, so no factor is applied, unlike the degrees in
      // actionDataArray.
      EXPECT_TRUE(walker::matricesNear(rotationXyz(g[3], g[4], g[5]), walker::rotationOnly(end), 1e-5));
    }
  }

  MObject action_;
};

TEST_F(IkChains, StartMatricesAreTheForwardKinematicsOfTheChainAtEachFrame) {
  setChain(0, "foot", 0);
  EXPECT_EQ(bake(), 1);
  EXPECT_EQ(errors(), Lines());
  // The parse prints the chain from the end bone up to the root; the spine is not an ancestor of
  // the foot and must not appear.
  EXPECT_EQ(printed(), Lines({"** subtree inverse parse **\n", "foot\n", "knee\n", "hip\n", "root\n",
                              "** subtree parse done **\n"}));
  // Level 0: the end bone itself, after the inverse of its parent.
  expectChain(0, 4, 4, 3);

  // Level 2: the grandparent, after the inverse of the great-grandparent (the root).
  setChain(0, "foot", 2);
  // Option mode 0 given outright must act like leaving the flag out.
  EXPECT_EQ(bake(" -om 0"), 1);
  expectChain(0, 4, 2, 0);

  // A second chain keeps the first.
  setChain(1, "spine", 0);
  EXPECT_EQ(bake(), 1);
  expectChain(1, 1, 1, 0);
  // Checked again after chain 1 was baked, since both chains share the same per-frame arrays.
  expectChain(0, 4, 2, 0);
}

TEST_F(IkChains, ChainsOutsideTheSkeletonAreRefusedAndWriteNothing) {
  struct Refusal {
    const char* what;
    const char* endBone;
    short level;
    const char* error;  // null: refused without a word
  };
  // The start bone needs a parent, so the highest level is the chain's length minus 2: 4 bones
  // from the foot allow 0 to 2, 3 from the knee allow 0 to 1. Level 3 from the foot would start at
  // the root itself.
  const Refusal refusals[] = {
      {"the root as end bone", "root", 0,
       "Cannot bake the inverse-kinematics chain of root: the chain ends at the root bone."},
      {"a level past the root", "foot", 3,
       "Cannot bake the inverse-kinematics chain of foot: level 3 is outside its chain of 4 bones (0 to 2)."},
      {"a negative level", "knee", -1,
       "Cannot bake the inverse-kinematics chain of knee: level -1 is outside its chain of 3 bones (0 to 1)."},
      {"a bone the clip does not have", "toe", 0, nullptr},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    mhost::clearLog();
    setChain(0, r.endBone, r.level);
    EXPECT_EQ(bake(), 0);
    EXPECT_EQ(errors(), r.error ? Lines({r.error}) : Lines());
    EXPECT_EQ(printed(), Lines());
    // All cases use the same node, so these counts also show that no earlier refusal left an
    // element behind.
    EXPECT_EQ(plug(action_, "ikidl").numElements(), 0u);
    EXPECT_EQ(plug(action_, "ikSMRoot").numElements(), 0u);
  }

  // Parents that go round in a loop never reach the root.
  plug(action_, "parentIdList").elementByLogicalIndex(2).setValue(short(4));
  mhost::clearLog();
  setChain(0, "foot", 0);
  // The hip now hangs below the foot, so the walk goes 4, 3, 2, 4 and so on; the command has to
  // notice this and stop rather than follow the parents forever.
  EXPECT_EQ(bake(), 0);
  EXPECT_EQ(errors(), Lines({"Cannot bake the inverse-kinematics chain of foot: its parents do not lead to the "
                             "root bone."}));

  // Another option mode, or another node type, does nothing.
  plug(action_, "parentIdList").elementByLogicalIndex(2).setValue(short(0));
  mhost::clearLog();
  // The skeleton is whole again and chain 0 still asks for the foot at level 0, which is bakeable,
  // so the option mode alone accounts for the 0.
  EXPECT_EQ(bake(" -optionMode 1"), 0);
  walker::makeDag("transform", "plain", MObject::kNullObj);
  walker::selectNamed({"plain"});
  EXPECT_EQ(bake(), 0);
  EXPECT_EQ(errors(), Lines());
  EXPECT_EQ(plug(action_, "ikidl").numElements(), 0u);
}

}  // namespace
