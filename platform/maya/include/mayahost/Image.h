#pragma once
/// Picture files behind MImage: PNG (through libpng) and uncompressed or run-length TGA, read and
/// written on streams so that round trips run in memory.

#include <iosfwd>
#include <string>
#include <vector>

namespace mhost {

/// An RGBA picture, 4 bytes a pixel, rows bottom-up (row 0 is the bottom of the picture).
struct Picture {
  unsigned int width = 0;
  unsigned int height = 0;
  std::vector<unsigned char> rgba;  ///< width x height x 4 bytes

  bool empty() const { return width == 0 || height == 0; }
  /// The 4 bytes of the pixel at column x, row y counted from the bottom.
  const unsigned char* at(unsigned int x, unsigned int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

enum class PictureFormat { Unknown, Png, Tga };

/// Format named by a file-format word ("png", "tga", any case).
PictureFormat pictureFormatNamed(const std::string& word);

/// Reads a picture, telling PNG from TGA by its first bytes. On failure returns false, leaves
/// `out` empty and says why in `error`.
bool readPicture(std::istream& in, Picture* out, std::string* error);
bool readPng(std::istream& in, Picture* out, std::string* error);
/// TGA: true-colour (types 2 and 10) with 24 or 32 bits, either row origin.
bool readTga(std::istream& in, Picture* out, std::string* error);

/// Writes 8-bit RGBA PNG.
bool writePng(const Picture& picture, std::ostream& out, std::string* error);
/// Writes uncompressed 32-bit TGA with the bottom-left origin (rows as stored).
bool writeTga(const Picture& picture, std::ostream& out, std::string* error);
bool writePicture(const Picture& picture, PictureFormat format, std::ostream& out, std::string* error);

/// File forms of the above.
bool readPictureFile(const std::string& path, Picture* out, std::string* error);
bool writePictureFile(const Picture& picture, PictureFormat format, const std::string& path, std::string* error);

}  // namespace mhost
