/*
 * Builds the paths and the contents of the skeleton, weight and geometry files in memory, without
 * touching the disk. Each data struct goes through a pair of functions, one giving a run of floats
 * and one the readable text, and littleEndianBytes turns the float run into the bytes to store.
 * The runs carry no names or offsets: a reader finds a value only through the counts in front of
 * it, so the order of the appends is the file format. No state is shared, and the functions can be
 * called in any order.
 */
#include "render/ArnoldAssetFiles.h"

#include "core/Text.h"

#include <cstddef>
#include <cstring>

namespace throng {

namespace {

// Counts and indices that readers truncate: the integer plus 0.1, added in single precision.
float arnoldTruncatable(int value) { return static_cast<float>(value) + 0.1f; }

// The leading count stays whole and only the values get the tenth: the polygon counts {3, 4}
// become 2, 3.1, 4.1. The tenth lets a value that came back slightly low still truncate to the
// right integer. From 2097152 on it is rounded away, floats there being at least 0.25 apart.
void appendArnoldSection(std::vector<float>* out, const std::vector<int>& values, bool addTenth) {
  out->push_back(static_cast<float>(values.size()));
  for (int v : values) out->push_back(addTenth ? arnoldTruncatable(v) : static_cast<float>(v));
}

// The section text: its name line, then the values, `perLine` values (of `group` numbers each) a
// line, a blank after each number.
template <typename Value, typename Format>
void appendArnoldSectionText(std::string* out, const char* name, const std::vector<Value>& values, std::size_t group,
                             std::size_t perLine, bool closingLineEnd, Format format) {
  *out += name;
  *out += "\n";
  std::size_t onLine = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    *out += format(values[i]);
    *out += ' ';
    // Only complete groups count towards a line, so a vertex is not split: 21 vertices put 63
    // numbers on one line.
    if ((i + 1) % group != 0) continue;
    if (++onLine == perLine) {
      *out += '\n';
      onLine = 0;
    }
  }
  // Added whether or not the last line is full: 41 indices end with an empty line, while 42 just
  // end their second line.
  if (closingLineEnd) *out += '\n';
}

std::string arnoldIntText(int v) { return text::intToString(v); }
std::string arnoldDoubleText(double v) { return text::doubleToFixed(v, 6); }
std::string arnoldFloatText(float v) { return text::floatToFixed(v, 6); }

}  // namespace

// `assetRoot` must already end with "/", as nothing is put between the two: "a/" and type 3 give
// "a/HrdAgentType3/".
std::string arnoldTypeFolder(const std::string& assetRoot, int agentType) {
  return assetRoot + "HrdAgentType" + text::shortToString(agentType) + "/";
}

std::string arnoldAgentMainPath(const std::string& assetRoot, int agentType) {
  return arnoldTypeFolder(assetRoot, agentType) + "HrdAgentMain";
}

std::string arnoldGeometryPath(const std::string& assetRoot, int agentType, int geometryIndex) {
  return arnoldTypeFolder(assetRoot, agentType) + "HrdGeoFiles/HrdGeo" + text::intToString(geometryIndex);
}

std::string arnoldWeightPath(const std::string& assetRoot, int agentType, int geometryIndex) {
  return arnoldTypeFolder(assetRoot, agentType) + "HrdGeoFiles/HrdWeight" + text::intToString(geometryIndex);
}

// The bone count comes from the tree lines and the values from `inverseRows`, so the caller must
// supply twelve values for each line. Two bones give 2.1 and 24 values, which is 25 floats or 100
// bytes.
std::vector<float> agentMainBinary(const ArnoldSkeleton& skeleton) {
  std::vector<float> out;
  out.reserve(1 + skeleton.inverseRows.size());
  out.push_back(arnoldTruncatable(static_cast<int>(skeleton.treeLines.size())));
  for (double v : skeleton.inverseRows) out.push_back(static_cast<float>(v));
  return out;
}

std::string agentMainText(const ArnoldSkeleton& skeleton) {
  std::string out = "Bone Number:\n" + text::intToString(static_cast<int>(skeleton.treeLines.size())) +
                    "\n\nBone Tree:\n";
  for (const std::string& line : skeleton.treeLines) out += line + "\n";
  out += "\nBone Inverse Matrices:\n";
  for (std::size_t i = 0; i < skeleton.inverseRows.size(); ++i) {
    out += arnoldDoubleText(skeleton.inverseRows[i]);
    out += ' ';
    // Breaks the line after values 11, 23 and so on, which leaves one bone's matrix on each line.
    if (i % 12 == 11) out += '\n';
  }
  // The file ends with one more line end: an empty last line.
  out += '\n';
  return out;
}

