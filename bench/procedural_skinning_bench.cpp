// The render-time skinning of one agent render mesh: 5,000 vertices of 4 influences each, 60
// bones, 20,000 face-vertex normals.
//   BM_SkinOneSample       the core as the procedurals run it: pose matrices, blend matrices (each
//                          bone's inverse-times-pose product formed once), skinned P and N
//   BM_PlainSkinLoop       baseline: a plain loop that forms each bone's inverse-times-pose matrix
//                          once and sums the weighted transformed points and normals per vertex
//   BM_AnswerInProcess     one whole answer of HrdRunProgram's service (pose text parse, skinning,
//                          "%f" text of P and N, the geometry's other lines)
//   BM_AnswerThroughPipe   the same request sent to the HrdRunProgram process and its answer read
//                          back up to the byte 0xFF, as the renderer does
#include "procedurals/common/Skinning.h"
#include "procedurals/runprogram/RunProgramServer.h"

#include "BaselineRatio.h"
#include "RunProgram.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace throng;

// Makes one agent as text, then measures how long its skinning takes alone and as part of a
// complete answer. The text is both parsed for the two in-memory loops and written to a temporary
// directory, where the server and the separate process find it through the path in the request.
// All of it is built on first use, outside the timed loops, and stays constant afterwards. Main
// compares the core with the plain loop only; the two answer benchmarks are reported without a
// baseline.
constexpr int kSkinBenchVertices = 5000;
constexpr int kSkinBenchBones = 60;
constexpr int kSkinBenchInfluences = 4;
constexpr int kSkinBenchFaceVertices = 4 * kSkinBenchVertices;

// The texts go to the files and the request to the two answer benchmarks; the parsed fields serve
// the two skinning loops.
struct SkinBenchMesh {
  std::string skeletonText, weightText, geometryText, request;
  ProcSkeleton skeleton;
  WeightTable weights;
  MeshGeometry geometry;
  std::vector<float> pose;
};

// The closing blank separates the number from whatever is appended next, so callers add none
// themselves.
std::string skinBenchNumber(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.5f ", v);
  return text;
}

// Twelve values of a turn by `angle` about z with a translation.
void skinBenchMatrix(double angle, double tx, double ty, std::string* text) {
  const double c = std::cos(angle), s = std::sin(angle);
  // Rows for row vectors: three of rotation, then the translation. The fourth column is left out,
  // and matrixFromTwelve makes a full matrix of such twelve values again.
  const double m[12] = {c, s, 0, -s, c, 0, 0, 0, 1, tx, ty, 0};
  for (double v : m) *text += skinBenchNumber(v);
}

