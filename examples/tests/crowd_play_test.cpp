// The example crowd played in the test process, as the host program plays it: the script built
// whole with fewer walkers, then one time change a frame. What a user relies on: a played crowd
// comes out the same every time (played again from the start, built again from nothing, and with
// the decision pass in parallel tasks or in one loop), and the brain walks the crowd along the
// road without letting walkers run into one another.

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/PluginRecord.h>
#include <mayahost/Scene.h>
#include <mayahost/Script.h>
#include <mayahost/TimeControl.h>
#include <mayahost/Viewport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The walker's bound box as the script makes it: 1.4 wide, 1 deep.
const double kBoxWidth = 1.4;
const double kBoxDepth = 1.0;
// How far either side of the road the walkers follow its flow (the script's road node).
const double kFlowWidth = 16.0;

MObject nodeNamed(const std::string& name) {
  MSelectionList list;
  MObject node;
  if (list.add(name.c_str())) list.getDependNode(0, node);
  return node;
}

// One agent as the scene holds it: its transform's name and local matrix (agents stand at the
// world root), and its scale.
struct AgentPose {
  std::string name;
  MMatrix matrix;
  float scale = 1.0f;

  MPoint place() const { return MPoint(matrix(3, 0), matrix(3, 1), matrix(3, 2)); }
};

bool operator==(const AgentPose& a, const AgentPose& b) {
  return a.name == b.name && a.matrix == b.matrix && a.scale == b.scale;
}

std::ostream& operator<<(std::ostream& out, const AgentPose& a) {
  return out << a.name << " at " << a.matrix(3, 0) << " " << a.matrix(3, 1) << " " << a.matrix(3, 2);
}

class CrowdPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::clearLog();
    const std::string library = std::string(THRONG_BUILD_DIR) + "/plug-ins/ThrongBriskForMaya2014.so";
    ASSERT_TRUE(mhost::loadPlugin(library, &plugin_)) << mhost::scriptEditorText();
    // The script places a camera and looks through it: the host has its one view.
    mhost::setNumberOf3dViews(1);
    mhost::resetView();
    std::ifstream in(std::string(THRONG_SOURCE_DIR) + "/examples/crowd/crowd.mel");
    std::ostringstream script;
    script << in.rdbuf();
    ASSERT_TRUE(mhost::runMel(script.str(), false, nullptr)) << mhost::scriptEditorText();
  }
  void TearDown() override {
    mhost::Scene::current().newScene();
    if (plugin_) {
      EXPECT_TRUE(mhost::unloadPlugin(plugin_->name));
    }
    mhost::resetView();
  }

  static void mel(const std::string& text) { ASSERT_TRUE(MGlobal::executeCommand(text.c_str())) << text; }

  static void build(int agents) {
    ASSERT_NO_FATAL_FAILURE(mel("crowdBuildScene " + std::to_string(agents)));
    ASSERT_NO_FATAL_FAILURE(mel("playbackOptions -min 1 -max 200"));
  }

  // Every agent, in the scene's order.
  static std::vector<AgentPose> crowd() {
    std::vector<AgentPose> poses;
    for (MItDependencyNodes it; !it.isDone(); it.next()) {
      MFnDependencyNode shape(it.item());
      if (shape.typeName() != "HrdAgent") continue;
      const MObject transform = MFnDagNode(it.item()).parent(0);
      AgentPose pose;
      pose.name = MFnDependencyNode(transform).name().asChar();
      pose.matrix = MFnTransform(transform).transformation().asMatrix();
      pose.scale = shape.findPlug("agentScale", false).asFloat();
      poses.push_back(pose);
    }
    return poses;
  }

  // Time changes from frame `from` to `to`, as crowdPlay makes them; the crowd after every tenth.
  static std::vector<std::vector<AgentPose>> play(int from, int to) {
    std::vector<std::vector<AgentPose>> taken;
    for (int frame = from; frame <= to; ++frame) {
      mel("currentTime " + std::to_string(frame));
      if (frame % 10 == 0) taken.push_back(crowd());
    }
    return taken;
  }

  static void expectSameCrowd(const std::vector<std::vector<AgentPose>>& played,
                              const std::vector<std::vector<AgentPose>>& again) {
    ASSERT_EQ(played.size(), again.size());
    for (size_t k = 0; k < played.size(); ++k) {
      SCOPED_TRACE("frame " + std::to_string(10 * (k + 1)));
      ASSERT_EQ(played[k].size(), again[k].size());
      for (size_t i = 0; i < played[k].size(); ++i) ASSERT_EQ(played[k][i], again[k][i]);
    }
  }

  mhost::PluginRecord* plugin_ = nullptr;
};

