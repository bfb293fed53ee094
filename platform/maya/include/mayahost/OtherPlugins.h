#pragma once
/// Stand-ins for other plug-ins' exporters and node types, as far as scenes and exports use them:
/// the commands "Mayatomr" (mental ray export), "vrayCreateProxy" (V-Ray proxies) and "AbcExport"
/// (Alembic), and the node types "mentalrayGlobals" (`exportExactHierarchy`), "VRayMeshMaterial"
/// (multi `shaders`, which shaders' outColor feed) and "aiOptions" (`motion_blur_enable`,
/// `shutter_size`).
///
/// Every call of the three commands is kept as its MEL text, byte for byte (exporterCalls). Each
/// writes a text dump of what it exports instead of the real file:
///   <command> export
///   frame <time>
///   mesh <full path of the shape> <point count>
///   <x> <y> <z>            (world space, one line per point)
/// - Mayatomr -file F: the meshes of the active selection with -active (a transform stands for the
///   meshes below it), else every mesh; the current frame.
/// - vrayCreateProxy -dir D -fname F (-exportType, -previewFaces and -overwrite accepted): the
///   selected meshes into D/F; a file there needs -overwrite. With -animOn -startFrame A -endFrame
///   B it sets the time to every frame from A to B in turn (each a full time change with its
///   callbacks), dumps each, and puts the time back.
/// - vrayCreateProxy -node N -dir FILE -existing -createProxyNode: FILE must exist; makes the
///   transform N (by the clash rule) and its material, a "VRayMeshMaterial" named
///   "<N>_vraymeshmtl"; answers the transform's name.
/// - AbcExport -j "-frameRange A B [-uvWrite] [-step S] -root PATH ... -file F": the meshes below
///   each root, every frame from A to B (time changes as above, then the time is put back).
/// A file that cannot be written fails the command with an error naming it; nothing is logged as
/// done then, though the call itself is kept.

#include <string>
#include <vector>

namespace mhost {

/// The texts of the exporter calls since the last clear, in order.
std::vector<std::string> exporterCalls();
void clearExporterCalls();

}  // namespace mhost
