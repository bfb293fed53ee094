// HrdRManDSO: the RenderMan dynamic-load procedural. The renderer hands each procedural primitive's
// request text to ConvertParameters, subdivides the returned record (possibly on many threads at
// once, each into a context of its own) and frees it. Subdivide emits the skinned render mesh of
// one agent through the RenderMan Interface.
//
// The text assets of a folder are read once per process, all at once, the first time a request
// names that folder; every request is then served from memory. Folders are kept apart, so a
// request of another folder loads and renders from its own. A type or mesh that is missing or
// cannot be read affects only the requests that name it. The load is the only locked step:
// subdividing reads immutable data and its own arrays.
//
// The library writes no files and prints nothing; a request that cannot be served emits nothing.
#include "procedurals/common/AssetFolders.h"
#include "procedurals/common/Skinning.h"

#include <ri.h>
#include <rihost/Context.h>
#include <rihost/RibReader.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#define HRD_RMAN_EXPORT extern "C" __attribute__((visibility("default")))

namespace throng {
namespace {

constexpr const char* kRManSessionMarker = "ThrongSession:";

/// The tags of a subdivision mesh as its file gives them (the request's tag arrays).
struct SubdivisionTags {
  bool hierarchical = false;
  std::string scheme = "catmull-clark";
  std::vector<std::string> tags{"interpolateboundary"};
  std::vector<int> argCounts{1, 0};
  std::vector<int> intArgs{0};
  std::vector<float> floatArgs;
  std::vector<std::string> stringArgs;
};

/// One render mesh's geometry as loaded, checked against itself so that emitting it reads nothing
/// outside its arrays.
struct RManGeometry {
  MeshGeometry mesh;
  int faceCount = 0;
  SubdivisionTags tags;
};

/// Every asset of one folder text. Filled once and only read afterwards.
struct SessionAssetCache {
  std::vector<std::string> skeletonPaths;
  std::vector<ProcSkeleton> skeletons;
  std::vector<std::string> weightPaths;
  std::vector<WeightTable> weights;
  std::vector<std::string> geometryPaths;
  std::vector<RManGeometry> geometries;
};

/// The record the renderer carries between ConvertParameters, Subdivide and Free.
struct SubdivideRequest {
  int mainIndex = -1;
  int geometryIndex = -1;
  int weightIndex = -1;
  std::vector<float> pose0;
  std::vector<float> pose1;
  bool motionBlur = false;
  int poseCount = 0;
  float shutterOpen = 0.0f;
  float shutterClose = 0.5f;
  const SessionAssetCache* assets = nullptr;
};

std::string rmanTypeFolder(const std::string& folder, int type) {
  return folder + "/HrdAgentType" + std::to_string(type) + "/";
}
std::string rmanSkeletonPath(const std::string& folder, int type) {
  return rmanTypeFolder(folder, type) + "HrdAgentMain.txt";
}
std::string rmanMeshPath(const std::string& folder, int type, const char* stem, int mesh) {
  return rmanTypeFolder(folder, type) + "HrdGeoFiles/" + stem + std::to_string(mesh) + ".txt";
}

int sumOf(const std::vector<int>& values, bool* negative) {
  long long sum = 0;
  for (int v : values) {
    if (v < 0) *negative = true;
    sum += v;
  }
  return sum > 0x7fffffff ? -1 : static_cast<int>(sum);
}

/// The tag arrays of the file's subdivision request, read as RIB; the defaults when the text does
/// not read.
SubdivisionTags readSubdivisionTags(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).push_back('\n');
  rihost::RiRecorder recorder;
  rihost::RibReader reader(recorder);
  reader.parse(text, "HrdGeo");
  SubdivisionTags tags;
  for (const rihost::RibRequest& r : recorder.calls()) {
    const bool hierarchical = r.name == "HierarchicalSubdivisionMesh";
    if (!hierarchical && r.name != "SubdivisionMesh") continue;
    if (r.args.size() < (hierarchical ? 8u : 7u)) break;  // the form without tags keeps the defaults
    tags.hierarchical = hierarchical;
    tags.scheme = r.args[0].strings.empty() ? tags.scheme : r.args[0].strings[0];
    tags.tags = r.args[3].strings;
    tags.argCounts = r.args[4].ints;
    tags.intArgs = r.args[5].ints;
    tags.floatArgs = r.args[6].floats;
    if (hierarchical) tags.stringArgs = r.args[7].strings;
    break;
  }
  return tags;
}

/// Whether the geometry's arrays agree with one another, so that it can be emitted as read.
bool rmanGeometryConsistent(RManGeometry& g) {
  const MeshGeometry& m = g.mesh;
  if (m.blocks.size() < (m.kind == MeshKind::Polygons ? 6u : 5u)) return false;
  const std::size_t vertices = m.points.size() / 3;
  if (m.points.size() % 3 != 0) return false;
  bool negative = false;
  std::size_t faceVertices = 0;
  if (m.kind == MeshKind::Polygons) {
    if (static_cast<std::size_t>(sumOf(m.loopCounts, &negative)) != m.vertexCounts.size() || negative) return false;
    g.faceCount = static_cast<int>(m.loopCounts.size());
  } else {
    g.faceCount = static_cast<int>(m.vertexCounts.size());
  }
  const int sum = sumOf(m.vertexCounts, &negative);
  if (negative || sum < 0 || static_cast<std::size_t>(sum) != m.vertexIndices.size()) return false;
  faceVertices = m.vertexIndices.size();
  for (int v : m.vertexIndices) {
    if (v < 0 || static_cast<std::size_t>(v) >= vertices) return false;
  }
  if (m.kind == MeshKind::Polygons && m.normals.size() != 3 * faceVertices) return false;
  if (m.st.size() != 2 * faceVertices) return false;
  if (m.kind == MeshKind::Subdivision) {
    const SubdivisionTags& t = g.tags;
    if (t.argCounts.size() != (t.hierarchical ? 3u : 2u) * t.tags.size()) return false;
    std::size_t ints = 0, floats = 0, strings = 0;
    for (std::size_t k = 0; k < t.tags.size(); ++k) {
      const std::size_t per = t.hierarchical ? 3 : 2;
      if (t.argCounts[per * k] < 0 || t.argCounts[per * k + 1] < 0) return false;
      ints += static_cast<std::size_t>(t.argCounts[per * k]);
      floats += static_cast<std::size_t>(t.argCounts[per * k + 1]);
      if (t.hierarchical) {
        if (t.argCounts[per * k + 2] < 0) return false;
        strings += static_cast<std::size_t>(t.argCounts[per * k + 2]);
      }
    }
    if (ints != t.intArgs.size() || floats != t.floatArgs.size() || strings != t.stringArgs.size()) return false;
  }
  return true;
}

/// Reads every skeleton, weight and geometry file of the folder. A file that is missing, cut
/// short or refused is left out; the others still load.
void loadSessionAssets(const std::string& folder, SessionAssetCache& cache) {
  const std::filesystem::path root(folder.empty() ? std::string("/") : folder);
  std::vector<std::string> lines;
  for (int t : numberedEntries(root, "HrdAgentType", "")) {
    std::string path = rmanSkeletonPath(folder, t);
    if (readTextLines(path, &lines) == TextFileState::Read) {
      ProcSkeleton skeleton = readSkeletonText(lines);
      if (!skeleton.refused && skeleton.boneCount >= 2 &&
          skeleton.boneInverse.size() == static_cast<std::size_t>(skeleton.boneCount)) {
        cache.skeletonPaths.push_back(std::move(path));
        cache.skeletons.push_back(std::move(skeleton));
      }
    }
    const std::filesystem::path meshes = root / ("HrdAgentType" + std::to_string(t)) / "HrdGeoFiles";
    for (int g : numberedEntries(meshes, "HrdWeight", ".txt")) {
      path = rmanMeshPath(folder, t, "HrdWeight", g);
      if (readTextLines(path, &lines) != TextFileState::Read) continue;
      cache.weightPaths.push_back(std::move(path));
      cache.weights.push_back(readWeightText(lines));
    }
    for (int g : numberedEntries(meshes, "HrdGeo", ".txt")) {
      path = rmanMeshPath(folder, t, "HrdGeo", g);
      if (readTextLines(path, &lines) != TextFileState::Read) continue;
      RManGeometry geometry;
      geometry.mesh = readGeometryText(lines, kLoopCounts | kVertexCounts | kVertexIndices | kPoints | kNormals | kSt);
      if (geometry.mesh.kind == MeshKind::Subdivision) geometry.tags = readSubdivisionTags(geometry.mesh.lines);
      geometry.mesh.lines.clear();
      geometry.mesh.lines.shrink_to_fit();
      if (!rmanGeometryConsistent(geometry)) continue;
      cache.geometryPaths.push_back(std::move(path));
      cache.geometries.push_back(std::move(geometry));
    }
  }
}

SubdivideRequest* convertRequest(const char* text) {
  auto request = std::make_unique<SubdivideRequest>();
  const std::string_view data = text != nullptr ? std::string_view(text) : std::string_view();
  const std::size_t marker = data.find(kRManSessionMarker);
  std::vector<std::string_view> tokens;
  if (marker != std::string_view::npos) tokens = splitBlankTerminated(data, marker);
  if (tokens.size() < 4) return request.release();  // no type or no mesh: nothing to render
  const std::string folder(tokens[1]);
  const int type = truncatedInt(tokens[2]);
  const int mesh = truncatedInt(tokens[3]);
  if (tokens.size() > 4) request->motionBlur = truncatedInt(tokens[4]) == 1;
  if (tokens.size() > 5) request->shutterOpen = static_cast<float>(cLocaleAtof(tokens[5]));
  if (tokens.size() > 6) request->shutterClose = static_cast<float>(cLocaleAtof(tokens[6]));
  if (tokens.size() > 7) {
    PoseSamples pose = splitPoseSamples(
        readPoseValues(std::vector<std::string_view>(tokens.begin() + 7, tokens.end())), request->motionBlur);
    request->pose0 = std::move(pose.pose0);
    request->pose1 = std::move(pose.pose1);
    request->poseCount = pose.poseCount;
  }
  const SessionAssetCache& assets = cacheOfFolder<SessionAssetCache>(folder, loadSessionAssets);
  request->assets = &assets;
  request->mainIndex = findCachedPath(rmanSkeletonPath(folder, type), assets.skeletonPaths);
  request->geometryIndex = findCachedPath(rmanMeshPath(folder, type, "HrdGeo", mesh), assets.geometryPaths);
  request->weightIndex = findCachedPath(rmanMeshPath(folder, type, "HrdWeight", mesh), assets.weightPaths);
  return request.release();
}

char* rmanToken(const char* text) { return const_cast<char*>(text); }

void emitPrimitive(const RManGeometry& g, std::vector<float>& points, std::vector<float>& normals) {
  const MeshGeometry& m = g.mesh;
  std::vector<int> loopCounts = m.loopCounts, vertexCounts = m.vertexCounts, vertexIndices = m.vertexIndices;
  std::vector<float> st = m.st;
  if (m.kind == MeshKind::Polygons) {
    RiPointsGeneralPolygons(g.faceCount, loopCounts.data(), vertexCounts.data(), vertexIndices.data(),
                            rmanToken("vertex point P"), points.data(), rmanToken("facevarying normal N"),
                            normals.data(), rmanToken("facevarying float[2] st"), st.data(), RI_NULL);
    return;
  }
  const SubdivisionTags& t = g.tags;
  std::vector<char*> tags, stringArgs;
  for (const std::string& s : t.tags) tags.push_back(const_cast<char*>(s.c_str()));
  for (const std::string& s : t.stringArgs) stringArgs.push_back(const_cast<char*>(s.c_str()));
  std::vector<int> argCounts = t.argCounts, intArgs = t.intArgs;
  std::vector<float> floatArgs = t.floatArgs;
  const int tagCount = static_cast<int>(tags.size());
  if (t.hierarchical) {
    RiHierarchicalSubdivisionMesh(rmanToken(t.scheme.c_str()), g.faceCount, vertexCounts.data(), vertexIndices.data(),
                                  tagCount, tags.data(), argCounts.data(), intArgs.data(), floatArgs.data(),
                                  stringArgs.data(), rmanToken("vertex point P"), points.data(),
                                  rmanToken("facevarying float[2] st"), st.data(), RI_NULL);
  } else {
    RiSubdivisionMesh(rmanToken(t.scheme.c_str()), g.faceCount, vertexCounts.data(), vertexIndices.data(), tagCount,
                      tags.data(), argCounts.data(), intArgs.data(), floatArgs.data(), rmanToken("vertex point P"),
                      points.data(), rmanToken("facevarying float[2] st"), st.data(), RI_NULL);
  }
}

void subdivideRequest(const SubdivideRequest& r) {
  if (r.assets == nullptr || r.mainIndex < 0 || r.geometryIndex < 0 || r.weightIndex < 0) return;
  const ProcSkeleton& skeleton = r.assets->skeletons[static_cast<std::size_t>(r.mainIndex)];
  const RManGeometry& geometry = r.assets->geometries[static_cast<std::size_t>(r.geometryIndex)];
  const WeightTable& weights = r.assets->weights[static_cast<std::size_t>(r.weightIndex)];
  if (checkBones(skeleton, r.poseCount) != SkinCheck::Passed) return;
  const bool polygons = geometry.mesh.kind == MeshKind::Polygons;
  if (checkMesh(skeleton, weights, geometry.mesh, polygons) != SkinCheck::Passed) return;

  const int samples = r.motionBlur ? 2 : 1;
  std::vector<float> points[2], normals[2];
  for (int s = 0; s < samples; ++s) {
    const std::vector<SkinMatrix> pose = poseMatrices(s == 0 ? r.pose0 : r.pose1, skeleton.boneCount);
    const std::vector<SkinMatrix> blends = blendMatrices(skeleton, pose, weights);
    points[s] = skinPoints(geometry.mesh.points, blends);
    if (polygons) normals[s] = skinNormals(geometry.mesh.normals, geometry.mesh.vertexIndices, blends);
  }
  if (r.motionBlur) RiMotionBegin(2, static_cast<double>(r.shutterOpen), static_cast<double>(r.shutterClose));
  for (int s = 0; s < samples; ++s) emitPrimitive(geometry, points[s], normals[s]);
  if (r.motionBlur) RiMotionEnd();
}

}  // namespace
}  // namespace throng

HRD_RMAN_EXPORT RtPointer ConvertParameters(RtString text) { return throng::convertRequest(text); }

HRD_RMAN_EXPORT RtVoid Subdivide(RtPointer data, RtFloat /*detail*/) {
  if (data != nullptr) throng::subdivideRequest(*static_cast<const throng::SubdivideRequest*>(data));
}

HRD_RMAN_EXPORT RtVoid Free(RtPointer data) { delete static_cast<throng::SubdivideRequest*>(data); }
