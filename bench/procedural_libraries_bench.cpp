// The procedural libraries as the renderers call them, on one agent render mesh of 5,000
// vertices with 4 influences each, 60 bones and 20,000 face-vertex normals, one sample:
//   BM_RManSubdivide      HrdRManDSO's Subdivide of one converted request into a recording context
//                         of the calling thread (the recorder keeps a copy of every array)
//   BM_ArnoldGetNode      HrdArnoldDSO's GetNode of one procedural node: the polymesh with its
//                         seven arrays, destroyed after each call
//   BM_CoreSkinLoop       baseline: the skinning core called in the process on the same data
//                         (pose matrices, blend matrices, skinned P and N), nothing emitted
// Each runs on 1 and 8 threads at once; the libraries are loaded with dlopen.
#include "procedurals/common/Skinning.h"

#include "BaselineRatio.h"

#include <ai.h>
#include <ri.h>
#include <rihost/Context.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace throng;

// Builds one synthetic agent (a mesh, its weights, a skeleton and a pose), writes it to a
// temporary directory and times three ways of skinning it. The first benchmark to ask for the
// assets pays for building them, before its timed loop, and the other benchmarks and threads share
// that one constant copy. The two libraries get the directory's path and the pose as text, while
// the baseline gets the same data already parsed. The benchmark names registered at the end must
// match the pairs compared in main, which also deletes the directory.
constexpr int kLibBenchVertices = 5000;
constexpr int kLibBenchBones = 60;
constexpr int kLibBenchInfluences = 4;
constexpr int kLibBenchFaceVertices = 4 * kLibBenchVertices;

// The first three fields feed the libraries, which find their files through the path. The parsed
// fields below them feed only the baseline.
struct LibBenchAssets {
  fs::path root;
  std::string poseText;
  std::string rmanRequest;
  ProcSkeleton skeleton;
  WeightTable weights;
  MeshGeometry geometry;
  // Twelve floats per bone, 720 in all, in bone order.
  std::vector<float> pose;
};

// Twelve values of a turn by `angle` about z with a translation.
void libBenchMatrix(double angle, double tx, double ty, std::vector<float>* out) {
  // The values are four rows of three for row vectors: three rotation rows, then the translation.
  // The constant fourth column is left out.
  const double c = std::cos(angle), s = std::sin(angle);
  for (double v : {c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0, tx, ty, 0.0}) out->push_back(static_cast<float>(v));
}

// Formats the values from `from` up to but not including `to`. Each number is followed by a blank,
// the last one too, so pieces can be joined without a separator.
std::string libBenchText(const std::vector<float>& values, std::size_t from, std::size_t to) {
  std::string text;
  char number[64];
  for (std::size_t i = from; i < to; ++i) {
    std::snprintf(number, sizeof number, "%.5f ", static_cast<double>(values[i]));
    text += number;
  }
  return text;
}

void libBenchBinary(const fs::path& path, const std::vector<float>& values) {
  // Raw floats in the machine's byte order, without a header. The temporary stream closes at the
  // end of the statement, so the file is complete before a library opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
}

