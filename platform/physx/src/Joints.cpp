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

constexpr btScalar kPi = SIMD_PI;

// The joint's rows for Bullet's solver (see Joints.h). Rows use Bullet's convention: the solver
// makes J v equal the row's error, with the impulse kept between the row's lower and upper bounds;
// J v here is the rate at which actor 0's frame turns (or moves) relative to actor 1's along the
// row's axis, the opposite of the angle's own rate.
class JointRows final : public btTypedConstraint {
 public:
  JointRows(btRigidBody& a, btRigidBody& b, const btTransform& frameA, const btTransform& frameB,
            const JointSpec& spec)
      : btTypedConstraint(D6_CONSTRAINT_TYPE, a, b), frameA_(frameA), frameB_(frameB), spec_(spec) {}

  void getInfo1(btConstraintInfo1* info) override {
    info->m_numConstraintRows = static_cast<int>(rowCount());
    info->nub = 0;
  }

  void getInfo2(btConstraintInfo2* info) override {
    const btTransform a = m_rbA.getCenterOfMassTransform() * frameA_;
    const btTransform b = m_rbB.getCenterOfMassTransform() * frameB_;
    Rows rows(info);
    addLinearRows(rows, a, b);
    addAngularRows(rows, a, b);
  }

  void setParam(int, btScalar, int) override {}
  btScalar getParam(int, int) const override { return 0; }

 private:
  // Writes rows one after another.
  struct Rows {
    explicit Rows(btConstraintInfo2* i) : info(i) {}
    // A row on a point: J1 = (axis, arm0 x axis), J2 = -(axis, arm1 x axis).
    void linear(const btVector3& axis, const btVector3& armA, const btVector3& armB, btScalar error,
                btScalar lower, btScalar upper) {
      const int at = row * info->rowskip;
      write(info->m_J1linearAxis + at, axis);
      write(info->m_J1angularAxis + at, armA.cross(axis));
      write(info->m_J2linearAxis + at, -axis);
      write(info->m_J2angularAxis + at, -armB.cross(axis));
      finish(at, error, lower, upper);
    }
    // A row on a turn about `axis`: J v = axis . (wA - wB).
    void angular(const btVector3& axis, btScalar error, btScalar lower, btScalar upper) {
      const int at = row * info->rowskip;
      write(info->m_J1angularAxis + at, axis);
      write(info->m_J2angularAxis + at, -axis);
      finish(at, error, lower, upper);
    }
    // The rows of a limited angle `value` whose rate is axis . (wB - wA): the lower limit holds it
    // from below, the upper from above. Inside the limit the error lets it approach by what is left;
    // past it, the error pulls it back at the solver's reduction rate.
    void limit(const btVector3& axis, btScalar value, btScalar low, btScalar high, bool withLow,
               bool withHigh) {
      if (withHigh) {
        const btScalar past = value - high;
        angular(axis, past * (past > 0 ? info->fps * info->erp : info->fps), 0, SIMD_INFINITY);
      }
      if (withLow) {
        const btScalar past = low - value;
        angular(-axis, past * (past > 0 ? info->fps * info->erp : info->fps), 0, SIMD_INFINITY);
      }
    }
    // Holds a locked angle at zero.
    void lock(const btVector3& axis, btScalar value) {
      angular(axis, info->fps * info->erp * value, -SIMD_INFINITY, SIMD_INFINITY);
    }

    btConstraintInfo2* info;
    int row = 0;

   private:
    static void write(btScalar* to, const btVector3& v) {
      to[0] = v.x();
      to[1] = v.y();
      to[2] = v.z();
    }
    void finish(int at, btScalar error, btScalar lower, btScalar upper) {
      info->m_constraintError[at] = error;
      info->m_lowerLimit[at] = lower;
      info->m_upperLimit[at] = upper;
      ++row;
    }
  };

  PxD6Motion::Enum motion(PxD6Axis::Enum axis) const { return spec_.motions[axis]; }
  bool cone() const {
    return motion(PxD6Axis::eSWING1) == PxD6Motion::eLIMITED &&
           motion(PxD6Axis::eSWING2) == PxD6Motion::eLIMITED;
  }
  static unsigned rowsOf(PxD6Motion::Enum motion) {
    return motion == PxD6Motion::eLOCKED ? 1u : motion == PxD6Motion::eLIMITED ? 2u : 0u;
  }
  unsigned rowCount() const {
    unsigned rows = 0;
    for (int axis = PxD6Axis::eX; axis <= PxD6Axis::eZ; ++axis) rows += rowsOf(spec_.motions[axis]);
    rows += rowsOf(motion(PxD6Axis::eTWIST));
    rows += cone() ? 1u : rowsOf(motion(PxD6Axis::eSWING1)) + rowsOf(motion(PxD6Axis::eSWING2));
    return rows;
  }

