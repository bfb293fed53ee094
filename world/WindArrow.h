#pragma once
/// The wind locator's drawing, host-free: one line strip of an arrow along +Z with six streamers
/// whose length shows the wind's strength.

#include "core/Numeric.h"

#include <vector>

namespace throng {

/// The 26 points of the strip: the arrow (0, 0, -3), (0, 0, 3), (0, 1, 2), (0, -1, 2), (0, 0, 3),
/// (0, 0, -1), (2, 0, -1), (-2, 0, -1), then per streamer at x = -1.5, -1, -0.5, 0.5, 1, 1.5 the
/// points (x, 0, -1), (x, 0, z), (x, 0, -1). With m = windMag limited to -2 … 2 and n = windMag
/// limited to at most 2, z is m - 1 + n for the streamers 0, 2, 4 and m - 1 - n for 1, 3, 5.
std::vector<Float3> windArrowStrip(float windMag);

}  // namespace throng
