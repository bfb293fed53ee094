#pragma once
/// HrdDispatchRenderCmd: for every agent of the scene, the range of render tiles it covers as the
/// render camera sees it, stored in the agent's `renderScheme` (first column, last column, first
/// row, last row). The render runs it before each invocation; the interface scripts may run it too.
///
/// The grid (`splitX` x `splitY`, counts below 1 counting as 1), the margin `filter` and the camera
/// (the last camera shape named `camera`) come from the settings node. Without the settings node
/// or the camera it warns and writes nothing. An agent with `bDynamic` on, and one at or behind the
/// camera plane, gets the whole grid. Main thread only.

#include "core/SetupCommand.h"
#include "render/TileRange.h"

#include <maya/MArgList.h>
#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>

#include <vector>

namespace throng {

class HrdDispatchRenderCmd : public SetupCommand {
 public:
  static void* creator();
  MStatus doIt(const MArgList& args) override;

  /// Reads the grid, the margin and the camera; false (with a warning) without the settings node
  /// or the camera.
  bool readDispatchSettings();
  /// Computes and stores one agent's range.
  void writeAgentTileRange(const MObject& agent, const MDagPath& camera) const;
  /// The range `writeAgentTileRange` stores.
  TileRange agentTileRange(const MObject& agent, const MDagPath& camera) const;

  int splitX = 1, splitY = 1;
  float filter = 0.0f;
  MDagPath cameraPath;
  MMatrix cameraInverse;  ///< the inverse of cameraPath's world matrix, read with it
};

/// Every agent node, in the order of the dependency-node walk.
std::vector<MObject> collectAgents();

}  // namespace throng
