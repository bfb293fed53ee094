#include "core/ClothBinding.h"

#include "core/ClothInfluences.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"

#include <maya/MFn.h>

namespace throng {
namespace {

// Element `index` of a numeric array attribute; 0 when the attribute is missing.
double elementValue(const MPlug& array, unsigned index) {
  return array.isNull() ? 0.0 : array.elementByLogicalIndex(index).asDouble();
}

// The child array of element `index` of an array of compounds (boneIdsArray, weightsArray).
MPlug childArray(const MPlug& compounds, unsigned index) {
  return compounds.isNull() ? MPlug() : compounds.elementByLogicalIndex(index).child(0);
}

}  // namespace

ClothBinding readClothBinding(const MObject& clothNode) {
  ClothBinding binding;
  const MPlug attachPoints = namedPlug(clothNode, "attachPoints");
  const MPlug influenceCounts = namedPlug(clothNode, "nbInfList");
  const MPlug points = namedPlug(clothNode, "points");
  const MPlug boneIds = namedPlug(clothNode, "boneIdsArray");
  const MPlug weights = namedPlug(clothNode, "weightsArray");
  const MPlug preMatrices = namedPlug(clothNode, "binePreMats");

  binding.matrixCount = plugShort(clothNode, "nbMatrice");
  for (int k = 0; k < binding.matrixCount; ++k) {
    MMatrix m;
    for (unsigned row = 0; row < 4; ++row) {
      for (unsigned column = 0; column < 3; ++column) {
        m(row, column) = static_cast<float>(elementValue(preMatrices, 12u * static_cast<unsigned>(k) + 3 * row + column));
      }
    }
    binding.preMatrices.append(m);
  }

  const int count = plugInt(clothNode, "nbPoints");
  for (unsigned i = 0; count > 0 && i < static_cast<unsigned>(count); ++i) {
    binding.attachPoints.push_back(static_cast<int32_t>(elementValue(attachPoints, i)));
    binding.bindPoints.append(MPoint(static_cast<float>(elementValue(points, 3 * i)),
                                     static_cast<float>(elementValue(points, 3 * i + 1)),
                                     static_cast<float>(elementValue(points, 3 * i + 2))));
    const int influences = static_cast<int>(elementValue(influenceCounts, i));
    const MPlug ids = childArray(boneIds, i);
    const MPlug values = childArray(weights, i);
    std::vector<int32_t> pointIds;
    std::vector<float> pointWeights;
    for (unsigned k = 0; influences > 0 && k < static_cast<unsigned>(influences); ++k) {
      pointIds.push_back(static_cast<int32_t>(elementValue(ids, k)));
      pointWeights.push_back(static_cast<float>(elementValue(values, k)));
    }
    keepBoneInfluences(binding.matrixCount, &pointIds, &pointWeights);
    binding.influenceCounts.push_back(static_cast<int32_t>(pointIds.size()));
    binding.boneIds.push_back(std::move(pointIds));
    binding.weights.push_back(std::move(pointWeights));
  }
  return binding;
}

MPoint skinnedAttachPoint(const ClothBinding& binding, unsigned point, const MMatrixArray& boneWorld) {
  if (point >= binding.bindPoints.length() || point >= binding.boneIds.size() || point >= binding.weights.size())
    return MPoint(0.0, 0.0, 0.0);
  MMatrix sum;
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 4; ++c) sum(r, c) = 0.0;
  }
  const std::vector<int32_t>& ids = binding.boneIds[point];
  const std::vector<float>& weights = binding.weights[point];
  for (size_t k = 0; k < ids.size() && k < weights.size(); ++k) {
    const int32_t bone = ids[k];
    if (bone < 0 || static_cast<unsigned>(bone) >= binding.preMatrices.length() ||
        static_cast<unsigned>(bone) >= boneWorld.length())
      continue;
    const MMatrix m = binding.preMatrices[static_cast<unsigned>(bone)] * boneWorld[static_cast<unsigned>(bone)];
    for (unsigned r = 0; r < 4; ++r) {
      for (unsigned c = 0; c < 4; ++c) sum(r, c) += weights[k] * m(r, c);
    }
  }
  // Weights that do not sum to 1 scale the point; the position is taken as it comes, not divided.
  const MPoint skinned = binding.bindPoints[point] * sum;
  return MPoint(skinned.x, skinned.y, skinned.z);
}

MObject clothMeshOf(const MObject& clothNode) {
  MObjectArray upstream;
  collectUpstreamNodes(clothNode, &upstream);
  return upstream.length() > 1 && upstream[1].hasFn(MFn::kMesh) ? upstream[1] : MObject();
}

void collectAgentTypeCloth(const MObject& agentGroup, MObjectArray* clothNodes, MObjectArray* meshes) {
  clothNodes->clear();
  meshes->clear();
  if (agentGroup.isNull()) return;
  MObjectArray upstream;
  collectUpstreamNodes(agentGroup, &upstream);
  MObjectArray found;
  for (unsigned i = 0; i < upstream.length(); ++i) {
    if (!hasTypeId(upstream[i], kHrdClothTypeId)) continue;
    const MObject mesh = clothMeshOf(upstream[i]);
    if (mesh.isNull()) continue;
    found.append(upstream[i]);
    bool known = false;
    for (unsigned k = 0; k < meshes->length() && !known; ++k) known = (*meshes)[k] == mesh;
    if (!known) meshes->append(mesh);
  }
  for (unsigned i = 0; i < meshes->length() && i < found.length(); ++i) clothNodes->append(found[i]);
}

}  // namespace throng