  void addLinearRows(Rows& rows, const btTransform& a, const btTransform& b) const {
    const btVector3 armA = a.getOrigin() - m_rbA.getCenterOfMassPosition();
    const btVector3 armB = b.getOrigin() - m_rbB.getCenterOfMassPosition();
    const btVector3 apart = b.getOrigin() - a.getOrigin();
    for (int i = 0; i < 3; ++i) {
      const PxD6Motion::Enum m = spec_.motions[i];
      if (m == PxD6Motion::eFREE) continue;
      const btVector3 axis = a.getBasis().getColumn(i);
      const btScalar offset = axis.dot(apart);  // actor 1's frame along the axis
      if (m == PxD6Motion::eLOCKED) {
        rows.linear(axis, armA, armB, rows.info->fps * rows.info->erp * offset, -SIMD_INFINITY,
                    SIMD_INFINITY);
      } else {
        // J v = axis . (vA - vB): the offset's own rate, negated, as for the angles.
        const btScalar high = spec_.linearLimit;
        btScalar past = offset - high;
        rows.linear(axis, armA, armB, past * (past > 0 ? rows.info->fps * rows.info->erp : rows.info->fps), 0,
                    SIMD_INFINITY);
        past = -high - offset;
        rows.linear(-axis, armA, armB, past * (past > 0 ? rows.info->fps * rows.info->erp : rows.info->fps),
                    0, SIMD_INFINITY);
      }
    }
  }

  void addAngularRows(Rows& rows, const btTransform& a, const btTransform& b) const {
    const btQuaternion qa = a.getRotation();
    btQuaternion turn = qa.inverse() * b.getRotation();
    if (turn.w() < 0) turn = -turn;
    // turn = swing x twist, twist about x.
    btQuaternion twist(turn.x(), 0, 0, turn.w());
    const btScalar twistLength = twist.length();
    twist = twistLength > btScalar(1e-6) ? twist / twistLength : btQuaternion::getIdentity();
    btQuaternion swing = turn * twist.inverse();
    if (swing.w() < 0) swing = -swing;
    const btScalar twistAngle = 2 * btAtan2(twist.x(), twist.w());
    const btMatrix3x3& axesA = a.getBasis();
    const btVector3 xA = axesA.getColumn(0);

    const PxD6Motion::Enum twistMotion = motion(PxD6Axis::eTWIST);
    if (twistMotion != PxD6Motion::eFREE) {
      // Between the two frames' x axes, about which the twist turns.
      btVector3 axis = xA + b.getBasis().getColumn(0);
      axis = axis.length2() > btScalar(1e-12) ? axis.normalized() : xA;
      if (twistMotion == PxD6Motion::eLOCKED) {
        rows.lock(axis, twistAngle);
      } else {
        rows.limit(axis, twistAngle, spec_.twistLower, spec_.twistUpper, true, true);
      }
    }

    // Swing angles from the tangent of a quarter of the swing (the cone's measure).
    const btScalar sy = swing.y(), sz = swing.z();
    const btScalar quarterTan = btSqrt(sy * sy + sz * sz) / (1 + swing.w());
    if (cone()) {
      const btScalar length = btSqrt(sy * sy + sz * sz);
      if (length < btScalar(1e-6)) {
        // No swing yet: the cone is far, and no axis to hold it on. Keep the row count.
        rows.angular(btVector3(0, 0, 1), 0, 0, 0);
        return;
      }
      const btScalar uy = sy / length, uz = sz / length;
      const btScalar ty = btTan(spec_.swingY / 4), tz = btTan(spec_.swingZ / 4);
      const btScalar reach = 1 / btSqrt((uy / ty) * (uy / ty) + (uz / tz) * (uz / tz));
      const btVector3 axis = quatRotate(qa, btVector3(0, uy, uz));
      rows.limit(axis, 4 * btAtan(quarterTan), 0, 4 * btAtan(reach), false, true);
      return;
    }
    const btScalar swingY = 4 * btAtan(sy / (1 + swing.w()));
    const btScalar swingZ = 4 * btAtan(sz / (1 + swing.w()));
    const struct {
      PxD6Axis::Enum axis;
      btScalar angle, limit;
      int column;
    } swings[2] = {{PxD6Axis::eSWING1, swingY, spec_.swingY, 1},
                   {PxD6Axis::eSWING2, swingZ, spec_.swingZ, 2}};
    for (const auto& s : swings) {
      const PxD6Motion::Enum m = motion(s.axis);
      if (m == PxD6Motion::eLOCKED) rows.lock(axesA.getColumn(s.column), s.angle);
      if (m == PxD6Motion::eLIMITED)
        rows.limit(axesA.getColumn(s.column), s.angle, -s.limit, s.limit, true, true);
    }
  }

  btTransform frameA_, frameB_;
  JointSpec spec_;
};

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
    PXSTUB_REFUSE(eINVALID_PARAMETER, call,
                  "the actor index must be eACTOR0 or eACTOR1 and the frame finite with a unit quaternion");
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
  constraint_ = std::make_unique<JointRows>(*bodies[0], *bodies[1], frames[0], frames[1], spec());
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
  destroyRegistered(static_cast<const PxJoint*>(&face_));
}

void JointImpl::releaseByApplication() {
  if (refusedDuringStep("PxJoint::release")) return;
  destroyWithPhysics();
}

// ---------------------------------------------------------------------------------------------
// D6

