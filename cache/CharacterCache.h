#pragma once
/// Character cache files and the character drive. A character cache file ("agent" + id + ".mcc"
/// in the settings node's `scFolder`) holds one agent's fetched joint-form pose (agent/RigMatch.h)
/// frame by frame, as 32-bit little-endian floats: the start frame S, the end frame E, the count
/// V of values a frame, then one block of V values for every frame from S to E: the agent id, its
/// `tempTypeId`, per joint of its rig translate, rotate (degrees, in the joint's `orgRotateOrder`),
/// scale, the custom count K and K values, and last the cloth tail (a single 0 without cloth).
///
/// Every read is bounded by the file: a file too short for its header or for the frame asked,
/// or whose V is below 2, reads nothing and is reported with kCharCacheDamagedError and its path.
/// Main thread only.

#include <maya/MObject.h>
#include <maya/MString.h>

#include <cstdio>
#include <string>
#include <vector>

namespace throng {

/// "io error: character cache cut short or damaged in " + path.
extern const char* const kCharCacheDamagedError;

/// One open character cache file, read frame by frame.
class CharacterCacheFile {
 public:
  /// Opens `path`; false (nothing shown) when it cannot be opened.
  bool open(const std::string& path);
  CharacterCacheFile() = default;
  ~CharacterCacheFile();
  CharacterCacheFile(const CharacterCacheFile&) = delete;
  CharacterCacheFile& operator=(const CharacterCacheFile&) = delete;
  /// Reads S, E and V; false (and the error shown) when the file cannot hold them or one frame.
  bool readHeader();
  /// The V values of the block `index` (0 for frame S); false (and the error shown) when the file
  /// does not hold that block whole.
  bool readFrame(long long index, std::vector<float>* values);

  float start() const { return start_; }
  float end() const { return end_; }
  /// V, truncated toward zero.
  int valuesPerFrame() const { return values_; }

 private:
  bool damaged();

  std::FILE* file_ = nullptr;
  std::string path_;
  long long size_ = 0;
  float start_ = 0.0f;
  float end_ = 0.0f;
  int values_ = 0;
};

/// The warnings of the character drive, shown as they stand.
extern const char* const kCharIdRangeWarning;     ///< "May exceed the agent id range."
extern const char* const kCharStartFrameWarning;  ///< "Out of range start frame."
extern const char* const kCharEndFrameWarning;    ///< "Out of range end frame."

/// The character drive of the force update (core/FrameDriver.h, installed when the plug-in loads):
/// the rig of the cached agent type, its "MiddleRig" children with the brain's `driveMidRig` on
/// (custom values onto the joints' dynamic attributes), else its "OriginalAgent" children
/// (rotations converted from `orgRotateOrder` to XYZ, custom values skipped), posed from the block
/// of the current frame of character `characterId`'s file in `scFolder` (expanded like the cache
/// folder). Sets the brain's `agentTypeFeedback` to the cached type. A missing file, a frame out of
/// the file's range, a damaged file or a type without an agent group changes no joint.
void driveCharacterFromCache(int characterId, const MObject& global, const MObject& brain);

/// Poses the joints below the `childMark` children of `group` from a frame block (values from 2
/// on; see driveCharacterFromCache): `customOnDynamic` sets the custom values onto the joints'
/// dynamic attributes, otherwise they are skipped and rotations converted from `orgRotateOrder`.
/// The walk stops where the next joint block would pass the frame's last value.
void poseRigFromCharacterFrame(const MObject& group, const char* childMark, bool customOnDynamic,
                               const std::vector<float>& values);

}  // namespace throng
