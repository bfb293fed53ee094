#pragma once
/// Python without an interpreter: the host serves a fixed set of call forms from a table of
/// handlers. This is what MGlobal::executePythonCommand runs while no other Python runner is
/// installed (setPythonRunner(nullptr) comes back to it).
///
/// A text is served when it is exactly one of these forms (blanks around it and one trailing
/// ";" allowed), its strings being single Python string literals ('…', "…", triple-quoted, with
/// r/u prefixes and Python's escapes):
///   print '<text>'  or  print('<text>')   the text and a line end to the script editor
///   NAME(ARGS)      the handler registered for NAME (a dotted name), given the literals; ARGS
///                   are string literals and keyword=literal pairs, nothing else
///   raise Exception('<text>')             fails, showing the text as an error
/// or a text for which a test registered a handler (setPythonTextHandler). The host registers:
///   envPath2AbsPath("<path>")  result: the path with each "${NAME}" replaced by the environment
///                              variable NAME (a reference to an unset variable stays as it is)
///   HrdRefreshWindows(), HrdTryToTurnOffFeedback(), HrdReturnClothPoints(),
///   HrdRandomMRTexture(), HrdPostDriveMeshAutoTex()   the interface scripts' procedures: do nothing
///   maya.cmds.createNode('<type>', name='<name>')     MEL createNode; result: the node's name
/// Any other text fails with the error "Python is not available in this host". Every text is
/// recorded (pythonTexts()).

#include <maya/MStatus.h>
#include <mayahost/Script.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mhost {

/// One parsed call: the dotted name, the positional string arguments and the keyword ones.
struct PythonCall {
  std::string name;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> keywords;
  std::string text;  ///< the whole text as given
};

using PythonCallHandler = std::function<MStatus(const PythonCall& call, ScriptResult* result)>;

/// Serves Python text from the table (what executePythonCommand runs by default).
MStatus runPythonCallForms(const std::string& text, bool display, ScriptResult* result);

/// Sets the handler of the call form NAME(…); a null handler removes the form.
void setPythonCallHandler(const std::string& name, PythonCallHandler handler);
/// Serves one exact text (after trimming blanks) with a handler, before any call form; for tests
/// standing in for scene-held Python hooks. A null handler removes it.
void setPythonTextHandler(const std::string& text, PythonCallHandler handler);
/// Back to the host's own table: test handlers removed, the host's forms restored.
void resetPythonHandlers();

/// Every Python text run since the last clearPythonTexts(), in order.
std::vector<std::string> pythonTexts();
void clearPythonTexts();

/// Parses the Python string literal that starts at text[*pos]; on success moves *pos past it and
/// sets *value. Fails (leaving *pos) on anything that is not one whole literal.
bool parsePythonStringLiteral(const std::string& text, size_t* pos, std::string* value);
/// Parses text that must be exactly one call form; false for anything else.
bool parsePythonCall(const std::string& text, PythonCall* call);

/// The path with each "${NAME}" replaced by the environment variable NAME; references to unset
/// variables and unclosed "${" stay as they are.
std::string expandEnvironmentReferences(const std::string& path);

}  // namespace mhost