// A negative vertex count is treated as 0, so it cannot turn into a huge unsigned size.
ArnoldWeights unskinnedWeights(int vertexCount) {
  ArnoldWeights weights;
  weights.counts.assign(vertexCount > 0 ? static_cast<std::size_t>(vertexCount) : 0u, 0);
  return weights;
}

// `at` runs on across the vertices, so the counts must add up to the number of influences. Counts
// {2, 0} with bone 5 at 0.75 and bone 0 at 0.25 give 2.1, 2.1, 5, 0.75, 0, 0.25, 0.1.
std::vector<float> weightBinary(const ArnoldWeights& weights) {
  std::vector<float> out;
  out.reserve(1 + weights.counts.size() + 2 * weights.influences.size());
  out.push_back(arnoldTruncatable(static_cast<int>(weights.counts.size())));
  std::size_t at = 0;
  for (int count : weights.counts) {
    out.push_back(arnoldTruncatable(count));
    for (int i = 0; i < count; ++i, ++at) {
      out.push_back(static_cast<float>(weights.influences[at].bone));
      out.push_back(weights.influences[at].weight);
    }
  }
  return out;
}

std::string weightText(const ArnoldWeights& weights) {
  std::string out = "Weight List:\n";
  std::size_t at = 0;
  for (int count : weights.counts) {
    for (int i = 0; i < count; ++i, ++at) {
      out += text::intToString(weights.influences[at].bone);
      out += ' ';
      out += arnoldFloatText(weights.influences[at].weight);
      out += ' ';
    }
    // Written for a vertex without influences too, so that line v + 2 of the file belongs to
    // vertex v, counting lines from 1.
    out += '\n';
  }
  out += '\n';
  return out;
}

std::vector<float> geometryBinary(const ArnoldMesh& mesh) {
  std::vector<float> out;
  appendArnoldSection(&out, mesh.polygonCounts, true);
  appendArnoldSection(&out, mesh.vertexIndices, true);
  appendArnoldSection(&out, mesh.normalIndices, true);
  appendArnoldSection(&out, mesh.uvIndices, true);
  // Whole vertices, normals and uvs only.
  const std::size_t points = mesh.points.size() / 3, normals = mesh.normals.size() / 3, uvs = mesh.uvs.size() / 2;
  // The count is in vertices, not numbers: 8 vertices write 8 and then 24 coordinates. Normals
  // follow the same rule, and uvs with two numbers each.
  out.push_back(static_cast<float>(points));
  for (std::size_t i = 0; i < points * 3; ++i) out.push_back(static_cast<float>(mesh.points[i]));
  out.push_back(static_cast<float>(normals));
  out.insert(out.end(), mesh.normals.begin(), mesh.normals.begin() + static_cast<std::ptrdiff_t>(normals * 3));
  out.push_back(static_cast<float>(uvs));
  out.insert(out.end(), mesh.uvs.begin(), mesh.uvs.begin() + static_cast<std::ptrdiff_t>(uvs * 2));
  return out;
}

std::string geometryText(const ArnoldMesh& mesh) {
  std::string out;
  appendArnoldSectionText(&out, "nsides ", mesh.polygonCounts, 1, 41, true, arnoldIntText);
  appendArnoldSectionText(&out, "vidxs ", mesh.vertexIndices, 1, 41, true, arnoldIntText);
  appendArnoldSectionText(&out, "nidxs ", mesh.normalIndices, 1, 41, true, arnoldIntText);
  appendArnoldSectionText(&out, "uvidxs ", mesh.uvIndices, 1, 41, true, arnoldIntText);
  appendArnoldSectionText(&out, "vlist ", mesh.points, 3, 21, true, arnoldDoubleText);
  appendArnoldSectionText(&out, "nlist ", mesh.normals, 3, 21, true, arnoldFloatText);
  appendArnoldSectionText(&out, "uvlist ", mesh.uvs, 2, 31, false, arnoldFloatText);
  return out;
}

std::string littleEndianBytes(const std::vector<float>& values) {
  std::string out(values.size() * 4, '\0');
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &values[i], 4);
    // Shifting the bits takes the lowest byte first whatever the host's byte order: 1.0, with the
    // bits 0x3f800000, becomes 00 00 80 3f.
    for (int b = 0; b < 4; ++b) out[i * 4 + static_cast<std::size_t>(b)] = static_cast<char>((bits >> (8 * b)) & 0xffu);
  }
  return out;
}

}  // namespace throng
