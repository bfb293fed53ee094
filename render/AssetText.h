#pragma once
/// The text asset files of an agent type that the render-time procedurals read, host-free: where
/// they lie, and their text.
///
/// Tree (every path starts with the asset root, which ends in "/"):
///   root + "HrdAgentType" + t + "/HrdAgentMain.txt"                 skeleton
///   root + "HrdAgentType" + t + "/HrdGeoFiles/HrdWeight" + j + ".txt"  skin weights of mesh j
///   root + "HrdAgentType" + t + "/HrdGeoFiles/HrdGeo" + j + ".txt"     RIB of mesh j
///
/// Skeleton: "Bone Number:", the count, an empty line, "Bone Tree:", one line per bone (as many
/// blanks as its depth, then its name), an empty line, "Bone Inverse Matrices:", one line per
/// bone of twelve numbers (rows 0 to 3, columns 0 to 2 of the inverse of its rest world matrix)
/// each followed by a blank. Weights: "Weight List:", then one line per vertex of pairs
/// (bone index, weight), each number followed by a blank. Numbers are "%f" cut after the fifth
/// decimal. Lines end with "\n", and a file ends with one (its text is written, then a line end).

#include <string>
#include <vector>

namespace throng {

/// Weights below this (compared in double precision) are left out of a vertex's line.
constexpr double kMinimumSkinWeight = 0.00001;

std::string agentTypeFolder(const std::string& assetRoot, int agentType);
std::string skeletonFilePath(const std::string& assetRoot, int agentType);
std::string weightFilePath(const std::string& assetRoot, int agentType, int geometryIndex);
std::string geometryFilePath(const std::string& assetRoot, int agentType, int geometryIndex);

/// A bone's line of the tree: `depth` blanks (none for 0 or less), then its name.
std::string boneTreeLine(int depth, const std::string& name);

/// The skeleton file's text, without its final line end: `treeLines` one per bone, `inverseRows`
/// twelve values per bone (rows 0 to 3, columns 0 to 2), in the same bone order.
std::string skeletonText(const std::vector<std::string>& treeLines, const std::vector<double>& inverseRows);

/// One kept influence of a vertex: a bone-list index and its weight narrowed to a float.
struct SkinInfluence {
  int bone;
  float weight;
};

/// Appends to `kept`, in influence order, each influence k that is a bone (`boneOfInfluence[k]`
/// not below 0) and whose weight `weights[k]` is at least kMinimumSkinWeight. Weights are neither
/// sorted nor renormalised.
void keepSkinInfluences(const double* weights, const int* boneOfInfluence, int influenceCount,
                        std::vector<SkinInfluence>* kept);

/// A vertex's weight line: bone index and weight (5 decimals) of each influence, each followed by a
/// blank. A vertex without influences is written "0 0.00000 " (bone 0 at no weight) so that it
/// keeps its line and the readers count every vertex.
std::string vertexWeightLine(const SkinInfluence* influences, std::size_t count);

/// The weight file's text, without its final line end.
std::string weightFileText(const std::vector<std::string>& vertexLines);

}  // namespace throng
