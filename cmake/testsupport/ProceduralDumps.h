#pragma once
// What the renderer harnesses made of the procedurals, read back from their dumps: the points of
// every mesh that throng-ri expanded (--dump writes a RIB stream) and the vertex keys of every
// polymesh that throng-ai made (--dump writes text), and a comparison of points with the host's.

#include <gtest/gtest.h>
#include <rihost/Context.h>
#include <rihost/RibReader.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace throngtest {

using Points = std::vector<double>;  // x, y, z of each vertex

/// The numbers of "x y z, x y z, ..." (a key of a throng-ai dump).
inline Points numbersOf(std::string text) {
  for (char& c : text)
    if (c == ',') c = ' ';
  std::istringstream in(text);
  Points out;
  double v;
  while (in >> v) out.push_back(v);
  return out;
}

/// The vertex keys ("vlist") of every polymesh of a throng-ai dump, by the polymesh's name.
inline std::map<std::string, std::vector<Points>> arnoldDumpMeshes(const std::string& dumpText) {
  std::map<std::string, std::vector<Points>> meshes;
  std::istringstream in(dumpText);
  std::string line, current;
  bool inVlist = false;
  while (std::getline(in, line)) {
    if (line.rfind("polymesh \"", 0) == 0) current = line.substr(10, line.size() - 11);
    if (line.rfind(" ", 0) != 0) inVlist = false;
    if (line.rfind(" vlist ", 0) == 0) inVlist = true;
    else if (line.rfind(" ", 0) == 0 && line.rfind("  key", 0) != 0) inVlist = false;
    if (inVlist && line.rfind("  key ", 0) == 0) meshes[current].push_back(numbersOf(line.substr(line.find(':') + 1)));
  }
  return meshes;
}

/// The "P" of every PointsGeneralPolygons of a RIB file (a throng-ri dump), in stream order.
inline std::vector<Points> ribDumpPoints(const std::string& path) {
  rihost::RiRecorder expanded;
  rihost::RibReader reader(expanded);
  EXPECT_TRUE(reader.parseFile(path)) << path;
  std::vector<Points> meshes;
  for (const rihost::RibRequest& r : expanded.calls()) {
    if (r.name != "PointsGeneralPolygons") continue;
    const rihost::RibParam* p = r.param("P");
    if (p != nullptr) meshes.emplace_back(p->value.floats.begin(), p->value.floats.end());
  }
  return meshes;
}

/// Each value of `got` within 1e-4 of `want`'s.
inline void expectSamePoints(const Points& got, const Points& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << what << " value " << i;
}

}  // namespace throngtest
