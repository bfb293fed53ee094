#pragma once
/// What a placement run knows about the agent types and how it makes one agent at one point.
/// The per-type values are read once per run into PlacementTypeTables; createPlacedAgent then fills
/// the creation template (core/AgentCreationTemplate.h), creates the agent's transform and HrdAgent
/// shape (neither written with the scene), writes the agent's attributes with its seeded draws,
/// parents it and sends `_InitPMsg`. The caller keeps the template armed around the creation.
///
/// Agent types: the agent types of core/SceneLookups.h. A placement point names its type by the
/// position of the type's group among all agent groups (`groupPosition`); agents and groups carry
/// the type number (their `tempTypeId`). Main thread only.

#include "core/SceneLookups.h"

#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MString.h>

#include <vector>

namespace throng {

/// One agent type's values for a placement run.
struct PlacementType {
  AgentTypeEntry entry;  ///< group, skeleton root, group position
  MObject boundHolder;   ///< the node of the original agent whose first child is the HrdBoundBox
  MPoint boundCorners[2];
  float diagonalXZ = 0.0f;  ///< the bound box's diagonal seen from above
  short colorId = 0;
  float visionX = 0.0f, visionY = 0.0f;
  short soundFreq = 0;
  float soundRange = 0.0f;
  float scaleMin = 1.0f, scaleMax = 1.0f;
  short startDelayRand = 0;
  float roadProbe = 0.0f;
  float smallestRRatio = 0.0f;
};

/// The per-type values of a run, in type-number order, and the settings node's values it uses.
struct PlacementTypeTables {
  std::vector<PlacementType> types;
  int placeAgentRange[2] = {0, 0};  ///< `placeAgent` elements 0 and 1 of the settings node
  /// The type number of the point type `groupPosition`; -1 when no type has that position.
  int typeOfGroupPosition(int groupPosition) const;
  /// True when every type has a bound box.
  bool everyTypeHasBounds() const;
};

/// Reads every agent type's values, its bound box (the first node of its original agent's
/// depth-first walk whose first child is an HrdBoundBox) with the corners (-0.5, -0.5, -0.5) and
/// (0.5, 0.5, 0.5) through the box node's local matrix, and the range of `placeAgent`.
PlacementTypeTables readPlacementTypeTables(const MObject& globalNode);
/// Writes each type's number into its group's `tempTypeId`.
void numberAgentGroups(const PlacementTypeTables& tables);

/// One point of a place node as the run hands it to createPlacedAgent.
struct PlacementPoint {
  int index = 0;         ///< j, the point's index within its place node (the seed of its draws)
  unsigned number = 0;   ///< n, the running agent number of the run (from 1)
  int type = 0;          ///< k, the type number
  float position[3] = {0, 0, 0};
  float rotation[3] = {0, 0, 0};  ///< radians
  bool muteDynamics = false;
  bool boundMode = false;
};
/// The place node's part of a point.
struct PlacementSource {
  bool boundMode = false;
  short placeId = 0;
  MMatrix placeMatrix;      ///< the place transform's local matrix
  bool perAgentParents = false;
  MObject parent;           ///< for this point; null: the agent stays at the world root
  /// The radii of the particle shape upstream of the place, one per particle (empty without one),
  /// and the place's `ptRadiusFactor`: above 0.01 an agent's scale is the factor times the radius
  /// of the particle with its point index.
  std::vector<double> particleRadii;
  float ptRadiusFactor = 0.0f;
};

/// Makes the agent of one point; answers its transform (null when the host refused to make it).
MObject createPlacedAgent(const PlacementTypeTables& tables, const PlacementSource& source, const PlacementPoint& point);

/// The agent's transform of a point: its position and XYZ rotation (radians) after the place
/// transform (and, for a per-agent parent, that parent's inverse world matrix). With a common
/// parent or none, the y rotation stays the point's own.
void placedAgentTransform(const PlacementSource& source, const MMatrix& parentWorld, const float position[3],
                          const float rotation[3], float outPosition[3], float outRotation[3]);

}  // namespace throng
