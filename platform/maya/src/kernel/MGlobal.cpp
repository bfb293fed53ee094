/*
 * Passes log messages, host state and script text between plug-in code and the host. MEL and
 * Python text ends up in runMel or runPython, which call an installed runner if there is one and
 * the host's own handling otherwise. The typed command forms collect a ScriptResult and copy out
 * the kind the caller wants, converting where a fallback exists. One mutex guards both runners,
 * the echo switch is atomic, and the batch state is settled on first use.
 */
#include <maya/MGlobal.h>

#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MStringArray.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/PythonForms.h>
#include <mayahost/Script.h>
#include <mayahost/Strings.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace mhost {
namespace {

// Both runners share the mutex, which must be held for reading as well as for replacing them.
struct Runners {
  std::mutex mutex;
  ScriptRunner mel;
  ScriptRunner python;
};

Runners& runners() {
  // A local static is built on first use, so the runners can be set or called even while other
  // static objects are still being initialised.
  static Runners r;
  return r;
}

std::atomic<bool>& echoAllCommands() {
  static std::atomic<bool> on{false};
  return on;
}

}  // namespace

void setCommandEcho(bool on) { echoAllCommands() = on; }
bool commandEcho() { return echoAllCommands(); }

// Installing an empty runner sends MEL back to the host's interpreter.
void setMelRunner(ScriptRunner runner) {
  std::lock_guard<std::mutex> lock(runners().mutex);
  runners().mel = std::move(runner);
}

void setPythonRunner(ScriptRunner runner) {
  std::lock_guard<std::mutex> lock(runners().mutex);
  runners().python = std::move(runner);
}

MStatus runMel(const std::string& text, bool display, ScriptResult* result) {
  ScriptRunner runner;
  {
    std::lock_guard<std::mutex> lock(runners().mutex);
    // The runner is copied under the lock and called after its release. A script that runs another
    // script or swaps the runner would otherwise lock the same mutex twice, and a long one would
    // hold up other threads.
    runner = runners().mel;
  }
  // "Echo all commands": every MEL text run through the host shows in the script editor first.
  if (commandEcho()) logMessage(MessageKind::Print, text + "\n");
  // Without a runner of its own (a test's recorder), MEL goes to the host's interpreter.
  if (!runner) return runMelText(text, display, result);
  return runner(text, display, result);
}

// Takes its copy of the runner in the same way as runMel, but does not echo the text.
MStatus runPython(const std::string& text, bool display, ScriptResult* result) {
  ScriptRunner runner;
  {
    std::lock_guard<std::mutex> lock(runners().mutex);
    runner = runners().python;
  }
  // Without a runner of its own the host serves its table of call forms.
  if (!runner) return runPythonCallForms(text, display, result);
  return runner(text, display, result);
}

}  // namespace mhost

namespace {

MGlobal::MMayaState& stateSlot() {
  // The environment is read once; changing the variable later has no effect. Only the first
  // character counts: unset, empty or "0" means interactive, while "1" means batch.
  static MGlobal::MMayaState state = [] {
    const char* batch = std::getenv("THRONG_HOST_BATCH");
    return batch && *batch && *batch != '0' ? MGlobal::kBatch : MGlobal::kInteractive;
  }();
  return state;
}

// Each typed form keeps its result untouched when the command fails or gives another kind.
template <class Fill>
MStatus runWithResult(const MString& command, bool display, Fill fill) {
  mhost::ScriptResult r;
  MStatus s = mhost::runMel(mhost::str(command), display, &r);
  // fill sees the result only after success, so a failed command leaves the caller's variable as
  // it was.
  if (s) fill(r);
  return s;
}

}  // namespace

void MGlobal::displayError(const MString& text) {
  mhost::logMessage(mhost::MessageKind::Error, mhost::str(text));
}
void MGlobal::displayWarning(const MString& text) {
  mhost::logMessage(mhost::MessageKind::Warning, mhost::str(text));
}
void MGlobal::displayInfo(const MString& text) {
  mhost::logMessage(mhost::MessageKind::Info, mhost::str(text));
}

MGlobal::MMayaState MGlobal::mayaState(MStatus* status) {
  if (status) *status = MS::kSuccess;
  return stateSlot();
}

int MGlobal::apiVersion() {
  return mhost::emulatedApiVersion();
}

MString MGlobal::mayaVersion() {
  int v = mhost::emulatedApiVersion();
  // An API version of 0 gives an empty string instead of a year.
  return v ? mhost::toMString(std::to_string(mhost::hostYear(v))) : MString();
}

