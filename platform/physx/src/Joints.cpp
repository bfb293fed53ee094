#include "Joints.h"

#include "BulletMath.h"
#include "Physics.h"
#include "Rigid.h"
#include "Scene.h"

#include <btBulletDynamicsCommon.h>

#include <cstdio>

namespace physx {
namespace stub {
namespace {

void reportJoint(PxErrorCode::Enum code, const char* call, const char* problem, int line) {
  char text[240];
  std::snprintf(text, sizeof text, "%s: %s", call, problem);
  report(code, text, __FILE__, line);
}

constexpr btScalar kPi = SIMD_PI;

}  // namespace

JointImpl::JointImpl(PhysicsImpl& physics, PxJoint& face, RigidCore* actor0, const PxTransform& frame0,
                     RigidCore* actor1, const PxTransform& frame1)
    : Owned(physics, kJoint), face_(face), actors_{actor0, actor1}, frames_{frame0, frame1} {
  registerOwned(static_cast<const PxJoint*>(&face), *this);
  for (RigidCore* actor : actors_) {
    if (actor != nullptr) actor->addJoint(*this);
  }
}

JointImpl::~JointImpl() = default;

void JointImpl::actors(PxRigidActor*& actor0, PxRigidActor*& actor1) const {
  actor0 = actors_[0] != nullptr ? &actors_[0]->rigidFace() : nullptr;
  actor1 = actors_[1] != nullptr ? &actors_[1]->rigidFace() : nullptr;
}

bool JointImpl::refusedDuringStep(const char* call) const {
  for (const RigidCore* actor : actors_) {
    if (actor != nullptr && actor->refusedDuringStep(call)) return true;
  }
  return false;
}

void JointImpl::setFrame(PxJointActorIndex::Enum actor, const PxTransform& frame) {
  const char* call = "PxJoint::setLocalPose";
  if ((actor != PxJointActorIndex::eACTOR0 && actor != PxJointActorIndex::eACTOR1) || !validPose(frame)) {
    reportJoint(PxErrorCode::eINVALID_PARAMETER, call,
                "the actor index must be eACTOR0 or eACTOR1 and the frame finite with a unit quaternion", __LINE__);
    return;
  }
  if (refusedDuringStep(call)) return;
  frames_[actor] = frame;
  rebuild();
}

PxTransform JointImpl::frame(PxJointActorIndex::Enum actor) const {
  return actor == PxJointActorIndex::eACTOR1 ? frames_[1] : frames_[0];
}

SceneImpl* JointImpl::commonScene() const {
  SceneImpl* common = nullptr;
  for (const RigidCore* actor : actors_) {
    if (actor == nullptr) continue;
    if (actor->scene == nullptr || (common != nullptr && common != actor->scene)) return nullptr;
    common = actor->scene;
  }
  return common;
}

void JointImpl::leaveWorld() {
  if (world_ == nullptr) return;
  world_->world().removeConstraint(constraint_.get());
  world_ = nullptr;
}

void JointImpl::refresh() {
  SceneImpl* scene = broken_ || !constraint_ ? nullptr : commonScene();
  if (scene == world_) return;
  leaveWorld();
  if (scene == nullptr) return;
  // Jointed actors do not collide with each other.
  scene->world().addConstraint(constraint_.get(), true);
  world_ = scene;
}

void JointImpl::rebuild() {
  leaveWorld();
  constraint_.reset();
  if (broken_) return;
  btRigidBody* bodies[2];
  btTransform frames[2];
  for (int i = 0; i < 2; ++i) {
    if (actors_[i] != nullptr) {
      bodies[i] = &actors_[i]->body();
      frames[i] = toBt(actors_[i]->cMassLocalPose().getInverse() * frames_[i]);
    } else {
      bodies[i] = &btTypedConstraint::getFixedBody();
      frames[i] = toBt(frames_[i]);
    }
  }
  constraint_ = makeConstraint(*bodies[0], *bodies[1], frames[0], frames[1]);
  refresh();
}

void JointImpl::actorGone(RigidCore& actor) {
  leaveWorld();
  constraint_.reset();
  broken_ = true;
  for (RigidCore*& slot : actors_) {
    if (slot == &actor) slot = nullptr;
  }
  actor.removeJoint(*this);
}

void JointImpl::destroyWithPhysics() {
  leaveWorld();
  constraint_.reset();
  for (RigidCore* actor : actors_) {
    if (actor != nullptr) actor->removeJoint(*this);
  }
  unregisterOwned(static_cast<const PxJoint*>(&face_));
  PxAllocatorCallback& allocator = physics_.allocator();
  noteDestroyed();
  destroyPolymorphic(allocator, this);
}

void JointImpl::releaseByApplication() {
  if (refusedDuringStep("PxJoint::release")) return;
  destroyWithPhysics();
}

// ---------------------------------------------------------------------------------------------
// D6

D6JointImpl::D6JointImpl(PhysicsImpl& physics, RigidCore* actor0, const PxTransform& frame0, RigidCore* actor1,
                         const PxTransform& frame1)
    : JointImpl(physics, *this, actor0, frame0, actor1, frame1),
      linearLimit_(0.0f),
      twistLimit_(-kPi / 2, kPi / 2),
      swingLimit_(kPi / 2, kPi / 2) {
  for (PxD6Motion::Enum& motion : motions_) motion = PxD6Motion::eLOCKED;
}

void D6JointImpl::setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum type) {
  const char* call = "PxD6Joint::setMotion";
  if (axis < 0 || axis >= PxD6Axis::eCOUNT || type < PxD6Motion::eLOCKED || type > PxD6Motion::eFREE) {
    reportJoint(PxErrorCode::eINVALID_PARAMETER, call, "unknown axis or motion", __LINE__);
    return;
  }
  if (refusedDuringStep(call)) return;
  motions_[axis] = type;
  rebuild();
}

PxD6Motion::Enum D6JointImpl::getMotion(PxD6Axis::Enum axis) const {
  return axis >= 0 && axis < PxD6Axis::eCOUNT ? motions_[axis] : PxD6Motion::eLOCKED;
}

void D6JointImpl::setLinearLimit(const PxJointLimit& limit) {
  const char* call = "PxD6Joint::setLinearLimit";
  if (!limit.isValid()) {
    reportJoint(PxErrorCode::eINVALID_PARAMETER, call, "the limit is not valid", __LINE__);
    return;
  }
  if (refusedDuringStep(call)) return;
  linearLimit_ = limit;
  rebuild();
}

void D6JointImpl::setTwistLimit(const PxJointLimitPair& limit) {
  const char* call = "PxD6Joint::setTwistLimit";
  if (!limit.isValid() || limit.lower < -kPi || limit.upper > kPi) {
    reportJoint(PxErrorCode::eINVALID_PARAMETER, call, "the limit must be a valid pair within -pi to pi", __LINE__);
    return;
  }
  if (refusedDuringStep(call)) return;
  twistLimit_ = limit;
  rebuild();
}

void D6JointImpl::setSwingLimit(const PxJointLimitCone& limit) {
  const char* call = "PxD6Joint::setSwingLimit";
  if (!limit.isValid()) {
    reportJoint(PxErrorCode::eINVALID_PARAMETER, call, "the cone must have angles between 0 and pi", __LINE__);
    return;
  }
  if (refusedDuringStep(call)) return;
  swingLimit_ = limit;
  rebuild();
}

std::unique_ptr<btTypedConstraint> D6JointImpl::makeConstraint(btRigidBody& a, btRigidBody& b,
                                                               const btTransform& frameA,
                                                               const btTransform& frameB) const {
  const bool linearLocked = motions_[PxD6Axis::eX] == PxD6Motion::eLOCKED &&
                            motions_[PxD6Axis::eY] == PxD6Motion::eLOCKED &&
                            motions_[PxD6Axis::eZ] == PxD6Motion::eLOCKED;
  const PxD6Motion::Enum twist = motions_[PxD6Axis::eTWIST];
  const PxD6Motion::Enum swing1 = motions_[PxD6Axis::eSWING1];
  const PxD6Motion::Enum swing2 = motions_[PxD6Axis::eSWING2];

  if (linearLocked && swing1 == PxD6Motion::eLIMITED && swing2 == PxD6Motion::eLIMITED) {
    btTransform childFrame = frameB;
    btScalar twistSpan = kPi;
    if (twist == PxD6Motion::eLOCKED) {
      twistSpan = 0;
    } else if (twist == PxD6Motion::eLIMITED) {
      // A range about its middle: turning actor 1's frame back by the middle centres it on zero.
      const btScalar middle = 0.5f * (twistLimit_.lower + twistLimit_.upper);
      twistSpan = 0.5f * (twistLimit_.upper - twistLimit_.lower);
      childFrame = frameB * btTransform(btQuaternion(btVector3(1, 0, 0), middle));
    }
    auto cone = std::make_unique<btConeTwistConstraint>(a, b, frameA, childFrame);
    // Bullet's first swing span is about z, its second about y.
    cone->setLimit(swingLimit_.zAngle, swingLimit_.yAngle, twistSpan, 1.0f, 0.3f, 1.0f);
    return cone;
  }
  if (linearLocked && twist == PxD6Motion::eFREE && swing1 == PxD6Motion::eFREE && swing2 == PxD6Motion::eFREE) {
    return std::make_unique<btPoint2PointConstraint>(a, b, frameA.getOrigin(), frameB.getOrigin());
  }
  auto generic = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, frameA, frameB, RO_XYZ);
  // Bullet reads lower > upper as free and lower == upper as locked.
  const auto range = [](PxD6Motion::Enum motion, btScalar low, btScalar high, btScalar* lower, btScalar* upper) {
    if (motion == PxD6Motion::eLOCKED) {
      *lower = *upper = 0;
    } else if (motion == PxD6Motion::eFREE) {
      *lower = 1;
      *upper = -1;
    } else {
      *lower = low;
      *upper = high;
    }
  };
  btVector3 lower, upper;
  for (int axis = 0; axis < 3; ++axis)
    range(motions_[axis], -linearLimit_.value, linearLimit_.value, &lower[axis], &upper[axis]);
  generic->setLinearLowerLimit(lower);
  generic->setLinearUpperLimit(upper);
  range(twist, twistLimit_.lower, twistLimit_.upper, &lower[0], &upper[0]);
  range(swing1, -swingLimit_.yAngle, swingLimit_.yAngle, &lower[1], &upper[1]);
  range(swing2, -swingLimit_.zAngle, swingLimit_.zAngle, &lower[2], &upper[2]);
  generic->setAngularLowerLimit(lower);
  generic->setAngularUpperLimit(upper);
  return generic;
}

