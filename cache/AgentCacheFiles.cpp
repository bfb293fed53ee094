/*
 * Writes one frame's cache files: the agent file first, then an emitter file when the scene holds
 * emitters. The records are not composed here. The writer puts the node count at the head of an
 * open file, publishes a stream for it in a mailbox and pulls a message plug on the nodes in turn,
 * and they append their own records. The order found by collectCacheNodes is therefore the order
 * of the records.
 */
#include "cache/AgentCacheFiles.h"

#include "agent/AgentRequests.h"
#include "cache/CacheLayout.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/TextHelpers.h"

#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>

namespace throng {


namespace {

constexpr const char* kCannotOpenForWrite = "io error: cannot open file for write";
constexpr const char* kCannotWrite = "io error: cannot write cache file ";

// Looks at the first parent's own visibility only, so an agent under a hidden group further up
// still counts as visible. A node without a parent counts as visible too.
bool transformVisible(const MObject& agent) {
  const MObject transform = MFnDagNode(agent).parent(0);
  return transform.isNull() || plugBool(transform, "visibility", true);
}

// Writes the count and pulls `message` on every node with the stream published.
template <class Stream>
bool writeRecords(std::FILE* file, const MObjectArray& nodes, Mailbox<Stream>& mailbox, Stream* stream,
                  const char* message) {
  // The count has to precede the pulls, because the nodes append to the same file. As a float it
  // is exact up to 16,777,216 nodes.
  bool written = writeCacheFloat(file, static_cast<float>(nodes.length()));
  MailboxScope<Stream> published(mailbox, stream);
  for (unsigned i = 0; i < nodes.length(); ++i) pullPlug(nodes[i], message);
  // Covers the count alone; a failed agent record is reported through the stream's `failed`, which
  // writeAgentCacheFrame tests.
  return written;
}

}  // namespace

AgentCacheSettings readAgentCacheSettings(const MObject& global) {
  AgentCacheSettings settings;
  if (global.isNull()) return settings;
  settings.enabled = plugBool(global, "enableCache");
  settings.version = plugShort(global, "cacheVersion");
  settings.folder = expandCachePath(plugString(global, "cacheFolder")).asChar();
  settings.name = expandCachePath(plugString(global, "cacheName")).asChar();
  settings.boneTranslates = plugBool(global, "cacheTrans");
  settings.agentScale = plugBool(global, "cacheScale");
  settings.offset = plugInt(global, "cacheOffset");
  return settings;
}

MString expandCachePath(const MString& text) {
  const std::string s = text.asChar();
  const size_t brace = s.find('}');
  if (s.find("${") == std::string::npos || brace == std::string::npos || brace < 1) return text;
  return expandEnvPath(text);
}

std::string cacheFileOf(const AgentCacheSettings& settings, int frame, const char* extension) {
  return cacheFileName(settings.folder, settings.name, frame, extension);
}

void collectCacheNodes(bool visibleOnly, MObjectArray* agents, MObjectArray* emitters) {
  for (MItDependencyNodes it(MFn::kLocator); !it.isDone(); it.next()) {
    const MObject node = it.item();
    if (hasTypeId(node, kHrdAgentTypeId)) {
      if (!visibleOnly || transformVisible(node)) agents->append(node);
    } else if (hasTypeId(node, kHrdRBDEmitterTypeId)) {
      emitters->append(node);
    }
  }
}

int writeAgentCacheFrame(const AgentCacheSettings& settings, int frame) {
  const std::string agentPath = cacheFileOf(settings, frame, kAgentCacheExtension);
  // Opening with "wb" empties an earlier file of the same frame at once, before anything new is
  // written.
  std::FILE* file = std::fopen(agentPath.c_str(), "wb");
  if (file == nullptr) {
    MGlobal::displayError(kCannotOpenForWrite);
    return 1;
  }
  MObjectArray agents, emitters;
  collectCacheNodes(true, &agents, &emitters);
  AgentCacheStream agentStream;
  agentStream.file = file;
  agentStream.cacheTrans = settings.boneTranslates ? 1 : 0;
  agentStream.cacheScale = settings.agentScale ? 1 : 0;
  bool written = writeRecords(file, agents, agentCacheStream, &agentStream, "_MatchADMsg");
  // fclose stands first in the chain so that the file is closed even after a failed write;
  // buffered data can also fail as late as this.
  written = std::fclose(file) == 0 && written && agentStream.failed == 0;
  // A file not written whole is not left behind for playback.
  if (!written) std::remove(agentPath.c_str());
  // Keeps the first failure: emitters are still written after a failed agent file, but the error
  // then names the agent file.
  std::string failedPath = written ? std::string() : agentPath;

  if (emitters.length() > 0) {
    const std::string emitterPath = cacheFileOf(settings, frame, kEmitterCacheExtension);
    std::FILE* emitterFile = std::fopen(emitterPath.c_str(), "wb");
    // An emitter file that cannot be opened ends in answer 2, unlike the agent file's 1.
    bool emittersWritten = emitterFile != nullptr;
    if (emitterFile != nullptr) {
      EmitterCacheStream emitterStream;
      emitterStream.file = emitterFile;
      emittersWritten = writeRecords(emitterFile, emitters, emitterCacheStream, &emitterStream, "ocache");
      emittersWritten = std::fclose(emitterFile) == 0 && emittersWritten;
      if (!emittersWritten) std::remove(emitterPath.c_str());
    }
    if (!emittersWritten && failedPath.empty()) failedPath = emitterPath;
  }
  if (failedPath.empty()) return 0;
  MGlobal::displayError((kCannotWrite + failedPath).c_str());
  return 2;
}

}  // namespace throng
