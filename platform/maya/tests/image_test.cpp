// Pictures: PNG and TGA on streams, and MImage on disk.

#include <gtest/gtest.h>
#include <maya/MImage.h>
#include <mayahost/Image.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A picture whose every byte tells its position, so a flip or a channel swap shows.
mhost::Picture sample(unsigned w, unsigned h) {
  mhost::Picture p;
  p.width = w;
  p.height = h;
  // Widening to size_t before multiplying keeps the product from wrapping in unsigned arithmetic.
  p.rgba.resize(size_t(w) * h * 4);
  for (unsigned y = 0; y < h; ++y) {
    for (unsigned x = 0; x < w; ++x) {
      unsigned char* d = &p.rgba[(size_t(y) * w + x) * 4];
      // Pixel (2, 1) becomes 20, 20, 197, 130. On the diagonal alpha is 0 while the colour stays,
      // as in 10, 20, 198, 0 at (1, 1), so a writer that drops the colour of transparent pixels is
      // caught too.
      d[0] = static_cast<unsigned char>(10 * x);
      d[1] = static_cast<unsigned char>(20 * y);
      d[2] = static_cast<unsigned char>(200 - x - y);
      d[3] = static_cast<unsigned char>(x == y ? 0 : 128 + x);
    }
  }
  return p;
}

std::string bytes(const std::vector<unsigned char>& v) { return std::string(v.begin(), v.end()); }

TEST(PictureFilesTest, PngRoundTripIsExactAndStoresTheTopRowFirst) {
  mhost::Picture in = sample(7, 5);
  std::stringstream file;
  std::string error;
  ASSERT_TRUE(mhost::writePng(in, file, &error)) << error;
  std::string encoded = file.str();

  // libpng's own simplified reader delivers rows top-down: its first row is our last.
  png_image image{};
  // libpng needs the version set and the rest of the struct zeroed before the read begins.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, encoded.data(), encoded.size()));
  // The format is chosen after the header is read and before the size is computed, because
  // PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> topDown(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, topDown.data(), 0, nullptr));
  ASSERT_EQ(image.width, 7u);
  ASSERT_EQ(image.height, 5u);
  // Row 4 is the top row of a 5-row picture stored bottom-up; 7 pixels of 4 bytes make 28 bytes to
  // compare.
  EXPECT_EQ(0, std::memcmp(topDown.data(), in.at(0, 4), 7 * 4));

  mhost::Picture out;
  // str() copied the bytes without moving the read position, so the same stream is still read from
  // its start.
  ASSERT_TRUE(mhost::readPicture(file, &out, &error)) << error;
  EXPECT_EQ(out.width, 7u);
  EXPECT_EQ(out.height, 5u);
  EXPECT_EQ(bytes(out.rgba), bytes(in.rgba));
}

TEST(PictureFilesTest, TgaIsUncompressed32BitBottomUpBgra) {
  mhost::Picture in = sample(3, 2);
  std::stringstream file;
  std::string error;
  ASSERT_TRUE(mhost::writeTga(in, file, &error)) << error;
  std::string t = file.str();
  // An 18-byte header and 24 bytes of pixels make 42, which leaves no room for an ID field, colour
  // map or footer.
  ASSERT_EQ(t.size(), 18u + 3 * 2 * 4);
  EXPECT_EQ(t[2], 2);                                    // uncompressed true colour
  EXPECT_EQ(t[12], 3);                                   // width, little-endian
  EXPECT_EQ(t[14], 2);                                   // height
  EXPECT_EQ(t[16], 32);                                  // bits a pixel
  EXPECT_EQ(t[17], 8);                                   // 8 alpha bits, bottom-left origin
  const unsigned char* first = reinterpret_cast<const unsigned char*>(t.data()) + 18;  // bottom-left pixel
  // Red and blue trade places in the file: the sample's pixel (0, 0) is 0, 0, 200, 0, so 200 comes
  // first.
  EXPECT_EQ(first[0], in.at(0, 0)[2]);
  EXPECT_EQ(first[1], in.at(0, 0)[1]);
  EXPECT_EQ(first[2], in.at(0, 0)[0]);
  EXPECT_EQ(first[3], in.at(0, 0)[3]);

  mhost::Picture out;
  ASSERT_TRUE(mhost::readPicture(file, &out, &error)) << error;
  EXPECT_EQ(bytes(out.rgba), bytes(in.rgba));
}

