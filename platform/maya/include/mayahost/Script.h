#pragma once
/// Where MGlobal sends MEL and Python text. MEL goes to the host's interpreter (Mel.h) unless a
/// runner is installed (tests install recorders; setMelRunner(nullptr) gives the interpreter
/// back). Python runs through the host's table of call forms (PythonForms.h) unless a runner is
/// installed; setPythonRunner(nullptr) goes back to the table.

#include <maya/MStatus.h>

#include <functional>
#include <string>
#include <vector>

namespace mhost {

/// The result of a command or script, in whichever form it came.
struct ScriptResult {
  enum Kind { None, Int, Double, String, IntArray, DoubleArray, StringArray };
  Kind kind = None;
  std::vector<int> ints;
  std::vector<double> doubles;
  std::vector<std::string> strings;

  void clear() { *this = ScriptResult(); }
  void setInt(int v) {
    clear();
    kind = Int;
    ints.push_back(v);
  }
  void setDouble(double v) {
    clear();
    kind = Double;
    doubles.push_back(v);
  }
  void setString(const std::string& v) {
    clear();
    kind = String;
    strings.push_back(v);
  }
};

/// Runs script text; `display` echoes it to the script editor as the host would.
using ScriptRunner = std::function<MStatus(const std::string& text, bool display, ScriptResult* result)>;

void setMelRunner(ScriptRunner runner);
void setPythonRunner(ScriptRunner runner);
MStatus runMel(const std::string& text, bool display, ScriptResult* result);

/// The script editor's "echo all commands" (MEL `commandEcho -state on|off`): while on, every MEL
/// text that runMel is given (the commands that plug-ins run included) is printed to the script
/// editor, followed by a line end, before it runs. Off at start.
void setCommandEcho(bool on);
bool commandEcho();
MStatus runPython(const std::string& text, bool display, ScriptResult* result);

}  // namespace mhost