// The same mesh as RenderMan text assets and as Arnold binary twins.
const LibBenchAssets& libBenchAssets() {
  // A static local is initialized once even when eight threads arrive together: one builds the
  // files and the others wait for it. The process id in the directory name keeps simultaneous runs
  // apart.
  static const LibBenchAssets assets = [] {
    LibBenchAssets a;
    a.root = fs::temp_directory_path() / ("throng_lib_bench_" + std::to_string(::getpid()));
    const fs::path type = a.root / "HrdAgentType0";
    fs::create_directories(type / "HrdGeoFiles");
    std::vector<float> inverses, pose;
    for (int b = 0; b < kLibBenchBones; ++b) {
      // Inverse and pose turn about the same axis, so their angles add: bone 10 ends up turned by
      // 0.1 + 0.5 = 0.6 radians.
      libBenchMatrix(0.01 * b, 0, -0.1 * b, &inverses);
      libBenchMatrix(0.3 + 0.02 * b, 0.5, 0.1 * b, &pose);
    }
    a.poseText = libBenchText(pose, 0, pose.size());
    std::vector<float> points, normals;
    std::vector<int> indices;
    for (int v = 0; v < kLibBenchVertices; ++v) {
      // A flat grid 50 points wide and 100 high; the integer division picks the row. Vertex 123
      // lies at (2.3, 0.2, 0.5).
      for (float x : {v % 50 * 0.1f, v / 50 * 0.1f, 0.5f}) points.push_back(x);
    }
    for (int i = 0; i < kLibBenchFaceVertices; ++i) {
      // 7 and 5,000 share no factor, so the 20,000 indices name each vertex exactly four times, in
      // a scattered order. The first face is 0, 7, 14, 21.
      indices.push_back(i * 7 % kLibBenchVertices);
      for (float x : {0.0f, 0.6f, 0.8f}) normals.push_back(x);
    }
    // Ten neighbouring vertices share their bones, and the steps of 7 keep a vertex's four bones
    // distinct. Vertex 590 gets 59, 6, 13 and 20, the last three wrapped at 60.
    auto bone = [](int v, int k) { return (v / 10 + 7 * k) % kLibBenchBones; };

    // Text assets.
    std::string skeleton = "Bone Number:\n" + std::to_string(kLibBenchBones) + "\n\nBone Tree:\n";
    for (int b = 0; b < kLibBenchBones; ++b) skeleton += "bone" + std::to_string(b) + "\n";
    skeleton += "\nBone Inverse Matrices:\n";
    // Bone b owns the twelve values from 12 * b on, written as one line per bone.
    for (int b = 0; b < kLibBenchBones; ++b) skeleton += libBenchText(inverses, 12 * b, 12 * b + 12) + "\n";
    std::string weights = "Weight List:\n";
    for (int v = 0; v < kLibBenchVertices; ++v) {
      for (int k = 0; k < kLibBenchInfluences; ++k) weights += std::to_string(bone(v, k)) + " 0.25000 ";
      weights += "\n";
    }
    // PointsGeneralPolygons takes the loops per face, the vertices per loop, then the indices.
    // Here that is 5,000 faces of one loop with four vertices each, which must add up to the
    // 20,000 indices.
    std::string geometry = "##RenderMan RIB\nversion 3.04\nPointsGeneralPolygons [ ";
    for (int f = 0; f < kLibBenchVertices; ++f) geometry += "1 ";
    geometry += "]\n[ ";
    for (int f = 0; f < kLibBenchVertices; ++f) geometry += "4 ";
    geometry += "]\n[ ";
    for (int i : indices) geometry += std::to_string(i) + " ";
    geometry += "]\n\"vertex point P\" [ " + libBenchText(points, 0, points.size()) + "]\n\"facevarying normal N\" [ " +
                libBenchText(normals, 0, normals.size()) + "]\n\"facevarying float[2] st\" [ ";
    for (int i = 0; i < kLibBenchFaceVertices; ++i) geometry += "0.5 0.5 ";
    geometry += "]\n";
    std::ofstream(type / "HrdAgentMain.txt") << skeleton;
    std::ofstream(type / "HrdGeoFiles/HrdWeight0.txt") << weights;
    std::ofstream(type / "HrdGeoFiles/HrdGeo0.txt") << geometry;

    // Binary twins: counts and indices with 0.1 added.
    std::vector<float> skeletonTwin{kLibBenchBones + 0.1f};
    skeletonTwin.insert(skeletonTwin.end(), inverses.begin(), inverses.end());
    std::vector<float> weightTwin{kLibBenchVertices + 0.1f};
    for (int v = 0; v < kLibBenchVertices; ++v) {
      weightTwin.push_back(kLibBenchInfluences + 0.1f);
      for (int k = 0; k < kLibBenchInfluences; ++k) {
        weightTwin.push_back(static_cast<float>(bone(v, k)));
        weightTwin.push_back(0.25f);
      }
    }
    // The braces matter: they make a vector of one element holding 5,000, where parentheses would
    // make 5,000 zeros. The 4.1 on the next line is a face's vertex count, and a cast to int drops
    // the fraction.
    std::vector<float> geometryTwin{static_cast<float>(kLibBenchVertices)};
    geometryTwin.insert(geometryTwin.end(), kLibBenchVertices, 4.1f);
    // Three index lists of 20,000 entries, each behind its count. The first names mesh vertices;
    // the other two simply count up, matching the normals and st below, which have one entry per
    // face vertex.
    for (int section = 0; section < 3; ++section) {
      geometryTwin.push_back(static_cast<float>(kLibBenchFaceVertices));
      for (int i = 0; i < kLibBenchFaceVertices; ++i)
        geometryTwin.push_back(static_cast<float>(section == 0 ? indices[static_cast<std::size_t>(i)] : i) + 0.1f);
    }
    geometryTwin.push_back(static_cast<float>(kLibBenchVertices));
    geometryTwin.insert(geometryTwin.end(), points.begin(), points.end());
    geometryTwin.push_back(static_cast<float>(kLibBenchFaceVertices));
    geometryTwin.insert(geometryTwin.end(), normals.begin(), normals.end());
    geometryTwin.push_back(static_cast<float>(kLibBenchFaceVertices));
    geometryTwin.insert(geometryTwin.end(), 2 * kLibBenchFaceVertices, 0.5f);
    libBenchBinary(type / "HrdAgentMain", skeletonTwin);
    libBenchBinary(type / "HrdGeoFiles/HrdWeight0", weightTwin);
    libBenchBinary(type / "HrdGeoFiles/HrdGeo0", geometryTwin);

    // The slash after the root is part of the request, as it is of G_assetsPath below. The pose
    // text comes last and brings its own closing blank.
    a.rmanRequest = "ThrongSession: " + a.root.string() + "/ 0 0 0 0.000 0.500 " + a.poseText;
    // The baseline's data is parsed from the very strings written to the text files, so it has the
    // same rounding to five decimals. The flags ask for no st, which skinning does not use.
    a.skeleton = readSkeletonText(splitTextLines(skeleton));
    a.weights = readWeightText(splitTextLines(weights));
    a.geometry = readGeometryText(splitTextLines(geometry), kVertexIndices | kPoints | kNormals);
    a.pose = readPoseValues(splitBlankTerminated(a.poseText, 0));
    return a;
  }();
  return assets;
}

