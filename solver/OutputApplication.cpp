#include "solver/OutputApplication.h"

#include "agent/SimulationContext.h"
#include "motion/AgentTransformEdit.h"
#include "motion/SceneActionTables.h"
#include "perception/BrainTrace.h"
#include "solver/ActionOutputs.h"
#include "solver/Defuzzify.h"
#include "solver/OutputInterpreter.h"
#include "solver/OutputTargets.h"
#include "solver/OutputWords.h"
#include "solver/PinFollowOutputs.h"
#include "solver/ScriptOutputs.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

namespace throng {
namespace {

// The type's default outputs, each usable by one word: an entry a fired word takes is marked taken
// (in `taken`, the caller's list).
struct DefaultOutputs {
  const MStringArray* names = nullptr;
  std::vector<char>& taken;

  DefaultOutputs(const SimulationContext& context, size_t type, std::vector<char>* marks) : taken(*marks) {
    taken.clear();
    if (type >= context.defaultOutputNames.size()) return;
    names = &context.defaultOutputNames[type];
    taken.assign(names->length(), 0);
  }
  size_t size() const { return taken.size(); }
  int find(const std::string& word) const {
    for (size_t k = 0; k < taken.size(); ++k)
      if (taken[k] == 0 && word == (*names)[static_cast<unsigned int>(k)].asChar())
        return static_cast<int>(k);
    return -1;
  }
};

template <class Array, class T>
T defaultAt(const std::vector<Array>& lists, size_t type, size_t i, T fallback) {
  const unsigned int k = static_cast<unsigned int>(i);
  return type < lists.size() && k < lists[type].length() ? static_cast<T>(lists[type][k]) : fallback;
}

std::string defaultWord(const SimulationContext& context, size_t type, size_t k) {
  return context.defaultOutputNames[type][static_cast<unsigned int>(k)].asChar();
}
float defaultValue(const SimulationContext& context, size_t type, size_t k) {
  return defaultAt(context.defaultOutputValues, type, k, 0.0f);
}
int defaultAddSwitch(const SimulationContext& context, size_t type, size_t k) {
  return defaultAt(context.defaultOutputTypes, type, k, 0);
}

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

// Where the output application sends a word that is no action word.
enum class WordRoute : unsigned char {
  kAim,
  kUvPin,
  kParticleMove,
  kParticleTurn,
  kParticleMove2d,
  kParticleTurn2d,
  kFormationMove,
  kFormationTurn,
  kMaster,
  kAttribute,
  kDropped,  // a follow word of no known form
  kCommand,  // the command interpreter's
};

WordRoute routeOf(const std::string& word) {
  if (wordInside(word, ":aim")) return WordRoute::kAim;
  if (wordBegins(word, "uvpin:")) return WordRoute::kUvPin;
  if (wordBegins(word, "follow_p")) {
    if (word == "follow_p_t") return WordRoute::kParticleMove;
    if (word == "follow_p_r") return WordRoute::kParticleTurn;
    if (word == "follow_p_t(2d)") return WordRoute::kParticleMove2d;
    if (word == "follow_p_r(2d)") return WordRoute::kParticleTurn2d;
    return WordRoute::kDropped;
  }
  if (wordBegins(word, "ftp.follow")) {
    if (word == "ftp.follow" || word == "ftp.follow.t") return WordRoute::kFormationMove;
    if (word == "ftp.follow.r") return WordRoute::kFormationTurn;
    return WordRoute::kDropped;
  }
  if (wordBegins(word, "master.follow")) return WordRoute::kMaster;
  if (wordBegins(word, "attr:")) return WordRoute::kAttribute;
  return WordRoute::kCommand;
}

// What the output application reads of one word: its action form under one grammar, its route and
// its command (a type's default output goes to the interpreter whatever its route but the aim).
struct WordReading {
  ActionWord action;
  WordRoute route = WordRoute::kCommand;
  OutputCommand command;
};

// The readings of the words the agents fired, each read once under each grammar and kept: most
// agents fire the same few words every step, and reading a word is pure. Trimmed between agents
// when a scene fires more different words than it keeps (readings are pointed at within one
// agent's outputs).
class WordReadings {
 public:
  const WordReading& of(const std::string& word, bool direct) {
    std::unordered_map<std::string, WordReading>& kept = kept_[direct ? 1 : 0];
    const auto found = kept.find(word);
    if (found != kept.end()) return found->second;
    WordReading& reading = kept[word];
    reading.action = parseActionWord(word, direct);
    reading.route = routeOf(word);
    reading.command = parseOutputCommand(word);
    return reading;
  }
  void trim() {
    constexpr size_t kMostWords = 512;
    for (std::unordered_map<std::string, WordReading>& kept : kept_)
      if (kept.size() > kMostWords) kept.clear();
  }

