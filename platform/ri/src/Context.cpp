// The process's context and the per-thread ones, the session calls (RiBegin, RiEnd, RiOption,
// RiDeclare), error reporting and the stand-in's own controls of rihost/Context.h.
#include "Internal.h"

#include <rihost/Context.h>
#include <rihost/RibRequests.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

RtInt RiLastError = RIE_NOERROR;

namespace rihost {

namespace detail {

namespace {

std::mutex& stateMutex() {
  static std::mutex m;
  return m;
}

Context* g_process = nullptr;
thread_local Context* t_thread = nullptr;
RtErrorHandler g_handler = RiErrorPrint;
ErrorCapture* g_capture = nullptr;
std::vector<RiError>* g_captured = nullptr;
std::string g_renderLog;
bool g_gzipNext = false;
// Options given before RiBegin other than the writer's own, sent when the next context opens.
std::vector<RibRequest> g_pendingOptions;

DeclarationTable& processDeclarations() {
  static DeclarationTable table;
  return table;
}

const char* severityWord(int severity) {
  switch (severity) {
    case RIE_INFO:
      return "info";
    case RIE_WARNING:
      return "warning";
    case RIE_ERROR:
      return "error";
    default:
      return "severe error";
  }
}

}  // namespace

const char* blockBeginName(Block b) {
  switch (b) {
    case Block::Frame:
      return "FrameBegin";
    case Block::World:
      return "WorldBegin";
    case Block::Attribute:
      return "AttributeBegin";
    case Block::Transform:
      return "TransformBegin";
    case Block::Motion:
      return "MotionBegin";
  }
  return "?";
}

const char* blockEndName(Block b) {
  switch (b) {
    case Block::Frame:
      return "FrameEnd";
    case Block::World:
      return "WorldEnd";
    case Block::Attribute:
      return "AttributeEnd";
    case Block::Transform:
      return "TransformEnd";
    case Block::Motion:
      return "MotionEnd";
  }
  return "?";
}

void report(int code, int severity, const std::string& message) {
  RtErrorHandler handler = nullptr;
  {
    std::lock_guard<std::mutex> lock(stateMutex());
    RiLastError = code;
    if (g_captured) {
      g_captured->push_back({code, severity, message});
      return;
    }
    handler = g_handler;
  }
  if (handler) {
    std::string text = message;
    handler(code, severity, text.data());
  }
}

void callFree(RtProcFreeFunc freeFunc, RtPointer data) {
  if (!freeFunc || !data) return;
  try {
    freeFunc(data);
  } catch (...) {
    report(RIE_BUG, RIE_ERROR, "RiProcedural: the free routine threw an exception");
  }
}

Context::Context(RibTarget* target, bool freeAtEnd, const DeclarationTable& d)
    : declarations(d), target_(target), freeAtEnd_(freeAtEnd) {}

Context::Context(std::unique_ptr<RibWriter> writer, std::string where, const DeclarationTable& d)
    : declarations(d), target_(writer.get()), writer_(std::move(writer)), where_(std::move(where)), freeAtEnd_(false) {}

void Context::send(const RibRequest& request) {
  if (!blocks_.empty() && blocks_.back() == Block::Motion && request.name != "MotionEnd") ++motionSeen_;
  target_->request(request);
}

bool Context::inWorld() const {
  for (Block b : blocks_)
    if (b == Block::World) return true;
  return false;
}

bool Context::openBlock(Block block, const char* call) {
  auto isOpen = [this](Block b) {
    for (Block open : blocks_)
      if (open == b) return true;
    return false;
  };
  const char* problem = nullptr;
  if (block == Block::Frame && (isOpen(Block::Frame) || isOpen(Block::World))) {
    problem = "frames cannot be nested or begin inside a world block";
  } else if (block == Block::World && isOpen(Block::World)) {
    problem = "world blocks cannot be nested";
  } else if (block == Block::Motion && isOpen(Block::Motion)) {
    problem = "motion blocks cannot be nested";
  }
  if (problem) {
    report(RIE_NESTING, RIE_ERROR, std::string(call) + ": " + problem + "; the call is ignored");
    return false;
  }
  blocks_.push_back(block);
  return true;
}

bool Context::closeBlock(Block block, const char* call) {
  if (blocks_.empty() || blocks_.back() != block) {
    std::string open = blocks_.empty() ? std::string("no block is open")
                                       : std::string("the innermost open block is ") + blockBeginName(blocks_.back());
    report(RIE_NESTING, RIE_ERROR, std::string(call) + " without a matching " + blockBeginName(block) + " (" + open +
                                       "); the call is ignored");
    return false;
  }
  blocks_.pop_back();
  return true;
}

void Context::endMotion(const char* call) {
  if (motionSeen_ != motionExpected_) {
    report(RIE_BADMOTION, RIE_WARNING,
           std::string(call) + ": the motion block holds " + std::to_string(motionSeen_) + " requests for " +
               std::to_string(motionExpected_) + " motion times");
  }
}

void Context::releaseProcedural(RtProcFreeFunc freeFunc, RtPointer data) {
  if (freeAtEnd_) {
    if (freeFunc && data) pendingFrees_.push_back({freeFunc, data});
  } else {
    callFree(freeFunc, data);
  }
}

bool Context::finish(const char* call) {
  if (finished_) return true;
  finished_ = true;
  if (!blocks_.empty()) {
    std::string names;
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) names += std::string(" ") + blockBeginName(*it);
    report(RIE_NESTING, RIE_WARNING, std::string(call) + ": closing blocks left open:" + names);
    while (!blocks_.empty()) {
      Block b = blocks_.back();
      blocks_.pop_back();
      RibRequest end;
      end.name = blockEndName(b);
      target_->request(end);
    }
  }
  std::vector<PendingFree> frees;
  frees.swap(pendingFrees_);
  for (const PendingFree& f : frees) callFree(f.freeFunc, f.data);
  if (writer_ && !writer_->close()) {
    report(RIE_SYSTEM, RIE_ERROR, std::string(call) + ": writing " + where_ + " failed; the RIB is incomplete");
    return false;
  }
  return true;
}

Context* currentContext() { return t_thread ? t_thread : g_process; }

namespace {

// Opens the process's context on `context`, or reports that one is open already.
bool openProcessContext(std::unique_ptr<Context> context, const char* call) {
  if (currentContext()) {
    report(RIE_NESTING, RIE_ERROR, std::string(call) + ": a context is already open; the call is ignored");
    return false;
  }
  g_process = context.release();
  std::vector<RibRequest> pending;
  pending.swap(g_pendingOptions);
  for (const RibRequest& r : pending) g_process->send(r);
  return true;
}

std::string renderLogPath() {
  if (!g_renderLog.empty()) return g_renderLog;
  const char* env = std::getenv("THRONG_RI_RENDER_LOG");
  return env ? std::string(env) : std::string();
}

}  // namespace

}  // namespace detail

