#pragma once
/// Whether an agent cache file holds a whole frame before any agent reads from it: playback
/// (solver/CachePlayback.h) poses every agent or none. Main thread.

#include "cache/CacheLayout.h"

#include <maya/MObjectArray.h>

#include <cstddef>
#include <cstdio>

namespace throng {

/// The floats of a checked agent file, as the agents read their records from them; they stay
/// valid until the next check.
struct CheckedCacheFloats {
  const float* data = nullptr;
  size_t count = 0;
};

/// True when `file`, from its present position, holds one whole record for each of `agents` in
/// turn, each shaped by its own skeleton and `switches`. The rest of the file is read at once into
/// a buffer kept for the next frame and handed back in `floats`, so that the agents read their
/// records from it and not from the file again; the file is left where the read ended.
bool agentFileHoldsRecords(std::FILE* file, const MObjectArray& agents, const CacheRecordSwitches& switches,
                           CheckedCacheFloats* floats);

}  // namespace throng
