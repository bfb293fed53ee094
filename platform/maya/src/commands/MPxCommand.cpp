/*
 * Gives commands their default answers and the methods that build a script result. The result is
 * not kept in the command object: each call fetches the dispatcher's entry for the innermost
 * running command, so it has to be set while the command runs. The set methods replace what is
 * there, while the append methods first turn it into an array of the right kind. Messages are
 * handed on to MGlobal.
 */
#include <maya/MPxCommand.h>

#include <maya/MDoubleArray.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MStringArray.h>
#include <mayahost/Commands.h>
#include <mayahost/Strings.h>

using mhost::ScriptResult;

namespace {

ScriptResult& out() {
  return mhost::currentCommandResult();
}

// Turns a single value into an array of its kind, so that an append adds to it.
void becomeArray(ScriptResult& r, ScriptResult::Kind arrayKind) {
  // When a single value meets its own array kind only the tag changes, which relies on the value
  // being held in the same vector as the array's elements.
  if (r.kind == ScriptResult::None) {
    r.kind = arrayKind;
  } else if (r.kind == ScriptResult::Int && arrayKind == ScriptResult::IntArray) {
    r.kind = ScriptResult::IntArray;
  } else if (r.kind == ScriptResult::Double && arrayKind == ScriptResult::DoubleArray) {
    r.kind = ScriptResult::DoubleArray;
  } else if (r.kind == ScriptResult::String && arrayKind == ScriptResult::StringArray) {
    r.kind = ScriptResult::StringArray;
  } else if (r.kind != arrayKind) {
    // A result of any other kind is dropped: appending 2.5 to the integer 3 leaves an array with
    // just 2.5.
    r.clear();
    r.kind = arrayKind;
  }
}

}  // namespace

// Undo and redo succeed without doing anything, in line with isUndoable answering false; a command
// that can be undone overrides all three.
MStatus MPxCommand::undoIt() {
  return MS::kSuccess;
}
MStatus MPxCommand::redoIt() {
  return MS::kSuccess;
}
bool MPxCommand::isUndoable() const {
  return false;
}
bool MPxCommand::hasSyntax() const {
  return true;
}

void MPxCommand::setResult(bool value) {
  out().setInt(value ? 1 : 0);
}
void MPxCommand::setResult(int value) {
  out().setInt(value);
}
void MPxCommand::setResult(unsigned int value) {
  out().setInt(static_cast<int>(value));
}
void MPxCommand::setResult(double value) {
  out().setDouble(value);
}
void MPxCommand::setResult(const MString& value) {
  out().setString(mhost::str(value));
}
void MPxCommand::setResult(const char* value) {
  out().setString(value ? value : "");
}

void MPxCommand::setResult(const MIntArray& value) {
  ScriptResult& r = out();
  r.clear();
  // Set after the clear and apart from the loop, so an empty array still gives an integer-array
  // result.
  r.kind = ScriptResult::IntArray;
  for (unsigned int k = 0; k < value.length(); ++k) r.ints.push_back(value[k]);
}

void MPxCommand::setResult(const MDoubleArray& value) {
  ScriptResult& r = out();
  r.clear();
  r.kind = ScriptResult::DoubleArray;
  for (unsigned int k = 0; k < value.length(); ++k) r.doubles.push_back(value[k]);
}

void MPxCommand::setResult(const MStringArray& value) {
  ScriptResult& r = out();
  r.clear();
  r.kind = ScriptResult::StringArray;
  for (unsigned int k = 0; k < value.length(); ++k) r.strings.push_back(mhost::str(value[k]));
}

void MPxCommand::appendToResult(bool value) {
  // The conditional yields an int and so picks the integer overload; passing the bool on would
  // call this method again without end.
  appendToResult(value ? 1 : 0);
}

void MPxCommand::appendToResult(int value) {
  becomeArray(out(), ScriptResult::IntArray);
  out().ints.push_back(value);
}

void MPxCommand::appendToResult(double value) {
  becomeArray(out(), ScriptResult::DoubleArray);
  out().doubles.push_back(value);
}

void MPxCommand::appendToResult(const MString& value) {
  becomeArray(out(), ScriptResult::StringArray);
  out().strings.push_back(mhost::str(value));
}

void MPxCommand::appendToResult(const char* value) {
  // Wrapping the text picks the MString overload, and null is appended as an empty string.
  appendToResult(MString(value ? value : ""));
}

void MPxCommand::appendToResult(const MStringArray& value) {
  // An empty array appends nothing and leaves the result and its kind as they were.
  for (unsigned int k = 0; k < value.length(); ++k) appendToResult(value[k]);
}

void MPxCommand::clearResult() {
  out().clear();
}

// Reports the element type only: a single integer and an integer array both give kLong. With no
// result set it is kNoArg.
MPxCommand::MResultType MPxCommand::currentResultType() {
  switch (out().kind) {
    case ScriptResult::Int:
    case ScriptResult::IntArray:
      return kLong;
    case ScriptResult::Double:
    case ScriptResult::DoubleArray:
      return kDouble;
    case ScriptResult::String:
    case ScriptResult::StringArray:
      return kString;
    default:
      return kNoArg;
  }
}

void MPxCommand::displayInfo(const MString& text) {
  MGlobal::displayInfo(text);
}
void MPxCommand::displayWarning(const MString& text, bool) {
  MGlobal::displayWarning(text);
}
void MPxCommand::displayError(const MString& text, bool) {
  MGlobal::displayError(text);
}
