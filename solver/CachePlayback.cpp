#include "solver/CachePlayback.h"

#include "agent/AgentRequests.h"
#include "cache/AgentCacheFiles.h"
#include "cache/AgentCacheRecord.h"
#include "cache/CacheFileCheck.h"
#include "cache/CacheLayout.h"
#include "core/Messages.h"
#include "core/SceneLookups.h"

#include <maya/MAnimControl.h>
#include <maya/MGlobal.h>
#include <maya/MObjectArray.h>
#include <maya/MTime.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace throng {
namespace {

constexpr const char* kVersionError = "Cache version too old, please redo the agent cache.";
constexpr const char* kAgentFileMissing = "io error: cannot open file for reading";
constexpr const char* kEmitterFileMissing = "io error: cannot open RBD cache file for reading";
constexpr const char* kEmitterCountWrong = "io error: RBD cache file not correct, please re-do cache";
constexpr const char* kFileTooShort = "io error: cache file is shorter than its count: ";

// Closes the file however the reading ends.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
  ~OpenFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

int currentFrame() {
  return static_cast<int>(MAnimControl::currentTime().as(MTime::uiUnit()));
}

}  // namespace

CachePlayback playAgentCache() {
  CachePlayback result;
  const AgentCacheSettings settings = readAgentCacheSettings(findGlobalNode());
  if (!settings.enabled) return result;
  if (settings.version != kCacheVersion) {
    MGlobal::displayError(kVersionError);
    return result;
  }
  const int frame = currentFrame() - settings.offset;
  MObjectArray agents, emitters;
  collectCacheNodes(false, &agents, &emitters);
  if (agents.length() == 0) {
    result.played = true;
    return result;
  }

  const std::string agentPath = cacheFileOf(settings, frame, kAgentCacheExtension);
  {
    OpenFile file(agentPath);
    if (file.get() == nullptr) {
      result.enterBreak = true;
      MGlobal::displayWarning(kAgentFileMissing);
      return result;
    }
    FileFloatReader reader(file.get());
    float count = 0.0f;
    if (!reader.next(&count)) {
      MGlobal::displayError((kFileTooShort + agentPath).c_str());
      return result;
    }
    if (!(count > -1.0f && count < 2147483520.0f) ||
        static_cast<int>(count) != static_cast<int>(agents.length()))
      return result;
    AgentCacheStream stream;
    stream.file = file.get();
    stream.readMode = 1;
    stream.cacheTrans = settings.boneTranslates ? 1 : 0;
    stream.cacheScale = settings.agentScale ? 1 : 0;
    // A file cut short is refused before any agent reads from it: the crowd stays as it was. The
    // agents then read their records from the checked floats, not from the file again.
    CheckedCacheFloats checked;
    if (!agentFileHoldsRecords(file.get(), agents, cacheRecordSwitches(stream), &checked)) {
      MGlobal::displayError((kFileTooShort + agentPath).c_str());
      return result;
    }
    stream.floats = checked.data;
    stream.floatCount = checked.count;
    {
      MailboxScope<AgentCacheStream> published(agentCacheStream, &stream);
      for (unsigned i = 0; i < agents.length(); ++i) pullPlug(agents[i], "_MatchADMsg");
    }
    if (stream.failed != 0) {
      MGlobal::displayError((kFileTooShort + agentPath).c_str());
      return result;
    }
  }
  if (emitters.length() == 0) {
    result.played = true;
    return result;
  }

  const std::string emitterPath = cacheFileOf(settings, frame, kEmitterCacheExtension);
  OpenFile file(emitterPath);
  if (file.get() == nullptr) {
    result.enterBreak = true;
    MGlobal::displayWarning(kEmitterFileMissing);
    return result;
  }
  FileFloatReader reader(file.get());
  float count = 0.0f;
  reader.next(&count);
  const bool inRange = count > -2147483520.0f && count < 2147483520.0f;
  if (!inRange || static_cast<int16_t>(static_cast<int>(count)) != static_cast<int>(emitters.length())) {
    MGlobal::displayWarning(kEmitterCountWrong);
    return result;
  }
  EmitterCacheStream stream;
  stream.file = file.get();
  stream.readMode = 1;
  {
    MailboxScope<EmitterCacheStream> published(emitterCacheStream, &stream);
    for (unsigned i = 0; i < emitters.length(); ++i) pullPlug(emitters[i], "_ReadCacheMsg");
  }
  if (stream.readFailed != 0) {
    MGlobal::displayError((kFileTooShort + emitterPath).c_str());
    return result;
  }
  result.played = true;
  return result;
}

}  // namespace throng
