/*
 * Runs the scripts stored in the settings node around a solver step. Each hook passes its pair of
 * element indices to one shared runner, which looks the scripts up afresh on every call, so edits
 * made between frames take effect. The two functions that bracket a step check the on/off switch
 * first; the single-moment hooks do not.
 */
#include "solver/FrameHooks.h"

#include "core/GlobalNode.h"
#include "core/PlugValues.h"

#include <maya/MAnimControl.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

namespace throng {

namespace {

// A null plug stands for a missing array attribute, and both readers below turn it into an empty
// script or a switch that is off.
MPlug masterElement(const MObject& global, const char* array, unsigned int index) {
  const MPlug plug = namedPlug(global, array);
  return plug.isNull() ? MPlug() : plug.elementByLogicalIndex(index);
}

MString script(const MObject& global, unsigned int index) {
  const MPlug element = masterElement(global, "cmdMaster", index);
  return element.isNull() ? MString() : element.asString();
}

// Answers whether a script ran.
bool runHook(const MObject& global, unsigned int pythonElement, unsigned int melElement) {
  if (global.isNull()) return false;
  const MString python = script(global, pythonElement);
  if (python.length() > 0) MGlobal::executePythonCommand(python, false, false);
  // Read only after the Python script has run, so a change that script makes to the MEL text
  // counts in this same call.
  const MString mel = script(global, melElement);
  if (mel.length() > 0) MGlobal::executeCommand(mel, false, false);
  // Tells that a script was there to run, not that it succeeded: the results of the execute calls
  // are not looked at.
  return python.length() > 0 || mel.length() > 0;
}

bool hooksOn(const MObject& global) {
  const MPlug element = masterElement(global, "boolMaster", kBoolMasterSolverHooks);
  return !element.isNull() && element.asBool();
}

}  // namespace

void runStartFrameHook(const MObject& global) {
  runHook(global, kCmdMasterPythonStartFrame, kCmdMasterMelStartFrame);
}

void runPreFrameHook(const MObject& global) {
  runHook(global, kCmdMasterPythonBeforeFrame, kCmdMasterMelBeforeFrame);
}

void runSolvedFrameHook(const MObject& global) {
  runHook(global, kCmdMasterPythonAfterFrame, kCmdMasterMelAfterFrame);
}

void runEndFrameHook(const MObject& global) {
  runHook(global, kCmdMasterPythonEndOfRange, kCmdMasterMelEndOfRange);
}

bool runHooksBeforeFrame(const MObject& global, bool firstStep) {
  if (!hooksOn(global)) return false;
  bool ran = false;
  if (firstStep) ran = runHook(global, kCmdMasterPythonStartFrame, kCmdMasterMelStartFrame);
  // The call stands left of `||` so that the pre-frame hook runs even when the start hook already
  // did; swapped, a true `ran` would skip it.
  return runHook(global, kCmdMasterPythonBeforeFrame, kCmdMasterMelBeforeFrame) || ran;
}

void runHooksAfterFrame(const MObject& global) {
  if (!hooksOn(global)) return;
  runSolvedFrameHook(global);
  const int current = static_cast<int>(MAnimControl::currentTime().value());
  // The small lift keeps a range end held as 23.999 from truncating to 23. The current time gets
  // no lift, so 24.5 still counts as frame 24.
  const int last = static_cast<int>(MAnimControl::maxTime().value() + 0.01);
  if (current == last) runEndFrameHook(global);
}

}  // namespace throng
