#pragma once
/// The shape shared by the set-up and authoring commands (original agents, cloth, agent matching,
/// action clips): they change the scene in ways the host's undo queue does not hold, so they are
/// not undoable, and undo and redo do nothing and succeed.

#include <maya/MPxCommand.h>

namespace throng {

class SetupCommand : public MPxCommand {
 public:
  MStatus undoIt() override;
  MStatus redoIt() override;
  bool isUndoable() const override;
};

}  // namespace throng
