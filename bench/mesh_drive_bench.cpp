// One drive of the mesh drive node over 200 mesh-drive groups: per group the next agent block of a
// joint-cache frame sets the ten joints of the type's rig, the host's skin cluster deforms the
// type's 5,000-vertex render mesh, and its points are copied into the group's mesh.
//   BM_MeshDriveFrame   `_DriveMsg` pulled on HrdMeshDrive, frames 1 and 2 in turn (each pull
//                       drives: the frame changes every time)
//   BM_PlainSkinLoop    baseline: the same 200 poses as a plain linear blend skinning loop over
//                       the same rest points: per group the joints' world matrices from their
//                       values, each vertex carried by its joint's bind-inverse-times-world matrix
//                       and written to the group's own point array
// After its timed runs BM_MeshDriveFrame counts the pulls that drove nothing (pulls_not_driven, 0)
// and compares: largest_difference is the largest gap between the
// groups' points and the plain loop's for the same frame, largest_move how far the points left rest.
#include "cache/CacheLayout.h"
#include "core/Messages.h"

#include "BaselineRatio.h"
#include "BenchPluginLoad.h"
#include "HostLookups.h"

#include <maya/MAnimControl.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MPointArray.h>
#include <maya/MTime.h>
#include <mayahost/Log.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kDriveBenchGroups = 200;
constexpr int kDriveBenchJoints = 10;
constexpr double kDriveBenchJointStep = 2.0;  // the chain runs along z from -9 in steps of 2
constexpr double kDriveBenchDegreesToRadians = 0.01745;

// Joint k's turn about y in degrees, for group g at frame f.
float driveBenchTurn(int g, int k, int f) {
  return static_cast<float>(6.0 * std::sin(0.7 * g + 0.3 * k + 1.1 * f));
}
// Joint k's translate relative to its parent: the root at z = -9, the others 2 further on.
double driveBenchOffset(int k) {
  return k == 0 ? -9.0 : kDriveBenchJointStep;
}

// The folder of the joint caches, once the scene is made; removed at the end.
std::string gDriveBenchFolder;
// The frame driven last: every run goes on from it, so that no pull meets the frame it follows.
int gDriveBenchFrame = 1;

struct DriveBenchScene {
  bool ready = false;
  std::string failure;
  std::string folder;
  MObject drive;
  std::vector<double> rest;     // x y z per vertex of the render mesh
  std::vector<int> jointOf;     // the joint each vertex is bound to (the nearest, as bound)
  size_t vertices = 0;
};

void writeDriveBenchFrame(const std::string& folder, int f) {
  std::vector<float> values;
  for (int g = 0; g < kDriveBenchGroups; ++g) {
    values.push_back(static_cast<float>(g + 1));
    values.push_back(0.0f);
    for (int k = 0; k < kDriveBenchJoints; ++k) {
      const float block[10] = {0.0f, 0.0f, static_cast<float>(driveBenchOffset(k)), 0.0f, driveBenchTurn(g, k, f), 0.0f,
                               1.0f, 1.0f, 1.0f, 0.0f};
      values.insert(values.end(), block, block + 10);
    }
    values.push_back(0.0f);
  }
  std::FILE* file = std::fopen((folder + "/crowd." + std::to_string(f) + ".mbc").c_str(), "wb");
  throng::writeCacheFloats(file, values);
  std::fclose(file);
}

