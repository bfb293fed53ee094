#pragma once
// The whole plug-in loaded into the test process (cache/tests/CacheSceneFixture.h), and the scene
// of the mesh-drive tests: two agent
// types made as an artist makes them (a rig under "Setup_", its original agent by
// HrdCreateOAgentCmd), each with render meshes skinned to the original agent's joints, and joint
// caches written value by value from the file layout the drive reads:
//
//   Throng_Contents | Agent_a  OriginalAgent_a | hips_ogb_a (0,-3,0) | spine_ogb_a (0,0,0) | head_ogb_a (0,3,0)
//                              Geometry_a | torsoA   (2 x 6 x 2 box, 6 rows, skinned to the three joints)
//                                         | hats | hatSmall, hatBig   (two variants on the head)
//                   | Agent_b  OriginalAgent_b | pelvis_ogb_b (0,-2,0) | chest_ogb_b (0,2,0)
//                              Geometry_b | torsoB   (3 x 4 x 2 box, 4 rows, skinned to the two joints)
//                                         | capeB    (a plane feeding the HrdCloth node capeCloth)
//
// Type a is type 0, type b type 1. A mesh-drive group for an agent of type a holds two boxes of
// the render meshes' shapes, one of type b a box and a plane.

#include "agent/AgentNode.h"
#include "cache/JointCacheFile.h"
#include "cache/tests/CacheSceneFixture.h"
#include "cache/tests/JointCacheWriter.h"
#include "cache/RenderMeshes.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/SceneLookups.h"
#include "plugin/PluginEntry.h"

#include <maya/MAnimControl.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MObjectArray.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MTime.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/Progress.h>
#include <mayahost/PythonForms.h>
#include <mayahost/Scene.h>
#include <mayahost/SceneFile.h>
#include <mayahost/TimeControl.h>
#include <mayahost/Viewport.h>

#include <HostLookups.h>
#include <ProgramRuns.h>
#include <ThrongInProcess.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace meshdrivetest {

using Lines = std::vector<std::string>;
using throngtest::named;

inline MPlug plugOf(const std::string& node, const char* attribute) {
  return MFnDependencyNode(named(node)).findPlug(attribute, false);
}

inline MDagPath pathOf(const std::string& name) {
  MDagPath path;
  MDagPath::getAPathTo(named(name), path);
  return path;
}

/// A mesh's points in its object space.
inline MPointArray pointsOf(const std::string& mesh) {
  MPointArray points;
  MFnMesh(named(mesh)).getPoints(points, MSpace::kObject);
  return points;
}
inline MPointArray pointsOf(const MObject& mesh) {
  MPointArray points;
  MFnMesh(mesh).getPoints(points, MSpace::kObject);
  return points;
}

/// The largest distance between two point lists of one length (infinity for lists of two).
inline double largestDistance(const MPointArray& a, const MPointArray& b) {
  if (a.length() != b.length()) return 1e30;
  double most = 0.0;
  for (unsigned i = 0; i < a.length(); ++i) most = std::max(most, a[i].distanceTo(b[i]));
  return most;
}

/// The joints of each type's original agent, depth first, and the meshes of a group of the type.
inline Lines jointsOfType(int type) {
  return type == 0 ? Lines{"hips_ogb_a", "spine_ogb_a", "head_ogb_a"} : Lines{"pelvis_ogb_b", "chest_ogb_b"};
}

class MeshDriveTest : public cachetest::CacheScene {
 protected:
  void SetUp() override {
    CacheScene::SetUp();
    mhost::clearProgressRecord();
    mhost::clearPythonTexts();
  }
  void TearDown() override {
    CacheScene::TearDown();
    mhost::resetPythonHandlers();
    mhost::setNumberOf3dViews(1);
  }

