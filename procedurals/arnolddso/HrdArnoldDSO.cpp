// HrdArnoldDSO: the Arnold procedural. For each procedural node of a scene file the renderer calls
// ProcLoader once per library, then Init, NumNodes, GetNode and Cleanup; GetNode answers one
// polymesh named "geom" + G_ppID holding the skinned render mesh of one agent, with two motion
// keys of positions and normals under motion blur.
//
// The binary asset files of a folder (skeleton, geometry and weights of every agent type) are read
// once per process, the first time a node names that folder, under `loaderLock`; every count and
// index in them is checked then, so that a file cut short or holding nonsense is left out and
// only the nodes that name it get no node. No lock spans callbacks: expansions run in parallel,
// since skinning reads immutable data and works on its own arrays.
//
// The library writes no files and prints nothing.
#include "procedurals/common/AssetFolders.h"
#include "procedurals/common/Skinning.h"

#include <ai.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace throng {
namespace {

/// A node's parameters, copied from the node by Init.
struct ProcParams {
  std::string assetsPath;
  int agentType = 0;
  int ppId = 0;
  int geoId = 0;
  int polySubd = 0;  // not used: the node built is always a polygon mesh
  int motionBlur = 0;
  float shutter = 0.0f;  // not used: no motion times are set on the node
  std::string poseData;
};

/// One render mesh's geometry twin, decoded and checked.
struct ArnoldGeometry {
  std::vector<unsigned> nsides, vidxs, nidxs, uvidxs;
  std::vector<float> vlist, nlist, uvlist;
};

/// One render mesh: its geometry and weights (the weights' vertex count equals the geometry's).
struct ArnoldMesh {
  ArnoldGeometry geometry;
  WeightTable weights;
};

/// Every twin of one folder text, decoded once and only read afterwards.
struct BinaryAssetCache {
  std::map<int, ProcSkeleton> skeletons;
  std::map<std::pair<int, int>, ArnoldMesh> meshes;
};

/// The whole file as 32-bit floats; false when it does not open or its size is not a whole
/// number of floats.
bool readFloatTwin(const std::string& path, std::vector<float>* values) {
  values->clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<char> bytes;
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed || bytes.size() % 4 != 0) return false;
  values->resize(bytes.size() / 4);
  if (!bytes.empty()) std::memcpy(values->data(), bytes.data(), bytes.size());
  return true;
}

/// Reads values of a twin in order; every read is checked against the twin's length.
class TwinCursor {
 public:
  explicit TwinCursor(const std::vector<float>& values) : values_(values) {}
  bool read(float* out) {
    if (pos_ >= values_.size()) return false;
    *out = values_[pos_++];
    return true;
  }
  /// A stored count or index, truncated toward zero; false for a negative, non-finite or huge
  /// value (above `limit`).
  bool readIndex(double add, std::size_t limit, std::size_t* out) {
    float v;
    if (!read(&v)) return false;
    const double d = static_cast<double>(v) + add;
    if (!(d >= 0.0) || d >= static_cast<double>(limit) + 1.0 || !std::isfinite(d)) return false;
    *out = static_cast<std::size_t>(d);
    return *out <= limit;
  }
  std::size_t left() const { return values_.size() - pos_; }

 private:
  const std::vector<float>& values_;
  std::size_t pos_ = 0;
};

/// The skeleton twin: bone count B (stored as B + 0.1, plus 0.1 in single precision) and B
/// inverse matrices.
bool decodeSkeletonTwin(const std::vector<float>& values, ProcSkeleton* skeleton) {
  if (values.empty()) return false;
  const float stored = values[0] + 0.1f;
  if (!(stored >= 1.0f) || !(stored < 1.0e7f)) return false;
  const std::size_t bones = static_cast<std::size_t>(stored);
  if (values.size() < 1 + 12 * bones) return false;
  skeleton->boneCount = static_cast<int>(bones);
  skeleton->boneInverse.clear();
  for (std::size_t b = 0; b < bones; ++b) skeleton->boneInverse.push_back(matrixFromTwelve(values.data() + 1 + 12 * b));
  return true;
}

