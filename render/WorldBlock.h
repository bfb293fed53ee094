#pragma once
/// The world block of one RenderMan frame: the pass's scene-wide attributes, the parameter names
/// the system's shaders and procedurals use, the lights of the pass and every exported object in
/// an attribute block of its own (identification, user attributes, transformation with its motion
/// samples, shading and geometry).
///
/// The export items are the frame's scene objects first (one per scene path), then the agents'
/// render meshes (one per agent geometry path). Lights are written in the beauty, shadow, light and
/// ray-traced shadow passes only; hidden items are left out entirely. In archive mode the world's
/// begin and end and the lights are left out. Main thread, inside the context the frame writer opened.

#include "render/RenderFrame.h"
#include "render/RibGeometryEntry.h"

#include <maya/MDagPath.h>

#include <string>
#include <vector>

namespace throng {

/// Writes the world block; true when it was written.
bool writeWorld(RenderCommandState* state, std::vector<RibGeometryEntry>& items,
                const std::vector<MDagPath>& scenePaths, int agentGeometryCount,
                const std::vector<MDagPath>& agentGeometryPaths, const std::string& imageName);

/// The 22 declarations of every frame, in order; "focus" and "outoffocus" only in the depth pass.
/// "transmission" is declared twice: its later declaration, "integer", holds.
void declareRibTokens(const RenderCommandState& state);

/// One object's identifier, user attributes (the agent's switches of `rmAttr`, the parent's
/// `HrdRMAttr` pairs), displacement bound, static transformation and shading interpolation.
void emitObjectAttributes(const RenderCommandState& state, const MDagPath& path, const RibGeometryEntry& item,
                          bool agent);

}  // namespace throng
