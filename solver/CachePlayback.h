#pragma once
// Cache playback of a frame: instead of a solver step, the brain may pose every agent from the
// agent file of the frame and every rigid-body emitter from its rigid-body file
// (cache/AgentCacheFiles.h). The frame read is int(current time) - `cacheOffset`. A file whose
// count is not the scene's is not played; a file that cannot be opened breaks the brain's run, so
// that it stays idle until the time goes back to the start. Main thread only.

namespace throng {

/// How playback of one frame ended.
struct CachePlayback {
  bool played = false;      ///< the frame counts as played: the brain runs no step for it
  bool enterBreak = false;  ///< a file could not be opened: the brain goes into break state
};

/// Plays the current frame from the agent cache when the settings node's `enableCache` is on:
///   - `cacheVersion` other than 155: error "Cache version too old, please redo the agent cache.";
///   - no agent in the scene: played, nothing read;
///   - agent file missing: warning "io error: cannot open file for reading", break;
///   - its count (the first float, truncated) other than the number of agents, hidden ones
///     included: not played, no message;
///   - a file shorter than its count (no count at all, or a record cut short): not played, error
///     "io error: cache file is shorter than its count: " and the file's name; the file is checked
///     whole before any agent reads, so no agent changes;
///   - otherwise every agent reads its record; then, with emitters in the scene, the rigid-body
///     file the same way ("io error: cannot open RBD cache file for reading" and a break when it
///     is missing; "io error: RBD cache file not correct, please re-do cache" when its count, cut to
///     16 bits, is not the number of emitters), the agents having been posed in both cases; an
///     emitter record cut short or damaged: not played, the error above with the rigid-body
///     file's name (that emitter keeps no playback bodies).
CachePlayback playAgentCache();

}  // namespace throng
