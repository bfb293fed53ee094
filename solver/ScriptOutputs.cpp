/*
 * Carries out an agent's output words, either as a ChannelData request sent to the agent's node or
 * as script text run in the host. Scripted attribute words do both: the text runs first, then its
 * number is sent as a custom item. Each script run is followed by sceneScriptRan, because a script
 * may delete nodes and the solver step compares the context's count of runs to know when to check
 * for that.
 */
#include "solver/ScriptOutputs.h"

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "motion/ChannelInterface.h"
#include "perception/SensorRequests.h"
#include "perception/TextSensors.h"
#include "solver/OutputTargets.h"
#include "solver/OutputWords.h"

#include <maya/MGlobal.h>

namespace throng {
namespace {

void setCustomItem(const MObject& agentNode, const std::string& item, float value) {
  ChannelData request;
  request.code = kChannelSetCustom;
  request.name = item.c_str();
  request.valueA = value;
  sendChannelData(agentNode, &request);
}

}  // namespace

void setAgentVariable(const SimulationContext& context, size_t agent, const std::string& name, float value,
                      bool add) {
  ChannelData request;
  request.code = kChannelSetBrainVariable;
  request.write = 1;
  request.name = name.c_str();
  request.valueA = value;
  request.add = add ? 1 : 0;
  sendChannelData(stepAgentNode(context, agent), &request);
}

void applyAttributeOutputs(SimulationContext& context, size_t agent,
                           const std::vector<std::string>& words, const std::vector<float>& values,
                           const std::vector<float>& strengths) {
  for (size_t i = 0; i < words.size() && i < values.size() && i < strengths.size(); ++i) {
    // Written as a negation so that a NaN strength is skipped too; 0.49 is skipped and 0.5 passes.
    if (!(strengths[i] >= 0.5f)) continue;
    const AttributeWord attribute = parseAttributeWord(words[i]);
    // The scripted form is tested first and ignores the merged value; the function it goes to
    // parses the word again and drops an invalid one itself.
    if (attribute.scripted)
      evaluateScriptedAttribute(context, agent, words[i]);
    else if (attribute.valid)
      setCustomItem(stepAgentNode(context, agent), attribute.item, values[i]);
  }
}

void evaluateScriptedAttribute(SimulationContext& context, size_t agent, const std::string& word) {
  const AttributeWord attribute = parseAttributeWord(word);
  if (!attribute.scripted || !attribute.valid) return;
  const MObject node = stepAgentNode(context, agent);
  const std::string text = substituteSensorValues(attribute.pythonText, node, context, agent);
  double result = 0.0;
  MGlobal::executePythonCommand(text.c_str(), result, false, false);
  context.sceneScriptRan();
  setCustomItem(node, attribute.item, static_cast<float>(result));
}

void runScriptOutput(SimulationContext& context, size_t agent, const std::string& word, float value) {
  const ScriptWord script = parseScriptWord(word);
  std::string text;
  // With no text to run, the context is not told of a script either.
  if (!scriptTextFor(script, value, &text)) return;
  if (script.language == ScriptLanguage::kMel) {
    MGlobal::executeCommand(text.c_str(), false, false);
  } else {
    // Sensor values go in before the run, as Python must get the finished text; MEL text is passed
    // on without this step.
    if (script.substitute) text = substituteSensorValues(text, stepAgentNode(context, agent), context, agent);
    MGlobal::executePythonCommand(text.c_str(), false, false);
  }
  context.sceneScriptRan();
}

}  // namespace throng
