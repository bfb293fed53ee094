/*
 * Renders the current frame for each configured pass and image tile, either into a RIB file or
 * straight to the renderer. doIt refreshes the scene data, reads the settings into the shared
 * `state`, and gathers the scene's objects and shadow lights once; agents are gathered anew for
 * each tile. writeRenderFrame then opens a RenderMan context, writes options, samples the objects,
 * and writes the frame and its world. Because `state` carries the pass, settings and samples
 * between these steps, their order matters. A failed tile is noted and the others still run.
 */
#include "render/RenderCmd.h"

#include "render/ARPPExportCmd.h"
#include "render/WorldBlock.h"

#include <maya/MAnimControl.h>
#include <maya/MGlobal.h>
#include <maya/MString.h>
#include <maya/MTime.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <ri.h>

namespace throng {
namespace {

// Ends the RenderMan context it opened, whatever way the frame is left.
class RenderContextScope {
 public:
  RenderContextScope() = default;
  ~RenderContextScope() {
    // Closing depends on open_, so a frame that fails before RiBegin does not call RiEnd without a
    // context.
    if (open_) RiEnd();
  }
  RenderContextScope(const RenderContextScope&) = delete;
  RenderContextScope& operator=(const RenderContextScope&) = delete;
  void begin(const char* name) {
    RiBegin(const_cast<RtToken>(name));
    open_ = true;
  }

