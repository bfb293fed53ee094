#pragma once
/// HrdAgentMatchCmd: exchanges poses between agents and their types' original agents, for the
/// interface scripts and the export commands. `-mm` / `-matchMode` (integer, default 0) picks:
///   0  every joint that carries `orgTranslateX` back to its rest pose (translate and scale from
///      `orgTranslate`/`orgScale`, rotate 0: the rest rotation lives in the joint orient), then
///      the interface scripts' Python "HrdReturnClothPoints()"; no result
///   1  the selected agent poses its type's original agent like itself (`_MatchMsg`); no result
///   2  the selected agent's fetched pose record (`_FetchMsg`) as the double-array result
///   3  the fetched pose records of every agent of the scene, in the host's node order
///   4  as 2, but silent and without a result when no agent is selected
///   5  every agent's marked bones (channel code 15): 1 and x, y, z of each marked bone's world
///      position, or four zeros while the agent is dynamic; no per-agent separator
/// Any other mode does nothing. The selected agent is the first selected node when it is an
/// HrdAgent, or its first DAG child when that is one (the agent's transform was selected). Modes 1
/// and 2 without one show "Please select an agent firslty." and set no result. The agents answer
/// in the fetch format the process-wide switches hold (core/Mailboxes.h); the command changes
/// none of them. It always succeeds and is not undoable. Main thread only.

#include "core/SetupCommand.h"

#include <maya/MArgList.h>
#include <maya/MSyntax.h>

namespace throng {

/// The message of modes 1 and 2 when no agent is selected, as the command shows it.
extern const char* const kSelectAgentError;
/// The interface scripts' procedure mode 0 runs after the rest pose.
extern const char* const kReturnClothPointsScript;

class HrdAgentMatchCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdAgentMatchCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
  static MSyntax newSyntax();
};

/// Mode 0's rest pose: for every joint of the scene with `orgTranslateX`, translate and scale
/// copied from `orgTranslate` and `orgScale` (as floats) and rotate set to 0. A rest value the
/// joint does not have leaves its channel as it is (a hand-made `orgTranslateX` alone moves
/// translateX only, never collapsing the joint to scale 0).
void restoreOriginalPose();

}  // namespace throng