  /// The script editor's printed text, line by line.
  static Lines printedLines() {
    std::string all;
    for (const std::string& t : mhost::loggedTexts(mhost::MessageKind::Print)) all += t;
    Lines lines;
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static int count(const Lines& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }

  /// The scene of examples/tests/scenes/mesh_drive.mel: the settings node pointing the joint
  /// caches at the test's folder under the name "crowd", the two agent types and the mesh drive
  /// node "drive" (pulled by the tests, not the time).
  void buildTypes() {
    mel(throngtest::readFile(THRONG_SOURCE_DIR "/examples/tests/scenes/mesh_drive.mel"));
    mel("meshDriveTypes \"" + folder_ + "\";\n"
        "setAttr throngGlobal.manualMeshDrive 1;\n");
  }

  /// A mesh-drive group "MDGGrp_<name>" holding copies (same shape, own points) of a type's meshes:
  /// two boxes for type 0, a box and a plane for type 1.
  static void addGroup(const std::string& name, int type) {
    mel("meshDriveGroup \"" + name + "\" " + std::to_string(type) + ";");
  }

  /// The mesh shapes below a group, depth first.
  static std::vector<MObject> groupMeshes(const std::string& name) {
    std::vector<MObject> meshes;
    MItDag walk;
    walk.reset(pathOf("MDGGrp_" + name), MItDag::kDepthFirst, MFn::kMesh);
    for (; !walk.isDone(); walk.next()) meshes.push_back(walk.currentItem());
    return meshes;
  }

  /// The render meshes of type `type` that agent `agentId` takes.
  static std::vector<MObject> renderMeshes(int type, int agentId) {
    MDagPathArray paths;
    throng::collectGeometryMeshes(pathOf(type == 0 ? "Geometry_a" : "Geometry_b"), agentId, &paths);
    std::vector<MObject> meshes;
    for (unsigned i = 0; i < paths.length(); ++i) meshes.push_back(paths[i].node());
    return meshes;
  }

  /// A block of `type` that bends every joint by `degrees` about x (the rest translates kept).
  static AgentBlock bentBlock(int id, int type, float degrees) {
    AgentBlock block;
    block.id = id;
    block.type = type;
    for (const std::string& joint : jointsOfType(type)) {
      JointValues j;
      for (int k = 0; k < 3; ++k) j.translate[k] = plugOf(joint, "translate").child(k).asFloat();
      j.rotate[0] = degrees;
      block.joints.push_back(j);
    }
    return block;
  }

  /// Poses the type's rig with the block's joint values as the drive reads them (rotations in
  /// degrees times 0.01745, every value set as a float) and answers the points of the render
  /// meshes that agent `agentId` takes, in their order.
  static std::vector<MPointArray> posedPoints(const AgentBlock& block, int agentId) {
    const Lines joints = jointsOfType(block.type);
    for (size_t j = 0; j < joints.size() && j < block.joints.size(); ++j) {
      const JointValues& v = block.joints[j];
      for (int k = 0; k < 3; ++k) {
        plugOf(joints[j], "translate").child(k).setFloat(v.translate[k]);
        plugOf(joints[j], "rotate").child(k).setFloat(static_cast<float>(v.rotate[k] * 0.01745));
        plugOf(joints[j], "scale").child(k).setFloat(v.scale[k]);
      }
    }
    std::vector<MPointArray> out;
    for (const MObject& mesh : renderMeshes(block.type, agentId)) out.push_back(pointsOf(mesh));
    return out;
  }

  /// Puts every joint of both rigs back to its rest rotation.
  static void restRigs() {
    for (int type : {0, 1})
      for (const std::string& joint : jointsOfType(type))
        for (int k = 0; k < 3; ++k) plugOf(joint, "rotate").child(k).setFloat(0.0f);
  }

  void writeTypeList(const std::vector<float>& values) const { writeFloats(folder_ + "/crowd.mbc", values); }
  void writeFrame(int frame, const std::vector<float>& values) const {
    writeFloats(folder_ + "/crowd." + std::to_string(frame) + ".mbc", values);
  }
  void writeFrame(int frame, const std::vector<AgentBlock>& blocks) const { writeFrame(frame, frameValues(blocks)); }

  // `a` agents of type a from a first place, then `b` of type b from a second, standing apart.
  void placeCrowd(int a, int b) {
    mel("group -em -n firstPlace; createNode HrdPlace -n firstPlaceShape -p firstPlace;\n"
        "setAttr firstPlaceShape.numOfAgent " + std::to_string(a) + "; setAttr firstPlaceShape.distance 6;\n"
        "setAttr firstPlaceShape.proportion[0] 0; setAttr firstPlaceShape.proportion[1] 0;\n"
        "setAttr firstPlaceShape.proportion[2] 1;\n"
        "group -em -n secondPlace; createNode HrdPlace -n secondPlaceShape -p secondPlace;\n"
        "setAttr secondPlace.translate 20 0 5;\n"
        "setAttr secondPlaceShape.numOfAgent " + std::to_string(b) + ";\n"
        "setAttr secondPlaceShape.proportion[0] 1; setAttr secondPlaceShape.proportion[1] 1;\n"
        "setAttr secondPlaceShape.proportion[2] 1;\n"
        "select -cl;\n");
    int placed = 0;
    MGlobal::executeCommand("HrdPlacementCmd;", placed);
    ASSERT_EQ(placed, 1) << mhost::scriptEditorText();
  }

  static throng::HrdAgent* agent(int i) {
    return static_cast<throng::HrdAgent*>(
        MFnDependencyNode(named("HrdAgent" + std::to_string(i) + "Shape")).userNode());
  }

  // A pose of its own per agent: a small turn of the whole agent and bends of every bone below
  // the root, and custom values on the root (which the cache carries and the drive skips). The
  // angles stay small: the cache stores degrees by 57.2958 and the drive reads them back by
  // 0.01745, which shrinks every angle by 0.019 %.
  static void poseAgent(int i) {
    throng::HrdAgent* a = agent(i);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->skeleton().root, nullptr);
    throng::BoneNode* root = a->skeleton().root.get();
    root->rotate[1] = 1.0f + i;
    root->customData = {0.5f * i, 2.0f};
    float bend = 3.0f - 2.0f * i;
    for (throng::BoneNode* bone = root->firstChild; bone != nullptr; bone = bone->firstChild) {
      bone->rotate[0] = bend;
      bone->rotate[2] = 0.5f * i;
      bend = -bend;
    }
  }