// The first play (decision pass in parallel tasks), the same scene played again after going back
// to the start, the scene built again from nothing and played with the pass in one loop, and
// played once more by the host's playback.
TEST_F(CrowdPlay, PlaysTheSameCrowdAgainFromTheStartFromNothingWithTheSerialPassAndByPlayback) {
  const int kAgents = 60, kFrames = 60;
  ASSERT_NO_FATAL_FAILURE(build(kAgents));
  const std::vector<AgentPose> placed = crowd();
  ASSERT_EQ(placed.size(), static_cast<size_t>(kAgents));
  const auto played = play(1, kFrames);
  ASSERT_NE(played.back(), placed) << "the crowd moved";

  // Back at the start frame every agent stands where it was placed, and plays alike.
  ASSERT_NO_FATAL_FAILURE(mel("currentTime 1"));
  EXPECT_EQ(crowd(), placed);
  {
    SCOPED_TRACE("played again");
    expectSameCrowd(played, play(2, kFrames));
  }

  ASSERT_NO_FATAL_FAILURE(build(kAgents));
  EXPECT_EQ(crowd(), placed) << "placement draws the same crowd";
  ASSERT_NO_FATAL_FAILURE(mel("setAttr crowdBrain.tbbEnable 0"));
  {
    SCOPED_TRACE("built again, the pass in one loop");
    expectSameCrowd(played, play(1, kFrames));
  }

  // Played by the host's playback, which records the action tables on its first step and replays
  // them after.
  ASSERT_NO_FATAL_FAILURE(mel("currentTime 1"));
  ASSERT_TRUE(mhost::playRange(MTime(1, MTime::uiUnit()), MTime(kFrames, MTime::uiUnit())));
  EXPECT_EQ(crowd(), played.back()) << "played by the host";
}

// Over 120 frames every walker goes on along the road, stays within its flow, and no two come
// closer than a bound radius (half the diagonal of the bound box's footprint, at the agent's
// scale).
TEST_F(CrowdPlay, WalkersGoAlongTheRoadAndKeepApart) {
  const int kAgents = 100, kFrames = 120;
  ASSERT_NO_FATAL_FAILURE(build(kAgents));
  const std::vector<AgentPose> placed = crowd();
  ASSERT_EQ(placed.size(), static_cast<size_t>(kAgents));
  const std::vector<AgentPose> last = play(1, kFrames).back();
  ASSERT_EQ(last.size(), placed.size());

  MFnNurbsCurve road(nodeNamed("roadCurveShape"));
  auto alongRoad = [&](const MPoint& p, double* parameter) {
    return p.distanceTo(road.closestPoint(p, parameter, 1e-4, MSpace::kWorld));
  };
  for (size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(placed[i].name);
    const MPoint from = placed[i].place(), to = last[i].place();
    EXPECT_GT(from.distanceTo(to), 3.0) << "walked at least a few steps";
    double before = 0.0, after = 0.0;
    alongRoad(from, &before);
    EXPECT_LT(alongRoad(to, &after), kFlowWidth);
    EXPECT_GT(after, before) << "forward along the road";
  }

  const double halfDiagonal = 0.5 * std::hypot(kBoxWidth, kBoxDepth);
  for (size_t i = 0; i < last.size(); ++i) {
    for (size_t j = i + 1; j < last.size(); ++j) {
      const double radius = halfDiagonal * std::max(last[i].scale, last[j].scale);
      EXPECT_GE(last[i].place().distanceTo(last[j].place()), radius) << last[i] << " and " << last[j];
    }
  }
}

// 3,000 walkers played 12 frames, with the pass in parallel tasks and in one loop, end where a
// recorded run put them: every agent's translation and rotation to the last printed digit.
// THRONG_RECORD_CROWD=<file> writes the record instead of comparing with it.
TEST_F(CrowdPlay, ThreeThousandWalkersEndAsTheRecordedRunWithThePassOnAndOff) {
  const int kAgents = 3000, kFrames = 12;
  const std::string recorded = std::string(THRONG_SOURCE_DIR) + "/examples/tests/scenes/crowd_3000_frame12.txt";
  auto printed = [] {
    std::string text;
    char line[256];
    for (MItDependencyNodes it; !it.isDone(); it.next()) {
      MFnDependencyNode shape(it.item());
      if (shape.typeName() != "HrdAgent") continue;
      MFnTransform transform(MFnDagNode(it.item()).parent(0));
      const MVector t = transform.getTranslation(MSpace::kTransform);
      double r[3] = {0, 0, 0};
      MTransformationMatrix::RotationOrder order;
      transform.getRotation(r, order);
      std::snprintf(line, sizeof line, "%s %.17g %.17g %.17g %.17g %.17g %.17g\n", transform.name().asChar(), t.x, t.y,
                    t.z, r[0], r[1], r[2]);
      text += line;
    }
    return text;
  };
  if (const char* record = std::getenv("THRONG_RECORD_CROWD")) {
    ASSERT_NO_FATAL_FAILURE(build(kAgents));
    play(1, kFrames);
    std::ofstream(record) << printed();
    return;
  }
  std::ifstream in(recorded);
  ASSERT_TRUE(in.good()) << recorded;
  std::ostringstream expected;
  expected << in.rdbuf();
  for (int pass = 1; pass >= 0; --pass) {
    SCOPED_TRACE(pass ? "pass in tasks" : "pass in one loop");
    ASSERT_NO_FATAL_FAILURE(build(kAgents));
    ASSERT_NO_FATAL_FAILURE(mel("setAttr crowdBrain.tbbEnable " + std::to_string(pass)));
    play(1, kFrames);
    const std::string now = printed();
    if (now == expected.str()) continue;
    std::istringstream a(expected.str()), b(now);
    std::string la, lb;
    while (std::getline(a, la) && std::getline(b, lb)) ASSERT_EQ(la, lb);
    ADD_FAILURE() << "the crowds differ in size";
  }
}

}  // namespace
