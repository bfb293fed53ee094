/*
 * Holds one 8-bit RGBA picture in memory and moves it to and from files through the mhost picture
 * functions. An empty pixel buffer stands for "no image", and the other methods test for that
 * instead of keeping a flag.
 */
#include <maya/MImage.h>

#include <mayahost/Image.h>
#include <mayahost/Strings.h>

#include <cstring>

// Drops the old picture before checking the arguments, so a refused call leaves the image empty. A
// new image is all zeros, which is transparent black.
MStatus MImage::create(unsigned int width, unsigned int height, unsigned int channels, MPixelType type) {
  release();
  if (channels != 4 || type != kByte || width == 0 || height == 0) return MS::kInvalidParameter;
  width_ = width;
  height_ = height;
  pixels_.assign(size_t(width) * height * 4, 0);
  return MS::kSuccess;
}

// A failed read also leaves the image empty. On success the first row in the buffer is the bottom
// one, as the picture readers store it.
MStatus MImage::readFromFile(const MString& pathName, MPixelType type) {
  release();
  if (type != kByte) return MS::kInvalidParameter;
  mhost::Picture picture;
  std::string error;
  if (!mhost::readPictureFile(mhost::str(pathName), &picture, &error)) return MS::kFailure;
  width_ = picture.width;
  height_ = picture.height;
  pixels_ = std::move(picture.rgba);
  return MS::kSuccess;
}

MStatus MImage::writeToFile(const MString& pathName, const MString& outputFormat) const {
  if (pixels_.empty()) return MS::kFailure;
  mhost::PictureFormat format = mhost::pictureFormatNamed(mhost::str(outputFormat));
  if (format == mhost::PictureFormat::Unknown) return MS::kInvalidParameter;
  mhost::Picture picture;
  picture.width = width_;
  picture.height = height_;
  picture.rgba = pixels_;
  std::string error;
  return mhost::writePictureFile(picture, format, mhost::str(pathName), &error) ? MS::kSuccess : MS::kFailure;
}

// An empty image reports 0 by 0 along with the failure status.
MStatus MImage::getSize(unsigned int& width, unsigned int& height) const {
  width = width_;
  height = height_;
  return pixels_.empty() ? MS::kFailure : MS::kSuccess;
}

// The pointer goes into the image's own buffer and is invalid after the next create, readFromFile,
// setPixels or release.
unsigned char* MImage::pixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }

MStatus MImage::setPixels(unsigned char* pixels, unsigned int width, unsigned int height) {
  if (!pixels || width == 0 || height == 0) return MS::kInvalidParameter;
  // Copied before the old buffer is replaced, so the source may be this image's own pixels().
  // Expects four bytes per pixel.
  std::vector<unsigned char> copy(pixels, pixels + size_t(width) * height * 4);
  width_ = width;
  height_ = height;
  pixels_ = std::move(copy);
  return MS::kSuccess;
}

MStatus MImage::release() {
  width_ = height_ = 0;
  pixels_.clear();
  // clear() alone would keep the capacity; this asks for the memory back.
  pixels_.shrink_to_fit();
  return MS::kSuccess;
}
