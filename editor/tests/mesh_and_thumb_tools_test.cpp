// The utility command's mesh tools (the bake over the playback range, the mesh-drive updater) and
// the thumb fix of action clips.

#include "editor/SimpleCommand.h"

#include "EditorFixture.h"

#include "core/HostMath.h"

#include <maya/MAnimControl.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlugArray.h>
#include <maya/MTime.h>
#include <mayahost/Script.h>

#include <cmath>

namespace editortest {
namespace {

using mhost::ScriptResult;

class MeshToolsTest : public EditorTest {
 protected:
  // Runs MEL text and hands back its string results. The success flag is not passed on, so a
  // caller sees nothing but the list.
  static Lines listed(const std::string& text) {
    ScriptResult result;
    mhost::runMelText(text, false, &result);
    return result.strings;
  }
  // The time is read in the scene's own unit, which gives the same number that the MEL command
  // currentTime takes.
  static double currentFrame() { return MAnimControl::currentTime().as(MTime::uiUnit()); }
};

TEST_F(MeshToolsTest, BakeSamplesEveryFrameOfThePlaybackRange) {
  // Half the sizes are 1, 2 and 3, different on each axis, so coordinates stored in the wrong
  // order are noticed below.
  mel("polyCube -n bakeBox -w 2 -h 4 -d 6; select -r bakeBox;");
  struct Case {
    const char* range;
    int frames;
  };
  // The second range starts between two frames. It still gives three samples and ends at 3.0,
  // which fits samples at frames 1, 2 and 3.
  for (const Case& c : {Case{"playbackOptions -min 1 -max 10", 10}, Case{"playbackOptions -min 1.5 -max 3", 3}}) {
    SCOPED_TRACE(c.range);
    // Frame 7 is the last frame of neither range, so the time check below can tell whether the
    // bake moved the time. The box is selected anew because the bake works on the selection.
    mel(std::string(c.range) + "; currentTime 7; select -r bakeBox;");
    ScriptResult result;
    ASSERT_TRUE(mhost::runMelText("HrdSimpleCommand -exe 4;", false, &result));
    ASSERT_EQ(result.kind, ScriptResult::String);
    // The command's result is the name of the bake node it made, and the checks below go through
    // that name.
    const std::string node = result.strings[0];
    ASSERT_EQ(std::string(MFnDependencyNode(named(node)).typeName().asChar()), "HrdBakeGeo");
    EXPECT_EQ(plugOf(node, "length").asShort(), c.frames);
    EXPECT_EQ(plugOf(node, "nbPoints").asInt(), 8);
    EXPECT_EQ(plugOf(node, "geoDataRoot").numElements(), unsigned(c.frames));
    // The bake leaves the time at the last frame it sampled and does not return to 7.
    EXPECT_DOUBLE_EQ(currentFrame(), c.frames == 10 ? 10.0 : 3.0);
    // Every frame holds the eight corners of the box, x y z each.
    const MPlug last = plugOf(node, "geoDataRoot").elementByLogicalIndex(unsigned(c.frames - 1)).child(0);
    // Eight points of three coordinates lie in one flat array of 24 floats, with point p at 3p, 3p
    // + 1 and 3p + 2. The absolute values make the check independent of the order of the corners.
    ASSERT_EQ(last.numElements(), 24u);
    for (unsigned p = 0; p < 8; ++p) {
      EXPECT_FLOAT_EQ(std::fabs(last.elementByLogicalIndex(3 * p).asFloat()), 1.0f);
      EXPECT_FLOAT_EQ(std::fabs(last.elementByLogicalIndex(3 * p + 1).asFloat()), 2.0f);
      EXPECT_FLOAT_EQ(std::fabs(last.elementByLogicalIndex(3 * p + 2).asFloat()), 3.0f);
    }
  }
}

TEST_F(MeshToolsTest, BakeWithoutAMeshIsAnErrorAndMakesNothing) {
  mel("playbackOptions -min 1 -max 10; currentTime 4; group -em -n notAMesh; select -r notAMesh;");
  ScriptResult result;
  // The script itself succeeds although nothing could be baked. The failure shows in the log, so a
  // caller cannot rely on the return value.
  ASSERT_TRUE(mhost::runMelText("HrdSimpleCommand -exe 4;", false, &result));
  EXPECT_NE(mhost::scriptEditorText().find(throng::kBakeNoMeshError), std::string::npos);
  EXPECT_TRUE(listed("ls -type HrdBakeGeo;").empty());
  // A bake that had begun would have moved the time through the range. It still stands at 4, so
  // the refusal comes without any sampling.
  EXPECT_DOUBLE_EQ(currentFrame(), 4.0);
}

TEST_F(MeshToolsTest, UpdaterConnectsEveryMeshThroughOneConversionWithProgress) {
  // Builds 25 groups with one cube each, numbered from 0. The number is chosen for the progress
  // lines: it does not divide evenly by ten.
  mel("int $i;\n"
      "for ($i = 0; $i < 25; $i++) {\n"
      "  group -em -n (\"MDGGrp_\" + $i);\n"
      "  string $c[] = `polyCube -n (\"driven\" + $i)`;\n"
      "  parent $c[0] (\"MDGGrp_\" + $i);\n"
      "}\n");
  mhost::clearLog();
  mel("HrdSimpleCommand -exe 26;");
  const std::string printed = mhost::scriptEditorText();
  std::string expected;
  // Thirteen lines, from 0% to 120%. That fits one line for every second group (0, 2, up to 24),
  // each worth 10%, so the display runs past 100% when the number of groups is no multiple of ten.
  for (int c = 0; c <= 120; c += 10) expected += "Register Updater: " + std::to_string(c) + "%\n";
  EXPECT_NE(printed.find(expected), std::string::npos) << printed;
  EXPECT_EQ(printed.find("130%"), std::string::npos);

  // The second run must use the existing conversion again: one node is expected afterwards, not
  // two.
  mel("HrdSimpleCommand -exe 26;");
  const Lines conversions = listed("ls -type timeToUnitConversion;");
  ASSERT_EQ(conversions.size(), 1u);
  for (int i = 0; i < 25; ++i) {
    const Lines shapes = listed("listRelatives -s driven" + std::to_string(i) + ";");
    ASSERT_EQ(shapes.size(), 1u);
    MPlugArray sources;
    // The flags ask for connections into the plug and not out of it, so the list holds what drives
    // the mesh.
    plugOf(shapes[0], "castsShadows").connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u) << shapes[0];
    EXPECT_EQ(std::string(MFnDependencyNode(sources[0].node()).name().asChar()), conversions[0]);
  }
}

TEST_F(MeshToolsTest, UpdaterWithoutGroupsRaisesAndChangesNothing) {
  // A mesh outside any MDGGrp_ group does not count for the updater, so the scene has nothing to
  // drive.
  mel("polyCube -n lonely;");
  mhost::clearLog();
  mhost::runMelText("HrdSimpleCommand -exe 26;", false, nullptr);
  EXPECT_NE(mhost::scriptEditorText().find("From Plugin: duplicate not correct"), std::string::npos);
  EXPECT_TRUE(listed("ls -type timeToUnitConversion;").empty());
}

// ---- The thumb fix ----

class ThumbFixTest : public EditorTest {
 protected:
  // An action of two frames over the bones; each frame's values from `frame(f)`.
  static void makeAction(const std::string& name, const Lines& bones, const std::vector<std::vector<float>>& frames) {
    mel("createNode HrdAction -n " + name + ";");
    // A bone's place in this list is also its place in the values of each frame, so `bones` and
    // the parts given to concat must have the same order.
    for (size_t b = 0; b < bones.size(); ++b)
      plugOf(name, "boneNameList").elementByLogicalIndex(unsigned(b)).setValue(MString(bones[b].c_str()));
    plugOf(name, "length").setValue(short(frames.size()));
    for (size_t f = 0; f < frames.size(); ++f) {
      MPlug values = plugOf(name, "actionDataArray").elementByLogicalIndex(unsigned(f)).child(0);
      for (size_t i = 0; i < frames[f].size(); ++i) values.elementByLogicalIndex(unsigned(i)).setValue(frames[f][i]);
    }
  }
  // Each bone takes six floats in a frame, with the rotation in the last three. Bone 2 has its
  // rotation at 6 * 2 + 3 = 15 up to 17.
  static std::vector<float> rotationOf(const std::string& action, unsigned frame, unsigned bone) {
    const MPlug values = plugOf(action, "actionDataArray").elementByLogicalIndex(frame).child(0);
    std::vector<float> r;
    for (unsigned a = 0; a < 3; ++a) r.push_back(values.elementByLogicalIndex(6 * bone + 3 + a).asFloat());
    return r;
  }
  // The leading 1, 2, 3 fill the slots before the rotation, so that the angles land where
  // rotationOf looks for them.
  static std::vector<float> bone(float rx, float ry, float rz) { return {1, 2, 3, rx, ry, rz}; }
  static std::vector<float> concat(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
};

TEST_F(ThumbFixTest, ThumbRotationsReadAsYxzAreStoredAsXyz) {
  // A new joint becomes a child of the selected one, so the selection is cleared before each to
  // keep the three apart. The right joint has the extra ending _end, while the clip's bone list
  // has the name without it.
  mel("select -cl; joint -n fixorientationtempspace;\n"
      "select -cl; joint -n L_fngThumb01_skinJnt;\n"
      "select -cl; joint -n R_fngThumb01_skinJnt_end;\n");
  const Lines bones = {"root", "L_fngThumb01_skinJnt", "R_fngThumb01_skinJnt"};
  makeAction("clip", bones,
             {concat({bone(5, 6, 7), bone(30, 0, 0), bone(20, 35, 0)}),
              concat({bone(5, 6, 7), bone(0, 0, 0), bone(10, 40, 25)})});
  // These angles would change if they were converted, so finding them unchanged below shows that
  // the clip was skipped.
  makeAction("leftOnly", {"root", "L_fngThumb01_skinJnt"}, {concat({bone(5, 6, 7), bone(20, 35, 0)})});
  mhost::clearLog();
  mel("HrdSimpleCommand -exe 19;");
  EXPECT_NE(mhost::scriptEditorText().find("select: L_fngThumb01_skinJnt\nselect: R_fngThumb01_skinJnt_end\n"),
            std::string::npos)
      << mhost::scriptEditorText();

  // One angle: unchanged up to the two factors' rounding.
  const std::vector<float> left = rotationOf("clip", 0, 1);
  // The angle goes to radians with 0.01745 and back with 57.2958, which are not exact inverses: 30
  // becomes about 29.994, hence the wide tolerance of 0.01.
  EXPECT_NEAR(left[0], 30.0f, 0.01f);
  EXPECT_NEAR(left[1], 0.0f, 1e-4f);
  EXPECT_NEAR(left[2], 0.0f, 1e-4f);
  // Two angles: the same orientation as xyz angles.
  struct Expect {
    unsigned frame;
    double x, y, z;
  };
  for (const Expect& e : {Expect{0, 20, 35, 0}, Expect{1, 10, 40, 25}}) {
    // The expected angles use the same rounded factors as the fix. With an exact conversion the
    // comparison within 1e-3 could fail through rounding alone.
    double x = e.x * 0.01745, y = e.y * 0.01745, z = e.z * 0.01745;
    // 4 and 0 are Maya's numbers for the rotation orders yxz and xyz.
    throng::reorderRotation(4, 0, &x, &y, &z);
    const std::vector<float> right = rotationOf("clip", e.frame, 2);
    EXPECT_NEAR(right[0], x * 57.2958, 1e-3) << e.frame;
    EXPECT_NEAR(right[1], y * 57.2958, 1e-3) << e.frame;
    EXPECT_NEAR(right[2], z * 57.2958, 1e-3) << e.frame;
    // The expected values come from reorderRotation itself, so if it did nothing the checks above
    // could still pass. This one demands that the angles really moved, by more than one degree in
    // sum.
    EXPECT_GT(std::fabs(right[0] - e.x) + std::fabs(right[1] - e.y) + std::fabs(right[2] - e.z), 1.0)
        << right[0] << " " << right[1] << " " << right[2];
  }
  // Other bones untouched; an action without both thumbs unchanged.
  EXPECT_EQ(rotationOf("clip", 0, 0), (std::vector<float>{5, 6, 7}));
  EXPECT_EQ(rotationOf("leftOnly", 0, 1), (std::vector<float>{20, 35, 0}));
}

TEST_F(ThumbFixTest, MissingJointsGiveTheirErrorsInOrder) {
  makeAction("clip", {"root", "L_fngThumb01_skinJnt", "R_fngThumb01_skinJnt"},
             {concat({bone(5, 6, 7), bone(20, 35, 0), bone(20, 35, 0)})});
  struct Step {
    const char* add;
    const char* error;
  };
  // Each step adds one joint to those of the steps before, so the error moves on to the next joint
  // in the order of the search. The first step adds nothing and meets a scene without these
  // joints.
  const Step steps[] = {
      {"", "no found fixorientationtempspace joint"},
      {"select -cl; joint -n fixorientationtempspace;", "no found left thumb original agent"},
      {"select -cl; joint -n L_fngThumb01_skinJnt;", "no found right thum original agent"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.error);
    if (*s.add) mel(s.add);
    mhost::clearLog();
    mhost::runMelText("HrdSimpleCommand -exe 19;", false, nullptr);
    const std::string log = mhost::scriptEditorText();
    EXPECT_NE(log.find(s.error), std::string::npos) << log;
    // The message itself starts with "no found", so the search goes on one character later.
    // Anything found there would be a second error.
    EXPECT_EQ(log.find("no found", log.find(s.error) + 1), std::string::npos) << "one error only";
    // The clip has both thumbs and could be converted, so unchanged angles show that the fix stops
    // before it touches an action.
    EXPECT_EQ(rotationOf("clip", 0, 2), (std::vector<float>{20, 35, 0}));
  }
}

}  // namespace
}  // namespace editortest
