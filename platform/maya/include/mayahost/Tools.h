#pragma once
/// Tool contexts as the host keeps them: the contexts that context commands made (by name), the
/// current tool, and scripted mouse events for tests and scripts (the host-only MEL command
/// "hostToolEvent"). The host's own select tool "selectSuperContext" always exists and is
/// current in a new process; it does nothing with events. Main thread only.

#include <maya/MEvent.h>
#include <maya/MStatus.h>

#include <string>
#include <vector>

class MArgList;
class MPxContext;

namespace mhost {

struct CommandRecord;

/// Runs a context command: without -edit/-query it makes a context and answers its name; with
/// them it hands the flags to the command of the named context. The result goes to
/// currentCommandResult().
MStatus runContextCommand(CommandRecord* record, const MArgList& args, std::string* error);

/// Makes the named context current: the current one's toolOffCleanup, then the new one's
/// toolOnSetup. Fails, changing nothing, for an unknown name.
MStatus setCurrentTool(const std::string& name, std::string* error);
std::string currentTool();
/// Every context in the order they were made (the host's own first).
std::vector<std::string> toolContexts();
MPxContext* findToolContext(const std::string& name);

enum class ToolEventKind { Press, Drag, Release, Hold, EnterRegion };
/// Sends one mouse event to the current tool; answers the tool's status (success for the host's
/// own tool).
MStatus sendToolEvent(ToolEventKind kind, short x, short y, int modifiers = 0,
                      MEvent::MouseButtonType button = MEvent::kLeftMouse);

/// Deletes the contexts that the context command `commandName` made (its plug-in is going); the
/// current tool goes back to "selectSuperContext" when it was one of them.
void dropContextsOf(const std::string& commandName);

}  // namespace mhost
