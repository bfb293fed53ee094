#pragma once
// The layout of the agent cache files, host-free. A frame's agent file ("mmc") is a count
// followed by one record per agent, all 32-bit little-endian floats with no magic word, version or
// separator; a record belongs to the agent at the same position in the agent order. Nothing in a
// record says how it is shaped: the writer and every reader must agree on three switches and on
// the agent's skeleton.
//
// A record, in order: the cloth block (mesh count, then per mesh 3 x its triangle count, its point
// count, the triangle indices, the positions and the normals), the agent scale (cacheScale), the
// transform (translate, rotate in radians, then scale with the scale channels), the root bone
// (translate, rotate in degrees, scale with the scale channels, custom count and values), then
// every other bone in depth-first pre-order (rotate in degrees, translate with bone translations,
// scale with the scale channels, custom count and values). Counts are written as the floats of
// exact integers; readers truncate them after adding 0.1 (cloth) or take custom counts above 0.5.
//
// The host side (cache/AgentCacheRecord.h) fills an AgentCacheImage from an agent or poses an
// agent from one; the file side (cache/AgentCacheFiles.h) names the files and runs the pulls.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace throng {

/// The switches that shape a record. None is stored in the file.
struct CacheRecordSwitches {
  bool agentScale = false;      ///< `cacheScale`: the record carries the agent's `agentScale`
  bool boneTranslates = false;  ///< `cacheTrans`: bones below the root carry their translation
  bool scaleChannels = false;   ///< `cacheScaleFlag`: transform, root and bones carry their scale
};

/// One cloth mesh of an agent as the record holds it.
struct CachedClothMesh {
  std::vector<int32_t> indices;  ///< three point indices per triangle
  std::vector<float> positions;  ///< x, y, z per point
  std::vector<float> normals;    ///< x, y, z per point
};

/// One bone as the record holds it. Rotations in degrees.
struct CachedBone {
  float translate[3] = {0.0f, 0.0f, 0.0f};
  float rotate[3] = {0.0f, 0.0f, 0.0f};
  float scale[3] = {1.0f, 1.0f, 1.0f};
  std::vector<float> custom;
};

/// Everything one record holds of an agent.
struct AgentCacheImage {
  std::vector<CachedClothMesh> cloth;
  float agentScale = 1.0f;
  float translate[3] = {0.0f, 0.0f, 0.0f};  ///< of the agent's transform
  float rotate[3] = {0.0f, 0.0f, 0.0f};     ///< of the agent's transform, XYZ, radians
  float scale[3] = {1.0f, 1.0f, 1.0f};
  /// The root first, then the other bones in depth-first pre-order.
  std::vector<CachedBone> bones;
};

/// Appends the record of `image` to `out`.
void appendCacheRecord(const AgentCacheImage& image, const CacheRecordSwitches& switches,
                       std::vector<float>* out);

/// The record's size in bytes, as the re-cache's size pass adds it up (the bytes appendCacheRecord
/// writes).
size_t cacheRecordByteSize(const AgentCacheImage& image, const CacheRecordSwitches& switches);

/// Where a record is read from, float by float.
class CacheFloatReader {
 public:
  virtual ~CacheFloatReader() = default;
  /// The next float; false, with *value 0, once the data has ended.
  virtual bool next(float* value) = 0;
};

/// Floats from memory (the single-agent cache keeps whole frames there).
class MemoryFloatReader : public CacheFloatReader {
 public:
  MemoryFloatReader(const float* data, size_t count) : data_(data), count_(count) {}
  bool next(float* value) override;
  /// Floats taken so far.
  size_t consumed() const { return at_; }

 private:
  const float* data_;
  size_t count_;
  size_t at_ = 0;
};

/// Little-endian floats from an open binary file.
class FileFloatReader : public CacheFloatReader {
 public:
  explicit FileFloatReader(std::FILE* file) : file_(file) {}
  bool next(float* value) override;

 private:
  std::FILE* file_;
};

/// Reads one record for a skeleton of `boneCount` bones (the root included) into `image`. False
/// when the data ends inside the record or a count is out of all reason (negative counts read as
/// 0); `image` then holds what was read so far and should not be applied. Custom values are
/// kept as many as the file holds.
bool readCacheRecord(CacheFloatReader* reader, size_t boneCount, const CacheRecordSwitches& switches,
                     AgentCacheImage* image);

/// Writes the floats as 32-bit little-endian values; false when the file took fewer.
bool writeCacheFloats(std::FILE* file, const std::vector<float>& values);
bool writeCacheFloat(std::FILE* file, float value);

/// The name of one file of a frame: folder + "/" + name + "." + frame + "." + extension, the frame
/// in plain decimal with a minus sign when negative ("/c/crowd.-3.mmc").
std::string cacheFileName(const std::string& folder, const std::string& name, int frame,
                          const std::string& extension);

/// The extensions of the agent, rigid-body and action files.
constexpr const char* kAgentCacheExtension = "mmc";
constexpr const char* kEmitterCacheExtension = "mdc";
constexpr const char* kActionCacheExtension = "mac";

/// The cache version that playback reads.
constexpr int kCacheVersion = 155;

}  // namespace throng