MStatus MGlobal::executeCommand(const MString& command, bool display, bool) {
  return mhost::runMel(mhost::str(command), display, nullptr);
}

// Prefers an integer result and falls back to a double, cut towards zero: 2.9 gives 2. If the
// command returned neither, result keeps its value.
MStatus MGlobal::executeCommand(const MString& command, int& result, bool display, bool) {
  return runWithResult(command, display, [&](const mhost::ScriptResult& r) {
    if (!r.ints.empty()) {
      result = r.ints.front();
    } else if (!r.doubles.empty()) {
      result = static_cast<int>(r.doubles.front());
    }
  });
}

// The same choice the other way round: doubles first, then integers, which convert without loss.
MStatus MGlobal::executeCommand(const MString& command, double& result, bool display, bool) {
  return runWithResult(command, display, [&](const mhost::ScriptResult& r) {
    if (!r.doubles.empty()) {
      result = r.doubles.front();
    } else if (!r.ints.empty()) {
      result = r.ints.front();
    }
  });
}

// Text comes first, then integers, then doubles, so a command that returns the integer 5 gives
// "5".
MStatus MGlobal::executeCommand(const MString& command, MString& result, bool display, bool) {
  return runWithResult(command, display, [&](const mhost::ScriptResult& r) {
    if (!r.strings.empty()) {
      result = mhost::toMString(r.strings.front());
    } else if (!r.ints.empty()) {
      result = mhost::toMString(std::to_string(r.ints.front()));
    } else if (!r.doubles.empty()) {
      result = MString() + r.doubles.front();
    }
  });
}

MStatus MGlobal::executeCommand(const MString& command, MIntArray& result, bool display, bool) {
  return runWithResult(command, display, [&](const mhost::ScriptResult& r) {
    // The array is emptied once the command succeeds, so one that returned no integers leaves it
    // empty. The other array forms work alike and do not convert between kinds.
    result.clear();
    for (int v : r.ints) result.append(v);
  });
}

MStatus MGlobal::executeCommand(const MString& command, MDoubleArray& result, bool display, bool) {
  return runWithResult(command, display, [&](const mhost::ScriptResult& r) {
    result.clear();
    for (double v : r.doubles) result.append(v);
  });
}

MStatus MGlobal::executeCommand(const MString& command, MStringArray& result, bool display, bool) {
  return runWithResult(command, display, [&](const mhost::ScriptResult& r) {
    result.clear();
    for (const std::string& v : r.strings) result.append(mhost::toMString(v));
  });
}

MString MGlobal::executeCommandStringResult(const MString& command, bool display, bool undo,
                                            MStatus* status) {
  MString out;
  MStatus s = executeCommand(command, out, display, undo);
  if (status) *status = s;
  // Still empty if the command failed or returned nothing that converts to text, so only the
  // status tells failure from an empty answer.
  return out;
}

MStatus MGlobal::executePythonCommand(const MString& command, bool display, bool) {
  return mhost::runPython(mhost::str(command), display, nullptr);
}

MStatus MGlobal::executePythonCommand(const MString& command, MString& result, bool display, bool) {
  mhost::ScriptResult r;
  MStatus s = mhost::runPython(mhost::str(command), display, &r);
  // Only text is taken here; unlike the MEL form, numbers are not turned into strings.
  if (s && !r.strings.empty()) result = mhost::toMString(r.strings.front());
  return s;
}

MStatus MGlobal::executePythonCommand(const MString& command, double& result, bool display, bool) {
  mhost::ScriptResult r;
  MStatus s = mhost::runPython(mhost::str(command), display, &r);
  if (s) {
    if (!r.doubles.empty()) {
      result = r.doubles.front();
    } else if (!r.ints.empty()) {
      result = r.ints.front();
    }
  }
  return s;
}

MStatus MGlobal::executePythonCommand(const MString& command, int& result, bool display, bool) {
  double d = 0;
  // Goes through the double form, which accepts both kinds of number. An int fits a double
  // exactly, while a fractional result is cut towards zero.
  MStatus s = executePythonCommand(command, d, display, false);
  if (s) result = static_cast<int>(d);
  return s;
}

MString MGlobal::executePythonCommandStringResult(const MString& command, bool display, bool undo,
                                                  MStatus* status) {
  MString out;
  MStatus s = executePythonCommand(command, out, display, undo);
  if (status) *status = s;
  return out;
}
