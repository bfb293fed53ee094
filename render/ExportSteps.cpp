/*
 * Supplies the scene lookups and host calls that an export is built from. Geometry groups are
 * found once per original agent and kept in a table, from which the meshes, shading groups and
 * surface shaders are gathered by walking below each group. The remaining pieces describe the
 * agents, drive the selection and the progress window, and record visibility and selection so that
 * they can be put back. An ExportSceneMemo takes the selection when it is constructed, so it has
 * to exist before the export selects anything, and visibility has to be remembered before it is
 * changed.
 */
#include "render/ExportSteps.h"

#include "cache/RenderMeshes.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MProgressWindow.h>

namespace throng {

namespace {

// The nodes of the depth-first walk from `root` (the root first), each given to `visit`; the walk
// stops when `visit` answers true.
template <typename Visit>
void walkBelow(const MObject& root, Visit visit) {
  // A null root must be turned away here, since there would be nothing to anchor the walk to.
  MItDag it;
  if (root.isNull() || !it.reset(root, MItDag::kDepthFirst)) return;
  for (; !it.isDone(); it.next()) {
    if (visit(it.currentItem())) return;
  }
}

// Every mesh below each geometry group with its shading group (null when it has none).
template <typename Visit>
void forEachGeometryMesh(const GeometryGroupTable& table, Visit visit) {
  for (unsigned g = 0; g < table.groups.length(); ++g) {
    walkBelow(table.groups[g], [&](const MObject& node) {
      // Answering false keeps the walk going, so meshes at every depth are visited.
      if (node.hasFn(MFn::kMesh)) visit(node, findShadingGroups(node));
      return false;
    });
  }
}

}  // namespace

MObject GeometryGroupTable::groupOfType(short typeId) const {
  // Groups and type ids are parallel arrays, so the index is held within both; the first match
  // wins and an unknown type gives a null object.
  for (size_t i = 0; i < typeIds.size() && i < groups.length(); ++i) {
    if (typeIds[i] == typeId) return groups[static_cast<unsigned>(i)];
  }
  return MObject();
}

GeometryGroupTable findAgentGeometryGroups() {
  GeometryGroupTable table;
  const MObjectArray types = collectOriginalAgents();
  for (unsigned t = 0; t < types.length(); ++t) {
    MObject found;
    walkBelow(types[t], [&](const MObject& node) {
      // indexW answers -1 when the text is absent, so a match anywhere in the name counts,
      // including the root's own name. The first match in depth-first order ends the walk.
      if (MFnDependencyNode(node).name().indexW("Geometry_") < 0) return false;
      found = node;
      return true;
    });
    // A type without a geometry group adds to neither array, which keeps the two aligned. If the
    // second of three types has none, index 1 belongs to the third type.
    if (found.isNull()) continue;
    table.groups.append(found);
    table.typeIds.push_back(plugShort(types[t], "tempTypeId"));
  }
  return table;
}

void showGeometryGroups(const GeometryGroupTable& table) {
  for (unsigned g = 0; g < table.groups.length(); ++g) showHierarchy(table.groups[g]);
}

// Shading groups are appended once per mesh without removing duplicates: two meshes sharing one
// group give two entries.
MObjectArray collectGeometryShadingGroups(const GeometryGroupTable& table) {
  MObjectArray groups;
  forEachGeometryMesh(table, [&](const MObject&, const MObject& shadingGroup) {
    if (!shadingGroup.isNull()) groups.append(shadingGroup);
  });
  return groups;
}

MObject MeshShaderTable::shaderOf(const MObject& mesh) const {
  for (unsigned i = 0; i < meshes.length() && i < shaders.length(); ++i) {
    if (meshes[i] == mesh) return shaders[i];
  }
  return MObject();
}

MeshShaderTable collectGeometryShaders(const GeometryGroupTable& table) {
  MeshShaderTable shaders;
  forEachGeometryMesh(table, [&](const MObject& mesh, const MObject& shadingGroup) {
    const MObject shader = shadingGroup.isNull() ? MObject() : findSurfaceShader(shadingGroup);
    // Meshes without a surface shader are left out of both arrays, so equal indices always pair a
    // mesh with its shader, and shaderOf answers null for the ones left out.
    if (shader.isNull()) return;
    shaders.meshes.append(mesh);
    shaders.shaders.append(shader);
  });
  return shaders;
}

void collectAgentMeshPaths(const MObject& geometryGroup, int agentId, MDagPathArray* paths,
                           MDagPathArray* shapes) {
  MDagPath group;
  // Without a path to the group, both output arrays stay as the caller passed them.
  if (geometryGroup.isNull() || !MDagPath::getAPathTo(geometryGroup, group)) return;
  MDagPathArray meshes;
  collectGeometryMeshes(group, agentId, &meshes);
  for (unsigned i = 0; i < meshes.length(); ++i) {
    MDagPath transform(meshes[i]);
    // Popping a copy turns the shape's path into its transform's path while the original stays
    // available for the shapes array.
    transform.pop();
    paths->append(transform);
    // The shapes array is optional. When given, it grows in step with the transforms, and both are
    // appended to, not cleared.
    if (shapes) shapes->append(meshes[i]);
  }
}

ExportAgent exportAgentOf(const MObject& node) {
  ExportAgent agent;
  agent.node = node;
  agent.typeId = plugShort(node, "tempTypeId");
  agent.agentId = plugInt(node, "agentId");
  const MObject parent = parentOf(node);
  // Visibility is read from the agent's parent only, not from higher ancestors. An agent without a
  // parent counts as visible.
  agent.visible = parent.isNull() || plugBool(parent, "visibility", true);
  return agent;
}

std::vector<ExportAgent> collectExportAgents() {
  std::vector<ExportAgent> agents;
  // The iterator has no type filter, so every dependency node is visited and the type id alone
  // picks the agents.
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    if (hasTypeId(it.item(), kHrdAgentTypeId)) agents.push_back(exportAgentOf(it.item()));
  }
  return agents;
}

