#pragma once
/// SimulationContext: the world of one solver step, what the decision evaluation, the sensors, the
/// output application and the agents' pose choice read during one frame. The solver step makes it
/// on its stack at the start of the step, takes the per-agent arrays' storage its brain kept
/// (AgentStepArrays), fills it from the scene and the settings, allocates its per-agent-type tables
/// with allocateTypeTables, publishes it in currentSimulationContext for the agents' `_SetPoseMsg`,
/// gives the per-agent arrays back and lets the rest go at the end of the step: nothing else of it
/// outlives the step.
///
/// Per-agent arrays hold one entry per agent node in the order of the solver's scene walk (the
/// step's agent and transform lists are the brain's kept walk's, lent for the step and given back);
/// per-type tables one entry per agent type (index = the agent's `tempTypeId`); world arrays one
/// entry per node of the kind in the order the step meets them. Everything the context holds it
/// owns, and releases when it is destroyed.
///
/// The context also holds tables of the layers above the agent: motion's action tables and action
/// graph (motion/SceneActionTables.h) and perception's neighbour search (perception/NeighbourSearch.h).
/// They are named here only by declaration, so that the agent's folder includes nothing of those
/// above it; their readers include their headers. The context's making and freeing and its type
/// tables are defined where every one of those types is complete, beside the solver step that
/// makes the context (solver/SimulationTables.cpp).
///
/// Concurrency: the decision tasks read a filled context from worker threads and never write to
/// it, except through the host's mesh intersectors and curve queries. Curve queries go to the
/// querying task's own copy of the curve (copyCurvesForTasks) under that copy's lock, or, without
/// copies, to the scene's curve under geometryLock.

#include "agent/StepNodes.h"
#include "core/Mailboxes.h"

#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MMatrixArray.h>
#include <maya/MMeshIntersector.h>
#include <maya/MMutexLock.h>
#include <maya/MObjectArray.h>
#include <maya/MStringArray.h>
#include <maya/MVectorArray.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace throng {

class HrdAgent;
struct AgentTypeActions;
class SceneActionGraph;
class NeighbourLists;
class NeighbourTree;

/// The storage of a step's per-agent values (the agents' spaces, matrices and their rows, the
/// settings copied for the step), kept by the brain from one step to the next: a step of a crowd
/// then fills the memory the last one filled instead of pages the system hands out fresh, and sets
/// no element it is about to overwrite. Between steps it holds the last step's numbers and no node
/// handle (the spaces are emptied, their storage kept); it is freed with the brain that keeps it.
struct AgentStepArrays {
  MObjectArray spaces;
  MIntArray typeIds;
  MMatrixArray matrices, inverseMatrices;
  MFloatVectorArray directions;
  MFloatPointArray positions;
  MFloatArray soundRanges;
  MIntArray soundFreqs;
  MFloatArray visionX, visionY;
  MIntArray colorIndices;
  MFloatArray roadProbes;
  MIntArray dynamic, muteDynamic, muteVision, muteSound;
};

struct SimulationContext {
  /// Every array empty, every table unallocated, numbers 0; reads nothing from the scene.
  SimulationContext();
  ~SimulationContext();
  SimulationContext(const SimulationContext&) = delete;
  SimulationContext& operator=(const SimulationContext&) = delete;

  /// Makes every per-type table with `count` empty entries (and the per-type objects null, the
  /// per-type switches 0), replacing what was there.
  void allocateTypeTables(unsigned int count);
  /// Frees every per-type table; afterwards the context has no agent type.
  void releaseTypeTables();
  /// Before the parallel decision pass (`parallelDecisions`, the brain's `tbbEnable`): casts one
  /// ray down from (0, 100, 0) onto every terrain, zone and geometry-sensor mesh, in this order,
  /// with the mesh's accelerator setting, so that the host builds each mesh's accelerator here on
  /// the main thread rather than in the worker tasks. Does nothing otherwise.
  void warmMeshAccelerators(bool parallelDecisions);
  /// Before the parallel decision pass: `taskCount` copies of every road and path curve (curve
  /// data in the curve's object space, the same knots, control points and weights), so that the
  /// pass's tasks query curves of their own side by side instead of one at a time under
  /// geometryLock. The agent `a` queries copy `a % taskCount`, which is its task's own when task i
  /// evaluates the agents i, i + taskCount, …; each copy's lock keeps any other order safe. A
  /// curve that cannot be copied gets none and is queried under geometryLock.
  void copyCurvesForTasks(size_t taskCount);
  /// Lets the copies go (after the pass).
  void dropTaskCurves();

