#pragma once
/// The placement commands the interface scripts call:
///
/// - HrdPlacementCmd [-am mode] [-ign 1]: places one agent per point of every enabled HrdPlace
///   (mode 0; 2 only the places at or below the selection; 3 without the progress window; 4 only
///   the running numbers in the settings node's `placeAgent` range; refused without a settings
///   node), or deletes every agent
///   (mode 1); every mode then sends `_PlaceInitMsg` to every agent. Placed agents are never
///   written with the scene, and a placement is refused while agents exist. Result: true after a
///   placement, false after a refusal.
/// - HrdInvPlacementCmd: a custom HrdPlace ("HrdPlace" + count, under "Placement_Set" when there
///   is one) holding the selected agents' types, world transforms, scales, colours, flags and
///   parents, so that placing it gives the same agents again. Result: the new transform's path.
/// - HrdListPlaceAgentsCmd [-all mode]: the agent groups with a skeleton by name (mode 0, the
///   default), all agent groups by name (1), or the positions of those with a skeleton (any other).
///
/// The creation template is armed only while a placement creates agents. Not undoable.

#include "core/SetupCommand.h"

#include <maya/MArgList.h>
#include <maya/MSyntax.h>

namespace throng {

/// The refusal of mode 4 in a scene without the settings node, which holds the range.
extern const char* const kRangeWithoutGlobalError;

class HrdPlacementCmd : public SetupCommand {
 public:
  static void* creator();
  static MSyntax newSyntax();
  MStatus doIt(const MArgList& args) override;
  /// Reads -am/-actionMode and -ign/-ignore (low 16 bits); always succeeds.
  MStatus parseArgs(const MArgList& args);

  short actionMode = 0;
  short ignore = 0;

 private:
  /// Mode 0 and its variants; false when refused (the command result is set either way).
  void place(bool selectedOnly, bool noProgress, bool rangeMode);
  void deplace();
};

class HrdInvPlacementCmd : public SetupCommand {
 public:
  static void* creator();
  MStatus doIt(const MArgList& args) override;
};

class HrdListPlaceAgentsCmd : public SetupCommand {
 public:
  static void* creator();
  static MSyntax newSyntax();
  MStatus doIt(const MArgList& args) override;

  short listMode = 0;
};

/// The mean `scale` of the scene's HrdPlace nodes; 1 without any.
float averagePlaceScale();

}  // namespace throng
