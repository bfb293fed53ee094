#pragma once
/// The mental ray export of HrdRenderExportCmd (renderers 0 and 10): the crowd of the current
/// frame handed to the host's mental ray exporter ("Mayatomr"), which exports the active selection.
///
/// 1. The materials: every geometry group is shown (render/ExportSteps.h), the shading groups of
///    its meshes and the scene's shading engines whose name holds "_hrdsg_" after its first
///    character are selected, and the exporter writes folder/name/mat<name>.mi. Renderer 10 stops
///    here.
/// 2. Every mental ray globals node's `exportExactHierarchy` is turned off. Agent i (its place in
///    the scene's agent list) is exported with the agent types' geometry under the namespace
///    "agent" + i (renamed from "temptemp", then from agent i-1's): its type's original rig is
///    posed like the agent (`_MatchMsg`), the meshes it renders are selected, with random textures
///    (`boolMaster`[2]) the first HrdTexInfo's `agentID` is set to i and "HrdRandomMRTexture()" runs,
///    and the exporter writes miFrameDump/geo<name>.<i>.<frame>.mi, which is appended to the frame
///    geometry file geo<name>.<frame>.mi. Hidden agents (parent transform hidden), agents of a type
///    without geometry group and agents without meshes are skipped and keep their index. The frame
///    is the current frame, at least four digits.
/// 3. "temptemp" is named back, the rigs are put back into their rest pose ("HrdAgentMatchCmd -mm
///    0"), the assembly miProxy/proxy<name>.<frame>.mi is written (render/ExporterTexts.h; its root
///    box holds the exported agents' boxes, all eight corners of each through the agent's world
///    matrix) and the original agent groups' visibility is put back. The geometry stays visible.
///
/// Progress "Write MI File:" over the agents; a cancel before agent i (i > 0) ends the export with
/// agents 0 to i-1, as a finished export would.
///
/// Failures show an error and answer false: nothing selected for the materials or no agents;
/// a namespace rename that fails (the namespace is named "temptemp" again where it can be); an
/// exporter call that fails; a file of the command's own that cannot be written. On each of them
/// the namespace, the selection and the visibility that the export changed are put back (and the
/// rigs into their rest pose once posing began). The folders are not created.

namespace throng {

class HrdRenderExportCmd;

/// Renderer 0 (`materialsOnly` false) or 10 (true). False when the export failed.
bool exportMentalRayFrame(const HrdRenderExportCmd& command, bool materialsOnly);

}  // namespace throng
