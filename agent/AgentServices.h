#pragma once
/// What the agent's dispatcher (agent/AgentMessages.cpp, agent/AgentNode.cpp) hands to the layers
/// above the agent. The agent decides when a message reaches playback, channels, physics, caching
/// or the brain feedback (its switches, its dynamics flags, the agent group of its type, the frame
/// it has loaded); those layers carry the work out. Each installs its functions once, when it is
/// built into the plug-in; a function left null makes its share of the message do nothing, which
/// is what an agent does while that layer is absent.
///
/// Every function runs inside the agent's message pull, on the main thread.

#include <maya/MObject.h>

#include <cstdio>
#include <vector>

class MMatrixArray;

namespace throng {

class HrdAgent;
struct ChannelData;
struct DynamicsMessage;

/// The agent's action playback and channel requests, installed by motion (motion/MotionServices.cpp)
/// as it is loaded.
struct AgentMotionServices {
  /// `_SetPoseMsg`: the agent's pose of the step (motion/ActionPlayback.h).
  void (*answerSetPose)(HrdAgent* agent, float agentScale) = nullptr;
  /// `_ChannelDataMsg`: the request behind channelDataMailbox (motion/ChannelInterface.h); the
  /// request may be null.
  void (*applyChannelData)(HrdAgent* agent, ChannelData* request, float agentScale) = nullptr;
};

/// The agent's physics: ragdoll, dynamic bodies, forces and cloth.
struct AgentPhysicsServices {
  /// `_CheckCollideMsg`: the contact test of the request's `contactMode`; answers `contactFound`.
  void (*checkTerrainContact)(HrdAgent& agent, DynamicsMessage& request) = nullptr;
  /// `_DynOnMsg`: the whole body becomes a ragdoll (the request's `useForce` and `force`).
  void (*turnDynamicsOn)(HrdAgent& agent, DynamicsMessage& request) = nullptr;
  /// `_BodyDynOnMsg`: every body dynamic but the root, which stays kinematic.
  void (*turnBodyDynamicsOn)(HrdAgent& agent) = nullptr;
  /// `_PartialDynOnMsg`: the request's `dynamicBoneName` becomes dynamic or is detached.
  void (*turnPartialDynamicsOn)(HrdAgent& agent, DynamicsMessage& request) = nullptr;
  /// `_AddForceMsg`: the fields' forces at the bones onto the dynamic bodies.
  void (*applyFieldForces)(HrdAgent& agent) = nullptr;
  /// `_FillClothInfo`: the cloth's particles and triangles into the agent's cloth buffers.
  void (*fillClothInfo)(HrdAgent& agent) = nullptr;
  /// `_KinematicDynMsg`: the agent follows its ragdoll's root body.
  void (*followRagdollRoot)(HrdAgent& agent) = nullptr;
  /// `_KinematicDynMsg`: every body's kinematic target from the bones.
  void (*driveKinematicActors)(HrdAgent& agent) = nullptr;
  /// `_KinematicDynMsg`: the same for the bones that partial dynamics left kinematic.
  void (*syncPartialKinematicActors)(HrdAgent& agent) = nullptr;
  /// `_KinematicDynMsg` with cloth: the attach points and the collision spheres follow the bones.
  void (*updateClothAttachPoints)(HrdAgent& agent) = nullptr;
  void (*updateClothColliders)(HrdAgent& agent) = nullptr;
  /// Releases the ragdoll's bodies and/or joints and forgets them.
  void (*releaseRagdoll)(HrdAgent& agent, bool bodies, bool joints) = nullptr;
  /// Releases and forgets every bone's physics joint.
  void (*releaseBoneJoints)(HrdAgent& agent) = nullptr;
  /// Builds the ragdoll's bodies and joints, kinematic (`fullRagdollFlag`: every bone a body).
  void (*buildRagdoll)(HrdAgent& agent) = nullptr;
  /// Every body's pose from the bones.
  void (*resetRagdollPoses)(HrdAgent& agent) = nullptr;
  /// Gathers the agent's cloth nodes with their matrices into the agent; answers how many.
  unsigned (*gatherCloth)(HrdAgent& agent) = nullptr;
  /// Colliders and cloth objects from what gatherCloth gathered.
  void (*createAgentCloth)(HrdAgent& agent) = nullptr;
  /// Appends every bone's world matrix, agent scale applied.
  void (*collectBoneWorldMatrices)(HrdAgent& agent, MMatrixArray* matrices) = nullptr;
  /// The rig match of an agent in dynamics: poses the joints under `originalAgent` (or appends
  /// them while fetching, joint form only) from the ragdoll's bodies; false when it holds no joint.
  bool (*poseRigFromRagdoll)(HrdAgent& agent, const MObject& originalAgent) = nullptr;
};

/// The agent's caches and the poses of the original rigs. matchOriginalAgent is installed from
/// the start with the rig match of agent/RigMatch.h; syncAgentCacheRecord by the cache layer as it
/// is loaded, with the agent's record of cache/AgentCacheRecord.h; matchOriginalAgentDynamic by
/// the physics layer.
struct AgentCacheServices {
  /// Poses the original agent under `group` (may be null) like the agent, or appends the pose to
  /// `sharedDoubleArray` while `fetchActiveFlag` is set; `meshDrive` poses the rig of the agent's
  /// mesh-drive source instead.
  void (*matchOriginalAgent)(HrdAgent& agent, const MObject& group, bool meshDrive) = nullptr;
  /// While the agent is in dynamics, its bones (and, as a whole ragdoll, its transform) take the
  /// ragdoll's pose; installed by the physics layer (physics/RagdollRigMatch.h).
  void (*matchOriginalAgentDynamic)(HrdAgent& agent) = nullptr;
  /// Writes or reads the agent's record in the open agent cache (or sizes it).
  void (*syncAgentCacheRecord)(HrdAgent& agent) = nullptr;
  /// Reads the agent's single-agent record at the file's position and adds the number of floats
  /// it holds to `*count`.
  void (*loadOneAgentCache)(HrdAgent& agent, int* count, std::FILE* file) = nullptr;
  /// Applies the frame's single-agent record (agent scale, transform, bones).
  void (*driveOneAgentFrame)(HrdAgent& agent, short frame, const std::vector<float>& record) = nullptr;
};

/// The brain feedback of the marked agent.
struct AgentBrainServices {
  /// `_FeedbackMsg`: one decision pass of this agent for the brain viewer; changes no pose.
  void (*evaluateFeedbackBrain)(HrdAgent& agent) = nullptr;
};

/// The installed services (null until a layer installs its own, but for the rig match).
AgentMotionServices& agentMotionServices();
AgentPhysicsServices& agentPhysicsServices();
AgentCacheServices& agentCacheServices();
AgentBrainServices& agentBrainServices();

}  // namespace throng