const SkinBenchMesh& skinBenchMesh() {
  static const SkinBenchMesh mesh = [] {
    SkinBenchMesh m;
    m.skeletonText = "Bone Number:\n" + std::to_string(kSkinBenchBones) + "\n\nBone Tree:\n";
    for (int b = 0; b < kSkinBenchBones; ++b) m.skeletonText += "bone" + std::to_string(b) + "\n";
    m.skeletonText += "\nBone Inverse Matrices:\n";
    std::string pose;
    for (int b = 0; b < kSkinBenchBones; ++b) {
      // Inverses go into the skeleton text with a line per bone, while the poses run on in one
      // line, because they become the tail of the request.
      skinBenchMatrix(0.01 * b, 0, -0.1 * b, &m.skeletonText);
      m.skeletonText += "\n";
      skinBenchMatrix(0.3 + 0.02 * b, 0.5, 0.1 * b, &pose);
    }
    m.weightText = "Weight List:\n";
    std::string points = "\"vertex point P\" [ ", normals = "\"facevarying normal N\" [ ", indices = "[ ";
    for (int v = 0; v < kSkinBenchVertices; ++v) {
      for (int k = 0; k < kSkinBenchInfluences; ++k) {
        // Pairs of bone and weight, four to a line, whose weights sum to 1. Vertex 123 gets bones
        // 12, 19, 26 and 33.
        m.weightText += std::to_string((v / 10 + 7 * k) % kSkinBenchBones) + " " + skinBenchNumber(0.25);
      }
      m.weightText += "\n";
      // The remainder gives the column and the integer division the row of a grid 50 points wide:
      // vertex 123 lies at (2.3, 0.2, 0.5).
      points += skinBenchNumber(v % 50 * 0.1) + skinBenchNumber(v / 50 * 0.1) + skinBenchNumber(0.5);
    }
    for (int i = 0; i < kSkinBenchFaceVertices; ++i) {
      // The step of 7 shares no factor with 5,000, so every vertex is used by four face vertices,
      // and neighbours in this list are far apart in the points.
      indices += std::to_string(i * 7 % kSkinBenchVertices) + " ";
      normals += "0 0.6 0.8 ";
    }
    m.geometryText = "##RenderMan RIB\nversion 3.04\nPointsGeneralPolygons [ ";
    for (int f = 0; f < kSkinBenchVertices; ++f) m.geometryText += "1 ";
    m.geometryText += "]\n[ ";
    for (int f = 0; f < kSkinBenchVertices; ++f) m.geometryText += "4 ";
    // The primitive's three arrays come first (loops, vertices per loop, indices), then the named
    // variables. The st line is a mere pair of numbers, and the parse below does not ask for it.
    m.geometryText += "]\n" + indices + "]\n" + points + "]\n" + normals + "]\n\"facevarying float[2] st\" [ 0 0 ]\n";
    m.skeleton = readSkeletonText(splitTextLines(m.skeletonText));
    m.weights = readWeightText(splitTextLines(m.weightText));
    m.geometry = readGeometryText(splitTextLines(m.geometryText), kVertexIndices | kPoints | kNormals);
    // The tokens are views into `pose`, so that string has to outlive them; the values read from
    // them are floats of their own.
    const std::vector<std::string_view> tokens = splitBlankTerminated(pose, 0);
    m.pose = readPoseValues(tokens);
    const fs::path root = fs::temp_directory_path() / ("throng_skin_bench_" + std::to_string(::getpid()));
    // The request names only the root, so the folders and file names below it are fixed by what
    // the server looks for.
    fs::create_directories(root / "HrdAgentType0/HrdGeoFiles");
    std::ofstream(root / "HrdAgentType0/HrdAgentMain.txt") << m.skeletonText;
    std::ofstream(root / "HrdAgentType0/HrdGeoFiles/HrdWeight0.txt") << m.weightText;
    std::ofstream(root / "HrdAgentType0/HrdGeoFiles/HrdGeo0.txt") << m.geometryText;
    m.request = "ThrongSession: " + root.string() + "/ 0 0 0 0.000 0.500 " + pose;
    return m;
  }();
  return mesh;
}

void BM_SkinOneSample(benchmark::State& state) {
  const SkinBenchMesh& m = skinBenchMesh();
  for (auto _ : state) {
    // Everything from the pose values on is timed, including the allocation of the result vectors;
    // the text was parsed beforehand.
    const std::vector<SkinMatrix> pose = poseMatrices(m.pose, kSkinBenchBones);
    const std::vector<SkinMatrix> blends = blendMatrices(m.skeleton, pose, m.weights);
    std::vector<float> points = skinPoints(m.geometry.points, blends);
    std::vector<float> normals = skinNormals(m.geometry.normals, m.geometry.vertexIndices, blends);
    benchmark::DoNotOptimize(points.data());
    benchmark::DoNotOptimize(normals.data());
  }
}

