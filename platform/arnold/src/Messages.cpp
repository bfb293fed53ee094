// The renderer's log: standard error, or a capture while a test or the harness holds one.
#include "Internal.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace aihost {

namespace {

std::mutex& logMutex() {
  static std::mutex m;
  return m;
}

MessageCapture* g_capture = nullptr;

const char* label(Severity s) {
  switch (s) {
    case Severity::Debug:
      return "DEBUG";
    case Severity::Info:
      return "INFO";
    case Severity::Warning:
      return "WARNING";
    case Severity::Error:
      return "ERROR";
  }
  return "";
}

std::string format(const char* fmt, va_list ap) {
  if (!fmt) return {};
  va_list copy;
  va_copy(copy, ap);
  int size = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), fmt, ap);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

}  // namespace

MessageCapture::MessageCapture() {
  std::lock_guard<std::mutex> lock(logMutex());
  previous_ = g_capture;
  g_capture = this;
}

MessageCapture::~MessageCapture() {
  std::lock_guard<std::mutex> lock(logMutex());
  g_capture = previous_;
}

std::vector<Message> MessageCapture::messages() const {
  std::lock_guard<std::mutex> lock(logMutex());
  return messages_;
}

std::size_t MessageCapture::count(Severity severity, const std::string& text) const {
  std::size_t n = 0;
  for (const Message& m : messages())
    if (m.severity == severity && m.text.find(text) != std::string::npos) ++n;
  return n;
}

// Called with the log's lock held.
void captureMessage(Severity severity, const std::string& text) { g_capture->messages_.push_back({severity, text}); }

namespace detail {

void log(Severity severity, const std::string& text) {
  std::lock_guard<std::mutex> lock(logMutex());
  if (g_capture) {
    captureMessage(severity, text);
    return;
  }
  if (severity == Severity::Debug) return;
  std::fprintf(stderr, "[arnold] %-7s | %s\n", label(severity), text.c_str());
}

}  // namespace detail

}  // namespace aihost

using aihost::Severity;
using aihost::detail::log;

extern "C" {

void AiMsgDebug(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  log(Severity::Debug, aihost::format(fmt, ap));
  va_end(ap);
}

void AiMsgInfo(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  log(Severity::Info, aihost::format(fmt, ap));
  va_end(ap);
}

void AiMsgWarning(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  log(Severity::Warning, aihost::format(fmt, ap));
  va_end(ap);
}

void AiMsgError(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  log(Severity::Error, aihost::format(fmt, ap));
  va_end(ap);
}

}  // extern "C"
