#pragma once
/// The colour palettes of the environment locators. Each maps a node's colour index, taken as a
/// signed 16-bit value, to red, green and blue; indices outside a palette's rows give its row 0.
///
/// - The locator palette (15 rows): the bound, the crossroad, the agent dummy and the rigid-body
///   emitter draw in it.
/// - The spot palette: the locator palette with rows 0, 1 and 2 of its own.
/// - The road palette (14 rows): the road and the path.

#include <array>

namespace throng {

using DrawColor = std::array<float, 3>;

/// Writes the locator palette's row of `index` into *color.
void setDrawColorFromIndex(DrawColor* color, short index);
/// Writes the spot palette's row of `index` into *color.
void setSpotColorFromIndex(DrawColor* color, short index);
/// Writes the road palette's row of `index` into *color.
void setRoadColorFromIndex(DrawColor* color, short index);

/// What a selected spot draws in.
constexpr DrawColor kSelectedSpotColor = {0.98f, 0.98f, 0.98f};
/// What the other selected environment locators draw in.
constexpr DrawColor kSelectedColor = {1.0f, 1.0f, 1.0f};

}  // namespace throng
