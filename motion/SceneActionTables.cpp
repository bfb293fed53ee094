#include "motion/SceneActionTables.h"

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/ArraySearch.h"
#include "motion/ActionProxyNode.h"
#include "motion/ActionShellNode.h"
#include "motion/StoryListNode.h"

#include <maya/MAnimControl.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

namespace throng {
namespace {

std::string nodeName(const MObject& node) {
  return MFnDependencyNode(node).name().asChar();
}

std::vector<int> graphIds(SceneActionGraph* graph, const MObjectArray& nodes) {
  std::vector<int> ids;
  for (unsigned int i = 0; i < nodes.length(); ++i) ids.push_back(graph->idOf(nodes[i]));
  return ids;
}

// The actions behind action numbers of `type` (-1 and numbers out of range give null objects).
void appendActions(const AgentTypeActions& type, const std::vector<int>& numbers, MObjectArray* out) {
  for (int a : numbers)
    out->append(a >= 0 && static_cast<unsigned int>(a) < type.actions.length() ? type.actions[a] : MObject());
}

const AgentTypeActions* typeOf(const AgentActionState& state, const std::vector<AgentTypeActions>& types) {
  return state.agentType < types.size() ? &types[state.agentType] : nullptr;
}

}  // namespace

ExitChoices readExitChoices(const MObject& action) {
  ExitChoices exits;
  MFnDependencyNode fn(action);
  const MPlug choices = fn.findPlug("exitChoices", false);
  const MPlug starts = fn.findPlug("exitStartFrame", false);
  const MPlug ends = fn.findPlug("exitEndFrame", false);
  if (choices.isNull()) return exits;
  for (unsigned int j = 0; j <= 10; ++j) {
    const std::string text = choices.elementByLogicalIndex(j).asString().asChar();
    if (text.empty()) break;
    exits.choices.push_back(text);
    exits.startFrames.push_back(starts.isNull() ? 0 : starts.elementByLogicalIndex(j).asShort());
    exits.endFrames.push_back(ends.isNull() ? 0 : ends.elementByLogicalIndex(j).asShort());
  }
  return exits;
}

void AgentTypeActions::addAction(const MObject& action) {
  actions.append(action);
  tables.typeActionNames.push_back(actionNodeBaseName(nodeName(action)));
}

void AgentTypeActions::addStory(const MObject& story) {
  stories.append(story);
  storyNames.push_back(storyBaseName(nodeName(story)));
}

void readActionProxies(std::vector<AgentTypeActions>* types) {
  for (AgentTypeActions& type : *types) {
    if (type.actionProxy.isNull() || !MFnDependencyNode(type.actionProxy).hasAttribute("active")) continue;
    const ActionProxySettings proxy = readActionProxy(type.actionProxy);
    type.proxyEnabled = proxy.enabled ? 1 : 0;
    if (!proxy.enabled) continue;
    const std::vector<int> sequence = proxySequence(proxy, type.tables.typeActionNames);
    type.tables.actionSequence.insert(type.tables.actionSequence.end(), sequence.begin(), sequence.end());
  }
}

void buildActionTables(SceneActionGraph* graph, std::vector<AgentTypeActions>* types,
                       std::vector<int>* pairCounts, std::vector<int>* matchedPairCounts) {
  for (AgentTypeActions& type : *types) {
    type.tables.typeStates = graphIds(graph, type.states);
    const int pairs = collectActionTables(*graph, &type.tables);
    if (pairCounts) pairCounts->push_back(pairs);
  }
  for (AgentTypeActions& type : *types) {
    const int pairs = matchActionNameLists(*graph, &type.tables);
    if (matchedPairCounts) matchedPairCounts->push_back(pairs);
  }
  buildActionGroupsAndStories(types);
}

void buildActionGroupsAndStories(std::vector<AgentTypeActions>* types) {
  for (AgentTypeActions& type : *types) {
    std::vector<std::string> shellNames;
    std::vector<ActionShellSettings> shells;
    for (unsigned int i = 0; i < type.shells.length(); ++i) {
      shellNames.push_back(shellBaseName(nodeName(type.shells[i])));
      shells.push_back(readActionShell(type.shells[i]));
    }
    collectShellGroups(shellNames, shells, &type.tables);
    collectBlendGroups(shellNames, shells, &type.tables);
    std::vector<StoryListSettings> stories;
    for (unsigned int i = 0; i < type.stories.length(); ++i)
      stories.push_back(readStoryList(type.stories[i]));
    collectStoryLists(stories, &type.tables);
  }
}

void collectActionShells(const MObjectArray& nodes, MObjectArray* outNodes, MStringArray* outNames) {
  SceneActionGraph graph;
  std::vector<int> found;
  std::vector<std::string> names;
  collectActionShells(graph, graphIds(&graph, nodes), &found, &names);
  for (size_t i = 0; i < found.size(); ++i) {
    outNodes->append(graph.node(found[i]));
    outNames->append(MString(names[i].c_str()));
  }
}

void findActionPath(const MObject& current, const AgentActionState& state,
                    const std::vector<AgentTypeActions>& types, MObjectArray* out) {
  const AgentTypeActions* type = typeOf(state, types);
  if (!type) return;
  if (current == state.targetAction) {
    out->append(current);
    return;
  }
  const int from = indexOfObject(current, type->actions);
  const int to = indexOfObject(state.targetAction, type->actions);
  if (from < 0 || to < 0) return;
  std::vector<int> path;
  findActionPath(type->tables, from, to, &path);
  appendActions(*type, path, out);
}

void pickNextInSequence(short* position, const AgentActionState& state,
                        const std::vector<AgentTypeActions>& types, MObjectArray* out) {
  const AgentTypeActions* type = typeOf(state, types);
  if (!type) {
    out->append(MObject());
    return;
  }
  std::vector<int> next;
  pickNextInSequence(type->tables, position, &next);
  appendActions(*type, next, out);
}

void chooseWeightedBranch(short story, short* position, short lastIndex, std::uint16_t seedBase,
                          const MObject& current, const AgentActionState& state,
                          const std::vector<AgentTypeActions>& types, MObjectArray* out) {
  const AgentTypeActions* type = typeOf(state, types);
  if (!type) return;
  const float now = static_cast<float>(MAnimControl::currentTime().as(MTime::uiUnit()));
  std::vector<int> next;
  chooseWeightedBranch(type->tables, story, position, lastIndex, seedBase, now,
                       indexOfObject(current, type->actions), &next);
  appendActions(*type, next, out);
}

void chooseActionExit(const MObject& current, MObjectArray* candidates, float frame, unsigned char* exitFlag,
                      MObject* exit) {
  std::vector<std::string> names;
  for (unsigned int i = 0; i < candidates->length(); ++i)
    names.push_back((*candidates)[i].isNull() ? std::string()
                                              : actionNodeBaseName(nodeName((*candidates)[i])));
  chooseActionExit(readExitChoices(current), names, candidates, frame, exitFlag, exit);
}

void chooseActionExit(const ExitChoices& exits, const std::vector<std::string>& names, MObjectArray* candidates,
                      float frame, unsigned char* exitFlag, MObject* exit) {
  thread_local std::vector<int> kept;  // its storage kept from pose to pose
  const ExitDecision decision = chooseActionExit(exits, names, frame, *exitFlag != 0, &kept);
  *exitFlag = decision.hasChoices ? 1 : 0;
  if (decision.exitCandidate >= 0) {
    *exit = (*candidates)[static_cast<unsigned int>(decision.exitCandidate)];
    return;
  }
  if (kept.size() == candidates->length()) return;
  MObjectArray narrowed;
  for (int k : kept) narrowed.append((*candidates)[static_cast<unsigned int>(k)]);
  *candidates = narrowed;
}

void readActionProxies(SimulationContext* context) {
  readActionProxies(&context->actionTypes);
}

void buildActionTables(SimulationContext* context, std::vector<int>* pairCounts,
                       std::vector<int>* matchedPairCounts) {
  buildActionTables(&context->actionGraph, &context->actionTypes, pairCounts, matchedPairCounts);
}

}  // namespace throng
