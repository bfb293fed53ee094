// The character cache writer: header and records as the readers expect them, chunks written on
// flush, records before the start frame measured only, and files that never promise frames they
// do not hold (a record of another length, a finish before the end frame).

#include "render/CharCacheFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace char_cache_file_test {

using throng::CharCacheWriter;

std::vector<float> floatsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> values(bytes.size() / 4);
  for (size_t i = 0; i < values.size(); ++i) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
    const uint32_t bits = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    std::memcpy(&values[i], &bits, 4);
  }
  return values;
}

class CharCacheFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/throng_mcc_testXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/agent0.mcc";
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  std::string folder_;
  std::string path_;
};

TEST_F(CharCacheFile, ChunksOfAnyLengthWriteTheSameFile) {
  std::vector<float> first;
  for (bool keepOpen : {true, false}) {
    for (int stride : {1, 3, 10}) {
      CharCacheWriter writer(path_, 3, 7, keepOpen);
      ASSERT_TRUE(writer.create());
      for (int i = 0; i < 7; ++i) {
        const int frame = 1 + i;
        ASSERT_TRUE(writer.add(frame, {7.0, 1.0, frame * 0.5, -1.0 * frame, 0.0}));
        if (i % stride == stride - 1 || i == 6) {
          ASSERT_TRUE(writer.flush());
        }
      }
      ASSERT_TRUE(writer.finish());
      const std::vector<float> values = floatsOf(path_);
      if (first.empty()) first = values;
      EXPECT_EQ(values, first) << "stride " << stride << " open " << keepOpen;
      if (!keepOpen) {
        // The creation, then every flush that holds values (frames 1 and 2 are only measured).
        EXPECT_EQ(writer.opens(), stride == 1 ? 7 : stride == 3 ? 4 : 2) << stride;
      }
    }
  }
  // Start 3, end 7, V 5, then frames 3 to 7: frames 1 and 2 were only measured.
  ASSERT_EQ(first.size(), 3u + 5 * 5);
  EXPECT_EQ(std::vector<float>(first.begin(), first.begin() + 8), (std::vector<float>{3, 7, 5, 7, 1, 1.5f, -3, 0}));
  EXPECT_EQ(first.back(), 0.0f);
  EXPECT_EQ(first[first.size() - 3], 3.5f);
}

TEST_F(CharCacheFile, AStopOrAnEarlyFinishMendsTheEndFrame) {
  struct Case {
    const char* what;
    int lastGood;      // frames 1 .. lastGood come whole
    bool badLength;    // then a record of another length, else finish()
    bool keepOpen;
    int flushEvery;
    float endFrame;    // what the header says after
  };
  for (const Case& c : {Case{"length changes at 5", 4, true, true, 1, 4},
                        Case{"length changes, chunk held", 4, true, false, 10, 4},
                        Case{"cancel after 5", 5, false, false, 3, 5},
                        Case{"cancel before the start", 1, false, true, 1, 1}}) {
    CharCacheWriter writer(path_, c.what == std::string("cancel before the start") ? 2 : 1, 10, c.keepOpen);
    ASSERT_TRUE(writer.create());
    for (int f = 1; f <= c.lastGood; ++f) {
      ASSERT_TRUE(writer.add(f, {1.0, 2.0, 0.0}));
      if (f % c.flushEvery == 0) writer.flush();
    }
    if (c.badLength) {
      EXPECT_FALSE(writer.add(c.lastGood + 1, {1.0, 2.0, 1.0, 5.0, 5.0}));
      EXPECT_EQ(writer.state(), CharCacheWriter::State::kLengthChanged) << c.what;
      EXPECT_EQ(writer.stoppedFrame(), c.lastGood + 1);
      EXPECT_FALSE(writer.add(c.lastGood + 2, {1.0, 2.0, 0.0}));
    } else {
      EXPECT_TRUE(writer.finish()) << c.what;
    }
    const std::vector<float> values = floatsOf(path_);
    ASSERT_GE(values.size(), 3u) << c.what;
    EXPECT_EQ(values[1], c.endFrame) << c.what;
    const size_t records = static_cast<size_t>(values[1] - values[0] + 1);
    EXPECT_EQ(values.size(), 3 + records * 3) << c.what;
  }
}

TEST_F(CharCacheFile, AFileThatCannotBeMadeTakesNothing) {
  CharCacheWriter writer(folder_ + "/missing/agent0.mcc", 1, 2, false);
  EXPECT_FALSE(writer.create());
  EXPECT_EQ(writer.state(), CharCacheWriter::State::kCannotCreate);
  EXPECT_FALSE(writer.add(1, {1.0, 2.0}));
  EXPECT_FALSE(writer.flush());
  EXPECT_FALSE(writer.finish());
}

}  // namespace char_cache_file_test
