#pragma once
/// Scene look-ups. Nothing keeps lists of scene nodes between frames or commands: every look-up
/// walks the scene again, by node type id or by name, so its answer is that of the scene as it is
/// now. Callers that need a table several times in one operation keep the returned array for that
/// operation. Main thread only.
///
/// Agent types. An agent type is an HrdAgentGroup node that
///  1. is met among the DAG nodes by the dependency-node iterator (in its order),
///  2. has a first parent named exactly "Throng_Contents", and
///  3. has, among its children in child order, a first child whose name contains "OriginalAgent_"
///     (the original agent), whose subtree (itself included, depth first) holds at least one joint.
/// Only that first "OriginalAgent_" child counts: when its subtree holds no joint, a later one does
/// not make the group an agent type. An agent type's number is its index in that order; placement
/// writes it into `tempTypeId` of agent groups and agents. A group's position is its index among
/// all agent groups of step 1, qualifying or not (placement points name types by position).

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MString.h>

#include <vector>

namespace throng {

/// The content group that holds the agent groups.
constexpr const char* kContentGroupName = "Throng_Contents";
/// The marker in the name of an agent group's original agent.
constexpr const char* kOriginalAgentMarker = "OriginalAgent_";

/// One agent type, found as the header describes.
struct AgentTypeEntry {
  MObject group;      ///< the HrdAgentGroup node
  MObject rootJoint;  ///< the first joint of the original agent's depth-first walk
  int groupPosition;  ///< the group's index among all agent groups of the scene
};

/// The agent types in agent-type-number order.
std::vector<AgentTypeEntry> collectAgentTypes();
/// The same from the scene's HrdAgentGroup nodes as a caller already found them, in the
/// dependency-node order (step 1 of the header), for callers that walk the scene once for many
/// kinds of node.
std::vector<AgentTypeEntry> collectAgentTypes(const std::vector<MObject>& agentGroups);

/// The first node met by the dependency-node iterator under `filter` (kInvalid: every node) whose
/// type id is `typeId`; null when there is none. The walk stops there.
MObject firstNodeOfType(unsigned int typeId, MFn::Type filter);

/// The first HrdGlobal node of the scene; null when there is none.
MObject findGlobalNode();
/// The first HrdBrain node of the scene; null when there is none.
MObject findBrainNode();

/// Which nodes findNodeByName searches.
enum NodeNameScope : short { kAllDependencyNodes = 0, kDagNodesOnly = 1, kLocatorNodesOnly = 2 };
/// The first node named exactly `name` among the nodes of `scope`. When none matches, or `scope`
/// is another value, shows the error "No found <name> node in whole scene." and answers null.
MObject findNodeByName(const MString& name, short scope);

/// The first agent type (in number order) whose `tempTypeId` equals `typeNumber`, both taken as
/// 16-bit integers; null when none does.
MObject findAgentGroupByTypeId(int typeNumber);

/// The first object of the host's active selection list; null when it is empty.
MObject firstSelectedObject();

// Per-type tables: one entry per agent type, in number order. An attribute that a group lacks
// reads as 0.

/// The agent groups.
MObjectArray collectOriginalAgents();
/// The skeleton roots: the first joint of each original agent's depth-first walk.
MObjectArray collectOriginalAgentRoots();
/// Each type's group position (see the header).
MIntArray collectAgentGroupIndices();
MIntArray collectAgentGroupColorIds();
/// The groups' `tid` (their `tempTypeId`).
MIntArray collectAgentGroupTypeIds();
MFloatArray collectAgentGroupVisionX();
MFloatArray collectAgentGroupVisionY();
MFloatArray collectAgentGroupSoundRanges();
MIntArray collectAgentGroupSoundFreqs();
/// Fills `minimums` with `smi` and `maximums` with `smx` (both cleared first).
void collectAgentGroupScaleRanges(MFloatArray* minimums, MFloatArray* maximums);
/// Fills the three arrays (cleared first) with `colorId`, `soundFreq` and `soundRange`.
void collectAgentGroupSoundTables(MIntArray* colorIds, MIntArray* soundFreqs, MFloatArray* soundRanges);
/// For each group under "Throng_Contents" whose original agent holds a bound box: the first node
/// of the original agent's depth-first walk whose first child is an HrdBoundBox. A group without
/// one gives no entry, so this table can be shorter than the type list (joints are not required).
/// `groups`, when given, receives the group of each entry.
MObjectArray collectBoundBoxJoints(MObjectArray* groups = nullptr);

/// For every HrdTerrain node (iterator order) that reaches a mesh upstream, the first mesh of the
/// depth-first upstream walk from it.
MObjectArray collectTerrainMeshes();
/// The HrdTerrain nodes that reach a mesh, in the same order: entry i of both lists belong together.
MObjectArray collectTerrainNodesWithMesh();

/// True when `object` lies in the subtree (root included) of the first HrdAgentGroup among the DAG
/// nodes named "Agent_" + the settings node's `activeAgentName` ("Agent_" alone without one).
bool isInActiveAgentGroup(const MObject& object);

/// The node's name cut before the first `separator`, without its first namespace level (see
/// text::nodeBaseName); empty for a null object.
MString nodeBaseName(const MObject& node, const MString& separator);

/// The number of locator nodes of the scene whose type id is `typeId`.
int countNodesOfTypeId(unsigned int typeId);

/// True when the integer part of the current time minus `startFrame` is exactly 1. The start frame
/// 9999 stands for the integer part of the brain node's `startTime`; with it, no brain node gives
/// false.
bool isFirstStepFrame(int startFrame);

}  // namespace throng
