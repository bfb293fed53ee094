#pragma once
/// The V-Ray export of HrdRenderExportCmd (renderer 1): the crowd of the current frame handed to
/// the host's V-Ray proxy command ("vrayCreateProxy"), which exports the active selection.
///
/// For every visible agent (parent transform visible) of a type with a geometry group and with
/// meshes (render/ExportSteps.h), in the scene's agent order: its type's original rig is posed
/// like the agent (`_MatchMsg`), the meshes it renders are selected and the proxy command writes
/// folder/<name>.<i>.vrmesh, i being the agent's place in the list (skipped agents keep theirs).
/// The geometry is not shown and the rigs stay in the last agent's pose.
///
/// With a `fileIndex` other than 0, a proxy node "VRProxyAgent" + i is then made over each mesh
/// file written in this run (createAgentProxyNode), under the progress "Creating VRProxy:"; a
/// batch host (no 3-D view) prints "Turn off progress feedback automatically." and runs without
/// the window.
///
/// Failures show an error and answer false: no agents ("No agents in scene, please place them
/// out firstly."); a proxy command that fails (the export stops there; files written stay). No
/// settings node stops the export silently; a cancel during the mesh files ends it without proxy
/// nodes.

#include "render/ExportSteps.h"

#include <maya/MDGModifier.h>
#include <maya/MDagPathArray.h>
#include <maya/MString.h>

namespace throng {

class HrdRenderExportCmd;

/// Renderer 1. False when the export failed.
bool exportVRayFrame(const HrdRenderExportCmd& command);

/// Makes agent i's proxy node over its mesh file folder/<name>.<i>.vrmesh and connects the
/// distinct surface shaders of the agent's meshes (in mesh order; meshes without one in `shaders`
/// add nothing) to elements 0, 1, 2 ... of "shaders" of the proxy's "VRayMeshMaterial", the one
/// named after the node the command made ("VRProxyAgent" + i + "_vraymeshmtl" when it names none;
/// the last such node of the scene). The connections are made through `modifier`. False when the
/// proxy command fails.
bool createAgentProxyNode(int agent, const MDagPathArray& meshes, const MeshShaderTable& shaders,
                          const MString& filePath, const MString& fileName, MDGModifier* modifier);

}  // namespace throng
