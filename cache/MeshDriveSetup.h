#pragma once
/// What the two mesh-drive nodes (cache/MeshDriveNode.h, cache/MeshDriveIMNode.h) share: the
/// set-up that pairs the scene's mesh-drive groups with the joint cache's type list, and the
/// drive of one frame file, agent block by agent block.
///
/// A mesh-drive group is a node whose name begins with "MDGGrp_" (kMeshDriveGroupPrefix); the scene holds one per agent
/// of the type list, in the same order (the host's dependency-node order). Group i takes the
/// original rig of its agent's type and the type's render meshes chosen for the agent id i + 1
/// (cache/RenderMeshes.h); its target meshes are every mesh shape below it, depth first,
/// intermediate shapes included. Each agent block of a frame file poses the rig, sets the points
/// of the type's meshes that feed cloth, and the caller then takes the deformed render meshes.
///
/// The set-up keeps every group's type, rig and meshes together: a type of the list that no
/// agent type with geometry and rig carries makes the list not match the scene, like a list of
/// another length. When any node it found is deleted later (or the scene reloaded), alive() is
/// false and the nodes run the set-up again. Main thread only.

#include "cache/JointCacheCmd.h"
#include "cache/JointCacheFile.h"

#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>

#include <string>
#include <vector>

namespace throng {

/// The messages of the mesh drive, as the user reads them.
extern const char* const kMeshDrivePathError;      ///< "error cache file path..."
extern const char* const kMeshDriveNoTypeList;     ///< "no cache file..."
extern const char* const kMeshDriveMismatch;       ///< "cache and scene not matching..."
extern const char* const kMeshDriveSameFrame;      ///< "Same frame ignore..."
extern const char* const kMeshDriveNoFrameFile;    ///< "cache file not found..."
extern const char* const kMeshDriveProgressInUse;  ///< "Progress window already in use."
extern const char* const kMeshDriveCut;            ///< "cache file incorrect, not full drive..."
extern const char* const kMeshDriveClothCount;     ///< "cloth number not match, re-export may fix..."
extern const char* const kMeshDriveClothPoints;    ///< "cloth cache point number not match, re-export may fix..."
extern const char* const kMeshDriveDone;           ///< "Done! Start to processing and rendering."

/// Where the joint caches are (readJointCachePaths, cache/JointCacheCmd.h), and the settings
/// node's `cacheAction`. Empty and off without a node.
struct MeshDriveSettings {
  JointCachePaths paths;
  bool cacheAction = false;
  std::string typeListPath() const { return paths.typeList(); }
  std::string framePath(int frame) const { return paths.frameFile(frame); }
};
MeshDriveSettings readMeshDriveSettings();

/// The agent types that have both a geometry node and an original rig, in agent-type order.
struct RenderTypeTable {
  MObjectArray geometryNodes;
  MObjectArray rigs;         ///< the "OriginalAgent_" nodes
  std::vector<short> types;  ///< each agent group's `tid`
  /// The first entry of `type`; -1 when none.
  int find(int type) const;
};
/// The agent groups of collectOriginalAgents() that have a child whose name contains "Geometry_"
/// and another whose name contains "OriginalAgent_" (the last of each in child order).
RenderTypeTable collectRenderTypeTable();

/// The rig the drive poses: the "OriginalAgent_" node, its joints depth first and each joint's
/// channel plugs tx ty tz rx ry rz sx sy sz.
struct DrivenRig {
  MObject rig;
  MObjectArray joints;
  std::vector<MPlug> channels;  ///< kJointChannelCount per joint
};

struct MeshDriveGroup {
  MObject group;
  size_t rig = 0;        ///< index into MeshDriveSetup::rigs()
  MObjectArray sources;  ///< the agent's render meshes
  MObjectArray cloth;    ///< the sources that feed an HrdCloth node
  MObjectArray targets;  ///< every mesh shape below the group (kept only when asked)
};

enum class MeshDriveSetupResult { kReady, kNoTypeList, kMismatch };

/// How one agent block went.
enum class AgentBlockResult { kDriven, kCut, kClothCount, kClothPoints };

class MeshDriveSetup {
 public:
  /// Finds the groups, reads the type list at `typeListPath` and pairs them. On kNoTypeList and
  /// kMismatch the set-up stays empty (not ready).
  MeshDriveSetupResult build(const std::string& typeListPath, bool withTargets);
  bool ready() const { return ready_; }
  /// False when any node the set-up found no longer exists.
  bool alive() const;
  void clear();

  const std::vector<MeshDriveGroup>& groups() const { return groups_; }
  const std::vector<DrivenRig>& rigs() const { return rigs_; }
  /// The number of source meshes of every group together.
  unsigned int sourceMeshCount() const;

  /// Reads the next agent block from `reader` into group `g`: poses its rig (the joints read
  /// whole before a cut included) and sets its cloth meshes' points.
  AgentBlockResult applyAgentBlock(size_t g, JointFrameReader* reader);

 private:
  bool ready_ = false;
  std::vector<MeshDriveGroup> groups_;
  std::vector<DrivenRig> rigs_;
  std::vector<float> channels_;  // one block's joint values, kept for its capacity
};

/// Shows the error of a block that stopped the drive (nothing for kDriven).
void reportAgentBlock(AgentBlockResult result);

/// Copies the points of group `g`'s source mesh i onto its target mesh i (object space), for the
/// pairs that exist; fewer targets than sources, or a pair of unequal point counts, shows a
/// warning naming the group.
void copyGroupMeshes(const MeshDriveGroup& group);

/// Prints " ", then "Current Frame: " and the frame, each as its own line.
void printDriveFrame(int frame);
/// Reserves and starts the host's progress window for `groups` steps ("Drive Meshes:", not
/// interruptible, at 0). False, with the error "Progress window already in use.", when it is held.
bool startDriveProgress(size_t groups);
/// A group's step of the progress window: the status "driving: ", one step on.
void advanceDriveProgress();

/// The percentage lines of a drive of `groups` groups: "Driving Mesh: " p "%" at every multiple of
/// groups / 10 (1 when that is 0), p from 0 up by 10.
class DrivePercentLines {
 public:
  explicit DrivePercentLines(size_t groups) : step_(groups / 10 == 0 ? 1 : groups / 10) {}
  void atGroup(size_t g);

 private:
  size_t step_;
  int percent_ = 0;
};

}  // namespace throng
