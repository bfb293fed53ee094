/*
 * Buffers records as floats in memory and moves them to disk in appended chunks, with one state
 * value deciding which calls still have an effect. Calls run create, then add and flush in turns,
 * then finish; once the state leaves kOpen, add and flush refuse. Two frame marks drive the header
 * repair: the last frame held in the chunk becomes the last frame written only after a successful
 * flush.
 */
#include "render/CharCacheFile.h"

#include "cache/CacheLayout.h"

#include <utility>

namespace throng {

CharCacheWriter::CharCacheWriter(std::string path, int startFrame, int endFrame, bool keepOpen)
    : path_(std::move(path)),
      startFrame_(startFrame),
      endFrame_(endFrame),
      keepOpen_(keepOpen),
      lastWritten_(startFrame - 1),
      heldLast_(startFrame - 1) {}

CharCacheWriter::~CharCacheWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

bool CharCacheWriter::create() {
  // A repeated call never truncates again: it only reports whether the file is still taking
  // records.
  if (state_ != State::kNew) return state_ == State::kOpen;
  std::FILE* file = std::fopen(path_.c_str(), "wb");
  if (file == nullptr) {
    state_ = State::kCannotCreate;
    return false;
  }
  ++opens_;
  state_ = State::kOpen;
  if (keepOpen_) {
    file_ = file;
  } else {
    std::fclose(file);
  }
  return true;
}

bool CharCacheWriter::add(int frame, const std::vector<double>& record) {
  if (state_ != State::kOpen) return false;
  if (!headerDone_) {
    // The first record fixes the length even when its frame lies before the start, so the header
    // goes into the chunk ahead of any values.
    values_ = static_cast<int>(record.size());
    chunk_.push_back(static_cast<float>(startFrame_));
    chunk_.push_back(static_cast<float>(endFrame_));
    chunk_.push_back(static_cast<float>(values_));
    headerDone_ = true;
  } else if (record.size() != static_cast<size_t>(values_)) {
    stoppedFrame_ = frame;
    stoppedLength_ = record.size();
    // This must run while the state is still kOpen, because flush refuses otherwise, and flush
    // must come first because the repair reads the frame mark it updates.
    const bool written = flush() && mendEndFrame();
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    state_ = written ? State::kLengthChanged : State::kWriteFailed;
    return false;
  }
  // Tested after the length check, so an early frame of a different length still stops the file.
  if (frame < startFrame_) return true;
  for (double value : record) chunk_.push_back(static_cast<float>(value));
  heldLast_ = frame;
  return true;
}

std::FILE* CharCacheWriter::openForAppend() {
  if (file_ != nullptr) return file_;
  std::FILE* file = std::fopen(path_.c_str(), "ab");
  if (file != nullptr) ++opens_;
  return file;
}

void CharCacheWriter::closeAfterWrite(std::FILE* file) {
  if (file != nullptr && file != file_) std::fclose(file);
}

bool CharCacheWriter::flush() {
  if (state_ != State::kOpen) return false;
  if (chunk_.empty()) return true;
  std::FILE* file = openForAppend();
  bool written = writeCacheFloats(file, chunk_);
  // The buffer is flushed even after a short write, and either failure counts.
  if (file != nullptr && file == file_) written = std::fflush(file) == 0 && written;
  closeAfterWrite(file);
  chunk_.clear();
  if (!written) {
    state_ = State::kWriteFailed;
    return false;
  }
  lastWritten_ = heldLast_;
  return true;
}

bool CharCacheWriter::mendEndFrame() {
  if (!headerDone_ || startFrame_ > endFrame_ || lastWritten_ >= endFrame_) return true;
  // Append mode would send every write to the end whatever the seek, so a closed file is reopened
  // for update.
  std::FILE* file = file_ != nullptr ? file_ : std::fopen(path_.c_str(), "r+b");
  if (file == nullptr) return false;
  if (file != file_) ++opens_;
  // Byte 4 is the second float, endFrame. With range 10 to 20 and frames written up to 14, it
  // changes from 20 to 14.
  bool written = std::fseek(file, 4, SEEK_SET) == 0 && writeCacheFloat(file, static_cast<float>(lastWritten_));
  written = std::fflush(file) == 0 && written;
  if (file == file_) {
    std::fseek(file, 0, SEEK_END);
  } else {
    std::fclose(file);
  }
  return written;
}

bool CharCacheWriter::finish() {
  if (state_ != State::kOpen) return state_ == State::kFinished;
  if (!headerDone_) {
    // No record came: the header alone, naming no frame.
    chunk_ = {static_cast<float>(startFrame_), static_cast<float>(startFrame_ - 1), 0.0f};
    headerDone_ = true;
  }
  bool written = flush() && mendEndFrame();
  // Closing comes first in the expression so that the handle is released even when an earlier
  // write failed.
  if (file_ != nullptr) written = std::fclose(file_) == 0 && written;
  file_ = nullptr;
  if (!written) {
    state_ = State::kWriteFailed;
    return false;
  }
  state_ = State::kFinished;
  return true;
}

}  // namespace throng
