#pragma once
/// The Arnold scene file of the current frame, written by HrdARPPExportCmd in every mode but 0
/// (HrdARPPExportCmd::writeSceneFile; the text is render/ArnoldSceneText.h):
///
/// 1. The visible agents: every HrdAgent of the depth-first DAG walk for which isMeshVisible holds;
///    an agent's number is its position in this list. None: the warning "Need place agents out.",
///    no file, success.
/// 2. The agent types and their skinned meshes (HrdARPPExportCmd::gatherSkinnedMeshes).
/// 3. `fetchedAgentNodes` holds the agent groups; the fetch is put into matrix form (channel code
///    12 on the first visible agent) until the end of the call, whichever way it ends.
/// 4. Motion blur (readArnoldBlur): two samples, the frame before the current one and the current
///    one, each evaluated by moving the host's current time (render/BlurTimeShift.h: a live crowd
///    is not stepped, a cached one shows each frame; the time comes back on every path).
/// 5. Per sample and visible agent: the original rig is matched to the agent (`_MatchMsg`, the fetch
///    in joint form around it); the agent's geometries are collectAgentGeometry of the first group
///    of its `tempTypeId` (an agent whose type names no group is left out, with a warning, once);
///    the pose comes from `_FetchMsg` in matrix form (formatPoseStrings; bones it leaves out are
///    written "*", with a warning once per agent); per geometry, at position
///    q, the shader is pickShadingGroup(mesh, agent number, `agSeed` or q); a geometry that is not
///    skinned gets no block; a skinned one's pose text gives each bone of the type its text when it
///    is one of the mesh's used bones, else "* "; its bounds are the mesh's object-space bounding
///    box after the match. Sample 0 adds the blocks; sample 1 finds each block by agent and
///    geometry index, appends its pose text and widens its bounds (a geometry sample 0 did not add
///    is left out).
/// 6. The file outputRoot + "/assStandin/assStandinRaw." + paddedFrameNumber(4, 0) + ".ass": the
///    blocks, then the lines of outputRoot + "/aiShader.ass" (none when it is missing); its path is
///    printed. A folder that is missing is created; a file that cannot be written is an error
///    naming it, and the command fails.

#include <maya/MDagPath.h>
#include <maya/MObject.h>

namespace throng {

/// Motion blur from the first "aiOptions" node that has "motion_blur_enable": on when it holds 1
/// (read as a 16-bit integer); the shutter is its "shutter_size" when on, else 1.
struct ArnoldBlur {
  bool on = false;
  float shutter = 1.0f;
};
ArnoldBlur readArnoldBlur();

/// The shading node for one geometry of one agent: the mesh's shading group (the first of its sets
/// restricted to renderable members), then among the shading engines of the group's downstream walk
/// (the group first) with the group appended once more, the one of number
/// trunc(seededRandomInRange(uint16(seed), float(variant + 12.782), 0, count - 0.1)). Null without
/// a shading group.
MObject pickShadingGroup(const MDagPath& mesh, int seed, int variant);

}  // namespace throng
