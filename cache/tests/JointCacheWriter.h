#pragma once
// Joint cache files written value by value from their layout, for the tests of the mesh drive:
// a type list is the count and the types; a frame file is, per agent, its id, its type, one block
// per joint (translate 3, rotate 3 in degrees, scale 3, the custom count and values) and the cloth
// section (0, or the cloth count and per cloth mesh its point count and points).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace meshdrivetest {

/// One joint block of a frame file: translate, rotate (degrees), scale and custom values.
struct JointValues {
  float translate[3] = {0.0f, 0.0f, 0.0f};
  float rotate[3] = {0.0f, 0.0f, 0.0f};
  float scale[3] = {1.0f, 1.0f, 1.0f};
  std::vector<float> custom;
};

/// One agent block: id, type, joints, and the cloth section (no cloth meshes: the single 0).
struct AgentBlock {
  int id = 0;
  int type = 0;
  std::vector<JointValues> joints;
  std::vector<std::vector<float>> cloth;  ///< per cloth mesh its points, x y z each
};

/// The floats of a frame file holding the blocks, laid out as the joint cache command writes them.
inline std::vector<float> frameValues(const std::vector<AgentBlock>& blocks) {
  std::vector<float> out;
  for (const AgentBlock& b : blocks) {
    out.push_back(static_cast<float>(b.id));
    out.push_back(static_cast<float>(b.type));
    for (const JointValues& j : b.joints) {
      out.insert(out.end(), j.translate, j.translate + 3);
      out.insert(out.end(), j.rotate, j.rotate + 3);
      out.insert(out.end(), j.scale, j.scale + 3);
      out.push_back(static_cast<float>(j.custom.size()));
      out.insert(out.end(), j.custom.begin(), j.custom.end());
    }
    out.push_back(static_cast<float>(b.cloth.size()));
    for (const std::vector<float>& mesh : b.cloth) {
      out.push_back(static_cast<float>(mesh.size() / 3));
      out.insert(out.end(), mesh.begin(), mesh.end());
    }
  }
  return out;
}

/// Writes the floats as 32-bit little-endian values, byte by byte.
inline void writeFloats(const std::string& path, const std::vector<float>& values) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  for (float v : values) {
    unsigned char bytes[4];
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<unsigned char>(bits >> (8 * k));
    std::fwrite(bytes, 1, 4, file);
  }
  std::fclose(file);
}

}  // namespace meshdrivetest
