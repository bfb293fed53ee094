#pragma once
/// Two quick answers for the interface scripts. Neither has flags, changes the scene or is
/// undoable; both succeed. Main thread only.
///
/// HrdThrongInfoCmd: the product, edition and version text, "Throng_Brisk_1.0_64_f" (a fixed
/// text the scripts compare with; it does not follow the version given to the host at load).
///
/// HrdCheckNodeActiveCmd: whether the node whose full DAG path the settings node's
/// `nextAgentType` holds lies in the agent group of the active agent type (`activeAgentName` A):
/// the last agent group, in DAG order, named "Agent_" + A, or, for a group whose name holds a
/// namespace, the last one whose name begins with A + ":". The group itself counts as inside.
/// False without a settings node, target or group.

#include "core/SetupCommand.h"

#include <maya/MArgList.h>

namespace throng {

/// The text HrdThrongInfoCmd answers.
extern const char* const kThrongInfoText;

class HrdThrongInfoCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdThrongInfoCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
};

class HrdCheckNodeActiveCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdCheckNodeActiveCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
};

/// The answer of HrdCheckNodeActiveCmd for the scene as it is.
bool isNextAgentTypeInActiveGroup();

}  // namespace throng
