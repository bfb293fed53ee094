#pragma once
/// The single-agent cache: one agent's own records, taken from every agent cache file of a frame
/// range into memory (`_SetOneMsg`, agent/AgentMessages.cpp) and played back frame by frame from
/// there (`_DriveOneMsg`). The agent's dispatcher opens the files and keeps the buffers; this side
/// measures the record and poses the agent from a buffer, installed as agentCacheServices()'s
/// loadOneAgentCache and driveOneAgentFrame when the plug-in loads.
///
/// A record is laid out as in the agent cache files (cache/CacheLayout.h), shaped by the list's
/// trans switch (kept in the agent as `singleAgentLayout`), its scale switch (`singleCacheScaleFlag`)
/// and `cacheScaleFlag`, with one bone record per bone of the agent's skeleton. Every count in it
/// (cloth meshes, points, indices, custom values) is bounded by what the file or the buffer still
/// holds: a record that ends early or holds a count out of reason is reported and changes nothing.
/// Main thread, inside the agent's message pull.

#include "cache/CacheLayout.h"

#include <cstdio>
#include <vector>

namespace throng {

class HrdAgent;

/// The switches of the agent's single-agent records, as its last load set them.
CacheRecordSwitches singleAgentSwitches(const HrdAgent& agent);

/// Reads the agent's record at the file's position and adds the number of floats it holds to
/// `*count`. A record that the file does not hold whole adds nothing and shows the error
/// kSingleRecordError with the first file of the list behind singleAgentCacheList.
void loadOneAgentCache(HrdAgent& agent, int* count, std::FILE* file);

/// Poses the agent from the record of frame `frame` (its position in the loaded range): cloth,
/// agent scale, transform, bones and custom values. Every bone takes the record's translation
/// when it has one, whatever its `blockTranslate`. An empty record (nothing was loaded for the
/// frame) does nothing; a damaged one shows kSingleFrameError and changes nothing.
void driveOneAgentFrame(HrdAgent& agent, short frame, const std::vector<float>& record);

/// "io error: single-agent cache record cut short or damaged in " + the file.
extern const char* const kSingleRecordError;
/// "io error: single-agent cache frame " + frame + " of " + agent + " is cut short or damaged".
extern const char* const kSingleFrameError;

}  // namespace throng
