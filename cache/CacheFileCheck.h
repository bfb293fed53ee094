#pragma once
/// Whether an agent cache file holds a whole frame before any agent reads from it: playback
/// (solver/CachePlayback.h) poses every agent or none. Main thread.

#include "cache/CacheLayout.h"

#include <maya/MObjectArray.h>

#include <cstdio>

namespace throng {

/// True when `file`, from its present position, holds one whole record for each of `agents` in
/// turn, each shaped by its own skeleton and `switches`; the position is put back. The rest of the
/// file is read at once into a buffer kept for the next frame.
bool agentFileHoldsRecords(std::FILE* file, const MObjectArray& agents, const CacheRecordSwitches& switches);

}  // namespace throng
