/*
 * Carries a pose from text tokens to deformed points and normals. The token values are split into
 * motion samples, and checkBones and checkMesh then compare them with the loaded assets. For each
 * sample, poseMatrices builds the bone matrices, blendMatrices mixes them per vertex, and
 * skinPoints and skinNormals apply the blends. The later steps index without testing, so both
 * checks must pass first.
 */
#include "procedurals/common/Skinning.h"

namespace throng {

std::vector<float> readPoseValues(const std::vector<std::string_view>& tokens) {
  std::vector<float> values;
  values.reserve(tokens.size());
  for (std::string_view token : tokens) {
    // One "*" fills a whole bone, so the value count can exceed the token count that was reserved.
    if (token == "*") values.insert(values.end(), 12, 0.0f);
    else values.push_back(static_cast<float>(cLocaleAtof(token)));
  }
  return values;
}

PoseSamples splitPoseSamples(const std::vector<float>& values, bool motionBlur) {
  PoseSamples samples;
  if (!motionBlur) {
    samples.pose0 = values;
    samples.poseCount = static_cast<int>(values.size());
    return samples;
  }
  // With 48 values each sample gets 24, enough for two bones. For an odd count the extra value in
  // pose1 lies beyond poseCount.
  const std::size_t half = values.size() / 2;
  samples.pose0.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
  samples.pose1.assign(values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
  samples.poseCount = static_cast<int>(half);
  return samples;
}

SkinCheck checkBones(const ProcSkeleton& skeleton, int poseCount) {
  if (skeleton.refused) return SkinCheck::SkeletonRefused;
  // The division truncates, so 24 to 35 values all match two bones, and poseMatrices leaves the
  // surplus unread. A skeleton without a count line holds -1 and fails here.
  if (skeleton.boneCount != poseCount / 12) return SkinCheck::BonesDiffer;
  if (skeleton.boneInverse.size() != static_cast<std::size_t>(skeleton.boneCount)) return SkinCheck::InversesMissing;
  return SkinCheck::Passed;
}

SkinCheck checkMesh(const ProcSkeleton& skeleton, const WeightTable& weights, const MeshGeometry& geometry,
                    bool withNormals) {
  const std::size_t vertices = geometry.points.size() / 3;
  // There is one blend per weight line, so equal counts give every point its blend.
  if (static_cast<std::size_t>(weights.vertexCount) != vertices) return SkinCheck::VerticesDiffer;
  if (geometry.blocks.size() < geometry.blocksNeeded()) return SkinCheck::BlocksMissing;
  for (const std::vector<int>& bones : weights.boneIndices) {
    for (int b : bones) {
      // Bone numbers index the inverses and the pose matrices directly, so a single one outside
      // the skeleton refuses the mesh.
      if (b < 0 || b >= skeleton.boneCount) return SkinCheck::BoneIndexOutside;
    }
  }
  if (withNormals) {
    const std::size_t faceVertices = geometry.normals.size() / 3;
    // Each normal finds its vertex through the index at its own position, so there must be at
    // least as many indices as normals.
    if (geometry.vertexIndices.size() < faceVertices) return SkinCheck::VertexIndexOutside;
    for (std::size_t i = 0; i < faceVertices; ++i) {
      const int v = geometry.vertexIndices[i];
      if (v < 0 || static_cast<std::size_t>(v) >= vertices) return SkinCheck::VertexIndexOutside;
    }
  }
  return SkinCheck::Passed;
}

std::vector<SkinMatrix> poseMatrices(const std::vector<float>& sample, int boneCount) {
  std::vector<SkinMatrix> out;
  out.reserve(static_cast<std::size_t>(boneCount));
  // `sample` must hold at least 12 * boneCount values; bone b starts at 12 * b.
  for (int b = 0; b < boneCount; ++b) out.push_back(matrixFromTwelve(sample.data() + 12 * b));
  return out;
}

SkinMatrix blendMatrix(const ProcSkeleton& skeleton, const std::vector<SkinMatrix>& pose, const WeightTable& weights,
                       int vertex) {
  SkinMatrix blend = SkinMatrix::zero();
  const std::size_t v = static_cast<std::size_t>(vertex);
  for (std::size_t k = 0; k < weights.boneIndices[v].size(); ++k) {
    const std::size_t b = static_cast<std::size_t>(weights.boneIndices[v][k]);
    // Points are row vectors, so the inverse stands on the left and acts first, then the pose. The
    // weights are used as read, and a vertex without pairs keeps the zero matrix.
    blend = SkinMatrix::add(
        blend, SkinMatrix::scale(SkinMatrix::multiply(skeleton.boneInverse[b], pose[b]), weights.weights[v][k]));
  }
  return blend;
}

std::vector<SkinMatrix> blendMatrices(const ProcSkeleton& skeleton, const std::vector<SkinMatrix>& pose,
                                      const WeightTable& weights) {
  std::vector<SkinMatrix> products;
  products.reserve(pose.size());
  // Many vertices share a bone, so forming each product here saves repeating it for every pair.
  for (std::size_t b = 0; b < pose.size(); ++b) products.push_back(SkinMatrix::multiply(skeleton.boneInverse[b], pose[b]));
  std::vector<SkinMatrix> blends;
  blends.reserve(static_cast<std::size_t>(weights.vertexCount));
  for (std::size_t v = 0; v < weights.boneIndices.size(); ++v) {
    SkinMatrix blend = SkinMatrix::zero();
    const std::vector<int>& bones = weights.boneIndices[v];
    const std::vector<float>& w = weights.weights[v];
    for (std::size_t k = 0; k < bones.size(); ++k) {
      const SkinMatrix& product = products[static_cast<std::size_t>(bones[k])];
      // Scales, then adds, in the pair order blendMatrix uses; another order could round
      // differently.
      for (std::size_t e = 0; e < 16; ++e) blend.m[e] = blend.m[e] + product.m[e] * w[k];
    }
    blends.push_back(blend);
  }
  return blends;
}

std::vector<float> skinPoints(const std::vector<float>& points, const std::vector<SkinMatrix>& blends) {
  // Values left over after the last full triple are dropped.
  const std::size_t vertices = points.size() / 3;
  std::vector<float> out(vertices * 3);
  for (std::size_t v = 0; v < vertices; ++v) {
    const std::array<float, 4> p =
        SkinMatrix::transformPoint({points[3 * v], points[3 * v + 1], points[3 * v + 2], 1.0f}, blends[v]);
    out[3 * v] = p[0];
    out[3 * v + 1] = p[1];
    out[3 * v + 2] = p[2];
  }
  return out;
}

std::array<float, 3> skinNormal(const std::array<float, 3>& normal, const SkinMatrix& blend) {
  std::array<float, 3> n;
  // Row 3 is left out because a direction must not be moved by the translation.
  for (int c = 0; c < 3; ++c) {
    float sum = normal[0] * blend.at(0, c);
    sum = sum + normal[1] * blend.at(1, c);
    sum = sum + normal[2] * blend.at(2, c);
    n[static_cast<std::size_t>(c)] = sum;
  }
  return normaliseVector(n);
}

std::vector<float> skinNormals(const std::vector<float>& normals, const std::vector<int>& vertexIndices,
                               const std::vector<SkinMatrix>& blends) {
  const std::size_t count = normals.size() / 3;
  std::vector<float> out(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    // Normals belong to face corners, not vertices: with indices 0, 1, 2, 2 the third and fourth
    // normals both use blend 2.
    const std::array<float, 3> n = skinNormal({normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]},
                                              blends[static_cast<std::size_t>(vertexIndices[i])]);
    out[3 * i] = n[0];
    out[3 * i + 1] = n[1];
    out[3 * i + 2] = n[2];
  }
  return out;
}

}  // namespace throng
