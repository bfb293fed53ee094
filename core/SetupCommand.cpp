#include "core/SetupCommand.h"

namespace throng {

MStatus SetupCommand::undoIt() {
  return MS::kSuccess;
}

MStatus SetupCommand::redoIt() {
  return MS::kSuccess;
}

bool SetupCommand::isUndoable() const {
  return false;
}

}  // namespace throng
