#include "cache/MakeCacheCmd.h"

#include "agent/AgentRecords.h"
#include "agent/AgentRequests.h"
#include "cache/CacheLayout.h"
#include "core/GlobalNode.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"

#include <maya/MAnimControl.h>
#include <maya/MDoubleArray.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MProgressWindow.h>
#include <maya/MTime.h>

#include <cstdint>
#include <cstdio>

namespace throng {
namespace {

// The action nodes' type; they belong to the motion layer, which this one does not include.
constexpr unsigned int kMakeCacheActionTypeId = 1140873;
// Channel requests of the motion layer: the current action outside transitions (found, objectA,
// frame valueB) and the switch of the record size pass.
constexpr int kMakeCacheCurrentActionCode = 34;
constexpr int kMakeCacheSizingCode = 13;

constexpr float kActionCacheOffset = 0.01f;
constexpr float kNoCurrentAction = -5.0f;

constexpr const char* kNoGlobalNode = "No HrdGlobal node in the scene: the agent cache has no folder.";
constexpr const char* kOpenForWriteFailed = "io error: cannot open file for write";
constexpr const char* kWriteFailed = "io error: cannot write cache file ";
constexpr const char* kOpenForReadFailed = "io error: cannot open file for reading, or missing";
constexpr const char* kLengthMismatch = "io error: not match!!";
constexpr const char* kProgressInUse = "Progress window already in use.";
constexpr const char* kRecacheTitle = "Re-cache:";
constexpr const char* kRecacheSuffix = "_new";

// The first float written whole, then the file closed; a file not written whole is removed, so
// that no cache file is left half written.
bool finishMakeCacheFile(const std::string& path, std::FILE* file, bool written) {
  written = std::fclose(file) == 0 && written;
  if (written) return true;
  std::remove(path.c_str());
  MGlobal::displayError((kWriteFailed + path).c_str());
  return false;
}

void sendMakeCacheRequest(const MObject& agent, ChannelData* request) {
  MailboxScope<ChannelData> published(channelDataMailbox, request);
  pullPlug(agent, "_ChannelDataMsg");
}

// The agent group of a type with its actions, depth first below it.
struct MakeCacheTypeActions {
  int typeId = 0;
  std::vector<MObject> actions;
};

std::vector<MakeCacheTypeActions> collectMakeCacheTypeActions() {
  std::vector<MakeCacheTypeActions> types;
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    const MObject group = it.item();
    if (!hasTypeId(group, kHrdAgentGroupTypeId)) continue;
    MakeCacheTypeActions entry;
    entry.typeId = plugShort(group, "tid");
    MItDag dag;
    if (dag.reset(group, MItDag::kDepthFirst)) {
      for (; !dag.isDone(); dag.next()) {
        const MObject node = dag.currentItem();
        if (hasTypeId(node, kMakeCacheActionTypeId)) entry.actions.push_back(node);
      }
    }
    types.push_back(std::move(entry));
  }
  return types;
}

// The position of the agent's current action among its type's actions; -1 when none.
int currentActionIndex(const MObject& agent, int typeId, const std::vector<MakeCacheTypeActions>& types, float* frame) {
  ChannelData request;
  request.code = kMakeCacheCurrentActionCode;
  sendMakeCacheRequest(agent, &request);
  if (request.found == 0 || request.objectA.isNull()) return -1;
  for (const MakeCacheTypeActions& type : types) {
    if (type.typeId != typeId) continue;
    for (size_t i = 0; i < type.actions.size(); ++i) {
      if (type.actions[i] == request.objectA) {
        *frame = request.valueB;
        return static_cast<int>(i);
      }
    }
    return -1;  // only the first group of the type counts
  }
  return -1;
}

// The record size pass, on for the life of the scope, sent to the first agent.
class RecordSizePass {
 public:
  explicit RecordSizePass(const MObject& agent) : agent_(agent) { send(1); }
  ~RecordSizePass() { send(0); }
  RecordSizePass(const RecordSizePass&) = delete;
  RecordSizePass& operator=(const RecordSizePass&) = delete;

