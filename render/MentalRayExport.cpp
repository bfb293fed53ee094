/*
 * Exports one frame in two passes that both work through the active selection: first the
 * materials, then the agents one by one. AgentFrameExport moves a single geometry namespace from
 * agent to agent, joins the exporter's fragments into the frame file, and gathers the object names
 * and the box from which the assembly is written last. The namespace and the poses of the shared
 * rigs are scene state, so they are put back before the function returns, also after a failed
 * agent.
 */
#include "render/MentalRayExport.h"

#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeMatrices.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "core/TextHelpers.h"
#include "render/ExportSteps.h"
#include "render/ExporterTexts.h"
#include "render/RenderExportCmd.h"
#include "render/ShaderNodes.h"

#include <maya/MBoundingBox.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace throng {

namespace {

const char* const kNothingToExportError =
    "1. Place your agent before rendering; 2. No geometry need export; 3. Try to assign new shader";

// Shading engines whose name holds "_hrdsg_" after its first character, in the scene's order.
void selectExtraShadingEngines(MSelectionList* selection) {
  for (MItDependencyNodes it(MFn::kShadingEngine); !it.isDone(); it.next()) {
    // indexW gives -1 for no match and 0 for a match at the start, so the test rejects both;
    // "ab_hrdsg_1" gives 2 and passes.
    if (MFnDependencyNode(it.item()).name().indexW("_hrdsg_") > 0) selection->add(it.item(), true);
  }
}

// The agents, in the scene's order, and every mental ray globals node's exportExactHierarchy off.
std::vector<ExportAgent> collectAgentsAndGlobals() {
  // One walk over all nodes serves both jobs. An agent's place in this vector is its index in the
  // namespace, the file name and the texture `agentID`, so the order must not change afterwards.
  std::vector<ExportAgent> agents;
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    const MObject node = it.item();
    if (hasTypeId(node, kHrdAgentTypeId)) {
      agents.push_back(exportAgentOf(node));
    } else if (MFnDependencyNode(node).typeName() == "mentalrayGlobals") {
      namedPlug(node, "exportExactHierarchy").setValue(false);
    }
  }
  return agents;
}

// The agent's object-space box, all eight corners through its world matrix, into `box`.
void expandByAgentBox(const MObject& agent, AssemblyBox* box) {
  const MBoundingBox bounds = MFnDagNode(agent).boundingBox();
  MMatrix world;
  worldMatrixOf(agent, &world);
  const MPoint lo = bounds.min(), hi = bounds.max();
  // The bits of c pick the corner: c = 5 takes hi.x, lo.y and hi.z. Sending only lo and hi through
  // the matrix would make the box too small once the agent is rotated.
  for (int c = 0; c < 8; ++c) {
    const MPoint corner = MPoint((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z) * world;
    const double point[3] = {corner.x, corner.y, corner.z};
    box->expand(point);
  }
}

void showFileError(const std::string& path) {
  MGlobal::displayError(("Cannot write the mental ray file " + path).c_str());
}

// The agents of one frame exported under their namespaces. The namespace "temptemp" is renamed
// along the agents and named back at the end, on every path out.
class AgentFrameExport {
 public:
  // Keeps a reference to `table`, which must outlive this object. The frame number is read once
  // here, so the fragments, the frame file and the assembly carry the same one.
  AgentFrameExport(const std::string& folder, const std::string& name, const GeometryGroupTable& table)
      : folder_(folder), name_(name), table_(table), frame_(paddedFrameNumber(4, 0).asChar()) {}

  const std::string& frame() const { return frame_; }
  const std::vector<std::string>& objects() const { return objects_; }
  const AssemblyBox& box() const { return box_; }

  // False, with the error shown and the namespace named back, when the export failed.
  bool run(const std::vector<ExportAgent>& agents) {
    const std::string framePath = frameGeometryPath(folder_, name_, frame_);
    // Opened before the first rename, so a path that cannot be written ends the export with the
    // namespace untouched.
    std::ofstream frameFile(framePath, std::ios::binary | std::ios::trunc);
    if (!frameFile) {
      showFileError(framePath);
      return false;
    }
    const MObject global = findGlobalNode();
    const bool randomTextures = !global.isNull() && plugElementBool(global, "boolMaster", 2);
    const MObject textureInfo = firstNodeOfType(HrdTexInfo::kTypeIdValue, MFn::kInvalid);

    ExportProgress progress(static_cast<int>(agents.size()), "Write MI File:", "Writing mi file...");
    MObjectArray originalAgents = collectOriginalAgents();
    // Stays posted for the whole loop; originalAgents is declared first so that it outlives the
    // scope.
    MailboxScope<MObjectArray> groupsScope(fetchedAgentNodes, &originalAgents);
    const int count = static_cast<int>(agents.size());
    for (int i = 0; i < count; ++i) {
      // Comes before the skips below, so the chain of names has no gap: with agent 2 hidden, agent
      // 3 still finds the namespace as "agent2".
      if (!renameNamespace(i == 0 ? kGeometryNamespace : agentNamespace(i - 1), agentNamespace(i)))
        return false;
      // A cancel counts as success when the namespace can be named back, so the caller still
      // writes the assembly for the agents done so far.
      if (i > 0 && progress.cancelled()) return nameBack();
      progress.advance();
      MGlobal::clearSelectionList();
      const ExportAgent& agent = agents[static_cast<size_t>(i)];
      if (!agent.visible) continue;
      const MObject geometryGroup = table_.groupOfType(agent.typeId);
      if (geometryGroup.isNull()) continue;
      MDagPathArray paths;
      collectAgentMeshPaths(geometryGroup, agent.agentId, &paths);
      if (paths.length() == 0) continue;
      // Names are taken while the namespace is this agent's; after the next rename the same paths
      // would give another agent's names.
      for (unsigned k = 0; k < paths.length(); ++k)
        objects_.emplace_back(paths[k].partialPathName().asChar());
      // The pose must be in place before the exporter runs, because agents of one type share the
      // same rig.
      pullPlug(agent.node, "_MatchMsg");
      expandByAgentBox(agent.node, &box_);
      selectPaths(paths);
      if (randomTextures) {
        // The index is set before the script runs; without a texture info node the script still
        // runs.
        if (!textureInfo.isNull()) namedPlug(textureInfo, "agentID").setValue(i);
        MGlobal::executePythonCommand("HrdRandomMRTexture()", false, false);
      }
      const std::string agentPath = agentGeometryPath(folder_, name_, i, frame_);
      if (!runHostCommand(mentalRayAgentCommand(agentPath))) {
        nameBack();
        return false;
      }
      // Binary on both sides, so the fragment's bytes are joined unchanged.
      std::ifstream agentFile(agentPath, std::ios::binary);
      frameFile << agentFile.rdbuf();
      frameFile.clear();  // an empty file sets failbit without harming the stream
    }
    if (!nameBack()) return false;
    // Closing flushes the last buffered bytes, so the test after it also catches a write that
    // fails only then.
    frameFile.close();
    if (!frameFile) {
      showFileError(framePath);
      return false;
    }
    return true;
  }

 private:
  bool renameNamespace(const std::string& from, const std::string& to) {
    // current_ changes only after a rename that worked, so nameBack starts from the name the scene
    // really has. If the rename to "agent3" fails, it goes back from "agent2".
    if (runHostCommand(namespaceRenameCommand(from, to))) {
      current_ = to;
      return true;
    }
    MGlobal::displayError(("Cannot rename the namespace \"" + from + "\" to \"" + to + "\".").c_str());
    nameBack();
    return false;
  }

  // The geometry's namespace named "temptemp" again; false when that fails.
  bool nameBack() {
    // Nothing to do when the first rename failed or the name is already back, which makes repeated
    // calls harmless.
    if (current_ == kGeometryNamespace) return true;
    const std::string from = current_;
    // Set before the command runs, so a rename back that fails is reported once and not tried
    // again by a later call.
    current_ = kGeometryNamespace;
    if (runHostCommand(namespaceRenameCommand(from, kGeometryNamespace))) return true;
    MGlobal::displayError(
        ("Cannot rename the namespace \"" + from + "\" to \"" + kGeometryNamespace + "\".").c_str());
    return false;
  }

  std::string folder_, name_;
  const GeometryGroupTable& table_;
  std::string frame_;
  std::string current_ = kGeometryNamespace;
  std::vector<std::string> objects_;
  AssemblyBox box_;
};

bool writeAssembly(const std::string& path, const std::string& text) {
  melPrint(path.c_str(), true);
  std::ofstream file(path, std::ios::trunc);
  file << text << "\n";
  file.close();
  // One test covers opening, writing and closing, since a failure in any of them leaves the stream
  // in a failed state.
  if (file) return true;
  showFileError(path);
  return false;
}

}  // namespace