  // The joint cache of the current frame, as the interface scripts make it: the type list, then
  // the frame file of the visible agents' fetched pose records.
  static void writeJointCacheFromAgents() {
    mel("HrdMakeJointCacheCmd -am 0; HrdMakeJointCacheCmd -am 1;");
  }

  // The points of agent i's render meshes once the agent matched the rig of its type.
  static std::vector<MPointArray> matchedPoints(int i, int type) {
    MObjectArray groups = throng::collectOriginalAgents();
    throng::MailboxScope<MObjectArray> groupScope(throng::fetchedAgentNodes, &groups);
    throng::pullPlug(agent(i)->thisMObject(), "_MatchMsg");
    std::vector<MPointArray> out;
    for (const MObject& mesh : renderMeshes(type, i)) out.push_back(pointsOf(mesh));
    return out;
  }

  /// Saves the scene into the test's folder, opens it anew in a new scene.
  void saveAndReopen() const {
    const std::string file = folder_ + "/saved.ma";
    ASSERT_TRUE(mhost::saveSceneFile(file)) << mhost::scriptEditorText();
    mhost::Scene::current().newScene();
    ASSERT_TRUE(mhost::openSceneFile(file)) << mhost::scriptEditorText();
  }

  /// Sets the host's time (the frame driver runs; the drive is manual) and pulls the drive.
  static void driveAt(double time, const std::string& node = "drive") {
    MAnimControl::setCurrentTime(MTime(time, MTime::uiUnit()));
    throng::pullPlug(named(node), "_DriveMsg");
  }
};

// Three groups of types 0, 0, 1 and a frame file for frame 12 whose blocks bend the joints by
// 4, -6 and 5 degrees; group 2's block sets the cape (the type's cloth mesh) to a lifted plane.
class ThreeGroupsTest : public MeshDriveTest {
 protected:
  void SetUp() override {
    MeshDriveTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(buildTypes());
    for (const auto& [name, type] : {std::pair<const char*, int>{"g0", 0}, {"g1", 0}, {"g2", 1}})
      ASSERT_NO_FATAL_FAILURE(addGroup(name, type));
    blocks_ = {bentBlock(1, 0, 4.0f), bentBlock(2, 0, -6.0f), bentBlock(3, 1, 5.0f)};
    blocks_[0].joints[1].custom = {7.0f, 8.0f};  // custom values are skipped
    const MPointArray plane = pointsOf("capeBShape");
    std::vector<float> lifted;
    for (unsigned i = 0; i < plane.length(); ++i)
      for (double v : {plane[i].x, plane[i].y + 1.0 + i, plane[i].z}) lifted.push_back(static_cast<float>(v));
    blocks_[2].cloth = {lifted};
    for (size_t g = 0; g < blocks_.size(); ++g) expected_.push_back(posedPoints(blocks_[g], static_cast<int>(g) + 1));
    expected_[2][1].clear();
    for (unsigned i = 0; i < plane.length(); ++i) expected_[2][1].append(MPoint(plane[i].x, plane[i].y + 1.0 + i, plane[i].z));
    restRigs();
    for (const char* g : {"g0", "g1", "g2"}) initial_.push_back(pointsOfGroup(g));
    // Every group's torso moves away from the copy it starts as.
    for (int g = 0; g < 3; ++g) ASSERT_GT(largestDistance(expected_[g][0], initial_[g][0]), 1e-2);
    writeTypeList({3, 0, 0, 1});
  }

  static std::vector<MPointArray> pointsOfGroup(const std::string& name) {
    std::vector<MPointArray> out;
    for (const MObject& mesh : groupMeshes(name)) out.push_back(pointsOf(mesh));
    return out;
  }
  // Whether every mesh of group g holds the points in `want`, within 1e-4.
  static bool holds(const std::string& group, const std::vector<MPointArray>& want) {
    const std::vector<MPointArray> got = pointsOfGroup(group);
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
      if (largestDistance(got[i], want[i]) > 1e-4) return false;
    return true;
  }
  // How many groups, from the first, hold their expected points; the rest must hold their initial ones.
  int drivenGroups() const {
    const char* names[] = {"g0", "g1", "g2"};
    int driven = 0;
    while (driven < 3 && holds(names[driven], expected_[driven])) ++driven;
    for (int g = driven; g < 3; ++g) EXPECT_TRUE(holds(names[g], initial_[g])) << names[g] << " changed";
    return driven;
  }

  std::vector<AgentBlock> blocks_;
  std::vector<std::vector<MPointArray>> expected_;
  std::vector<std::vector<MPointArray>> initial_;
};

}  // namespace meshdrivetest
