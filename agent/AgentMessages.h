#pragma once
/// The agent's answers to its request messages, as HrdAgent::compute hands them over: the resets,
/// the dynamics messages (passed to physics while the agent's dynamics flags allow), the rig
/// matches and fetches (the agent group of its type), the cache records, the mesh drive and the
/// single-agent cache frames, and the current-action query. Every answer reads its request from
/// its mailbox and does nothing when the mailbox is empty (a pull no sender made). No answer
/// reports an error; the mesh drive warns when its meshes are not paired. Main thread only.

#include "agent/AgentNode.h"

class MDataBlock;

namespace throng {

/// Answers `message` on `agent`; `block` is the data block of the pull. Messages answered
/// elsewhere (the pose, the channel requests, the draw switches, `_InitPMsg`, `_PlaceInitMsg`) and
/// the entry message do nothing here.
void answerAgentRequest(HrdAgent& agent, AgentMessage message, MDataBlock& block);
/// `_KinematicDynMsg`'s answer, which reads nothing of the data block.
void answerKinematicDynamics(HrdAgent& agent);

/// The warning of a mesh drive whose source and target lists differ in length.
extern const char* const kNeedPairingWarning;

}  // namespace throng
