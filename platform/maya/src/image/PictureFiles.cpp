// PNG and TGA pictures on streams.

#include <mayahost/Image.h>

#include <png.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

namespace mhost {
namespace {

// 268,435,456 pixels, or 1 GiB as RGBA. A 16384 x 16384 picture is exactly at the limit and still
// passes.
constexpr size_t kMaxPixels = size_t(1) << 28;  // refuses absurd sizes from a corrupt header

// Always returns false, so callers can report and leave in one statement. The error pointer may be
// null.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// ---- PNG ----
// libpng reports errors by longjmp. Each function that calls setjmp keeps only trivially
// destructible locals, and everything with a destructor lives in its caller, so the jump
// skips no destructor.

struct PngIo {
  // One PngIo serves libpng as both error pointer and I/O pointer. Reading sets only in, writing
  // only out.
  std::istream* in = nullptr;
  std::ostream* out = nullptr;
  // A fixed buffer, so the text outlives the jump without a destructor being involved; longer
  // messages are cut to 199 characters.
  char message[200] = {0};
};

// libpng requires that an error handler does not return. The jump lands in the setjmp of whichever
// pngRead... or pngWriteAll step is running, which then returns false.
void pngError(png_structp png, png_const_charp message) {
  auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
  std::snprintf(io->message, sizeof io->message, "%s", message);
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep data, png_size_t length) {
  auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
  io->in->read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(length));
  // png_error does not return, so libpng never goes on with a partly filled buffer.
  if (static_cast<png_size_t>(io->in->gcount()) != length) png_error(png, "file ends early");
}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
  io->out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
  if (!*io->out) png_error(png, "write failed");
}

void pngFlush(png_structp png) {
  auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
  io->out->flush();
}

// Reads the header and sets up the conversions to 8-bit RGBA.
bool pngReadHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height) {
  // Reached a second time, with a non-zero value, when pngError jumps back.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  int colourType = png_get_color_type(png, info);
  int bitDepth = png_get_bit_depth(png, info);
  // From here each case is brought to four 8-bit channels: 16-bit samples lose their low byte,
  // palette and grey become RGB, and tRNS transparency becomes an alpha channel.
  if (bitDepth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // An opaque alpha byte is added only where neither an alpha channel nor tRNS supplies one.
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  // Lets png_read_image make all the passes of an interlaced file.
  png_set_interlace_handling(png);
  // Must follow the conversions above, because it makes the row size describe the converted
  // output.
  png_read_update_info(png, info);
  // The caller allocates width * 4 bytes per row, so any other layout is refused before libpng
  // writes into those rows.
  return png_get_rowbytes(png, info) == size_t(*width) * 4;
}

bool pngReadRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  // Reads on to the closing chunk, so a file cut off after its pixel data still counts as bad.
  png_read_end(png, info);
  return true;
}

bool pngWriteAll(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

// ---- TGA ----

unsigned le16(const unsigned char* p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }

// Low byte first: 300 (0x012C) is stored as 2C 01. Higher bits are dropped, so writeTga checks the
// range beforehand.
void putLe16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

}  // namespace

// Ignores case but needs the bare word: "PNG" is known, ".png" is not.
PictureFormat pictureFormatNamed(const std::string& word) {
  std::string w = word;
  // The unsigned char parameter matters, since tolower is undefined for negative values.
  std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (w == "png") return PictureFormat::Png;
  if (w == "tga") return PictureFormat::Tga;
  return PictureFormat::Unknown;
}