D6JointImpl::D6JointImpl(PhysicsImpl& physics, RigidCore* actor0, const PxTransform& frame0,
                         RigidCore* actor1, const PxTransform& frame1)
    : JointFace(physics, actor0, frame0, actor1, frame1),
      linearLimit_(0.0f),
      twistLimit_(-kPi / 2, kPi / 2),
      swingLimit_(kPi / 2, kPi / 2) {
  for (PxD6Motion::Enum& motion : motions_) motion = PxD6Motion::eLOCKED;
}

void D6JointImpl::setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum type) {
  const char* call = "PxD6Joint::setMotion";
  if (axis < 0 || axis >= PxD6Axis::eCOUNT || type < PxD6Motion::eLOCKED || type > PxD6Motion::eFREE) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "unknown axis or motion");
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
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the limit is not valid");
    return;
  }
  if (refusedDuringStep(call)) return;
  linearLimit_ = limit;
  rebuild();
}

void D6JointImpl::setTwistLimit(const PxJointLimitPair& limit) {
  const char* call = "PxD6Joint::setTwistLimit";
  if (!limit.isValid() || limit.lower < -kPi || limit.upper > kPi) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the limit must be a valid pair within -pi to pi");
    return;
  }
  if (refusedDuringStep(call)) return;
  twistLimit_ = limit;
  rebuild();
}

void D6JointImpl::setSwingLimit(const PxJointLimitCone& limit) {
  const char* call = "PxD6Joint::setSwingLimit";
  if (!limit.isValid()) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the cone must have angles between 0 and pi");
    return;
  }
  if (refusedDuringStep(call)) return;
  swingLimit_ = limit;
  rebuild();
}

JointSpec D6JointImpl::spec() const {
  JointSpec spec;
  for (int axis = 0; axis < PxD6Axis::eCOUNT; ++axis) spec.motions[axis] = motions_[axis];
  spec.linearLimit = linearLimit_.value;
  spec.twistLower = twistLimit_.lower;
  spec.twistUpper = twistLimit_.upper;
  spec.swingY = swingLimit_.yAngle;
  spec.swingZ = swingLimit_.zAngle;
  return spec;
}

// ---------------------------------------------------------------------------------------------
// Revolute

RevoluteJointImpl::RevoluteJointImpl(PhysicsImpl& physics, RigidCore* actor0, const PxTransform& frame0,
                                     RigidCore* actor1, const PxTransform& frame1)
    : JointFace(physics, actor0, frame0, actor1, frame1), limit_(-kPi / 2, kPi / 2) {}

void RevoluteJointImpl::setLimit(const PxJointLimitPair& limit) {
  const char* call = "PxRevoluteJoint::setLimit";
  if (!limit.isValid() || limit.lower < -2 * kPi || limit.upper > 2 * kPi) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the limit must be a valid pair within -2 pi to 2 pi");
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

JointSpec RevoluteJointImpl::spec() const {
  JointSpec spec;
  for (PxD6Motion::Enum& motion : spec.motions) motion = PxD6Motion::eLOCKED;
  if (flags_.isSet(PxRevoluteJointFlag::eLIMIT_ENABLED)) {
    spec.motions[PxD6Axis::eTWIST] = PxD6Motion::eLIMITED;
    spec.twistLower = limit_.lower;
    spec.twistUpper = limit_.upper;
  } else {
    spec.motions[PxD6Axis::eTWIST] = PxD6Motion::eFREE;
  }
  return spec;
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
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "an actor is released or not of this SDK");
    return nullptr;
  }
  if (core0 == core1) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "a joint needs two different actors (or one and the world)");
    return nullptr;
  }
  if ((core0 == nullptr || !core0->isDynamic()) && (core1 == nullptr || !core1->isDynamic())) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "at least one actor must be dynamic");
    return nullptr;
  }
  if (core0 != nullptr && core1 != nullptr && core0->scene != nullptr && core1->scene != nullptr &&
      core0->scene != core1->scene) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the actors are in different scenes");
    return nullptr;
  }
  if (!validPose(frame0) || !validPose(frame1)) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the frames must be finite with unit quaternions");
    return nullptr;
  }
  if ((core0 != nullptr && core0->refusedDuringStep(call)) ||
      (core1 != nullptr && core1->refusedDuringStep(call)))
    return nullptr;
  Impl* joint = createIn<Impl>(physics.allocator(), call, physics, core0, frame0, core1, frame1);
  if (joint == nullptr) {
    PXSTUB_REFUSE(eOUT_OF_MEMORY, call, "no memory");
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
  return stub::createJoint<stub::D6JointImpl>(static_cast<stub::PhysicsImpl&>(physics), actor0, localFrame0,
                                              actor1, localFrame1, "PxD6JointCreate");
}

PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0,
                                       const PxTransform& localFrame0, PxRigidActor* actor1,
                                       const PxTransform& localFrame1) {
  return stub::createJoint<stub::RevoluteJointImpl>(static_cast<stub::PhysicsImpl&>(physics), actor0,
                                                    localFrame0, actor1, localFrame1,
                                                    "PxRevoluteJointCreate");
}

}  // namespace physx
