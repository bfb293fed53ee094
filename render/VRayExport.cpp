/*
 * Exports the crowd in two passes over one agent list: the first poses each agent's rig, selects
 * its meshes and has the host write them, the second makes proxy nodes over those files. The
 * agent's list index ties the passes together, naming the file and picking its entries in the
 * per-agent vectors. A shader table gathered once at the start serves the material connections of
 * all proxies.
 */
#include "render/VRayExport.h"

#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/PlugValues.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "render/ExporterTexts.h"
#include "render/RenderExportCmd.h"

#include <maya/M3dView.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>

#include <memory>
#include <string>
#include <vector>

namespace throng {

namespace {

// The last "VRayMeshMaterial" of the scene named `name`; null when none.
MObject findProxyMaterial(const MString& name) {
  MObject found;
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    MFnDependencyNode fn(it.item());
    if (fn.typeName() == "VRayMeshMaterial" && fn.name() == name) found = it.item();
  }
  return found;
}

}  // namespace

bool createAgentProxyNode(int agent, const MDagPathArray& meshes, const MeshShaderTable& shaders,
                          const MString& filePath, const MString& fileName, MDGModifier* modifier) {
  MString made;
  if (!runHostCommand(vrayProxyNodeCommand(filePath.asChar(), fileName.asChar(), agent), &made)) return false;
  MObjectArray agentShaders;
  for (unsigned m = 0; m < meshes.length(); ++m) {
    const MObject shader = shaders.shaderOf(meshes[m].node());
    // A null shader starts out as listed, so it is not appended. Meshes shaded A, B, A and none
    // give the list A, B, which fills elements 0 and 1.
    bool listed = shader.isNull();
    for (unsigned s = 0; s < agentShaders.length() && !listed; ++s) listed = agentShaders[s] == shader;
    if (!listed) agentShaders.append(shader);
  }
  const MString node = made.length() > 0 ? made : MString(vrayProxyNodeName(agent).c_str());
  const MObject material = findProxyMaterial(node + "_vraymeshmtl");
  // Without the material there is nothing to connect to, yet the proxy command has succeeded, so
  // this counts as success.
  if (material.isNull()) return true;
  const MPlug slots = namedPlug(material, "shaders");
  for (unsigned s = 0; s < agentShaders.length(); ++s)
    modifier->connect(namedPlug(agentShaders[s], "outColor"), slots.elementByLogicalIndex(s));
  modifier->doIt();
  return true;
}

bool exportVRayFrame(const HrdRenderExportCmd& command) {
  const GeometryGroupTable table = findAgentGeometryGroups();
  const MeshShaderTable shaders = collectGeometryShaders(table);
  const std::vector<ExportAgent> agents = collectExportAgents();
  if (agents.empty()) {
    MGlobal::displayError("No agents in scene, please place them out firstly.");
    return false;
  }
  if (findGlobalNode().isNull()) return true;

  const int count = static_cast<int>(agents.size());
  std::vector<MDagPathArray> meshesOf(agents.size());
  std::vector<bool> written(agents.size(), false);
  {
    // The enclosing block ends this progress and the mailbox scope before the proxy stage opens a
    // progress of its own.
    ExportProgress progress(count, "Write VRMesh File:", "Writing vrmesh file...");
    MObjectArray originalAgents = collectOriginalAgents();
    MailboxScope<MObjectArray> groupsScope(fetchedAgentNodes, &originalAgents);
    for (int i = 0; i < count; ++i) {
      // The first agent is handled before a cancel is looked at, and a cancel answers true, not a
      // failure.
      if (i > 0 && progress.cancelled()) return true;
      progress.advance();
      MGlobal::clearSelectionList();
      const ExportAgent& agent = agents[static_cast<size_t>(i)];
      const MObject geometryGroup = table.groupOfType(agent.typeId);
      if (geometryGroup.isNull() || !agent.visible) continue;
      MDagPathArray paths, shapes;
      collectAgentMeshPaths(geometryGroup, agent.agentId, &paths, &shapes);
      if (paths.length() == 0) continue;
      meshesOf[static_cast<size_t>(i)] = shapes;
      selectPaths(paths);
      // Pulled before the host command, which exports the selected meshes in the pose the rig then
      // has. Agents of one type share that rig, so posing and writing cannot be split into
      // separate loops.
      pullPlug(agent.node, "_MatchMsg");
      if (!runHostCommand(vrayMeshCommand(command.filePath.asChar(), command.fileName.asChar(), i)))
        return false;
      written[static_cast<size_t>(i)] = true;
    }
  }
  if (command.fileIndex == 0) return true;

  const bool batch = M3dView::numberOf3dViews() == 0;
  std::unique_ptr<ExportProgress> progress;
  if (batch) {
    melPrint("Turn off progress feedback automatically.", true);
  } else {
    progress = std::make_unique<ExportProgress>(count, "Creating VRProxy:", "Create VRProxy...");
  }
  MDGModifier modifier;
  for (int i = 0; i < count; ++i) {
    // The pointer stays null in a batch host. The step is counted before the skip, so the progress
    // runs over all agents, the unwritten ones included.
    if (progress) progress->advance();
    if (!written[static_cast<size_t>(i)]) continue;
    if (!createAgentProxyNode(i, meshesOf[static_cast<size_t>(i)], shaders, command.filePath,
                              command.fileName, &modifier))
      return false;
  }
  return true;
}

}  // namespace throng
