#pragma once
/// Base class of commands. The host creates the command through its creator for each call,
/// checks the arguments against the command's syntax, runs doIt and hands what the command set
/// as its result to the caller (MEL or MGlobal::executeCommand).

#include <maya/MArgList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

class MIntArray;
class MDoubleArray;
class MStringArray;

namespace mhost {
struct Access;
}

class MPxCommand {
 public:
  enum MResultType { kLong, kDouble, kString, kNoArg };

  MPxCommand() = default;
  virtual ~MPxCommand() = default;

  virtual MStatus doIt(const MArgList& args) = 0;
  /// Undo is not kept by this host: both answer success and change nothing.
  virtual MStatus undoIt();
  virtual MStatus redoIt();
  virtual bool isUndoable() const;
  virtual bool hasSyntax() const;

  /// The syntax the command was registered with (empty for commands without one).
  MSyntax syntax() const { return syntax_; }
  MString commandString() const { return commandString_; }
  void setCommandString(const MString& text) { commandString_ = text; }
  bool isHistoryOn() const { return historyOn_; }
  MStatus setHistoryOn(bool on) {
    historyOn_ = on;
    return MS::kSuccess;
  }

  /// The result of the running command; each set replaces it, each append adds an element
  /// (turning a single value into an array of its kind). A bool is kept as an int.
  static void setResult(bool value);
  static void setResult(int value);
  static void setResult(unsigned int value);
  static void setResult(double value);
  static void setResult(const MString& value);
  static void setResult(const char* value);
  static void setResult(const MIntArray& value);
  static void setResult(const MDoubleArray& value);
  static void setResult(const MStringArray& value);
  static void appendToResult(bool value);
  static void appendToResult(int value);
  static void appendToResult(double value);
  static void appendToResult(const MString& value);
  static void appendToResult(const char* value);
  static void appendToResult(const MStringArray& value);
  static void clearResult();
  static MResultType currentResultType();

  static void displayInfo(const MString& text);
  static void displayWarning(const MString& text, bool showLineNumber = false);
  static void displayError(const MString& text, bool showLineNumber = false);

 private:
  friend struct mhost::Access;
  MSyntax syntax_;
  MString commandString_;
  bool historyOn_ = false;
};