 private:
  std::unordered_map<std::string, WordReading> kept_[2];
};

// Routes one merged word: to a collected list, or to the command interpreter (not while the type's
// action proxy plays). Follow words of no known form are dropped.
void routeWord(SimulationContext* context, size_t agent, size_t type, const std::string& word,
               const WordReading& reading, float value, float strongest, int addSwitch, bool proxy,
               Collected* collected) {
  switch (reading.route) {
    case WordRoute::kAim:
      collected->aims.add(word, value);
      break;
    case WordRoute::kUvPin:
      collected->pins.add(word, value);
      break;
    case WordRoute::kParticleMove:
      collected->particleMove.push_back(value);
      break;
    case WordRoute::kParticleTurn:
      collected->particleTurn.push_back(value);
      break;
    case WordRoute::kParticleMove2d:
      collected->particleMove2d.push_back(value);
      break;
    case WordRoute::kParticleTurn2d:
      collected->particleTurn2d.push_back(value);
      break;
    case WordRoute::kFormationMove:
      collected->formationMove.push_back(value);
      break;
    case WordRoute::kFormationTurn:
      collected->formationTurn.push_back(value);
      break;
    case WordRoute::kMaster: {
      const MasterFollowWord master = parseMasterFollowWord(word);
      if (master.valid) {
        MasterEntry entry{master.boneName, value, {}};
        std::copy(master.offsets, master.offsets + 6, entry.offsets.begin());
        collected->masters.push_back(entry);
      }
      break;
    }
    case WordRoute::kAttribute:
      collected->attributes.add(word, value);
      collected->attributeStrengths.push_back(strongest);
      break;
    case WordRoute::kDropped:
      break;
    case WordRoute::kCommand:
      if (!proxy) applyOutputCommand(context, agent, word, reading.command, value, addSwitch, type, strongest);
      break;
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

// What an agent's outputs come to before anything reaches the scene: each fired word that is no
// action word merged with its later firings and its default output (in the order of the first
// firings), the action and story candidates, and the default outputs that no fired word took.
struct AgentOutputPlan {
  struct Routed {
    const std::string* word;  // in the agent's fired outputs
    const WordReading* reading;
    float value, strongest;
    int addSwitch;
  };
  std::vector<Routed> routed;
  ActionCandidates candidates;
  std::vector<int> leftoverDefaults;  // positions in the type's default outputs
  // The planning's own lists: the fired words merged, the defaults taken, one word's firings.
  std::vector<char> merged, taken;
  std::vector<float> values, strengths;
  WordReadings readings;

  void clear() {
    routed.clear();
    for (std::vector<int>* ids : {&candidates.actions, &candidates.stories}) ids->clear();
    for (std::vector<float>* scores : {&candidates.actionScores, &candidates.storyScores}) scores->clear();
    leftoverDefaults.clear();
  }
};

// The plans of the output phases under way on this thread, kept with their lists' storage from
// agent to agent: a script word may step the crowd again inside an agent's outputs, and that
// phase takes the next plan.
class PlanHold {
 public:
  PlanHold() {
    if (depth_ == plans_.size()) plans_.push_back(std::make_unique<AgentOutputPlan>());
    plan_ = plans_[depth_++].get();
    plan_->clear();
  }
  ~PlanHold() { --depth_; }
  PlanHold(const PlanHold&) = delete;
  PlanHold& operator=(const PlanHold&) = delete;
  AgentOutputPlan& plan() { return *plan_; }

 private:
  static thread_local std::vector<std::unique_ptr<AgentOutputPlan>> plans_;
  static thread_local size_t depth_;
  AgentOutputPlan* plan_;
};
thread_local std::vector<std::unique_ptr<AgentOutputPlan>> PlanHold::plans_;
thread_local size_t PlanHold::depth_ = 0;

// The part that touches nothing of the scene: the action words into `state` and the candidates,
// every other word merged into the plan.
void planAgentOutputs(const SimulationContext& context, size_t agent, size_t type,
                      const AgentSenseCache& cache, AgentActionState* state, AgentOutputPlan* plan) {
  const FiredOutputs& fired = cache.fired;
  const bool direct = context.simpleTransitions != 0;
  DefaultOutputs defaults(context, type, &plan->taken);
  std::vector<char>& merged = plan->merged;
  std::vector<float>& values = plan->values;
  std::vector<float>& strengths = plan->strengths;
  merged.assign(fired.size(), 0);
  plan->clear();
  plan->readings.trim();

  for (size_t i = 0; i < fired.size(); ++i) {
    if (merged[i] != 0) continue;
    const std::string& word = fired.words[i];
    const WordReading& reading = plan->readings.of(word, direct);
    const bool actionWord =
        direct ? applyDirectActionOutput(reading.action, word, context, type, fired.values[i], fired.strengths[i],
                                         &plan->candidates, state)
               : applyActionOutput(reading.action, word, context, agent, type, fired.values[i],
                                   fired.strengths[i], &plan->candidates, state);
    if (actionWord) continue;

    values.assign(1, fired.values[i]);
    strengths.assign(1, fired.strengths[i]);
    for (size_t j = i + 1; j < fired.size(); ++j) {
      if (merged[j] == 0 && fired.words[j] == word) {
        values.push_back(fired.values[j]);
        strengths.push_back(fired.strengths[j]);
        merged[j] = 1;
      }
    }
    float fallback = 0.0f;
    int rule = kDefuzzWeighted;
    int addSwitch = 0;
    const int k = defaults.find(word);
    if (k >= 0) {
      const size_t d = static_cast<size_t>(k);
      fallback = defaultValue(context, type, d);
      rule = defaultAt(context.defaultDefuzzTypes, type, d, 0);
      addSwitch = defaultAddSwitch(context, type, d);
      defaults.taken[d] = 1;
    } else {
      fallback = builtInOutputDefault(word, typeValue(context.typeSoundRanges, type, 0.0f),
                                      typeValue(context.typeColorIds, type, 0),
                                      typeValue(context.typeSoundFreqs, type, 0));
    }
    float strongest = -1.0f;
    const float mergedValue = defuzzifyOutput(values, strengths, fallback, rule, &strongest);
    plan->routed.push_back(AgentOutputPlan::Routed{&word, &reading, mergedValue, strongest, addSwitch});
  }
  for (size_t k = 0; k < defaults.size(); ++k)
    if (defaults.taken[k] == 0) plan->leftoverDefaults.push_back(static_cast<int>(k));
}

// The effects, in the order applying word by word gives them: a word's effect never reads what the
// action words wrote, nor they the scene.
void applyOutputPlan(SimulationContext* context, size_t agent, size_t type, AgentActionState* state,
                     AgentOutputPlan& plan, FollowChoice* follow) {
  // The transform words and the pose's root motion move a copy of the agent's transform, written
  // before anything else acts on the agent and when the agent's outputs end.
  AgentTransformEdit edit(&stepAgentTransform(*context, agent));
  const MailboxScope<AgentTransformEdit> editing(agentTransformEditMailbox, &edit);
  const bool direct = context->simpleTransitions != 0;
  const bool proxy = type < context->actionTypes.size() && context->actionTypes[type].proxyEnabled == 1;
  Collected collected;
  for (const AgentOutputPlan::Routed& r : plan.routed)
    routeWord(context, agent, type, *r.word, *r.reading, r.value, r.strongest, r.addSwitch, proxy, &collected);

  MObjectArray rateActions;
  MFloatArray rateValues, rateStrengths;
  state->computeActionRate(rateActions, rateValues, rateStrengths);
  if (direct)
    sendDirectActionChoice(*context, agent, type, plan.candidates, state);
  else
    sendActionChoice(*context, agent, type, plan.candidates, state);

  for (int d : plan.leftoverDefaults) {
    const size_t k = static_cast<size_t>(d);
    const std::string word = defaultWord(*context, type, k);
    const WordReading& reading = plan.readings.of(word, direct);
    if (reading.route == WordRoute::kAim)
      collected.aims.add(word, defaultValue(*context, type, k));
    else
      applyOutputCommand(context, agent, word, reading.command, defaultValue(*context, type, k),
                         defaultAddSwitch(*context, type, k), type, -1.0f);
  }

  edit.flush();
  runCollected(context, agent, collected);
  chooseMaster(collected.masters, follow);
}

}  // namespace

void applyAgentOutputs(SimulationContext* context, size_t agent, size_t type, AgentSenseCache* cache,
                       AgentActionState* state, bool apply, bool, FollowChoice* follow,
                       BrainTraceRecord* trace) {
  PlanHold hold;
  AgentOutputPlan& plan = hold.plan();
  planAgentOutputs(*context, agent, type, *cache, state, &plan);
  if (trace != nullptr) {
    for (const AgentOutputPlan::Routed& r : plan.routed) traceResult(trace, *r.word, r.value);
    for (int d : plan.leftoverDefaults)
      traceResult(trace, defaultWord(*context, type, static_cast<size_t>(d)),
                  defaultValue(*context, type, static_cast<size_t>(d)));
  }
  if (apply) applyOutputPlan(context, agent, type, state, plan, follow);
}

void applyDefaultOutputs(SimulationContext* context, size_t agent, size_t type, bool apply, bool,
                         BrainTraceRecord* trace) {
  std::vector<char> taken;
  const DefaultOutputs defaults(*context, type, &taken);
  for (size_t k = 0; k < defaults.size(); ++k) {
    const std::string word = defaultWord(*context, type, k);
    const float value = defaultValue(*context, type, k);
    if (apply)
      applyOutputCommand(context, agent, word, value, defaultAddSwitch(*context, type, k), type, -1.0f);
    if (trace != nullptr) {
      trace->outputNames.push_back(word);
      trace->outputValues.push_back(value);
    }
  }
}

}  // namespace throng
