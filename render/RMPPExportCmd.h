#pragma once
/// HrdRMPPExportCmd: writes, for every agent type, the text assets that the RenderMan procedurals
/// read when they skin an agent (render/AssetText.h for the tree and the skeleton and weight
/// texts): the skeleton file, and per render mesh j its weight file and its geometry file, the RIB
/// of the mesh's export object (render/RibObj.h) written through RiBegin with the file's name.
/// What it reads of the original agents is render/AgentAssets.h.
///
/// The asset root is the settings node's `outputFolder` as stored + "/ProcPrimAssets/"; an agent
/// type's folder is named after its group's `tempTypeId`. Before anything and before the skeletons
/// the original agents are put back into their rest pose ("HrdAgentMatchCmd -mm 0"). Each file's
/// path is printed before it is written; missing folders are created.
///
/// A group without a root joint gets no skeleton file; its weight files are written with every
/// influence dropped. A mesh that no skin cluster feeds gets no weight file. Influences that are
/// not bones of the type are dropped with a warning, vertices left without any weight keep a line
/// of their own with a warning per mesh, and two groups of the same `tempTypeId` are warned of (the
/// later one's files replace the earlier one's). Without the settings node or its `outputFolder`,
/// or when a file cannot be written, the command shows an error naming it and fails.
/// No flags, no result, not undoable. Main thread.

#include "core/SetupCommand.h"

#include <maya/MArgList.h>
#include <maya/MString.h>

#include <string>

namespace throng {

class HrdRMPPExportCmd : public SetupCommand {
 public:
  static void* creator();
  MStatus doIt(const MArgList& args) override;

  /// Sets `assetRoot`; false, with an error shown, without the settings node or its folder.
  bool resolveAssetRoot();
  /// Each false at the first file that cannot be written (the error is shown).
  bool writeAgentMainFiles();
  bool writeWeightFiles();
  bool writeGeometryFiles();

  MString assetRoot;  ///< ends in "/"

 private:
  void warnOfSharedTypeIds();
};

/// Writes `text` and a line end to `path` (replaced), creating its missing folders, after printing
/// the path. False, with the error "Cannot write the asset file " + path shown, when it fails.
bool writeAssetTextFile(const std::string& path, const std::string& text);

}  // namespace throng
