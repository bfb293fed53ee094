#pragma once
/// Test and host-program side of MProgressWindow: the record of calls and the scripted cancel.

#include <string>
#include <vector>

namespace mhost {

/// Every MProgressWindow call since the last clearProgressRecord(), one line each, e.g.
/// "reserve -> 1", "setProgressRange 0 10", "setTitle Placement:", "isCancelled -> 0".
std::vector<std::string> progressRecord();
void clearProgressRecord();

/// Plays a user who cancels: the running window reports cancelled from the (checks + 1)-th call
/// of isCancelled on (0: the first call), provided it is interruptable. The script is used up
/// by that cancellation; -1 (the default) never cancels.
void scriptProgressCancel(int checksBeforeCancel);

/// Releases the window and forgets any script (between tests).
void resetProgressWindow();

}  // namespace mhost