/// The weight twin: V (first value + 0.01, widened to double), then per vertex n and n pairs.
bool decodeWeightTwin(const std::vector<float>& values, WeightTable* table) {
  TwinCursor in(values);
  std::size_t vertices;
  if (!in.readIndex(0.01, values.size(), &vertices)) return false;
  table->vertexCount = static_cast<int>(vertices);
  for (std::size_t v = 0; v < vertices; ++v) {
    std::size_t pairs;
    if (!in.readIndex(0.0, in.left() / 2, &pairs)) return false;
    std::vector<int> bones(pairs);
    std::vector<float> weights(pairs);
    for (std::size_t p = 0; p < pairs; ++p) {
      std::size_t bone;
      if (!in.readIndex(0.0, 0x7fffffff, &bone) || !in.read(&weights[p])) return false;
      bones[p] = static_cast<int>(bone);
    }
    table->influenceCounts.push_back(static_cast<int>(pairs));
    table->boneIndices.push_back(std::move(bones));
    table->weights.push_back(std::move(weights));
  }
  return true;
}

/// The geometry twin's seven sections, with every index inside its list and the face-vertex
/// sections as long as the polygons' sides add up to.
bool decodeGeometryTwin(const std::vector<float>& values, ArnoldGeometry* g) {
  TwinCursor in(values);
  std::vector<unsigned>* indexSections[] = {&g->nsides, &g->vidxs, &g->nidxs, &g->uvidxs};
  for (std::vector<unsigned>* section : indexSections) {
    std::size_t count;
    if (!in.readIndex(0.0, in.left(), &count)) return false;
    section->resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t value;
      if (!in.readIndex(0.0, 0x7fffffff, &value)) return false;
      (*section)[i] = static_cast<unsigned>(value);
    }
  }
  const std::pair<std::vector<float>*, std::size_t> floatSections[] = {{&g->vlist, 3}, {&g->nlist, 3}, {&g->uvlist, 2}};
  for (const auto& [section, width] : floatSections) {
    std::size_t count;
    if (!in.readIndex(0.0, in.left() / width, &count)) return false;
    section->resize(count * width);
    for (std::size_t i = 0; i < count * width; ++i) in.read(&(*section)[i]);
  }
  std::size_t sides = 0;
  for (unsigned n : g->nsides) sides += n;
  const std::size_t faceVertices = g->vidxs.size();
  if (sides != faceVertices || g->nidxs.size() != faceVertices || g->uvidxs.size() != faceVertices) return false;
  auto inside = [](const std::vector<unsigned>& indices, std::size_t limit) {
    return std::all_of(indices.begin(), indices.end(), [limit](unsigned i) { return i < limit; });
  };
  return inside(g->vidxs, g->vlist.size() / 3) && inside(g->nidxs, g->nlist.size() / 3) &&
         inside(g->uvidxs, g->uvlist.size() / 2);
}

std::string arnoldTypeFolderOf(const std::string& folder, int type) {
  return folder + "/HrdAgentType" + std::to_string(type);
}