// ---------------------------------------------------------------------------------------------
// Revolute

RevoluteJointImpl::RevoluteJointImpl(PhysicsImpl& physics, RigidCore* actor0, const PxTransform& frame0,
                                     RigidCore* actor1, const PxTransform& frame1)
    : JointImpl(physics, *this, actor0, frame0, actor1, frame1), limit_(-kPi / 2, kPi / 2) {}

void RevoluteJointImpl::setLimit(const PxJointLimitPair& limit) {
  const char* call = "PxRevoluteJoint::setLimit";
  if (!limit.isValid() || limit.lower < -2 * kPi || limit.upper > 2 * kPi) {
    reportJoint(PxErrorCode::eINVALID_PARAMETER, call, "the limit must be a valid pair within -2 pi to 2 pi",
                __LINE__);
    return;
  }
  if (refusedDuringStep(call)) return;
  limit_ = limit;
  rebuild();
}

void RevoluteJointImpl::setRevoluteJointFlags(PxRevoluteJointFlags flags) {
  if (refusedDuringStep("PxRevoluteJoint::setRevoluteJointFlags")) return;
  flags_ = flags;
  rebuild();
}

void RevoluteJointImpl::setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) {
  PxRevoluteJointFlags flags = flags_;
  if (value) {
    flags.set(flag);
  } else {
    flags.clear(flag);
  }
  setRevoluteJointFlags(flags);
}

