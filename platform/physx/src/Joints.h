#pragma once
// Joints on one Bullet constraint of our own (JointRows in Joints.cpp). A joint keeps its SDK
// settings as a JointSpec and builds the constraint from it, anew whenever they (or an actor's
// centre of mass frame) change; the constraint is in a scene's world while every actor of the joint
// is in that scene.
//
// The constraint measures actor 1's frame relative to actor 0's as the SDK does (turn = swing x
// twist, twist about x) and gives the solver one row per locked motion and one per side of each
// limit. Limit rows are speculative: present at any distance, they let the bodies approach the limit
// by at most what is left of it within the step, so a fast swing stops at the limit instead of a
// step's motion past it. Both swings limited form an elliptical cone; a revolute joint is a D6 with
// its swings and linear motions locked and its twist limited or free.

#include "Internal.h"

#include <extensions/PxD6Joint.h>
#include <extensions/PxRevoluteJoint.h>

#include <memory>

class btRigidBody;
class btTransform;
class btTypedConstraint;

namespace physx {
namespace stub {

class RigidCore;
class SceneImpl;

/// What a joint asks of its constraint.
struct JointSpec {
  PxD6Motion::Enum motions[PxD6Axis::eCOUNT];
  PxReal linearLimit = 0.0f;  // distance along each limited linear axis
  PxReal twistLower = 0.0f, twistUpper = 0.0f;
  PxReal swingY = 0.0f, swingZ = 0.0f;  // the cone's half angles about y and z
};

class JointImpl : public Owned {
 public:
  JointImpl(PhysicsImpl& physics, PxJoint& face, RigidCore* actor0, const PxTransform& frame0,
            RigidCore* actor1, const PxTransform& frame1);
  ~JointImpl() override;

  PxJoint& face() const { return face_; }

  // The PxJoint behaviour shared by every kind.
  void actors(PxRigidActor*& actor0, PxRigidActor*& actor1) const;
  void setFrame(PxJointActorIndex::Enum actor, const PxTransform& frame);
  PxTransform frame(PxJointActorIndex::Enum actor) const;
  void releaseByApplication();
  void destroyWithPhysics() override;

  /// Joins or leaves the world its actors are in (an actor entered or left a scene).
  void refresh();
  /// A new Bullet constraint for the current settings.
  void rebuild();
  /// `actor` is going away: the joint breaks and stays broken.
  void actorGone(RigidCore& actor);

 protected:
  /// The kind's motions and limits.
  virtual JointSpec spec() const = 0;
  bool refusedDuringStep(const char* call) const;

 private:
  SceneImpl* commonScene() const;
  void leaveWorld();

  PxJoint& face_;
  RigidCore* actors_[2];
  PxTransform frames_[2];
  bool broken_ = false;
  std::unique_ptr<btTypedConstraint> constraint_;
  SceneImpl* world_ = nullptr;  // the scene whose world holds the constraint
};

/// The application's face of a joint kind: the PxJoint calls, forwarded.
template <class Face>
class JointFace : public Face, public JointImpl {
 public:
  JointFace(PhysicsImpl& physics, RigidCore* actor0, const PxTransform& frame0, RigidCore* actor1,
            const PxTransform& frame1)
      : JointImpl(physics, *this, actor0, frame0, actor1, frame1) {}

  void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const override { actors(actor0, actor1); }
  void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& localPose) override {
    setFrame(actor, localPose);
  }
  PxTransform getLocalPose(PxJointActorIndex::Enum actor) const override { return frame(actor); }
  void release() override { releaseByApplication(); }
};

class D6JointImpl final : public JointFace<PxD6Joint> {
 public:
  D6JointImpl(PhysicsImpl& physics, RigidCore* actor0, const PxTransform& frame0, RigidCore* actor1,
              const PxTransform& frame1);

  void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum type) override;
  PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const override;
  void setLinearLimit(const PxJointLimit& limit) override;
  PxJointLimit getLinearLimit() const override { return linearLimit_; }
  void setTwistLimit(const PxJointLimitPair& limit) override;
  PxJointLimitPair getTwistLimit() const override { return twistLimit_; }
  void setSwingLimit(const PxJointLimitCone& limit) override;
  PxJointLimitCone getSwingLimit() const override { return swingLimit_; }

 protected:
  JointSpec spec() const override;

 private:
  PxD6Motion::Enum motions_[PxD6Axis::eCOUNT];
  PxJointLimit linearLimit_;
  PxJointLimitPair twistLimit_;
  PxJointLimitCone swingLimit_;
};

class RevoluteJointImpl final : public JointFace<PxRevoluteJoint> {
 public:
  RevoluteJointImpl(PhysicsImpl& physics, RigidCore* actor0, const PxTransform& frame0, RigidCore* actor1,
                    const PxTransform& frame1);

  void setLimit(const PxJointLimitPair& limit) override;
  PxJointLimitPair getLimit() const override { return limit_; }
  void setRevoluteJointFlags(PxRevoluteJointFlags flags) override;
  void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) override;
  PxRevoluteJointFlags getRevoluteJointFlags() const override { return flags_; }

 protected:
  JointSpec spec() const override;

 private:
  PxJointLimitPair limit_;
  PxRevoluteJointFlags flags_;
};

}  // namespace stub
}  // namespace physx
