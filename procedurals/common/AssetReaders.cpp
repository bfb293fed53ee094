/*
 * Turns asset text into bone inverses, skin weights and mesh arrays. Text is first cut into lines,
 * and the skeleton, weight and geometry readers then walk them looking for their heading or
 * request word. Skeleton and weight lines are cut by splitBlankTerminated, which wants a blank
 * after every token, while bracket blocks go through forEachAssetBlockWord, which also accepts a
 * word ending at the bracket or the line's end. Both routes convert through cLocaleAtof. Bone and
 * vertex indices are stored as read; checkMesh tests their ranges later.
 */
#include "procedurals/common/AssetReaders.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <locale.h>

namespace throng {

namespace {

// The locale object is made on the first call and kept, so conversions neither rebuild it nor
// touch the process's global locale.
locale_t assetNumericLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Calls `take` with every word of [begin, end) between blanks, skipping empty words.
template <typename Take>
void forEachAssetBlockWord(std::string_view line, bool opens, bool closes, Take take) {
  std::size_t begin = 0, end = line.size();
  if (opens) {
    const std::size_t open = findBlockBracket(line, '[', 0);
    // A line that should open a block but has no bracket leaves nothing to read.
    begin = open == std::string_view::npos ? line.size() : open + 1;
  }
  if (closes) {
    const std::size_t close = findBlockBracket(line, ']', begin);
    if (close != std::string_view::npos) end = close;
  }
  while (begin < end) {
    std::size_t blank = line.find(' ', begin);
    // The next blank may lie past the closing bracket, and clamping keeps the bracket out of the
    // word. In "1 2] x" end is 3, the blank found from 2 is at 4, and the word is "2".
    if (blank == std::string_view::npos || blank > end) blank = end;
    if (blank > begin) take(line.substr(begin, blank - begin));
    begin = blank + 1;
  }
}

bool assetLineStartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

}  // namespace

std::size_t findBlockBracket(std::string_view line, char bracket, std::size_t from) {
  bool quoted = false;
  // The scan starts at 0 even when `from` is larger, because whether a position is quoted depends
  // on the quotes before it.
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') quoted = !quoted;
    else if (c == bracket && !quoted && i >= from) return i;
  }
  return std::string_view::npos;
}

double cLocaleAtof(std::string_view token) {
  if (token.empty()) return 0.0;
  // The token is converted from a terminated copy, so that the conversion never runs on into the
  // text after it.
  char small[64];
  if (token.size() < sizeof small) {
    token.copy(small, token.size());
    small[token.size()] = '\0';
    return strtod_l(small, nullptr, assetNumericLocale());
  }
  const std::string copy(token);
  return strtod_l(copy.c_str(), nullptr, assetNumericLocale());
}

