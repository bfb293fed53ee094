#pragma once
/// `HrdMakeCacheCmd`: the agent cache files of the current frame (cache/AgentCacheFiles.h), the
/// action file beside them, and, when the settings node's `funcParamList` element 1 reads 1, the
/// re-cache of the playback range without the hidden agents' records. The user or the interface
/// scripts run it once per frame to cache a range; nothing in the plug-in runs it. Main thread.
///
/// Action file (extension "mac"), 32-bit little-endian floats: the number of cached agents + 0.01,
/// then per cached agent in agent order its `tempTypeId` + 0.01, the position of its current action
/// among the `HrdAction` nodes below its type's agent group (depth first, from 0) + 0.01 and the
/// frame within that action; -5 and -5 when the agent is between two actions (in a transition, or
/// before its first pose) or its action is not found below the first agent group of its type.

#include "cache/AgentCacheFiles.h"
#include "core/SetupCommand.h"

#include <maya/MObjectArray.h>

#include <string>
#include <vector>

namespace throng {

/// Results of the command's normal run (the re-cache answers a boolean).
enum MakeCacheResult : int {
  kMakeCacheWritten = 0,     ///< every file of the frame was written
  kMakeCacheNotOpened = 1,   ///< the agent file could not be opened: nothing was written
  kMakeCacheWriteFailed = 2  ///< a file could not be opened or written whole (reported); the others stand
};

/// No arguments. Result: MakeCacheResult, or for the re-cache true when every frame of the range
/// was processed (a frame skipped for a wrong length counts as processed). The status is success.
class HrdMakeCacheCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdMakeCacheCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
};

/// The floats of the action file for `agents` (cached agents in agent order).
std::vector<float> actionCacheValues(const MObjectArray& agents);

/// Writes the action file at `path`; false (with an error naming the failure) when it cannot be
/// opened ("io error: cannot open file for write") or written whole.
bool writeActionCache(const std::string& path, const MObjectArray& agents);

/// Rewrites the agent files of the playback range under the name + "_new", keeping only the
/// records of the agents visible now. Frames whose file does not hold one record per agent of the
/// scene ("io error: not match!!") are skipped; a missing file ("io error: cannot open file for
/// reading, or missing"), a file that cannot be written, or a progress window in use ("Progress
/// window already in use.") end it with false. The size pass is off afterwards in every case.
bool recacheVisibleAgents(const AgentCacheSettings& settings);

}  // namespace throng
