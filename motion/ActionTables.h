#pragma once
/// Per-agent-type action tables and the transition search that agents run on them.
///
/// States and action shells form a type's transition graph (a state's `exitAction` feeds a
/// shell's `input`, a shell's `output` feeds a state's `entryAction`). The builders turn it into,
/// for every ordered pair of states, the best next nodes from the first towards the second, and
/// map nodes onto the type's actions by base name; they also read the shells' action and blend
/// groups and the story play lists. The queries answer an agent's next action from the tables.
///
/// Everything here works on small integers: graph nodes are the numbers a GraphWalker hands out,
/// actions are indices into the type's action list (-1 is the null action). The walks are the
/// host's dependency-graph walks (node level, depth first, DAG nodes only), in the order the host
/// yields them; which nodes they hold is the host's. Host-free.

#include "motion/ActionGraphSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace throng {

/// The graph as the host's dependency-graph walks show it.
class GraphWalker {
 public:
  virtual ~GraphWalker() = default;
  /// The nodes of the walk rooted at `node`, downstream or upstream, in the host's order. The
  /// reference stays valid while the walker lives.
  virtual const std::vector<int>& walk(int node, bool downstream) = 0;
  /// The node's name.
  virtual std::string name(int node) = 0;
};

/// The tables of one agent type.
struct ActionTables {
  // Filled by the solver's scene walk.
  std::vector<int> typeStates;               ///< graph nodes, depth-first DAG order
  std::vector<std::string> typeActionNames;  ///< base names ("_action_"); action a is entry a
  std::vector<int> actionSequence;           ///< the enabled action proxy's play list

  // collectActionTables.
  std::vector<int> feedNodes;  ///< per state, each node of its upstream walk
  std::vector<std::string> feedNames;
  std::vector<int> feedStates;
  std::vector<int> cycleNodes;  ///< nodes on a cycle through a state
  std::vector<std::string> cycleNames;
  std::vector<int> pairFromStates, pairToStates;  ///< every ordered pair of distinct states
  std::vector<std::vector<int>> statePaths;       ///< per pair: the best next nodes

  // matchActionNameLists.
  std::vector<int> linkedActions;  ///< actions whose base name is a feed name
  std::vector<std::string> linkedActionNames;
  std::vector<int> linkedActionStates;  ///< the state of the first such feed entry
  std::vector<int> cycleActions;
  std::vector<std::string> cycleActionNames;
  std::vector<std::vector<int>> actionPaths;  ///< per pair: the actions of its statePaths list

  // collectShellGroups, collectBlendGroups.
  std::vector<std::string> shellGroupNames;
  std::vector<std::vector<int>> shellGroupActions, shellGroupWeights;
  std::vector<std::string> blendGroupNames;
  std::vector<std::vector<int>> blendGroupActions;

  // collectStoryLists.
  std::vector<int> storyInterruptible, storyPlayMode, storyLengths;
  std::vector<std::vector<int>> storyPlayLists;                                  ///< -1 marks a branch point
  std::vector<std::vector<std::vector<int>>> storyBranches, storyBranchWeights;  ///< per story, per entry
};

/// Copies what collectActionTables and matchActionNameLists filled (the state, feed, cycle and
/// pair tables, the linked and cycle actions and the per-pair lists) from `from` into `to`, so a
/// step can reuse tables built by an earlier one; the names, sequence, groups and stories of `to`
/// stay as they are.
void copyStateTables(const ActionTables& from, ActionTables* to);

/// Base names of graph nodes ("_actionShell_"), actions ("_action_") and stories ("_story_").
std::string shellBaseName(const std::string& nodeName);
std::string actionNodeBaseName(const std::string& nodeName);
std::string storyBaseName(const std::string& nodeName);

/// Appends the nodes that lie on a cycle through any of `nodes`: for each node, every node of its
/// upstream walk that is also in its downstream walk, once.
void collectConnectedNodes(GraphWalker& graph, const std::vector<int>& nodes, std::vector<int>* out);
/// Appends the seeds, then their downstream and upstream walk neighbours that are neither in
/// `out` nor in `exclusion`.
void expandConnectedNodes(GraphWalker& graph, const std::vector<int>& seeds,
                          const std::vector<int>& exclusion, std::vector<int>* out);
/// The distances of one state-pair search over the graph nodes, and the nodes visited so far.
class StateDistances {
 public:
  /// Over the graph nodes `nodes` (every distance unreached).
  explicit StateDistances(const std::vector<int>& nodes);
  /// Position of `node` among the graph nodes; -1 when it is none.
  int positionOf(int node) const;
  /// A new candidate: every distance unreached (1000), only `from` visited, `candidate` at 0.
  void start(int from, int candidate);
  /// One relaxation step from `x` towards `target`, recursive: the unvisited graph nodes of x's
  /// downstream walk take x's distance + 1 when that is smaller, x (unless it is the target) is
  /// marked visited, and each unvisited graph node of the walk but x is relaxed from in turn.
  void relax(GraphWalker& graph, int x, int target);
  /// The distance of `node`; 1000 when unreached or no graph node.
  int distance(int node) const;

