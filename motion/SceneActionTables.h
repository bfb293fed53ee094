#pragma once
/// The action tables of a solver step, built from the scene: per agent type the state, shell,
/// action and story nodes that the scene walk found below the type's group, the action proxy,
/// and the ActionTables built from them over the step's SceneActionGraph. The queries answer an
/// agent's next action with action nodes. Main thread only for the builders; the queries only read.

#include "motion/ActionNode.h"
#include "motion/ActionTables.h"
#include "motion/SceneActionGraph.h"

#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MStringArray.h>

#include <cstdint>
#include <string>
#include <vector>

namespace throng {

struct AgentActionState;
struct SimulationContext;

/// One agent type's action nodes and tables.
struct AgentTypeActions {
  // Filled by the scene walk, in depth-first DAG order below the type's group node.
  MObjectArray states;
  MObjectArray shells;
  MObjectArray actions;  ///< action a of the tables is element a
  MObjectArray stories;
  std::vector<std::string> storyNames;  ///< base names ("_story_")
  MObject actionProxy;                  ///< the last enabled action proxy; null when none
  // readActionProxies.
  int proxyEnabled = 0;
  /// Graph nodes are numbers of the step's SceneActionGraph; typeActionNames holds the base names
  /// of `actions` ("_action_").
  ActionTables tables;

  /// What playback reads of one action, read on first need during the step (the scene does not
  /// change within one).
  struct PlaybackReads {
    bool settingsRead = false;
    ActionPlaybackSettings settings;
    /// 0: not walked yet; 1: the action has a shell; 2: it has none.
    unsigned char blendSourcesRead = 0;
    /// The actions whose shells feed its shell's `blends` (blend candidates, in the order of the
    /// upstream walk).
    std::vector<int> blendSources;
    bool blendListRead = false;
    std::vector<unsigned char> blendList;  ///< `blendList`, up to its last element
    /// The clip its node answered to the first fetch of the step; used while the node holds it
    /// (`cached`), in place of a fetch by message per pose.
    const ActionClipCache* clip = nullptr;
    bool exitsRead = false;
    ExitChoices exits;  ///< its exit choices (readExitChoices)
    bool baseNameRead = false;
    std::string baseName;  ///< its node's base name ("_action_") as the node is named in the step
  };
  /// Per action number; sized to `actions` on first need.
  std::vector<PlaybackReads> playbackReads;

  /// Appends an action node with its base name.
  void addAction(const MObject& action);
  /// Appends a story node with its base name.
  void addStory(const MObject& story);
};

/// Reads each type's action proxy: proxyEnabled from its `enable`, and when it is on the
/// sequence of its play list (up to 50 active entries) as actions of the type; names that match
/// no action are skipped. A type without a proxy node keeps proxyEnabled 0 and no sequence.
void readActionProxies(std::vector<AgentTypeActions>* types);

/// Builds every type's tables: the state tables of every type, then the name matching of every
/// type, then per type the shell groups, blend groups and story lists. Appends each type's pair
/// count to `pairCounts` and `matchedPairCounts` (either may be null).
void buildActionTables(SceneActionGraph* graph, std::vector<AgentTypeActions>* types,
                       std::vector<int>* pairCounts, std::vector<int>* matchedPairCounts);

/// The same over a step's context (agent/SimulationContext.h): its `actionTypes` and `actionGraph`.
void readActionProxies(SimulationContext* context);
void buildActionTables(SimulationContext* context, std::vector<int>* pairCounts,
                       std::vector<int>* matchedPairCounts);

/// Per type: the shell groups, blend groups and story lists (the last part of buildActionTables),
/// for a step that reuses the state tables of an earlier one.
void buildActionGroupsAndStories(std::vector<AgentTypeActions>* types);

/// Appends the nodes that lie on a cycle through any of `nodes` to `outNodes`, and their base
/// names ("_actionShell_") to `outNames` (for the brain view).
void collectActionShells(const MObjectArray& nodes, MObjectArray* outNodes, MStringArray* outNames);

/// Appends to `out` the candidate next actions from `current` towards the state's target action
/// (findActionPath). Nothing for an agent type the tables do not have.
void findActionPath(const MObject& current, const AgentActionState& state,
                    const std::vector<AgentTypeActions>& types, MObjectArray* out);
/// Appends the action after `*position` of the type's sequence, the null object when it has none.
void pickNextInSequence(short* position, const AgentActionState& state,
                        const std::vector<AgentTypeActions>& types, MObjectArray* out);
/// Appends the next action of story `story` of the agent's type at play-list `*position`
/// (chooseWeightedBranch), seeded with `seedBase` and the whole frames of the host's current time.
void chooseWeightedBranch(short story, short* position, short lastIndex, std::uint16_t seedBase,
                          const MObject& current, const AgentActionState& state,
                          const std::vector<AgentTypeActions>& types, MObjectArray* out);
/// The exit choices of action node `action`: `exitChoices` elements 0 up to 10, up to the first
/// empty one, with their `exitStartFrame` and `exitEndFrame`.
ExitChoices readExitChoices(const MObject& action);
/// Applies the exit choices `exits` of the current action at `frame` to `candidates`, whose base
/// names are `names`: sets `*exitFlag` to 1 when it has choices (0 when the unnamed candidates
/// replace the list) and `*exit` to the candidate an open choice names.
void chooseActionExit(const ExitChoices& exits, const std::vector<std::string>& names, MObjectArray* candidates,
                      float frame, unsigned char* exitFlag, MObject* exit);
/// The same with the exit choices read from `current` and the names from the candidates' nodes.
void chooseActionExit(const MObject& current, MObjectArray* candidates, float frame, unsigned char* exitFlag,
                      MObject* exit);

}  // namespace throng
