#pragma once
/// The objects of one RenderMan frame and tile: the scene's visible meshes, surfaces and lights
/// (found once per render), the agents whose tile range covers the tile, each agent's render
/// meshes (with the `geoWeight` rule for weighted variants), and the motion samples that give every
/// object its data.
///
/// Agents are posed for a sample by posing their type's original rig (`_MatchMsg`); the rig's
/// render meshes are then read as the agent's geometry, moved by the root joint under motion blur.
/// An agent whose `tid` names no agent group is left out with a warning. The visibility ranges of
/// `HrdGeoVisInfo` are read by the agent's position among all agents in the dependency-node walk,
/// the order the crowd solver writes them in, whatever the tile holds. Main thread only.

#include "render/RenderFrame.h"
#include "render/RibGeometryEntry.h"

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MObject.h>

#include <cstdint>
#include <string>
#include <vector>

namespace throng {

/// One agent of a tile.
struct AgentRenderRecord {
  MObject agent;
  MObject rootJoint;                  ///< the first joint below the type's original rig; null when none
  std::vector<MDagPath> geometryPaths;  ///< the agent's render meshes, in selection order
  std::vector<int> geometryIndices;   ///< per mesh, its position among the geometry node's meshes (-1: none)
  std::int16_t typeId = 0;            ///< the agent's `tid`
  std::int32_t agentId = 0;           ///< the agent's `agid`
  int scenePosition = -1;             ///< the agent's position among all agents (dependency-node order)
};

/// The scene's visible meshes, NURBS surfaces and lights in a depth-first walk (nodes whose name
/// holds "_dummyShape_" after its first character are passed over), and the lights among them with
/// `useDepthMapShadows` on.
void collectSceneRenderables(std::vector<MDagPath>* scenePaths, std::vector<MDagPath>* shadowLights);

/// The visible agents whose tile range (`renderScheme`: first and last column, first and last row)
/// holds the tile; every visible agent with `rmAttr`[5] on. Depth-first order.
std::vector<MObject> collectTileAgents(const RenderSettings& settings, int tileX, int tileY);

/// One record per agent, in order, and the tile's agent geometry paths; returns their number. An
/// agent whose type names no agent group is removed from `agents` with a warning.
int buildAgentRenderRecords(std::vector<MObject>* agents, std::vector<AgentRenderRecord>* records,
                            std::vector<MDagPath>* allGeometryPaths);

/// The agent's render meshes from its group's "Geometry_" child (nothing without it or without the
/// group's "OriginalAgent_" rig), appended to the record and to `allGeometryPaths`.
void selectAgentGeometry(const MObject& agentGroup, int agentId, AgentRenderRecord* record,
                         std::vector<MDagPath>* allGeometryPaths);

/// The meshes one part of the geometry node gives the agent: as the mesh drive's choice, except
/// that a variant group whose first variant has `geoWeight` is chosen by the variants' weights.
void pickGeometryVariant(const MDagPath& part, MDagPathArray* meshes, int agentId, int partIndex);

/// The variant of weights w_k for a draw t in [0, sum): the first k with c(k-1) <= t <= c(k), c the
/// cumulative sums (c(-1) = 0); 0 when none.
int weightedGeometryVariant(const std::vector<std::int16_t>& weights, float t);

/// One mesh's pose text: each bone's text when the bone moves the mesh (is in `usedBones`), else
/// "* "; every bone "* " without a list.
std::string meshPoseText(const std::vector<std::string>& boneTexts, const std::vector<int>* usedBones);

/// One motion sample of every object: scene objects as they stand, agent geometry posed through
/// the original rigs, then the camera. Sample 1 is taken one film frame later when a blur is on
/// (or, without either, the camera's own motion blur); the time is put back before returning.
/// `items` holds the scene items followed by the agent items.
void sampleFrameObjects(RenderCommandState* state, int sampleIndex, const std::vector<MDagPath>& scenePaths,
                        const std::vector<MObject>& agents, const std::vector<AgentRenderRecord>& records,
                        std::vector<RibGeometryEntry>* items, bool build);

}  // namespace throng
