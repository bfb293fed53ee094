// Setting up agent types and placing crowds as an artist does it, in the host program with the
// deliverable, including the mistakes an artist makes: a rig made into an original agent under
// one of its own joints, rest poses on hand-made joints, a range placement without the settings
// node. And what must outlive the program: a scene saved while edited or while a crowd stands
// placed, reopened by a new run of the program three times in a row, keeps the user's place edits
// and the cloth's skin envelopes exactly once. Agents on particles take their particles' sizes.

#include <gtest/gtest.h>

#include <ProgramRuns.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using throngtest::freshTempPath;
using throngtest::runCommand;

// No run of these scenes takes more than a few seconds; a run that has not ended after this
// long never will, and is stopped.
constexpr int kRunLimitSeconds = 120;

// The settings node, the content group and the agent type "man" with its two-joint setup rig.
const char* const kRig =
    "createNode HrdGlobal -n throngGlobal;\n"
    "setAttr -type \"string\" throngGlobal.activeAgentName \"man\";\n"
    "group -em -n Throng_Contents;\n"
    "createNode HrdAgentGroup -n Agent_man -p Throng_Contents;\n"
    "group -em -n Setup_man -p Agent_man;\n"
    "group -em -n OriginalAgent_man -p Agent_man;\n"
    "select -cl;\n"
    "joint -n hips -p 0 9 0;\n"
    "joint -n spine -p 0 12 0;\n"
    "parent hips Setup_man;\n";

// The rig made into the type's original agent, with its bound box, and a place node of `count`
// points at the world root.
std::string agentType(int count) {
  return std::string(kRig) +
         "select -r Setup_man OriginalAgent_man;\n"
         "HrdCreateOAgentCmd;\n"
         "group -em -n box -p OriginalAgent_man;\n"
         "createNode HrdBoundBox -n boxShape -p box;\n"
         "group -em -n crowd;\n"
         "createNode HrdPlace -n crowdShape -p crowd;\n"
         "setAttr crowdShape.numOfAgent " +
         std::to_string(count) + ";\n";
}

// Prints "<label> <value>" for a numeric attribute.
std::string printValue(const std::string& label, const std::string& plug) {
  return "print (\"" + label + " \" + `getAttr " + plug + "` + \"\\n\");\n";
}

// Sets every element of placedShape's `userOffset` (a missing element reads as -1).
std::string userOffset(const std::vector<double>& values) {
  std::ostringstream mel;
  for (size_t i = 0; i < values.size(); ++i) mel << "setAttr placedShape.userOffset[" << i << "] " << values[i] << ";\n";
  return mel.str();
}

class SceneRuns : public ::testing::Test {
 protected:
  // One run of the host program with the deliverable: the scene `open` (when given) opened, the
  // MEL text run, the scene saved to `save` (when given). Answers the exit status, -1 when the run
  // did not end normally (stopped at the limit), with what it printed in `output_`.
  int run(const std::string& mel, const std::string& open = "", const std::string& save = "") {
    const std::string script = freshTempPath("", "script" + std::to_string(runs_++) + ".mel");
    {
      std::ofstream out(script);
      out << mel;
    }
    std::string command = "timeout -s KILL " + std::to_string(kRunLimitSeconds) + " " +
                          throngtest::buildProgram("throng-host") + " -p " + THRONG_BUILD_DIR +
                          "/plug-ins/ThrongBriskForMaya2014.so";
    if (!open.empty()) command += " -o " + open;
    command += " -s " + script;
    if (!save.empty()) command += " --save " + save;
    output_.clear();
    const int status = runCommand(command, &output_);
    std::remove(script.c_str());
    return status == 137 ? -1 : status;
  }

  // The text printed after "<label> " up to the end of its line; "" when it was not printed.
  std::string printed(const std::string& label) const {
    std::istringstream in(output_);
    std::string line;
    std::string value;
    while (std::getline(in, line))
      if (line.rfind(label + " ", 0) == 0) value = line.substr(label.size() + 1);
    return value;
  }
  double number(const std::string& label) const {
    const std::string text = printed(label);
    EXPECT_FALSE(text.empty()) << label << " not printed:\n" << output_;
    return text.empty() ? -12345.0 : std::stod(text);
  }
  bool saidError(const std::string& text) const { return output_.find("// Error: " + text) != std::string::npos; }

