// The main job's road on a small crowd (12 walkers over 30 frames, exported at frames 10, 20 and
// 30 instead of 300 over 120 at 30, 60, 90 and 120), with the plug-in deliverable loaded into this
// process as the host loads it: the example script's crowdRoad builds the crowd, plays and caches
// it, plays it again from the cache and exports it for the renderers, and
// examples/crowd/render_crowd.sh renders and expands what it exported, as the main job does.
//
// The cache plays back the simulated transforms to the bit the cache keeps; the run program's and
// the library's renders of each frame are the same picture, up to the run program's six decimals;
// every walker shows in each picture where the render camera sees its bound box, and nothing is
// drawn anywhere else; the skinned points the renderer harness expanded for each walker equal the
// host's skin cluster on the original agent matched to it, and the Arnold harness makes one mesh a
// walker with those points too.

#include "HostRunFolder.h"

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>
#include <mayahost/Host.h>
#include <mayahost/Image.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/PluginRecord.h>
#include <mayahost/Scene.h>
#include <mayahost/Viewport.h>

#include <HostLookups.h>
#include <ProceduralDumps.h>
#include <ProgramRuns.h>
#include <gtest/gtest.h>
#include <rihost/Context.h>
#include <rihost/RibReader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace crowd_road {

using throngtest::Points;

const int kRoadWalkers = 12;
const int kRoadFrames = 30;
const int kRoadEvery = 10;
// The walker's bound box as the script makes it: 1.4 wide, 4 high from the ground, 1 deep.
const double kBoxHalfWidth = 0.7, kBoxHeight = 4.0, kBoxHalfDepth = 0.5;
// How far a walker's body reaches from its place, either way, in a running stride.
const double kReach = 2.0;

std::string padded(int frame) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", frame);
  return text;
}

// The render camera of a RIB file as the renderer harness draws through it: the picture's size,
// the field of view across its shorter side and the world-to-camera transformation.
struct RibCamera {
  int width = 0, height = 0;
  double fov = 90.0;
  MMatrix worldToCamera;

  explicit RibCamera(const std::string& path) {
    rihost::RiRecorder stream;
    rihost::RibReader reader(stream);
    EXPECT_TRUE(reader.parseFile(path)) << path;
    for (const rihost::RibRequest& r : stream.calls()) {
      if (r.name == "WorldBegin") break;
      if (r.name == "Format") {
        width = r.args[0].ints[0];
        height = r.args[1].ints[0];
      } else if (r.name == "Projection") {
        EXPECT_EQ(r.args[0].strings[0], "perspective");
        if (const rihost::RibParam* p = r.param("fov")) fov = p->value.floats[0];
      } else if (r.name == "Transform") {
        double m[4][4];
        for (int k = 0; k < 16; ++k) m[k / 4][k % 4] = r.args[0].floats[static_cast<std::size_t>(k)];
        worldToCamera = MMatrix(m);
      }
    }
  }

  // The pixel (column, row from the bottom) that a world point in front of the camera falls on.
  void project(const MPoint& world, double* column, double* row) const {
    const MPoint p = world * worldToCamera;
    const double tanHalf = std::tan(fov * M_PI / 360.0);
    const double aspect = static_cast<double>(width) / height;
    *column = (p.x / (p.z * tanHalf) / aspect + 1.0) / 2.0 * width;
    *row = (p.y / (p.z * tanHalf) + 1.0) / 2.0 * height;
  }
};

double agentScaleOf(const MDagPath& walker) {
  MDagPath shape = walker;
  shape.extendToShape();
  return MFnDependencyNode(shape.node()).findPlug("agentScale", false).asDouble();
}

