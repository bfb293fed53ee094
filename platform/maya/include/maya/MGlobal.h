#pragma once
/// Host-wide services: messages to the user, command and script execution, selection.

#include <maya/MStatus.h>
#include <maya/MString.h>

class MIntArray;
class MDoubleArray;
class MStringArray;
class MSelectionList;
class MObject;
class MObjectArray;
class MTime;

class MGlobal {
 public:
  enum MMayaState { kInteractive, kBatch, kLibraryApp, kBaseUIMode };
  enum ListAdjustment { kReplaceList, kXORWithList, kAddToList, kRemoveFromList, kAddToHeadOfList };

  /// Shown in the script editor as "// Error: text //".
  static void displayError(const MString& text);
  /// Shown in the script editor as "// Warning: text //".
  static void displayWarning(const MString& text);
  /// Shown in the script editor as the text itself.
  static void displayInfo(const MString& text);

  static MMayaState mayaState(MStatus* status = nullptr);
  /// The host interface version this process plays, e.g. 201400.
  static int apiVersion();
  static MString mayaVersion();

  /// Runs MEL. Fails (and shows the interpreter's error) when the text does not run.
  static MStatus executeCommand(const MString& command, bool displayEnabled = false, bool undoEnabled = false);
  static MStatus executeCommand(const MString& command, int& result, bool displayEnabled = false,
                                bool undoEnabled = false);
  static MStatus executeCommand(const MString& command, double& result, bool displayEnabled = false,
                                bool undoEnabled = false);
  static MStatus executeCommand(const MString& command, MString& result, bool displayEnabled = false,
                                bool undoEnabled = false);
  static MStatus executeCommand(const MString& command, MIntArray& result, bool displayEnabled = false,
                                bool undoEnabled = false);
  static MStatus executeCommand(const MString& command, MDoubleArray& result, bool displayEnabled = false,
                                bool undoEnabled = false);
  static MStatus executeCommand(const MString& command, MStringArray& result, bool displayEnabled = false,
                                bool undoEnabled = false);
  static MString executeCommandStringResult(const MString& command, bool displayEnabled = false,
                                            bool undoEnabled = false, MStatus* status = nullptr);
  /// Runs Python text through the host's table of known call forms (there is no interpreter).
  static MStatus executePythonCommand(const MString& command, bool displayEnabled = false,
                                      bool undoEnabled = false);
  static MStatus executePythonCommand(const MString& command, MString& result, bool displayEnabled = false,
                                      bool undoEnabled = false);
  static MStatus executePythonCommand(const MString& command, double& result, bool displayEnabled = false,
                                      bool undoEnabled = false);
  static MStatus executePythonCommand(const MString& command, int& result, bool displayEnabled = false,
                                      bool undoEnabled = false);
  static MString executePythonCommandStringResult(const MString& command, bool displayEnabled = false,
                                                  bool undoEnabled = false, MStatus* status = nullptr);

  // Selection (provided by the host's selection layer).
  static MStatus getActiveSelectionList(MSelectionList& list, bool orderedSelectionIfAvailable = false);
  static MStatus setActiveSelectionList(const MSelectionList& list, ListAdjustment mode = kReplaceList);
  static MStatus clearSelectionList();
  static MStatus selectByName(const MString& name, ListAdjustment mode = kAddToList);
  static MStatus getSelectionListByName(const MString& name, MSelectionList& list);
  /// The sets (shading groups among them) that hold the listed objects, each once, in list order.
  static MStatus getAssociatedSets(const MSelectionList& list, MObjectArray& setArray);
  static MStatus viewFrame(const MTime& time);
  static MStatus viewFrame(double time);
};
