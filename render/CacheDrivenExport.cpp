/*
 * Exports the crowd one agent at a time from its cache files, either as V-Ray meshes with proxy
 * nodes or as Alembic files. prepareCacheDrivenRun finds the agents, the nodes and the frame range
 * and checks the cache; startAgentTurn then points the brain at one agent and collects its meshes,
 * and a host command writes them. SingleCacheIdScope covers the whole loop, SingleAgentRecords a
 * single turn. An agent's list index is its number for the brain and for the export commands, so
 * the list must keep its order during a run.
 */
#include "render/CacheDrivenExport.h"

#include "agent/AgentRequests.h"
#include "core/PlugValues.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "render/CharCacheExport.h"
#include "render/ExportSteps.h"
#include "render/ExporterTexts.h"
#include "render/RenderExportCmd.h"
#include "render/VRayExport.h"

#include <maya/MDGModifier.h>
#include <maya/MDagPathArray.h>
#include <maya/MGlobal.h>

#include <string>
#include <vector>

namespace throng {

namespace {

// What both exports find before the agents' turns.
struct CacheDrivenRun {
  GeometryGroupTable table;
  std::vector<ExportAgent> agents;
  MObject brain;
  PlaybackFrames frames;
  SingleAgentCacheList list;
};

// False (with `*result`) when the export stops here.
bool prepareCacheDrivenRun(CacheDrivenRun* run, bool* result) {
  run->table = findAgentGeometryGroups();
  run->agents = collectExportAgents();
  *result = false;
  if (run->agents.empty()) {
    MGlobal::displayError("No agents in scene, please place them out firstly.");
    return false;
  }
  const MObject global = findGlobalNode();
  // A scene without the settings node ends as a success with nothing done; the other stops keep
  // the false set above.
  if (global.isNull()) {
    *result = true;
    return false;
  }
  run->brain = findBrainNode();
  if (run->brain.isNull()) {
    MGlobal::displayError(kNoBrainError);
    return false;
  }
  const PlaybackFrames frames = playbackFrames();
  // The export commands get the range narrowed to 16 bits, while the cache files are listed from
  // the unnarrowed one. The two agree for frames from -32768 to 32767.
  run->frames.min = static_cast<short>(frames.min);
  run->frames.max = static_cast<short>(frames.max);
  if (!plugBool(global, "enableCache")) {
    MGlobal::displayError("Need agent cache, please create and enable it.");
    return false;
  }
  const bool boneTranslates = plugBool(global, "cacheTrans");
  const bool agentScale = plugBool(global, "cacheScale");
  listAgentCacheFiles(plugString(global, "cacheFolder").asChar(),
                      plugString(global, "cacheName").asChar(), frames, boneTranslates, agentScale,
                      &run->list);
  return checkSingleAgentCacheFiles(run->list.fileNames, run->agents, boneTranslates, agentScale);
}

// The start of agent i's turn, once its records are loaded: the brain drives it alone, the
// selection is cleared and the meshes it renders (transforms and shapes) are collected; none
// without geometry group.
void startAgentTurn(const CacheDrivenRun& run, const ExportAgent& agent, size_t i, SingleCacheIdScope* singleAgent,
                    MDagPathArray* paths, MDagPathArray* shapes) {
  singleAgent->set(static_cast<int>(i));
  MGlobal::clearSelectionList();
  const MObject group = run.table.groupOfType(agent.typeId);
  if (!group.isNull()) collectAgentMeshPaths(group, agent.agentId, paths, shapes);
}

}  // namespace

// Works in two passes: the first writes the mesh files, the second creates a proxy node for each
// agent marked in `written`. A failing export command returns before the second pass, so no proxy
// node is made in that case.
bool exportProxiesFromCache(const HrdRenderExportCmd& command) {
  CacheDrivenRun run;
  bool result = false;
  if (!prepareCacheDrivenRun(&run, &result)) return result;
  const MeshShaderTable shaders = collectGeometryShaders(run.table);
  const size_t count = run.agents.size();
  std::vector<MDagPathArray> meshesOf(count);
  std::vector<bool> written(count, false);
  SingleCacheIdScope singleAgent(run.brain);
  for (size_t i = 0; i < count; ++i) {
    const ExportAgent& agent = run.agents[i];
    // Declared inside the loop body so that its destructor frees this agent's records on
    // `continue`, on `return` and at the normal end, before the next agent loads.
    SingleAgentRecords records(agent.node, &run.list);
    MDagPathArray paths, shapes;
    startAgentTurn(run, agent, i, &singleAgent, &paths, &shapes);
    if (paths.length() == 0) continue;
    meshesOf[i] = shapes;
    // The export command below is given no mesh names, so the selection must hold this agent's
    // meshes before it runs.
    selectPaths(paths);
    if (!agent.visible) continue;
    if (!runHostCommand(vrayAnimatedMeshCommand(command.filePath.asChar(), command.fileName.asChar(),
                                                static_cast<int>(i), static_cast<short>(run.frames.min),
                                                static_cast<short>(run.frames.max))))
      return false;
    written[i] = true;
  }
  MDGModifier modifier;
  for (size_t i = 0; i < count; ++i) {
    if (!written[i]) continue;
    if (!createAgentProxyNode(static_cast<int>(i), meshesOf[i], shaders, command.filePath, command.fileName,
                              &modifier))
      return false;
  }
  return true;
}

bool exportAlembicFromCache(const HrdRenderExportCmd& command) {
  CacheDrivenRun run;
  bool result = false;
  if (!prepareCacheDrivenRun(&run, &result)) return result;
  SingleCacheIdScope singleAgent(run.brain);
  for (size_t i = 0; i < run.agents.size(); ++i) {
    const ExportAgent agent = exportAgentOf(run.agents[i].node);
    SingleAgentRecords records(agent.node, &run.list);
    MDagPathArray paths, shapes;
    startAgentTurn(run, agent, i, &singleAgent, &paths, &shapes);
    if (paths.length() == 0) continue;
    std::vector<std::string> roots;
    // Alembic gets its meshes by name instead of by selection. Full paths keep nodes of the same
    // short name under different parents apart.
    for (unsigned p = 0; p < paths.length(); ++p) roots.emplace_back(paths[p].fullPathName().asChar());
    const std::string text =
        alembicCommand(command.filePath.asChar(), command.fileName.asChar(), static_cast<int>(i),
                       static_cast<short>(run.frames.min), static_cast<short>(run.frames.max), roots);
    // The test of `visible` comes first, so a hidden agent's command is not run but still reaches
    // the print below. A failing command is printed before the return, which leaves its text at
    // hand for the user.
    if (agent.visible && !runHostCommand(text)) {
      printText(text.c_str(), true);
      return false;
    }
    printText(text.c_str(), true);
  }
  return true;
}

}  // namespace throng
