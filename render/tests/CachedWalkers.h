#pragma once
// The two walkers of render/tests/fixtures/arnold_crowd.mel played from an agent cache laid out
// float by float, and the host's skinned points that the render-time procedurals must give back.
//
// Frame f of the cache (hips, spine, head; no bone translations, agent scale or scale channels):
// no cloth, the transform (agent i at x = 4 i), the root (hips at 9 high, turned 10 f + 30 i
// degrees about y), spine bent 5 f + 20 i about x, head still. So each agent moves between frames
// its own way.

#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>

#include <HostLookups.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cachedwalkers {

using Points = std::vector<double>;  // x, y, z of each vertex

inline void writeCacheFloat(std::ofstream& out, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  for (int k = 0; k < 4; ++k) out.put(static_cast<char>((bits >> (8 * k)) & 0xff));
}

/// Writes "crowd.<f>.mmc" in `folder` for the two walkers (see above).
inline void writeWalkerCacheFrame(const std::filesystem::path& folder, int f) {
  std::ofstream out(folder / ("crowd." + std::to_string(f) + ".mmc"), std::ios::binary);
  writeCacheFloat(out, 2);
  for (int i = 0; i < 2; ++i) {
    const std::vector<float> record{0,                                         // cloth meshes
                                    4.0f * i, 0, 0, 0, 0, 0,                   // transform
                                    0, 9, 0, 0, 10.0f * f + 30.0f * i, 0, 0,  // root: t, r, no custom
                                    5.0f * f + 20.0f * i, 0, 0, 0,            // spine: r, no custom
                                    0, 0, 0, 0};                              // head
    for (float v : record) writeCacheFloat(out, v);
  }
}

/// The MEL that plays the walkers from the cache "crowd" in `folder`.
inline std::string walkerCacheSettings(const std::filesystem::path& folder) {
  return "setAttr -type \"string\" throngGlobal.cacheFolder \"" + folder.string() +
         "\"; setAttr -type \"string\" throngGlobal.cacheName crowd; setAttr throngGlobal.enableCache 1; "
         "setAttr throngGlobal.cacheVersion 155;";
}

/// The object-space points of the mesh shape `shape` (as the procedurals emit them).
inline Points meshPoints(const std::string& shape) {
  MDagPath path;
  MDagPath::getAPathTo(throngtest::named(shape), path);
  MPointArray points;
  MFnMesh(path).getPoints(points);
  Points flat;
  for (unsigned v = 0; v < points.length(); ++v) flat.insert(flat.end(), {points[v].x, points[v].y, points[v].z});
  return flat;
}

inline void expectSamePoints(const Points& got, const Points& want, const std::string& what,
                             double tolerance = 1e-4) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " value " << i;
}

}  // namespace cachedwalkers
