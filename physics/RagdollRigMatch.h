#pragma once
/// The pose of an agent in dynamics read back from its ragdoll: onto its type's original rig (or
/// appended to the fetch, agent/RigMatch.h), and into the agent's own bones and transform before
/// its cache record is written or its bones are fetched. Installed as the agent's services
/// `poseRigFromRagdoll` and `matchOriginalAgentDynamic` (agent/AgentServices.h).
///
/// Both walk the root and the bones with children in the slot order of physics/AgentRagdoll.h,
/// the root with the root body, slot k with its body (or its box of a shared body). A bone's frame
/// is its box's world matrix with the bone's shape offset taken off (box scale, extra scale,
/// rotate, translate); its local values are that frame relative to its parent's, with the inverse
/// parent scale taken off. A bone whose slot has no body is left as it is, and the bones below it
/// are composed on its present pose.
///
/// Main thread, inside the agent's message pulls, never while the scene steps.

#include <maya/MMatrix.h>
#include <maya/MObject.h>

namespace physx {
class PxRigidActor;
}

namespace throng {

class HrdAgent;

/// Shape `shapeIndex` of `body` as a matrix: its world pose with the box's full size as scale (a
/// shape that is no box, or is missing, gives a zero matrix).
MMatrix shapeWorldMatrix(physx::PxRigidActor& body, int shapeIndex);

/// Poses the joints under `originalAgent` from the agent's bodies: the first joint met below it
/// with the root body, then the joints below that one that have a joint child, depth first, with
/// the slots in order, until either runs out. Joint form only; while a fetch is under way the
/// joint blocks are appended instead. False when `originalAgent` holds no joint.
bool poseRigFromRagdoll(HrdAgent& agent, const MObject& originalAgent);

/// Nothing unless the agent is in dynamics. A whole ragdoll first moves its transform onto the
/// root body, turned about y only. Then the root and every slot bone with a body take their
/// translate and rotate (degrees) from the bodies, their additive rotation cleared; the root's
/// translation is taken back out of the agent scale, and the bones' additive translation is left
/// in place (their translate plus it gives the body's place).
void matchOriginalAgentDynamic(HrdAgent& agent);

}  // namespace throng