/// Reads every agent type's twins under the folder. A twin that is missing or does not decode is
/// left out, with the mesh it belongs to; the other types and meshes still load.
void loadBinaryAssets(const std::string& folder, BinaryAssetCache& cache) {
  const std::filesystem::path root(folder.empty() ? std::string("/") : folder);
  std::vector<float> values, weightValues;
  for (int t : numberedEntries(root, "HrdAgentType", "")) {
    const std::string typeFolder = arnoldTypeFolderOf(folder, t);
    ProcSkeleton skeleton;
    if (!readFloatTwin(typeFolder + "/HrdAgentMain", &values) || !decodeSkeletonTwin(values, &skeleton)) continue;
    for (int g : numberedEntries(std::filesystem::path(typeFolder) / "HrdGeoFiles", "HrdGeo", "")) {
      const std::string meshes = typeFolder + "/HrdGeoFiles/";
      ArnoldMesh mesh;
      if (!readFloatTwin(meshes + "HrdGeo" + std::to_string(g), &values) ||
          !readFloatTwin(meshes + "HrdWeight" + std::to_string(g), &weightValues) ||
          !decodeGeometryTwin(values, &mesh.geometry) || !decodeWeightTwin(weightValues, &mesh.weights)) {
        continue;
      }
      if (static_cast<std::size_t>(mesh.weights.vertexCount) != mesh.geometry.vlist.size() / 3) continue;
      bool bonesInside = true;
      for (const std::vector<int>& bones : mesh.weights.boneIndices) {
        for (int b : bones) bonesInside = bonesInside && b < skeleton.boneCount;
      }
      if (!bonesInside) continue;
      cache.meshes.emplace(std::make_pair(t, g), std::move(mesh));
    }
    cache.skeletons.emplace(t, std::move(skeleton));
  }
}

const char* const kArnoldSourceFile = "HrdArnoldDSO.cpp";

AtArray* uintArray(const std::vector<unsigned>& values) {
  AtArray* array = AiArrayAllocate(static_cast<AtUInt32>(values.size()), 1, AI_TYPE_UINT);
  for (std::size_t i = 0; i < values.size(); ++i)
    AiArraySetUIntFunc(array, static_cast<AtUInt32>(i), values[i], kArnoldSourceFile, __LINE__);
  return array;
}

/// Key k of the array holds sample k's triples.
AtArray* tripleArray(const std::vector<float>* samples, int keys, AtByte type) {
  const std::size_t count = samples[0].size() / 3;
  AtArray* array = AiArrayAllocate(static_cast<AtUInt32>(count), static_cast<AtByte>(keys), type);
  for (int k = 0; k < keys; ++k) {
    const std::vector<float>& s = samples[k];
    for (std::size_t i = 0; i < count; ++i) {
      const AtPoint p{s[3 * i], s[3 * i + 1], s[3 * i + 2]};
      const AtUInt32 at = static_cast<AtUInt32>(static_cast<std::size_t>(k) * count + i);
      if (type == AI_TYPE_POINT) AiArraySetPntFunc(array, at, p, kArnoldSourceFile, __LINE__);
      else AiArraySetVecFunc(array, at, p, kArnoldSourceFile, __LINE__);
    }
  }
  return array;
}

