#pragma once
/// What the action graph's nodes hold, as plain records read off the scene (the readers sit with
/// the node types: ActionShellNode.h, ActionProxyNode.h, StoryListNode.h), and how their action
/// names are matched against an agent type's actions. Actions are named by their base names (the
/// node name before "_action_", without a namespace); a name matches the first action of the type
/// with that base name, and a name that matches none is skipped. Host-free.

#include <string>
#include <vector>

namespace throng {

/// The markers that end the base names of action shells and story lists: the shell
/// "walk_actionShell_2" stands for the action "walk_action_1", and decision outputs name the story
/// "stroll_story_1" as "stroll" (nodeBaseName, core/Text.h).
constexpr const char* kActionShellNameMarker = "_actionShell_";
constexpr const char* kStoryNameMarker = "_story_";

/// An action shell's grouping: the action group it joins with its weight, and the blend group.
/// An empty name means no group.
struct ActionShellSettings {
  std::string group;
  std::string blendGroup;
  int weight = 1;
};

/// The play list of an action proxy: the base names of the entries whose `active` element is on,
/// from entry 0 up to the first inactive one, at most kMaxProxyEntries.
struct ActionProxySettings {
  bool enabled = true;
  std::vector<std::string> playList;
};
constexpr unsigned kMaxProxyEntries = 50;

/// The proxy that an agent type plays its sequence from: the last enabled one of `proxies` (in
/// depth-first order below the type's group); -1 when none is enabled.
int chooseActionProxy(const std::vector<ActionProxySettings>& proxies);

/// The type's action sequence from a proxy: for each play-list name, the index in `actionNames`
/// of the first action with that base name; names found nowhere are left out.
std::vector<int> proxySequence(const ActionProxySettings& proxy, const std::vector<std::string>& actionNames);

/// One candidate of a story step: an action's base name and its weight.
struct StoryCandidate {
  std::string name;
  int weight = 0;
};

/// One step of a story list as the node holds it: its `playList` text and the names of its
/// `branchList` element up to the first empty name, with the `weightList` weight of the same index.
struct StoryStepSettings {
  std::string text;
  std::vector<StoryCandidate> candidates;
};

/// A story list as the node holds it: the steps are the `playList` elements from 0 up to the
/// first whose `active` element is off.
struct StoryListSettings {
  bool interruptible = false;
  bool playMode = false;  ///< `playMode` not 0: every step is a branch step
  std::vector<StoryStepSettings> steps;
};

/// A step is a branch step when its text holds this, or when the story is in play mode.
constexpr const char* kBranchStepMarker = "...";

/// One entry of a story's play list, with actions as indices into the type's action names.
struct StoryEntry {
  int action = -1;                 ///< the action played; -1 for a branch point
  std::vector<int> branchActions;  ///< the candidates that name an action, in order
  std::vector<int> branchWeights;  ///< their weights
};

/// A story resolved against an agent type's actions.
struct StoryPlan {
  bool interruptible = false;
  bool playMode = false;
  std::vector<StoryEntry> entries;
};

/// Resolves a story's steps against the type's action base names. Outside play mode a branch step
/// becomes a branch point with its candidates that name actions, and is dropped when none does; a
/// plain step becomes the action its text names, dropped when there is none. In play mode every
/// step takes the action its text names together with its candidates, and is dropped (candidates
/// and all) when its text names no action.
StoryPlan planStory(const StoryListSettings& story, const std::vector<std::string>& actionNames);

}  // namespace throng
