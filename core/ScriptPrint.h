#pragma once
/// Printing to the host's script editor. Text goes through the MEL print command (or Python's print
/// statement) as an escaped string literal, so any text prints unchanged and none can alter the
/// command. Display and undo are off. Main thread only.

#include <maya/MDagPath.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MString.h>

namespace throng {

/// Prints the text, with a line end when `newline`.
void melPrint(const MString& text, bool newline);
/// "%d" of the value.
void printInt(int value, bool newline);
/// "%f" of the value.
void printFloat(float value, bool newline);
void printDouble(double value, bool newline);
/// Each element with printInt, in order.
void printIntArray(const MIntArray& values, bool newline);
/// With `python`: Python's print statement of the text, ending with a line end; without: the MEL
/// print, without a line end.
void printText(const MString& text, bool python);
/// The path's partial path name with melPrint.
void printDagPathName(const MDagPath& path, bool newline);
/// The node's name with melPrint; an empty text for a null object.
void printNodeName(const MObject& node, bool newline);

}  // namespace throng