AtNode* buildNode(const ProcParams& params) {
  const BinaryAssetCache& assets = cacheOfFolder<BinaryAssetCache>(params.assetsPath, loadBinaryAssets);
  const auto skeletonAt = assets.skeletons.find(params.agentType);
  const auto meshAt = assets.meshes.find({params.agentType, params.geoId});
  if (skeletonAt == assets.skeletons.end() || meshAt == assets.meshes.end()) return nullptr;
  const ProcSkeleton& skeleton = skeletonAt->second;
  const ArnoldGeometry& geometry = meshAt->second.geometry;
  const WeightTable& weights = meshAt->second.weights;

  const bool motionBlur = params.motionBlur == 1;
  const PoseSamples pose = splitPoseSamples(readPoseValues(splitBlankTerminated(params.poseData, 0)), motionBlur);
  const std::size_t needed = 12 * static_cast<std::size_t>(skeleton.boneCount);
  if (pose.pose0.size() < needed || (motionBlur && pose.pose1.size() < needed)) return nullptr;

  const int keys = motionBlur ? 2 : 1;
  std::vector<float> points[2], normals[2];
  for (int s = 0; s < keys; ++s) {
    const std::vector<SkinMatrix> blends =
        blendMatrices(skeleton, poseMatrices(s == 0 ? pose.pose0 : pose.pose1, skeleton.boneCount), weights);
    points[s] = skinPoints(geometry.vlist, blends);
    // Each normal that a face-vertex points at takes that vertex's blend; the last such
    // face-vertex wins, and a normal that none points at stays as read.
    normals[s] = geometry.nlist;
    for (std::size_t k = 0; k < geometry.nidxs.size(); ++k) {
      const std::size_t n = geometry.nidxs[k];
      const std::array<float, 3> skinned =
          skinNormal({geometry.nlist[3 * n], geometry.nlist[3 * n + 1], geometry.nlist[3 * n + 2]},
                     blends[geometry.vidxs[k]]);
      std::copy(skinned.begin(), skinned.end(), normals[s].begin() + static_cast<std::ptrdiff_t>(3 * n));
    }
  }

  AtArray* uvlist = AiArrayAllocate(static_cast<AtUInt32>(geometry.uvlist.size() / 2), 1, AI_TYPE_POINT2);
  for (std::size_t i = 0; i < geometry.uvlist.size() / 2; ++i) {
    AiArraySetPnt2Func(uvlist, static_cast<AtUInt32>(i), AtPoint2{geometry.uvlist[2 * i], geometry.uvlist[2 * i + 1]},
                       kArnoldSourceFile, __LINE__);
  }
  AtNode* node = AiNode("polymesh");
  AiNodeSetStr(node, "name", ("geom" + std::to_string(params.ppId)).c_str());
  AiNodeSetArray(node, "nsides", uintArray(geometry.nsides));
  AiNodeSetArray(node, "vidxs", uintArray(geometry.vidxs));
  AiNodeSetArray(node, "nidxs", uintArray(geometry.nidxs));
  AiNodeSetArray(node, "uvidxs", uintArray(geometry.uvidxs));
  AiNodeSetArray(node, "vlist", tripleArray(points, keys, AI_TYPE_POINT));
  AiNodeSetArray(node, "nlist", tripleArray(normals, keys, AI_TYPE_VECTOR));
  AiNodeSetArray(node, "uvlist", uvlist);
  AiNodeSetBool(node, "smoothing", true);
  return node;
}

std::string nodeText(const AtNode* node, const char* param) {
  const char* text = AiNodeGetStr(node, param);
  return text != nullptr ? std::string(text) : std::string();
}

int procInit(AtNode* node, void** userData) {
  auto params = std::make_unique<ProcParams>();
  params->assetsPath = nodeText(node, "G_assetsPath");
  params->agentType = AiNodeGetInt(node, "G_agentID");
  params->ppId = AiNodeGetInt(node, "G_ppID");
  params->geoId = AiNodeGetInt(node, "G_geoID");
  params->polySubd = AiNodeGetInt(node, "G_poly0_subd1");
  params->motionBlur = AiNodeGetInt(node, "G_motionBlur");
  params->shutter = AiNodeGetFlt(node, "G_motionShutter");
  params->poseData = nodeText(node, "G_poseData");
  *userData = params.release();
  return 1;
}

int procCleanup(void* userData) {
  delete static_cast<ProcParams*>(userData);
  return 1;
}

int procNumNodes(void* /*userData*/) { return 1; }

AtNode* procGetNode(void* userData, int /*index*/) {
  if (userData == nullptr) return nullptr;
  return buildNode(*static_cast<const ProcParams*>(userData));
}

}  // namespace
}  // namespace throng

AI_EXPORT_LIB int ProcLoader(AtProcVtable* vtable) {
  vtable->Init = throng::procInit;
  vtable->Cleanup = throng::procCleanup;
  vtable->NumNodes = throng::procNumNodes;
  vtable->GetNode = throng::procGetNode;
  std::strncpy(vtable->version, "4.0.15.1", AI_MAXSIZE_VERSION - 1);
  vtable->version[AI_MAXSIZE_VERSION - 1] = '\0';
  return 1;
}
