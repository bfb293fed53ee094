#pragma once
/// How the host runs commands: its own (createNode, setAttr …) and those of plug-ins, by name,
/// with the syntax check before doIt and the command's result handed back to the caller.

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Script.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace mhost {

/// Thrown by the host's own commands to fail with a message (shown as "// Error: line N: text //"
/// when the command runs from MEL). Never thrown out of runCommand.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& text) : std::runtime_error(text) {}
};

/// A command of the host: reads its parsed arguments, writes its result.
using HostCommandFunction = std::function<void(const MArgDatabase& args, ScriptResult* result)>;

/// Registers a host command (no plug-in owns it) with its syntax.
void addHostCommand(const std::string& name, SyntaxFunction syntax, const HostCommandFunction& function);

/// Runs the registered command `name`: checks `args` against its syntax (a command without one
/// takes no flags), creates the command, runs doIt, and gives back its result. On failure *error
/// holds the text to show, or "" when the command showed its own error. Fails with kNotFound when
/// no command has the name.
MStatus runCommand(const std::string& name, const MArgList& args, ScriptResult* result, std::string* error);

/// The result of the command running now (MPxCommand::setResult writes it); a scratch result
/// when none runs.
ScriptResult& currentCommandResult();

/// A number as MEL shows it: integers without a point, others with up to 10 significant digits.
std::string melNumberText(double value);
/// Reads a whole text as a number (surrounding blanks allowed); false when it is not one.
bool parseMelNumber(const std::string& text, double* value);

}  // namespace mhost