std::unique_ptr<btTypedConstraint> RevoluteJointImpl::makeConstraint(btRigidBody& a, btRigidBody& b,
                                                                     const btTransform& frameA,
                                                                     const btTransform& frameB) const {
  // Bullet's hinge turns about the frames' z axes: a quarter turn about y takes z onto x.
  const btTransform zOntoX(btQuaternion(btVector3(0, 1, 0), kPi / 2));
  auto hinge = std::make_unique<btHingeConstraint>(a, b, frameA * zOntoX, frameB * zOntoX, false);
  if (flags_.isSet(PxRevoluteJointFlag::eLIMIT_ENABLED)) {
    // Bullet measures the turn the other way round.
    hinge->setLimit(-limit_.upper, -limit_.lower, 0.9f, 0.3f, 1.0f);
  } else {
    hinge->setLimit(1, -1);
  }
  return hinge;
}

// ---------------------------------------------------------------------------------------------
// Creation

namespace {

template <class Impl>
Impl* createJoint(PhysicsImpl& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                  const PxTransform& frame1, const char* call) {
  RigidCore* core0 = liveRigid(actor0);
  RigidCore* core1 = liveRigid(actor1);
  if ((actor0 != nullptr && core0 == nullptr) || (actor1 != nullptr && core1 == nullptr)) {
    reportJoint(PxErrorCode::eINVALID_PARAMETER, call, "an actor is released or not of this SDK", __LINE__);
    return nullptr;
  }
  if (core0 == core1) {
    reportJoint(PxErrorCode::eINVALID_PARAMETER, call, "a joint needs two different actors (or one and the world)",
                __LINE__);
    return nullptr;
  }
  if ((core0 == nullptr || !core0->isDynamic()) && (core1 == nullptr || !core1->isDynamic())) {
    reportJoint(PxErrorCode::eINVALID_PARAMETER, call, "at least one actor must be dynamic", __LINE__);
    return nullptr;
  }
  if (core0 != nullptr && core1 != nullptr && core0->scene != nullptr && core1->scene != nullptr &&
      core0->scene != core1->scene) {
    reportJoint(PxErrorCode::eINVALID_PARAMETER, call, "the actors are in different scenes", __LINE__);
    return nullptr;
  }
  if (!validPose(frame0) || !validPose(frame1)) {
    reportJoint(PxErrorCode::eINVALID_PARAMETER, call, "the frames must be finite with unit quaternions", __LINE__);
    return nullptr;
  }
  if ((core0 != nullptr && core0->refusedDuringStep(call)) || (core1 != nullptr && core1->refusedDuringStep(call)))
    return nullptr;
  Impl* joint = createIn<Impl>(physics.allocator(), call, physics, core0, frame0, core1, frame1);
  if (joint == nullptr) {
    reportJoint(PxErrorCode::eOUT_OF_MEMORY, call, "no memory", __LINE__);
    return nullptr;
  }
  noteCreated();
  joint->rebuild();
  return joint;
}

}  // namespace
}  // namespace stub

PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                           PxRigidActor* actor1, const PxTransform& localFrame1) {
  return stub::createJoint<stub::D6JointImpl>(static_cast<stub::PhysicsImpl&>(physics), actor0, localFrame0, actor1,
                                              localFrame1, "PxD6JointCreate");
}

PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& localFrame0,
                                       PxRigidActor* actor1, const PxTransform& localFrame1) {
  return stub::createJoint<stub::RevoluteJointImpl>(static_cast<stub::PhysicsImpl&>(physics), actor0, localFrame0,
                                                    actor1, localFrame1, "PxRevoluteJointCreate");
}

}  // namespace physx
