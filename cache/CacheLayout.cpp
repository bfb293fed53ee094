#include "cache/CacheLayout.h"

#include <cmath>
#include <cstring>

namespace throng {
namespace {

// A count above this in a record is taken for damage rather than data.
constexpr float kMostCount = 1.0e8f;

void appendThree(const float* values, std::vector<float>* out) {
  out->insert(out->end(), values, values + 3);
}

void appendCustom(const std::vector<float>& custom, std::vector<float>* out) {
  out->push_back(static_cast<float>(custom.size()));
  out->insert(out->end(), custom.begin(), custom.end());
}

size_t customBytes(const CachedBone& bone) {
  return 4 + 4 * bone.custom.size();
}

bool readThree(CacheFloatReader* reader, float* values) {
  return reader->next(&values[0]) && reader->next(&values[1]) && reader->next(&values[2]);
}

// A count written as the float of an exact integer, read back (value + 0.1) truncated; a negative
// count reads as 0.
bool readCount(CacheFloatReader* reader, size_t* count) {
  float value = 0.0f;
  if (!reader->next(&value) || !(value < kMostCount)) return false;
  *count = value > 0.0f ? static_cast<size_t>(value + 0.1f) : 0;
  return true;
}

bool readFloats(CacheFloatReader* reader, size_t count, std::vector<float>* values) {
  values->clear();
  for (size_t i = 0; i < count; ++i) {
    float value = 0.0f;
    if (!reader->next(&value)) return false;
    values->push_back(value);
  }
  return true;
}

// A custom count above 0.5 is truncated and that many values follow; a smaller one has none.
bool readCustom(CacheFloatReader* reader, std::vector<float>* custom) {
  float value = 0.0f;
  if (!reader->next(&value) || !(value < kMostCount)) return false;
  const size_t count = value > 0.5f ? static_cast<size_t>(value) : 0;
  return readFloats(reader, count, custom);
}

bool readClothMesh(CacheFloatReader* reader, CachedClothMesh* mesh) {
  float indexCount = 0.0f;
  size_t points = 0;
  if (!reader->next(&indexCount) || !(indexCount < kMostCount) || !readCount(reader, &points)) return false;
  const size_t triangles = indexCount > 0.0f ? static_cast<size_t>(indexCount / 3.0f + 0.1f) : 0;
  mesh->indices.clear();
  for (size_t i = 0; i < 3 * triangles; ++i) {
    float value = 0.0f;
    if (!reader->next(&value)) return false;
    mesh->indices.push_back(static_cast<int32_t>(value + 0.1f));
  }
  return readFloats(reader, 3 * points, &mesh->positions) && readFloats(reader, 3 * points, &mesh->normals);
}

}  // namespace

void appendCacheRecord(const AgentCacheImage& image, const CacheRecordSwitches& switches,
                       std::vector<float>* out) {
  out->push_back(static_cast<float>(image.cloth.size()));
  for (const CachedClothMesh& mesh : image.cloth) {
    out->push_back(static_cast<float>(mesh.indices.size() / 3 * 3));
    out->push_back(static_cast<float>(mesh.positions.size() / 3));
    for (size_t i = 0; i < mesh.indices.size() / 3 * 3; ++i)
      out->push_back(static_cast<float>(mesh.indices[i]));
    out->insert(out->end(), mesh.positions.begin(), mesh.positions.begin() + mesh.positions.size() / 3 * 3);
    for (size_t i = 0; i < mesh.positions.size() / 3 * 3; ++i)
      out->push_back(i < mesh.normals.size() ? mesh.normals[i] : 0.0f);
  }
  if (switches.agentScale) out->push_back(image.agentScale);
  appendThree(image.translate, out);
  appendThree(image.rotate, out);
  if (switches.scaleChannels) appendThree(image.scale, out);
  if (image.bones.empty()) return;
  const CachedBone& root = image.bones[0];
  appendThree(root.translate, out);
  appendThree(root.rotate, out);
  if (switches.scaleChannels) appendThree(root.scale, out);
  appendCustom(root.custom, out);
  for (size_t b = 1; b < image.bones.size(); ++b) {
    const CachedBone& bone = image.bones[b];
    appendThree(bone.rotate, out);
    if (switches.boneTranslates) appendThree(bone.translate, out);
    if (switches.scaleChannels) appendThree(bone.scale, out);
    appendCustom(bone.custom, out);
  }
}

size_t cacheRecordByteSize(const AgentCacheImage& image, const CacheRecordSwitches& switches) {
  size_t bytes = 4;
  for (const CachedClothMesh& mesh : image.cloth)
    bytes += 8 + 4 * (mesh.indices.size() / 3 * 3) + 24 * (mesh.positions.size() / 3);
  if (switches.agentScale) bytes += 4;
  bytes += switches.scaleChannels ? 36 : 24;
  if (image.bones.empty()) return bytes;
  bytes += (switches.scaleChannels ? 36 : 24) + customBytes(image.bones[0]);
  for (size_t b = 1; b < image.bones.size(); ++b) {
    bytes += switches.boneTranslates ? 24 : 12;
    if (switches.scaleChannels) bytes += 12;
    bytes += customBytes(image.bones[b]);
  }
  return bytes;
}

// A record is read four bytes at a time from a file that only its reader uses at that moment, so
// the unlocked read is enough where the C library has one.
size_t readBytes(unsigned char* bytes, std::FILE* file) {
#if defined(__GLIBC__)
  return fread_unlocked(bytes, 1, 4, file);
#else
  return std::fread(bytes, 1, 4, file);
#endif
}

bool MemoryFloatReader::next(float* value) {
  if (at_ >= count_) {
    *value = 0.0f;
    return false;
  }
  *value = data_[at_++];
  return true;
}

bool FileFloatReader::next(float* value) {
  unsigned char bytes[4];
  if (file_ == nullptr || readBytes(bytes, file_) != 4) {
    *value = 0.0f;
    return false;
  }
  const uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  std::memcpy(value, &bits, 4);
  return true;
}

bool readCacheRecord(CacheFloatReader* reader, size_t boneCount, const CacheRecordSwitches& switches,
                     AgentCacheImage* image) {
  *image = AgentCacheImage();
  size_t meshes = 0;
  if (!readCount(reader, &meshes)) return false;
  for (size_t m = 0; m < meshes; ++m) {
    image->cloth.emplace_back();
    if (!readClothMesh(reader, &image->cloth.back())) return false;
  }
  if (switches.agentScale && !reader->next(&image->agentScale)) return false;
  if (!readThree(reader, image->translate) || !readThree(reader, image->rotate)) return false;
  if (switches.scaleChannels && !readThree(reader, image->scale)) return false;
  for (size_t b = 0; b < boneCount; ++b) {
    image->bones.emplace_back();
    CachedBone& bone = image->bones.back();
    if (b == 0) {
      if (!readThree(reader, bone.translate) || !readThree(reader, bone.rotate)) return false;
    } else {
      if (!readThree(reader, bone.rotate)) return false;
      if (switches.boneTranslates && !readThree(reader, bone.translate)) return false;
    }
    if (switches.scaleChannels && !readThree(reader, bone.scale)) return false;
    if (!readCustom(reader, &bone.custom)) return false;
  }
  return true;
}

bool writeCacheFloat(std::FILE* file, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                  static_cast<unsigned char>(bits >> 16),
                                  static_cast<unsigned char>(bits >> 24)};
  return file != nullptr && std::fwrite(bytes, 1, 4, file) == 4;
}

bool writeCacheFloats(std::FILE* file, const std::vector<float>& values) {
  std::vector<unsigned char> bytes(4 * values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t bits = 0;
    std::memcpy(&bits, &values[i], 4);
    for (int k = 0; k < 4; ++k)
      bytes[4 * i + static_cast<size_t>(k)] = static_cast<unsigned char>(bits >> (8 * k));
  }
  return file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

std::string cacheFileName(const std::string& folder, const std::string& name, int frame,
                          const std::string& extension) {
  return folder + "/" + name + "." + std::to_string(frame) + "." + extension;
}

}  // namespace throng
