#pragma once
/// The MEL commands with which an artist authors action clips (motion/ClipAuthoring.h holds their
/// arithmetic):
///
/// - HrdCreateActionCmd: with a setup rig (or any node above its root joint) selected, bakes the
///   rig over the playback range into a new HrdAction: the bone list (root joint first, then depth
///   first through joints), each bone's channels per frame (the root in world space, the others
///   local; rotations in degrees, x, y, z), the scales, optionally each joint's custom values, and
///   the root's path relative to the first frame (`rootOrgData`). Answers the new node's full path.
///   The frame driver is held while the rig is evaluated, so the crowd is not stepped, and the
///   current time is put back afterwards.
/// - HrdSetAgentDataCmd: on a selected HrdAction, splits `rootOrgData` into the agent's root motion
///   (`agentData`) and the root bone's channels by the node's six block/speed switches, and drops
///   the node's cached clip.
/// - HrdFixAgentDataCmd -spinX/-spinY/-spinZ (radians) -moveX/-moveY/-moveZ: turns the selected
///   node's `rootOrgData` about the scene origin, then moves it.
/// - HrdSetIKDataCmd [-optionMode 0]: on a selected HrdAction, bakes the chain that `ikid` names
///   (end bone `ikName`, level `ikLevel`) per frame into `ikidl`, `ikDataRoot` and `ikSMRoot`.
///   Answers true when it wrote the chain.
///
/// Refusals are shown with the host's error display; the commands then still succeed. None is
/// undoable. Main thread only.

#include "core/SetupCommand.h"

#include <maya/MArgList.h>
#include <maya/MObject.h>
#include <maya/MSyntax.h>

namespace throng {

class HrdCreateActionCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdCreateActionCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
};

class HrdSetAgentDataCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdSetAgentDataCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
};

class HrdFixAgentDataCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdFixAgentDataCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
  /// "-snx"/"-spinX", "-sny"/"-spinY", "-snz"/"-spinZ", "-mvx"/"-moveX", "-mvy"/"-moveY",
  /// "-mvz"/"-moveZ", each with one double.
  static MSyntax newSyntax();
};

class HrdSetIKDataCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdSetIKDataCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
  /// "-om"/"-optionMode" with one integer: 0 bakes the chain, anything else does nothing.
  static MSyntax newSyntax();
};

/// Bakes the chain `ikid` of an action node (what HrdSetIKDataCmd does with option mode 0).
/// False, with nothing written, when the end bone is not in the bone list (silently) or when the
/// chain is refused (the error has been shown).
bool writeIKChainData(const MObject& action);

}  // namespace throng
