#pragma once
// Shared helpers of the RenderMan Interface tests.

#include <ri.h>
#include <rihost/Context.h>
#include <rihost/RibReader.h>

#include <ProgramRuns.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ritest {

/// A fresh path in the test's temporary folder, unique per test and name.
inline std::string tempPath(const std::string& name) {
  return throngtest::freshTempPath("ri_", name);
}

using throngtest::readFile;

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string sourcePath(const std::string& relative) {
  return std::string(THRONG_SOURCE_DIR) + "/platform/ri/tests/" + relative;
}

/// The requests of a RIB text; a reader error fails the test.
inline std::vector<rihost::RibRequest> parseRib(const std::string& text, const std::string& name = "test.rib") {
  rihost::RiRecorder recorder;
  rihost::RibReader reader(recorder);
  bool ok = reader.parse(text, name);
  EXPECT_TRUE(ok) << (reader.errors().empty() ? std::string() : reader.errors().front());
  return recorder.calls();
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

/// The bracket blocks of a geometry text, found as the render-time procedurals find them: from
/// the first line naming a polygon or subdivision request on, a line holding "[" opens a block and
/// the first line from there holding "]" closes it. Each block is given as its lines' texts.
struct GeometryBlocks {
  std::string kind;  // "polygons", "subdivision" or empty when no request line was found
  std::vector<std::vector<std::string>> blocks;
};

inline GeometryBlocks findGeometryBlocks(const std::vector<std::string>& textLines) {
  GeometryBlocks out;
  enum { SeekRequest, SeekOpen, InBlock } state = SeekRequest;
  for (const std::string& line : textLines) {
    if (state == SeekRequest) {
      if (line.find("SubdivisionMesh") != std::string::npos) {
        out.kind = "subdivision";
      } else if (line.find("PointsGeneralPolygons") != std::string::npos) {
        out.kind = "polygons";
      } else {
        continue;
      }
      state = SeekOpen;
    }
    if (state == SeekOpen) {
      if (line.find('[') == std::string::npos) continue;
      out.blocks.emplace_back();
      state = InBlock;
    }
    out.blocks.back().push_back(line);
    if (line.find(']') != std::string::npos) state = SeekOpen;
  }
  return out;
}

/// The numbers of a one-line block between its first "[" and its first "]".
inline std::vector<double> blockNumbers(const std::string& line) {
  std::size_t open = line.find('['), close = line.find(']');
  std::istringstream in(line.substr(open + 1, close - open - 1));
  std::vector<double> out;
  double v;
  while (in >> v) out.push_back(v);
  return out;
}

/// Collects procedural free calls: each call frees the block it is given.
struct FreeCounter {
  static std::atomic<int>& counter() {
    static std::atomic<int> n{0};
    return n;
  }
  static int calls() { return counter().load(); }
  static void reset() { counter() = 0; }
  static void freeBlock(RtPointer data) {
    ++counter();
    RtString* strings = static_cast<RtString*>(data);
    std::free(strings[0]);
    std::free(strings[1]);
    std::free(strings);
  }
};

/// A procedural data block of two C strings, as the export hands it over.
inline RtPointer stringBlock(const char* first, const char* second) {
  RtString* block = static_cast<RtString*>(std::malloc(2 * sizeof(RtString)));
  block[0] = strdup(first);
  block[1] = strdup(second);
  return block;
}

}  // namespace ritest
