/*
 * Measures and replays one agent's cache records through the same parser, readCacheRecord, fed
 * from a file when loading and from a float buffer when driving. Both paths take the bone count
 * from the agent's skeleton and the layout from singleAgentSwitches, so these must agree between
 * load and drive. Loading discards the parsed image and keeps its float count; driving applies the
 * image to the agent.
 */
#include "cache/SingleAgentCache.h"

#include "agent/AgentNode.h"
#include "agent/AgentRequests.h"
#include "agent/AgentServices.h"
#include "cache/AgentCacheRecord.h"
#include "core/Mailboxes.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MString.h>

#include <climits>
#include <string>

namespace throng {

const char* const kSingleRecordError = "io error: single-agent cache record cut short or damaged in ";
const char* const kSingleFrameError = "io error: single-agent cache frame ";

namespace {

// Counts the floats its reader hands out.
class CountingFloatReader : public CacheFloatReader {
 public:
  explicit CountingFloatReader(CacheFloatReader* inner) : inner_(inner) {}
  bool next(float* value) override {
    // A failed read is not counted, so the total equals the floats actually delivered.
    if (!inner_->next(value)) return false;
    ++taken_;
    return true;
  }
  size_t taken() const { return taken_; }

 private:
  CacheFloatReader* inner_;
  size_t taken_ = 0;
};

MString firstSingleCacheFile() {
  const SingleAgentCacheList* list = singleAgentCacheList.get();
  return list != nullptr && list->fileNames.length() > 0 ? list->fileNames[0] : MString();
}

// Initialising this constant runs the lambda, which registers both functions; its value is not
// read, hence the attribute.
[[maybe_unused]] const bool kSingleAgentCacheInstalled = [] {
  AgentCacheServices& services = agentCacheServices();
  services.loadOneAgentCache = loadOneAgentCache;
  services.driveOneAgentFrame = driveOneAgentFrame;
  return true;
}();

}  // namespace

// Evaluated afresh on each call: two switches come from global flags and only boneTranslates from
// the agent, so changing a flag changes how an already loaded buffer is parsed.
CacheRecordSwitches singleAgentSwitches(const HrdAgent& agent) {
  CacheRecordSwitches switches;
  switches.agentScale = singleCacheScaleFlag != 0;
  switches.boneTranslates = agent.requests().singleAgentLayout != 0;
  switches.scaleChannels = cacheScaleFlag != 0;
  return switches;
}

void loadOneAgentCache(HrdAgent& agent, int* count, std::FILE* file) {
  FileFloatReader fileReader(file);
  CountingFloatReader reader(&fileReader);
  AgentCacheImage image;
  const size_t bones = bonesInRecordOrder(agent.skeleton()).size();
  // INT_MAX / 8 is 268435455 floats, which keeps the cast to int below exact.
  if (!readCacheRecord(&reader, bones, singleAgentSwitches(agent), &image) || reader.taken() > INT_MAX / 8) {
    MGlobal::displayError(MString(kSingleRecordError) + firstSingleCacheFile());
    return;
  }
  *count += static_cast<int>(reader.taken());
}

void driveOneAgentFrame(HrdAgent& agent, short frame, const std::vector<float>& record) {
  if (record.empty()) return;
  const CacheRecordSwitches switches = singleAgentSwitches(agent);
  MemoryFloatReader reader(record.data(), record.size());
  AgentCacheImage image;
  // The whole record is parsed into the local image before the agent is touched, so a failure
  // halfway leaves no partial pose.
  if (!readCacheRecord(&reader, bonesInRecordOrder(agent.skeleton()).size(), switches, &image)) {
    const std::string text = std::string(kSingleFrameError) + std::to_string(frame) + " of " +
                             MFnDependencyNode(agent.thisMObject()).name().asChar() + " is cut short or damaged";
    MGlobal::displayError(text.c_str());
    return;
  }
  applyAgentCacheImage(agent, image, switches, false);
}

}  // namespace throng