// Works in two steps, header then rows, so that the size can be checked before memory is allocated
// for it. On failure *out stays the empty picture it was reset to.
bool readPng(std::istream& in, Picture* out, std::string* error) {
  *out = Picture();
  PngIo io;
  io.in = &in;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, pngError, pngWarning);
  if (!png) return fail(error, "out of memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return fail(error, "out of memory");
  }
  png_set_read_fn(png, &io, pngRead);
  png_uint_32 width = 0, height = 0;
  bool ok = pngReadHeader(png, info, &width, &height);
  if (ok && (width == 0 || height == 0 || size_t(width) * height > kMaxPixels)) {
    // Written where libpng's own errors go, so the common failure path below reports it too.
    std::snprintf(io.message, sizeof io.message, "unsupported size %ux%u", unsigned(width), unsigned(height));
    ok = false;
  }
  Picture picture;
  std::vector<png_bytep> rows;
  if (ok) {
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(size_t(width) * height * 4, 0);
    // PNG rows run top-down; ours bottom-up.
    rows.resize(height);
    // With a height of 3, the file's row 0 is pointed at row 2 of the buffer, so libpng flips the
    // picture as it writes.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = &picture.rgba[size_t(height - 1 - y) * width * 4];
    ok = pngReadRows(png, info, rows.data());
  }
  // Runs for success and failure alike, before ok is looked at, so no path leaks the libpng
  // structures.
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return fail(error, std::string("bad PNG: ") + io.message);
  *out = std::move(picture);
  return true;
}

bool writePng(const Picture& picture, std::ostream& out, std::string* error) {
  // The size test keeps the row pointers below within the pixel buffer.
  if (picture.empty() || picture.rgba.size() != size_t(picture.width) * picture.height * 4) {
    return fail(error, "empty picture");
  }
  PngIo io;
  io.out = &out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, pngError, pngWarning);
  if (!png) return fail(error, "out of memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return fail(error, "out of memory");
  }
  png_set_write_fn(png, &io, pngWrite, pngFlush);
  std::vector<png_bytep> rows(picture.height);
  for (unsigned y = 0; y < picture.height; ++y) {
    // The cast is only for libpng's signature, as writing does not modify the rows. The order is
    // reversed again because PNG wants the top row first.
    rows[y] = const_cast<png_bytep>(picture.at(0, picture.height - 1 - y));
  }
  bool ok = pngWriteAll(png, info, picture.width, picture.height, rows.data());
  png_destroy_write_struct(&png, &info);
  if (!ok) return fail(error, std::string("cannot write PNG: ") + io.message);
  return true;
}

// Decodes the file into raw in its stored order, then copies to RGBA while fixing channel order
// and orientation. *out is filled only on success.
bool readTga(std::istream& in, Picture* out, std::string* error) {
  *out = Picture();
  unsigned char h[18];
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return fail(error, "bad TGA: file ends early");
  unsigned idLength = h[0], colourMapType = h[1], imageType = h[2];
  unsigned mapLength = le16(h + 5), mapEntryBits = h[7];
  unsigned width = le16(h + 12), height = le16(h + 14), bits = h[16], descriptor = h[17];
  // Type 2 is uncompressed true colour and type 10 the same with run-length packets.
  if ((imageType != 2 && imageType != 10) || (bits != 24 && bits != 32)) {
    return fail(error, "bad TGA: only true-colour 24 or 32 bit pictures are read");
  }
  if (width == 0 || height == 0) return fail(error, "bad TGA: empty picture");
  // Skip the identification field and any colour map.
  in.ignore(static_cast<std::streamsize>(idLength + (colourMapType ? mapLength * ((mapEntryBits + 7) / 8) : 0)));
  const unsigned bytes = bits / 8;
  const size_t count = size_t(width) * height;
  std::vector<unsigned char> raw(count * bytes);
  if (imageType == 2) {
    if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()))) {
      return fail(error, "bad TGA: file ends early");
    }
  } else {
    size_t done = 0;
    unsigned char pixel[4];
    while (done < count) {
      int header = in.get();
      if (header == EOF) return fail(error, "bad TGA: file ends early");
      // The low seven bits hold the count less one, so a packet covers 1 to 128 pixels. 0x83
      // repeats the next pixel 4 times; 0x03 is followed by 4 separate pixels.
      size_t run = (size_t(header) & 0x7F) + 1;
      // Checked before either branch writes, since a packet may claim more pixels than raw has
      // room for.
      if (done + run > count) return fail(error, "bad TGA: run past the end of the picture");
      if (header & 0x80) {
        if (!in.read(reinterpret_cast<char*>(pixel), bytes)) return fail(error, "bad TGA: file ends early");
        for (size_t i = 0; i < run; ++i) std::memcpy(&raw[(done + i) * bytes], pixel, bytes);
      } else if (!in.read(reinterpret_cast<char*>(&raw[done * bytes]), static_cast<std::streamsize>(run * bytes))) {
        return fail(error, "bad TGA: file ends early");
      }
      done += run;
    }
  }
  // Bits 5 and 4 of the descriptor give the corner where the stored pixels start; with both clear
  // it is the bottom left, which matches our layout.
  const bool topDown = descriptor & 0x20;
  const bool rightToLeft = descriptor & 0x10;
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgba.resize(count * 4);
  for (unsigned row = 0; row < height; ++row) {
    // In a top-down file of height 3, stored row 0 goes to y = 2.
    unsigned y = topDown ? height - 1 - row : row;
    for (unsigned col = 0; col < width; ++col) {
      unsigned x = rightToLeft ? width - 1 - col : col;
      const unsigned char* s = &raw[(size_t(row) * width + col) * bytes];  // stored as blue, green, red, alpha
      unsigned char* d = &picture.rgba[(size_t(y) * width + x) * 4];
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      // 24-bit files carry no alpha, so their pixels become opaque.
      d[3] = bytes == 4 ? s[3] : 255;
    }
  }
  *out = std::move(picture);
  return true;
}