using namespace detail;

std::vector<std::string> RiRecorder::names() const {
  std::vector<std::string> out;
  for (const RibRequest& r : calls_) out.push_back(r.name);
  return out;
}

std::vector<const RibRequest*> RiRecorder::named(const std::string& name) const {
  std::vector<const RibRequest*> out;
  for (const RibRequest& r : calls_)
    if (r.name == name) out.push_back(&r);
  return out;
}

bool beginRecording(RiRecorder& recorder) {
  g_gzipNext = false;
  return openProcessContext(std::make_unique<Context>(&recorder, true, processDeclarations()), "beginRecording");
}

bool contextIsOpen() { return currentContext() != nullptr; }

ThreadContextScope::ThreadContextScope(RibTarget& target)
    : previous_(t_thread), context_(new Context(&target, true, processDeclarations())) {
  t_thread = static_cast<Context*>(context_);
}

ThreadContextScope::~ThreadContextScope() {
  Context* c = static_cast<Context*>(context_);
  c->finish("the end of a subdivision");
  t_thread = static_cast<Context*>(previous_);
  delete c;
}

void setRenderLogPath(const std::string& path) { g_renderLog = path; }

ErrorCapture::ErrorCapture() {
  std::lock_guard<std::mutex> lock(stateMutex());
  previous_ = g_capture;
  g_capture = this;
  g_captured = &errors_;
}

ErrorCapture::~ErrorCapture() {
  std::lock_guard<std::mutex> lock(stateMutex());
  g_capture = previous_;
  g_captured = previous_ ? &previous_->errors_ : nullptr;
}

