#pragma once
/// HrdRenderExportCmd: hands the crowd to the renderers other than RenderMan and Arnold through
/// other plug-ins' exporters, which export the host's active selection.
///
/// Flags (each takes one argument; a flag not given keeps its default):
///   -r   / -renderer   integer, 0   which export runs (below)
///   -fp  / -filePath   string       output folder, used exactly as given ("${" is not expanded)
///   -fn  / -fileName   string       base name of the files (and of the mental ray instance group)
///   -idx / -fileIndex  integer, 0   renderer 20: the number in the materials file's name;
///                                   renderer 1: any value but 0 also makes the proxy nodes
/// Renderers: 0 the mental ray materials and the current frame's agents as an assembly, 10 the
/// materials only (render/MentalRayExport.h); 20 the materials into "mat" + name + index + ".mi"
/// (below); 1 the V-Ray mesh files of the current frame (render/VRayExport.h); 6 and 7 the
/// character cache files by agent and by frame (render/CharCacheExport.h; they read no other
/// flag); 11 and 5 the animated V-Ray mesh files and the Alembic files driven from the agent
/// cache (render/CacheDrivenExport.h). Any other value does nothing and succeeds.
///
/// Renderer 20 shows every geometry group (render/ExportSteps.h), selects the shading groups of
/// the geometry meshes (each once) and runs the mental ray materials export into
/// folder/name/mat<name><index>.mi; the geometry stays visible.
///
/// No result. The command fails when the export shows an error (an exporter's own, or one of the
/// command's files that cannot be written); otherwise it succeeds, also when there was nothing to
/// export. Not undoable. Main thread.

#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

namespace throng {

class HrdRenderExportCmd : public MPxCommand {
 public:
  static constexpr const char* kName = "HrdRenderExportCmd";
  static void* creator();
  static MSyntax newSyntax();
  MStatus doIt(const MArgList& args) override;
  bool isUndoable() const override;

  /// Reads the four flags into the values below.
  MStatus parseArguments(const MArgList& args);

  int renderer = 0;
  MString filePath;
  MString fileName;
  int fileIndex = 0;
};

/// Renderer 20. False when the exporter failed.
bool exportIndexedMaterials(const HrdRenderExportCmd& command);

}  // namespace throng
