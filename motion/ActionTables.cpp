/*
 * Turns walks of an agent type's transition graph into lookup tables and answers from them which
 * action an agent may play next. collectActionTables has to run first: from typeStates it derives
 * the feed entries and the best next nodes for each state pair. matchActionNameLists then
 * translates those nodes into action indices by base name, and findActionPath works on the results
 * of both. Tables that belong together are parallel vectors tied by position, so code that appends
 * to one must append to its partners. Group, story and sequence tables need no graph, and the exit
 * query uses its arguments alone.
 */
#include "motion/ActionTables.h"

#include "core/Random.h"
#include "core/Text.h"

#include <algorithm>
#include <cmath>

namespace throng {
namespace {

// Must stay above kNoPath: the search for the best distance starts at kNoPath, so an unreached
// target at 1000 can never win.
constexpr int kUnreached = 1000;
constexpr int kNoPath = 500;
constexpr float kPlayModeBranchSeed = 27.1719f;
constexpr float kBranchPointSeed = 38.5719f;

// The first match wins, so among duplicate names or actions the lowest index is used throughout.
template <typename T>
int indexOf(const T& value, const std::vector<T>& list) {
  auto it = std::find(list.begin(), list.end(), value);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

template <typename T>
bool contains(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

template <typename T>
T valueOr(const std::vector<T>& list, size_t i, T fallback) {
  return i < list.size() ? list[i] : fallback;
}

bool beginsWith(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

// The text after "find:" when the choice is a search ("find:" and exactly one more piece).
bool searchText(const std::string& choice, std::string* text) {
  if (!beginsWith(choice, "find:")) return false;
  const std::vector<std::string> pieces = text::splitString(":", choice);
  if (pieces.size() != 2) {
    // Empty text with a true result makes choiceNames reject every name. A false result would have
    // "find:a:b" compared as a plain action name instead.
    text->clear();
    return true;  // a search that names nothing
  }
  *text = pieces[1];
  return true;
}

bool choiceNames(const std::string& choice, const std::string& name, bool* isSearch) {
  std::string wanted;
  *isSearch = searchText(choice, &wanted);
  if (!*isSearch) return name == choice;
  // The empty check is needed because std::string::find locates an empty text in every name, which
  // would turn a void search into one that matches everything.
  return !wanted.empty() && name.find(wanted) != std::string::npos;
}

// The groups of the shells read by `groupOf`: distinct non-empty names in order, then per group the
// actions of the shells whose base name is an action of the type (and their weights).
template <typename GroupOf>
void collectGroups(const std::vector<std::string>& baseNames, const std::vector<ActionShellSettings>& shells,
                   const std::vector<std::string>& actionNames, GroupOf groupOf,
                   std::vector<std::string>* names, std::vector<std::vector<int>>* actions,
                   std::vector<std::vector<int>>* weights) {
  // All group names are gathered before any action, so a group whose shells match no action still
  // gets its (empty) list and the lists stay parallel to the names.
  for (const ActionShellSettings& shell : shells) {
    const std::string& g = groupOf(shell);
    if (!g.empty() && !contains(*names, g)) names->push_back(g);
  }
  if (names->empty()) return;
  actions->assign(names->size(), {});
  if (weights) weights->assign(names->size(), {});
  for (size_t i = 0; i < shells.size() && i < baseNames.size(); ++i) {
    // A shell without a group drops out here, because the empty name is never put into the list of
    // names.
    const int c = indexOf(groupOf(shells[i]), *names);
    if (c < 0) continue;
    const int k = indexOf(baseNames[i], actionNames);
    if (k < 0) continue;
    (*actions)[static_cast<size_t>(c)].push_back(k);
    if (weights) (*weights)[static_cast<size_t>(c)].push_back(static_cast<short>(shells[i].weight));
  }
}

}  // namespace

std::string shellBaseName(const std::string& nodeName) {
  return text::nodeBaseName(nodeName, kActionShellNameMarker);
}

std::string actionNodeBaseName(const std::string& nodeName) {
  return text::nodeBaseName(nodeName, "_action_");
}

std::string storyBaseName(const std::string& nodeName) {
  return text::nodeBaseName(nodeName, kStoryNameMarker);
}

// Intersects the two walks of each node; the result follows the order of the upstream walk. Both
// references are held at once, which relies on the walker keeping earlier walks valid.
void collectConnectedNodes(GraphWalker& graph, const std::vector<int>& nodes, std::vector<int>* out) {
  for (int n : nodes) {
    const std::vector<int>& up = graph.walk(n, false);
    const std::vector<int>& down = graph.walk(n, true);
    for (int u : up) {
      if (contains(down, u) && !contains(*out, u)) out->push_back(u);
    }
  }
}

void expandConnectedNodes(GraphWalker& graph, const std::vector<int>& seeds,
                          const std::vector<int>& exclusion, std::vector<int>* out) {
  // Seeds go in without a check against the exclusion, so a state stays in the search even when it
  // is itself listed as lying on a cycle.
  out->insert(out->end(), seeds.begin(), seeds.end());
  for (int s : seeds) {
    for (bool downstream : {true, false}) {
      for (int x : graph.walk(s, downstream)) {
        if (!contains(*out, x) && !contains(exclusion, x)) out->push_back(x);
      }
    }
  }
}

// Builds a direct index from node number to position. For nodes {4, 2, 4} position_ gets 5 slots
// with 4 at position 0 and 2 at position 1; the repeated 4 keeps its first position. An empty list
// leaves largest at -1 and the index empty.
StateDistances::StateDistances(const std::vector<int>& nodes) {
  int largest = -1;
  for (int n : nodes) largest = std::max(largest, n);
  position_.assign(static_cast<size_t>(largest + 1), -1);
  visited_.assign(position_.size(), 0);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int n = nodes[i];
    if (n >= 0 && position_[static_cast<size_t>(n)] < 0)
      position_[static_cast<size_t>(n)] = static_cast<int>(i);
  }
  distances_.assign(nodes.size(), kUnreached);
}

int StateDistances::positionOf(int node) const {
  // Walks may yield node numbers beyond the largest graph node, so the upper bound matters as much
  // as the sign.
  return node >= 0 && static_cast<size_t>(node) < position_.size() ? position_[static_cast<size_t>(node)]
                                                                   : -1;
}

bool StateDistances::visited(int node) const {
  return node >= 0 && static_cast<size_t>(node) < visited_.size() && visited_[static_cast<size_t>(node)];
}

// One object serves every candidate of every pair, so both arrays are reset in full. Marking
// `from` as visited keeps the search from leading back through the state it leaves.
void StateDistances::start(int from, int candidate) {
  std::fill(distances_.begin(), distances_.end(), kUnreached);
  std::fill(visited_.begin(), visited_.end(), 0);
  if (positionOf(from) >= 0) visited_[static_cast<size_t>(from)] = 1;
  if (positionOf(candidate) >= 0) distances_[static_cast<size_t>(positionOf(candidate))] = 0;
}

int StateDistances::distance(int node) const {
  const int at = positionOf(node);
  return at < 0 ? kUnreached : distances_[static_cast<size_t>(at)];
}

// Needs a preceding start(). Every neighbour gets its distance before the first recursion, so a
// node is only entered once it has a finite distance. Marking a node freezes that distance. The
// recursion ends because each node other than the target is marked before its neighbours are
// entered, and the target can only be re-entered from such a newly marked node.
void StateDistances::relax(GraphWalker& graph, int x, int target) {
  const int ix = positionOf(x);
  if (ix < 0) return;
  const int d = distances_[static_cast<size_t>(ix)] + 1;
  const std::vector<int>& next = graph.walk(x, true);
  for (int y : next) {
    const int iy = positionOf(y);
    if (iy >= 0 && !visited(y) && d < distances_[static_cast<size_t>(iy)])
      distances_[static_cast<size_t>(iy)] = d;
  }
  // The target is never marked, so it may be relaxed from again whenever a later node reaches it.
  if (x != target) visited_[static_cast<size_t>(x)] = 1;
  for (int y : next) {
    // visited() is asked again right before each call, since the recursion for an earlier
    // neighbour may have marked this one meanwhile.
    if (y != x && !visited(y) && positionOf(y) >= 0) relax(graph, y, target);
  }
}

// Expects its output tables to be empty: the pair lists are appended to while statePaths is
// replaced, and `p` ties them by position. For three states the pairs run (0,1), (0,2), (1,0),
// (1,2), (2,0), (2,1).
int collectActionTables(GraphWalker& graph, ActionTables* t) {
  const std::vector<int>& states = t->typeStates;
  // A node upstream of two states gets two feed entries; name matching later takes the first, so
  // the order of typeStates decides which state counts.
  for (int s : states) {
    for (int x : graph.walk(s, false)) {
      t->feedNodes.push_back(x);
      t->feedNames.push_back(shellBaseName(graph.name(x)));
      t->feedStates.push_back(s);
    }
  }
  std::vector<int> onCycle;
  collectConnectedNodes(graph, states, &onCycle);
  for (int x : onCycle) {
    t->cycleNodes.push_back(x);
    t->cycleNames.push_back(shellBaseName(graph.name(x)));
  }
  std::vector<int> graphNodes;
  // Cycle nodes are passed as the exclusion, so unless they are states they have no position and
  // serve neither as candidates nor as steps of a path.
  expandConnectedNodes(graph, states, onCycle, &graphNodes);

  const size_t n = states.size();
  const int pairCount = static_cast<int>(n * (n > 0 ? n - 1 : 0));
  t->statePaths.assign(static_cast<size_t>(pairCount), {});
  size_t p = 0;
  StateDistances distances(graphNodes);
  for (size_t w = 0; w < n; ++w) {
    for (size_t i = 0; i < n; ++i) {
      if (i == w) continue;
      const int from = states[w];
      const int to = states[i];
      t->pairFromStates.push_back(from);
      t->pairToStates.push_back(to);
      std::vector<std::pair<int, int>> recorded;  // candidate, distance of the target
      // relax() calls walk() again while this loop is still running over a walk, so the walker
      // must not move or reuse the returned list.
      for (int b : graph.walk(from, true)) {
        if (distances.positionOf(b) < 0) continue;
        distances.start(from, b);
        distances.relax(graph, b, to);
        recorded.emplace_back(b, distances.distance(to));
      }
      int best = kNoPath;
      for (const auto& r : recorded) best = std::min(best, r.second);
      if (best < kNoPath) {
        // Ties are all kept, in walk order: candidates 5, 6 and 7 at distances 1, 3 and 1 give the
        // list {5, 7}. If no candidate reaches the target, the pair's list stays empty.
        for (const auto& r : recorded) {
          if (r.second == best) t->statePaths[p].push_back(r.first);
        }
      }
      ++p;
    }
  }
  return pairCount;
}

int matchActionNameLists(GraphWalker& graph, ActionTables* t) {
  for (size_t a = 0; a < t->typeActionNames.size(); ++a) {
    const std::string& name = t->typeActionNames[a];
    int k = indexOf(name, t->feedNames);
    if (k >= 0) {
      t->linkedActions.push_back(static_cast<int>(a));
      t->linkedActionNames.push_back(t->feedNames[static_cast<size_t>(k)]);
      t->linkedActionStates.push_back(t->feedStates[static_cast<size_t>(k)]);
    }
    k = indexOf(name, t->cycleNames);
    if (k >= 0) {
      t->cycleActions.push_back(static_cast<int>(a));
      t->cycleActionNames.push_back(t->cycleNames[static_cast<size_t>(k)]);
    }
  }
  const size_t pairs = t->pairFromStates.size();
  t->actionPaths.assign(pairs, {});
  for (size_t j = 0; j < pairs && j < t->statePaths.size(); ++j) {
    for (int x : t->statePaths[j]) {
      // Goes from node to base name to linked action. A node whose name is no linked action is
      // dropped, and two nodes with the same base name enter the action twice.
      const int k = indexOf(shellBaseName(graph.name(x)), t->linkedActionNames);
      if (k >= 0) t->actionPaths[j].push_back(t->linkedActions[static_cast<size_t>(k)]);
    }
  }
  return static_cast<int>(pairs);
}

void collectShellGroups(const std::vector<std::string>& baseNames,
                        const std::vector<ActionShellSettings>& shells, ActionTables* t) {
  collectGroups(
      baseNames, shells, t->typeActionNames,
      [](const ActionShellSettings& s) -> const std::string& { return s.group; }, &t->shellGroupNames,
      &t->shellGroupActions, &t->shellGroupWeights);
}

void collectBlendGroups(const std::vector<std::string>& baseNames,
                        const std::vector<ActionShellSettings>& shells, ActionTables* t) {
  collectGroups(
      baseNames, shells, t->typeActionNames,
      [](const ActionShellSettings& s) -> const std::string& { return s.blendGroup; }, &t->blendGroupNames,
      &t->blendGroupActions, nullptr);
}

void collectStoryLists(const std::vector<StoryListSettings>& stories, ActionTables* t) {
  if (stories.empty()) return;
  t->storyPlayLists.assign(stories.size(), {});
  t->storyBranches.assign(stories.size(), {});
  t->storyBranchWeights.assign(stories.size(), {});
  for (size_t i = 0; i < stories.size(); ++i) {
    const StoryPlan plan = planStory(stories[i], t->typeActionNames);
    t->storyInterruptible.push_back(plan.interruptible ? 1 : 0);
    t->storyPlayMode.push_back(plan.playMode ? 1 : 0);
    t->storyLengths.push_back(static_cast<int>(plan.entries.size()));
    // The three lists grow together, one element per entry; chooseWeightedBranch indexes branches
    // and weights with a play-list position and depends on this.
    for (const StoryEntry& entry : plan.entries) {
      t->storyPlayLists[i].push_back(entry.action);
      t->storyBranches[i].push_back(entry.branchActions);
      t->storyBranchWeights[i].push_back(entry.branchWeights);
    }
  }
}

void collectActionShells(GraphWalker& graph, const std::vector<int>& nodes, std::vector<int>* outNodes,
                         std::vector<std::string>* outNames) {
  std::vector<int> onCycle;
  collectConnectedNodes(graph, nodes, &onCycle);
  for (int x : onCycle) {
    outNames->push_back(shellBaseName(graph.name(x)));
    outNodes->push_back(x);
  }
}

void findActionPath(const ActionTables& t, int current, int target, std::vector<int>* out) {
  // Tested before the graph lookup, so an action that is already the target is answered even when
  // it has no shell.
  if (current == target) {
    out->push_back(current);
    return;
  }
  const int i = indexOf(current, t.linkedActions);
  const int j = indexOf(target, t.linkedActions);
  if (i < 0 || j < 0) return;
  const int from = t.linkedActionStates[static_cast<size_t>(i)];
  const int to = t.linkedActionStates[static_cast<size_t>(j)];
  if (from == to) {
    out->push_back(target);
    return;
  }
  for (size_t p = 0; p < t.pairToStates.size() && p < t.pairFromStates.size(); ++p) {
    if (t.pairToStates[p] == to && t.pairFromStates[p] == from) {
      if (p < t.actionPaths.size()) out->insert(out->end(), t.actionPaths[p].begin(), t.actionPaths[p].end());
      return;
    }
  }
}

// Only a position past the end is written back; advancing is left to the caller. With 3 entries,
// position 2 wraps to entry 0, while position 5 is first reset to 0 and so yields entry 1.
void pickNextInSequence(const ActionTables& t, short* position, std::vector<int>* out) {
  const int n = static_cast<int>(t.actionSequence.size());
  if (n == 0) {
    out->push_back(-1);
    return;
  }
  if (*position > n - 1) *position = 0;
  int k = *position + 1;
  if (k > n - 1 || k < 0) k = 0;  // a negative position counts as before the start
  out->push_back(t.actionSequence[static_cast<size_t>(k)]);
}

// Weights {2, 0, 3} give the bounds 0.4, 0.4 and 1.0, so fraction 0.5 picks entry 2. A zero weight
// makes an empty interval, which only the shortcuts for fractions at or beyond 0 and 1 can still
// select.
int pickWeighted(const std::vector<int>& weights, float fraction) {
  if (weights.empty()) return -1;
  const int last = static_cast<int>(weights.size()) - 1;
  if (fraction <= 0.0f) return 0;
  if (fraction >= 1.0f) return last;
  std::vector<int> sums;
  int sum = 0;
  for (int w : weights) sums.push_back(sum += w);
  if (sums.back() == 0) return 0;  // no valid normalisation
  const float total = static_cast<float>(sums.back());
  int picked = 0;
  float below = 0.0f;
  for (int j = 0; j <= last; ++j) {
    const float g = static_cast<float>(sums[static_cast<size_t>(j)]) / total;
    if (below < fraction && fraction <= g) picked = j;
    below = g;
  }
  return picked;
}

void chooseWeightedBranch(const ActionTables& t, int story, short* position, short lastIndex,
                          std::uint16_t seedBase, float currentTime, int current, std::vector<int>* out) {
  if (lastIndex == -1) return;
  if (story < 0 || static_cast<size_t>(story) >= t.storyPlayLists.size()) return;
  if (*position > lastIndex) *position = 0;
  int k = *position + 1;
  if (k > lastIndex || k < 0) k = 0;  // a negative position counts as before the start
  const std::vector<int>& playList = t.storyPlayLists[static_cast<size_t>(story)];
  const std::vector<std::vector<int>>& branches = t.storyBranches[static_cast<size_t>(story)];
  const std::vector<std::vector<int>>& weights = t.storyBranchWeights[static_cast<size_t>(story)];
  // The time is cut to whole units, so calls within one unit share a seed. The sum wraps at 16
  // bits: base 65530 at time 10.7 gives 4.
  const std::uint16_t seed = static_cast<std::uint16_t>(seedBase + static_cast<int>(currentTime));

  if (valueOr(t.storyPlayMode, static_cast<size_t>(story), 0) == 1) {
    if (playList.empty()) return;
    const float r = seededRandom(seed, kPlayModeBranchSeed, false);
    const int e0 = indexOf(current, playList);
    if (e0 >= 0) {
      const int e = pickWeighted(weights[static_cast<size_t>(e0)], r);
      const std::vector<int>& choices = branches[static_cast<size_t>(e0)];
      // The branch counts only if the play list also holds it; otherwise the pick falls through to
      // the random entry below, which reuses the same fraction.
      if (e >= 0 && contains(playList, choices[static_cast<size_t>(e)])) {
        out->push_back(choices[static_cast<size_t>(e)]);
        return;
      }
    }
    const int size = static_cast<int>(playList.size());
    // The clamp keeps a fraction of 1 in range: with 4 entries, 0.6 picks entry 2, and 1.0 would
    // give 4 but is held at 3.
    const int f = std::min(std::max(static_cast<int>(static_cast<float>(size) * r), 0), size - 1);
    out->push_back(playList[static_cast<size_t>(f)]);
    return;
  }
  if (static_cast<size_t>(k) >= playList.size()) return;  // a last index beyond the play list
  if (playList[static_cast<size_t>(k)] == -1) {
    const int e = pickWeighted(weights[static_cast<size_t>(k)], seededRandom(seed, kBranchPointSeed, false));
    if (e >= 0) out->push_back(branches[static_cast<size_t>(k)][static_cast<size_t>(e)]);
    return;
  }
  out->push_back(playList[static_cast<size_t>(k)]);
}

bool exitChoiceMatches(const std::string& name, const std::vector<std::string>& choices) {
  bool isSearch = false;
  for (const std::string& choice : choices) {
    if (choiceNames(choice, name, &isSearch)) return true;
  }
  return false;
}

// The order of the names decides, not the closeness of the match: "find:run" on {"walk",
// "run_fast", "run"} answers 1.
int findExitChoiceTarget(const std::string& choice, const std::vector<std::string>& names) {
  bool isSearch = false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (choiceNames(choice, names[i], &isSearch)) return static_cast<int>(i);
  }
  return -1;
}

ExitDecision chooseActionExit(const ExitChoices& exits, const std::vector<std::string>& candidateNames,
                              float frame, bool flagIn, std::vector<int>* candidates) {
  ExitDecision decision;
  decision.hasChoices = flagIn;
  // Every agent's pose asks this every step: the lists keep their storage from call to call.
  thread_local std::vector<std::string> choices;
  thread_local std::vector<int> unnamed;
  choices.clear();
  unnamed.clear();
  for (const std::string& c : exits.choices) {
    // Reading stops at an empty choice instead of skipping it, so index j still selects the
    // matching start and end frame.
    if (c.empty() || choices.size() == 11) break;
    choices.push_back(c);
  }
  if (!choices.empty()) decision.hasChoices = true;

  candidates->clear();
  for (size_t i = 0; i < candidateNames.size(); ++i) {
    candidates->push_back(static_cast<int>(i));
    if (!exitChoiceMatches(candidateNames[i], choices)) unnamed.push_back(static_cast<int>(i));
  }
  for (size_t j = 0; j < choices.size(); ++j) {
    const float start = static_cast<float>(valueOr(exits.startFrames, j, 0));
    const float end = static_cast<float>(valueOr(exits.endFrames, j, 0));
    // The window is half open: 10 to 20 includes frame 10 but not frame 20. A choice with both
    // frames missing has the window 0 to 0 and never opens.
    if (!(frame >= start && frame < end)) continue;
    const int k = findExitChoiceTarget(choices[j], candidateNames);
    if (k >= 0) {
      decision.exitCandidate = k;
      return decision;
    }
  }
  // With candidates walk, run and idle and a closed choice "run", the list becomes {0, 2}. Without
  // choices every candidate is unnamed, so the list stays whole and an incoming flag is cleared.
  // If all are named, list and flag stay.
  if (!unnamed.empty()) {
    decision.hasChoices = false;
    *candidates = unnamed;
  }
  return decision;
}

// The copied lists hold node numbers and indices into typeActionNames, which is not copied, so
// `to` must have the same actions in the same order. A new field filled by either of the two graph
// builders has to be added here as well.
void copyStateTables(const ActionTables& from, ActionTables* to) {
  to->typeStates = from.typeStates;
  to->feedNodes = from.feedNodes;
  to->feedNames = from.feedNames;
  to->feedStates = from.feedStates;
  to->cycleNodes = from.cycleNodes;
  to->cycleNames = from.cycleNames;
  to->pairFromStates = from.pairFromStates;
  to->pairToStates = from.pairToStates;
  to->statePaths = from.statePaths;
  to->linkedActions = from.linkedActions;
  to->linkedActionNames = from.linkedActionNames;
  to->linkedActionStates = from.linkedActionStates;
  to->cycleActions = from.cycleActions;
  to->cycleActionNames = from.cycleActionNames;
  to->actionPaths = from.actionPaths;
}

}  // namespace throng
