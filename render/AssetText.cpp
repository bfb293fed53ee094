/*
 * Composes the paths and the text of an agent type's asset files. Each path is built on
 * agentTypeFolder, which puts nothing between the root and the folder name. For skin weights,
 * keepSkinInfluences filters a vertex's influences, vertexWeightLine turns the kept ones into a
 * line, and weightFileText joins the lines in vertex order.
 */
#include "render/AssetText.h"

#include "core/Text.h"

namespace throng {

std::string agentTypeFolder(const std::string& assetRoot, int agentType) {
  return assetRoot + "HrdAgentType" + std::to_string(agentType) + "/";
}

std::string skeletonFilePath(const std::string& assetRoot, int agentType) {
  return agentTypeFolder(assetRoot, agentType) + "HrdAgentMain.txt";
}

std::string weightFilePath(const std::string& assetRoot, int agentType, int geometryIndex) {
  return agentTypeFolder(assetRoot, agentType) + "HrdGeoFiles/HrdWeight" + std::to_string(geometryIndex) + ".txt";
}

std::string geometryFilePath(const std::string& assetRoot, int agentType, int geometryIndex) {
  return agentTypeFolder(assetRoot, agentType) + "HrdGeoFiles/HrdGeo" + std::to_string(geometryIndex) + ".txt";
}

std::string boneTreeLine(int depth, const std::string& name) {
  // The sign is tested before the cast, because a negative depth turned into size_t would ask for
  // a huge string.
  return std::string(depth > 0 ? static_cast<std::size_t>(depth) : 0u, ' ') + name;
}

std::string skeletonText(const std::vector<std::string>& treeLines, const std::vector<double>& inverseRows) {
  std::string out = "Bone Number:\n" + std::to_string(treeLines.size()) + "\n\nBone Tree:\n";
  for (const std::string& line : treeLines) out += line + "\n";
  out += "\nBone Inverse Matrices:";
  for (std::size_t i = 0; i < inverseRows.size(); ++i) {
    // The break comes before each group of twelve: value 0 ends the heading line, value 12 starts
    // the second bone's row.
    if (i % 12 == 0) out += '\n';
    out += text::doubleToFixed(inverseRows[i], 5);
    out += ' ';
  }
  return out;
}

void keepSkinInfluences(const double* weights, const int* boneOfInfluence, int influenceCount,
                        std::vector<SkinInfluence>* kept) {
  for (int k = 0; k < influenceCount; ++k) {
    // With bones 2, 5, -1 and weights 0.7, 0.000004, 0.3, just the pair (2, 0.7) is kept.
    if (boneOfInfluence[k] >= 0 && weights[k] >= kMinimumSkinWeight)
      kept->push_back({boneOfInfluence[k], static_cast<float>(weights[k])});
  }
}

std::string vertexWeightLine(const SkinInfluence* influences, std::size_t count) {
  if (count == 0) return "0 0.00000 ";
  std::string line;
  for (std::size_t i = 0; i < count; ++i) {
    line += std::to_string(influences[i].bone);
    line += ' ';
    line += text::floatToFixed(influences[i].weight, 5);
    line += ' ';
  }
  return line;
}

std::string weightFileText(const std::vector<std::string>& vertexLines) {
  std::string out = "Weight List:";
  for (const std::string& line : vertexLines) {
    out += '\n';
    out += line;
  }
  return out;
}

}  // namespace throng
