#pragma once
/// HrdGenFootMapCmd: writes the foot-print map of the current frame, one picture a call, to
/// `footMapPath` + "/" + `footMapName` + "." + the frame padded to 4 digits + ".tga" (settings of
/// the HrdGlobal node, read at every call; the path is used as stored).
///
/// The scene's conventions: an agent type's print is the file texture behind the shader of the
/// last mesh under the first node named with "FootMap_" in its agent group; the last mesh whose
/// name contains "HrdFootMap_" gives a print's world width; the last mesh whose name begins with
/// "HrdFootMapBase" is the plane the map covers (its square from -0.5 to 0.5 in x and z); the feet
/// are the agents' bones marked `genFootMap`, and the ground the HrdTerrain meshes. Earlier prints
/// fade from the previous frame's picture over `footMapLife` frames (world/FootMap.h).
///
/// A scene without the print or base mesh, a mesh of no width, a resolution below 1 and a picture
/// that cannot be written are errors: the command shows why and fails. Without the settings node
/// it shows the host's menu hint and does nothing. No flags, no result, not undoable.

#include "core/SetupCommand.h"

#include <maya/MArgList.h>
#include <maya/MObject.h>
#include <maya/MString.h>

namespace throng {

class HrdGenFootMapCmd : public SetupCommand {
 public:
  static void* creator();
  MStatus doIt(const MArgList& args) override;

  MString footMapPath;
  MString footMapName;
  short footMapLife = 0;
  short footMapRes = 1024;
  float heightThreshold = 2.0f;

 private:
  MStatus generateFootMap();
};

/// The world width of a plane mesh: |2 x xmin x sx|, xmin the smallest x of the mesh's bounding box
/// in its own space and sx the x scale of its world matrix. 0 for a node that is not a mesh.
double planeWorldWidth(const MObject& mesh);
/// planeWorldWidth / n.
double planeCellSize(const MObject& mesh, int n);

/// Writes `width` x `height` pixels of 4 bytes (red, green, blue, alpha), rows from the bottom,
/// unchanged through the host's picture as "tga".
MStatus writeFootMapImage(const MString& path, const unsigned char* pixels, unsigned int width, unsigned int height);

}  // namespace throng