// The pixels (first column, first row, last column, last row, one pixel to spare) that the box
// of a walker's own space, `halfWidth` either way along x, `halfDepth` along z and kBoxHeight
// high from the ground, scaled by the agent's scale, covers through the camera.
std::array<int, 4> projectedBox(const RibCamera& camera, const MDagPath& walker, double halfWidth, double halfDepth) {
  const double scale = agentScaleOf(walker);
  const MMatrix world = walker.inclusiveMatrix();
  double low[2] = {1e9, 1e9}, high[2] = {-1e9, -1e9};
  for (int corner = 0; corner < 8; ++corner) {
    const MPoint local((corner & 1 ? 1 : -1) * halfWidth * scale, (corner & 2 ? kBoxHeight : 0.0) * scale,
                       (corner & 4 ? 1 : -1) * halfDepth * scale);
    double column = 0, row = 0;
    camera.project(local * world, &column, &row);
    low[0] = std::min(low[0], column), low[1] = std::min(low[1], row);
    high[0] = std::max(high[0], column), high[1] = std::max(high[1], row);
  }
  return {std::max(0, static_cast<int>(std::floor(low[0])) - 1), std::max(0, static_cast<int>(std::floor(low[1])) - 1),
          std::min(camera.width - 1, static_cast<int>(std::ceil(high[0])) + 1),
          std::min(camera.height - 1, static_cast<int>(std::ceil(high[1])) + 1)};
}

bool drawn(const mhost::Picture& picture, unsigned x, unsigned y) {
  const unsigned char* p = picture.at(x, y);
  return p[0] != 0 || p[1] != 0 || p[2] != 0;
}

class CrowdRoad : public HostRunFolderTest {
 protected:
  void SetUp() override {
    HostRunFolderTest::SetUp();
    mhost::clearLog();
    ASSERT_TRUE(mhost::loadPlugin(std::string(THRONG_BUILD_DIR) + "/plug-ins/ThrongBriskForMaya2014.so", &plugin_))
        << mhost::scriptEditorText();
  }
  void TearDown() override {
    mhost::Scene::current().newScene();
    if (plugin_) {
      EXPECT_TRUE(mhost::unloadPlugin(plugin_->name));
    }
    mhost::resetView();
    HostRunFolderTest::TearDown();
  }

  static void mel(const std::string& text) {
    ASSERT_TRUE(mhost::runMelText(text, false, nullptr)) << text << "\n" << mhost::scriptEditorText();
  }

  // The walkers' transforms in the agents' order.
  static std::vector<MDagPath> walkers() {
    MStringArray agents;
    EXPECT_TRUE(MGlobal::executeCommand("ls -type HrdAgent", agents));
    std::vector<MDagPath> out;
    for (unsigned i = 0; i < agents.length(); ++i) {
      MDagPath path;
      MDagPath::getAPathTo(throngtest::named(agents[i].asChar()), path);
      path.pop();
      out.push_back(path);
    }
    return out;
  }

  // The body's points with the original agent matched to `walker` at the current frame, in world
  // space (the body stands at the world root).
  static Points hostBody(const MDagPath& walker) {
    EXPECT_TRUE(MGlobal::executeCommand(MString("select -r ") + walker.partialPathName() + "; HrdAgentMatchCmd -mm 1;"));
    MDagPath body;
    MDagPath::getAPathTo(throngtest::named("bodyShape"), body);
    MPointArray points;
    MFnMesh(body).getPoints(points, MSpace::kWorld);
    Points flat;
    for (unsigned v = 0; v < points.length(); ++v) flat.insert(flat.end(), {points[v].x, points[v].y, points[v].z});
    return flat;
  }

  mhost::PluginRecord* plugin_ = nullptr;
};

