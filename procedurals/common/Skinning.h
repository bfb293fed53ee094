#pragma once
/// One agent render mesh skinned for a request's pose: the pose values, their split into one or
/// two motion samples, the checks that decide whether a request can be served, and the skinned
/// positions and normals. Everything here is a pure function of its arguments.

#include "procedurals/common/AssetReaders.h"

#include <string_view>
#include <vector>

namespace throng {

/// The pose values of the tokens: "*" stands for twelve zeros, any other token gives one value.
std::vector<float> readPoseValues(const std::vector<std::string_view>& tokens);

struct PoseSamples {
  std::vector<float> pose0;
  std::vector<float> pose1;  ///< empty without motion blur
  int poseCount = 0;         ///< values per sample
};
/// Without motion blur all values are sample 0; with it the first half (n / 2, truncated) is
/// sample 0 and the rest sample 1 (one value more for an odd n).
PoseSamples splitPoseSamples(const std::vector<float>& values, bool motionBlur);

/// Why a request cannot be served, in the order the checks run.
enum class SkinCheck {
  Passed,
  SkeletonRefused,      ///< the count line reads below 2
  BonesDiffer,          ///< the bone count is not the pose's values per sample / 12
  InversesMissing,      ///< the skeleton text holds fewer inverse matrices than bones
  VerticesDiffer,       ///< the weight table lists another number of vertices than P holds
  BlocksMissing,        ///< the geometry has fewer blocks than its kind lays out for P (and N)
  BoneIndexOutside,     ///< a weight names a bone outside the skeleton
  VertexIndexOutside,   ///< a normal's vertex index lies outside the points (or is missing)
};

/// Checks 1 and 2: the skeleton and its bones against the pose's values per sample.
SkinCheck checkBones(const ProcSkeleton& skeleton, int poseCount);
/// Check 3 and what the data must hold so that skinning reads nothing outside it: the vertices of
/// the weights against P, the geometry's blocks, every weight's bone and (with normals) every
/// normal's vertex index.
SkinCheck checkMesh(const ProcSkeleton& skeleton, const WeightTable& weights, const MeshGeometry& geometry,
                    bool withNormals);

/// One matrix per bone from a sample's values (12 per bone).
std::vector<SkinMatrix> poseMatrices(const std::vector<float>& sample, int boneCount);
/// The blend of vertex v: the sum over its pairs, in order, of (inverse of b times pose of b) times w.
SkinMatrix blendMatrix(const ProcSkeleton& skeleton, const std::vector<SkinMatrix>& pose, const WeightTable& weights,
                       int vertex);
/// The blend of every vertex, with each bone's inverse-times-pose product formed once (the same
/// bits as blendMatrix).
std::vector<SkinMatrix> blendMatrices(const ProcSkeleton& skeleton, const std::vector<SkinMatrix>& pose,
                                      const WeightTable& weights);

/// Skinned P: every vertex (x, y, z, 1) times its blend; three values per vertex.
std::vector<float> skinPoints(const std::vector<float>& points, const std::vector<SkinMatrix>& blends);
/// One normal through the upper 3 by 3 of a blend, normalised.
std::array<float, 3> skinNormal(const std::array<float, 3>& normal, const SkinMatrix& blend);
/// Skinned N: every face-vertex's normal times the upper 3 by 3 of its vertex's blend, normalised.
std::vector<float> skinNormals(const std::vector<float>& normals, const std::vector<int>& vertexIndices,
                               const std::vector<SkinMatrix>& blends);

}  // namespace throng
