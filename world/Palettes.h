#pragma once
/// The colour palette of the road and path draws, and the colours of selected environment
/// locators. The palette maps a node's colour index, taken as a signed 16-bit value, to red, green
/// and blue; indices outside its rows give row 0. (The locator palette of the bound and crossroad
/// is the core's setDrawColorFromIndex, core/GlDraw.h; the spot's is setSpotColorFromIndex,
/// world/SpotNode.h.)

#include <array>

namespace throng {

using DrawColor = std::array<float, 3>;

/// Writes the road palette's row of `index` (14 rows) into *color.
void setRoadColorFromIndex(DrawColor* color, short index);

/// What a selected spot draws in.
constexpr DrawColor kSelectedSpotColor = {0.98f, 0.98f, 0.98f};
/// What the other selected environment locators draw in.
constexpr DrawColor kSelectedColor = {1.0f, 1.0f, 1.0f};

}  // namespace throng
