#include "solver/OutputApplication.h"

#include "agent/SimulationContext.h"
#include "motion/SceneActionTables.h"
#include "perception/BrainTrace.h"
#include "solver/ActionOutputs.h"
#include "solver/Defuzzify.h"
#include "solver/OutputInterpreter.h"
#include "solver/OutputWords.h"
#include "solver/PinFollowOutputs.h"
#include "solver/ScriptOutputs.h"

#include <algorithm>
#include <array>

namespace throng {
namespace {

// The type's default outputs, each usable by one word: an entry a fired word takes is removed.
struct DefaultOutputs {
  std::vector<std::string> words;
  std::vector<float> values;
  std::vector<int> addSwitches;
  std::vector<int> rules;

  DefaultOutputs(const SimulationContext& context, size_t type) {
    if (type >= context.defaultOutputNames.size()) return;
    const MStringArray& names = context.defaultOutputNames[type];
    for (unsigned int i = 0; i < names.length(); ++i) {
      words.push_back(names[i].asChar());
      values.push_back(at(context.defaultOutputValues, type, i, 0.0f));
      addSwitches.push_back(at(context.defaultOutputTypes, type, i, 0));
      rules.push_back(at(context.defaultDefuzzTypes, type, i, 0));
    }
  }
  template <class Array, class T>
  static T at(const std::vector<Array>& lists, size_t type, unsigned int i, T fallback) {
    return type < lists.size() && i < lists[type].length() ? static_cast<T>(lists[type][i]) : fallback;
  }
  int find(const std::string& word) const {
    const auto it = std::find(words.begin(), words.end(), word);
    return it == words.end() ? -1 : static_cast<int>(it - words.begin());
  }
  void erase(int k) {
    words.erase(words.begin() + k);
    values.erase(values.begin() + k);
    addSwitches.erase(addSwitches.begin() + k);
    rules.erase(rules.begin() + k);
  }
};

struct WordValues {
  std::vector<std::string> words;
  std::vector<float> values;
  void add(const std::string& word, float value) {
    words.push_back(word);
    values.push_back(value);
  }
};

struct MasterEntry {
  std::string boneName;
  float value;
  std::array<float, 6> offsets;
};

// The words the output application keeps for its own appliers, collected over the agent's words.
struct Collected {
  WordValues aims, pins, attributes;
  std::vector<float> attributeStrengths;
  std::vector<float> particleMove, particleTurn, particleMove2d, particleTurn2d;
  std::vector<float> formationMove, formationTurn;
  std::vector<MasterEntry> masters;
};

// Routes one merged word: to a collected list, or to the command interpreter (not while the type's
// action proxy plays). Follow words of no known form are dropped.
void routeWord(SimulationContext* context, size_t agent, size_t type, const std::string& word, float value,
               float strongest, int addSwitch, bool proxy, Collected* collected) {
  if (wordInside(word, ":aim")) {
    collected->aims.add(word, value);
  } else if (wordBegins(word, "uvpin:")) {
    collected->pins.add(word, value);
  } else if (wordBegins(word, "follow_p")) {
    if (word == "follow_p_t")
      collected->particleMove.push_back(value);
    else if (word == "follow_p_r")
      collected->particleTurn.push_back(value);
    else if (word == "follow_p_t(2d)")
      collected->particleMove2d.push_back(value);
    else if (word == "follow_p_r(2d)")
      collected->particleTurn2d.push_back(value);
  } else if (wordBegins(word, "ftp.follow")) {
    if (word == "ftp.follow" || word == "ftp.follow.t")
      collected->formationMove.push_back(value);
    else if (word == "ftp.follow.r")
      collected->formationTurn.push_back(value);
  } else if (wordBegins(word, "master.follow")) {
    const MasterFollowWord master = parseMasterFollowWord(word);
    if (master.valid) {
      MasterEntry entry{master.boneName, value, {}};
      std::copy(master.offsets, master.offsets + 6, entry.offsets.begin());
      collected->masters.push_back(entry);
    }
  } else if (wordBegins(word, "attr:")) {
    collected->attributes.add(word, value);
    collected->attributeStrengths.push_back(strongest);
  } else if (!proxy) {
    applyOutputCommand(context, agent, word, value, addSwitch, type, strongest);
  }
}

void runCollected(SimulationContext* context, size_t agent, const Collected& c) {
  if (!c.aims.words.empty()) applyAimOutputs(context, agent, c.aims.words, c.aims.values);
  if (!c.pins.words.empty()) applyUvPinOutputs(context, agent, c.pins.words, c.pins.values);
  if (!c.particleTurn.empty()) faceParticle(context, agent, c.particleTurn, false);
  if (!c.particleMove.empty()) followParticle(context, agent, c.particleMove, false);
  if (!c.particleTurn2d.empty()) faceParticle(context, agent, c.particleTurn2d, true);
  if (!c.particleMove2d.empty()) followParticle(context, agent, c.particleMove2d, true);
  if (!c.formationTurn.empty()) faceFormationTarget(context, agent, c.formationTurn);
  if (!c.formationMove.empty()) followFormationTarget(context, agent, c.formationMove);
  if (!c.attributes.words.empty())
    applyAttributeOutputs(*context, agent, c.attributes.words, c.attributes.values, c.attributeStrengths);
}

// The master word of the highest value above 0.501 (the first of equal ones) sets the follow.
void chooseMaster(const std::vector<MasterEntry>& masters, FollowChoice* follow) {
  const MasterEntry* best = nullptr;
  for (const MasterEntry& m : masters) {
    if (m.value > 0.501f && (best == nullptr || m.value > best->value)) best = &m;
  }
  if (best == nullptr || follow == nullptr) return;
  follow->follow = true;
  follow->boneName = best->boneName.c_str();
  std::copy(best->offsets.begin(), best->offsets.end(), follow->offsets);
}

void traceResult(BrainTraceRecord* trace, const std::string& word, float value) {
  if (trace == nullptr || !isTransformOutput(word)) return;
  trace->resultNames.push_back(word);
  trace->resultValues.push_back(value);
}

template <class Array, class T>
T typeValue(const Array& values, size_t type, T fallback) {
  return type < values.length() ? static_cast<T>(values[static_cast<unsigned int>(type)]) : fallback;
}

}  // namespace

void applyAgentOutputs(SimulationContext* context, size_t agent, size_t type, AgentSenseCache* cache,
                       AgentActionState* state, bool apply, bool, FollowChoice* follow, BrainTraceRecord* trace) {
  const FiredOutputs& fired = cache->fired;
  const bool direct = context->simpleTransitions != 0;
  const bool proxy = type < context->actionTypes.size() && context->actionTypes[type].proxyEnabled == 1;
  DefaultOutputs defaults(*context, type);
  std::vector<char> merged(fired.size(), 0);
  ActionCandidates candidates;
  Collected collected;

  for (size_t i = 0; i < fired.size(); ++i) {
    if (merged[i] != 0) continue;
    const std::string& word = fired.words[i];
    const bool actionWord = direct ? applyDirectActionOutput(word, *context, agent, type, fired.values[i],
                                                             fired.strengths[i], &candidates, state)
                                   : applyActionOutput(word, *context, agent, type, fired.values[i],
                                                       fired.strengths[i], &candidates, state);
    if (actionWord) continue;

    std::vector<float> values{fired.values[i]};
    std::vector<float> strengths{fired.strengths[i]};
    for (size_t j = i + 1; j < fired.size(); ++j) {
      if (merged[j] == 0 && fired.words[j] == word) {
        values.push_back(fired.values[j]);
        strengths.push_back(fired.strengths[j]);
        merged[j] = 1;
      }
    }
    float defaultValue = 0.0f;
    int rule = kDefuzzWeighted;
    int addSwitch = 0;
    const int k = defaults.find(word);
    if (k >= 0) {
      defaultValue = defaults.values[static_cast<size_t>(k)];
      rule = defaults.rules[static_cast<size_t>(k)];
      addSwitch = defaults.addSwitches[static_cast<size_t>(k)];
      defaults.erase(k);
    } else {
      defaultValue = builtInOutputDefault(word, typeValue(context->typeSoundRanges, type, 0.0f),
                                          typeValue(context->typeColorIds, type, 0),
                                          typeValue(context->typeSoundFreqs, type, 0));
    }
    float strongest = -1.0f;
    const float mergedValue = defuzzifyOutput(values, strengths, defaultValue, rule, &strongest);
    if (apply) routeWord(context, agent, type, word, mergedValue, strongest, addSwitch, proxy, &collected);
    traceResult(trace, word, mergedValue);
  }

  if (apply) {
    MObjectArray rateActions;
    MFloatArray rateValues, rateStrengths;
    state->computeActionRate(rateActions, rateValues, rateStrengths);
    if (direct)
      sendDirectActionChoice(*context, agent, type, candidates, state);
    else
      sendActionChoice(*context, agent, type, candidates, state);
  }

  for (size_t k = 0; k < defaults.words.size(); ++k) {
    const std::string& word = defaults.words[k];
    if (apply) {
      if (wordInside(word, ":aim"))
        collected.aims.add(word, defaults.values[k]);
      else
        applyOutputCommand(context, agent, word, defaults.values[k], defaults.addSwitches[k], type, -1.0f);
    }
    traceResult(trace, word, defaults.values[k]);
  }

  if (apply) runCollected(context, agent, collected);
  chooseMaster(collected.masters, follow);
}

void applyDefaultOutputs(SimulationContext* context, size_t agent, size_t type, bool apply, bool,
                         BrainTraceRecord* trace) {
  const DefaultOutputs defaults(*context, type);
  for (size_t k = 0; k < defaults.words.size(); ++k) {
    if (apply)
      applyOutputCommand(context, agent, defaults.words[k], defaults.values[k], defaults.addSwitches[k], type,
                         -1.0f);
    if (trace != nullptr) {
      trace->outputNames.push_back(defaults.words[k]);
      trace->outputValues.push_back(defaults.values[k]);
    }
  }
}

}  // namespace throng
