#pragma once
// Rigid actors and their shapes. A rigid actor owns one btRigidBody whose frame is the actor's
// centre of mass frame (actor pose x cMassLocalPose); its collision shape is the one shape itself
// when that shape sits on the centre of mass frame, else a compound of all shapes. Static actors are
// bodies without mass; kinematic ones are Bullet kinematic bodies. A kinematic target waits in the
// scene's list of moves (one entry per actor and step); the step puts the body there first, and
// Bullet gives it the velocity from where it was, with which it pushes what it meets.

#include "Actor.h"
#include "Material.h"

#include <PxRigidDynamic.h>
#include <PxRigidStatic.h>
#include <PxShape.h>
#include <geometry/PxBoxGeometry.h>
#include <geometry/PxConvexMeshGeometry.h>
#include <geometry/PxPlaneGeometry.h>
#include <geometry/PxSphereGeometry.h>
#include <geometry/PxTriangleMeshGeometry.h>

#include <LinearMath/btTransform.h>

#include <memory>
#include <vector>

class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btRigidBody;

namespace physx {
namespace stub {

class JointImpl;
class RigidCore;

/// Marks the Bullet objects of our actors; their user pointer is then the RigidCore.
constexpr int kRigidObjectTag = 0x50787244;

/// The actor behind a Bullet object of ours, or null for any other Bullet object.
RigidCore* rigidOf(const btCollisionObject* object);

/// A shape's geometry, whichever type it is.
struct GeometryHolder {
  PxGeometryType::Enum type = PxGeometryType::eINVALID;
  PxBoxGeometry box;
  PxSphereGeometry sphere;
  PxPlaneGeometry plane;
  PxConvexMeshGeometry convex;
  PxTriangleMeshGeometry mesh;

  /// Copies `geometry` when a shape can take it; otherwise reports why, naming `call`, and answers
  /// false.
  bool assign(const PxGeometry& geometry, const char* call);
  /// Whether the geometry has no volume and may only sit on static or kinematic actors.
  bool staticOnly() const { return type == PxGeometryType::ePLANE || type == PxGeometryType::eTRIANGLEMESH; }
};

class ShapeImpl final : public PxShape {
 public:
  ShapeImpl(RigidCore& owner, const GeometryHolder& geometry, MaterialImpl& material,
            const PxTransform& localPose);
  ~ShapeImpl() override;

  void release() override;
  PxGeometryType::Enum getGeometryType() const override { return geometry_.type; }
  void setGeometry(const PxGeometry& geometry) override;
  bool getBoxGeometry(PxBoxGeometry& geometry) const override;
  bool getSphereGeometry(PxSphereGeometry& geometry) const override;
  bool getPlaneGeometry(PxPlaneGeometry& geometry) const override;
  bool getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const override;
  bool getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const override;
  PxRigidActor& getActor() const override;
  void setLocalPose(const PxTransform& pose) override;
  PxTransform getLocalPose() const override { return localPose_; }
  void setSimulationFilterData(const PxFilterData& data) override;
  PxFilterData getSimulationFilterData() const override { return simulationFilter_; }
  void setQueryFilterData(const PxFilterData& data) override { queryFilter_ = data; }
  PxFilterData getQueryFilterData() const override { return queryFilter_; }
  PxU32 getNbMaterials() const override { return 1; }
  PxU32 getMaterials(PxMaterial** userBuffer, PxU32 bufferSize) const override;

  RigidCore& owner() const { return owner_; }
  const GeometryHolder& geometry() const { return geometry_; }
  const PxTransform& localPose() const { return localPose_; }
  const PxFilterData& simulationFilter() const { return simulationFilter_; }
  const PxFilterData& queryFilter() const { return queryFilter_; }
  const MaterialImpl& material() const { return *material_; }
  /// Creation order across the process.
  PxU64 serial() const { return serial_; }
  /// The Bullet shape: the shape's own, a box shared by boxes of its size, or its mesh's.
  btCollisionShape& bulletShape() const { return *bulletShape_; }

  /// Frees the shape and its references; its owner has taken it out of its list.
  void destroy();

