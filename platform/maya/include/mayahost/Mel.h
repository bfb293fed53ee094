#pragma once
/// The host's MEL interpreter: statements, literals, commands with flags, command substitution,
/// typed variables and arrays, expressions, if/else, for, for-in, while, do, procedures.
///
/// A text is parsed whole before anything runs (a syntax error runs nothing); running stops at
/// the first error. Errors go to the script editor as "line N: text", N counted from the first
/// line of the text (of the procedure's text for errors inside a procedure). Global variables and
/// global procedures live for the process; other variables live for one run.
/// MGlobal::executeCommand runs text here whenever no other MEL runner is installed.

#include <maya/MStatus.h>
#include <mayahost/Script.h>

#include <functional>
#include <string>
#include <vector>

namespace mhost {

/// Runs MEL text. The result is the value of the last statement that gave one (a command's
/// result, an expression's value). `display` echoes the text to the script editor first. Errors
/// count lines from `firstLine` (a piece of a longer text reports the longer text's lines).
MStatus runMelText(const std::string& text, bool display, ScriptResult* result, int firstLine = 1);

/// The MEL text of the command running now as the script wrote it: from its name to the ";" that
/// ends it (blanks, tabs and escapes as they stand); "" when no command runs from MEL text.
std::string runningCommandText();

/// True when a MEL procedure of that name is defined.
bool melProcedureExists(const std::string& name);
/// Forgets every global procedure and global variable (tests).
void resetMelState();

/// What a confirmDialog showed and answered.
struct DialogRecord {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
  std::string answer;
};
/// The answers the next confirmDialogs give, first one first; when none is left a dialog answers
/// with its default button (its first button when it names none, "Confirm" when it has none).
void scriptDialogAnswers(const std::vector<std::string>& answers);
/// The dialogs shown since the last clear, in order.
std::vector<DialogRecord> dialogRecord();
void clearDialogRecord();

/// The node that relative plug names (".tx") and addAttr without an object refer to: the node
/// the last createNode made, or the one `select -ne` named.
std::string melCurrentNode();
void setMelCurrentNode(const std::string& name);

}  // namespace mhost
