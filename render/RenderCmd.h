#pragma once
/// HrdRenderCmd: renders the crowd scene at the current frame through the RenderMan Interface, or
/// writes it as RIB files (gzip-compressed with `compressRib`), one RenderMan context per enabled
/// pass and screen tile, and in the shadow-map pass per shadow-casting light and tile (always in
/// process). Each context holds the image options, the frame with its camera and one world block
/// with the scene's visible objects and lights and the agents whose tile range covers the tile.
///
/// It first runs "HrdDispatchRenderCmd;" and "HrdParseRandTexCmd;". Without the settings node
/// nothing is rendered. Without the render camera, or with procedurals on and a blank in the output
/// folder (the procedural requests split at blanks), it shows an error and renders nothing. A frame
/// given up (an ill-defined NURBS surface, a RIB file that cannot be written) is reported; the other
/// tiles and passes are still rendered, and the command then fails naming every failed pass and
/// tile. The RenderMan context is closed and the frame's items freed on every path. No flags, no
/// result, not undoable. Main thread only.

#include "core/SetupCommand.h"
#include "render/RenderFrame.h"
#include "render/TileObjects.h"

#include <maya/MArgList.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>

#include <string>
#include <vector>

namespace throng {

/// What one RenderMan context came to.
enum class RenderFrameResult {
  kWritten,  ///< a frame was begun and ended
  kNoFrame,  ///< archive mode: the context holds no frame
  kFailed,   ///< given up: an exception, or its RIB file could not be written
};

class HrdRenderCmd : public SetupCommand {
 public:
  static void* creator();
  MStatus doIt(const MArgList& args) override;

  /// Runs one RenderMan context for the current pass and tile. `light`: the shadow-casting light
  /// of the shadow-map pass, else null.
  RenderFrameResult writeRenderFrame(int frame, const ImageFileNames& images, const std::string& ribName,
                                     const std::vector<AgentRenderRecord>& records, int agentGeometryCount,
                                     const std::vector<MDagPath>& agentGeometryPaths,
                                     const std::vector<MObject>& agents, const MDagPath* light, int lightIndex);

  RenderCommandState state;
  std::vector<MDagPath> scenePaths;
  std::vector<MDagPath> shadowLights;
};

}  // namespace throng