  /// The number of agent types the tables were made for.
  unsigned int typeCount() const;

  /// Trades the per-agent arrays below (agentSpaces to agentMuteSound) with `kept`, storage and
  /// values: the step takes the brain's kept arrays before it fills them and gives them back at
  /// its end (then `kept` lets go of its spaces' handles, keeping their storage).
  void lendAgentArrays(AgentStepArrays* kept);
  void returnAgentArrays(AgentStepArrays* kept);

 private:
  /// The storage of the four tables that the references below name (made first, freed last).
  struct LayerTables;
  std::unique_ptr<LayerTables> layerTables_;

 public:
  // ---- Header ----
  NeighbourTree& neighbourTree;  ///< the kd-tree of agent positions
  float currentTime = 0.0f;     ///< the step's time, in frames
  int frameOffset = 0;          ///< whole frames of the time minus those of the brain's startTime
  unsigned char firstStepFrame = 0;

  // ---- Name caches of the output commands: a node found by name, and the name ----
  MObjectArray parentTargetNodes, pinTargetNodes;  ///< of "parent:" and "uvpin:" words
  MStringArray parentTargetNames, pinTargetNames;

  // ---- Per agent ----
  StepNodes agentNodes;
  MIntArray agentTypeIds;  ///< `tempTypeId`
  StepNodes agentTransforms;
  MObjectArray agentSpaces;  ///< enclosing space; null when none or when it joins the world
  MMatrixArray agentMatrices;
  MMatrixArray agentInverseMatrices;
  MFloatVectorArray agentDirections;  ///< third row of agentMatrices
  MFloatPointArray agentPositions;    ///< fourth row of agentMatrices
  MFloatArray agentSoundRanges;
  MIntArray agentSoundFreqs;
  MFloatArray agentVisionX, agentVisionY;  ///< half angles in radians
  MIntArray agentColorIndices;
  MFloatArray agentRoadProbes;
  MIntArray agentDynamic, agentMuteDynamic, agentMuteVision, agentMuteSound;
  NeighbourLists& agentNeighbours;  ///< rebuilt every step
  /// The agents as plug-in objects, by index (null where a node is no HrdAgent), and a count of
  /// the changes the host announced to the scene's nodes and DAG parents with its value when these
  /// arrays were filled from a walk that was current. While the count stays, agentNodes all live
  /// and agentTransforms are their first DAG parents, so that an output may answer an agent's
  /// messages and move its transform without asking the host for either. Null when the step does
  /// not know them.
  const std::vector<HrdAgent*>* agentObjects = nullptr;
  const uint64_t* sceneChanges = nullptr;
  uint64_t sceneChangesSeen = 0;
  /// Scene scripts that outputs ran during the step. A script may delete any node, the brain that
  /// keeps agentObjects and sceneChanges included: sceneScriptRan() forgets both, and the step
  /// looks again at what it is about to touch.
  unsigned int scriptsRun = 0;
  void sceneScriptRan() {
    agentObjects = nullptr;
    sceneChanges = nullptr;
    ++scriptsRun;
  }

  // ---- Per agent type ----
  MIntArray typeColorIds, typeSoundFreqs;
  MFloatArray typeSoundRanges;
  std::vector<MObjectArray> typeDecisions;  ///< top-level decisions but the default one
  std::vector<MStringArray> defaultOutputNames;
  std::vector<MFloatArray> defaultOutputValues;
  std::vector<MIntArray> defaultOutputTypes, defaultDefuzzTypes;
  MObjectArray typeDefaultDecision;
  MIntArray typeHasDefaultAction;
  MObjectArray typeDefaultAction;
  unsigned char simpleTransitions = 0;  ///< the settings node's `smpTrans`
  /// The action nodes, proxy and action tables of each type; their graph nodes are numbers of
  /// actionGraph.
  std::vector<AgentTypeActions>& actionTypes;
  SceneActionGraph& actionGraph;
  MObjectArray allActions;  ///< every action of every type, in walk order

