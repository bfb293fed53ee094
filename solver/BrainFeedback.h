#pragma once
// The brain feedback of the marked agent: what the brain viewer shows of one agent's brain. When
// `_FeedbackMsg` is pulled on an agent (the selection callback, or a solver step on the agent
// whose `fMark` is on), the agent evaluates its brain once more in a world of its own: the scene
// read as a step reads it (StepWorld.h), every decision compiled afresh, the environment gathered,
// the sensors of this agent alone, its decisions evaluated and its outputs defuzzified with
// application off. What was evaluated, sensed, fired and merged, with the agent's action state and
// bone tree, goes into the scene's HrdAgentInfo node (perception/BrainTrace.h).
//
// Nothing reaches the scene but the info node: no pose, channel or dynamics request of an output
// is sent, the brain's compiled decisions and filter memory are left as they are, and the
// context mailbox is given back as it was (a step that asks for feedback still has its own
// context published). Main thread only.

namespace throng {

class HrdAgent;

/// One feedback pass of `agent`. Writes nothing when the scene has no brain node, no agent type
/// or no agent, or when `agent` is not one of the scene's agents.
void evaluateFeedbackBrain(HrdAgent& agent);

}  // namespace throng
