#pragma once
/// The output command interpreter: carries out one output word of a decision on one agent of the
/// step, through an attribute of the agent node, a change of the agent's transform, a channel
/// request or a dynamics message. The output application (OutputApplication.h) keeps the action,
/// aim, pin, follow, master and "attr:" words for itself and hands every other word here, with the
/// outputs of the type's default decision. Words are read by parseOutputCommand (OutputWords.h);
/// the first reading that accepts a word is the only one that acts.
///
/// Thresholds: "hp.set", "mp.set" and "bv.set:" need a strength above 0.99 (so they never act from
/// the default decision, whose strength is -1); "tell" and "hear" a value of 0.8; the dynamics
/// words above 0.1; "parent:" and pins above 0.95; "maya." scripts and the mutes compare with 0.5.
/// A fully dynamic agent takes only the sound and colour words. "agentScale" multiplies the
/// agent's scale by 1 + value x 0.04167 and holds the result within the attribute's limits.
///
/// Main thread only: it pulls the agent's messages.

#include "solver/OutputWords.h"

#include <cstddef>
#include <string>

namespace throng {

struct SimulationContext;

/// Carries out `word` with value `value` on agent `agent` (of type `type`). `addSwitch` is the
/// `outputType` of the word's default output (not 0: accumulate rather than replace); `strength`
/// the strongest firing of the word in this step, -1 for a default output.
void applyOutputCommand(SimulationContext* context, size_t agent, const std::string& word, float value,
                        int addSwitch, size_t type, float strength);
/// The same for `word` already read (`command`: parseOutputCommand(word)), as the output phase
/// keeps the readings of the words its agents fire.
void applyOutputCommand(SimulationContext* context, size_t agent, const std::string& word,
                        const OutputCommand& command, float value, int addSwitch, size_t type, float strength);

}  // namespace throng
