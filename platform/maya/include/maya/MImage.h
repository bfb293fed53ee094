#pragma once
/// A picture in memory: 4 bytes a pixel (red, green, blue, alpha), rows bottom-up as the host
/// keeps them (the first row of pixels() is the bottom row of the picture).

#include <maya/MStatus.h>
#include <maya/MString.h>

#include <vector>

class MImage {
 public:
  enum MPixelType { kUnknown = 0, kByte = 1, kFloat = 2 };

  MImage() = default;

  /// Makes an image of width x height pixels, every byte 0. Only 4 channels of bytes are
  /// offered; anything else fails with kInvalidParameter and leaves the image empty.
  MStatus create(unsigned int width, unsigned int height, unsigned int channels = 4, MPixelType type = kByte);
  /// Reads a PNG or TGA file (told apart by content, not by name). Fails and leaves the image
  /// empty when the file is missing, unreadable or malformed.
  MStatus readFromFile(const MString& pathName, MPixelType type = kByte);
  /// Writes the image in the format named by `outputFormat` ("tga" or "png", any case). Fails
  /// for an empty image, another format or a file that cannot be written.
  MStatus writeToFile(const MString& pathName, const MString& outputFormat) const;

  MStatus getSize(unsigned int& width, unsigned int& height) const;
  /// The pixels, owned by the image; null when it is empty. Valid until the image changes.
  unsigned char* pixels() const;
  /// Replaces the pixels with a copy of width x height x 4 bytes (the image takes that size).
  MStatus setPixels(unsigned char* pixels, unsigned int width, unsigned int height);
  MPixelType pixelType() const { return pixels_.empty() ? kUnknown : kByte; }
  /// Bytes per pixel (4), or 0 for an empty image.
  unsigned int depth() const { return pixels_.empty() ? 0u : 4u; }
  MStatus release();

 private:
  unsigned int width_ = 0;
  unsigned int height_ = 0;
  mutable std::vector<unsigned char> pixels_;
};
