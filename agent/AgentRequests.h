#pragma once
/// The requests that the caching side makes of an agent besides its channel requests, with their
/// mailboxes (core/Mailboxes.h), and what the agent keeps of them between requests:
///   MeshDriveRequest     -> meshDriveRequest, pulled with `_MeshDriveMsg` (the post step's mesh
///                           drive, the render-geometry command);
///   SingleAgentCacheList -> singleAgentCacheList, pulled with `_SetOneMsg` (render export);
///   AgentCacheStream     -> agentCacheStream, pulled with `_MatchADMsg` (the agent cache files of
///                           a frame, cache/AgentCacheFiles.h; the record is cache/AgentCacheRecord.h).
/// Main thread only.

#include "core/Mailboxes.h"

#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MStringArray.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace throng {

/// What `_MeshDriveMsg` asks of an agent.
struct MeshDriveRequest {
  /// 1 pairs the source meshes, 2 pairs the target meshes, any other value drives.
  int32_t mode = 0;
  MIntArray agentIds;
  MObjectArray meshes;  ///< mode 1: the source mesh shapes, in pairing order
  MObject source;       ///< mode 1: the mesh-drive source node
};

/// Closes a file that a single-agent cache list keeps open.
struct CacheFileCloser {
  void operator()(std::FILE* file) const {
    if (file != nullptr) std::fclose(file);
  }
};
using CacheFileHandle = std::unique_ptr<std::FILE, CacheFileCloser>;

/// The single-agent cache being read by `_SetOneMsg`: one file per frame, each holding one record
/// per agent, the agents' records one after the other in the order the agents are asked.
struct SingleAgentCacheList {
  MStringArray fileNames;           ///< one per frame, first frame first
  int32_t offset = 0;               ///< byte offset of the next agent's record; each load advances it
  unsigned char layoutSwitch = 0;   ///< copied into the agent: how its records are laid out
  unsigned char loadSwitch = 1;     ///< 1 loads the agent's frames, 0 frees them
  unsigned char scaleSwitch = 0;    ///< the records begin with the agent scale
  /// The listed files as the loads opened them, kept open for the agents that load after (the
  /// first kKeptCacheFiles of them; later ones are opened for each read); closed with the list.
  std::vector<CacheFileHandle> openFiles;
  static constexpr unsigned kKeptCacheFiles = 256;
};

/// The agent file of a frame being written or read, or the size pass of a re-cache: each agent
/// appends, reads or sizes its own record when `_MatchADMsg` is pulled on it, in the agent order.
struct AgentCacheStream {
  std::FILE* file = nullptr;      ///< the open agent file; null during a size pass
  unsigned char readMode = 0;     ///< 1 read, 0 write
  unsigned char cacheTrans = 0;   ///< the settings node's `cacheTrans` when the file was made
  unsigned char cacheScale = 0;   ///< the settings node's `cacheScale` when the file was made
  /// Set by an agent whose record could not be written, or that the file does not hold whole.
  unsigned char failed = 0;
  /// When reading: the file's records already read into memory (playback checks the frame whole
  /// first), or null to read from `file`. Each agent reads its record at `floatsRead` and moves it on.
  const float* floats = nullptr;
  size_t floatCount = 0;
  size_t floatsRead = 0;
};

extern Mailbox<MeshDriveRequest> meshDriveRequest;
extern Mailbox<AgentCacheStream> agentCacheStream;
extern Mailbox<SingleAgentCacheList> singleAgentCacheList;

/// What an agent keeps of its requests from one to the next: its type as the resets read it, the
/// mesh-drive pairs and the single-agent cache frames. Nothing of it is stored with the scene.
struct AgentRequestState {
  int16_t typeIndex = 0;  ///< the agent's `tempTypeId` as the last reset read it

  MObject meshDriveSource;   ///< the mesh-drive source node of the last source pairing
  MObjectArray sourceMeshes;  ///< paired by `_MeshDriveMsg` mode 1
  MObjectArray targetMeshes;  ///< paired by mode 2: the shapes under "MDGGrp_" + the agent's name

  /// The agent's record of each frame read by `_SetOneMsg`, in file order; empty when none is
  /// loaded. A load stops at the first file that cannot be read whole, keeping the frames before it.
  std::vector<std::vector<float>> singleAgentFrames;
  unsigned char singleAgentLayout = 0;  ///< the list's layout switch at the last load
};

}  // namespace throng
