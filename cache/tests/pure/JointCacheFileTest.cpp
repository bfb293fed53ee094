// The joint caches as the mesh drive reads them: the type list (truncated types, a
// count the file does not back), and an agent block's joints read without going past the data.

#include "cache/JointCacheFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using throng::JointTypeList;

void writeLittleEndian(const std::string& path, const std::vector<float>& values) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  for (float v : values) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                    static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    std::fwrite(bytes, 1, 4, file);
  }
  std::fclose(file);
}

struct TypeListCase {
  const char* name;
  std::vector<float> file;
  JointTypeList state;
  std::vector<int> types;
};

class JointTypeLists : public ::testing::TestWithParam<TypeListCase> {};

TEST_P(JointTypeLists, ReadBackTruncatedAndStoppedAtTheEnd) {
  const TypeListCase& c = GetParam();
  const std::string path = ::testing::TempDir() + "joint_type_list_" + c.name + ".mbc";
  writeLittleEndian(path, c.file);
  std::vector<int> types{99};
  EXPECT_EQ(throng::readJointTypeList(path, &types), c.state);
  EXPECT_EQ(types, c.types);
  std::remove(path.c_str());
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const TypeListCase kTypeListCases[] = {
    {"ZeroOneOne", {3, 0, 1, 1}, JointTypeList::kRead, {0, 1, 1}},
    {"TwoPointNine", {1, 2.9f}, JointTypeList::kRead, {2}},
    {"NoAgents", {0}, JointTypeList::kRead, {}},
    {"Empty", {}, JointTypeList::kDamaged, {}},
    {"CountPastTheEnd", {5, 0, 1}, JointTypeList::kDamaged, {0, 1}},
    {"NegativeCount", {-1, 0}, JointTypeList::kDamaged, {0}},
    {"CountNotANumber", {kNaN, 1}, JointTypeList::kDamaged, {1}},
    {"TypeNotANumber", {2, 0, kNaN}, JointTypeList::kDamaged, {0}},
};
INSTANTIATE_TEST_SUITE_P(Cases, JointTypeLists, ::testing::ValuesIn(kTypeListCases),
                         [](const ::testing::TestParamInfo<TypeListCase>& info) { return info.param.name; });

TEST(JointCacheFile, AMissingTypeListIsMissing) {
  std::vector<int> types;
  EXPECT_EQ(throng::readJointTypeList(::testing::TempDir() + "no_such_type_list.mbc", &types), JointTypeList::kMissing);
}

TEST(JointCacheFile, AgentJointsSkipCustomValuesAndStopWhereTheDataEnds) {
  // Agent id, type, then two joints: the first with two custom values, the second with none.
  std::vector<float> block = {7, 1};
  for (float j : {1.0f, 2.0f}) {
    for (int k = 0; k < 9; ++k) block.push_back(j * 10 + k);
    block.push_back(j == 1.0f ? 2.0f : 0.0f);
    if (j == 1.0f) block.insert(block.end(), {-5.0f, -6.0f});
  }
  block.push_back(0);  // the cloth section
  std::vector<float> channels;
  throng::JointFrameReader whole(block.data(), block.size());
  ASSERT_TRUE(throng::readAgentJoints(&whole, 2, &channels));
  ASSERT_EQ(channels.size(), 18u);
  EXPECT_EQ(channels[0], 10.0f);
  EXPECT_EQ(channels[9], 20.0f);
  EXPECT_EQ(whole.remaining(), 1u);

  // Cut inside the second joint: the first joint's values only, nothing taken past the end.
  channels.clear();
  throng::JointFrameReader cut(block.data(), 2 + 12 + 5);
  EXPECT_FALSE(throng::readAgentJoints(&cut, 2, &channels));
  EXPECT_EQ(channels.size(), 9u);
  EXPECT_EQ(cut.take(6), nullptr);

  // A custom count beyond the data, negative or no number fails the block after the joint itself.
  for (float damage : {1.0e6f, -2.0f, kNaN, std::numeric_limits<float>::infinity()}) {
    std::vector<float> damaged = block;
    damaged[11] = damage;
    channels.clear();
    throng::JointFrameReader reader(damaged.data(), damaged.size());
    EXPECT_FALSE(throng::readAgentJoints(&reader, 2, &channels)) << damage;
    EXPECT_EQ(channels.size(), 9u) << damage;
  }
}

}  // namespace
