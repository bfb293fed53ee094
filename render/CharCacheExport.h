#pragma once
/// The character cache conversions of HrdRenderExportCmd (renderers 6 and 7): one character cache
/// file (render/CharCacheFile.h) per agent, "agent" + i + ".mcc" in the settings node's `scFolder`
/// (expanded like the cache folder), i being the agent's place in the scene's agent list. Each
/// frame record is what `_FetchMsg` answers for the agent in fetch mode, with code 16 on (joint
/// rotations in each joint's own rotate order, the single-agent drive not posing the rig).
///
/// The range is the playback range in whole frames; with the brain's `differCTime` on, frames
/// before `startCTime` are visited but not written.
///
/// Renderer 6, by agent: from the agent cache files of the range. Every file is checked first
/// (checkSingleAgentCacheFiles); then each agent in turn loads its records (`_SetOneMsg`), the
/// brain's `singleCacheId` is set to it and the time runs through the range, the force update
/// driving that agent alone, and its file is written frame by frame.
/// Renderer 7, by frame: the crowd is reset to the brain's `startTime` and run through the range
/// as the scene is set up (solver steps, or cache playback when the cache is enabled); every
/// agent is fetched each frame and the files are appended in chunks of `scStride` frames
/// (below 1 counts as 1, with a warning). With `boolMaster` element 6 on, the scene's frame
/// hooks run (start, before and after each frame, end).
///
/// Progress: a batch host prints "Turn off progress feedback automatically." and one line per
/// agent or frame; otherwise the progress window, whose cancel (tested after every agent or frame
/// but the first) ends the run. A cancel in renderer 7 writes the open chunk and sets each
/// header's endFrame to the last frame written. Code 16 and `singleCacheId` are put back on
/// every way out.
///
/// Failures show an error and answer false, before anything is written: no agents, no brain
/// node, renderer 6 with the cache off or a damaged cache, a progress window already in use. A
/// file that cannot be created, or a record whose length is not that of the file's first,
/// stops that file with an error naming it (the others go on). No settings node: nothing
/// happens. Main thread only.

#include "agent/AgentRequests.h"
#include "render/ExportSteps.h"

#include <maya/MObject.h>
#include <maya/MStringArray.h>

#include <string>
#include <vector>

namespace throng {

class HrdRenderExportCmd;

bool exportCharCacheByAgent(const HrdRenderExportCmd& command);
bool exportCharCacheByFrame(const HrdRenderExportCmd& command);

/// "agent" + i + ".mcc" in `folder`.
std::string characterCacheFileOf(const std::string& folder, int agent);

/// The playback range in whole frames.
struct PlaybackFrames {
  int min = 0;
  int max = 0;
};
PlaybackFrames playbackFrames();

/// Moves the host's current time to `frame`, with its callbacks.
void setCurrentFrame(int frame);

/// Checks, before any agent loads from them, that every agent cache file of `files` exists,
/// counts as many agents as `agents` and holds one whole record per agent, shaped by the agent's
/// skeleton and the switches, and nothing after them. Otherwise shows the error
/// kAgentCacheUnfitError with the first file that fails and answers false.
bool checkSingleAgentCacheFiles(const MStringArray& files, const std::vector<ExportAgent>& agents,
                                bool boneTranslates, bool agentScale);
/// "Agent cache file missing, or not one whole record per agent: " + the file.
extern const char* const kAgentCacheUnfitError;
/// "No brain node in scene, please create one firstly."
extern const char* const kNoBrainError;

/// The agent cache files of the frames `frames` under `folder` and `name`, for the loads.
void listAgentCacheFiles(const std::string& folder, const std::string& name, const PlaybackFrames& frames,
                         bool boneTranslates, bool agentScale, SingleAgentCacheList* list);

/// The brain's `singleCacheId` set for the life of the scope (set()), and -1 at its end.
class SingleCacheIdScope {
 public:
  explicit SingleCacheIdScope(const MObject& brain) : brain_(brain) {}
  ~SingleCacheIdScope();
  SingleCacheIdScope(const SingleCacheIdScope&) = delete;
  SingleCacheIdScope& operator=(const SingleCacheIdScope&) = delete;
  void set(int agent);

 private:
  MObject brain_;
};

/// The agent's records of every file of `list` loaded (`_SetOneMsg` with load 1, which moves the
/// list's offset on by one record) for the life of the scope, and freed (load 0) at its end.
class SingleAgentRecords {
 public:
  SingleAgentRecords(const MObject& agent, SingleAgentCacheList* list);
  ~SingleAgentRecords();
  SingleAgentRecords(const SingleAgentRecords&) = delete;
  SingleAgentRecords& operator=(const SingleAgentRecords&) = delete;

 private:
  void send(unsigned char load);
  MObject agent_;
  SingleAgentCacheList* list_;
};

/// The agent's record in fetch mode (`_FetchMsg` with fetchModeFlag); fetchedAgentNodes must be
/// set by the caller.
std::vector<double> fetchAgentRecord(const MObject& agent);

}  // namespace throng