int truncatedInt(std::string_view token) {
  const double value = cLocaleAtof(token);
  // NaN fails both comparisons below, and casting NaN or an out-of-range double to int is
  // undefined, so these tests must precede the cast. 2.9 gives 2, -2.9 gives -2 and 3e9 gives
  // INT_MAX.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

std::vector<std::string_view> splitBlankTerminated(std::string_view text, std::size_t start) {
  std::vector<std::string_view> tokens;
  const std::size_t last = text.rfind(' ');
  // "3 0.5" yields just "3", because nothing ends the second token; "3 0.5 " yields both.
  if (last == std::string_view::npos || last < start) return tokens;
  std::size_t pos = start;
  while (pos < last) {
    const std::size_t blank = text.find(' ', pos);  // found: `last` is a blank at or after pos
    tokens.push_back(text.substr(pos, blank - pos));
    pos = blank + 1;
  }
  return tokens;
}

void parseMatrixLine(std::vector<SkinMatrix>& out, std::string_view line) {
  float values[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<std::string_view> tokens = splitBlankTerminated(line, 0);
  // A twelfth number with no blank after it is no token and stays 0. Even an empty line appends a
  // matrix, so each line handed in counts as one bone.
  for (std::size_t i = 0; i < tokens.size() && i < 12; ++i) values[i] = static_cast<float>(cLocaleAtof(tokens[i]));
  out.push_back(matrixFromTwelve(values));
}

void parseIntBlock(std::vector<int>& out, std::string_view line, bool opens, bool closes) {
  forEachAssetBlockWord(line, opens, closes, [&](std::string_view word) { out.push_back(truncatedInt(word)); });
}

void parseFloatBlock(std::vector<float>& out, std::string_view line, bool opens, bool closes) {
  forEachAssetBlockWord(line, opens, closes,
                    [&](std::string_view word) { out.push_back(static_cast<float>(cLocaleAtof(word))); });
}

// The heading tests stand at the end of the loop body so that a heading takes effect from the
// following line: the count comes from the line after "Bone Number", the first matrix from the
// line after "Bone Inverse".
ProcSkeleton readSkeletonText(const std::vector<std::string>& lines) {
  ProcSkeleton skeleton;
  bool countNext = false, inverseSection = false;
  for (const std::string& line : lines) {
    if (countNext) {
      skeleton.boneCount = truncatedInt(line);
      countNext = false;
      // A count line without a number converts to 0 and is refused here too.
      if (skeleton.boneCount < 2) {
        skeleton.refused = true;
        return skeleton;
      }
    }
    if (inverseSection && skeleton.boneCount > 1) {
      // Stopping at the full count keeps trailing text from being read as more matrices.
      if (skeleton.boneInverse.size() == static_cast<std::size_t>(skeleton.boneCount)) break;
      parseMatrixLine(skeleton.boneInverse, line);
    }
    countNext = assetLineStartsWith(line, "Bone Number");
    if (assetLineStartsWith(line, "Bone Inverse")) inverseSection = true;
  }
  return skeleton;
}

WeightTable readWeightText(const std::vector<std::string>& lines) {
  WeightTable table;
  std::size_t i = 0;
  while (i < lines.size() && !assetLineStartsWith(lines[i], "Weight List")) ++i;
  // Steps over the heading; without one, i is already at the end and the table stays empty.
  for (++i; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // A skipped line takes no vertex number, so vertices are numbered by accepted lines, not by
    // lines of text.
    if (line.size() < 5) continue;
    const std::vector<std::string_view> tokens = splitBlankTerminated(line, 0);
    // Tokens alternate bone and weight, and an odd last one is dropped. "0 0.75 3 0.25 " gives
    // bones 0 and 3 with weights 0.75 and 0.25.
    const std::size_t pairs = tokens.size() / 2;
    std::vector<int> bones;
    std::vector<float> weights;
    bones.reserve(pairs);
    weights.reserve(pairs);
    for (std::size_t p = 0; p < pairs; ++p) {
      bones.push_back(truncatedInt(tokens[2 * p]));
      weights.push_back(static_cast<float>(cLocaleAtof(tokens[2 * p + 1])));
    }
    table.influenceCounts.push_back(static_cast<int>(pairs));
    table.boneIndices.push_back(std::move(bones));
    table.weights.push_back(std::move(weights));
    ++table.vertexCount;
  }
  return table;
}

MeshGeometry readGeometryText(std::vector<std::string> lines, unsigned wanted) {
  MeshGeometry geometry;
  geometry.lines = std::move(lines);
  // A request line falls through to the bracket search, since its first block may open on the same
  // line. After a block closes, the search resumes on the next line, so a line starts at most one
  // block.
  enum { SeekRequest, SeekOpen, InBlock } state = SeekRequest;
  for (std::size_t i = 0; i < geometry.lines.size(); ++i) {
    const std::string& line = geometry.lines[i];
    if (state == SeekRequest) {
      if (line.find("SubdivisionMesh") != std::string::npos) {
        geometry.kind = MeshKind::Subdivision;
      } else if (line.find("PointsGeneralPolygons") != std::string::npos) {
        geometry.kind = MeshKind::Polygons;
      } else {
        continue;
      }
      state = SeekOpen;
    }
    std::size_t from = 0;
    if (state == SeekOpen) {
      const std::size_t open = findBlockBracket(line, '[', 0);
      if (open == std::string::npos) continue;
      geometry.blocks.push_back({i, i});
      state = InBlock;
      from = open + 1;
    }
    if (findBlockBracket(line, ']', from) != std::string::npos) {
      geometry.blocks.back().last = i;
      state = SeekOpen;
    }
  }
  // A block still open at the end of the text is no block.
  if (state == InBlock) geometry.blocks.pop_back();

  const bool polygons = geometry.kind == MeshKind::Polygons;
  struct Role {
    unsigned array;
    std::vector<int>* ints;
    std::vector<float>* floats;
  };
  // A block's meaning comes from its position alone, so each table must keep the order of the
  // blocks in the text.
  const Role polygonRoles[] = {{kLoopCounts, &geometry.loopCounts, nullptr},
                               {kVertexCounts, &geometry.vertexCounts, nullptr},
                               {kVertexIndices, &geometry.vertexIndices, nullptr},
                               {kPoints, nullptr, &geometry.points},
                               {kNormals, nullptr, &geometry.normals},
                               {kSt, nullptr, &geometry.st}};
  const Role subdivisionRoles[] = {{kVertexCounts, &geometry.vertexCounts, nullptr},
                                   {kVertexIndices, &geometry.vertexIndices, nullptr},
                                   {0, nullptr, nullptr},
                                   {kPoints, nullptr, &geometry.points},
                                   {kSt, nullptr, &geometry.st}};
  const Role* roles = polygons ? polygonRoles : subdivisionRoles;
  const std::size_t roleCount = polygons ? 6 : 5;
  for (std::size_t k = 0; k < geometry.blocks.size() && k < roleCount; ++k) {
    const Role& role = roles[k];
    // The tag line's role has array 0, which matches no `wanted` bits, so its two null pointers
    // are never followed.
    if ((role.array & wanted) == 0) continue;
    const TextBlock block = geometry.blocks[k];
    for (std::size_t i = block.first; i <= block.last; ++i) {
      // Both are true for a block on a single line; inner lines have neither and are read whole.
      const bool opens = i == block.first, closes = i == block.last;
      if (role.ints != nullptr) parseIntBlock(*role.ints, geometry.lines[i], opens, closes);
      else parseFloatBlock(*role.floats, geometry.lines[i], opens, closes);
    }
  }
  return geometry;
}

std::vector<std::string> splitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const bool broken = end != std::string_view::npos;
    if (!broken) end = text.size();
    std::size_t cut = end;
    // A carriage return at the end of an unterminated last line stays in the text.
    if (broken && cut > pos && text[cut - 1] == '\r') --cut;
    lines.emplace_back(text.substr(pos, cut - pos));
    pos = broken ? end + 1 : end;
  }
  return lines;
}

TextFileState readTextLines(const std::string& path, std::vector<std::string>* lines) {
  lines->clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return TextFileState::Missing;
  std::string text;
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  // A read error part-way also counts as missing, so partial text is not handed on.
  if (failed) return TextFileState::Missing;
  *lines = splitTextLines(text);
  // With Cut the lines are still filled, the incomplete last one included, so callers must look at
  // the state.
  return text.empty() || text.back() == '\n' ? TextFileState::Read : TextFileState::Cut;
}

// Callers use the index on the asset vector filled alongside `paths`, so the two must be appended
// to together.
int findCachedPath(const std::string& path, const std::vector<std::string>& paths) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (paths[i] == path) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace throng
