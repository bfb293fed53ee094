// The main job run whole, as the README runs it (with 120 walkers instead of 300, through the
// script's crowdJob, to stay quick): the host program loads the plug-in, runs the example script
// and plays the frames. The run's output, the scene it saved and its pictures
// must show the walker type built from nothing: the original agent, the baked walk, run and idle,
// the transition graph between them, the road, the crowd that walked along it, and views that show
// the walkers where they stand.

#include "agent/AgentRecords.h"
#include "core/SceneLookups.h"
#include "motion/ActionNode.h"
#include "motion/ActionShellNode.h"
#include "motion/SceneActionTables.h"
#include "motion/StateNode.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>
#include <mayahost/GlContext.h>
#include <mayahost/Host.h>
#include <mayahost/Image.h>
#include <mayahost/Log.h>
#include <mayahost/PluginRecord.h>
#include <mayahost/Scene.h>
#include <mayahost/SceneFile.h>
#include <mayahost/Viewport.h>

#include <HostLookups.h>
#include <gtest/gtest.h>

#include <ProgramRuns.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

const int kFrames = 120;
const int kPictureEvery = 30;
const int kAgents = 120;
// How far either side of the road the walkers follow its flow (the script's road node).
const double kJobFlowWidth = 16.0;

// The walker's bones in the bake's order: the root, then depth first through the joints.
const Names kWalkerBones = {"hips",       "spine",   "neck",    "head",    "shoulder_L", "elbow_L",
                            "wrist_L",    "shoulder_R", "elbow_R", "wrist_R", "thigh_L", "knee_L",
                            "ankle_L",    "toe_L",   "thigh_R", "knee_R",  "ankle_R",    "toe_R"};

// The three cycles as the script keys them: frames, and the hips' travel along z each frame.
struct Cycle {
  const char* action;
  int frames;
  double stepPerFrame;
};
const Cycle kCycles[] = {{"walk_action_1", 24, 3.0 / 24}, {"run_action_1", 16, 4.0 / 16}, {"idle_action_1", 40, 0.0}};

using throngtest::runCommand;

Names lines(const std::string& text) {
  Names out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

using throngtest::named;

std::string nameOf(const MObject& node) { return MFnDependencyNode(node).name().asChar(); }

MPlug plug(const char* node, const char* attribute) {
  return MFnDependencyNode(named(node)).findPlug(attribute, false);
}

// Prints, after the job, where every agent stands: "agent NAME x y z".
const char* const kPrintAgents =
    "string $agents[] = `ls -type HrdAgent`;"
    "for ($a in $agents) {"
    "  string $t[] = `listRelatives -p $a`;"
    "  float $p[] = `getAttr ($t[0] + \".translate\")`;"
    "  print (\"agent \" + $t[0] + \" \" + $p[0] + \" \" + $p[1] + \" \" + $p[2] + \"\\n\");"
    "}";

struct StandingAgent {
  std::string name;
  MPoint place;
};

// The names of the nodes whose plugs `source` feeds, in connection order.
Names destinationsOf(const MPlug& source) {
  MPlugArray plugs;
  source.connectedTo(plugs, false, true);
  Names out;
  for (unsigned i = 0; i < plugs.length(); ++i) out.push_back(nameOf(plugs[i].node()));
  return out;
}

bool pixelDiffersNear(const mhost::Picture& a, const mhost::Picture& b, int x, int y, int reach) {
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= static_cast<int>(a.width) || py >= static_cast<int>(a.height)) continue;
      const unsigned char* p = a.at(static_cast<unsigned>(px), static_cast<unsigned>(py));
      const unsigned char* q = b.at(static_cast<unsigned>(px), static_cast<unsigned>(py));
      if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) return true;
    }
  }
  return false;
}