// The usual skinning loop: per vertex, the weighted sum of the point moved by each influence's
// bone matrix, and the normals by the same sum of the bones' upper 3 by 3 blocks.
void BM_PlainSkinLoop(benchmark::State& state) {
  const SkinBenchMesh& m = skinBenchMesh();
  for (auto _ : state) {
    std::vector<float> bone(16 * kSkinBenchBones);
    for (int b = 0; b < kSkinBenchBones; ++b) {
      // Both matrices are 4 by 4, stored row by row. The pose has only twelve values per bone,
      // hence the stride of 12, and is widened first.
      const float* inv = m.skeleton.boneInverse[static_cast<std::size_t>(b)].m.data();
      const SkinMatrix pose = matrixFromTwelve(m.pose.data() + 12 * b);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          float s = 0;
          // With row vectors the left factor acts first: the inverse takes a point into the bone's
          // frame, then the pose places it. Bone 10 turns by 0.1 + 0.5 = 0.6 radians and moves by
          // about (0.979, 0.122, 0).
          for (int k = 0; k < 4; ++k) s += inv[4 * r + k] * pose.m[static_cast<std::size_t>(4 * k + c)];
          bone[static_cast<std::size_t>(16 * b + 4 * r + c)] = s;
        }
    }
    // Twelve floats per vertex: entries 0 to 8 are the 3 by 3 block and 9 to 11 the translation.
    // All vertices' blends are kept because the normals loop looks them up again.
    std::vector<float> points(3 * kSkinBenchVertices), blend(12 * kSkinBenchVertices);
    for (int v = 0; v < kSkinBenchVertices; ++v) {
      float* out = &blend[static_cast<std::size_t>(12 * v)];
      for (int e = 0; e < 12; ++e) out[e] = 0;
      const std::vector<int>& bones = m.weights.boneIndices[static_cast<std::size_t>(v)];
      const std::vector<float>& w = m.weights.weights[static_cast<std::size_t>(v)];
      // Summing the matrices and then moving the point once gives the same result as summing the
      // moved points, and the normals can reuse the sum. Bones and weights run in parallel, so
      // both lists must have the same length.
      for (std::size_t k = 0; k < bones.size(); ++k) {
        const float* mat = &bone[static_cast<std::size_t>(16 * bones[k])];
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 3; ++c) out[3 * r + c] += w[k] * mat[4 * r + c];
      }
      const float* p = &m.geometry.points[static_cast<std::size_t>(3 * v)];
      // The translation is added unscaled, as the weights already went into it.
      for (int c = 0; c < 3; ++c) points[static_cast<std::size_t>(3 * v + c)] = p[0] * out[c] + p[1] * out[3 + c] + p[2] * out[6 + c] + out[9 + c];
    }
    std::vector<float> normals(3 * kSkinBenchFaceVertices);
    for (int i = 0; i < kSkinBenchFaceVertices; ++i) {
      // A normal belongs to a face vertex but its blend to a mesh vertex, so the index list links
      // them: face vertex 3 names vertex 21, whose blend starts at 252.
      const float* out = &blend[static_cast<std::size_t>(12 * m.geometry.vertexIndices[static_cast<std::size_t>(i)])];
      const float* n = &m.geometry.normals[static_cast<std::size_t>(3 * i)];
      float r[3];
      for (int c = 0; c < 3; ++c) r[c] = n[0] * out[c] + n[1] * out[3 + c] + n[2] * out[6 + c];
      // A weighted mean of different rotations shortens vectors, so the normal is brought back to
      // length 1. Below 0.01 it is left as it is, which avoids dividing by almost nothing. On this
      // mesh all bones turn about z, so the 0.8 in z survives and the division is always taken.
      const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
      for (int c = 0; c < 3; ++c) normals[static_cast<std::size_t>(3 * i + c)] = length > 0.01f ? r[c] / length : r[c];
    }
    benchmark::DoNotOptimize(points.data());
    benchmark::DoNotOptimize(normals.data());
  }
}

void BM_AnswerInProcess(benchmark::State& state) {
  const SkinBenchMesh& m = skinBenchMesh();
  // One server answers all iterations, so whatever it keeps between requests is carried over from
  // the first.
  RunProgramServer server;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The answer is held by reference, so its size and data are read before the next request is
    // made.
    const std::string& answer = server.answer(m.request);
    bytes = answer.size();
    benchmark::DoNotOptimize(answer.data());
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations());
}

void BM_AnswerThroughPipe(benchmark::State& state) {
  const SkinBenchMesh& m = skinBenchMesh();
  riharness::RunProgram program;
  std::string error, answer;
  // The process is started once, outside the timed loop, so its launch is not part of an answer's
  // time.
  if (!program.start(std::string(THRONG_PROCEDURALS_DIR) + "/HrdRunProgram", &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    if (!program.ask("0.5", m.request, 60, &answer, &error)) {
      state.SkipWithError(error.c_str());
      // After SkipWithError a range-for loop would still run its remaining iterations, so it is
      // left by hand.
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SkinOneSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSkinLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnswerInProcess)->Unit(benchmark::kMicrosecond);
// Wall time, because the work is done in another process and this one's CPU time would show little
// more than the waiting.
BENCHMARK(BM_AnswerThroughPipe)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Neither benchmark sets threads or real time, so their names carry no suffix here.
  const int status = benchratio::runWithRatios(argc, argv, {{"BM_SkinOneSample", "BM_PlainSkinLoop"}});
  // The path must be formed exactly as in skinBenchMesh. If a filter ran no benchmark there is no
  // directory, and remove_all then does nothing.
  fs::remove_all(fs::temp_directory_path() / ("throng_skin_bench_" + std::to_string(::getpid())));
  return status;
}
