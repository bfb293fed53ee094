// The stand-in's own controls of the RenderMan Interface context: recording contexts for tests,
// per-thread contexts for a renderer that subdivides procedurals on several threads, the render
// log of in-process renders, and capture of reported errors.
#pragma once

#include <rihost/Rib.h>

#include <string>
#include <vector>

namespace rihost {

/// Keeps every request it receives, in order, with its arguments.
class RiRecorder : public RibTarget {
 public:
  void request(const RibRequest& request) override { calls_.push_back(request); }
  const std::vector<RibRequest>& calls() const { return calls_; }
  /// The names of the recorded requests, in order.
  std::vector<std::string> names() const;
  /// The recorded requests named `name`, in order.
  std::vector<const RibRequest*> named(const std::string& name) const;
  void clear() { calls_.clear(); }

 private:
  std::vector<RibRequest> calls_;
};

/// Opens the process's context with `recorder` as its target, as RiBegin would; RiEnd closes it.
/// Procedural data is freed at RiEnd. False (with the error reported) when a context is open.
bool beginRecording(RiRecorder& recorder);

/// True while the calling thread has a context (its own or the process's).
bool contextIsOpen();

/// While it lives, the Ri calls of the constructing thread go to a context of its own whose target
/// is `target` (a renderer subdividing a procedural there). Ending the scope ends that context as
/// RiEnd would: open blocks are closed and recorded procedural data is freed.
class ThreadContextScope {
 public:
  explicit ThreadContextScope(RibTarget& target);
  ~ThreadContextScope();
  ThreadContextScope(const ThreadContextScope&) = delete;
  ThreadContextScope& operator=(const ThreadContextScope&) = delete;

 private:
  void* previous_;
  void* context_;
};

/// The file that in-process renders (RiBegin without a name) append their stream to. An empty
/// path gives the environment variable THRONG_RI_RENDER_LOG, and without it the stream is dropped.
void setRenderLogPath(const std::string& path);

/// One reported error.
struct RiError {
  int code;
  int severity;
  std::string message;
};

/// While it lives, reported errors are collected here instead of reaching the installed handler;
/// the handler is put back at the end.
class ErrorCapture {
 public:
  ErrorCapture();
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;
  const std::vector<RiError>& errors() const { return errors_; }
  /// True when some error's message contains `text`.
  bool contains(const std::string& text) const;

 private:
  std::vector<RiError> errors_;
  ErrorCapture* previous_;
};

}  // namespace rihost
