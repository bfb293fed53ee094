/*
 * Answers a contact request by overlapping the agent's own box shapes with the scene, one box
 * after another, until a touched shape passes the filters. checkBodyContact walks the root body
 * and then the bone bodies, queryBody places each box and runs the overlap, and firstContact sifts
 * the hits. With contactFlagA at 1 the contact is also stored in the agent's physics tables, where
 * it outlives the request.
 */
#include "physics/AgentContacts.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "core/Mailboxes.h"
#include "physics/ActorTag.h"
#include "physics/AgentRagdoll.h"
#include "physics/PhysicsManager.h"

#include <PxPhysicsAPI.h>

#include <array>

namespace throng {
namespace {

using physx::PxRigidDynamic;
using physx::PxShape;
using ContactHits = std::array<PxShape*, kContactHitCapacity>;

// Which of the agent's boxes a mode queries.
bool isQueried(const DynamicsMessage& request, const ActorTag* tag) {
  switch (request.contactMode) {
    case 1:
      return tag != nullptr && tag->collideFeel == 1;
    case 2:
      return true;
    case 3:
      return tag != nullptr && tag->name == request.targetName;
    default:
      return false;
  }
}

// The first touched shape that counts, or null. A shape without a tag is a body of no agent,
// terrain or name.
PxShape* firstContact(HrdAgent& agent, const DynamicsMessage& request, PxShape* const* hits) {
  const MObject self = agent.thisMObject();
  const int16_t typeId = agent.stepSettings().tempTypeId;
  // The list ends at the first null or, when all 16 entries are filled, at the capacity; without
  // the index test a full buffer would be read past its end.
  for (std::size_t i = 0; i < kContactHitCapacity && hits[i] != nullptr; ++i) {
    const auto* tag = static_cast<const ActorTag*>(hits[i]->userData);
    const ActorTag none;
    const ActorTag& t = tag != nullptr ? *tag : none;
    if (!t.node.isNull() && t.node == self) continue;
    if (t.name == kTerrainTagName) continue;
    if (t.id == typeId && ragdollMaterial.bkColSKind != 0) continue;
    // In mode 3 targetName also picks the agent's own box, so mode 3 with this flag asks whether
    // two equally named boxes touch.
    if (request.contactFlagB != 0 && !(t.name == request.targetName)) continue;
    return hits[i];
  }
  return nullptr;
}

physx::PxVec3 linearVelocityOf(const physx::PxRigidActor& actor) {
  const physx::PxRigidBody* body = actor.isRigidBody();
  return body != nullptr ? body->getLinearVelocity() : physx::PxVec3(0.0f);
}

// Queries every box of `body` that the mode asks for; true at the first contact.
bool queryBody(HrdAgent& agent, DynamicsMessage& request, PxRigidDynamic& body, physx::PxScene& scene) {
  const physx::PxTransform bodyPose = body.getGlobalPose();
  const physx::PxSceneQueryFilterData filter(
      physx::PxFilterData(1, 0, 0, 0), physx::PxSceneQueryFilterFlag::eSTATIC | physx::PxSceneQueryFilterFlag::eDYNAMIC);
  const physx::PxU32 count = body.getNbShapes();
  for (physx::PxU32 i = 0; i < count; ++i) {
    PxShape* shape = shapeOfActor(body, static_cast<int>(i));
    if (shape == nullptr || !isQueried(request, static_cast<const ActorTag*>(shape->userData))) continue;
    physx::PxBoxGeometry box;
    if (!shape->getBoxGeometry(box)) continue;
    // Zeroed for each box, so that the entries after the last hit are null and no hit of the
    // previous box remains.
    ContactHits hits{};
    // A shape's local pose is relative to its body, so the product is the box's world pose.
    scene.overlapMultiple(box, bodyPose * shape->getLocalPose(), hits.data(), kContactHitCapacity, filter);
    const bool found = request.contactFlagA == 1 ? recordContactHit(agent, request, hits.data(), body)
                                                 : countsAsContact(agent, request, hits.data());
    // Rewritten for each queried box; a request for which no box is queried keeps the value it
    // came with.
    request.contactFound = found ? 1 : 0;
    if (found) return true;
  }
  return false;
}

}  // namespace

bool countsAsContact(HrdAgent& agent, const DynamicsMessage& request, PxShape* const* hits) {
  return firstContact(agent, request, hits) != nullptr;
}

// Stores the relative speed of the two bodies: with the other moving at (3,0,0) and this one at
// (0,4,0), the difference (3,-4,0) gives 5.
bool recordContactHit(HrdAgent& agent, const DynamicsMessage& request, PxShape* const* hits, PxRigidDynamic& body) {
  PxShape* touched = firstContact(agent, request, hits);
  if (touched == nullptr) return false;
  AgentPhysicsTables& tables = agent.physicsTables();
  const physx::PxRigidActor& other = touched->getActor();
  // Points from the touched actor's origin to this body's and is not normalised: (0,5,0) less
  // (0,2,0) gives (0,3,0).
  const physx::PxVec3 direction = body.getGlobalPose().p - other.getGlobalPose().p;
  tables.contactRecorded = 1;
  tables.contactBody = &body;
  tables.contactDirection[0] = direction.x;
  tables.contactDirection[1] = direction.y;
  tables.contactDirection[2] = direction.z;
  // A static body (no velocity of its own) stands still.
  tables.contactSpeed = (linearVelocityOf(other) - body.getLinearVelocity()).magnitude();
  return true;
}

void checkBodyContact(HrdAgent& agent, DynamicsMessage& request) {
  if (request.contactMode < 1 || request.contactMode > 3) return;
  PhysicsManager* manager = getPhysicsManager();
  physx::PxScene* scene = manager != nullptr ? manager->scene() : nullptr;
  AgentPhysicsTables& tables = agent.physicsTables();
  if (scene == nullptr || tables.rootBody == nullptr) return;
  // The first hit ends the search, so a recorded contact is the first in query order, not the
  // nearest or the fastest.
  if (queryBody(agent, request, *static_cast<PxRigidDynamic*>(tables.rootBody), *scene)) return;
  // A compound box is a shape of its owner's body and was queried with it.
  for (size_t s = 0; s < tables.boneBodies.size(); ++s) {
    // sharedBodyFlags is read with the same index, so it must be at least as long as boneBodies.
    if (tables.boneBodies[s] == nullptr || tables.sharedBodyFlags[s] != 0) continue;
    if (queryBody(agent, request, *static_cast<PxRigidDynamic*>(tables.boneBodies[s]), *scene)) return;
  }
}

}  // namespace throng