  std::string output_;
  int runs_ = 0;
};

// ---- the original-agent set-up ----

TEST_F(SceneRuns, AnOriginalAgentInsideItsOwnRigIsRefusedBeforeAnythingIsMade) {
  const std::string inside = " is part of Setup_man. Please select the setup rig first and then the original agent group.";
  struct Case {
    const char* parent;
    std::string error;  // "" when the bones are made
  };
  const Case cases[] = {
      // A joint below the rig's root: the bones would be mirrored again as the walk reached them.
      {"spine", "Cannot build the original agent inside its own setup rig: spine" + inside},
      {"hips", "Cannot build the original agent inside its own setup rig: hips" + inside},
      // The rig selected twice is one selected node.
      {"Setup_man", "Please select the setup rig first and then the original agent group."},
      // The group it belongs in: two bones made.
      {"OriginalAgent_man", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parent);
    ASSERT_EQ(run(std::string(kRig) + "select -r Setup_man " + c.parent + ";\nHrdCreateOAgentCmd;\n" +
                  "string $joints[] = `ls -type joint`;\n"
                  "print (\"joints \" + size($joints) + \"\\n\");\n"
                  "string $attributes[] = `listAttr -ud " + c.parent + "`;\n"
                  "print (\"added \" + size($attributes) + \"\\n\");\n"),
              0)
        << output_;
    const bool refused = !c.error.empty();
    if (refused) {
      EXPECT_TRUE(saidError(c.error)) << output_;
    }
    EXPECT_EQ(output_.find("// Error"), refused ? output_.find("// Error: " + c.error) : std::string::npos) << output_;
    EXPECT_EQ(number("joints"), refused ? 2 : 4) << output_;
    // Not even the group's scale range is added to a refused parent.
    EXPECT_EQ(number("added"), refused ? 0 : 4) << output_;
  }
}

// ---- the rest pose of match mode 0 ----

TEST_F(SceneRuns, RestPoseAppliesOnlyTheRestValuesAJointHas) {
  struct Case {
    const char* name;
    const char* attributes;  // MEL adding rest values to the joint "upper"
    double translate[3], scale[3];
  };
  const Case cases[] = {
      {"orgTranslateX alone", "addAttr -ln orgTranslateX -at \"float\" upper; setAttr upper.orgTranslateX 4;",
       {4, 2, 3}, {2, 2, 2}},
      {"orgTranslateX and orgScaleY",
       "addAttr -ln orgTranslateX -at \"float\" upper; setAttr upper.orgTranslateX 4;"
       "addAttr -ln orgScaleY -at \"float\" upper; setAttr upper.orgScaleY 0.5;",
       {4, 2, 3}, {2, 0.5, 2}},
      {"every rest value",
       "addAttr -ln orgTranslateX -at \"float\" upper; addAttr -ln orgTranslateY -at \"float\" upper;"
       "addAttr -ln orgTranslateZ -at \"float\" upper; addAttr -ln orgScaleX -at \"float\" upper;"
       "addAttr -ln orgScaleY -at \"float\" upper; addAttr -ln orgScaleZ -at \"float\" upper;"
       "setAttr upper.orgTranslateX 4; setAttr upper.orgTranslateY 5; setAttr upper.orgTranslateZ 6;"
       "setAttr upper.orgScaleX 1; setAttr upper.orgScaleY 1; setAttr upper.orgScaleZ 3;",
       {4, 5, 6}, {1, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run(std::string("select -cl; joint -n upper -p 0 5 0; joint -n lower -p 0 8 0;\n"
                              "setAttr upper.translate 1 2 3; setAttr upper.scale 2 2 2; setAttr upper.rotate 10 20 30;\n") +
                  c.attributes + "\nHrdAgentMatchCmd -mm 0;\n" +
                  printValue("tx", "upper.translateX") + printValue("ty", "upper.translateY") +
                  printValue("tz", "upper.translateZ") + printValue("sx", "upper.scaleX") +
                  printValue("sy", "upper.scaleY") + printValue("sz", "upper.scaleZ") +
                  printValue("rx", "upper.rotateX") + printValue("ry", "upper.rotateY")),
              0)
        << output_;
    const char* const t[] = {"tx", "ty", "tz"};
    const char* const s[] = {"sx", "sy", "sz"};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(number(t[k]), c.translate[k]) << t[k];
      EXPECT_EQ(number(s[k]), c.scale[k]) << s[k];
    }
    EXPECT_EQ(number("rx"), 0.0);
    EXPECT_EQ(number("ry"), 0.0);
  }
}

