// The agent record of the cache files: its floats in order, its size, reading it back, and the
// names and byte order of the files.

#include "cache/CacheLayout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using throng::AgentCacheImage;
using throng::CacheRecordSwitches;
using Floats = std::vector<float>;

// A root and two further bones without custom data.
AgentCacheImage threeBones() {
  AgentCacheImage image;
  image.translate[0] = 1;
  image.rotate[1] = 0.5f;
  image.bones.resize(3);
  image.bones[0].translate[1] = 9;
  image.bones[0].rotate[2] = 30;
  image.bones[1].rotate[0] = 10;
  image.bones[1].translate[2] = 7;
  image.bones[2].rotate[1] = -20;
  return image;
}

// Every part of a record: two cloth meshes, scales, custom values on two bones.
AgentCacheImage fullImage() {
  AgentCacheImage image = threeBones();
  image.cloth.resize(2);
  image.cloth[0].indices = {0, 1, 2, 2, 1, 3};
  image.cloth[0].positions = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
  image.cloth[0].normals = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
  image.cloth[1].indices = {0, 1, 2};
  image.cloth[1].positions = {5, 5, 5, 6, 5, 5, 5, 6, 5};
  image.cloth[1].normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  image.agentScale = 1.5f;
  image.scale[1] = 2;
  image.bones[0].custom = {3, 4};
  image.bones[2].custom = {0.25f};
  image.bones[2].scale[0] = 0.5f;
  return image;
}

Floats recordOf(const AgentCacheImage& image, const CacheRecordSwitches& switches) {
  Floats out;
  throng::appendCacheRecord(image, switches, &out);
  return out;
}

TEST(CacheLayout, WithNoSwitchARootAndTwoBonesTakeTwentyTwoFloats) {
  const Floats record = recordOf(threeBones(), {});
  EXPECT_EQ(record, (Floats{0,                           // no cloth
                            1,  0,   0, 0, 0.5f, 0,      // transform
                            0,  9,   0, 0, 0,    30, 0,  // root, no custom values
                            10, 0,   0, 0,               // bone 1: rotation only
                            0,  -20, 0, 0}));            // bone 2
  EXPECT_EQ(throng::cacheRecordByteSize(threeBones(), {}), 88u);
}

TEST(CacheLayout, EachSwitchAddsItsPartWhereTheLayoutPutsIt) {
  AgentCacheImage image = threeBones();
  image.agentScale = 2;
  const Floats record = recordOf(image, {true, true, true});
  const Floats expected{0,  2,                                 // cloth, agent scale
                        1,  0,   0, 0, 0.5f, 0,  1, 1, 1,      // transform with its scale
                        0,  9,   0, 0, 0,    30, 1, 1, 1, 0,   // root with its scale
                        10, 0,   0, 0, 0,    7,  1, 1, 1, 0,   // bone 1: rotate, translate, scale
                        0,  -20, 0, 0, 0,    0,  1, 1, 1, 0};  // bone 2
  EXPECT_EQ(record, expected);
}

