#pragma once
/// The host's script editor and output window. Every message the host shows is kept, word for
/// word, so tests can compare texts; the host program also echoes the script editor to stdout.

#include <mutex>
#include <string>
#include <vector>

namespace mhost {

enum class MessageKind {
  Info,     ///< MGlobal::displayInfo
  Warning,  ///< MGlobal::displayWarning
  Error,    ///< MGlobal::displayError and failed commands
  Print,    ///< MEL print and other raw script-editor text
  Stderr    ///< MStatus::perror and other output-window text
};

struct LoggedMessage {
  MessageKind kind;
  std::string text;  ///< the text as given, without the host's decoration
};

/// Adds a message: decorates it as the script editor shows it, echoes it when echo is on.
void logMessage(MessageKind kind, const std::string& text);

/// The script editor's decoration of a message ("// Error: text //\n" and so on).
std::string decorate(MessageKind kind, const std::string& text);

/// Messages since the last clearLog(), in order.
std::vector<LoggedMessage> loggedMessages();
/// Texts of the messages of one kind, in order.
std::vector<std::string> loggedTexts(MessageKind kind);
/// Everything the script editor showed since the last clearLog(), decorated.
std::string scriptEditorText();
/// Everything written to the output window (standard error) since the last clearLog().
std::string outputWindowText();
void clearLog();
/// Errors shown since the process started (clearLog() does not reset it): a caller compares two
/// readings to learn whether something in between showed an error.
unsigned long long errorsShown();

/// Echo script-editor messages to standard output and output-window text to standard error
/// (on in the host program, off in tests by default).
void setEcho(bool on);
bool echo();

}  // namespace mhost