TEST(PictureFilesTest, ReadsTopDownAndRunLengthTga) {
  // 2 x 2, 24 bits, run-length, top-left origin: top row red red, bottom row green blue.
  const unsigned char tga[] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20,
                               0x81, 0, 0, 255,                // run of 2 red (stored B, G, R)
                               0x01, 0, 255, 0, 255, 0, 0};    // 2 literal: green, blue
  // The size is passed explicitly because the data holds zero bytes. In a packet's first byte the
  // high bit marks a run and the low seven bits hold the count less one: 0x81 repeats one pixel
  // twice, 0x01 announces two literal pixels.
  std::stringstream file(std::string(reinterpret_cast<const char*>(tga), sizeof tga));
  mhost::Picture p;
  std::string error;
  ASSERT_TRUE(mhost::readTga(file, &p, &error)) << error;
  auto rgba = [&](unsigned x, unsigned y) {
    const unsigned char* c = p.at(x, y);
    return std::vector<int>{c[0], c[1], c[2], c[3]};
  };
  // The file's first row must land at y = 1, since pictures keep the bottom row at y = 0. Alpha
  // becomes 255 because 24-bit pixels carry none.
  EXPECT_EQ(rgba(0, 1), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(rgba(1, 1), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(rgba(0, 0), (std::vector<int>{0, 255, 0, 255}));
  EXPECT_EQ(rgba(1, 0), (std::vector<int>{0, 0, 255, 255}));
}

TEST(PictureFilesTest, MalformedFilesFailWithoutAPicture) {
  std::string png;
  {
    std::stringstream s;
    ASSERT_TRUE(mhost::writePng(sample(4, 4), s, nullptr));
    png = s.str();
  }
  // Describes an uncompressed 4 x 4 picture of 32 bits a pixel; the cases below change single
  // fields of it.
  const unsigned char tgaHeader[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 8};
  std::string tga(reinterpret_cast<const char*>(tgaHeader), sizeof tgaHeader);
  std::string tgaColourMapped = tga;
  // The case adds 64 bytes, as many as 4 x 4 x 4 needs, so a lack of pixel data is not what makes
  // it fail.
  tgaColourMapped[2] = 1;
  std::string tgaRunPastEnd = tga;
  tgaRunPastEnd[2] = 10;
  tgaRunPastEnd[12] = 1;
  tgaRunPastEnd[14] = 1;
  // The four bytes after the count are one whole pixel, so the data is complete and only the
  // length of the run is wrong.
  tgaRunPastEnd += std::string("\x85\x01\x02\x03\x04", 5);  // a run of 6 into a 1-pixel picture
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"truncated PNG", png.substr(0, png.size() / 2)},
      {"PNG signature only", png.substr(0, 8)},
      {"TGA header without pixels", tga},
      {"colour-mapped TGA", tgaColourMapped + std::string(64, '\0')},
      {"TGA run past the end", tgaRunPastEnd},
      {"text", "this is not a picture at all"},
  };
  for (const Case& c : cases) {
    std::stringstream s(c.data);
    // The picture starts with one pixel, so finding it empty afterwards proves that the failed
    // read cleared it.
    mhost::Picture p = sample(1, 1);
    std::string error;
    EXPECT_FALSE(mhost::readPicture(s, &p, &error)) << c.name;
    EXPECT_TRUE(p.empty()) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

class ImageFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
  }
  // Each path is remembered before anything is written, so TearDown also covers tests that stop
  // early; removing a file that was never made does no harm.
  std::string file(const std::string& name) {
    files_.push_back(::testing::TempDir() + "throng_image_test_" + name);
    return files_.back();
  }
  std::vector<std::string> files_;
};

TEST_F(ImageFileTest, WriteAndReadBackThroughTheHostImage) {
  MImage image;
  ASSERT_TRUE(image.create(5, 3, 4, MImage::kByte));
  unsigned w = 0, h = 0;
  ASSERT_TRUE(image.getSize(w, h));
  EXPECT_EQ(w, 5u);
  EXPECT_EQ(h, 3u);
  EXPECT_EQ(image.pixels()[0], 0);
  mhost::Picture s = sample(5, 3);
  ASSERT_TRUE(image.setPixels(s.rgba.data(), 5, 3));

  for (const char* format : {"tga", "png", "PNG"}) {
    std::string path = file(std::string("out.") + format);
    ASSERT_TRUE(image.writeToFile(path.c_str(), format)) << format;
    MImage back;
    ASSERT_TRUE(back.readFromFile(path.c_str())) << format;
    ASSERT_TRUE(back.getSize(w, h));
    // Checked before the comparison, which reads 60 bytes: 15 pixels of 4 bytes each.
    ASSERT_EQ(w * h, 15u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.pixels()), 60), bytes(s.rgba)) << format;
  }
}

TEST_F(ImageFileTest, FailuresLeaveTheImageEmpty) {
  MImage image;
  // Three channels are refused, and the image must hold no pixels afterwards, so the write below
  // has nothing to save and fails.
  EXPECT_EQ(image.create(4, 4, 3, MImage::kByte), MS::kInvalidParameter);
  EXPECT_EQ(image.pixels(), nullptr);
  EXPECT_FALSE(image.writeToFile(file("empty.tga").c_str(), "tga"));

  ASSERT_TRUE(image.create(2, 2));
  // An unsupported format is reported as a bad parameter even though the image is valid; the next
  // line fails on the path instead.
  EXPECT_EQ(image.writeToFile(file("x.iff").c_str(), "iff"), MS::kInvalidParameter);
  EXPECT_FALSE(image.writeToFile((::testing::TempDir() + "no/such/folder/x.tga").c_str(), "tga"));

  // The image still holds the 2 x 2 picture here, and the failed read must drop it.
  EXPECT_FALSE(image.readFromFile(file("missing.png").c_str()));
  // Starting from 9 shows that getSize writes 0 even when it fails.
  unsigned w = 9, h = 9;
  EXPECT_FALSE(image.getSize(w, h));
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(image.depth(), 0u);
}

}  // namespace
