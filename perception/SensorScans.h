#pragma once
// The cheap questions a solver step asks the scene before it gathers and evaluates anything:
// whether any decision listens to sound (only then are neighbour lists built), whether the agents
// spread over heights (3-D instead of ground-plane neighbour search), which meshes the geometry
// sensors name and which objects the aim outputs name, and whether the decisions must be compiled
// again on the next step. Then the named geometry meshes are loaded with their intersection
// accelerators. Main thread, before the decision pass.
//
// Each scan reads at most the first 33 leading active inputs (or outputs) of a decision node.

#include <maya/MObjectArray.h>
#include <maya/MStringArray.h>

namespace throng {

struct SimulationContext;

/// The number of inputs and outputs of a decision node that the scans read.
constexpr unsigned int kScannedDecisionElements = 33;

/// True when some decision node of the scene that is not a default decision has, among its
/// leading active inputs, one whose text holds "sound".
bool scanSoundInputs();
/// The same over the scene's HrdDecision nodes as a caller already found them (in the scene's
/// node order), for a caller that walks the scene once for many kinds of node.
bool scanSoundInputs(const MObjectArray& decisions);

/// True when some agent stands higher or lower than agent 0 by more than 1.4 times agent 0's
/// sound range; false without agents.
bool needs3DNeighbourSearch(const SimulationContext& context);

/// Appends to `geoNames` the mesh names of the "geo." inputs (the text after ":") and to `aimNames`
/// the targets of the ":aim" outputs (the text after "->") of every decision that is not a
/// default decision, each name once, in scene and element order. Answers the recompile flag: true
/// when some decision node, default decisions included, has something connected upstream of it
/// (the node itself does not count).
bool collectGeoAndAimTargets(MStringArray* geoNames, MStringArray* aimNames);
/// The same over the scene's HrdDecision nodes as a caller already found them.
bool collectGeoAndAimTargets(const MObjectArray& decisions, MStringArray* geoNames, MStringArray* aimNames);

/// For each name, every mesh shape of the scene whose partial path name equals it goes into the
/// context's geometry-sensor tables: the mesh, the name, its world matrix and inverse, accelerator
/// parameters and a closest-point intersector in the mesh's object space. A name that matches no
/// mesh adds nothing.
void loadGeoSensorMeshes(SimulationContext* context, const MStringArray& geoNames);

}  // namespace throng
