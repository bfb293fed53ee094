// The context behind the C calls: its target, its open blocks, its declarations and the procedural
// data it still has to free.
#pragma once

#include <ri.h>
#include <rihost/Rib.h>
#include <rihost/RibWriter.h>

#include <memory>
#include <string>
#include <vector>

namespace rihost::detail {

enum class Block : unsigned char { Frame, World, Attribute, Transform, Motion };

const char* blockBeginName(Block b);
const char* blockEndName(Block b);

class Context {
 public:
  /// A context that sends its requests to `target`. With `freeAtEnd` procedural data is freed when
  /// the context ends (recording), otherwise right after the procedural is written.
  Context(RibTarget* target, bool freeAtEnd, const DeclarationTable& declarations);
  /// A context that writes RIB through `writer` into `where` (a file name, or a text for messages).
  Context(std::unique_ptr<RibWriter> writer, std::string where, const DeclarationTable& declarations);

  /// Sends a request to the target, counting motion samples.
  void send(const RibRequest& request);
  /// Opens a block if the nesting allows it; otherwise reports and answers false.
  bool openBlock(Block block, const char* call);
  /// Closes the innermost block when it is `block`; otherwise reports and answers false.
  bool closeBlock(Block block, const char* call);
  bool inWorld() const;
  /// Motion blocks count their samples so that a wrong count can be reported at the end.
  void beginMotion(std::size_t samples) { motionExpected_ = samples, motionSeen_ = 0; }
  void endMotion(const char* call);

  /// Ends the context as RiEnd does: closes open blocks (with one warning), frees what was kept,
  /// closes the output. False when the output lost bytes.
  bool finish(const char* call);
  /// Hands procedural data over: freed now (writing) or at the end (recording).
  void releaseProcedural(RtProcFreeFunc freeFunc, RtPointer data);
  bool writes() const { return writer_ != nullptr; }
  int nextLightHandle() { return nextLight_++; }

  DeclarationTable declarations;

 private:
  RibTarget* target_;
  std::unique_ptr<RibWriter> writer_;
  std::string where_;
  bool freeAtEnd_;
  std::vector<Block> blocks_;
  struct PendingFree {
    RtProcFreeFunc freeFunc;
    RtPointer data;
  };
  std::vector<PendingFree> pendingFrees_;
  std::size_t motionExpected_ = 0;
  std::size_t motionSeen_ = 0;
  int nextLight_ = 1;
  bool finished_ = false;
};

/// The calling thread's context: its own one (a renderer's subdivision) or the process's.
Context* currentContext();
/// Reports an error to the installed handler (or the active capture) and sets RiLastError.
void report(int code, int severity, const std::string& message);
/// Takes an Option request for the writer ("rib" options, applied at the next RiBegin); false when
/// the option is not the writer's.
bool takeWriterOption(const RibRequest& option);
/// Keeps an option given before RiBegin, to be sent when the next context opens.
void keepOptionForNextContext(const RibRequest& option);
/// The declarations of calls made outside any context (copied into each new context).
const DeclarationTable& declarationsOutsideContexts();
/// Frees procedural data, keeping an exception of the free routine from going further.
void callFree(RtProcFreeFunc freeFunc, RtPointer data);

}  // namespace rihost::detail