bool ErrorCapture::contains(const std::string& text) const {
  for (const RiError& e : errors_)
    if (e.message.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace rihost

using namespace rihost;
using namespace rihost::detail;

extern "C" {

RtVoid RiErrorHandler(RtErrorHandler handler) {
  std::lock_guard<std::mutex> lock(stateMutex());
  g_handler = handler ? handler : RiErrorPrint;
}

RtVoid RiErrorIgnore(RtInt, RtInt, char*) {}

RtVoid RiErrorPrint(RtInt code, RtInt severity, char* message) {
  std::fprintf(stderr, "RI %s %d: %s\n", severityWord(severity), code, message ? message : "");
}

RtVoid RiErrorAbort(RtInt code, RtInt severity, char* message) {
  RiErrorPrint(code, severity, message);
  if (severity >= RIE_ERROR) std::exit(1);
}

RtVoid RiBegin(RtToken name) {
  try {
    bool gzip = g_gzipNext;
    g_gzipNext = false;
    if (currentContext()) {
      report(RIE_NESTING, RIE_ERROR, "RiBegin: a context is already open; the call is ignored");
      return;
    }
    std::unique_ptr<RibSink> sink;
    std::string where;
    if (name) {
      where = std::string("\"") + name + "\"";
      sink = openFileSink(name, gzip);
    } else {
      std::string log = renderLogPath();
      where = log.empty() ? std::string("the render") : "the render log \"" + log + "\"";
      sink = log.empty() ? nullSink() : openAppendSink(log);
    }
    if (!sink) {
      report(RIE_NOFILE, RIE_ERROR, "RiBegin: cannot open " + where + " for writing; the context's calls are dropped");
      sink = nullSink();
    }
    openProcessContext(std::make_unique<Context>(std::make_unique<RibWriter>(std::move(sink)), where,
                                                 processDeclarations()),
                       "RiBegin");
  } catch (...) {
    report(RIE_NOMEM, RIE_SEVERE, "RiBegin: out of memory");
  }
}

RtVoid RiEnd(void) {
  Context* c = currentContext();
  if (!c) {
    report(RIE_NOTSTARTED, RIE_ERROR, "RiEnd: no context is open");
    return;
  }
  if (c != g_process) {
    report(RIE_ILLSTATE, RIE_ERROR, "RiEnd: the renderer's own context cannot be ended by a procedural");
    return;
  }
  g_process = nullptr;
  try {
    c->finish("RiEnd");
  } catch (...) {
    report(RIE_BUG, RIE_SEVERE, "RiEnd: the context could not be closed cleanly");
  }
  delete c;
}

RtToken RiDeclare(char* name, char* declaration) {
  static std::set<std::string> names;
  if (!name || !declaration) {
    report(RIE_MISSINGDATA, RIE_ERROR, "RiDeclare: the name or the declaration is missing");
    return nullptr;
  }
  try {
    Context* c = currentContext();
    DeclarationTable& table = c ? c->declarations : processDeclarations();
    if (!table.declare(name, declaration)) {
      report(RIE_SYNTAX, RIE_ERROR,
             std::string("RiDeclare: \"") + declaration + "\" does not declare \"" + name + "\"; the call is ignored");
      return nullptr;
    }
    if (c) {
      RibRequest r;
      r.name = "Declare";
      r.args = {RibValue::text(name), RibValue::text(declaration)};
      c->send(r);
    }
    std::lock_guard<std::mutex> lock(stateMutex());
    return const_cast<char*>(names.insert(name).first->c_str());
  } catch (...) {
    report(RIE_NOMEM, RIE_SEVERE, "RiDeclare: out of memory");
    return nullptr;
  }
}

}  // extern "C"

namespace rihost::detail {

// The writer's own options ("rib" "compression") take effect at the next RiBegin; other options
// given before RiBegin are sent when it opens.
bool takeWriterOption(const RibRequest& option) {
  if (option.args.empty() || option.args[0].strings.empty() || option.args[0].strings[0] != "rib") return false;
  for (const RibParam& p : option.params) {
    std::string value = p.value.strings.empty() ? std::string() : p.value.strings[0];
    if (p.name() == "compression") {
      if (value != "gzip" && value != "none")
        report(RIE_BADTOKEN, RIE_WARNING, "RiOption: unknown RIB compression \"" + value + "\"; none is used");
      g_gzipNext = value == "gzip";
    } else if (p.name() == "format" && value != "ascii") {
      report(RIE_UNIMPLEMENT, RIE_WARNING, "RiOption: only ASCII RIB is written");
    }
  }
  return true;
}

void keepOptionForNextContext(const RibRequest& option) { g_pendingOptions.push_back(option); }

const DeclarationTable& declarationsOutsideContexts() { return processDeclarations(); }

}  // namespace rihost::detail