bool exportMentalRayFrame(const HrdRenderExportCmd& command, bool materialsOnly) {
  const std::string folder = command.filePath.asChar(), name = command.fileName.asChar();
  // Created before the selection is replaced, so that restore() brings back the one the user had.
  ExportSceneMemo memo;
  MSelectionList materials;
  selectExtraShadingEngines(&materials);
  const MObjectArray originalAgents = collectOriginalAgents();
  std::vector<bool> groupVisible;
  // Read before showGeometryGroups, which also turns on the ancestors of the geometry and would
  // hide the earlier values.
  for (unsigned g = 0; g < originalAgents.length(); ++g)
    groupVisible.push_back(plugBool(originalAgents[g], "visibility", true));

  const GeometryGroupTable table = findAgentGeometryGroups();
  memo.rememberVisibility(table);
  showGeometryGroups(table);
  MSelectionList selection;
  const MObjectArray shadingGroups = collectGeometryShadingGroups(table);
  // Merging drops repeats: a shading group that several meshes share is listed more than once but
  // selected once.
  for (unsigned i = 0; i < shadingGroups.length(); ++i) selection.add(shadingGroups[i], true);
  selection.merge(materials);
  selectOnly(selection);
  if (!runHostCommand(mentalRayMaterialsCommand(mentalRayMaterialsPath(folder, name)))) {
    memo.restore();
    return false;
  }
  if (materialsOnly) return true;

  const std::vector<ExportAgent> agents = collectAgentsAndGlobals();
  if (selection.length() == 0 || agents.empty()) {
    MGlobal::displayError(kNothingToExportError);
    memo.restore();
    return false;
  }
  AgentFrameExport frame(folder, name, table);
  const bool exported = frame.run(agents);
  // Runs after a failed export as well, since some rigs may already be posed by then.
  runHostCommand("HrdAgentMatchCmd -mm 0;");
  if (!exported) {
    memo.restore();
    return false;
  }
  const std::string text =
      assemblyText(frame.box(), mentalRayMaterialsPath(folder, name),
                   frameGeometryPath(folder, name, frame.frame()), name, frame.objects());
  const bool written = writeAssembly(assemblyPath(folder, name, frame.frame()), text);
  // groupVisible runs parallel to originalAgents. Its elements are vector<bool> proxies, so the
  // cast gives setValue a plain bool.
  for (unsigned g = 0; g < originalAgents.length(); ++g)
    namedPlug(originalAgents[g], "visibility").setValue(static_cast<bool>(groupVisible[g]));
  return written;
}

}  // namespace throng
