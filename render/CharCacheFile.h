#pragma once
/// The writer of one character cache file (".mcc", read by cache/CharacterCache.h), host-free.
/// The file is a flat run of 32-bit little-endian floats: startFrame, endFrame, the count V of
/// values a frame, then one record of V values for every frame from startFrame to endFrame.
/// Frames and counts are stored as their exact values.
///
/// Records come in frame order from the first frame visited, which may lie before startFrame: the
/// first one sets V and starts the header; those before startFrame are measured but not written.
/// They are held in a chunk and written when the caller flushes it. A record whose length is not
/// V stops the file: what came before it is written and the header's endFrame becomes the last
/// frame written, so that the file never promises frames it does not hold (finish() does the same
/// after a cancel). A file that could not be created takes nothing.

#include <cstdio>
#include <string>
#include <vector>

namespace throng {

class CharCacheWriter {
 public:
  enum class State {
    kNew,            ///< not created yet
    kOpen,           ///< taking records
    kCannotCreate,   ///< the file could not be created: nothing goes through it
    kWriteFailed,    ///< the file took fewer values than it was given
    kLengthChanged,  ///< a record's length differed from V: the file stops before it
    kFinished,
  };

  /// `keepOpen`: the file stays open from create() to finish(); otherwise each flush opens it to
  /// append and closes it again.
  CharCacheWriter(std::string path, int startFrame, int endFrame, bool keepOpen);
  ~CharCacheWriter();
  CharCacheWriter(const CharCacheWriter&) = delete;
  CharCacheWriter& operator=(const CharCacheWriter&) = delete;

  /// Creates the file, truncating an old one. False when it cannot be created.
  bool create();
  /// Takes the record of `frame`. False when the file is not taking records or the record stops
  /// it (its length is not V; the header is mended at once).
  bool add(int frame, const std::vector<double>& record);
  /// Writes the held chunk. False when the file could not take it.
  bool flush();
  /// Writes the held chunk, sets the header's endFrame to the last frame written when that is
  /// not endFrame, and closes the file. False when something could not be written.
  bool finish();

  State state() const { return state_; }
  const std::string& path() const { return path_; }
  int valuesPerFrame() const { return values_; }
  /// The last frame written; startFrame - 1 while none.
  int lastWritten() const { return lastWritten_; }
  /// The frame whose record stopped the file, and its length (kLengthChanged).
  int stoppedFrame() const { return stoppedFrame_; }
  size_t stoppedLength() const { return stoppedLength_; }
  /// How often the file was opened.
  int opens() const { return opens_; }

 private:
  std::FILE* openForAppend();
  void closeAfterWrite(std::FILE* file);
  bool mendEndFrame();

  std::string path_;
  int startFrame_;
  int endFrame_;
  bool keepOpen_;
  std::FILE* file_ = nullptr;
  State state_ = State::kNew;
  bool headerDone_ = false;
  int values_ = -1;
  int lastWritten_;
  int heldLast_;  ///< the last frame among the held values
  int stoppedFrame_ = 0;
  size_t stoppedLength_ = 0;
  int opens_ = 0;
  std::vector<float> chunk_;
};

}  // namespace throng