  // ---- World ----
  MObjectArray roadCurves, roadSpaces;
  /// Per road curve: the matrix that brings a point of the agents' recorded frame into the curve's
  /// object space (the inverse of where the curve stands); a curve without one sits at the identity.
  MMatrixArray roadInverseMatrices;
  MIntArray roadFlowVisible, roadVisible;
  MFloatArray roadFlowWidths, roadFlowOrients, roadFlowEdges, roadWidths;
  MIntArray roadIds;

  MObjectArray pathCurves, pathSpaces;
  MMatrixArray pathInverseMatrices;  ///< as roadInverseMatrices, per path curve
  MFloatArray pathFlowWidths, pathFlowOrients, pathFlowEdges;
  MIntArray pathIds;

  MObjectArray terrainMeshes, terrainSpaces;
  /// Per terrain mesh: its accelerator setting and its intersector (made by the gatherer).
  std::vector<MMeshIsectAccelParams> terrainAccelParams;
  std::vector<std::unique_ptr<MMeshIntersector>> terrainIntersectors;
  /// Per terrain mesh: the matrix that places the mesh's object space in the frame of the agents'
  /// recorded matrices, and its inverse. The sensors ask the mesh in its object space; a mesh
  /// without an entry is taken to sit at the identity.
  MMatrixArray terrainMatrices, terrainInverseMatrices;

  MObjectArray formationNodes, formationSpaces;
  std::vector<MFloatPointArray> formationTargets;  ///< per formation

  MObjectArray particleShapes, particleSpaces;
  std::vector<MVectorArray> particlePositions;  ///< per shape

  MObjectArray crossroadNodes;
  MFloatPointArray crossroadPositions;
  MMatrixArray crossroadInverseMatrices;
  MObjectArray crossroadSpaces;
  MIntArray crossroadIds;
  MFloatArray crossroadRadii;      ///< five per crossroad
  MIntArray crossroadSocketModes;  ///< two per crossroad
  MFloatArray crossroadSockets;    ///< five per crossroad
  MIntArray crossroadLightPhases;

  MMatrixArray boundInverseMatrices;
  MObjectArray boundSpaces;
  MIntArray boundTypes, boundIds;

  MFloatPointArray spotPositions;
  MObjectArray spotSpaces;
  MIntArray spotIds;

  MFloatVectorArray windDirections;
  MFloatArray windStrengths;
  MObjectArray windSpaces;

  MObjectArray fieldNodes, fluidNodes, fieldSpaces, fluidSpaces;

  MObjectArray zoneMeshes;
  MMatrixArray zoneMatrices, zoneInverseMatrices;
  MObjectArray zoneSpaces;
  MIntArray zoneIds;
  MFloatArray zoneRepelDistances;
  std::vector<MMeshIsectAccelParams> zoneAccelParams;
  std::vector<std::unique_ptr<MMeshIntersector>> zoneIntersectors;

  MStringArray aimTargetNames;
  MObjectArray aimTargetNodes;
  MMatrixArray aimTargetMatrices;

  MObjectArray geoSensorMeshes;
  MStringArray geoSensorNames;
  std::vector<MMeshIsectAccelParams> geoAccelParams;
  std::vector<std::unique_ptr<MMeshIntersector>> geoIntersectors;
  /// Per geometry-sensor mesh: its world matrix and inverse, as for the terrain meshes.
  MMatrixArray geoSensorMatrices, geoSensorInverseMatrices;

  MFloatPointArray bombPositions;
  MFloatArray bombValues;

  // ---- Locks of the parallel decision region, which creates and frees them ----
  std::unique_ptr<MMutexLock> spareLock;
  std::unique_ptr<MMutexLock> geometryLock;  ///< held by curve queries of the sensors

  /// One decision task's copy of a road or path curve, and the lock its queries hold.
  struct TaskCurve {
    MObject curve;
    std::unique_ptr<MMutexLock> lock;
  };
  /// Per road (path) curve, its copies for the tasks of the parallel decision pass; empty outside
  /// it (copyCurvesForTasks).
  std::vector<std::vector<TaskCurve>> roadTaskCurves, pathTaskCurves;
};

/// The context of the solver step under way (or of the brain feedback pass); valid for the whole
/// step that set it.
extern Mailbox<SimulationContext> currentSimulationContext;

}  // namespace throng
