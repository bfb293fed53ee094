#include "core/ScriptPrint.h"

#include "core/Text.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>

namespace throng {

void melPrint(const MString& text, bool newline) {
  MGlobal::executeCommand(text::melPrintCommand(text.asChar(), newline).c_str(), false, false);
}

void printInt(int value, bool newline) {
  melPrint(text::intToString(value).c_str(), newline);
}

void printFloat(float value, bool newline) {
  melPrint(text::floatToFixed(value, 6).c_str(), newline);
}

void printDouble(double value, bool newline) {
  melPrint(text::doubleToFixed(value, 6).c_str(), newline);
}

void printIntArray(const MIntArray& values, bool newline) {
  for (unsigned int i = 0; i < values.length(); ++i) printInt(values[i], newline);
}

void printText(const MString& text, bool python) {
  if (python) {
    MGlobal::executePythonCommand(text::pythonPrintCommand(text.asChar()).c_str(), false, false);
  } else {
    melPrint(text, false);
  }
}

void printDagPathName(const MDagPath& path, bool newline) {
  melPrint(path.partialPathName(), newline);
}

void printNodeName(const MObject& node, bool newline) {
  melPrint(node.isNull() ? MString() : MFnDependencyNode(node).name(), newline);
}

}  // namespace throng
