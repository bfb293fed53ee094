/*
 * Loads joint cache files into floats and takes them apart with bounds checks. readJointCacheFile
 * does the only file access; readJointTypeList interprets its values as a counted list, while
 * readAgentJoints walks one agent's block through a JointFrameReader. Counts found in the data
 * pass through countFromCacheValue before they are used as sizes.
 */
#include "cache/JointCacheFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace throng {

namespace {

// Assembling the bits by shifts makes the result independent of the host's byte order. The bytes
// 00 00 80 3F become 0x3F800000, which is 1.0.
float jointCacheFloatFromBytes(const unsigned char* bytes) {
  const uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                        static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  float value = 0.0f;
  std::memcpy(&value, &bits, 4);
  return value;
}

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct JointCacheFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool readJointCacheFile(const std::string& path, std::vector<float>* values) {
  values->clear();
  std::unique_ptr<std::FILE, JointCacheFileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::vector<unsigned char> bytes;
  unsigned char chunk[1 << 16];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
  values->reserve(bytes.size() / 4);
  // Stops before an incomplete float: 10 bytes give two values and the last two bytes are dropped.
  for (size_t at = 0; at + 4 <= bytes.size(); at += 4) values->push_back(jointCacheFloatFromBytes(&bytes[at]));
  return true;
}

bool countFromCacheValue(float value, size_t most, size_t* count) {
  // The negated comparisons also reject a NaN, for which every comparison is false. With `most` 4,
  // 4.5 passes as 4 and 5.0 fails.
  if (!(value >= 0.0f) || !(value < static_cast<float>(most) + 1.0f)) return false;
  const size_t truncated = static_cast<size_t>(value);
  // For a large `most` the float bound above can round upward, so the exact limit is checked again
  // on integers.
  if (truncated > most) return false;
  *count = truncated;
  return true;
}

JointTypeList readJointTypeList(const std::string& path, std::vector<int>* types) {
  types->clear();
  std::vector<float> values;
  if (!readJointCacheFile(path, &values)) return JointTypeList::kMissing;
  if (values.empty()) return JointTypeList::kDamaged;
  size_t count = 0;
  const size_t held = values.size() - 1;
  const bool whole = countFromCacheValue(values[0], held, &count);
  // With a bad count, all held values are taken as types: 5, 1, 2 yields 1 and 2 and is reported
  // as damaged.
  const size_t listed = whole ? count : held;
  for (size_t i = 1; i <= listed; ++i) {
    const float type = values[i];
    // A type that is no number, or out of every integer's range, is damage too.
    if (!(std::fabs(type) < 2.0e9f)) return JointTypeList::kDamaged;
    types->push_back(static_cast<int>(type));
  }
  return whole ? JointTypeList::kRead : JointTypeList::kDamaged;
}

const float* JointFrameReader::take(size_t count) {
  // Comparing with what remains, rather than adding to the position, cannot overflow for a huge
  // count.
  if (count > remaining()) return nullptr;
  const float* at = values_ + at_;
  at_ += count;
  return at;
}

bool JointFrameReader::takeValue(float* value) {
  const float* at = take(1);
  if (at == nullptr) return false;
  *value = *at;
  return true;
}

// Two joints with custom counts 1 and 0 use 2 + 9 + 1 + 1 + 9 + 1 = 23 values. On success the
// reader stands at the cloth section, which the caller must consume before the next agent's block.
bool readAgentJoints(JointFrameReader* reader, size_t jointCount, std::vector<float>* channels) {
  if (reader->take(2) == nullptr) return false;  // the agent id and type
  for (size_t j = 0; j < jointCount; ++j) {
    const float* joint = reader->take(kJointChannelCount);
    if (joint == nullptr) return false;
    channels->insert(channels->end(), joint, joint + kJointChannelCount);
    float customCount = 0.0f;
    size_t custom = 0;
    if (!reader->takeValue(&customCount) || !countFromCacheValue(customCount, reader->remaining(), &custom)) return false;
    // Cannot fail, since the count was just limited to the remaining values.
    reader->take(custom);
  }
  return true;
}

}  // namespace throng