 private:
  void send(unsigned char on) {
    ChannelData request;
    request.code = kMakeCacheSizingCode;
    request.found = on;
    sendMakeCacheRequest(agent_, &request);
    // The switch must not outlive the re-cache, whatever the agent did with the request.
    if (on == 0) cacheSizingFlag = 0;
  }
  MObject agent_;
};

// The progress window of the re-cache, ended when the scope ends.
class RecacheProgress {
 public:
  bool start(int frames) {
    if (!MProgressWindow::reserve()) {
      MGlobal::displayError(kProgressInUse);
      return false;
    }
    MProgressWindow::setProgressRange(0, frames);
    MProgressWindow::setTitle(kRecacheTitle);
    MProgressWindow::setInterruptable(true);
    MProgressWindow::setProgress(0);
    MProgressWindow::startProgress();
    started_ = true;
    return true;
  }
  ~RecacheProgress() {
    if (started_) MProgressWindow::endProgress();
  }

 private:
  bool started_ = false;
};

// Each agent's record size in bytes, as its record would be written now.
std::vector<long> recacheRecordSizes(const MObjectArray& agents, const AgentCacheSettings& settings) {
  MDoubleArray sizes(agents.length(), 0.0);
  AgentCacheStream stream;
  stream.cacheTrans = settings.boneTranslates ? 1 : 0;
  stream.cacheScale = settings.agentScale ? 1 : 0;
  {
    MailboxScope<MDoubleArray> shared(sharedDoubleArray, &sizes);
    MailboxScope<AgentCacheStream> published(agentCacheStream, &stream);
    for (unsigned i = 0; i < agents.length(); ++i) pullPlug(agents[i], "_MatchADMsg");
  }
  std::vector<long> bytes(agents.length());
  for (unsigned i = 0; i < agents.length(); ++i) bytes[i] = static_cast<long>(sizes[i]);
  return bytes;
}

// The whole file at `path`; false when it cannot be opened or read.
bool readRecacheSource(const std::string& path, std::vector<unsigned char>* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bool read = std::fseek(file, 0, SEEK_END) == 0;
  const long length = read ? std::ftell(file) : -1;
  read = read && length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (read) {
    bytes->resize(static_cast<size_t>(length));
    read = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  }
  std::fclose(file);
  return read;
}

// One frame of the re-cache; false when the re-cache must stop.
bool recacheFrame(const AgentCacheSettings& settings, int frame, const std::vector<long>& sizes,
                  const std::vector<bool>& cached, long total, unsigned keptCount) {
  const std::string path = cacheFileOf(settings, frame, kAgentCacheExtension);
  std::vector<unsigned char> bytes;
  if (!readRecacheSource(path, &bytes)) {
    MGlobal::displayError(kOpenForReadFailed);
    return false;
  }
  if (static_cast<long>(bytes.size()) != total + 4) {
    MGlobal::displayError(kLengthMismatch);
    return true;
  }
  const std::string newPath =
      cacheFileName(settings.folder, settings.name + kRecacheSuffix, frame, kAgentCacheExtension);
  std::FILE* file = std::fopen(newPath.c_str(), "wb");
  if (file == nullptr) {
    MGlobal::displayError(kOpenForWriteFailed);
    return false;
  }
  bool written = writeCacheFloat(file, static_cast<float>(keptCount));
  size_t offset = 4;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const auto length = static_cast<size_t>(sizes[i]);
    if (cached[i] && length > 0) written = written && std::fwrite(bytes.data() + offset, 1, length, file) == length;
    offset += length;
  }
  return finishMakeCacheFile(newPath, file, written);
}

}  // namespace

