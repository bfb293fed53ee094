#pragma once
// Sensor values inside the script texts that decisions run: before a "maya." input or a Python
// output runs, each "${...}" part of its text becomes the current value of the keyword or brain
// variable inside it for the agent (SensorSubstitution.h writes the numbers).
//
// The run-time evaluation knows only the keywords that need no compiled decision state:
// "dynamics", the sound family on the step's neighbour lists, "av:" agent variables, "attr:" bone
// custom values, the "id." attributes and "noise.id". Every other keyword yields nothing here.
// Values that live inside agents are asked for with channel requests, so all of this runs on the
// main thread, outside the decision pass.

#include <maya/MObject.h>

#include <cstddef>
#include <string>
#include <vector>

namespace throng {

struct SimulationContext;

/// `text` with every complete "${...}" part replaced by its value for agent `agent` of `context`
/// (whose node is `agentNode`): a "bv:NAME" part by the agent's brain variable NAME (0 when it has
/// none, or without a name), any other part by the largest value evaluateSensorKeyword yields
/// (not below -100000000; 0 when it yields nothing). Main thread.
std::string substituteSensorValues(const std::string& text, const MObject& agentNode,
                                   const SimulationContext& context, size_t agent);

/// Appends the values of `keyword` for agent `agent` to `values`: one per heard neighbour for the
/// per-neighbour sound keywords, one value for the others, or none. "sound.d" is the plain
/// distance here (the compiled sensor squares it). Sound is silent on the first step frame, and a
/// muted listener hears nothing but its own frequency and the closing speeds. Neighbour lists that
/// the step did not build count as empty. Main thread (it sends channel requests).
void evaluateSensorKeyword(const std::string& keyword, const SimulationContext& context, size_t agent,
                           std::vector<float>* values);

}  // namespace throng
