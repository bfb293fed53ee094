#pragma once
/// Output words that write named numbers of an agent and that run scene scripts: "bv:" and
/// "bv.set:" set an agent variable (channel code 24); "attr:" words set a custom data item of one of
/// the agent's bones (code 43) to the output value or to the number a Python text returns; "maya."
/// words run a MEL or Python text in the host, or one of two texts chosen by the value. Script
/// texts come from the scene and run by design; "${…}" parts put only numbers into them. Main
/// thread only.

#include <cstddef>
#include <string>
#include <vector>

namespace throng {

struct SimulationContext;

/// Sets the agent's variable `name` to `value`, or adds `value` to it with `add`; a name the agent
/// lacks is made with the value.
void setAgentVariable(const SimulationContext& context, size_t agent, const std::string& name, float value,
                      bool add);

/// The agent's fired "attr:" words with their merged values and strongest strengths; a word counts
/// from strength 0.5 on. "attr:bone.item" stores the value in the bone's item; the scripted form
/// "attr:bone.item=maya.py:TEXT" stores what TEXT returns (0 when it returns no number).
void applyAttributeOutputs(SimulationContext& context, size_t agent,
                           const std::vector<std::string>& words, const std::vector<float>& values,
                           const std::vector<float>& strengths);

/// The scripted form of one "attr:" word: TEXT with its "${…}" parts replaced by the agent's
/// sensor values and variables, run as Python, its number stored in the named item (the context
/// told that a scene script ran).
void evaluateScriptedAttribute(SimulationContext& context, size_t agent, const std::string& word);

/// A "maya." word with value `value`: runs its MEL or Python text (or one of its two texts); the
/// one-text Python form has its "${…}" parts replaced first. Whatever the script reports, the
/// step goes on; the context is told that a scene script ran (SimulationContext::sceneScriptRan).
void runScriptOutput(SimulationContext& context, size_t agent, const std::string& word, float value);

}  // namespace throng