std::vector<float> actionCacheValues(const MObjectArray& agents) {
  const std::vector<MakeCacheTypeActions> types = collectMakeCacheTypeActions();
  std::vector<float> values{static_cast<float>(agents.length()) + kActionCacheOffset};
  values.reserve(1 + 3 * agents.length());
  for (unsigned i = 0; i < agents.length(); ++i) {
    const int typeId = plugShort(agents[i], "tid");
    values.push_back(static_cast<float>(typeId) + kActionCacheOffset);
    float frame = 0.0f;
    const int index = currentActionIndex(agents[i], typeId, types, &frame);
    if (index < 0) {
      values.push_back(kNoCurrentAction);
      values.push_back(kNoCurrentAction);
    } else {
      values.push_back(static_cast<float>(index) + kActionCacheOffset);
      values.push_back(frame);
    }
  }
  return values;
}

bool writeActionCache(const std::string& path, const MObjectArray& agents) {
  const std::vector<float> values = actionCacheValues(agents);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    MGlobal::displayError(kOpenForWriteFailed);
    return false;
  }
  return finishMakeCacheFile(path, file, writeCacheFloats(file, values));
}

bool recacheVisibleAgents(const AgentCacheSettings& settings) {
  MObjectArray agents, visible, emitters;
  collectCacheNodes(false, &agents, &emitters);
  if (agents.length() == 0) return false;
  collectCacheNodes(true, &visible, &emitters);
  // Both lists are in agent order: the visible ones are met one after another.
  std::vector<bool> cached(agents.length(), false);
  unsigned kept = 0;
  for (unsigned i = 0; i < agents.length() && kept < visible.length(); ++i) {
    if (agents[i] == visible[kept]) {
      cached[i] = true;
      ++kept;
    }
  }

  const RecordSizePass sizing(agents[0]);
  const std::vector<long> sizes = recacheRecordSizes(agents, settings);
  long total = 0;
  for (const long size : sizes) total += size;

  const auto start = static_cast<int16_t>(static_cast<int>(MAnimControl::minTime().as(MTime::uiUnit())));
  const auto end = static_cast<int16_t>(static_cast<int>(MAnimControl::maxTime().as(MTime::uiUnit())));
  const int frames = end - start + 1;
  RecacheProgress progress;
  if (!progress.start(frames)) return false;
  for (int frame = start; frame <= end; ++frame) {
    MProgressWindow::advanceProgress(1);
    if (!recacheFrame(settings, frame, sizes, cached, total, kept)) return false;
  }
  return true;
}

MStatus HrdMakeCacheCmd::doIt(const MArgList&) {
  const MObject global = findGlobalNode();
  if (global.isNull()) {
    MGlobal::displayError(kNoGlobalNode);
    setResult(static_cast<int>(kMakeCacheNotOpened));
    return MS::kSuccess;
  }
  const MPlug request = namedPlug(global, "funcParamList");
  const AgentCacheSettings settings = readAgentCacheSettings(global);
  if (!request.isNull() && static_cast<int>(request.elementByLogicalIndex(kFuncParamRecache).asFloat()) == 1) {
    const bool done = recacheVisibleAgents(settings);
    // A one-shot request: cleared whatever the re-cache answered.
    request.elementByLogicalIndex(kFuncParamRecache).setValue(0.0f);
    setResult(done);
    return MS::kSuccess;
  }
  const int frame = static_cast<int>(MAnimControl::currentTime().as(MTime::uiUnit()));
  int result = writeAgentCacheFrame(settings, frame);
  if (result != kMakeCacheNotOpened && plugBool(global, "cacheAction")) {
    MObjectArray agents, emitters;
    collectCacheNodes(true, &agents, &emitters);
    if (!writeActionCache(cacheFileOf(settings, frame, kActionCacheExtension), agents)) result = kMakeCacheWriteFailed;
  }
  setResult(result);
  return MS::kSuccess;
}

void* HrdMakeCacheCmd::creator() {
  return new HrdMakeCacheCmd();
}

}  // namespace throng
