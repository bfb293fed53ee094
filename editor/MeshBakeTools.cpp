// The mesh workflow's two tools: a mesh baked over the playback range into an HrdBakeGeo node
// (case 4), and the meshes below the mesh-drive groups made to follow the scene's time (case 26).

#include "editor/SimpleCommand.h"

#include "cache/BakeGeoNode.h"
#include "core/SceneGuard.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"

#include <maya/MAnimControl.h>
#include <maya/MDGModifier.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

#include <cstdint>

namespace throng {

const char* const kBakeNoMeshError = "Please select a mesh to bake.";
const char* const kNoMeshDriveGroupStatement = "raise Exception('From Plugin: duplicate not correct')";

namespace {

// The last time-to-unit conversion node met downstream of the time node.
MObject lastTimeConversion(MObject time) {
  // Later hits overwrite earlier ones, so the answer depends on the walk order; it stays null when
  // no conversion lies downstream.
  MObject last;
  MStatus status;
  MItDependencyGraph it(time, MFn::kTimeToUnitConversion, MItDependencyGraph::kDownstream,
                        MItDependencyGraph::kDepthFirst, MItDependencyGraph::kNodeLevel, &status);
  if (!status) return last;
  for (; !it.isDone(); it.next())
    if (it.currentItem().hasFn(MFn::kTimeToUnitConversion)) last = it.currentItem();
  return last;
}

}  // namespace

MString bakeSelectedMesh() {
  const MObject meshNode = firstSelectedMeshShape();
  if (meshNode.isNull()) {
    MGlobal::displayError(kBakeNoMeshError);
    return MString();
  }
  MFnMesh mesh(meshNode);
  MStatus status;
  MFnDependencyNode bake;
  const MObject node = bake.create(HrdBakeGeo::kTypeId, &status);
  if (!status || node.isNull()) return MString();

  const MTime::Unit unit = MTime::uiUnit();
  const int start = static_cast<int>(MAnimControl::minTime().as(unit));
  const int end = static_cast<int>(MAnimControl::maxTime().as(unit));
  // Both ends of the range are baked: 1 to 24 gives 24 frames.
  const int16_t frames = static_cast<int16_t>(end - start + 1);
  const MPlug root = bake.findPlug("geoDataRoot", false);
  for (int i = 0; i < frames; ++i) {
    // The mesh is evaluated at the current time, so the time has to move before the points are
    // read.
    MAnimControl::setCurrentTime(MTime(static_cast<double>(start + i), unit));
    MFloatPointArray points;
    mesh.getPoints(points, MSpace::kObject);
    // The point count is known only after the first read, so both sizes are written here, once.
    if (i == 0) {
      bake.findPlug("length", false).setValue(static_cast<short>(frames));
      bake.findPlug("nbPoints", false).setValue(static_cast<int>(points.length()));
    }
    // Element i holds the frame i steps after the range's start, with its coordinates laid flat:
    // point 2 fills elements 6, 7 and 8.
    MPlug values = root.elementByLogicalIndex(static_cast<unsigned int>(i)).child(0);
    for (unsigned int j = 0; j < points.length(); ++j) {
      values.elementByLogicalIndex(3 * j).setValue(points[j].x);
      values.elementByLogicalIndex(3 * j + 1).setValue(points[j].y);
      values.elementByLogicalIndex(3 * j + 2).setValue(points[j].z);
    }
  }
  return bake.name();
}

// Gathers the groups by name, finds or makes one time conversion node, then connects that node's
// output to the meshes below the groups.
void registerUpdater() {
  MObjectArray groups;
  for (MItDag it(MItDag::kDepthFirst); !it.isDone(); it.next()) {
    const MObject node = it.currentItem();
    const MString name = MFnDependencyNode(node).name();
    // substring includes both ends, so 0 to 6 is seven characters; the length test first keeps
    // shorter names out of it.
    if (name.length() >= 7 && name.substring(0, 6) == kMeshDriveGroupPrefix) groups.append(node);
  }
  if (groups.length() == 0) {
    MGlobal::executePythonCommand(kNoMeshDriveGroupStatement, false, false);
    return;
  }
  MItDependencyNodes times(MFn::kTime);
  if (times.isDone()) return;
  MObject time = times.thisNode();
  MFnDependencyNode timeFn(time);

  MObject conversion = lastTimeConversion(time);
  if (conversion.isNull()) {
    // Connecting a time output to an attribute that is not a time makes the host insert a
    // conversion node. The first group's displayHandle serves as that target, and the second walk
    // then finds the new node.
    MDGModifier modifier;
    modifier.connect(timeFn.findPlug("outTime", false),
                     MFnDependencyNode(groups[0]).findPlug("displayHandle", false));
    modifier.doIt();
    conversion = lastTimeConversion(time);
  }
  if (conversion.isNull()) return;
  const MPlug output = MFnDependencyNode(conversion).findPlug("output", false);

  const unsigned int n = groups.length();
  // Progress is printed once per d groups, and the minimum of 1 keeps the modulo below from
  // dividing by zero. With 20 groups d is 2 and the lines run from 0% to 90%.
  const unsigned int d = n / 10 == 0 ? 1 : n / 10;
  int counter = 0;
  for (unsigned int i = 0; i < n; ++i) {
    if (i % d == 0) {
      melPrint("Register Updater: ", false);
      melPrint(MString() + counter, false);
      melPrint("%", true);
      counter += 10;
    }
    // One modifier per group collects the connections, and doIt makes them together after the
    // walk.
    MDGModifier modifier;
    MItDag walk;
    walk.reset(groups[i], MItDag::kDepthFirst, MFn::kInvalid);
    for (; !walk.isDone(); walk.next()) {
      const MObject node = walk.currentItem();
      if (!node.hasFn(MFn::kMesh)) continue;
      // An incoming connection on castsShadows makes the shape depend on time, since the
      // conversion's output changes with it.
      modifier.connect(output, MFnDependencyNode(node).findPlug("castsShadows", false));
    }
    modifier.doIt();
  }
}

}  // namespace throng