bool runHostCommand(const std::string& text) {
  // The returned status converts to true on success. The two flags turn off command echo and undo
  // recording.
  return MGlobal::executeCommand(text.c_str(), false, false);
}

bool runHostCommand(const std::string& text, MString* result) {
  return MGlobal::executeCommand(text.c_str(), *result, false, false);
}

void selectOnly(const MSelectionList& list) {
  MGlobal::setActiveSelectionList(list, MGlobal::kReplaceList);
}

void selectPaths(const MDagPathArray& paths) {
  MSelectionList list;
  for (unsigned i = 0; i < paths.length(); ++i) list.add(paths[i]);
  selectOnly(list);
}

ExportProgress::ExportProgress(int count, const char* title, const char* status) {
  // The progress window is shared by the whole host, so it has to be reserved first. When that
  // fails, held_ stays false and the other methods do nothing to the window.
  held_ = MProgressWindow::reserve();
  if (!held_) {
    MGlobal::displayError("Progress window already in use.");
    return;
  }
  MProgressWindow::setProgressRange(0, count);
  MProgressWindow::setTitle(title);
  MProgressWindow::setInterruptable(true);
  MProgressWindow::setProgress(0);
  MProgressWindow::setProgressStatus(status);
  MProgressWindow::startProgress();
}

ExportProgress::~ExportProgress() {
  end();
}

bool ExportProgress::cancelled() {
  // A run without the window can never be cancelled through it.
  if (!held_ || !MProgressWindow::isCancelled()) return false;
  MGlobal::displayInfo("Progress interrupted!");
  return true;
}

void ExportProgress::advance() {
  if (held_) MProgressWindow::advanceProgress(1);
}

void ExportProgress::setStatus(const MString& status) {
  if (held_) MProgressWindow::setProgressStatus(status);
}

void ExportProgress::end() {
  if (held_) MProgressWindow::endProgress();
  // Clearing the flag lets end be called early without the destructor ending the window again, by
  // which time it might belong to someone else.
  held_ = false;
}

ExportSceneMemo::ExportSceneMemo() {
  MGlobal::getActiveSelectionList(selection_);
}

// Ancestors are recorded along with everything below each group, because a hidden parent hides the
// group whatever its own setting. Groups under a common parent record that parent more than once.
void ExportSceneMemo::rememberVisibility(const GeometryGroupTable& table) {
  auto keep = [&](const MObject& node) {
    nodes_.append(node);
    visible_.push_back(plugBool(node, "visibility", true));
  };
  for (unsigned g = 0; g < table.groups.length(); ++g) {
    walkBelow(table.groups[g], [&](const MObject& node) {
      keep(node);
      return false;
    });
    MObjectArray ancestors;
    collectAncestors(table.groups[g], &ancestors);
    for (unsigned a = 0; a < ancestors.length(); ++a) {
      // The world root is no ordinary transform to show or hide, so it is passed over.
      if (!ancestors[a].hasFn(MFn::kWorld)) keep(ancestors[a]);
    }
  }
}

void ExportSceneMemo::restore() const {
  // Runs backwards so that, for a node recorded several times, the earliest value is applied last
  // and wins. If a node was recorded visible and later hidden, it ends visible. The index is
  // tested before it is decremented, which keeps the unsigned count from wrapping when nothing was
  // recorded.
  for (unsigned i = nodes_.length(); i-- > 0;) {
    MPlug plug = namedPlug(nodes_[i], "visibility");
    if (!plug.isNull()) plug.setValue(static_cast<bool>(visible_[i]));
  }
  selectOnly(selection_);
}

}  // namespace throng
