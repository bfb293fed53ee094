#pragma once
/// The steps that HrdRenderExportCmd's exports share (render/RenderExportCmd.h): each agent type's
/// geometry group, the meshes an agent renders, the shading of the geometry, the agent list, the
/// host commands, the progress window, and the scene state an export changes and puts back when
/// it fails. Main thread only: the exports pull agents' messages and run host commands.

#include <maya/MDagPathArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MSelectionList.h>
#include <maya/MString.h>

#include <string>
#include <vector>

namespace throng {

/// Per agent type (in the order of collectOriginalAgents) its geometry group: the first node of
/// the depth-first walk from the type's group, the group itself first, whose name holds
/// "Geometry_". A type without one has no entry.
struct GeometryGroupTable {
  MObjectArray groups;
  std::vector<short> typeIds;  ///< the type groups' `tempTypeId`
  /// The geometry group of an agent type (the first entry of that id); null when none.
  MObject groupOfType(short typeId) const;
};
GeometryGroupTable findAgentGeometryGroups();

/// Turns "visibility" on for every node below each geometry group and for all their ancestors.
void showGeometryGroups(const GeometryGroupTable& table);

/// The shading groups of every mesh below the geometry groups (intermediate meshes included), in
/// walk order; a group shared by several meshes is listed as often as it is met.
MObjectArray collectGeometryShadingGroups(const GeometryGroupTable& table);

/// Every geometry mesh whose shading group has one surface shader, with that shader.
struct MeshShaderTable {
  MObjectArray meshes;
  MObjectArray shaders;
  /// The shader of the first entry of `mesh`; null when it has none.
  MObject shaderOf(const MObject& mesh) const;
};
MeshShaderTable collectGeometryShaders(const GeometryGroupTable& table);

/// Appends the transforms above the meshes that the agent renders from its type's geometry group
/// (cache/RenderMeshes.h), in mesh order, and the mesh shapes themselves to `shapes` when given.
void collectAgentMeshPaths(const MObject& geometryGroup, int agentId, MDagPathArray* paths,
                           MDagPathArray* shapes = nullptr);

/// One agent of an export: the HrdAgent node, its type and id, and whether its parent transform is
/// visible.
struct ExportAgent {
  MObject node;
  short typeId = 0;
  int agentId = 0;
  bool visible = true;
};
/// The scene's HrdAgent nodes in the scene's order; agent i of an export is entry i.
std::vector<ExportAgent> collectExportAgents();
/// The same for given agent nodes.
ExportAgent exportAgentOf(const MObject& agent);

/// Runs MEL without echo or undo; the host's status.
bool runHostCommand(const std::string& text);
bool runHostCommand(const std::string& text, MString* result);

/// The active selection replaced by the list.
void selectOnly(const MSelectionList& list);
void selectPaths(const MDagPathArray& paths);

/// The progress window of an export over `count` agents. When another user holds it, the error
/// "Progress window already in use." is shown and the export runs without it.
class ExportProgress {
 public:
  ExportProgress(int count, const char* title, const char* status);
  ~ExportProgress();
  ExportProgress(const ExportProgress&) = delete;
  ExportProgress& operator=(const ExportProgress&) = delete;

  /// Whether the user cancelled; when so, shows the information "Progress interrupted!".
  bool cancelled();
  void advance();
  void end();
  /// Whether the window is this export's (false when it was in use).
  bool held() const { return held_; }
  void setStatus(const MString& status);

 private:
  bool held_ = false;
};

/// What an export changes of the scene and puts back when it fails: the active selection and the
/// visibility of the nodes it shows.
class ExportSceneMemo {
 public:
  ExportSceneMemo();
  /// Remembers the "visibility" of every node that showGeometryGroups will turn on.
  void rememberVisibility(const GeometryGroupTable& table);
  /// Puts the selection and the remembered visibility back.
  void restore() const;

 private:
  MSelectionList selection_;
  MObjectArray nodes_;
  std::vector<bool> visible_;
};

}  // namespace throng