 private:
  bool open_ = false;
};

// Makes the folder of a RIB file and checks that the file can be written.
bool renderFileWritable(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  // The test leaves an empty file, replacing any earlier one of that name.
  std::FILE* probe = std::fopen(path.c_str(), "w");
  return probe != nullptr && std::fclose(probe) == 0;
}

std::string renderTileLabel(int pass, int x, int y) {
  return "pass " + std::to_string(pass) + " tile (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

}  // namespace

void* HrdRenderCmd::creator() { return new HrdRenderCmd(); }

// Writes one frame in a context of its own. Any return or exception ends that context through the
// scope object, and exceptions are turned into kFailed here, so doIt can go on with the next tile.
RenderFrameResult HrdRenderCmd::writeRenderFrame(int frame, const ImageFileNames& images, const std::string& ribName,
                                                 const std::vector<AgentRenderRecord>& records, int agentGeometryCount,
                                                 const std::vector<MDagPath>& agentGeometryPaths,
                                                 const std::vector<MObject>& agents, const MDagPath* light,
                                                 int lightIndex) {
  const RenderSettings& s = state.settings;
  // One entry per scene path plus one per agent geometry; sampling fills the entries and
  // writeWorld reads them.
  std::vector<RibGeometryEntry> items(scenePaths.size() + static_cast<std::size_t>(agentGeometryCount));
  // Reset for each frame, since the result below is read from this flag and would otherwise
  // reflect the previous frame.
  state.frameBegun = false;
  RenderContextScope context;
  // Shadow maps, frame-buffer renders and runs without renderMode skip the RIB file and use a
  // context with a null name.
  const bool intoFile = state.currentPass != kPassShadowMap && !s.frameBuffer && s.renderMode;
  if (intoFile) {
    if (!renderFileWritable(ribName)) {
      MGlobal::displayError(("Cannot write the RIB file " + ribName).c_str());
      return RenderFrameResult::kFailed;
    }
    // RIB output options have to be set before RiBegin, because they govern how the file is
    // opened.
    if (s.compressRib) {
      RtString gzip = const_cast<RtString>("gzip");
      RiOption(const_cast<RtToken>("rib"), "compression", &gzip, RI_NULL);
    }
    context.begin(ribName.c_str());
  } else {
    context.begin(nullptr);
  }
  try {
    if (!writeImageOptions(state, light)) return RenderFrameResult::kFailed;
    if (state.currentPass == kPassShadowMap) {
      // A shadow pass takes sample 0 only; the other passes fill samples 0 and 1 in the same
      // entries.
      sampleFrameObjects(&state, 0, scenePaths, agents, records, &items, true);
    } else {
      sampleFrameObjects(&state, 0, scenePaths, agents, records, &items, s.motionBlur || s.deformBlur);
      sampleFrameObjects(&state, 1, scenePaths, agents, records, &items, true);
    }
    if (!beginFrame(&state, frame, images.main, images.format, light, lightIndex)) return RenderFrameResult::kFailed;
    if (writeWorld(&state, items, scenePaths, agentGeometryCount, agentGeometryPaths, images.main)) {
      if (state.cameraMotion) {
        // The later camera sample becomes the earlier one for what follows, and slot 1 loses its
        // name.
        state.samples[0] = state.samples[1];
        state.samples[1].name = MString();
      }
      if (state.frameBegun) RiFrameEnd();
    }
  } catch (const MString& message) {
    std::cerr << message.asChar() << std::endl;
    return RenderFrameResult::kFailed;
  } catch (...) {
    std::cerr << "RIB Export: Unknown exception thrown\n" << std::endl;
    return RenderFrameResult::kFailed;
  }
  // kNoFrame means that no frame was begun though nothing failed; doIt does not count it as a
  // failure.
  return state.frameBegun ? RenderFrameResult::kWritten : RenderFrameResult::kNoFrame;
}

MStatus HrdRenderCmd::doIt(const MArgList&) {
  MGlobal::executeCommand("HrdDispatchRenderCmd;");
  // Run before any frame, so that the texture sequences are up to date when the agents' shading
  // reads them.
  MGlobal::executeCommand("HrdParseRandTexCmd;");
  readRenderSettings(&state);
  RenderSettings& s = state.settings;
  if (s.passes.empty()) return MS::kSuccess;
  if (state.cameraNode.isNull()) {
    MGlobal::displayError("HrdRenderCmd: the render camera was not found; nothing is rendered.");
    return MS::kFailure;
  }
  // Request fields are separated by blanks: a folder such as "/my out" would be read as two fields
  // and shift all that follow.
  if (s.procPrim && s.outputFolder.find(' ') != std::string::npos) {
    MGlobal::displayError(("HrdRenderCmd: the output folder \"" + s.outputFolder +
                           "\" holds a blank, which procedural requests cannot carry; nothing is rendered.")
                              .c_str());
    return MS::kFailure;
  }
  // Cleared first, so that without procedurals nothing from an earlier run remains.
  state.skinnedMeshes.clear();
  state.usedBones.clear();
  if (s.procPrim) {
    HrdARPPExportCmd gatherer;
    gatherer.gatherSkinnedMeshes(collectArnoldAgentTypes());
    for (unsigned int i = 0; i < gatherer.skinnedMeshes.length(); ++i)
      state.skinnedMeshes.push_back(gatherer.skinnedMeshes[i]);
    if (gatherer.usedBones) state.usedBones = *gatherer.usedBones;
  }
  // The frame buffer shows one whole image, so the tile loops run once.
  if (s.frameBuffer) s.splitX = s.splitY = 1;
  const int frame = static_cast<int>(MAnimControl::currentTime().value());
  scenePaths.clear();
  shadowLights.clear();
  collectSceneRenderables(&scenePaths, &shadowLights);

  std::vector<std::string> failed;
  // Iterates over a copy, so the loop does not depend on the settings' own list staying unchanged.
  for (const int pass : std::vector<int>(s.passes)) {
    state.currentPass = pass;
    publishCurrentPass(state);
    for (int x = 0; x < s.splitX; ++x) {
      for (int y = 0; y < s.splitY; ++y) {
        std::vector<MObject> agents = collectTileAgents(s, x, y);
        std::vector<AgentRenderRecord> records;
        std::vector<MDagPath> agentGeometryPaths;
        const int agentGeometryCount = buildAgentRenderRecords(&agents, &records, &agentGeometryPaths);
        const ImageFileNames images = currentImageFileNames(&state, frame, x, y);
        const std::string ribName = currentRibFileName(state, frame, x, y);
        bool ok = true;
        if (pass != kPassShadowMap) {
          ok = writeRenderFrame(frame, images, ribName, records, agentGeometryCount, agentGeometryPaths, agents,
                                nullptr, 0) != RenderFrameResult::kFailed;
        } else {
          const bool procPrim = s.procPrim;
          // Switched off for shadow maps through the shared settings, and put back after the last
          // light so that later tiles and passes see the user's choice.
          s.procPrim = false;
          for (std::size_t i = 0; i < shadowLights.size(); ++i) {
            // The call stands before "&& ok" so that each light is still rendered after another
            // failed; the other way round, the first failure would skip the rest.
            ok = writeRenderFrame(frame, images, ribName, records, agentGeometryCount, agentGeometryPaths, agents,
                                  &shadowLights[i], static_cast<int>(i)) != RenderFrameResult::kFailed &&
                 ok;
          }
          s.procPrim = procPrim;
        }
        if (!ok) failed.push_back(renderTileLabel(pass, x, y));
      }
    }
  }
  if (failed.empty()) return MS::kSuccess;
  // Lists all failed tiles in one error, for example "pass 1 tile (0, 2)", instead of stopping at
  // the first.
  std::string text = "HrdRenderCmd: these frames failed:";
  for (std::size_t i = 0; i < failed.size(); ++i) text += (i ? ", " : " ") + failed[i];
  MGlobal::displayError(text.c_str());
  return MS::kFailure;
}

}  // namespace throng
