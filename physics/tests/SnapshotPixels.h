#pragma once
// The pixels of a snapshot that hold one colour, for the host program's pictures.

#include <maya/MImage.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace physicstest {

/// (column, row) of every pixel within 3 of the colour `rgb` (bytes), row by row from the top.
inline std::vector<std::pair<unsigned, unsigned>> pixelsOfColour(const MImage& image, int r, int g, int b) {
  unsigned width = 0, height = 0;
  image.getSize(width, height);
  std::vector<std::pair<unsigned, unsigned>> found;
  const unsigned char* p = image.pixels();
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x, p += 4)
      if (std::abs(p[0] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[2] - b) <= 3) found.emplace_back(x, y);
  return found;
}

}  // namespace physicstest
