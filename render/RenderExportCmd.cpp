/*
 * Reads the command line into the command object's own fields, then lets the renderer number
 * choose one export function, which receives the whole command and takes the fields it needs. What
 * that function returns decides the command's status. The indexed-materials export at the end
 * hands its input over through the host's selection, so its steps must keep their order.
 */
#include "render/RenderExportCmd.h"

#include "render/CacheDrivenExport.h"
#include "render/CharCacheExport.h"
#include "render/ExportSteps.h"
#include "render/ExporterTexts.h"
#include "render/MentalRayExport.h"
#include "render/VRayExport.h"

#include <maya/MArgDatabase.h>
#include <maya/MSelectionList.h>

#include <new>

namespace throng {

void* HrdRenderExportCmd::creator() {
  return new (std::nothrow) HrdRenderExportCmd;
}

MSyntax HrdRenderExportCmd::newSyntax() {
  MSyntax syntax;
  syntax.addFlag("-r", "-renderer", MSyntax::kLong);
  syntax.addFlag("-fp", "-filePath", MSyntax::kString);
  syntax.addFlag("-fn", "-fileName", MSyntax::kString);
  syntax.addFlag("-idx", "-fileIndex", MSyntax::kLong);
  return syntax;
}

bool HrdRenderExportCmd::isUndoable() const {
  return false;
}

MStatus HrdRenderExportCmd::parseArguments(const MArgList& args) {
  MStatus status;
  // An argument the syntax does not know fails here, before any field has changed.
  MArgDatabase db(syntax(), args, &status);
  if (!status) return status;
  if (db.isFlagSet("-r")) db.getFlagArgument("-r", 0, renderer);
  if (db.isFlagSet("-fp")) db.getFlagArgument("-fp", 0, filePath);
  if (db.isFlagSet("-fn")) db.getFlagArgument("-fn", 0, fileName);
  if (db.isFlagSet("-idx")) db.getFlagArgument("-idx", 0, fileIndex);
  return MS::kSuccess;
}

MStatus HrdRenderExportCmd::doIt(const MArgList& args) {
  const MStatus parsed = parseArguments(args);
  if (!parsed) return parsed;
  bool done = true;
  switch (renderer) {
    case 0:
      // The second argument is all that separates 0 from 10: true stops after the materials, false
      // goes on to the agents.
      done = exportMentalRayFrame(*this, false);
      break;
    case 10:
      done = exportMentalRayFrame(*this, true);
      break;
    case 20:
      done = exportIndexedMaterials(*this);
      break;
    case 1:
      done = exportVRayFrame(*this);
      break;
    case 5:
      done = exportAlembicFromCache(*this);
      break;
    case 6:
      done = exportCharCacheByAgent(*this);
      break;
    case 7:
      done = exportCharCacheByFrame(*this);
      break;
    case 11:
      done = exportProxiesFromCache(*this);
      break;
    default:
      break;
  }
  return done ? MS::kSuccess : MS::kFailure;
}

bool exportIndexedMaterials(const HrdRenderExportCmd& command) {
  const GeometryGroupTable table = findAgentGeometryGroups();
  showGeometryGroups(table);
  const MObjectArray shadingGroups = collectGeometryShadingGroups(table);
  MSelectionList selection;
  // Merging with existing entries keeps a shading group shared by several meshes from being listed
  // twice.
  for (unsigned i = 0; i < shadingGroups.length(); ++i) selection.add(shadingGroups[i], true);
  // Must come before the export command runs, because the exporter takes the active selection.
  selectOnly(selection);
  const std::string path =
      indexedMaterialsPath(command.filePath.asChar(), command.fileName.asChar(), command.fileIndex);
  return runHostCommand(mentalRayMaterialsCommand(path));
}

}  // namespace throng
