/*
 * Matches the scene's mesh-drive groups with agent types and applies cached joint and cloth values
 * to them. `build` must succeed first; it validates the type list against the scene and then
 * stores, per group, the source meshes, the cloth meshes among them, optional targets and an index
 * into a shared list of rigs. A caller then passes one reader to `applyAgentBlock` for group 0, 1
 * and so on, because blocks carry no index and are found by position alone. Since groups of one
 * type share a rig, the results of a block have to be taken before the next one is applied. The
 * remaining functions copy points, report errors and show progress.
 */
#include "cache/MeshDriveSetup.h"

#include "cache/RenderMeshes.h"
#include "core/NodeTypeIds.h"
#include "core/Numeric.h"
#include "core/PlugValues.h"
#include "core/SceneGuard.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MProgressWindow.h>

#include <algorithm>

namespace throng {

const char* const kMeshDrivePathError = "error cache file path...";
const char* const kMeshDriveNoTypeList = "no cache file...";
const char* const kMeshDriveMismatch = "cache and scene not matching...";
const char* const kMeshDriveSameFrame = "Same frame ignore...";
const char* const kMeshDriveNoFrameFile = "cache file not found...";
const char* const kMeshDriveProgressInUse = "Progress window already in use.";
const char* const kMeshDriveCut = "cache file incorrect, not full drive...";
const char* const kMeshDriveClothCount = "cloth number not match, re-export may fix...";
const char* const kMeshDriveClothPoints = "cloth cache point number not match, re-export may fix...";
const char* const kMeshDriveDone = "Done! Start to processing and rendering.";

namespace {

// The order is that of the values in a joint's record, and `applyAgentBlock` relies on positions 3
// to 5 being the rotations.
constexpr const char* kJointChannelNames[kJointChannelCount] = {"tx", "ty", "tz", "rx", "ry", "rz", "sx", "sy", "sz"};

bool meshDriveNameHas(const MObject& node, const char* marker) {
  return std::string(MFnDependencyNode(node).name().asChar()).find(marker) != std::string::npos;
}

// `rfind` starting at position 0 can match only at the very start, so a name with the prefix
// further in is not a group.
bool isMeshDriveGroupName(const MObject& node) {
  return std::string(MFnDependencyNode(node).name().asChar()).rfind(kMeshDriveGroupPrefix, 0) == 0;
}

MDagPath meshDrivePathOf(const MObject& node) {
  MDagPath path;
  MDagPath::getAPathTo(node, path);
  return path;
}

// The last child of the agent group that names itself an original agent and is not its geometry
// node.
MObject meshDriveOriginalRig(const MObject& agentGroup) {
  MObject found;
  MFnDagNode group(agentGroup);
  for (unsigned int i = 0; i < group.childCount(); ++i) {
    const MObject child = group.child(i);
    if (!meshDriveNameHas(child, "Geometry_") && meshDriveNameHas(child, kOriginalAgentMarker)) found = child;
  }
  return found;
}

// Lists the rig's joints depth first, the order in which a block's values are applied. `channels`
// is flat, nine plugs per joint: `ry` of joint 2 is at 2 * 9 + 4 = 22. A channel that is not found
// still takes its slot as a null plug, otherwise all later indices would shift.
DrivenRig meshDriveRigOf(const MObject& rig) {
  DrivenRig driven;
  driven.rig = rig;
  MItDag walk;
  walk.reset(meshDrivePathOf(rig), MItDag::kDepthFirst, MFn::kJoint);
  for (; !walk.isDone(); walk.next()) {
    const MObject joint = walk.currentItem();
    driven.joints.append(joint);
    MFnDependencyNode fn(joint);
    for (const char* name : kJointChannelNames) driven.channels.push_back(fn.findPlug(name, false));
  }
  return driven;
}

// Whether a walk downstream of the mesh, node by node, meets an HrdCloth node.
bool meshDriveFeedsCloth(const MObject& mesh) {
  // A local copy, because the iterator's constructor takes its root by non-const reference.
  MObject root = mesh;
  MStatus status;
  MItDependencyGraph walk(root, MFn::kInvalid, MItDependencyGraph::kDownstream, MItDependencyGraph::kDepthFirst,
                          MItDependencyGraph::kNodeLevel, &status);
  if (!status) return false;
  for (; !walk.isDone(); walk.next())
    if (MFnDependencyNode(walk.currentItem()).typeId().id() == kHrdClothTypeId) return true;
  return false;
}

// An empty list passes, which is how groups built without targets count as alive.
bool meshDriveAllAlive(const MObjectArray& nodes) {
  for (unsigned int i = 0; i < nodes.length(); ++i)
    if (nodes[i].isNull()) return false;
  return true;
}

MString meshDriveNodeName(const MObject& node) {
  return MFnDependencyNode(node).name();
}


}  // namespace

MeshDriveSettings readMeshDriveSettings() {
  MeshDriveSettings settings;
  settings.paths = readJointCachePaths();
  settings.cacheAction = plugBool(findGlobalNode(), "cacheAction");
  return settings;
}

// Gives the first entry when several agent types carry the same number, and -1 when there is none.
int RenderTypeTable::find(int type) const {
  for (size_t i = 0; i < types.size(); ++i)
    if (types[i] == type) return static_cast<int>(i);
  return -1;
}

// The three arrays of the table are parallel. An agent group lacking a geometry node or a rig is
// skipped before anything is appended, so one index stays valid for all of them. A group without a
// `tid` plug is entered as type 0.
RenderTypeTable collectRenderTypeTable() {
  RenderTypeTable table;
  const MObjectArray groups = collectOriginalAgents();
  for (unsigned int i = 0; i < groups.length(); ++i) {
    const MObject geometry = geometryNodeOf(groups[i]);
    const MObject rig = meshDriveOriginalRig(groups[i]);
    if (geometry.isNull() || rig.isNull()) continue;
    table.geometryNodes.append(geometry);
    table.rigs.append(rig);
    const MPlug tid = MFnDependencyNode(groups[i]).findPlug("tid", false);
    table.types.push_back(tid.isNull() ? short{0} : tid.asShort());
  }
  return table;
}

void MeshDriveSetup::clear() {
  ready_ = false;
  groups_.clear();
  rigs_.clear();
}

// Starts from an empty setup and fills it only after all checks have passed, so a failed build
// leaves `ready_` false and the next pull tries again. Group nodes and type list entries are
// paired by position: the third group found takes the third type.
MeshDriveSetupResult MeshDriveSetup::build(const std::string& typeListPath, bool withTargets) {
  clear();
  MObjectArray groupNodes;
  for (MItDependencyNodes it; !it.isDone(); it.next())
    if (isMeshDriveGroupName(it.item())) groupNodes.append(it.item());

  std::vector<int> types;
  const JointTypeList read = readJointTypeList(typeListPath, &types);
  // Only a missing list gets its own message; other results than a proper read fall into the
  // mismatch below.
  if (read == JointTypeList::kMissing) {
    MGlobal::displayError(kMeshDriveNoTypeList);
    return MeshDriveSetupResult::kNoTypeList;
  }
  const RenderTypeTable table = collectRenderTypeTable();
  // Every group needs its agent's type: a type that no agent type with geometry and rig carries
  // would leave its group without a block, a rig or meshes.
  bool matches = read == JointTypeList::kRead && types.size() == groupNodes.length();
  for (size_t i = 0; matches && i < types.size(); ++i) matches = table.find(types[i]) >= 0;
  if (!matches) {
    MGlobal::displayError(kMeshDriveMismatch);
    return MeshDriveSetupResult::kMismatch;
  }

  // Maps a table entry to its rig in `rigs_`, -1 until first used. With types 4, 7, 4 the first
  // group adds rig 0, the second rig 1, and the third finds rig 0 again, so each rig's joints are
  // walked once.
  std::vector<int> rigOfEntry(table.types.size(), -1);
  groups_.resize(types.size());
  for (size_t i = 0; i < types.size(); ++i) {
    // Cannot be -1 here: the check above refused lists holding a type that is not in the table.
    const int entry = table.find(types[i]);
    MeshDriveGroup& group = groups_[i];
    group.group = groupNodes[static_cast<unsigned int>(i)];
    if (rigOfEntry[entry] < 0) {
      rigOfEntry[entry] = static_cast<int>(rigs_.size());
      rigs_.push_back(meshDriveRigOf(table.rigs[static_cast<unsigned int>(entry)]));
    }
    // An index and not a pointer, since `rigs_` may reallocate while later groups add to it.
    group.rig = static_cast<size_t>(rigOfEntry[entry]);
    MDagPathArray sources;
    collectGeometryMeshes(meshDrivePathOf(table.geometryNodes[static_cast<unsigned int>(entry)]), static_cast<int>(i) + 1,
                          &sources);
    for (unsigned int s = 0; s < sources.length(); ++s) {
      const MObject mesh = sources[s].node();
      group.sources.append(mesh);
      // Keeps source order, which is the order in which the block's cloth point lists are applied.
      if (meshDriveFeedsCloth(mesh)) group.cloth.append(mesh);
    }
    // The groups were picked by name among all dependency nodes, so one may not be a DAG node; it
    // then simply has no targets.
    if (withTargets && group.group.hasFn(MFn::kDagNode)) {
      MItDag walk;
      walk.reset(meshDrivePathOf(group.group), MItDag::kDepthFirst, MFn::kMesh);
      for (; !walk.isDone(); walk.next()) group.targets.append(walk.currentItem());
    }
  }
  ready_ = true;
  return MeshDriveSetupResult::kReady;
}

// Callers test this before each drive and rebuild on false, so that a block is not applied to a
// node whose handle has become null.
bool MeshDriveSetup::alive() const {
  for (const DrivenRig& rig : rigs_)
    if (rig.rig.isNull() || !meshDriveAllAlive(rig.joints)) return false;
  for (const MeshDriveGroup& group : groups_)
    if (group.group.isNull() || !meshDriveAllAlive(group.sources) || !meshDriveAllAlive(group.targets)) return false;
  return true;
}

// Sizes the output array builder of the node that copies its meshes.
unsigned int MeshDriveSetup::sourceMeshCount() const {
  unsigned int count = 0;
  for (const MeshDriveGroup& group : groups_) count += group.sources.length();
  return count;
}

// Consumes one agent's block: nine values per joint, a cloth count, then for each cloth mesh a
// point count and three floats per point. Two joints and one cloth mesh of 4 points take 18 + 1 +
// 1 + 12 = 32 floats. Any result but `kDriven` leaves the reader inside the block, so the caller
// must stop there; values already set are not undone.
AgentBlockResult MeshDriveSetup::applyAgentBlock(size_t g, JointFrameReader* reader) {
  const MeshDriveGroup& group = groups_[g];
  const DrivenRig& rig = rigs_[group.rig];
  channels_.clear();
  const bool whole = readAgentJoints(reader, rig.joints.length(), &channels_);
  for (size_t c = 0; c < channels_.size(); ++c) {
    // Index 22 gives 22 % 9 = 4, a rotation. The cache holds degrees while the rotation plugs take
    // radians, so 90 is set as about 1.5708; translations and scales pass unchanged.
    const bool rotate = c % kJointChannelCount >= 3 && c % kJointChannelCount < 6;
    const double value = rotate ? channels_[c] * kDegreesToRadians : channels_[c];
    MPlug plug = rig.channels[c];
    if (!plug.isNull()) plug.setFloat(static_cast<float>(value));
  }
  // Checked after the loop, so the channels that were read from a cut block are still applied.
  if (!whole) return AgentBlockResult::kCut;

  float clothValue = 0.0f;
  if (!reader->takeValue(&clothValue)) return AgentBlockResult::kCut;
  // Written as a negated comparison so that NaN also ends here. A value below 1 means the block
  // has no cloth part, and the group's cloth meshes are left alone.
  if (!(clothValue >= 1.0f)) return AgentBlockResult::kDriven;
  size_t clothCount = 0;
  // The count must equal the group's cloth meshes exactly; with fewer or more, the point lists
  // could not be assigned by position.
  if (!countFromCacheValue(clothValue, group.cloth.length(), &clothCount) || clothCount != group.cloth.length())
    return AgentBlockResult::kClothCount;
  for (unsigned int j = 0; j < group.cloth.length(); ++j) {
    float pointValue = 0.0f;
    if (!reader->takeValue(&pointValue)) return AgentBlockResult::kCut;
    MFnMesh mesh(group.cloth[j]);
    // A negative vertex count would turn into a huge number in `size_t`, hence the floor of 0.
    const size_t vertices = static_cast<size_t>(std::max(0, mesh.numVertices()));
    size_t points = 0;
    // Tested before the points are taken, so a list of another length never reaches the mesh.
    if (!countFromCacheValue(pointValue, vertices, &points) || points != vertices) return AgentBlockResult::kClothPoints;
    const float* xyz = reader->take(3 * points);
    if (xyz == nullptr) return AgentBlockResult::kCut;
    MFloatPointArray positions;
    positions.setLength(static_cast<unsigned int>(points));
    for (size_t p = 0; p < points; ++p)
      positions.set(MFloatPoint(xyz[3 * p], xyz[3 * p + 1], xyz[3 * p + 2]), static_cast<unsigned int>(p));
    mesh.setPoints(positions, MSpace::kObject);
  }
  return AgentBlockResult::kDriven;
}

void reportAgentBlock(AgentBlockResult result) {
  switch (result) {
    case AgentBlockResult::kDriven:
      break;
    case AgentBlockResult::kCut:
      MGlobal::displayError(kMeshDriveCut);
      break;
    case AgentBlockResult::kClothCount:
      MGlobal::displayError(kMeshDriveClothCount);
      break;
    case AgentBlockResult::kClothPoints:
      MGlobal::displayError(kMeshDriveClothPoints);
      break;
  }
}

// Pairs sources and targets by position. With 5 sources and 3 targets the first 3 are copied and a
// warning is shown; surplus targets are left untouched without one.
void copyGroupMeshes(const MeshDriveGroup& group) {
  const unsigned int pairs = std::min(group.sources.length(), group.targets.length());
  if (pairs < group.sources.length())
    MGlobal::displayWarning(meshDriveNodeName(group.group) + " holds " + group.targets.length() + " meshes for " +
                            group.sources.length() + " source meshes: only the first " + pairs + " are driven.");
  MFloatPointArray points;
  for (unsigned int i = 0; i < pairs; ++i) {
    MFnMesh source(group.sources[i]);
    MFnMesh target(group.targets[i]);
    // The points of one mesh on a mesh of another size would tear it.
    if (source.numVertices() != target.numVertices()) {
      MGlobal::displayWarning(meshDriveNodeName(group.group) + ": " + target.name() + " has " + target.numVertices() +
                              " points, its source " + source.name() + " " + source.numVertices() + "; not driven.");
      // Skips just this pair; the meshes after it are still copied.
      continue;
    }
    source.getPoints(points, MSpace::kObject);
    target.setPoints(points, MSpace::kObject);
  }
}

void printDriveFrame(int frame) {
  melPrint(" ", true);
  melPrint("Current Frame: ", false);
  printInt(frame, true);
}

// Reserves the host's progress window before setting it up, and answers false with an error when
// it is taken. After true, the caller has to end the progress on each way out, or the window stays
// reserved.
bool startDriveProgress(size_t groups) {
  if (!MProgressWindow::reserve()) {
    MGlobal::displayError(kMeshDriveProgressInUse);
    return false;
  }
  MProgressWindow::setProgressRange(0, static_cast<int>(groups));
  MProgressWindow::setTitle("Drive Meshes:");
  MProgressWindow::setInterruptable(false);
  MProgressWindow::setProgress(0);
  MProgressWindow::startProgress();
  return true;
}

void advanceDriveProgress() {
  MProgressWindow::setProgressStatus("driving: ");
  MProgressWindow::advanceProgress(1);
}

// Prints a line at each multiple of `step_` and raises the percentage by ten: with a step of 3,
// groups 0, 3 and 6 print. The percentage counts printed lines and is not computed from `g`, so it
// fits only when groups are passed once each, in ascending order.
void DrivePercentLines::atGroup(size_t g) {
  if (g % step_ != 0) return;
  melPrint("Driving Mesh: ", false);
  printInt(percent_, false);
  melPrint("%", true);
  percent_ += 10;
}

}  // namespace throng
