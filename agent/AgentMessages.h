#pragma once
/// The agent's answers to its request messages, as HrdAgent::compute hands them over: the resets,
/// the dynamics messages (passed to physics while the agent's dynamics flags allow), the rig
/// matches and fetches (the agent group of its type), the cache records, the mesh drive and the
/// single-agent cache frames, and the current-action query. Every answer reads its request from
/// its mailbox and does nothing when the mailbox is empty (a pull no sender made). No answer
/// reports an error; the mesh drive warns when its meshes are not paired. Main thread only.

#include "agent/AgentNode.h"
#include "core/Mailboxes.h"

#include <maya/MObject.h>

class MDataBlock;

namespace throng {

/// Answers `message` on `agent`; `block` is the data block of the pull. Messages answered
/// elsewhere (the pose, the channel requests, the draw switches, `_InitPMsg`, `_PlaceInitMsg`) and
/// the entry message do nothing here.
void answerAgentRequest(HrdAgent& agent, AgentMessage message, MDataBlock& block);
/// `_KinematicDynMsg`'s answer, which reads nothing of the data block.
void answerKinematicDynamics(HrdAgent& agent);

/// What the sender of `_KinematicDynMsg` knows of the agent it asks: the agent's first DAG parent
/// as the step's walk found it, while the scene still holds it, so that the answer's tracking of
/// the root motion need not ask the host for the agent's parent. Read only by the answer of `agent`
/// made without a pull (nothing of the host runs before it).
struct KnownAgentParent {
  const HrdAgent* agent = nullptr;
  const MObject* parent = nullptr;
};
extern Mailbox<const KnownAgentParent> knownAgentParentMailbox;

/// The warning of a mesh drive whose source and target lists differ in length.
extern const char* const kNeedPairingWarning;

}  // namespace throng
