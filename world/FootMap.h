#pragma once
/// The arithmetic of the foot-print map, on plain bytes and single-precision matrices: the map of
/// one frame is a square of m x m pixels, 4 bytes a pixel (red, green, blue, alpha), pixel (row r,
/// column c) at index r x m + c, white with alpha 0 where nothing printed and (0, 0, 0, 0) where a
/// foot did. Prints of earlier frames come from the previous frame's map, faded towards white.
///
/// A print image is read as the host reads pictures: rows from the bottom, `width` pixels a row.
/// Its dark pixels become points around the print's centre, x along its columns and z against its
/// rows, one unit a pixel; the foot's stamp matrix carries them into the world and the base
/// plane's inverse matrix into the plane's own space, where the square from -0.5 to 0.5 in x and z
/// is the map (x = 0.5 on column 0, z = 0.5 on row 0).

#include "core/Numeric.h"
#include "world/FormationTargets.h"

#include <cstddef>
#include <vector>

namespace throng {

/// A print pixel is dark when its red, green or blue byte is below this.
constexpr unsigned char kPrintDarkLimit = 32;

/// One frame's map. `resolution` m is at least 1; `rgba` holds m x m x 4 bytes.
struct FootMapImage {
  int resolution = 0;
  std::vector<unsigned char> rgba;

  /// The 4 bytes of the pixel at (row, column).
  const unsigned char* pixel(int row, int column) const {
    return &rgba[(static_cast<size_t>(row) * static_cast<size_t>(resolution) + static_cast<size_t>(column)) * 4];
  }
};

/// A white map (255, 255, 255, 0 in every pixel) of `resolution` x `resolution` pixels; empty for
/// a resolution below 1.
FootMapImage blankFootMap(int resolution);

/// How much a print brightens from one frame to the next for a life of `life` frames:
/// (1 / (life + 1)) x 255 in single precision, cut to an integer (127 for 1, 85 for 2, 0 from
/// 255 on). 0 for a life below 1, which means no fading: earlier prints are not carried over.
int footMapFadeStep(int life);

/// Carries the previous frame's map (`width` x `height` pixels, 4 bytes each) into `map`, each of
/// its red, green and blue bytes below 255 raised by `step` and limited to 255; alpha stays 0.
/// Nothing changes, and the answer is false, when the previous map is not of the map's size.
bool fadePreviousFootMap(const unsigned char* previous, unsigned int width, unsigned int height, int step,
                         FootMapImage* map);

/// True when the pixel's red, green or blue byte is below kPrintDarkLimit.
inline bool isDarkPrintPixel(const unsigned char* rgba) {
  return rgba[0] < kPrintDarkLimit || rgba[1] < kPrintDarkLimit || rgba[2] < kPrintDarkLimit;
}

/// The dark pixels of a print image (rows from the bottom, `width` pixels a row, 4 bytes a pixel)
/// as points in print pixels, each multiplied by `pixelSize` (the world size of one print pixel):
/// the pixel at row r and column c gives (c - width / 2, 0, height / 2 - r) x pixelSize.
std::vector<Float3> printPoints(const unsigned char* rgba, unsigned int width, unsigned int height, float pixelSize);

/// Whether a foot at height `footY` leaves a print: when one of the terrain hits under or above
/// it (`hitHeights`, every hit of every terrain mesh) lies closer than `threshold`, or when there is
/// no hit at all and the foot is not above `threshold`.
bool footTouchesGround(const std::vector<float>& hitHeights, float footY, float threshold);

/// Where the print points of one foot land in a map of `resolution` m: each point times the
/// foot's `stamp` matrix, then times `baseInverse` (the inverse of the base plane's world matrix),
/// then times -m, gives column floor(x + m/2) and row floor(z + m/2). Points outside the map on
/// either axis are left out (a point past a side edge does not wrap into the next row).
/// Appends the pixel indices (row x m + column) to `pixels`.
void stampPixels(const std::vector<Float3>& points, const FloatMatrix44& stamp, const FloatMatrix44& baseInverse,
                 int resolution, std::vector<size_t>* pixels);

/// Prints the pixels (sets them to 0, 0, 0, 0).
void printPixels(const std::vector<size_t>& pixels, FootMapImage* map);

}  // namespace throng