 private:
  // Takes `geometry` (and a reference to its mesh) and makes its Bullet shape.
  void adoptGeometry(const GeometryHolder& geometry);
  // Gives back what `geometry` held: its mesh reference or its shared box (`shape`).
  void dropGeometryReference(const GeometryHolder& geometry, btCollisionShape* shape);

  RigidCore& owner_;
  GeometryHolder geometry_;
  MaterialImpl* material_;
  PxTransform localPose_;
  PxFilterData simulationFilter_;
  PxFilterData queryFilter_;
  const PxU64 serial_;
  std::unique_ptr<btCollisionShape> ownShape_;
  btCollisionShape* bulletShape_ = nullptr;
};

/// The shared behaviour of static and dynamic rigid actors.
class RigidCore : public ActorCore {
 public:
  RigidCore(PhysicsImpl& physics, PxRigidActor& face, PxActorType::Enum type, const PxTransform& pose);
  ~RigidCore() override;

  PxRigidActor& rigidFace() const { return rigidFace_; }
  bool isDynamic() const { return type() == PxActorType::eRIGID_DYNAMIC; }
  bool isKinematic() const { return kinematic_; }
  /// Static, or kinematic: never moved by contacts.
  bool isImmovable() const { return !isDynamic() || kinematic_; }

  // PxRigidActor
  PxTransform globalPose() const;
  void setGlobalPose(const PxTransform& pose, bool autowake);
  PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose);
  PxU32 shapeCount() const { return static_cast<PxU32>(shapes_.size()); }
  PxU32 copyShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const;
  const std::vector<ShapeImpl*>& shapes() const { return shapes_; }

  // From the shapes.
  void removeShape(ShapeImpl& shape);
  void shapesChanged();
  void filterChanged() { refilter(); }

  // PxRigidBody
  PxTransform cMassLocalPose() const { return cMass_; }
  void setCMassLocalPose(const PxTransform& pose);
  PxReal mass() const { return mass_; }
  void setMass(PxReal mass);
  PxVec3 inertia() const { return inertia_; }
  void setInertia(const PxVec3& inertia);
  PxVec3 linearVelocity() const;
  void setLinearVelocity(const PxVec3& velocity, bool autowake);
  PxVec3 angularVelocity() const;
  void setAngularVelocity(const PxVec3& velocity, bool autowake);
  void addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake);

  // PxRigidDynamic
  void setKinematicTarget(const PxTransform& destination);
  bool kinematicTarget(PxTransform& target) const;
  void setKinematic(bool kinematic);
  bool isSleeping() const;
  void wakeUp();

  /// The Bullet body; its frame is the centre of mass frame.
  btRigidBody& body() const { return *body_; }
  /// What the filter shader is told of the actor.
  PxFilterObjectAttributes filterAttributes() const;
  /// The material contacts of the actor use: its first shape's (null without shapes).
  const MaterialImpl* contactMaterial() const {
    return shapes_.empty() ? nullptr : &shapes_.front()->material();
  }
  // Joints holding the actor.
  void addJoint(JointImpl& joint) { joints_.push_back(&joint); }
  void removeJoint(JointImpl& joint);

  // ActorCore
  void enterWorld(SceneImpl& scene) override;
  void leaveWorld(SceneImpl& scene) override;
  void refilter() override;
  void destroyWithPhysics() override;
  /// PxActor::release: refused during a step, otherwise as destroyWithPhysics.
  void releaseByApplication();

 private:
  void setBodyPose(const PxTransform& pose);
  void rebuildCollisionShape();
  void applyMassToBody();
  void readdToWorld();
  bool inWorld() const;
  void notifyJointsOfFrames();
  // Whether a target set since the last step waits in the scene's moves.
  bool targetPending() const;
  void cancelTarget();

  PxRigidActor& rigidFace_;
  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCompoundShape> compound_;
  std::vector<ShapeImpl*> shapes_;
  std::vector<JointImpl*> joints_;
  PxTransform cMass_;
  PxReal mass_ = 1.0f;
  PxVec3 inertia_{1.0f, 1.0f, 1.0f};
  bool kinematic_ = false;
  bool hasTarget_ = false;
  PxTransform target_;
  PxU64 targetStep_ = 0;        // the scene's step count when the target was set
  std::size_t targetMove_ = 0;  // its place in the scene's moves
};

