#pragma once
/// What an agent plays: the fired output words that name actions, stories, action groups, blends
/// and playback rates become candidates and rate entries of the agent's AgentActionState; the
/// winning action and story are chosen and the state is sent with `_SetPoseMsg`, on which the
/// agent starts, continues or blends its actions. Aim words become one aim request (channel code
/// 2). Two grammars, chosen by the settings node's `smpTrans` (the context's simpleTransitions):
/// the full one among the type's state-linked actions (applyActionOutput, sendActionChoice) and the
/// simple one among all the type's actions (applyDirectActionOutput, sendDirectActionChoice).
///
/// Main thread only: the sends pull the agent's messages. The candidate lists live for one agent's
/// output phase (solver/OutputApplication.h).

#include "agent/AgentRecords.h"
#include "solver/OutputWords.h"

#include <cstddef>
#include <string>
#include <vector>

namespace throng {

struct SimulationContext;

/// One agent's action and story candidates of a step, each with its score (value x strength).
/// Action ids are positions in the type's state-linked actions (in all its actions with simple
/// transitions); story ids positions in its stories.
struct ActionCandidates {
  std::vector<int> actions;
  std::vector<float> actionScores;
  std::vector<int> stories;
  std::vector<float> storyScores;
};

/// Takes `word` if it is an action word of the full grammar, adding candidates, blends or rates
/// for agent `agent` of type `type`; true when it was one (even if it named nothing known). False
/// hands the word to the numeric outputs: aim words and everything that is no action word.
bool applyActionOutput(const std::string& word, const SimulationContext& context, size_t agent, size_t type,
                       float value, float strength, ActionCandidates* candidates, AgentActionState* state);
/// The same for the simple transitions: action names among all the type's actions, ":rate" words
/// and "story:" words only.
bool applyDirectActionOutput(const std::string& word, const SimulationContext& context, size_t agent,
                             size_t type, float value, float strength, ActionCandidates* candidates,
                             AgentActionState* state);
/// The two above for `word` already read (`parsed`: parseActionWord(word, false) for the full
/// grammar, parseActionWord(word, true) for the simple one), as the output phase keeps the readings
/// of the words its agents fire.
bool applyActionOutput(const ActionWord& parsed, const std::string& word, const SimulationContext& context,
                       size_t agent, size_t type, float value, float strength, ActionCandidates* candidates,
                       AgentActionState* state);
bool applyDirectActionOutput(const ActionWord& parsed, const std::string& word, const SimulationContext& context,
                             size_t type, float value, float strength, ActionCandidates* candidates,
                             AgentActionState* state);

/// Chooses the winning action and story, fills the state's target, story and type and sends it
/// with `_SetPoseMsg`, when the type may take an action request: its default action is one of its
/// state-linked actions, or its action proxy is enabled. Otherwise sends nothing.
void sendActionChoice(const SimulationContext& context, size_t agent, size_t type,
                      const ActionCandidates& candidates, AgentActionState* state);
/// The same for the simple transitions: the type needs a default action among its actions.
void sendDirectActionChoice(const SimulationContext& context, size_t agent, size_t type,
                            const ActionCandidates& candidates, AgentActionState* state);

/// The aim request (channel code 2) of the agent's aim words and their merged values: per bone, in
/// the order of first appearance, the target's world matrix, the weight, the value (clamped to
/// [-1, 1]), the axes and the planar flag of its word of the largest value. Words whose target no
/// DAG node is called are skipped; targets found are kept in the step's aim-target cache.
void buildAimRequest(SimulationContext* context, const std::vector<std::string>& words,
                     const std::vector<float>& values, ChannelData* request);
/// Sends the aim request of buildAimRequest to agent `agent`, even when no word was usable.
void applyAimOutputs(SimulationContext* context, size_t agent, const std::vector<std::string>& words,
                     const std::vector<float>& values);

}  // namespace throng
