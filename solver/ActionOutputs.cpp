/*
 * Turns one agent's fired output words into the state it is asked to play. Each word is matched
 * against the tables of the agent's type: names and groups become scored candidates, while blends
 * and rates go straight into the AgentActionState. Once the words are in, a send function picks
 * the winners, completes the state and hands it to the agent through a mailbox. Candidate ids mean
 * different things in the two grammars, so candidates gathered by one must go to the send function
 * of the same one. Aim words take a separate route and end in a channel request.
 */
#include "solver/ActionOutputs.h"

#include "agent/AgentNode.h"
#include "agent/SimulationContext.h"
#include "core/ArraySearch.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeMatrices.h"
#include "core/Random.h"
#include "motion/ActionPlayback.h"
#include "motion/AgentTransformEdit.h"
#include "motion/ChannelInterface.h"
#include "motion/SceneActionTables.h"
#include "perception/SensorRequests.h"
#include "solver/Defuzzify.h"
#include "solver/OutputTargets.h"
#include "solver/OutputWords.h"
#include "solver/SolverStep.h"

#include <algorithm>

namespace throng {
namespace {

// The seed constant of "actionGroupSelect:": the same member for an agent every frame.
constexpr float kGroupSelectDraw = 21.37f;

// Null tells a type without tables from one with empty tables; the send functions rely on that to
// send nothing.
const AgentTypeActions* typeActions(const SimulationContext& context, size_t type) {
  return type < context.actionTypes.size() ? &context.actionTypes[type] : nullptr;
}
// The type's actions; none for a type the context has no tables for.
const AgentTypeActions& actionsOrNone(const SimulationContext& context, size_t type) {
  // One shared empty instance, so the returned reference outlives the call and each name lookup in
  // it simply finds nothing.
  static const AgentTypeActions kNoActions;
  const AgentTypeActions* found = typeActions(context, type);
  return found != nullptr ? *found : kNoActions;
}

// Position of the first match, or -1; with duplicate names the later ones can't be reached by
// name. The -1 may be passed on, as the action and group lookups below check their range.
int positionOf(const std::string& name, const std::vector<std::string>& names) {
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}
int positionOf(int value, const std::vector<int>& values) {
  const auto it = std::find(values.begin(), values.end(), value);
  return it == values.end() ? -1 : static_cast<int>(it - values.begin());
}

// A null node for an index out of range, which includes the -1 of a failed positionOf.
MObject actionAt(const AgentTypeActions& type, int action) {
  return action >= 0 && static_cast<unsigned int>(action) < type.actions.length()
             ? type.actions[static_cast<unsigned int>(action)]
             : MObject();
}
// The action at position `linked` of the type's state-linked actions.
MObject linkedActionAt(const AgentTypeActions& type, int linked) {
  // Two lookups: a linked position gives an index into the type's actions, and that gives the
  // node. With linkedActions {4, 7}, position 1 means action 7, so the node is type.actions[7].
  const std::vector<int>& actions = type.tables.linkedActions;
  return linked >= 0 && static_cast<size_t>(linked) < actions.size() ? actionAt(type, actions[linked])
                                                                     : MObject();
}

// Ids and scores are parallel lists and must grow together. A repeated id is appended again rather
// than merged. Value 0.5 at strength 0.8 scores 0.4.
void addCandidate(std::vector<int>* ids, std::vector<float>* scores, int id, float value, float strength) {
  ids->push_back(id);
  scores->push_back(value * strength);
}

// An action name of the type: an action candidate (among the state-linked actions or, with
// `direct`, all actions). A "story:" word that names no action: a story candidate when it names a
// story. False for any other word.
bool applyNamedAction(const ActionWord& parsed, const std::string& word, const AgentTypeActions& type,
                      bool direct, float value, float strength, ActionCandidates* candidates) {
  // This choice of list fixes what the candidate id means; the send function has to translate it
  // back through the same list.
  const std::vector<std::string>& names =
      direct ? type.tables.typeActionNames : type.tables.linkedActionNames;
  // The whole word is compared before its parsed kind matters, so an action whose full name reads
  // like a story word is taken as the action.
  const int action = positionOf(word, names);
  if (action >= 0) {
    addCandidate(&candidates->actions, &candidates->actionScores, action, value, strength);
    return true;
  }
  // From here on the word counts as handled even if the story is unknown: it adds no candidate,
  // but it isn't passed on as a numeric output either.
  if (parsed.kind != ActionWordKind::kStory) return false;
  const int story = parsed.hasName ? positionOf(parsed.name, type.storyNames) : -1;
  if (story >= 0) addCandidate(&candidates->stories, &candidates->storyScores, story, value, strength);
  return true;
}

// A ":rate" word: "*" gives every action's rate; a per-action word the named action's rate entry,
// unless a rate for every action came first.
void applyRateWord(const ActionWord& parsed, const AgentTypeActions& type, bool direct, float value,
                   float strength, AgentActionState* state) {
  if (parsed.kind == ActionWordKind::kGlobalRate) {
    state->addGlobalRate(value, strength);
    return;
  }
  // The outcome depends on word order: a named rate that comes ahead of the "*" word still gets
  // its entry.
  if (state->useGlobalRate != 0 || !parsed.hasName) return;
  if (direct) {
    const int action = positionOf(parsed.name, type.tables.typeActionNames);
    if (action >= 0) state->addActionRate(actionAt(type, action), value, strength);
    return;
  }
  const int linked = positionOf(parsed.name, type.tables.linkedActionNames);
  if (linked >= 0) state->addActionRate(linkedActionAt(type, linked), value, strength);
}

// The members of shell group `group` that are state-linked actions: their positions there and
// their weights, in member order.
void linkedGroupMembers(const AgentTypeActions& type, int group, std::vector<int>* linked,
                        std::vector<int>* weights) {
  const ActionTables& tables = type.tables;
  // An unknown group name arrives as -1 and leaves both lists as they were, which callers see as
  // an empty group.
  if (group < 0 || static_cast<size_t>(group) >= tables.shellGroupActions.size()) return;
  const std::vector<int>& members = tables.shellGroupActions[group];
  // Weights may be missing or shorter than the member list; members without one count as 1.
  const std::vector<int>* memberWeights = static_cast<size_t>(group) < tables.shellGroupWeights.size()
                                              ? &tables.shellGroupWeights[group]
                                              : nullptr;
  for (size_t m = 0; m < members.size(); ++m) {
    const int position = positionOf(members[m], tables.linkedActions);
    // Skipping before either push keeps the two lists parallel. With members {5, 9, 2}, weights
    // {1, 3, 2} and linkedActions {2, 5}, action 9 drops out and the result is linked {1, 0},
    // weights {1, 2}.
    if (position < 0) continue;
    linked->push_back(position);
    if (weights != nullptr)
      weights->push_back(memberWeights != nullptr && m < memberWeights->size() ? (*memberWeights)[m] : 1);
  }
}

void sendPose(const SimulationContext& context, size_t agent, AgentActionState* state) {
  const MObject& node = stepAgentNode(context, agent);
  // An agent the step knows lives, and its transform is the walk's: neither is asked of the host,
  // whose records of the agent's node the step then leaves alone.
  HrdAgent* const known = stepAgentObject(context, agent);
  // Either handle is enough to reach the agent; with neither there is nobody to send to, and no
  // time is added to the profile.
  if (known == nullptr && node.isNull()) return;
  const uint64_t began = profileTicks();
  {
    // The state travels by mailbox, not as an argument, so this scope and the one for the
    // transform must stay open across both the direct answer and the pull.
    MailboxScope<AgentActionState> request(actionStateMailbox, state);
    const KnownAgentTransform place{known, &stepAgentTransform(context, agent), agentTransformEditMailbox.get()};
    MailboxScope<const KnownAgentTransform> placed(knownAgentTransformMailbox, &place);
    // The direct answer is tried first; the plug is pulled only when that reports the message as
    // not handled.
    if (!answerAgentMessageWithoutPull(known, node, AgentMessage::kSetPose)) {
      // The host's pull may read the transform: the output phase's moves reach it first.
      flushAgentTransformEdit();
      pullPlug(node, HrdAgent::attribute(AgentMessage::kSetPose));
    }
  }
  solverStepProfile().poseTicks += profileTicks() - began;
}

// Fills the state's story fields and target from the candidates and sends it; `actionOf` turns a
// winning candidate id into its action node.
template <class ActionOf>
void sendChoice(const SimulationContext& context, size_t agent, size_t type, const AgentTypeActions& actions,
                const ActionCandidates& candidates, AgentActionState* state, ActionOf actionOf) {
  const unsigned int t = static_cast<unsigned int>(type);
  // Pointed at rather than copied: a copy of a node object counts on the node's record.
  const MObject* target = t < context.typeDefaultAction.length() ? &context.typeDefaultAction[t] : &MObject::kNullObj;
  // Declared out here because `target` may point at it until the state is filled below; inside the
  // branch it would be gone by then.
  MObject chosen;
  // Stories count only alongside action candidates. Without any action candidate the story fields
  // keep what the caller put there and the target stays the type's default action.
  if (!candidates.actions.empty()) {
    const ActionChoice choice =
        pickWinningActions(candidates.actions, candidates.actionScores, candidates.stories,
                           candidates.storyScores, actions.tables.storyLengths);
    if (!candidates.stories.empty()) {
      // noStory tells whether stories were in play at all, storyChosen whether one won. When none
      // wins, storyIndex is left untouched, so it means something only with storyChosen at 1.
      state->noStory = 0;
      state->storyChosen = choice.story >= 0 ? 1 : 0;
      if (choice.story >= 0) state->storyIndex = static_cast<int16_t>(choice.story);
    } else {
      state->noStory = 1;
    }
    // With no winning action the default action set above remains the target.
    if (choice.action >= 0) {
      chosen = actionOf(choice.action);
      target = &chosen;
    }
  }
  state->targetAction = *target;
  state->agentType = static_cast<uint16_t>(type);
  sendPose(context, agent, state);
}

// Checks the length of both arrays, so a caller that gets true may index typeDefaultAction with
// this type directly.
bool hasDefaultAction(const SimulationContext& context, size_t type) {
  const unsigned int t = static_cast<unsigned int>(type);
  return t < context.typeHasDefaultAction.length() && context.typeHasDefaultAction[t] == 1 &&
         t < context.typeDefaultAction.length();
}

}  // namespace

bool applyActionOutput(const std::string& word, const SimulationContext& context, size_t agent, size_t type,
                       float value, float strength, ActionCandidates* candidates, AgentActionState* state) {
  return applyActionOutput(parseActionWord(word, false), word, context, agent, type, value, strength, candidates,
                           state);
}

bool applyActionOutput(const ActionWord& parsed, const std::string& word, const SimulationContext& context,
                       size_t agent, size_t type, float value, float strength, ActionCandidates* candidates,
                       AgentActionState* state) {
  // For a type without tables the lookups below all miss; words of a recognised action kind are
  // still reported as handled.
  const AgentTypeActions& actions = actionsOrNone(context, type);
  const ActionTables& tables = actions.tables;
  switch (parsed.kind) {
    // Left for the aim route, where buildAimRequest parses the word by its own grammar.
    case ActionWordKind::kAim:
      return false;
    case ActionWordKind::kBlendGroup: {
      const int group = positionOf(parsed.name, tables.blendGroupNames);
      // Names and members are separate tables, so a name that is found still needs its member list
      // checked.
      if (group >= 0 && static_cast<size_t>(group) < tables.blendGroupActions.size()) {
        for (int member : tables.blendGroupActions[group])
          state->addBlendAction(actionAt(actions, member), value, strength);
      }
      return true;
    }
    // Blends look through all the type's actions even in this grammar, whereas candidates and
    // named rates here are confined to the state-linked ones.
    case ActionWordKind::kBlend: {
      const int action = positionOf(parsed.name, tables.typeActionNames);
      if (action >= 0) state->addBlendAction(actionAt(actions, action), value, strength);
      return true;
    }
    case ActionWordKind::kGlobalRate:
    case ActionWordKind::kActionRate:
      applyRateWord(parsed, actions, false, value, strength, state);
      return true;
    case ActionWordKind::kShellGroup:
    case ActionWordKind::kShellGroupSelect: {
      if (!parsed.hasName) return true;
      std::vector<int> linked, weights;
      linkedGroupMembers(actions, positionOf(parsed.name, tables.shellGroupNames), &linked, &weights);
      // An unknown group, or one without state-linked members, is still an action word: it is
      // consumed without a candidate.
      if (linked.empty()) return true;
      // The draw is seeded by the agent index plus this constant. The fixed value keeps an agent
      // on one member as long as the weights stay the same; the current time lets the draw change
      // from frame to frame.
      const float constant =
          parsed.kind == ActionWordKind::kShellGroupSelect ? kGroupSelectDraw : context.currentTime;
      const int chosen =
          pickGroupMember(weights, seededRandom(static_cast<uint32_t>(agent), constant, false));
      // `chosen` indexes the filtered list, not the type's actions, so linked[chosen] turns it
      // into the candidate id: with linked {1, 0}, a draw of 1 gives id 0.
      if (chosen >= 0)
        addCandidate(&candidates->actions, &candidates->actionScores, linked[chosen], value, strength);
      return true;
    }
    case ActionWordKind::kShellGroupRate: {
      if (!parsed.hasName) return true;
      std::vector<int> linked;
      // No weights are needed, since there is no draw: each linked member gets the same rate.
      linkedGroupMembers(actions, positionOf(parsed.name, tables.shellGroupNames), &linked, nullptr);
      for (int position : linked) state->addActionRate(linkedActionAt(actions, position), value, strength);
      return true;
    }
    case ActionWordKind::kStory:
    case ActionWordKind::kOther:
      return applyNamedAction(parsed, word, actions, false, value, strength, candidates);
  }
  return false;
}

// The agent index goes unused because this grammar draws no group members and so needs no seed.
bool applyDirectActionOutput(const std::string& word, const SimulationContext& context, size_t, size_t type,
                             float value, float strength, ActionCandidates* candidates,
                             AgentActionState* state) {
  return applyDirectActionOutput(parseActionWord(word, true), word, context, type, value, strength, candidates,
                                 state);
}

bool applyDirectActionOutput(const ActionWord& parsed, const std::string& word, const SimulationContext& context,
                             size_t type, float value, float strength, ActionCandidates* candidates,
                             AgentActionState* state) {
  const AgentTypeActions& actions = actionsOrNone(context, type);
  // Only rates have a branch of their own. Any other kind is compared as a whole word with the
  // action names, and returns false unless it matches one or is a story word.
  if (parsed.kind == ActionWordKind::kGlobalRate || parsed.kind == ActionWordKind::kActionRate) {
    applyRateWord(parsed, actions, true, value, strength, state);
    return true;
  }
  return applyNamedAction(parsed, word, actions, true, value, strength, candidates);
}

void sendActionChoice(const SimulationContext& context, size_t agent, size_t type,
                      const ActionCandidates& candidates, AgentActionState* state) {
  const AgentTypeActions* actions = typeActions(context, type);
  if (actions == nullptr) return;
  // An enabled proxy is enough by itself, so the default action is then not examined.
  bool takesChoice = actions->proxyEnabled == 1;
  if (!takesChoice && hasDefaultAction(context, type)) {
    // The default action is known as a node: it is first turned into an index among the type's
    // actions, then that index is sought among the linked ones. If it is action 7 and
    // linkedActions is {4, 7}, the type qualifies.
    const int action =
        indexOfObject(context.typeDefaultAction[static_cast<unsigned int>(type)], actions->actions);
    takesChoice = action >= 0 && positionOf(action, actions->tables.linkedActions) >= 0;
  }
  // Blends and rates already gathered in the state go unsent as well.
  if (!takesChoice) return;
  sendChoice(context, agent, type, *actions, candidates, state,
             [&](int linked) { return linkedActionAt(*actions, linked); });
}

void sendDirectActionChoice(const SimulationContext& context, size_t agent, size_t type,
                            const ActionCandidates& candidates, AgentActionState* state) {
  const AgentTypeActions* actions = typeActions(context, type);
  if (actions == nullptr || !hasDefaultAction(context, type)) return;
  // Being flagged as having a default is not enough: the node must also be among the type's
  // actions. Linked or not makes no difference here.
  if (indexOfObject(context.typeDefaultAction[static_cast<unsigned int>(type)], actions->actions) < 0) return;
  sendChoice(context, agent, type, *actions, candidates, state,
             [&](int action) { return actionAt(*actions, action); });
}

void buildAimRequest(SimulationContext* context, const std::vector<std::string>& words,
                     const std::vector<float>& values, ChannelData* request) {
  struct Entry {
    std::string bone;
    float weight;
    MMatrix target;
    float value;
    int aimAxis, secondAxis, planar;
  };
  // A list searched linearly rather than a map, so that bones keep their order of first
  // appearance.
  std::vector<Entry> entries;
  for (size_t i = 0; i < words.size() && i < values.size(); ++i) {
    const AimWord aim = parseAimWord(words[i]);
    if (!aim.valid) continue;
    // The cache's names, nodes and matrices share one index. A target's matrix is read when it is
    // first met and reused for later words and agents while the cache lasts.
    int target = indexOfString(MString(aim.targetName.c_str()), context->aimTargetNames);
    if (target < 0) {
      const MObject node = firstDagNodeNamed(aim.targetName);
      // A name that isn't found is not cached, so each further word that uses it searches the
      // scene again.
      if (node.isNull()) continue;
      MMatrix world;
      worldMatrixOf(node, &world);
      context->aimTargetNames.append(aim.targetName.c_str());
      context->aimTargetNodes.append(node);
      context->aimTargetMatrices.append(world);
      // Taken after the three appends: with two targets cached before, the new one gets index 2.
      target = static_cast<int>(context->aimTargetNames.length()) - 1;
    }
    const Entry entry{aim.boneName,
                      aim.weight,
                      context->aimTargetMatrices[static_cast<unsigned int>(target)],
                      std::clamp(values[i], -1.0f, 1.0f),
                      aim.aimAxis,
                      aim.secondAxis,
                      aim.planar};
    auto listed =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.bone == aim.boneName; });
    // Values are compared after clamping and a tie keeps the earlier word: 1.5 followed by 2.0 for
    // one bone both become 1, so the first word's target and axes stay.
    if (listed == entries.end())
      entries.push_back(entry);
    else if (entry.value > listed->value)
      *listed = entry;
  }
  // The lists are appended to, not cleared, so `request` must come in with empty lists for intA to
  // match their length. Entry i of each list describes the same bone.
  request->code = kChannelAim;
  request->intA = static_cast<int32_t>(entries.size());
  request->intB = 0;
  for (const Entry& e : entries) {
    request->intList.append(0);
    request->nameList.append(e.bone.c_str());
    request->matrixList.append(e.target);
    request->floatListA.append(e.weight);
    request->floatListB.append(e.value);
    request->intListB.append(e.aimAxis);
    request->intListC.append(e.secondAxis);
    request->intListD.append(e.planar);
  }
}

void applyAimOutputs(SimulationContext* context, size_t agent, const std::vector<std::string>& words,
                     const std::vector<float>& values) {
  // A fresh request for each call, as buildAimRequest expects. The context isn't const because new
  // targets extend its cache.
  ChannelData request;
  buildAimRequest(context, words, values, &request);
  sendChannelData(stepAgentNode(*context, agent), &request);
}

}  // namespace throng