// ---- what outlives the program ----

// A circle or locked place with a user edit: saved, then opened, recomputed and saved again by
// three new runs of the program. The edit moves its agent once.
TEST_F(SceneRuns, APlaceEditHoldsOnceAcrossThreeSavesAndReopens) {
  for (const char* kind : {"1", "6"}) {  // circle, posLock
    SCOPED_TRACE(kind);
    const std::string show = "getAttr placedShape._UpdatePlaceMsg;\n" +
                             printValue("x", "placedShape.placement[1].agentPlace[1]") +
                             printValue("z", "placedShape.placement[1].agentPlace[3]") +
                             printValue("rz", "placedShape.placement[1].agentPlace[6]");
    std::string scene = freshTempPath("", std::string("edited") + kind + "_0.ma");
    ASSERT_EQ(run(std::string("group -em -n placed;\ncreateNode HrdPlace -n placedShape -p placed;\n"
                              "setAttr placedShape.placeType ") +
                      kind +
                      ";\nsetAttr placedShape.numOfAgent 2;\n"
                      "setAttr placedShape.placement[1].agentPlace[1] 2;\n"
                      "setAttr placedShape.placement[1].agentPlace[3] -3;\n"
                      "setAttr placedShape.placement[1].agentPlace[6] 30;\n" +
                      userOffset({1, 5, 0, 0.5, 0, 0, 45, 0}) +
                      show,
                  "", scene),
              0)
        << output_;
    EXPECT_EQ(number("x"), 7.0);
    for (int cycle = 1; cycle <= 3; ++cycle) {
      SCOPED_TRACE(cycle);
      const std::string next = freshTempPath("", std::string("edited") + kind + "_" + std::to_string(cycle) + ".ma");
      ASSERT_EQ(run(show, scene, next), 0) << output_;
      EXPECT_EQ(number("x"), 7.0) << output_;
      EXPECT_EQ(number("z"), -2.5) << output_;
      EXPECT_EQ(number("rz"), 75.0) << output_;
      std::remove(scene.c_str());
      scene = next;
    }
    std::remove(scene.c_str());
  }
}

// A cloth mesh deformed by a skin cluster at envelope 0.75: every placement switches the cluster
// off, the scene is saved with the crowd placed, and three new runs open it, place the crowd again
// and save it. The last run's de-placement gives the cluster its 0.75 back.
TEST_F(SceneRuns, TheClothsSkinEnvelopeComesBackAfterThreeSavesAndReopens) {
  const std::string placeAndShow = "int $placed = `HrdPlacementCmd`;\nprint (\"placed \" + $placed + \"\\n\");\n" +
                                   printValue("envelope", "capeSkin.envelope");
  std::string scene = freshTempPath("", "cloth_0.ma");
  ASSERT_EQ(run(agentType(1) +
                    "createNode HrdCloth -n clothShape;\n"
                    "polyPlane -n cape;\nskinCluster -n capeSkin hips cape;\n"
                    "setAttr capeSkin.envelope 0.75;\nconnectAttr capeShape.outMesh clothShape.cloth;\n" +
                    placeAndShow,
                "", scene),
            0)
      << output_;
  EXPECT_EQ(number("placed"), 1.0);
  EXPECT_EQ(number("envelope"), 0.0);
  for (int cycle = 1; cycle <= 3; ++cycle) {
    SCOPED_TRACE(cycle);
    const std::string next = freshTempPath("", "cloth_" + std::to_string(cycle) + ".ma");
    ASSERT_EQ(run(placeAndShow, scene, next), 0) << output_;
    EXPECT_EQ(number("placed"), 1.0) << output_;
    EXPECT_EQ(number("envelope"), 0.0) << output_;
    std::remove(scene.c_str());
    scene = next;
  }
  ASSERT_EQ(run("HrdPlacementCmd -am 1;\n" + printValue("envelope", "capeSkin.envelope"), scene), 0) << output_;
  EXPECT_EQ(number("envelope"), 0.75) << output_;
  std::remove(scene.c_str());
}

