#pragma once
/// Whether an agent's bone boxes touch something: box overlap queries of the agent's own ragdoll
/// boxes (physics/AgentRagdoll.h) against the scene, answering `_CheckCollideMsg`. Terrain, the
/// ground plane and the agent's own boxes never count; with the settings' same-kind switch, agents
/// of one type do not touch each other. A recording query keeps the contact for the next
/// dynamics switch (physics/AgentDynamics.h). Main thread, between simulations.

#include <cstddef>

namespace physx {
class PxRigidDynamic;
class PxShape;
}  // namespace physx

namespace throng {

class HrdAgent;
struct DynamicsMessage;

/// How many touched shapes one box query examines.
inline constexpr std::size_t kContactHitCapacity = 16;

/// Runs the request's `contactMode`: 1 the boxes of bones with `collideFeel`, 2 every box, 3 the
/// box of the bone named by `targetName`; sets `contactFound` at the first box that touches (and,
/// with `contactFlagA`, records that contact). Any other mode leaves the request alone.
void checkBodyContact(HrdAgent& agent, DynamicsMessage& request);

/// Whether a touched shape of `hits` (up to kContactHitCapacity, ending at the first null) counts
/// as a contact of `agent` under the request's name filter (`contactFlagB`, `targetName`).
bool countsAsContact(HrdAgent& agent, const DynamicsMessage& request, physx::PxShape* const* hits);
/// countsAsContact; on true records the contact of `body` (the agent's body queried) with the
/// first touched shape that counts.
bool recordContactHit(HrdAgent& agent, const DynamicsMessage& request, physx::PxShape* const* hits,
                      physx::PxRigidDynamic& body);

}  // namespace throng
