// The mesh drive in the host program, without a crowd: the scene of
// examples/tests/scenes/mesh_drive.mel with two mesh-drive groups (types 0 and 1) and a joint cache
// on disk whose frames 1 to 5 move and turn each type's root joint and set the type-1 cape's cloth
// points. Every vertex of the boxes is bound wholly to one joint of a chain kept at rest, so each
// group mesh must hold its copy's points carried rigidly by the root joint's move and turn, and the
// cape the cached cloth points, at every frame the time reaches, by MEL and by --play. Saving is
// refused while the groups exist, until the settings node's disableCB is on.

#include "HostRunFolder.h"
#include "cache/RenderMeshes.h"
#include "cache/tests/JointCacheWriter.h"

#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <mayahost/Scene.h>

#include <ProgramRuns.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using meshdrivetest::AgentBlock;
using meshdrivetest::JointValues;

constexpr double kDegreesToRadians = 0.01745;  // the cache's degrees as the drive reads them

JointValues jointAt(float x, float y, float z) {
  JointValues j;
  j.translate[0] = x;
  j.translate[1] = y;
  j.translate[2] = z;
  return j;
}

// Frame f: type 0's hips moved to (f, -3, 0.5 f) and turned 10 f degrees about y; type 1's pelvis
// moved to (-f, -2, f) and turned 5 f degrees about x, its cape at points of the frame's own.
std::vector<float> capePoints(int f) {
  return {-1.0f, 0.1f * f, 1.0f, 1.0f, 0.2f * f, 1.0f, -1.0f, 0.3f * f, -1.0f, 1.0f, 0.4f * f, -1.5f};
}

std::vector<AgentBlock> frameBlocks(int f) {
  AgentBlock a;
  a.id = 1;
  a.type = 0;
  a.joints = {jointAt(static_cast<float>(f), -3.0f, 0.5f * f), jointAt(0, 3, 0), jointAt(0, 3, 0)};
  a.joints[0].rotate[1] = 10.0f * f;
  AgentBlock b;
  b.id = 2;
  b.type = 1;
  b.joints = {jointAt(static_cast<float>(-f), -2.0f, static_cast<float>(f)), jointAt(0, 4, 0)};
  b.joints[0].rotate[0] = 5.0f * f;
  b.cloth = {capePoints(f)};
  return {a, b};
}

// The rest points of a mesh the scene's group makes, by its MEL, in the host's vertex order.
MPointArray restPoints(const std::string& mel) {
  mhost::Scene::current().newScene();
  EXPECT_TRUE(MGlobal::executeCommand((mel + " -n restMesh").c_str()));
  MSelectionList list;
  list.add("restMeshShape");
  MObject shape;
  list.getDependNode(0, shape);
  MPointArray points;
  MFnMesh(shape).getPoints(points);
  return points;
}

// The rest point carried by the root joint of frame f: p' = R (p - rest) + moved.
MPoint carried(const MPoint& p, int type, int f) {
  const AgentBlock block = frameBlocks(f)[type];
  const JointValues& root = block.joints[0];
  const MPoint rest = type == 0 ? MPoint(0, -3, 0) : MPoint(0, -2, 0);
  const MPoint d = p - rest;
  MPoint turned = d;
  if (type == 0) {
    const double t = static_cast<float>(root.rotate[1] * kDegreesToRadians);
    turned = MPoint(d.x * std::cos(t) + d.z * std::sin(t), d.y, -d.x * std::sin(t) + d.z * std::cos(t));
  } else {
    const double t = static_cast<float>(root.rotate[0] * kDegreesToRadians);
    turned = MPoint(d.x, d.y * std::cos(t) - d.z * std::sin(t), d.y * std::sin(t) + d.z * std::cos(t));
  }
  return MPoint(turned.x + root.translate[0], turned.y + root.translate[1], turned.z + root.translate[2]);
}

struct Printed {
  std::map<int, std::map<std::string, std::map<int, MPoint>>> tweaks;  // frame, mesh, vertex
  bool played = false;
};

Printed parse(const std::string& output) {
  Printed printed;
  std::istringstream in(output);
  int frame = -1;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "frame") {
      words >> frame;
    } else if (first == "point") {
      std::string mesh;
      int vertex = 0;
      double x, y, z;
      if (words >> mesh >> vertex >> x >> y >> z) printed.tweaks[frame][mesh][vertex] = MPoint(x, y, z);
    } else if (line == "played") {
      printed.played = true;
    }
  }
  return printed;
}

// "setAttr "MESHShape.pnts[I].pntx" V" lines of a saved scene: the tweaks of one mesh.
std::map<int, MPoint> savedTweaks(const std::string& file, const std::string& mesh) {
  std::map<int, MPoint> tweaks;
  std::ifstream in(file);
  const std::string marker = "setAttr \"" + mesh + "Shape.pnts[";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(marker, 0) != 0) continue;
    const int index = std::atoi(line.c_str() + marker.size());
    const size_t axis = line.find("].pnt");
    const size_t quote = line.find('"', axis);
    if (axis == std::string::npos || quote == std::string::npos) continue;
    const double v = std::atof(line.c_str() + quote + 1);
    MPoint& p = tweaks[index];
    (line[axis + 5] == 'x' ? p.x : line[axis + 5] == 'y' ? p.y : p.z) = v;
  }
  return tweaks;
}

