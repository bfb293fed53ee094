#pragma once
/// The joint caches as the mesh drive reads them (HrdMakeJointCacheCmd writes them and names them,
/// cache/JointCacheCmd.h). Both kinds of file live in one folder under one base name and hold
/// 32-bit little-endian floats, no header:
///   type list   folder/name.mbc     the count N of listed agents, then each agent's type
///   frame file  folder/name.F.mbc   one block per listed agent, in the type list's order:
///                 agent id, agent type,
///                 per joint of the type's rig (root first, then depth first): translate 3,
///                 rotate 3 (degrees), scale 3, custom count K, K custom values,
///                 the cloth section: 0, or the cloth count C and per cloth mesh its point
///                 count P and P points of 3 values (the mesh's object space).
/// Counts, ids and types are the floats of exact integers; readers truncate toward zero.
///
/// Nothing here reads past the data it was given: every read of a value that is not there, or of
/// a count that cannot be one, fails and takes nothing. Host-free.

#include <cstddef>
#include <string>
#include <vector>

namespace throng {

/// Every whole float of the file, in order (a trailing part of a float is dropped). False when the
/// file cannot be opened.
bool readJointCacheFile(const std::string& path, std::vector<float>* values);

enum class JointTypeList {
  kRead,     ///< the count and as many types
  kMissing,  ///< the file cannot be opened
  kDamaged,  ///< the count is negative, not a number, or more than the values that follow
};
/// The types of a type list, in listing order. A damaged list leaves in `types` the types the
/// file holds.
JointTypeList readJointTypeList(const std::string& path, std::vector<int>* types);

/// The value as a count: truncated toward zero, false when it is not a number from 0 to `most`.
bool countFromCacheValue(float value, size_t most, size_t* count);

/// Reads a frame file's values front to back.
class JointFrameReader {
 public:
  JointFrameReader(const float* values, size_t count) : values_(values), count_(count) {}

  size_t remaining() const { return count_ - at_; }
  /// The next `count` values, or null (and nothing taken) when fewer are left.
  const float* take(size_t count);
  /// The next value; false (nothing taken) at the end.
  bool takeValue(float* value);

 private:
  const float* values_;
  size_t count_;
  size_t at_ = 0;
};

/// Values of one joint block that the drive sets: translate, rotate (degrees), scale.
constexpr size_t kJointChannelCount = 9;

/// Reads the head of one agent block: the agent id and type (both dropped), then `jointCount`
/// joint blocks, appending each joint's nine channel values to `channels` (custom values are
/// skipped). False when the data ends inside the block or a custom count cannot be one;
/// `channels` then holds the joints read whole before that point.
bool readAgentJoints(JointFrameReader* reader, size_t jointCount, std::vector<float>* channels);

}  // namespace throng