// ---- placement ----

TEST_F(SceneRuns, ARangePlacementWithoutTheSettingsNodeFails) {
  struct Case {
    const char* name;
    const char* settings;  // MEL run before the placement
    int result, agents;
  };
  const Case cases[] = {
      {"no settings node", "delete throngGlobal;", 0, 0},
      {"agents 2 to 3", "setAttr throngGlobal.placeAgent[0] 2; setAttr throngGlobal.placeAgent[1] 3;", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run(agentType(4) + c.settings +
                  "\nint $placed = `HrdPlacementCmd -am 4`;\nprint (\"placed \" + $placed + \"\\n\");\n"
                  "string $agents[] = `ls -type HrdAgent`;\nprint (\"agents \" + size($agents) + \"\\n\");\n"),
              0)
        << output_;
    EXPECT_EQ(number("placed"), c.result);
    EXPECT_EQ(number("agents"), c.agents);
    EXPECT_EQ(saidError("Cannot place a range of agents (mode 4) without the HrdGlobal node: its placeAgent holds "
                        "the range."),
              c.result == 0)
        << output_;
  }
}

// A place node fed by a particle shape of two particles with the radii 1 and 2 (set, or saved and
// opened again): its agents' scales are `ptRadiusFactor` times their particles' radii; above a
// factor of 0.01 only, and a point beyond the particles keeps its type's scale range (1.3 to 1.3).
TEST_F(SceneRuns, AgentsOnParticlesTakeTheirParticlesSizes) {
  struct Case {
    const char* name;
    const char* radii;
    float factor;
    bool reopened;
    std::vector<double> scales;  // of HrdAgent1, 2, 3
  };
  const Case cases[] = {
      {"radii 1 and 2, factor 0.5", "2 1 2", 0.5f, false, {0.5, 1.0, 1.3}},
      {"saved and opened again", "2 1 2", 0.5f, true, {0.5, 1.0, 1.3}},
      {"radius 0.5, factor 2", "2 0.5 0.5", 2.0f, false, {1.0, 1.0, 1.3}},
      {"factor 0.01", "2 1 2", 0.01f, false, {1.3, 1.3, 1.3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string scene = agentType(3) +
                              "setAttr Agent_man.scaleMin 1.3;\nsetAttr Agent_man.scaleMax 1.3;\n"
                              "createNode particle -n dust;\n"
                              "setAttr dust.position -type vectorArray 2 0 0 0 4 0 0;\n"
                              "setAttr dust.radiusPP -type doubleArray " +
                              c.radii + ";\nconnectAttr dust.count crowdShape.groupVar[0];\n" +
                              "setAttr crowdShape.ptRadiusFactor " + std::to_string(c.factor) + ";\n";
    std::string place = "HrdPlacementCmd;\n";
    for (int n = 1; n <= 3; ++n) {
      const std::string shape = "HrdAgent" + std::to_string(n) + "Shape";
      place += printValue("scale" + std::to_string(n), shape + ".agentScale") +
               printValue("org" + std::to_string(n), shape + ".agentScaleOrg");
    }
    if (c.reopened) {
      const std::string saved = freshTempPath("", "particles.ma");
      ASSERT_EQ(run(scene, "", saved), 0) << output_;
      ASSERT_EQ(run(place, saved), 0) << output_;
      std::remove(saved.c_str());
    } else {
      ASSERT_EQ(run(scene + place), 0) << output_;
    }
    for (int n = 1; n <= 3; ++n) {
      EXPECT_NEAR(number("scale" + std::to_string(n)), c.scales[static_cast<size_t>(n - 1)], 1e-6) << n;
      EXPECT_NEAR(number("org" + std::to_string(n)), c.scales[static_cast<size_t>(n - 1)], 1e-6) << n;
    }
  }
}

}  // namespace