using MeshDriveHost = HostRunFolderTest;

TEST_F(MeshDriveHost, GroupMeshesFollowTheJointCacheFrameByFrameWithoutACrowd) {
  meshdrivetest::writeFloats(folder_ + "/crowd.mbc", {2, 0, 1});
  for (int f = 1; f <= 5; ++f)
    meshdrivetest::writeFloats(folder_ + "/crowd." + std::to_string(f) + ".mbc",
                               meshdrivetest::frameValues(frameBlocks(f)));
  const std::string source = THRONG_SOURCE_DIR;
  const std::string mel =
      "meshDriveTypes \"" + folder_ + "\"; meshDriveGroup \"one\" 0; meshDriveGroup \"two\" 1; "
      "file -rename \"" + folder_ + "/refused.ma\"; print (\"save refused \" + catchQuiet(`file -save`) + \"\\n\"); "
      "meshDrivePlay 1 5 {\"one_torso\", \"one_hat\", \"two_torso\", \"two_cape\"}; "
      "setAttr throngGlobal.disableCB 1;";
  const std::string command = throngtest::buildProgram("throng-host") + " -p " + THRONG_BUILD_DIR +
                              "/plug-ins/ThrongBriskForMaya2014.so -s " + source +
                              "/examples/tests/scenes/mesh_drive.mel -c '" + mel + "' --play 1 5 --save " + folder_ +
                              "/played.ma";
  std::string output;
  ASSERT_EQ(throngtest::runCommand(command, &output), 0) << output;
  EXPECT_NE(output.find("save refused 1"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/refused.ma"));
  EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
  EXPECT_EQ(output.find("// Error"), std::string::npos) << output;
  // Ten drives: five by MEL, five by --play, none refused as the same frame.
  size_t drives = 0;
  for (size_t at = output.find("Done! Start to processing and rendering."); at != std::string::npos;
       at = output.find("Done! Start to processing and rendering.", at + 1))
    ++drives;
  EXPECT_EQ(drives, 10u) << output;
  EXPECT_EQ(output.find("Same frame ignore..."), std::string::npos) << output;

  const Printed printed = parse(output);
  ASSERT_TRUE(printed.played) << output;
  const std::map<std::string, std::pair<int, MPointArray>> meshes = {
      {"one_torso", {0, restPoints("polyCube -w 2 -h 6 -d 2 -sy 6")}},
      // Group one is agent 1, whose draw picks one of the two hats (cache/RenderMeshes.h).
      {"one_hat", {0, restPoints(throng::renderMeshVariant(1, 1, 2) == 0 ? "polyCube -w 1 -h 1 -d 1"
                                                                           : "polyCube -w 2 -h 1 -d 2")}},
      {"two_torso", {1, restPoints("polyCube -w 3 -h 4 -d 2 -sy 4")}},
      {"two_cape", {1, restPoints("polyPlane -w 2 -h 2 -sx 1 -sy 1")}}};
  const MPointArray hatCopy = restPoints("polyCube -w 1 -h 1 -d 1");
  auto restOfCopy = [&](const std::string& mesh) { return mesh == "one_hat" ? hatCopy : meshes.at(mesh).second; };
  auto golden = [&](const std::string& mesh, int f, unsigned v) {
    const auto& [type, rest] = meshes.at(mesh);
    if (mesh == "two_cape") {
      const std::vector<float> cape = capePoints(f);
      return MPoint(cape[3 * v], cape[3 * v + 1], cape[3 * v + 2]);
    }
    // The hat hangs on the head, which is at rest on the chain: carried like the rest.
    return carried(rest[v], type, f);
  };
  for (int f = 1; f <= 5; ++f) {
    ASSERT_EQ(printed.tweaks.count(f), 1u) << "frame " << f << "\n" << output;
    for (const auto& [mesh, entry] : meshes) {
      const MPointArray rest = restOfCopy(mesh);
      const auto& tweaks = printed.tweaks.at(f).at(mesh);
      ASSERT_EQ(tweaks.size(), rest.length()) << mesh;
      for (unsigned v = 0; v < rest.length(); ++v) {
        const MPoint got = rest[v] + (tweaks.at(static_cast<int>(v)) - MPoint());
        const MPoint want = golden(mesh, f, v);
        EXPECT_LT(got.distanceTo(want), 1e-4) << mesh << " vertex " << v << " frame " << f << ": " << got.x << " "
                                              << got.y << " " << got.z << " for " << want.x << " " << want.y << " "
                                              << want.z;
      }
    }
  }
  // After --play the saved scene holds frame 5.
  const std::map<int, MPoint> saved = savedTweaks(folder_ + "/played.ma", "two_cape");
  const MPointArray& capeRest = meshes.at("two_cape").second;
  ASSERT_EQ(saved.size(), capeRest.length()) << "the scene was not saved with disableCB on";
  for (unsigned v = 0; v < capeRest.length(); ++v)
    EXPECT_LT((capeRest[v] + (saved.at(static_cast<int>(v)) - MPoint())).distanceTo(golden("two_cape", 5, v)), 1e-4);
}

}  // namespace