void* libBenchOpen(const char* name) {
  // RTLD_NOW resolves every function at load time, so an unresolved one fails here and not inside
  // a timed loop. RTLD_LOCAL keeps one library's symbols from being used to resolve the other's.
  return dlopen((std::string(THRONG_PROCEDURALS_DIR) + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void BM_CoreSkinLoop(benchmark::State& state) {
  const LibBenchAssets& a = libBenchAssets();
  for (auto _ : state) {
    // Forming the matrices belongs to the timed work, because a new pose needs new ones; the
    // parsing does not, since it was done with the assets.
    const std::vector<SkinMatrix> blends = blendMatrices(a.skeleton, poseMatrices(a.pose, kLibBenchBones), a.weights);
    std::vector<float> points = skinPoints(a.geometry.points, blends);
    std::vector<float> normals = skinNormals(a.geometry.normals, a.geometry.vertexIndices, blends);
    benchmark::DoNotOptimize(points.data());
    benchmark::DoNotOptimize(normals.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_RManSubdivide(benchmark::State& state) {
  using Convert = RtPointer (*)(RtString);
  using Subdivide = RtVoid (*)(RtPointer, RtFloat);
  using Free = RtVoid (*)(RtPointer);
  // Loaded once for all threads and runs, and kept open because the function pointers below point
  // into it.
  static void* library = libBenchOpen("HrdRManDSO.so");
  if (library == nullptr) {
    state.SkipWithError("HrdRManDSO.so does not load");
    return;
  }
  const auto convert = reinterpret_cast<Convert>(dlsym(library, "ConvertParameters"));
  const auto subdivide = reinterpret_cast<Subdivide>(dlsym(library, "Subdivide"));
  const auto release = reinterpret_cast<Free>(dlsym(library, "Free"));
  // A copy per thread, since RtString is a pointer to writable characters and the shared assets
  // are constant.
  std::string request = libBenchAssets().rmanRequest;
  // Converted once before timing, so the loop measures Subdivide alone. The same data goes into
  // every iteration and can be released only after the last.
  RtPointer data = convert(request.data());
  rihost::RiRecorder recorder;
  std::size_t calls = 0;
  for (auto _ : state) {
    // Clearing first keeps the recording at one iteration's arrays, and makes the count taken
    // below that of a single Subdivide.
    recorder.clear();
    rihost::ThreadContextScope scope(recorder);
    subdivide(data, 1.0f);
    calls = recorder.calls().size();
  }
  release(data);
  // One mesh is one recorded call. Any other count in the last iteration turns the timing into an
  // error, so an empty run cannot pass as a fast one.
  if (calls != 1) state.SkipWithError("Subdivide emitted no mesh");
  state.SetItemsProcessed(state.iterations());
}

void BM_ArnoldGetNode(benchmark::State& state) {
  static void* library = libBenchOpen("HrdArnoldDSO.so");
  static AtNode* procedural = nullptr;
  if (library == nullptr) {
    state.SkipWithError("HrdArnoldDSO.so does not load");
    return;
  }
  // Only thread 0 builds the node, and only on its first run. The other threads read the pointer
  // inside the timed loop alone, whose start waits for all threads, so they see it finished.
  if (state.thread_index() == 0 && procedural == nullptr) {
    AiBegin();
    const LibBenchAssets& a = libBenchAssets();
    procedural = AiNode("procedural");
    // Arnold accepts a value for a user parameter only after its declaration, so these lines must
    // stay ahead of the AiNodeSetStr calls. Only the two strings are given values here.
    AiNodeDeclare(procedural, "G_assetsPath", "constant STRING");
    AiNodeDeclare(procedural, "G_agentID", "constant INT");
    AiNodeDeclare(procedural, "G_ppID", "constant INT");
    AiNodeDeclare(procedural, "G_geoID", "constant INT");
    AiNodeDeclare(procedural, "G_poly0_subd1", "constant INT");
    AiNodeDeclare(procedural, "G_motionBlur", "constant INT");
    AiNodeDeclare(procedural, "G_motionShutter", "constant FLOAT");
    AiNodeDeclare(procedural, "G_poseData", "constant STRING");
    AiNodeSetStr(procedural, "G_assetsPath", (a.root.string() + "/").c_str());
    AiNodeSetStr(procedural, "G_poseData", a.poseText.c_str());
  }
  AtProcVtable vtable{};
  reinterpret_cast<AtProcLoader>(dlsym(library, "ProcLoader"))(&vtable);
  for (auto _ : state) {
    // Init and Cleanup are timed along with GetNode, unlike the conversion in BM_RManSubdivide.
    // Each iteration has its own user pointer, so threads share only the node.
    void* user = nullptr;
    vtable.Init(procedural, &user);
    AtNode* mesh = vtable.GetNode(user, 0);
    // Cleanup comes before the check so that a failed GetNode still gives back what Init made. The
    // mesh is used after it and must not depend on the user data.
    vtable.Cleanup(user);
    if (mesh == nullptr) {
      state.SkipWithError("GetNode made no node");
      // SkipWithError does not end a range-for loop over the state, so the break has to.
      break;
    }
    AiNodeDestroy(mesh);
  }
  state.SetItemsProcessed(state.iterations());
}

// Threads and UseRealTime become part of the name, as in "BM_CoreSkinLoop/real_time/threads:8";
// main must spell the names that way to find the results.
BENCHMARK(BM_CoreSkinLoop)->Unit(benchmark::kMicrosecond)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_RManSubdivide)->Unit(benchmark::kMicrosecond)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_ArnoldGetNode)->Unit(benchmark::kMicrosecond)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The status is held back so that the directory goes only after the last benchmark. Its path is
  // formed again here because asking libBenchAssets for it would build everything when no
  // benchmark had run.
  const int status = benchratio::runWithRatios(argc, argv,
                                               {{"BM_RManSubdivide/real_time/threads:1", "BM_CoreSkinLoop/real_time/threads:1"},
                                                {"BM_RManSubdivide/real_time/threads:8", "BM_CoreSkinLoop/real_time/threads:8"},
                                                {"BM_ArnoldGetNode/real_time/threads:1", "BM_CoreSkinLoop/real_time/threads:1"},
                                                {"BM_ArnoldGetNode/real_time/threads:8", "BM_CoreSkinLoop/real_time/threads:8"}});
  fs::remove_all(fs::temp_directory_path() / ("throng_lib_bench_" + std::to_string(::getpid())));
  return status;
}
