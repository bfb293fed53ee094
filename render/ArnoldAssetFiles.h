#pragma once
/// The asset files of the Arnold export, host-free: what each binary file holds and its text twin.
/// The Arnold procedural reads the binaries; the texts are for people and tools.
///
/// Tree below the asset root (outARFd + "/" + outARNm + "/ProcPrimAssets/"), t the agent type's
/// `tempTypeId`, j the geometry index:
///   "HrdAgentType" + t + "/HrdAgentMain" (+ ".txt")                 skeleton
///   "HrdAgentType" + t + "/HrdGeoFiles/HrdGeo" + j (+ ".txt")        polygons, normals, uvs
///   "HrdAgentType" + t + "/HrdGeoFiles/HrdWeight" + j (+ ".txt")     skin weights
///
/// Binaries are plain runs of 32-bit little-endian floats (no header). Integers are stored as
/// floats; counts and indices that readers truncate get 0.1 added (in single precision) where the
/// layouts below say so.
///
/// - HrdAgentMain: n + 0.1, then per bone the twelve values of its inverse rest world matrix
///   (rows 0 to 3, columns 0 to 2). 4 + 48n bytes.
/// - HrdWeight: V + 0.1, then per vertex m + 0.1 and m pairs (bone index as is, weight). Every
///   vertex of the mesh has a record: a vertex whose weights could not be read, and every vertex
///   of an unskinned mesh, gets the record 0.1 alone, so that records stay one per vertex.
/// - HrdGeo: seven sections, each its plain count and its values: nsides (vertex count + 0.1 per
///   polygon), vidxs, nidxs, uvidxs (face-vertex indices + 0.1), vlist and nlist (x, y, z each),
///   uvlist (u, v each).
///
/// Texts: numbers are "%f" cut after the sixth decimal (so "%f" itself), each followed by a blank.

#include "render/AssetText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace throng {

std::string arnoldTypeFolder(const std::string& assetRoot, int agentType);
/// The binary file's path; the text twin's is the same + ".txt".
std::string arnoldAgentMainPath(const std::string& assetRoot, int agentType);
std::string arnoldGeometryPath(const std::string& assetRoot, int agentType, int geometryIndex);
std::string arnoldWeightPath(const std::string& assetRoot, int agentType, int geometryIndex);

/// The skeleton: the bone tree lines (blanks for depth, then the name) and the twelve inverse
/// values per bone.
struct ArnoldSkeleton {
  std::vector<std::string> treeLines;
  std::vector<double> inverseRows;  ///< 12 per bone
};
std::vector<float> agentMainBinary(const ArnoldSkeleton& skeleton);
/// The whole file, its final empty line included.
std::string agentMainText(const ArnoldSkeleton& skeleton);

/// The weights of one mesh, per vertex in vertex order: its written influences (bone-list index
/// and weight; render/AssetText.h keeps those of at least kMinimumSkinWeight).
struct ArnoldWeights {
  std::vector<int> counts;                 ///< written influences per vertex
  std::vector<SkinInfluence> influences;   ///< every vertex's, one after another
};
/// `vertexCount` vertices without influence: the weights of an unskinned mesh.
ArnoldWeights unskinnedWeights(int vertexCount);
std::vector<float> weightBinary(const ArnoldWeights& weights);
/// "Weight List:", one line per vertex (bone, weight, ... each followed by a blank), then an empty
/// line.
std::string weightText(const ArnoldWeights& weights);

/// What the geometry file holds of a mesh, read from the host in its order.
struct ArnoldMesh {
  std::vector<int> polygonCounts;   ///< vertices per polygon
  std::vector<int> vertexIndices;   ///< per face-vertex
  std::vector<int> normalIndices;   ///< per face-vertex
  std::vector<int> uvIndices;       ///< per face-vertex
  std::vector<double> points;       ///< x, y, z per vertex (object space)
  std::vector<float> normals;       ///< x, y, z per normal
  std::vector<float> uvs;           ///< u, v per uv of the current uv set
};
std::vector<float> geometryBinary(const ArnoldMesh& mesh);
/// The seven sections' text. A line end follows every 41st value of sections 1 to 4, every 21st
/// vertex or normal, every 31st uv; sections 1 to 6 end with one more line end; the uvlist ends
/// with its last value's blank.
std::string geometryText(const ArnoldMesh& mesh);

/// The floats as little-endian bytes.
std::string littleEndianBytes(const std::vector<float>& values);

}  // namespace throng
