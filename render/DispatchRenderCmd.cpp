/*
 * Projects each agent's bounding sphere onto the camera's film and stores the resulting tile range
 * on the agent. The settings are read once into the command's members, and the per-agent methods
 * then work from those members without changing them. readDispatchSettings must therefore succeed
 * before a range is computed.
 */
#include "render/DispatchRenderCmd.h"

#include "core/NodeMatrices.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"

#include <maya/MFnCamera.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>

#include <string>

namespace throng {

void* HrdDispatchRenderCmd::creator() { return new HrdDispatchRenderCmd(); }

MStatus HrdDispatchRenderCmd::doIt(const MArgList&) {
  // Missing settings end the command with success, so a calling script is not stopped; only the
  // warning tells.
  if (!readDispatchSettings()) return MS::kSuccess;
  for (const MObject& agent : collectAgents()) writeAgentTileRange(agent, cameraPath);
  return MS::kSuccess;
}

bool HrdDispatchRenderCmd::readDispatchSettings() {
  const MObject global = findGlobalNode();
  if (global.isNull()) {
    MGlobal::displayWarning("HrdDispatchRenderCmd: no HrdGlobal node, no tile ranges written.");
    return false;
  }
  splitX = usableSplitCount(plugShort(global, "splitX"));
  splitY = usableSplitCount(plugShort(global, "splitY"));
  filter = plugFloat(global, "filter");
  const MString name = namedPlug(global, "camera").asString();
  MObject camera;
  for (MItDependencyNodes it(MFn::kCamera); !it.isDone(); it.next()) {
    // The loop runs on after a match, so a later camera of the same name replaces an earlier one.
    if (MFnDependencyNode(it.item()).name() == name) camera = it.item();
  }
  if (camera.isNull() || !MDagPath::getAPathTo(camera, cameraPath)) {
    MGlobal::displayWarning("HrdDispatchRenderCmd: camera \"" + name + "\" not found, no tile ranges written.");
    return false;
  }
  // The inverse of the camera's world matrix takes world points into camera space, where the
  // camera looks down negative z.
  cameraInverse = cameraPath.inclusiveMatrixInverse();
  return true;
}

TileRange HrdDispatchRenderCmd::agentTileRange(const MObject& agent, const MDagPath& camera) const {
  // Decided before the bounding sphere is read, so the sphere has no influence on such an agent.
  if (plugBool(agent, "bDynamic")) return wholeTileGrid(splitX, splitY);
  double centre[3];
  float radius = 0.0f;
  boundingSphereOf(agent, centre, &radius);
  // The camera stands still while the command runs: its own camera's matrix is read once.
  const MMatrix toCamera = camera == cameraPath ? cameraInverse : camera.inclusiveMatrixInverse();
  // Points are row vectors, hence the matrix on the right. For an unrotated, unscaled camera at z
  // 10 and a centre at z -40, p.z is -50 and the film size is taken at distance 50.
  const MPoint p = MPoint(centre[0], centre[1], centre[2]) * toCamera;
  double width = 0.0, height = 0.0, hOffset = 0.0, vOffset = 0.0;
  // At or behind the camera plane the film has no size to project onto: the whole grid.
  if (-p.z <= 0.0 || !MFnCamera(camera).getFilmFrustum(-p.z, width, height, hOffset, vOffset))
    return wholeTileGrid(splitX, splitY);
  // Width and height are those of the view at the depth of the sphere's centre, so they share
  // units with p.x, p.y and the radius.
  return sphereTileRange(static_cast<float>(width), static_cast<float>(height), static_cast<float>(p.x),
                         static_cast<float>(p.y), radius, filter, splitX, splitY);
}

void HrdDispatchRenderCmd::writeAgentTileRange(const MObject& agent, const MDagPath& camera) const {
  const TileRange range = agentTileRange(agent, camera);
  const short values[4] = {range.firstColumn, range.lastColumn, range.firstRow, range.lastRow};
  MPlug scheme = namedPlug(agent, "renderScheme");
  // An agent without the attribute is skipped and the others still get their ranges.
  if (scheme.isNull()) return;
  // The order of the values is what gives each element its meaning: a range of columns 1 to 3 and
  // rows 0 to 2 is stored as 1, 3, 0, 2.
  for (unsigned i = 0; i < 4; ++i) scheme.elementByLogicalIndex(i).setShort(values[i]);
}

std::vector<MObject> collectAgents() {
  std::vector<MObject> agents;
  for (MItDependencyNodes it(MFn::kDependencyNode); !it.isDone(); it.next()) {
    if (hasTypeId(it.item(), kHrdAgentTypeId)) agents.push_back(it.item());
  }
  return agents;
}

}  // namespace throng