bool writeTga(const Picture& picture, std::ostream& out, std::string* error) {
  if (picture.empty() || picture.rgba.size() != size_t(picture.width) * picture.height * 4) {
    return fail(error, "empty picture");
  }
  // The header has 16 bits for each dimension.
  if (picture.width > 0xFFFF || picture.height > 0xFFFF) return fail(error, "picture too large for TGA");
  unsigned char h[18] = {0};
  h[2] = 2;  // uncompressed true colour
  putLe16(h + 12, picture.width);
  putLe16(h + 14, picture.height);
  h[16] = 32;
  h[17] = 8;  // 8 alpha bits, bottom-left origin
  std::vector<unsigned char> body(picture.rgba.size());
  // Swaps red and blue, as TGA stores blue first. The rows need no flipping because both sides
  // start at the bottom.
  for (size_t i = 0; i < body.size(); i += 4) {
    body[i] = picture.rgba[i + 2];
    body[i + 1] = picture.rgba[i + 1];
    body[i + 2] = picture.rgba[i];
    body[i + 3] = picture.rgba[i + 3];
  }
  out.write(reinterpret_cast<const char*>(h), sizeof h);
  out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
  if (!out) return fail(error, "write failed");
  return true;
}

// Decides by content, not file name. TGA has no leading signature, so whatever is not PNG goes to
// readTga and its errors speak of TGA. The stream must be seekable.
bool readPicture(std::istream& in, Picture* out, std::string* error) {
  unsigned char signature[8] = {0};
  in.read(reinterpret_cast<char*>(signature), sizeof signature);
  std::streamsize got = in.gcount();
  // A file shorter than 8 bytes sets the end and fail bits, and seekg would do nothing while the
  // fail bit is set. The seek goes back by the bytes really read, 5 for a 5-byte file.
  in.clear();
  in.seekg(-got, std::ios::cur);
  if (got == 8 && png_sig_cmp(signature, 0, 8) == 0) return readPng(in, out, error);
  return readTga(in, out, error);
}

bool writePicture(const Picture& picture, PictureFormat format, std::ostream& out, std::string* error) {
  switch (format) {
    case PictureFormat::Png:
      return writePng(picture, out, error);
    case PictureFormat::Tga:
      return writeTga(picture, out, error);
    case PictureFormat::Unknown:
      break;
  }
  return fail(error, "unknown picture format");
}

// *out ends up empty when the file cannot be opened, the same as after a failed decode.
bool readPictureFile(const std::string& path, Picture* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *out = Picture();
    return fail(error, "cannot open " + path);
  }
  return readPicture(in, out, error);
}

bool writePictureFile(const Picture& picture, PictureFormat format, const std::string& path, std::string* error) {
  // Tested before opening, because trunc would already have wiped an existing file.
  if (format == PictureFormat::Unknown) return fail(error, "unknown picture format");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return fail(error, "cannot write " + path);
  if (!writePicture(picture, format, out, error)) return false;
  // Buffered data may reach the disk only on close, so a full disk can first show up here; hence
  // the second check of the stream.
  out.close();
  if (!out) return fail(error, "cannot write " + path);
  return true;
}

}  // namespace mhost
