#include "physics/EmitterContacts.h"

#include "agent/AgentRecords.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/Random.h"
#include "core/SceneGraph.h"
#include "physics/ActorTag.h"

#include <PxPhysicsAPI.h>

#include <algorithm>
#include <cmath>

namespace throng {
namespace {

using physx::PxRigidDynamic;
using physx::PxShape;
using physx::PxTransform;
using physx::PxVec3;

const ActorTag* tagOfShape(const PxShape* shape) {
  return shape != nullptr ? static_cast<const ActorTag*>(shape->userData) : nullptr;
}

const void* firstShapeTagOf(const physx::PxRigidActor& actor) {
  if (actor.getNbShapes() == 0) return nullptr;
  PxShape* shape = nullptr;
  actor.getShapes(&shape, 1);
  return shape != nullptr ? shape->userData : nullptr;
}

bool isAgentPart(const ActorTag* tag) {
  return tag != nullptr && !tag->node.isNull() && hasTypeId(tag->node, kHrdAgentTypeId);
}

// An agent part whose bone does not feel collisions: hold and delete carry on past it.
bool isNumbAgentPart(const ActorTag* tag) {
  return isAgentPart(tag) && tag->collideFeel == 0;
}

bool isTerrain(const ActorTag* tag) {
  return tag != nullptr && tag->name == kTerrainTagName;
}

// Tells the agent of a touched part the impact: channel code 8 with the touched actor.
void notifyAgent(const ActorTag& touched, PxShape& shape, const PxVec3& impact) {
  ChannelData request;
  request.code = 8;
  request.write = 1;
  request.floatListB.append(impact.x);
  request.floatListB.append(impact.y);
  request.floatListB.append(impact.z);
  const MObject agent = touched.node;
  const void* previous = hitBodyRecord;
  hitBodyRecord = shape.getActor().isRigidDynamic();
  {
    MailboxScope<ChannelData> scope(channelDataMailbox, &request);
    pullPlug(agent, "_ChannelDataMsg");
  }
  hitBodyRecord = previous;
}

void removeSlot(EmitterRuntime& state, std::size_t i) {
  releaseEmitterBody(state.bodies[i]);
  state.bodies[i] = nullptr;
  state.bodyAlive[i] = 0;
}

}  // namespace

LiveActorIndex::LiveActorIndex(physx::PxScene& scene) {
  const physx::PxActorTypeSelectionFlags kinds(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC);
  std::vector<physx::PxActor*> actors(scene.getNbActors(kinds));
  if (!actors.empty()) scene.getActors(kinds, actors.data(), static_cast<physx::PxU32>(actors.size()));
  ordered_.reserve(actors.size());
  for (physx::PxActor* actor : actors)
    if (PxRigidDynamic* dynamic = actor != nullptr ? actor->isRigidDynamic() : nullptr) ordered_.push_back(dynamic);
  sorted_ = ordered_;
  std::sort(sorted_.begin(), sorted_.end());
}

PxRigidDynamic* LiveActorIndex::resolve(const ForeignActorRef& ref) const {
  if (ref.actor == nullptr || !std::binary_search(sorted_.begin(), sorted_.end(), ref.actor)) return nullptr;
  return firstShapeTagOf(*ref.actor) == ref.tag ? ref.actor : nullptr;
}

PxShape* emitterContactQuery(physx::PxScene& scene, PxRigidDynamic& body) {
  PxShape* own = nullptr;
  if (body.getNbShapes() == 0) return nullptr;
  body.getShapes(&own, 1);
  physx::PxBoxGeometry box;
  if (own == nullptr || !own->getBoxGeometry(box)) return nullptr;
  const physx::PxSceneQueryFilterData filter(
      physx::PxFilterData(1, 0, 0, 0), physx::PxSceneQueryFilterFlag::eSTATIC | physx::PxSceneQueryFilterFlag::eDYNAMIC);
  PxShape* hit = nullptr;
  scene.overlapAny(box, body.getGlobalPose(), hit, filter);
  return hit;
}

ForeignActorRef foreignRefOf(PxShape& shape) {
  ForeignActorRef ref;
  ref.actor = shape.getActor().isRigidDynamic();
  if (ref.actor != nullptr) ref.tag = firstShapeTagOf(*ref.actor);
  return ref;
}

void runHoldStep(EmitterRuntime& state, physx::PxScene& scene, bool missile) {
  const LiveActorIndex live(scene);
  for (std::size_t i = 0; i < state.slotCount(); ++i) {
    PxRigidDynamic* body = state.bodies[i];
    if (body == nullptr) continue;
    auto* ownTag = static_cast<ActorTag*>(const_cast<void*>(firstShapeTagOf(*body)));
    if (state.stuck[i] != 0) {
      if (state.attached[i] == 0 || state.touchedActors[i].empty()) continue;
      PxRigidDynamic* partner = live.resolve(state.touchedActors[i]);
      if (partner == nullptr) {
        // The partner was released by its owner: the body stays frozen where it is.
        state.touchedActors[i] = ForeignActorRef();
        continue;
      }
      if (ownTag == nullptr) continue;
      const auto& o = ownTag->holdOffset;
      const PxTransform offset(PxVec3(o[4], o[5], o[6]), physx::PxQuat(o[0], o[1], o[2], o[3]));
      body->setGlobalPose(partner->getGlobalPose() * offset, true);
      continue;
    }
    PxShape* hit = emitterContactQuery(scene, *body);
    if (hit == nullptr) continue;
    const ActorTag* touched = tagOfShape(hit);
    if (isNumbAgentPart(touched)) continue;
    state.stuck[i] = 1;
    state.touchedActors[i] = foreignRefOf(*hit);
    const PxTransform pose = body->getGlobalPose();
    const PxVec3 impact = missile ? pose.q.rotate(PxVec3(0.0f, 1.0f, 0.0f)) : body->getLinearVelocity();
    body->setRigidDynamicFlag(physx::PxRigidDynamicFlag::eKINEMATIC, true);
    if (isTerrain(touched)) continue;
    state.attached[i] = 1;
    if (ownTag != nullptr) {
      const PxTransform relative = hit->getActor().getGlobalPose().getInverse() * pose;
      ownTag->holdOffset = {relative.q.x, relative.q.y, relative.q.z, relative.q.w,
                            relative.p.x, relative.p.y, relative.p.z};
    }
    if (isAgentPart(touched)) notifyAgent(*touched, *hit, impact);
  }
}

void runDeleteStep(EmitterRuntime& state, physx::PxScene& scene) {
  for (std::size_t i = 0; i < state.slotCount(); ++i) {
    PxRigidDynamic* body = state.bodies[i];
    if (state.bodyAlive[i] != 1 || body == nullptr) continue;
    PxShape* hit = emitterContactQuery(scene, *body);
    if (hit == nullptr) continue;
    const ActorTag* touched = tagOfShape(hit);
    if (isNumbAgentPart(touched)) continue;
    if (isAgentPart(touched)) notifyAgent(*touched, *hit, body->getLinearVelocity());
    removeSlot(state, i);
  }
}

void runBombStep(EmitterRuntime& state, physx::PxScene& scene, short life, float radius, float force) {
  std::size_t kept = 0;
  for (std::size_t b = 0; b < state.bombCount(); ++b) {
    if (state.bombLives[b] <= 0) continue;
    for (int k = 0; k < 3; ++k) state.bombPoints[kept * 3 + k] = state.bombPoints[b * 3 + k];
    state.bombRadii[kept] = state.bombRadii[b];
    state.bombLives[kept] = state.bombLives[b] - 1;
    state.bombForces[kept] = state.bombForces[b];
    ++kept;
  }
  state.bombPoints.resize(kept * 3);
  state.bombRadii.resize(kept);
  state.bombLives.resize(kept);
  state.bombForces.resize(kept);

  for (std::size_t i = 0; i < state.slotCount(); ++i) {
    PxRigidDynamic* body = state.bodies[i];
    if (state.bodyAlive[i] != 1 || body == nullptr) continue;
    if (!isTerrain(tagOfShape(emitterContactQuery(scene, *body)))) continue;
    const PxVec3 at = body->getGlobalPose().p;
    state.bombPoints.insert(state.bombPoints.end(), {at.x, at.y, at.z});
    state.bombRadii.push_back(radius);
    state.bombLives.push_back(life);
    state.bombForces.push_back(static_cast<int>(force));
    removeSlot(state, i);
  }
}

void guideMissiles(EmitterRuntime& state, physx::PxScene& scene, float step) {
  const LiveActorIndex live(scene);
  std::vector<PxRigidDynamic*> targets;
  for (PxRigidDynamic* actor : live.inSceneOrder()) {
    const ActorTag* tag = static_cast<const ActorTag*>(firstShapeTagOf(*actor));
    if (tag != nullptr && !tag->node.isNull() && tag->rbdTarget != 0) targets.push_back(actor);
  }
  const std::size_t n = targets.size();
  for (std::size_t i = 0; i < state.slotCount(); ++i) {
    PxRigidDynamic* body = state.bodies[i];
    if (body == nullptr || state.stuck[i] != 0) continue;
    const PxTransform pose = body->getGlobalPose();
    const physx::PxMat33 axes(pose.q);
    const PxVec3 x = axes.column0, y = axes.column1;
    PxTransform next(pose.p + y * step, pose.q);
    if (n > 0) {
      PxRigidDynamic* target = live.resolve(state.missileTargets[i]);
      if (target == nullptr) {
        // Never picked, or the one picked was released: pick among the targets of now.
        const float draw = seededRandom(static_cast<std::uint32_t>(i), 7.594f, false);
        const long k = std::clamp(static_cast<long>(static_cast<float>(n) * draw), 0L, static_cast<long>(n) - 1);
        target = targets[static_cast<std::size_t>(k)];
        state.missileTargets[i].actor = target;
        state.missileTargets[i].tag = firstShapeTagOf(*target);
      }
      const PxVec3 goal = target->getGlobalPose().p;
      if (step * step > (goal - pose.p).magnitudeSquared()) {
        next = PxTransform(goal, pose.q);
      } else {
        const PxVec3 newY = (goal - next.p).getNormalized();
        PxVec3 newX = newY.cross(x.cross(newY));
        if (newX.y < 0.0f) newX = -newX;
        newX.normalize();
        const PxVec3 newZ = newX.cross(newY);
        next.q = physx::PxQuat(physx::PxMat33(newX, newY, newZ)).getNormalized();
      }
    } else {
      state.missileTargets[i] = ForeignActorRef();
    }
    body->setGlobalPose(next, true);
  }
}

}  // namespace throng