 private:
  bool visited(int node) const;
  std::vector<int> position_;   ///< by node number
  std::vector<char> visited_;   ///< by node number
  std::vector<int> distances_;  ///< by position
};

/// Fills the feed, cycle and pair tables and statePaths from typeStates. Answers the type's pair
/// count n(n-1).
int collectActionTables(GraphWalker& graph, ActionTables* tables);
/// Fills the linked and cycle action tables and actionPaths (after collectActionTables). Answers
/// the pair count.
int matchActionNameLists(GraphWalker& graph, ActionTables* tables);
/// The shells' action groups (with weights) and blend groups; `baseNames` holds each shell's base
/// name ("_actionShell_"), in the order of `shells`.
void collectShellGroups(const std::vector<std::string>& baseNames,
                        const std::vector<ActionShellSettings>& shells, ActionTables* tables);
void collectBlendGroups(const std::vector<std::string>& baseNames,
                        const std::vector<ActionShellSettings>& shells, ActionTables* tables);
/// The stories' play lists (planStory), branches and switches.
void collectStoryLists(const std::vector<StoryListSettings>& stories, ActionTables* tables);
/// The nodes of `nodes`' cycles with their base names ("_actionShell_").
void collectActionShells(GraphWalker& graph, const std::vector<int>& nodes, std::vector<int>* outNodes,
                         std::vector<std::string>* outNames);

/// Appends the candidate next actions from `current` towards `target`: the target itself when
/// both lead into the same state, the pair's actionPaths list otherwise, nothing when either has
/// no shell in the graph.
void findActionPath(const ActionTables& tables, int current, int target, std::vector<int>* out);
/// Appends the sequence entry after `*position` (wrapping; *position past the end becomes 0), or
/// -1 when the sequence is empty.
void pickNextInSequence(const ActionTables& tables, short* position, std::vector<int>* out);

/// The entry of a weighted pick: cumulative weights normalised by their total, the last entry
/// whose interval (g[j-1], g[j]] holds `fraction`; 0 for fraction <= 0 or when no interval holds
/// it (weights that sum to 0), the last entry for fraction >= 1. -1 for no weights.
int pickWeighted(const std::vector<int>& weights, float fraction);

/// The story walk of an agent: appends the action that follows play-list `*position` of story
/// `story` (a weighted branch at a branch point; in play mode a branch of the current action's
/// entry). `seedBase` is the low 16 bits of the agent id, `currentTime` the host's time. Appends
/// nothing for an empty play list (`lastIndex` -1), a story the type does not have, or a branch
/// point without branches; in play mode without a branch (the current action is not in the play
/// list, or its entry has none) it appends the play-list entry that the random fraction picks.
void chooseWeightedBranch(const ActionTables& tables, int story, short* position, short lastIndex,
                          std::uint16_t seedBase, float currentTime, int current, std::vector<int>* out);

/// An action's exit choices as the exit query reads them.
struct ExitChoices {
  std::vector<std::string> choices;  ///< `exitChoices`, elements 0 up to 10, up to the first empty
  std::vector<int> startFrames;      ///< `exitStartFrame` (missing elements 0)
  std::vector<int> endFrames;        ///< `exitEndFrame` (missing elements 0)
};

/// True when any choice names `name`: "find:" + text names every name containing the text; any
/// other choice names the name equal to it.
bool exitChoiceMatches(const std::string& name, const std::vector<std::string>& choices);
/// The first index of `names` that `choice` names, -1 when none.
int findExitChoiceTarget(const std::string& choice, const std::vector<std::string>& names);

/// The result of chooseActionExit.
struct ExitDecision {
  bool hasChoices = false;  ///< the exit flag: the action has exit choices and keeps its candidates
  int exitCandidate = -1;   ///< index into the candidates of the exit taken; -1 for none
};

/// Applies the current action's exit choices at `frame` to the candidates (given by base name,
/// "_action_"): the first open choice that names a candidate is the exit; without one, the
/// candidates that no choice names replace the list (and clear the flag) when there are any.
/// `candidates` holds indices into `candidateNames` on return. `flagIn` is the flag's value before.
ExitDecision chooseActionExit(const ExitChoices& exits, const std::vector<std::string>& candidateNames,
                              float frame, bool flagIn, std::vector<int>* candidates);

}  // namespace throng
