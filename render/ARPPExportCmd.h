#pragma once
/// HrdARPPExportCmd: hands a crowd to the Arnold renderer. Flag "-em"/"-exportMode" (long integer
/// kept as a 16-bit value; 0 without the flag).
///
/// - Mode 0 writes the asset files of every agent type (render/ArnoldAssetFiles.h) below
///   outARFd + "/" + outARNm + "/ProcPrimAssets/", taken from the original agents put back into
///   their rest pose ("HrdAgentMatchCmd -mm 0"): the skeleton of each type with a root joint, a
///   geometry file of every render mesh and a weight file beside each (an unskinned mesh's says
///   that no vertex is weighted, so the procedural reads every geometry with its weights).
/// - Any other mode writes the scene file of the current frame (render/ArnoldSceneFile.h).
///
/// What is read of the agent types is render/AgentAssets.h: the groups of collectOriginalAgents,
/// named by their `tempTypeId`, their bone lists, geometry lists and skin weights (weights below
/// 0.00001 are no influence). Paths are used as stored (no "${" expansion). Missing folders are
/// created. The command fails with an error without the settings node or its `outARFd`, and when
/// a file cannot be written (the error names it); otherwise it succeeds, also when there is
/// nothing to write. No result, not undoable. Main thread.

#include "core/SetupCommand.h"

#include <maya/MArgList.h>
#include <maya/MDagPathArray.h>
#include <maya/MObjectArray.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <memory>
#include <string>
#include <vector>

namespace throng {

/// One agent type of the scene model: its group, its number and its bone and geometry lists.
struct ArnoldAgentType {
  MObject group;
  int type = 0;              ///< `tempTypeId`
  MObjectArray bones;        ///< the bone list
  MStringArray boneLines;    ///< the bone tree's lines (blanks for depth, then the name)
  MDagPathArray geometries;  ///< the geometry list
};

/// The agent types in collectOriginalAgents order.
std::vector<ArnoldAgentType> collectArnoldAgentTypes();

class HrdARPPExportCmd : public SetupCommand {
 public:
  static void* creator();
  static MSyntax newSyntax();
  MStatus doIt(const MArgList& args) override;

  /// Reads -em into `exportMode`.
  MStatus parseArgs(const MArgList& args);
  /// `outputRoot` and `procFolder` from the settings node; false, with an error shown, without the
  /// node or its `outARFd`.
  bool readExportSettings();
  /// Fills `skinnedMeshes` (with their types and geometry indices) and, once per command object,
  /// `usedBones`: per skinned mesh the bone indices it is weighted to, in order of first
  /// appearance.
  void gatherSkinnedMeshes(const std::vector<ArnoldAgentType>& types);

  /// The mode-0 writers, each false at the first file that cannot be written (error shown).
  bool writeAgentMain();
  bool writeSkinWeights();
  bool writeGeometryFiles();
  /// The scene file of the current frame (render/ArnoldSceneFile.h).
  bool writeSceneFile();

  MString outputRoot;  ///< outARFd + "/" + outARNm (+ "/ProcPrimAssets/" in mode 0)
  MString procFolder;  ///< arProc
  short exportMode = 0;
  MDagPathArray skinnedMeshes;
  std::vector<int> skinnedTypes;       ///< the position of each skinned mesh's type in the type list
  std::vector<int> skinnedGeometries;  ///< each skinned mesh's geometry index
  std::unique_ptr<std::vector<std::vector<int>>> usedBones;
};

/// Writes `bytes` to `path` (replaced), creating its missing folders. False, with the error
/// "Cannot write the file " + path shown, when it fails.
bool writeArnoldExportFile(const std::string& path, const std::string& bytes);

}  // namespace throng
