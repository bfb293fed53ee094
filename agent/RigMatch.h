#pragma once
/// The rig match and the pose fetch of an agent: its type's original agent (the "OriginalAgent_"
/// child of the agent group) posed like the agent, or the same pose appended to the sender's
/// `sharedDoubleArray` while the agent answers a `_FetchMsg`. The agent's dispatcher reaches it
/// through agentCacheServices().matchOriginalAgent (agent/AgentServices.h), installed from the
/// start; it runs inside the agent's message pull, on the main thread.
///
/// Pairing: the agent's root bone with the original agent's first joint (depth first, any node
/// kind on the way), then the bones below the root in depth-first pre-order with the joints below
/// that joint in the same order, by position alone, until the joints run out.
///
/// What one fetch appends (every value a double), after the header the dispatcher writes (agent
/// id and `tempTypeId`, left out while `fetchNoHeaderFlag` is on):
/// - joint form (`fetchNoHeaderFlag` off), per paired joint: translate x, y, z; rotate x, y, z in
///   degrees (XYZ, or the bone's rest rotate order while `fetchAltFormatFlag` is on); scale x, y,
///   z; the bone's custom value count K and its K values;
/// - matrix form (`fetchNoHeaderFlag` on), per paired bone: rows 0 to 3, columns 0 to 2 of the
///   bone's world matrix (agent scale applied). The matrix form sets no joint, also on a match;
/// - while `fetchModeFlag` is set, the cloth tail: 0 when the agent wears no cloth or its cloth
///   meshes do not number its cloth buffers; otherwise the buffer count C, then per cloth mesh its
///   vertex count P and P points x, y, z in the mesh's object space. Every match and fetch
///   clears the flag, whether it reached the tail or not.
/// An agent in dynamics is posed from its ragdoll's bodies in the joint form, pairing only the
/// joints that have a joint below (physics/RagdollRigMatch.h); in the matrix form, and while
/// `fetchModeFlag` is set, its bones first take the ragdoll's pose and then serve as above.
/// A match (no fetch under way) writes the joints' translate, rotate and scale instead, and the
/// simulated cloth positions into the cloth meshes.

#include <maya/MObject.h>
#include <maya/MObjectArray.h>

class MTransformationMatrix;

namespace throng {

class HrdAgent;
struct BoneNode;

/// Poses the original agent under `group`, or with `useStoredSource` the mesh-drive source rig
/// the agent was paired with, like the agent (see above). An agent in dynamics is posed from its
/// ragdoll through the physics services; while `fetchModeFlag` is set, and in the matrix form,
/// its bones first take the ragdoll's pose (matchOriginalAgentDynamic) and are then posed or
/// fetched as usual. Nothing happens without an original agent or a joint under it. Without the
/// stored source, `fetchModeFlag` is 0 afterwards whatever happened.
void matchOriginalAgent(HrdAgent& agent, const MObject& group, bool useStoredSource);

/// The original agent's root joint (the first joint met depth first below it, through nodes of
/// any kind) and that joint with every joint below it, depth first; false when it holds no joint.
bool rigJointsOf(const MObject& originalAgent, MObject* rootJoint, MObjectArray* joints);

/// One joint of the joint form from its bone's transformation `t` (for the root, relative to the
/// original agent): the joint's orient taken out of the rotation, the scale times `agentScale`
/// for every joint but the root; sets the joint's translate, rotate and scale, or appends the
/// joint block (above) while a fetch is under way. The ragdoll's rig pose shares it.
void poseJointFromTransformation(const BoneNode& bone, const MObject& joint, const MTransformationMatrix& t, bool root,
                                 float agentScale);

}  // namespace throng