/// The live rigid actor of ours behind `actor`, or null.
RigidCore* liveRigid(const PxRigidActor* actor);

/// The application's face of the core, for each kind: thin forwarders.
template <class Face>
class RigidActorImpl : public Face, public RigidCore {
 public:
  RigidActorImpl(PhysicsImpl& physics, PxActorType::Enum type, const PxTransform& pose)
      : RigidCore(physics, *this, type, pose) {}

  void release() override { releaseByApplication(); }
  PxActorType::Enum getType() const override { return type(); }
  PxScene* getScene() const override;
  PxAggregate* getAggregate() const override;
  PxTransform getGlobalPose() const override { return globalPose(); }
  void setGlobalPose(const PxTransform& pose, bool autowake = true) override {
    RigidCore::setGlobalPose(pose, autowake);
  }
  PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material,
                       const PxTransform& localPose = PxTransform()) override {
    return RigidCore::createShape(geometry, material, localPose);
  }
  PxU32 getNbShapes() const override { return shapeCount(); }
  PxU32 getShapes(PxShape** userBuffer, PxU32 bufferSize, PxU32 startIndex = 0) const override {
    return copyShapes(userBuffer, bufferSize, startIndex);
  }
};

class RigidStaticImpl final : public RigidActorImpl<PxRigidStatic> {
 public:
  RigidStaticImpl(PhysicsImpl& physics, const PxTransform& pose)
      : RigidActorImpl(physics, PxActorType::eRIGID_STATIC, pose) {}
};

class RigidDynamicImpl final : public RigidActorImpl<PxRigidDynamic> {
 public:
  RigidDynamicImpl(PhysicsImpl& physics, const PxTransform& pose)
      : RigidActorImpl(physics, PxActorType::eRIGID_DYNAMIC, pose) {}

  void setCMassLocalPose(const PxTransform& pose) override { RigidCore::setCMassLocalPose(pose); }
  PxTransform getCMassLocalPose() const override { return cMassLocalPose(); }
  void setMass(PxReal mass) override { RigidCore::setMass(mass); }
  PxReal getMass() const override { return mass(); }
  void setMassSpaceInertiaTensor(const PxVec3& m) override { setInertia(m); }
  PxVec3 getMassSpaceInertiaTensor() const override { return inertia(); }
  PxVec3 getLinearVelocity() const override { return linearVelocity(); }
  void setLinearVelocity(const PxVec3& v, bool autowake = true) override {
    RigidCore::setLinearVelocity(v, autowake);
  }
  PxVec3 getAngularVelocity() const override { return angularVelocity(); }
  void setAngularVelocity(const PxVec3& v, bool autowake = true) override {
    RigidCore::setAngularVelocity(v, autowake);
  }
  void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE,
                bool autowake = true) override {
    RigidCore::addForce(force, mode, autowake);
  }
  void setKinematicTarget(const PxTransform& destination) override {
    RigidCore::setKinematicTarget(destination);
  }
  bool getKinematicTarget(PxTransform& target) const override { return kinematicTarget(target); }
  void setRigidDynamicFlag(PxRigidDynamicFlag::Enum flag, bool value) override;
  void setRigidDynamicFlags(PxRigidDynamicFlags flags) override {
    setRigidDynamicFlag(PxRigidDynamicFlag::eKINEMATIC, flags.isSet(PxRigidDynamicFlag::eKINEMATIC));
  }
  PxRigidDynamicFlags getRigidDynamicFlags() const override {
    return isKinematic() ? PxRigidDynamicFlags(PxRigidDynamicFlag::eKINEMATIC) : PxRigidDynamicFlags();
  }
  bool isSleeping() const override { return RigidCore::isSleeping(); }
  void wakeUp() override { RigidCore::wakeUp(); }
};

}  // namespace stub
}  // namespace physx