DriveBenchScene& driveBenchScene() {
  static DriveBenchScene scene = [] {
    DriveBenchScene s;
    if (!benchplugin::loadThrongInProcess("meshDriveBench", &s.failure)) return s;
    s.folder = (std::filesystem::temp_directory_path() / ("throng_mesh_drive_bench_" + std::to_string(::getpid())))
                   .string();
    std::filesystem::create_directories(s.folder);
    gDriveBenchFolder = s.folder;
    std::string mel =
        "createNode HrdGlobal -n throngGlobal; setAttr throngGlobal.manualMeshDrive 1;\n"
        "setAttr -type \"string\" throngGlobal.outMD2Folder \"" + s.folder + "\";\n"
        "setAttr -type \"string\" throngGlobal.outMD2Name \"crowd\";\n"
        "group -em -n Throng_Contents;\n"
        "createNode HrdAgentGroup -n Agent_bench -p Throng_Contents;\n"
        "group -em -n OriginalAgent_bench -p Agent_bench;\n"
        "select -cl;\n";
    std::string joints;
    for (int k = 0; k < kDriveBenchJoints; ++k) {
      mel += "joint -n j" + std::to_string(k) + " -p 0 0 " + std::to_string(-9.0 + kDriveBenchJointStep * k) + ";\n";
      joints += " j" + std::to_string(k);
    }
    // 50 x 100 vertices: 5,000.
    mel += "parent j0 OriginalAgent_bench;\n"
           "group -em -n Geometry_bench -p Agent_bench;\n"
           "polyPlane -n body -w 4 -h 20 -sx 49 -sy 99; parent body Geometry_bench;\n"
           "skinCluster -n bodySkin" + joints + " body;\n"
           "int $g;\n"
           "for ($g = 0; $g < " + std::to_string(kDriveBenchGroups) + "; $g++) {\n"
           "  group -em -n (\"MDGGrp_\" + $g);\n"
           "  polyPlane -n (\"plane\" + $g + \"Copy\") -w 4 -h 20 -sx 49 -sy 99;\n"
           "  parent (\"plane\" + $g + \"Copy\") (\"MDGGrp_\" + $g);\n"
           "}\n"
           "createNode HrdMeshDrive -n drive;\n"
           "select -cl;\n";
    if (!MGlobal::executeCommand(mel.c_str())) {
      s.failure = "the scene could not be made";
      return s;
    }
    std::vector<float> types{static_cast<float>(kDriveBenchGroups)};
    types.resize(kDriveBenchGroups + 1, 0.0f);
    std::FILE* file = std::fopen((s.folder + "/crowd.mbc").c_str(), "wb");
    throng::writeCacheFloats(file, types);
    std::fclose(file);
    for (int f : {1, 2}) writeDriveBenchFrame(s.folder, f);
    s.drive = throngtest::named("drive");
    // The set-up (groups, rig, meshes) runs once, with the first drive, outside the timed runs.
    MAnimControl::setCurrentTime(MTime(1.0, MTime::uiUnit()));
    throng::pullPlug(s.drive, "_DriveMsg");
    mhost::clearLog();

    MPointArray points;
    MFnMesh(throngtest::named("bodyShapeOrig")).getPoints(points);
    s.vertices = points.length();
    for (unsigned v = 0; v < points.length(); ++v) {
      s.rest.insert(s.rest.end(), {points[v].x, points[v].y, points[v].z});
      int nearest = 0;
      for (int k = 1; k < kDriveBenchJoints; ++k) {
        const double z = -9.0 + kDriveBenchJointStep * k, zn = -9.0 + kDriveBenchJointStep * nearest;
        if (std::hypot(points[v].x, points[v].y, points[v].z - z) < std::hypot(points[v].x, points[v].y, points[v].z - zn))
          nearest = k;
      }
      s.jointOf.push_back(nearest);
    }
    s.ready = s.vertices == 5000;
    if (!s.ready) s.failure = "the render mesh has " + std::to_string(s.vertices) + " vertices";
    return s;
  }();
  return scene;
}

using DriveBenchMatrix = std::array<double, 16>;  // row vectors: p' = p M, row 3 the translation

DriveBenchMatrix driveBenchMultiply(const DriveBenchMatrix& a, const DriveBenchMatrix& b) {
  DriveBenchMatrix m{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
      m[4 * r + c] = sum;
    }
  return m;
}

