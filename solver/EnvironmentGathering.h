#pragma once
// Environment gathering: at every solver step the environment that agents sense is copied out of
// the scene into the step's SimulationContext, so that the sensors, which run in the parallel
// decision tasks, read plain lists instead of scene nodes. Each gatherer takes one node of its kind
// and appends what the sensors need to the context's lists for that kind (entry i of every list of
// a kind describes the i-th node gathered, in the scene's node order); a node without its geometry
// adds nothing to any list of its kind, so the lists stay parallel. Then four preparations build
// what depends on a whole list: the terrain and zone intersectors, the formation targets and the
// particle positions, each once per step.
//
// "Space" is a node's nearest enclosing HrdSpace (findEnclosingSpace), null when there is none.
// Angles read in degrees are converted with 0.01745. Main thread only: the gatherers read
// attributes and pull messages (`_GetDataMsg`, `_FetchDataMsg`, `_GetBombInfo`).

#include "agent/SimulationContext.h"

#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MStringArray.h>

namespace throng {

/// The curve behind `outCurve` with the inverse local matrix of its transform (as for paths);
/// `flowVis`, `roadVis` (1 or 0), `flowWidth`, `flowOrient` (radians), `flowEdge`, `roadWidth`,
/// `roadID`; the curve's space.
void gatherRoad(SimulationContext* context, const MObject& road);
/// The curve behind `inCurve`; `flowWidth`, `flowOrient` (radians), `flowEdge`, `roadID`; the
/// inverse local matrix of the curve's transform; the curve's space.
void gatherPath(SimulationContext* context, const MObject& path);
/// The mesh behind `terrain` and its space.
void gatherTerrain(SimulationContext* context, const MObject& terrain);
/// `boundID`, `boundType`, the inverse local matrix of the bound's transform, its space.
void gatherBound(SimulationContext* context, const MObject& bound);
/// `spotID`, the translation of the spot's transform, its space.
void gatherSpot(SimulationContext* context, const MObject& spot);
/// The strength at the current time (windStrength of `windMag`, `windNoise`, `windFreq`), the z
/// axis of the wind's transform (with its scale), its space.
void gatherWind(SimulationContext* context, const MObject& wind);
/// The mesh behind `zoneGeo`; `zoneID` (read as a float, truncated); the local matrix of the
/// mesh's transform and its inverse; that transform's space; `autoRepelDistance`.
void gatherZone(SimulationContext* context, const MObject& zone);
/// A host field, a host fluid, an HrdFormation: the node and its space.
void gatherField(SimulationContext* context, const MObject& field);
void gatherFluid(SimulationContext* context, const MObject& fluid);
void gatherFormation(SimulationContext* context, const MObject& formation);
/// A particle shape that feeds an HrdPlace downstream: the shape and its space.
void gatherParticleShape(SimulationContext* context, const MObject& particles);
/// The node, its transform's translation, its space, its transform's inverse local matrix,
/// `trafficID`, and crossroadGatherValues at the current time (rings, layout, angles, light).
void gatherCrossroad(SimulationContext* context, const MObject& crossroad);
/// The emitter's live bombs (`_GetBombInfo` into `emitterDoubleArray`): position (w = 1) and
/// radius of each complete group of four numbers.
void gatherRBDEmitter(SimulationContext* context, const MObject& emitter);

/// For each name in order, every mesh shape of the scene whose partial path name equals it: the
/// name, the mesh and its world matrix. A name that matches no mesh adds nothing.
void loadAimTargets(SimulationContext* context, const MStringArray& names);

/// One accelerator setting (the host's automatic uniform grid) and one closest-point intersector
/// (in the mesh's object space) per terrain mesh, with the mesh's world matrix and its inverse, by
/// which the sensors carry agents into that space; nothing without terrain meshes.
void prepareTerrainIntersectors(SimulationContext* context);
/// The same for the zone meshes.
void prepareZoneIntersectors(SimulationContext* context);
/// Once per context: the world-space target points of each formation (`_GetDataMsg`, then
/// `_FetchDataMsg` through `formationPoints`).
void fetchFormationTargets(SimulationContext* context);
/// Once per context: the particle positions of each gathered particle shape.
void readParticlePositions(SimulationContext* context);

/// What the step's environment walk found besides the context's lists.
struct EnvironmentWalk {
  bool zoneRepel = false;        ///< some gathered zone has `autoRepelDistance` above 0.1
  MObjectArray geoVisInfoNodes;  ///< the HrdGeoVisInfo nodes, in node order
};

/// The step's environment walk over `nodes` (the scene's dependency nodes in node order): each
/// node goes to the first gatherer of its kind (road, path, terrain, bound, spot unless its
/// `feelMode` is 2, wind, zone, host field, host fluid, formation, crossroad, geometry
/// visibility, particle shape, rigid-body emitter); then the four preparations run.
EnvironmentWalk gatherEnvironment(SimulationContext* context, const MObjectArray& nodes);

}  // namespace throng
