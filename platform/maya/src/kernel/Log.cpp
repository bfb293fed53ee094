/*
 * Keeps a process-wide message log behind one mutex. Writers append through logMessage, which can
 * also echo to stdout or stderr, while readers take a locked copy of the list and filter or format
 * it afterwards. Stderr messages go to the output window text and the other kinds to the script
 * editor text.
 */
#include <mayahost/Log.h>

#include <cstdio>

namespace mhost {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<LoggedMessage> messages;
  unsigned long long errorsShown = 0;
  bool echo = false;
};

LogState& logState() {
  // Built on first use, so logging also works while other static objects are still being
  // constructed.
  static LogState s;
  return s;
}

}  // namespace

std::string decorate(MessageKind kind, const std::string& text) {
  switch (kind) {
    // With text "x", Info gives "x" plus a newline and Warning gives "// Warning: x //" plus a
    // newline; Print and Stderr text must bring its own.
    case MessageKind::Info:
      return text + "\n";
    case MessageKind::Warning:
      return "// Warning: " + text + " //\n";
    case MessageKind::Error:
      return "// Error: " + text + " //\n";
    case MessageKind::Print:
    case MessageKind::Stderr:
      return text;
  }
  return text;
}

void logMessage(MessageKind kind, const std::string& text) {
  LogState& s = logState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.messages.push_back({kind, text});
  if (kind == MessageKind::Error) ++s.errorsShown;
  // Echoing under the lock keeps the stream in the same order as the list.
  if (s.echo) {
    std::string shown = decorate(kind, text);
    FILE* stream = kind == MessageKind::Stderr ? stderr : stdout;
    std::fwrite(shown.data(), 1, shown.size(), stream);
    std::fflush(stream);
  }
}

std::vector<LoggedMessage> loggedMessages() {
  LogState& s = logState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.messages;
}

std::vector<std::string> loggedTexts(MessageKind kind) {
  std::vector<std::string> out;
  for (const LoggedMessage& m : loggedMessages()) {
    if (m.kind == kind) out.push_back(m.text);
  }
  return out;
}

std::string scriptEditorText() {
  std::string out;
  for (const LoggedMessage& m : loggedMessages()) {
    if (m.kind != MessageKind::Stderr) out += decorate(m.kind, m.text);
  }
  return out;
}

std::string outputWindowText() {
  std::string out;
  for (const LoggedMessage& m : loggedMessages()) {
    if (m.kind == MessageKind::Stderr) out += m.text;
  }
  return out;
}

void clearLog() {
  LogState& s = logState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The error counter is left alone, so errorsShown() keeps counting across clears.
  s.messages.clear();
}

unsigned long long errorsShown() {
  LogState& s = logState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.errorsShown;
}

void setEcho(bool on) {
  LogState& s = logState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.echo = on;
}

bool echo() {
  LogState& s = logState();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.echo;
}

}  // namespace mhost