// The plain loop: every group's points of frame f into `copies`.
void driveBenchPlainFrame(const DriveBenchScene& s, int frame, std::vector<std::vector<double>>* copies) {
  for (int g = 0; g < kDriveBenchGroups; ++g) {
    // World matrices down the chain, then each joint's bind inverse (a move back along z) first.
    DriveBenchMatrix skin[kDriveBenchJoints];
    DriveBenchMatrix world{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int k = 0; k < kDriveBenchJoints; ++k) {
      const double t = static_cast<float>(driveBenchTurn(g, k, frame) * kDriveBenchDegreesToRadians);
      const DriveBenchMatrix local{std::cos(t), 0, -std::sin(t), 0, 0, 1, 0, 0, std::sin(t), 0, std::cos(t), 0,
                                   0,           0, driveBenchOffset(k), 1};
      world = k == 0 ? local : driveBenchMultiply(local, world);
      const DriveBenchMatrix bindInverse{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 9.0 - kDriveBenchJointStep * k, 1};
      skin[k] = driveBenchMultiply(bindInverse, world);
    }
    double* out = (*copies)[static_cast<size_t>(g)].data();
    for (size_t v = 0; v < s.vertices; ++v) {
      const double* p = &s.rest[3 * v];
      const DriveBenchMatrix& m = skin[s.jointOf[v]];
      for (int c = 0; c < 3; ++c) out[3 * v + c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
    }
  }
}

void BM_MeshDriveFrame(benchmark::State& state) {
  DriveBenchScene& s = driveBenchScene();
  if (!s.ready) {
    state.SkipWithError(s.failure.c_str());
    return;
  }
  int skipped = 0;
  for (auto _ : state) {
    gDriveBenchFrame = 3 - gDriveBenchFrame;
    MAnimControl::setCurrentTime(MTime(static_cast<double>(gDriveBenchFrame), MTime::uiUnit()));
    throng::pullPlug(s.drive, "_DriveMsg");
    state.PauseTiming();
    for (const std::string& line : mhost::loggedTexts(mhost::MessageKind::Print))
      if (line.find("Same frame ignore") != std::string::npos) ++skipped;
    mhost::clearLog();
    state.ResumeTiming();
  }
  state.counters["groups"] = kDriveBenchGroups;
  state.counters["pulls_not_driven"] = skipped;
  // The groups hold what the plain loop works out for the last frame driven.
  std::vector<std::vector<double>> plain(kDriveBenchGroups, std::vector<double>(3 * s.vertices));
  driveBenchPlainFrame(s, gDriveBenchFrame, &plain);
  double largest = 0.0, moved = 0.0;
  for (int g = 0; g < kDriveBenchGroups; ++g) {
    MPointArray points;
    MFnMesh(throngtest::named("plane" + std::to_string(g) + "CopyShape")).getPoints(points);
    for (unsigned v = 0; v < points.length() && v < s.vertices; ++v)
      for (int c = 0; c < 3; ++c) {
        largest = std::max(largest, std::fabs(points[v][c] - plain[static_cast<size_t>(g)][3 * v + c]));
        moved = std::max(moved, std::fabs(points[v][c] - s.rest[3 * v + c]));
      }
  }
  state.counters["largest_difference"] = largest;
  state.counters["largest_move"] = moved;
}

void BM_PlainSkinLoop(benchmark::State& state) {
  DriveBenchScene& s = driveBenchScene();
  if (!s.ready) {
    state.SkipWithError(s.failure.c_str());
    return;
  }
  std::vector<std::vector<double>> copies(kDriveBenchGroups, std::vector<double>(3 * s.vertices));
  int frame = 1;
  for (auto _ : state) {
    frame = 3 - frame;
    driveBenchPlainFrame(s, frame, &copies);
    benchmark::DoNotOptimize(copies.data());
  }
  state.counters["groups"] = kDriveBenchGroups;
}

BENCHMARK(BM_MeshDriveFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSkinLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status = benchratio::runWithRatios(argc, argv, {{"BM_MeshDriveFrame", "BM_PlainSkinLoop"}});
  if (!gDriveBenchFolder.empty()) std::filesystem::remove_all(gDriveBenchFolder);
  return status;
}
