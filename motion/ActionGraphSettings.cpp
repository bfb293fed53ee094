#include "motion/ActionGraphSettings.h"

#include <algorithm>
#include <utility>

namespace throng {
namespace {

int actionIndex(const std::string& name, const std::vector<std::string>& actionNames) {
  auto found = std::find(actionNames.begin(), actionNames.end(), name);
  return found == actionNames.end() ? -1 : static_cast<int>(found - actionNames.begin());
}

}  // namespace

int chooseActionProxy(const std::vector<ActionProxySettings>& proxies) {
  for (size_t i = proxies.size(); i-- > 0;) {
    if (proxies[i].enabled) return static_cast<int>(i);
  }
  return -1;
}

std::vector<int> proxySequence(const ActionProxySettings& proxy,
                               const std::vector<std::string>& actionNames) {
  std::vector<int> sequence;
  for (const std::string& name : proxy.playList) {
    int k = actionIndex(name, actionNames);
    if (k >= 0) sequence.push_back(k);
  }
  return sequence;
}

StoryPlan planStory(const StoryListSettings& story, const std::vector<std::string>& actionNames) {
  StoryPlan plan;
  plan.interruptible = story.interruptible;
  plan.playMode = story.playMode;
  for (const StoryStepSettings& step : story.steps) {
    StoryEntry entry;
    const bool branchStep = story.playMode || step.text.find(kBranchStepMarker) != std::string::npos;
    if (branchStep) {
      for (const StoryCandidate& candidate : step.candidates) {
        int k = actionIndex(candidate.name, actionNames);
        if (k < 0) continue;
        entry.branchActions.push_back(k);
        entry.branchWeights.push_back(candidate.weight);
      }
    }
    if (branchStep && !story.playMode) {
      if (entry.branchActions.empty()) continue;
    } else {
      entry.action = actionIndex(step.text, actionNames);
      if (entry.action < 0) continue;
    }
    plan.entries.push_back(std::move(entry));
  }
  return plan;
}

}  // namespace throng
