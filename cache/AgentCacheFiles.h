#pragma once
/// The agent cache files of one frame (cache/CacheLayout.h): the settings that name and shape
/// them, the order in which agents and emitters own their records, and the writer of a frame's
/// agent and rigid-body files. Each agent writes or reads its own record when `_MatchADMsg` is
/// pulled with an AgentCacheStream behind agentCacheStream (agent/AgentRequests.h); each emitter
/// its own when `_WriteCacheMsg` ("ocache") or `_ReadCacheMsg` is pulled with an
/// EmitterCacheStream behind emitterCacheStream. Playback is solver/CachePlayback.h.
/// Main thread only.

#include "core/Mailboxes.h"

#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MString.h>

#include <cstdio>
#include <string>

namespace throng {

// EmitterCacheStream and emitterCacheStream are in core/Mailboxes.h: the emitters read them.

/// The settings node's cache settings, read when asked.
struct AgentCacheSettings {
  bool enabled = false;         ///< `enableCache`
  int version = 0;              ///< `cacheVersion`
  std::string folder;           ///< `cacheFolder`, expanded (expandCachePath)
  std::string name;             ///< `cacheName`, expanded
  bool boneTranslates = false;  ///< `cacheTrans`
  bool agentScale = false;      ///< `cacheScale`
  int offset = 0;               ///< `cacheOffset`
};

/// The settings of `global`; the defaults (cache off) for a null node.
AgentCacheSettings readAgentCacheSettings(const MObject& global);

/// A folder or name that holds "${" and a "}" after its first character, expanded by the
/// interface scripts' envPath2AbsPath; any other text as it is.
MString expandCachePath(const MString& text);

/// The file of `frame` with `extension` under the settings' folder and name.
std::string cacheFileOf(const AgentCacheSettings& settings, int frame, const char* extension);

/// The agents and the rigid-body emitters in the agent order of the cache files: the host's
/// iteration order of locator nodes. With `visibleOnly`, agents whose transform is hidden are left
/// out (the writer caches visible agents only).
void collectCacheNodes(bool visibleOnly, MObjectArray* agents, MObjectArray* emitters);

/// Writes the agent file of `frame` (the count of visible agents, then each one's record) and,
/// when the scene holds emitters, the rigid-body file (their count, then each one's record).
/// Answers 0 when written, 1 when the agent file could not be opened (error "io error: cannot
/// open file for write", nothing written), 2 when a file could not be written whole (error "io
/// error: cannot write cache file " and its name; that file is removed).
int writeAgentCacheFrame(const AgentCacheSettings& settings, int frame);

}  // namespace throng
