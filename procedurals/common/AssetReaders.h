#pragma once
/// The text asset files of an agent type as the render-time procedurals read them: the skeleton
/// ("HrdAgentMain.txt"), the skin weights (HrdWeight<j>.txt) and the RIB geometry (HrdGeo<j>.txt)
/// of each render mesh, and the token and number rules that the request's pose shares with them.
///
/// Numbers are read as the C library's text-to-double conversion does in the "C" locale (leading
/// white space skipped, reading stops at the first character that cannot continue a number, 0 when
/// there is none), whatever locale the process runs in. Integers are then truncated toward zero
/// (values beyond the 32-bit range saturate); floats are narrowed to 32 bits.

#include "procedurals/common/SkinMatrix.h"

#include <string>
#include <string_view>
#include <vector>

namespace throng {

/// The "C"-locale text-to-double of a token (0 for an empty token).
double cLocaleAtof(std::string_view token);
/// cLocaleAtof truncated toward zero, saturating at the 32-bit limits (NaN gives 0).
int truncatedInt(std::string_view token);

/// The skeleton of one agent type. Named apart from the agent node's skeleton record.
struct ProcSkeleton {
  int boneCount = -1;  ///< -1 when the text has no count line
  std::vector<SkinMatrix> boneInverse;  ///< in bone order; fewer than boneCount when the text ends early
  bool refused = false;  ///< the count line reads below 2
};

/// The skin weights of one render mesh, as read: neither normalised nor sorted.
struct WeightTable {
  int vertexCount = 0;
  std::vector<int> influenceCounts;
  std::vector<std::vector<int>> boneIndices;
  std::vector<std::vector<float>> weights;
};

enum class MeshKind { Polygons, Subdivision };

/// The arrays a reader may fill; a geometry's blocks take these roles by its kind:
///   polygons:    loop counts, vertex counts, vertex indices, P, N, st
///   subdivision: vertex counts, vertex indices, (tag line), P, st
enum MeshArray : unsigned {
  kLoopCounts = 1u << 0,
  kVertexCounts = 1u << 1,
  kVertexIndices = 1u << 2,
  kPoints = 1u << 3,
  kNormals = 1u << 4,
  kSt = 1u << 5,
};

/// A bracket block of the geometry text: its first and last line.
struct TextBlock {
  std::size_t first = 0;
  std::size_t last = 0;
};

struct MeshGeometry {
  MeshKind kind = MeshKind::Polygons;
  std::vector<std::string> lines;  ///< every line of the text, in order
  std::vector<TextBlock> blocks;   ///< closed blocks, in text order
  std::vector<int> loopCounts;
  std::vector<int> vertexCounts;
  std::vector<int> vertexIndices;
  std::vector<float> points;   ///< P, three values per vertex
  std::vector<float> normals;  ///< N, three values per face-vertex (polygons)
  std::vector<float> st;       ///< two values per face-vertex

  /// The block index of P (3 for both kinds), and of N (4 for polygons, none for subdivision).
  static constexpr std::size_t kPointBlock = 3;
  static constexpr std::size_t kNormalBlock = 4;
  /// How many blocks the kind lays out (polygons 6, subdivision 5) and how many a reader of P and
  /// N needs at least (polygons 5, subdivision 4).
  std::size_t blocksNeeded() const { return kind == MeshKind::Polygons ? 5 : 4; }
};

/// The tokens of `text` from `start`: each runs to the next blank; only tokens that start before
/// the text's last blank are taken, so every token was followed by a blank. Two blanks in a row
/// give an empty token. The views point into `text`.
std::vector<std::string_view> splitBlankTerminated(std::string_view text, std::size_t start);

/// Position of the first `bracket` ("[" or "]") at or after `from` that stands outside a quoted
/// text, so that the "[2]" of a declaration such as "facevarying float[2] st" is no block bracket;
/// npos when there is none.
std::size_t findBlockBracket(std::string_view line, char bracket, std::size_t from);

/// Appends the matrix of a bone line (at most twelve tokens; entries without a token are 0).
void parseMatrixLine(std::vector<SkinMatrix>& out, std::string_view line);
/// Appends the numbers of one line of a bracket block: from after the line's first block "[" when
/// `opens`, to the first block "]" after it when `closes`, cut at every blank, empty words skipped.
void parseIntBlock(std::vector<int>& out, std::string_view line, bool opens, bool closes);
void parseFloatBlock(std::vector<float>& out, std::string_view line, bool opens, bool closes);

ProcSkeleton readSkeletonText(const std::vector<std::string>& lines);
WeightTable readWeightText(const std::vector<std::string>& lines);
/// Finds the request line and the blocks, and reads the wanted arrays (MeshArray bits).
MeshGeometry readGeometryText(std::vector<std::string> lines, unsigned wanted);

/// How reading a text file went.
enum class TextFileState {
  Read,     ///< the whole file, ending with its line break (or empty)
  Missing,  ///< it could not be opened: no lines
  Cut,      ///< its last line has no line break: the writer always ends a file with one
};
/// The lines of a file (the text between line breaks, a carriage return before a line feed belonging
/// to the break; no line after a final line break).
TextFileState readTextLines(const std::string& path, std::vector<std::string>* lines);
/// The same for text in memory.
std::vector<std::string> splitTextLines(std::string_view text);

/// Position of the first entry equal to `path` (exact, case included), -1 when none.
int findCachedPath(const std::string& path, const std::vector<std::string>& paths);

}  // namespace throng