class MainJob : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/throng_main_jobXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    mhost::Scene::current().newScene();
    if (plugin_) {
      EXPECT_TRUE(mhost::unloadPlugin(plugin_->name));
    }
    mhost::resetView();
    std::filesystem::remove_all(folder_);
  }

  static std::string library() { return std::string(THRONG_BUILD_DIR) + "/plug-ins/ThrongBriskForMaya2014.so"; }
  std::string pictureOf(int frame) const {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.png", frame);
    return folder_ + "/pictures" + name;
  }

  // The host program, as the README's main command runs it, saving the scene at the end.
  void runMainJob() {
    const std::string job = "crowdJob \"" + folder_ + "/pictures\" " + std::to_string(kAgents) + " " +
                            std::to_string(kFrames) + " " + std::to_string(kPictureEvery);
    const std::string command = std::string(THRONG_BUILD_DIR) + "/bin/throng-host -p " + library() + " -s " +
                                THRONG_SOURCE_DIR + "/examples/crowd/crowd.mel -c '" + job + "' -c '" + kPrintAgents +
                                "' --save " + folder_ + "/crowd.ma";
    ASSERT_EQ(runCommand(command, &output_), 0) << output_;
    for (const std::string& line : lines(output_)) {
      std::istringstream in(line);
      std::string word;
      StandingAgent agent;
      if (in >> word >> agent.name >> agent.place.x >> agent.place.y >> agent.place.z && word == "agent")
        agents_.push_back(agent);
    }
  }

  void openSavedScene() {
    mhost::clearLog();
    ASSERT_TRUE(mhost::loadPlugin(library(), &plugin_)) << mhost::scriptEditorText();
    ASSERT_TRUE(mhost::openSceneFile(folder_ + "/crowd.ma")) << mhost::scriptEditorText();
  }

  void expectProgressAndPictures() {
    // Every frame once, in order, and a picture after every thirtieth.
    Names expected, printed;
    for (int frame = 1; frame <= kFrames; ++frame) {
      expected.push_back("frame " + std::to_string(frame) + " of " + std::to_string(kFrames));
      if (frame % kPictureEvery == 0) expected.push_back("saved " + pictureOf(frame));
    }
    for (const std::string& line : lines(output_)) {
      if (line.rfind("frame ", 0) == 0 || line.rfind("saved ", 0) == 0) printed.push_back(line);
      // Nothing may fail or warn on the way.
      EXPECT_EQ(line.find("// Error"), std::string::npos) << line;
      EXPECT_EQ(line.find("// Warning"), std::string::npos) << line;
    }
    EXPECT_EQ(printed, expected);
  }

  void expectOriginalAgent() {
    const std::vector<throng::AgentTypeEntry> types = throng::collectAgentTypes();
    ASSERT_EQ(types.size(), 1u) << "one agent type, found as placement will find it";
    EXPECT_EQ(nameOf(types[0].group), "Agent_walker");
    EXPECT_EQ(nameOf(types[0].rootJoint), "hips_ogb_walker");
    const MObjectArray boxes = throng::collectBoundBoxJoints();
    ASSERT_EQ(boxes.length(), 1u) << "placement refuses an original agent without a bound box";
    EXPECT_EQ(nameOf(boxes[0]), "boundBox_walker");

    Names bones;
    MItDag it;
    it.reset(named("OriginalAgent_walker"), MItDag::kDepthFirst, MFn::kJoint);
    for (; !it.isDone(); it.next()) bones.push_back(nameOf(it.currentItem()));
    Names expected;
    for (const std::string& bone : kWalkerBones) expected.push_back(bone + "_ogb_walker");
    EXPECT_EQ(bones, expected);
    // The hips' rest pose, as the rig placed them.
    EXPECT_NEAR(plug("hips_ogb_walker", "orgTranslateY").asFloat(), 2.0f, 1e-6);
  }

  void expectActions() {
    for (const Cycle& cycle : kCycles) {
      SCOPED_TRACE(cycle.action);
      EXPECT_EQ(nameOf(MFnDagNode(named(cycle.action)).parent(0)), "Actions_walker");
      EXPECT_EQ(plug(cycle.action, "length").asShort(), cycle.frames);
      const MPlug boneNames = plug(cycle.action, "boneNameList");
      Names baked;
      for (unsigned k = 0; k < boneNames.numElements(); ++k) baked.push_back(boneNames.elementByPhysicalIndex(k).asString().asChar());
      EXPECT_EQ(baked, kWalkerBones);
      // The travel went to the agent, frame by frame; the bob stayed on the hips.
      const MPlug agentData = plug(cycle.action, "agentData");
      for (int f = 1; f < cycle.frames; ++f) {
        EXPECT_NEAR(agentData.elementByLogicalIndex(6 * f + 0).asFloat(), 0.0, 1e-5) << f;
        EXPECT_NEAR(agentData.elementByLogicalIndex(6 * f + 1).asFloat(), 0.0, 1e-6) << f;
        EXPECT_NEAR(agentData.elementByLogicalIndex(6 * f + 2).asFloat(), cycle.stepPerFrame, 1e-4) << f;
      }
    }
  }

  void expectTransitionGraph() {
    EXPECT_EQ(destinationsOf(plug("standing", "exitAction")), (Names{"idle_actionShell_1", "walk_actionShell_2"}));
    EXPECT_EQ(destinationsOf(plug("moving", "exitAction")),
              (Names{"walk_actionShell_1", "run_actionShell_1", "idle_actionShell_2"}));
    for (const char* shell : {"idle_actionShell_1", "idle_actionShell_2"})
      EXPECT_EQ(destinationsOf(plug(shell, "output")), Names{"standing"}) << shell;
    for (const char* shell : {"walk_actionShell_1", "walk_actionShell_2", "run_actionShell_1"})
      EXPECT_EQ(destinationsOf(plug(shell, "output")), Names{"moving"}) << shell;

    // The type's nodes as the solver's scene walk meets them, and the transition search over them.
    std::vector<throng::AgentTypeActions> types(1);
    MItDag it;
    it.reset(named("Agent_walker"), MItDag::kDepthFirst);
    for (; !it.isDone(); it.next()) {
      const MObject node = it.currentItem();
      const unsigned id = MFnDependencyNode(node).typeId().id();
      if (id == throng::HrdState::kTypeIdValue) types[0].states.append(node);
      if (id == throng::HrdActionShell::kTypeIdValue) types[0].shells.append(node);
      if (id == throng::HrdAction::id.id()) types[0].addAction(node);
    }
    throng::SceneActionGraph graph;
    throng::buildActionTables(&graph, &types, nullptr, nullptr);
    const struct {
      const char* from;
      const char* to;
      Names path;
    } kSearches[] = {
        {"idle_action_1", "run_action_1", {"walk_action_1"}},  // an idle walker starts walking first
        {"run_action_1", "idle_action_1", {"idle_action_1"}},
        {"walk_action_1", "run_action_1", {"run_action_1"}},
    };
    for (const auto& search : kSearches) {
      throng::AgentActionState request;
      request.agentType = 0;
      request.targetAction = named(search.to);
      MObjectArray path;
      throng::findActionPath(named(search.from), request, types, &path);
      Names names;
      for (unsigned i = 0; i < path.length(); ++i) names.push_back(nameOf(path[i]));
      EXPECT_EQ(names, search.path) << search.from << " to " << search.to;
    }
  }

  // The crowd after 120 frames: every walker still on the ground within the road's flow, and on
  // both sides of the road.
  void expectCrowdAlongTheRoad() {
    ASSERT_EQ(agents_.size(), static_cast<size_t>(kAgents));
    MFnNurbsCurve road(named("roadCurveShape"));
    int left = 0, right = 0;
    for (int i = 0; i < kAgents; ++i) {
      const StandingAgent& agent = agents_[static_cast<size_t>(i)];
      EXPECT_EQ(agent.name, "HrdAgent" + std::to_string(i + 1));
      EXPECT_NEAR(agent.place.y, 0.0, 1e-4) << agent.name << ": on the ground";
      double parameter = 0.0;
      const MPoint nearest = road.closestPoint(agent.place, &parameter, 1e-4, MSpace::kWorld);
      EXPECT_LT(agent.place.distanceTo(nearest), kJobFlowWidth) << agent.name;
      const MVector across = (road.tangent(parameter, MSpace::kWorld) ^ (agent.place - nearest));
      (across.y > 0 ? left : right)++;
    }
    // Three rows at the start: one on the road's curve, one to each side.
    EXPECT_GE(left, kAgents / 5) << "walkers on either side of the road";
    EXPECT_GE(right, kAgents / 5) << "walkers on either side of the road";
  }

  // Each picture is the view through the job's camera: it differs from the empty view where the
  // road and the walker's bound box stand, and the last one also where every walker stands at the
  // end; each differs from the one before, as the crowd walks on.
  void expectViews() {
    mhost::setNumberOf3dViews(1);
    mhost::resetView();
    ASSERT_TRUE(MGlobal::executeCommand("lookThru crowdCamera"));
    // Placed agents are not saved with the scene: what the reopened scene shows, hidden, is the
    // empty view.
    ASSERT_TRUE(MGlobal::executeCommand("setAttr Throng_Contents.visibility 0; setAttr road.visibility 0; "
                                        "setAttr crowd.visibility 0"));
    std::string error;
    mhost::Picture empty;
    ASSERT_TRUE(mhost::grabActiveView(640, 480, &empty, &error)) << error;

    // Where things stand: a point of the road at its first knot and the top corners of the bound
    // box.
    MPoint onRoad;
    MFnNurbsCurve(named("roadFlatCurveShape")).getPointAtParam(1.0, onRoad, MSpace::kWorld);
    const std::vector<MPoint> fixed = {onRoad, MPoint(0.7, 4.0, 0.5), MPoint(-0.7, 4.0, -0.5)};
    std::vector<MPoint> walkers;
    for (const StandingAgent& agent : agents_) walkers.push_back(agent.place + MVector(0.0, 2.0, 0.0));
    M3dView view = M3dView::active3dView();
    auto expectShown = [&](const mhost::Picture& saved, const std::vector<MPoint>& points, size_t leastInView) {
      size_t inView = 0, shown = 0;
      for (const MPoint& point : points) {
        short x = 0, y = 0;
        if (!view.worldToView(point, x, y)) continue;
        ++inView;
        if (pixelDiffersNear(saved, empty, x, y, 2)) ++shown;
      }
      EXPECT_GE(inView, leastInView) << "the camera sees them";
      EXPECT_EQ(shown, inView) << "everything that stands in view shows";
    };
    mhost::Picture before;
    for (int frame = kPictureEvery; frame <= kFrames; frame += kPictureEvery) {
      SCOPED_TRACE(pictureOf(frame));
      mhost::Picture saved;
      ASSERT_TRUE(mhost::readPictureFile(pictureOf(frame), &saved, &error)) << error;
      ASSERT_EQ(saved.width, 640u);
      ASSERT_EQ(saved.height, 480u);
      expectShown(saved, fixed, fixed.size());
      if (frame == kFrames) {
        expectShown(saved, walkers, walkers.size() * 9 / 10);
      }
      EXPECT_FALSE(pixelDiffersNear(saved, empty, 320, 470, 3)) << "the ground in front of the crowd is empty";
      if (frame > kPictureEvery) {
        EXPECT_NE(saved.rgba, before.rgba) << "the crowd moved";
      }
      before = saved;
    }
  }

  std::string folder_;
  std::string output_;
  std::vector<StandingAgent> agents_;
  mhost::PluginRecord* plugin_ = nullptr;
};

// One run of the host program serves every check: the job is the slow part.
TEST_F(MainJob, BuildsTheWalkerCrowdFromNothingPlaysItAndSavesItsViews) {
  ASSERT_NO_FATAL_FAILURE(runMainJob());
  ASSERT_NO_FATAL_FAILURE(expectProgressAndPictures());
  ASSERT_NO_FATAL_FAILURE(openSavedScene());
  ASSERT_NO_FATAL_FAILURE(expectOriginalAgent());
  ASSERT_NO_FATAL_FAILURE(expectActions());
  ASSERT_NO_FATAL_FAILURE(expectTransitionGraph());
  ASSERT_NO_FATAL_FAILURE(expectCrowdAlongTheRoad());
  ASSERT_NO_FATAL_FAILURE(expectViews());
}

}  // namespace
