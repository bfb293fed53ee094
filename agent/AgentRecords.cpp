/*
 * Holds the bookkeeping behind one agent's requests: matrix answers, playback rates and blends
 * collected for a step, and cached sense results. Rates are gathered first, then
 * computeActionRate() reduces them to one factor per action or one global factor, and only after
 * that does rateOf() give combined rates.
 */
#include "agent/AgentRecords.h"

#include "agent/ActionRate.h"

#include <utility>
#include <vector>

namespace throng {

Mailbox<ChannelData> channelDataMailbox;
Mailbox<AgentActionState> actionStateMailbox;
Mailbox<DynamicsMessage> dynamicsMailbox;
const void* hitBodyRecord = nullptr;

ChannelData::ChannelData() {
  // Element 0 is a placeholder, so real answers start at index 1; with three elements stored,
  // matrixAnswerCount() gives 2 and matrixAnswer(0) reads element 1.
  resultMatrices.append(MMatrix::identity);
}

unsigned ChannelData::matrixAnswerCount() const {
  return resultMatrices.length() > 1 ? resultMatrices.length() - 1 : 0;
}

MMatrix ChannelData::matrixAnswer(unsigned i) const {
  return i < matrixAnswerCount() ? resultMatrices[i + 1] : MMatrix::identity;
}

void AgentActionState::addActionRate(const MObject& action, float value, float strength) {
  // Once a global rate is present, per-action rates are dropped; those collected earlier stay
  // stored but are no longer consulted.
  if (useGlobalRate) return;
  rateActions.append(action);
  rateValues.append(value);
  rateStrengths.append(strength);
}

void AgentActionState::addGlobalRate(float value, float strength) {
  globalRateValues.append(value);
  globalRateStrengths.append(strength);
  useGlobalRate = 1;
}

void AgentActionState::addBlendAction(const MObject& action, float value, float strength) {
  blendActions.append(action);
  blendWeights.append(value * strength);
  hasBlendGroup = 1;
}

// Under a global rate the output arrays are left untouched. Otherwise the collected lists are
// replaced by one combined entry per distinct action and rateStrengths ends up empty, so run it
// once per collected set.
void AgentActionState::computeActionRate(MObjectArray& actions, MFloatArray& values, MFloatArray& strengths) {
  if (useGlobalRate) {
    std::vector<float> v(globalRateValues.length()), w(globalRateStrengths.length());
    globalRateValues.get(v.data());
    globalRateStrengths.get(w.data());
    rateFactor = combineRates(v.data(), w.data(), v.size() < w.size() ? v.size() : w.size());
    return;
  }
  // The outputs as collected, for the callers that show them. The walk below pairs the actions
  // it appended with the copied values, whatever the caller's array held before.
  const unsigned base = actions.length();
  const unsigned count =
      rateActions.length() < rateValues.length() ? rateActions.length() : rateValues.length();
  for (unsigned i = 0; i < rateActions.length(); ++i) actions.append(rateActions[i]);
  values = rateValues;
  strengths = rateStrengths;
  rateActions.clear();
  rateValues.clear();
  rateStrengths.clear();

  std::vector<char> visited(count, 0);
  std::vector<float> v, w;
  for (unsigned i = 0; i < count; ++i) {
    if (visited[i]) continue;
    const MObject& action = actions[base + i];
    v.clear();
    w.clear();
    // Gathers all entries of the same action: for A, B, A with values 2, 3, 4, the first pass
    // combines 2 and 4, the second takes 3, and the third is skipped as visited.
    for (unsigned j = i; j < count; ++j) {
      if (visited[j] || !(actions[base + j] == action)) continue;
      visited[j] = 1;
      v.push_back(values[j]);
      w.push_back(j < strengths.length() ? strengths[j] : 0.0f);
    }
    rateActions.append(action);
    rateValues.append(combineRates(v.data(), w.data(), v.size()));
  }
}

float AgentActionState::rateOf(const MObject& action) const {
  if (useGlobalRate) return rateFactor;
  for (unsigned i = 0; i < rateActions.length() && i < rateValues.length(); ++i) {
    if (rateActions[i] == action) return rateValues[i];
  }
  // An action nobody set a rate for plays at the neutral factor.
  return 1.0f;
}

void AgentSenseCache::clearNeighbourMasks() {
  soundMask.clear();
  visionMask.clear();
  soundMaskReady = false;
  visionMaskReady = false;
}

void AgentSenseCache::renew() {
  fired.clear();
  // The bound asked for since the last renewal is kept before the reset to -1.
  nearBoundBefore = nearBoundAsked;
  nearBoundAsked = -1.0;
  if (!sensed) {
    clearNeighbourMasks();
    return;
  }
  forEachList([](auto& list) { list.clear(); });
  // A default-constructed instance supplies the reset values, so they follow the member
  // initialisers.
  static const AgentSenseCache fresh;
  sensed = fresh.sensed;
  soundMaskReady = fresh.soundMaskReady;
  visionMaskReady = fresh.visionMaskReady;
  nothingHeard = fresh.nothingHeard;
  nothingSeen = fresh.nothingSeen;
  nearBound = fresh.nearBound;
  representativeCount = fresh.representativeCount;
  noVisibleRoad = fresh.noVisibleRoad;
  noFlowRoad = fresh.noFlowRoad;
  noPath = fresh.noPath;
}

}  // namespace throng