TEST(CacheLayout, TheSizeAlwaysMatchesTheFloatsWritten) {
  for (int bits = 0; bits < 8; ++bits) {
    const CacheRecordSwitches s{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    for (const AgentCacheImage& image : {threeBones(), fullImage(), AgentCacheImage()})
      EXPECT_EQ(throng::cacheRecordByteSize(image, s), 4 * recordOf(image, s).size()) << bits;
  }
}

TEST(CacheLayout, AClothBlockHoldsCountsIndicesPositionsAndNormals) {
  const Floats record = recordOf(fullImage(), {});
  const Floats head(record.begin(), record.begin() + 3 + 6 + 12 + 12 + 2);
  EXPECT_EQ(head, (Floats{2, 6, 4, 0, 1, 2, 2, 1, 3,           // mesh 0: 6 indices, 4 points
                          0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1,  // positions
                          0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0,  // normals
                          3, 3}));                             // mesh 1: 3 indices, 3 points
}

void expectSameImage(const AgentCacheImage& a, const AgentCacheImage& b) {
  ASSERT_EQ(a.cloth.size(), b.cloth.size());
  for (size_t m = 0; m < a.cloth.size(); ++m) {
    EXPECT_EQ(a.cloth[m].indices, b.cloth[m].indices);
    EXPECT_EQ(a.cloth[m].positions, b.cloth[m].positions);
    EXPECT_EQ(a.cloth[m].normals, b.cloth[m].normals);
  }
  EXPECT_EQ(a.agentScale, b.agentScale);
  ASSERT_EQ(a.bones.size(), b.bones.size());
  for (size_t i = 0; i < a.bones.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(a.bones[i].rotate[k], b.bones[i].rotate[k]);
      EXPECT_EQ(a.bones[i].scale[k], b.bones[i].scale[k]);
    }
  for (int k = 0; k < 3; ++k) EXPECT_EQ(a.rotate[k], b.rotate[k]);
}

TEST(CacheLayout, ARecordReadsBackAsItWasWritten) {
  const CacheRecordSwitches all{true, true, true};
  const AgentCacheImage image = fullImage();
  Floats two = recordOf(image, all);
  throng::appendCacheRecord(threeBones(), all, &two);
  throng::MemoryFloatReader reader(two.data(), two.size());
  AgentCacheImage first, second;
  ASSERT_TRUE(throng::readCacheRecord(&reader, 3, all, &first));
  EXPECT_EQ(reader.consumed() * 4, throng::cacheRecordByteSize(image, all));
  ASSERT_TRUE(throng::readCacheRecord(&reader, 3, all, &second));
  EXPECT_EQ(reader.consumed(), two.size());
  expectSameImage(first, image);
  EXPECT_EQ(first.bones[0].custom, (Floats{3, 4}));
  EXPECT_EQ(first.bones[2].custom, (Floats{0.25f}));
  EXPECT_EQ(second.bones[1].translate[2], 7.0f);
}

TEST(CacheLayout, CountsAreTruncatedAsTheReadersTruncateThem) {
  // A root custom count of 0.4 holds no value, 2.9 holds two; a cloth count of 0.95 one mesh.
  Floats record{0, 0, 0, 0, 0, 0, 0, /*root*/ 0, 0, 0, 0, 0, 0, 0.4f};
  throng::MemoryFloatReader r1(record.data(), record.size());
  AgentCacheImage image;
  ASSERT_TRUE(throng::readCacheRecord(&r1, 1, {}, &image));
  EXPECT_TRUE(image.bones[0].custom.empty());
  record.back() = 2.9f;
  record.push_back(5);
  record.push_back(6);
  throng::MemoryFloatReader r2(record.data(), record.size());
  ASSERT_TRUE(throng::readCacheRecord(&r2, 1, {}, &image));
  EXPECT_EQ(image.bones[0].custom, (Floats{5, 6}));
  const Floats cloth{0.95f, 2.99f, 0.95f, 0.95f, 1.95f, 2.9f, 1, 2, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  throng::MemoryFloatReader r3(cloth.data(), cloth.size());
  ASSERT_TRUE(throng::readCacheRecord(&r3, 0, {}, &image));
  ASSERT_EQ(image.cloth.size(), 1u);
  EXPECT_EQ(image.cloth[0].indices, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(image.cloth[0].positions, (Floats{1, 2, 3}));
}

TEST(CacheLayout, DataEndingInsideARecordOrDamagedCountsFailTheRead) {
  const CacheRecordSwitches s{false, true, false};
  const Floats record = recordOf(fullImage(), s);
  for (size_t cut : {size_t{0}, size_t{1}, record.size() / 2, record.size() - 1}) {
    throng::MemoryFloatReader reader(record.data(), cut);
    AgentCacheImage image;
    EXPECT_FALSE(throng::readCacheRecord(&reader, 3, s, &image)) << cut;
  }
  const Floats huge{3.0e9f, 0, 0};
  throng::MemoryFloatReader reader(huge.data(), huge.size());
  AgentCacheImage image;
  EXPECT_FALSE(throng::readCacheRecord(&reader, 0, {}, &image));
}

TEST(CacheLayout, FileNamesHoldTheFrameInPlainDecimal) {
  EXPECT_EQ(throng::cacheFileName("/c", "crowd", 12, throng::kAgentCacheExtension), "/c/crowd.12.mmc");
  EXPECT_EQ(throng::cacheFileName("/c", "crowd", -3, throng::kAgentCacheExtension), "/c/crowd.-3.mmc");
  EXPECT_EQ(throng::cacheFileName("d", "n_new", 7, throng::kEmitterCacheExtension), "d/n_new.7.mdc");
}

TEST(CacheLayout, FilesHoldLittleEndianFloats) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(throng::writeCacheFloat(file, 1.0f));
  ASSERT_TRUE(throng::writeCacheFloats(file, {-2.0f, 0.5f}));
  std::rewind(file);
  unsigned char bytes[12];
  ASSERT_EQ(std::fread(bytes, 1, 12, file), 12u);
  const unsigned char expected[12] = {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0, 0, 0, 0x3F};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
  std::rewind(file);
  throng::FileFloatReader reader(file);
  float v = 0;
  EXPECT_TRUE(reader.next(&v));
  EXPECT_EQ(v, 1.0f);
  EXPECT_TRUE(reader.next(&v));
  EXPECT_TRUE(reader.next(&v));
  EXPECT_EQ(v, 0.5f);
  EXPECT_FALSE(reader.next(&v));
  EXPECT_EQ(v, 0.0f);
  std::fclose(file);
}

}  // namespace
