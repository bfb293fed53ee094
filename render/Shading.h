#pragma once
/// The shading of exported objects: one surface call, and one displacement call when the shading
/// group has a displacement node, per object and pass, through the RenderMan Interface.
///
/// Two translations of the same host materials, kept apart on purpose:
/// - scene objects (`emitMayaMaterial`, `emitBumpDisplacement`, `emitShaderInfo`) never send the
///   material's colour and always rename their texture files to ".tex";
/// - agents (`emitHostMaterialSurface`, `emitHostDisplacement`, `emitShaderNode`) send the
///   material's colour in styles 0 and 1 and pass every texture through `pickRandomTexture`, which
///   may swap it for a numbered variant chosen per agent; their styles 4 and 5 swap shaders
///   against the scene objects' variants 4 and 5.
/// Both read shader holder nodes through the one parser of render/ShaderInfo.h.
///
/// Parameters that RenderMan does not know by name are sent with inline declarations
/// ("uniform color diffusecolor"); the shader holders' parameters are declared with RiDeclare.
/// Main thread, inside the RenderMan context the caller opened.

#include "render/RenderSettings.h"

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MString.h>

#include <cstdint>

namespace throng {

/// What the pass shaders need of the render settings and camera.
struct ShadingSettings {
  int pass = kPassBeauty;  ///< a RenderPassCode
  float occlusionSamples = 16.0f;
  float cameraNear = 0.1f;
  float cameraFar = 10000.0f;
};

struct RenderCommandState;
/// The pass shaders' settings of a render's current pass: its occlusion samples and the render
/// camera's own near and far planes (render/RenderFrame.h).
ShadingSettings shadingSettingsOf(const RenderCommandState& state);

/// The translation variant (scene objects) or style (agents) of a pass: beauty 0, light 3,
/// ray-traced shadow 2, colour 1, agents' ray-traced shadow 4, terrain's ray-traced shadow 5;
/// -1 for the passes that use their own shaders.
int shadingVariantOfPass(int pass);

/// The shading calls of one object: none without a shading group or in the shadow-map pass; the
/// parent transform's `matte` (RiMatte and "matte") or `shaderHull` text, then the shadow,
/// occlusion and depth passes' own shaders, win over the material. `isAgent` chooses the agents'
/// translation with `seed` (the low 16 bits of the agent's id).
void emitObjectShading(const MDagPath& shape, bool isAgent, std::uint16_t seed, const ShadingSettings& settings);

/// The first set holding the shape's path whose members are restricted to renderable objects (a
/// shading group); null when there is none.
MObject firstShadingGroup(const MDagPath& shape);
/// The node connected to the shading group's "displacementShader" when exactly one is; else null.
MObject findDisplacementShader(const MObject& shadingGroup);

/// Scene objects: one RiSurface from an ordinary host material by variant (0 to 5).
void emitMayaMaterial(const MObject& material, int variant);
/// Scene objects: RiDisplacement "HrdBumpy" from a displacement node; nothing for a null node.
void emitBumpDisplacement(const MObject& displacementNode);
/// Scene objects: RiSurfaceV (mode 0) or RiDisplacementV (mode 2) of a shader holder's
/// description, with the parameters whose "rman_" attributes differ from their defaults; any
/// other mode declares them only.
void emitShaderInfo(const MObject& holder, int mode);

/// Agents: one RiSurface from a host material by style (0 to 5; none for another style).
void emitHostMaterialSurface(const MObject& material, std::uint16_t seed, int style);
/// Agents: RiDisplacement "HrdBumpy"; nothing for a null node.
void emitHostDisplacement(const MObject& node, std::uint16_t seed);
/// Agents: as emitShaderInfo, string parameters through pickRandomTexture; other modes send nothing.
void emitShaderNode(const MObject& holder, int mode, std::uint16_t seed);

/// Rewrites `path` in place: unchanged when no such file exists; else its resolved name, turned
/// into the variant "<prefix><n>.tex" when the scene's first HrdTexInfo records its sequence (n
/// drawn from the seed, the same for every frame), or renamed to ".tex" otherwise. `counter` is
/// shared by the textures of one shading call and set by the first sequence matched.
void pickRandomTexture(MString* path, std::uint16_t seed, int* counter, bool byAgent);

}  // namespace throng
