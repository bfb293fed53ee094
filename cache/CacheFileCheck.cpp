#include "cache/CacheFileCheck.h"

#include "agent/AgentNode.h"
#include "cache/AgentCacheRecord.h"

#include <maya/MFnDependencyNode.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace throng {
namespace {

constexpr bool kCacheCheckLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

}  // namespace

bool agentFileHoldsRecords(std::FILE* file, const MObjectArray& agents, const CacheRecordSwitches& switches,
                           CheckedCacheFloats* floatsRead) {
  const long start = std::ftell(file);
  if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
  const long end = std::ftell(file);
  if (end < start || std::fseek(file, start, SEEK_SET) != 0) return false;
  // The rest of the file in one read, checked in memory; the buffer is kept from frame to frame.
  static std::vector<float> floats;
  const size_t count = static_cast<size_t>(end - start) / 4;
  if (floats.size() < count) floats.resize(count);
  const size_t read = std::fread(floats.data(), 4, count, file);
  if (!kCacheCheckLittleEndian) {
    for (size_t i = 0; i < read; ++i) {
      unsigned char bytes[4];
      std::memcpy(bytes, &floats[i], 4);
      const uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
      std::memcpy(&floats[i], &bits, 4);
    }
  }
  MemoryFloatReader reader(floats.data(), read);
  AgentCacheImage image;
  bool whole = true;
  for (unsigned i = 0; i < agents.length() && whole; ++i) {
    const auto* agent = static_cast<const HrdAgent*>(MFnDependencyNode(agents[i]).userNode());
    whole = agent != nullptr && readCacheRecord(&reader, bonesInRecordOrder(agent->skeleton()).size(), switches, &image);
  }
  floatsRead->data = floats.data();
  floatsRead->count = read;
  return whole;
}

}  // namespace throng