TEST_F(CrowdRoad, TheCrowdIsCachedExportedAndRenderedThroughTheProcedurals) {
  const std::string source = THRONG_SOURCE_DIR;
  const std::string build = THRONG_BUILD_DIR;
  mel(throngtest::readFile(source + "/examples/crowd/crowd.mel"));
  mel("crowdRoad \"" + folder_ + "\" " + std::to_string(kRoadWalkers) + " " + std::to_string(kRoadFrames) + " " +
      std::to_string(kRoadEvery) + " \"" + build + "/procedurals\";");
  EXPECT_TRUE(mhost::loggedTexts(mhost::MessageKind::Error).empty()) << mhost::scriptEditorText();
  EXPECT_TRUE(mhost::loggedTexts(mhost::MessageKind::Warning).empty()) << mhost::scriptEditorText();
  EXPECT_NE(mhost::scriptEditorText().find("cache check: frames 1 to 30 of 12 walkers play back as simulated"),
            std::string::npos)
      << mhost::scriptEditorText();
  const std::vector<MDagPath> crowd = walkers();
  ASSERT_EQ(crowd.size(), static_cast<std::size_t>(kRoadWalkers));

  // The cache: played from it again, each walker takes every frame the simulation's transform as
  // the cache keeps it, 32-bit floats with the rotations in radians.
  MDoubleArray simulated;
  ASSERT_TRUE(MGlobal::executeCommand("global float $crowdSimulated[]; $crowdSimulated", simulated));
  ASSERT_EQ(simulated.length(), static_cast<unsigned>(kRoadFrames * kRoadWalkers * 7));
  unsigned at = 0;
  bool moved = false;
  for (int frame = 1; frame <= kRoadFrames; ++frame) {
    ASSERT_TRUE(MGlobal::executeCommand(MString("currentTime ") + frame));
    for (const MDagPath& walker : crowd) {
      MFnTransform transform(walker);
      const MVector t = transform.getTranslation(MSpace::kTransform);
      MEulerRotation r;
      transform.getRotation(r);
      const double played[7] = {t.x, t.y, t.z, r.x, r.y, r.z, agentScaleOf(walker)};
      for (int k = 0; k < 7; ++k, ++at) {
        const double value = k >= 3 && k < 6 ? simulated[at] * M_PI / 180.0 : simulated[at];
        EXPECT_EQ(static_cast<float>(played[k]), static_cast<float>(value))
            << walker.partialPathName() << " frame " << frame << " value " << k;
        EXPECT_EQ(played[k], static_cast<double>(static_cast<float>(played[k]))) << "as the cache holds it";
      }
      if (frame == kRoadFrames) moved = moved || std::abs(simulated[at - 7] - simulated[at - 7 - (kRoadFrames - 1) * kRoadWalkers * 7]) > 1.0;
    }
  }
  EXPECT_TRUE(moved) << "the walkers walked";

  // The renderers' end, as the main job runs it.
  std::string output;
  ASSERT_EQ(throngtest::runCommand(source + "/examples/crowd/render_crowd.sh " + folder_ + " " + build + "/bin", &output),
            0)
      << output;

  for (int frame = kRoadEvery; frame <= kRoadFrames; frame += kRoadEvery) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_TRUE(MGlobal::executeCommand(MString("currentTime ") + frame));
    const std::string rib = folder_ + "/render/rib/renderCameraShape/crowd_beauty_." + padded(frame) + ".rib";
    const std::string dsoRib = folder_ + "/render/rib/renderCameraShape/crowdDso_beauty_." + padded(frame) + ".rib";

    // The pictures: the run program's and the library's are the same but where the run program's
    // points, written with six decimals, tip a pixel's shade by one step.
    mhost::Picture viaProgram, viaLibrary;
    std::string error;
    ASSERT_TRUE(mhost::readPictureFile(folder_ + "/render-" + padded(frame) + ".png", &viaProgram, &error)) << error;
    ASSERT_TRUE(mhost::readPictureFile(folder_ + "/render-dso-" + padded(frame) + ".png", &viaLibrary, &error))
        << error;
    const RibCamera camera(rib);
    ASSERT_EQ(camera.width, 640);
    ASSERT_EQ(camera.height, 480);
    ASSERT_EQ(viaProgram.width, 640u);
    ASSERT_EQ(viaProgram.height, 480u);
    ASSERT_EQ(viaLibrary.width, 640u);
    ASSERT_EQ(viaLibrary.height, 480u);
    int drawnPixels = 0, coverageDiffers = 0, shadeDiffers = 0, largestStep = 0;
    for (unsigned y = 0; y < 480; ++y) {
      for (unsigned x = 0; x < 640; ++x) {
        drawnPixels += drawn(viaProgram, x, y);
        if (drawn(viaProgram, x, y) != drawn(viaLibrary, x, y)) ++coverageDiffers;
        int step = 0;
        for (int c = 0; c < 3; ++c) step = std::max(step, std::abs(viaProgram.at(x, y)[c] - viaLibrary.at(x, y)[c]));
        if (step > 0) ++shadeDiffers;
        largestStep = std::max(largestStep, step);
      }
    }
    EXPECT_EQ(coverageDiffers, 0);
    EXPECT_LE(largestStep, 1);
    EXPECT_LE(shadeDiffers, drawnPixels / 50);

    // Every walker shows where the camera sees its bound box, and nothing is drawn out of every
    // walker's reach: its box widened to 2 units either way, as far as a running stride reaches.
    std::vector<std::array<int, 4>> reaches;
    for (const MDagPath& walker : crowd) {
      const std::array<int, 4> box = projectedBox(camera, walker, kBoxHalfWidth, kBoxHalfDepth);
      int inside = 0;
      for (int y = box[1]; y <= box[3]; ++y)
        for (int x = box[0]; x <= box[2]; ++x) inside += drawn(viaProgram, static_cast<unsigned>(x), static_cast<unsigned>(y));
      EXPECT_GT(inside, 0) << walker.partialPathName() << " between columns " << box[0] << " and " << box[2]
                           << ", rows " << box[1] << " and " << box[3];
      reaches.push_back(projectedBox(camera, walker, kReach, kReach));
    }
    int outside = 0;
    for (unsigned y = 0; y < 480; ++y) {
      for (unsigned x = 0; x < 640; ++x) {
        if (!drawn(viaProgram, x, y)) continue;
        const bool inBox = std::any_of(reaches.begin(), reaches.end(), [&](const std::array<int, 4>& b) {
          return static_cast<int>(x) >= b[0] && static_cast<int>(x) <= b[2] && static_cast<int>(y) >= b[1] &&
                 static_cast<int>(y) <= b[3];
        });
        outside += !inBox;
      }
    }
    EXPECT_EQ(outside, 0) << "drawn pixels out of every walker's reach";

    // The skinned points: each walker's body from the run program, from the library and from the
    // Arnold procedural, against the host's skin cluster on the original agent matched to it.
    std::vector<Points> host;
    for (const MDagPath& walker : crowd) host.push_back(hostBody(walker));
    const std::string programDump = folder_ + "/program.rib", libraryDump = folder_ + "/library.rib";
    ASSERT_EQ(throngtest::runCommand(throngtest::buildProgram("throng-ri") + " " + rib + " --dump " + programDump,
                                     &output),
              0)
        << output;
    ASSERT_EQ(throngtest::runCommand(
                  throngtest::buildProgram("throng-ri") + " " + dsoRib + " --threads 8 --dump " + libraryDump, &output),
              0)
        << output;
    const std::vector<Points> program = throngtest::ribDumpPoints(programDump);
    const std::vector<Points> library = throngtest::ribDumpPoints(libraryDump);
    const std::map<std::string, std::vector<Points>> arnold = throngtest::arnoldDumpMeshes(
        throngtest::readFile(folder_ + "/arnold/expanded-" + padded(frame) + ".txt"));
    ASSERT_EQ(program.size(), crowd.size());
    ASSERT_EQ(library.size(), crowd.size());
    ASSERT_EQ(arnold.size(), crowd.size()) << "one mesh a walker";
    for (std::size_t i = 0; i < crowd.size(); ++i) {
      const std::string which = crowd[i].partialPathName().asChar();
      ASSERT_EQ(host[i].size(), 13u * 8 * 3) << which;
      throngtest::expectSamePoints(program[i], host[i], which + " HrdRunProgram");
      throngtest::expectSamePoints(library[i], host[i], which + " HrdRManDSO");
      const auto mesh = arnold.find("geom" + std::to_string(i));
      ASSERT_NE(mesh, arnold.end()) << which;
      ASSERT_EQ(mesh->second.size(), 1u) << which;
      throngtest::expectSamePoints(mesh->second[0], host[i], which + " HrdArnoldDSO");
    }
  }
}

}  // namespace crowd_road
