#include "Rigid.h"

#include "Aggregate.h"
#include "BulletMath.h"
#include "Joints.h"
#include "Mesh.h"
#include "Physics.h"
#include "Scene.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace physx {
namespace stub {
namespace {

// What a body without shapes collides as: nothing.
btCollisionShape* emptyShape() {
  static btEmptyShape shape;
  return &shape;
}

}  // namespace

RigidCore* rigidOf(const btCollisionObject* object) {
  if (object == nullptr || object->getUserIndex() != kRigidObjectTag) return nullptr;
  return static_cast<RigidCore*>(object->getUserPointer());
}

RigidCore* liveRigid(const PxRigidActor* actor) {
  ActorCore* core = liveActor(actor);
  if (core == nullptr) return nullptr;
  const PxActorType::Enum type = core->type();
  if (type != PxActorType::eRIGID_STATIC && type != PxActorType::eRIGID_DYNAMIC) return nullptr;
  return static_cast<RigidCore*>(core);
}

// ---------------------------------------------------------------------------------------------
// Geometry

bool GeometryHolder::assign(const PxGeometry& geometry, const char* call) {
  switch (geometry.getType()) {
    case PxGeometryType::eBOX: {
      const auto& box = static_cast<const PxBoxGeometry&>(geometry);
      if (!box.isValid()) {
        PXSTUB_REFUSE(eINVALID_PARAMETER, call, "a box needs half extents that are positive and finite");
        return false;
      }
      this->box = box;
      break;
    }
    case PxGeometryType::eSPHERE: {
      const auto& sphere = static_cast<const PxSphereGeometry&>(geometry);
      if (!sphere.isValid()) {
        PXSTUB_REFUSE(eINVALID_PARAMETER, call, "a sphere needs a radius that is positive and finite");
        return false;
      }
      this->sphere = sphere;
      break;
    }
    case PxGeometryType::ePLANE:
      plane = static_cast<const PxPlaneGeometry&>(geometry);
      break;
    case PxGeometryType::eCONVEXMESH: {
      const auto& convex = static_cast<const PxConvexMeshGeometry&>(geometry);
      if (!convex.isValid() || liveConvexMesh(convex.convexMesh) == nullptr) {
        PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the convex mesh is missing, released or not of this SDK");
        return false;
      }
      if (!convex.scale.isIdentity()) {
        PXSTUB_REFUSE(eINVALID_PARAMETER, call, "only the identity mesh scale is supported");
        return false;
      }
      this->convex = convex;
      break;
    }
    case PxGeometryType::eTRIANGLEMESH: {
      const auto& mesh = static_cast<const PxTriangleMeshGeometry&>(geometry);
      if (!mesh.isValid() || liveTriangleMesh(mesh.triangleMesh) == nullptr) {
        PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the triangle mesh is missing, released or not of this SDK");
        return false;
      }
      if (!mesh.scale.isIdentity()) {
        PXSTUB_REFUSE(eINVALID_PARAMETER, call, "only the identity mesh scale is supported");
        return false;
      }
      this->mesh = mesh;
      break;
    }
    default:
      PXSTUB_REFUSE(eINVALID_PARAMETER, call,
                    "only box, sphere, plane, convex mesh and triangle mesh shapes exist");
      return false;
  }
  type = geometry.getType();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Shapes

ShapeImpl::ShapeImpl(RigidCore& owner, const GeometryHolder& geometry, MaterialImpl& material,
                     const PxTransform& localPose)
    : owner_(owner), material_(&material), localPose_(localPose), serial_(nextShapeSerial()) {
  material_->addReference();
  adoptGeometry(geometry);
}

ShapeImpl::~ShapeImpl() = default;

void ShapeImpl::adoptGeometry(const GeometryHolder& geometry) {
  std::unique_ptr<btCollisionShape> own;
  btCollisionShape* shape = nullptr;
  switch (geometry.type) {
    case PxGeometryType::eBOX:
      shape = owner_.physics().acquireBox(geometry.box.halfExtents);
      break;
    case PxGeometryType::eSPHERE:
      own = std::make_unique<btSphereShape>(geometry.sphere.radius);
      break;
    case PxGeometryType::ePLANE:
      own = std::make_unique<btStaticPlaneShape>(btVector3(1, 0, 0), 0);
      break;
    case PxGeometryType::eCONVEXMESH: {
      ConvexMeshImpl* mesh = liveConvexMesh(geometry.convex.convexMesh);
      mesh->addReference();
      shape = &mesh->bulletShape();
      break;
    }
    case PxGeometryType::eTRIANGLEMESH: {
      TriangleMeshImpl* mesh = liveTriangleMesh(geometry.mesh.triangleMesh);
      mesh->addReference();
      shape = &mesh->bulletShape();
      break;
    }
    default:
      break;
  }
  geometry_ = geometry;
  ownShape_ = std::move(own);
  bulletShape_ = ownShape_ ? ownShape_.get() : shape;
}

void ShapeImpl::dropGeometryReference(const GeometryHolder& geometry, btCollisionShape* shape) {
  if (geometry.type == PxGeometryType::eBOX) {
    owner_.physics().releaseBox(static_cast<btBoxShape*>(shape));
  } else if (geometry.type == PxGeometryType::eCONVEXMESH) {
    if (ConvexMeshImpl* mesh = liveConvexMesh(geometry.convex.convexMesh)) mesh->removeReference();
  } else if (geometry.type == PxGeometryType::eTRIANGLEMESH) {
    if (TriangleMeshImpl* mesh = liveTriangleMesh(geometry.mesh.triangleMesh)) mesh->removeReference();
  }
}

void ShapeImpl::release() {
  if (owner_.refusedDuringStep("PxShape::release")) return;
  owner_.removeShape(*this);
}

void ShapeImpl::destroy() {
  dropGeometryReference(geometry_, bulletShape_);
  ownShape_.reset();
  material_->removeReference();
  PxAllocatorCallback& allocator = owner_.physics().allocator();
  noteDestroyed();
  destroyIn(allocator, this);
}

void ShapeImpl::setGeometry(const PxGeometry& geometry) {
  const char* call = "PxShape::setGeometry";
  if (owner_.refusedDuringStep(call)) return;
  if (geometry.getType() != geometry_.type) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the new geometry must be of the shape's type");
    return;
  }
  GeometryHolder holder;
  if (!holder.assign(geometry, call)) return;
  // The old Bullet shape (and the old mesh) stay in use until the owner is rebuilt on the new one.
  std::unique_ptr<btCollisionShape> old = std::move(ownShape_);
  const GeometryHolder previous = geometry_;
  btCollisionShape* previousShape = bulletShape_;
  adoptGeometry(holder);
  owner_.shapesChanged();
  dropGeometryReference(previous, previousShape);
}

bool ShapeImpl::getBoxGeometry(PxBoxGeometry& geometry) const {
  if (geometry_.type != PxGeometryType::eBOX) return false;
  geometry = geometry_.box;
  return true;
}

bool ShapeImpl::getSphereGeometry(PxSphereGeometry& geometry) const {
  if (geometry_.type != PxGeometryType::eSPHERE) return false;
  geometry = geometry_.sphere;
  return true;
}

bool ShapeImpl::getPlaneGeometry(PxPlaneGeometry& geometry) const {
  if (geometry_.type != PxGeometryType::ePLANE) return false;
  geometry = geometry_.plane;
  return true;
}

bool ShapeImpl::getConvexMeshGeometry(PxConvexMeshGeometry& geometry) const {
  if (geometry_.type != PxGeometryType::eCONVEXMESH) return false;
  geometry = geometry_.convex;
  return true;
}

bool ShapeImpl::getTriangleMeshGeometry(PxTriangleMeshGeometry& geometry) const {
  if (geometry_.type != PxGeometryType::eTRIANGLEMESH) return false;
  geometry = geometry_.mesh;
  return true;
}

PxRigidActor& ShapeImpl::getActor() const {
  return owner_.rigidFace();
}

void ShapeImpl::setLocalPose(const PxTransform& pose) {
  const char* call = "PxShape::setLocalPose";
  if (!validPose(pose)) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the pose must be finite with a unit quaternion");
    return;
  }
  if (owner_.refusedDuringStep(call)) return;
  localPose_ = pose;
  owner_.shapesChanged();
}

void ShapeImpl::setSimulationFilterData(const PxFilterData& data) {
  if (owner_.refusedDuringStep("PxShape::setSimulationFilterData")) return;
  simulationFilter_ = data;
  owner_.filterChanged();
}

PxU32 ShapeImpl::getMaterials(PxMaterial** userBuffer, PxU32 bufferSize) const {
  if (userBuffer == nullptr || bufferSize == 0) return 0;
  userBuffer[0] = material_;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Rigid actors

RigidCore::RigidCore(PhysicsImpl& physics, PxRigidActor& face, PxActorType::Enum type,
                     const PxTransform& pose)
    : ActorCore(physics, face, type), rigidFace_(face) {
  const bool dynamic = type == PxActorType::eRIGID_DYNAMIC;
  btRigidBody::btRigidBodyConstructionInfo info(dynamic ? mass_ : 0.0f, nullptr, emptyShape(),
                                                dynamic ? toBt(inertia_) : btVector3(0, 0, 0));
  info.m_startWorldTransform = toBt(pose);
  // The SDK's default damping of turns.
  info.m_angularDamping = dynamic ? 0.05f : 0.0f;
  body_ = std::make_unique<btRigidBody>(info);
  body_->setUserPointer(this);
  body_->setUserIndex(kRigidObjectTag);
  registerOwned(static_cast<const PxActor*>(&face), *this);
}

RigidCore::~RigidCore() = default;

PxTransform RigidCore::globalPose() const {
  const PxTransform centre = toPx(body_->getWorldTransform());
  return cMass_ == PxTransform() ? centre : centre * cMass_.getInverse();
}

bool RigidCore::inWorld() const {
  return scene != nullptr;
}

void RigidCore::setBodyPose(const PxTransform& pose) {
  const btTransform centre = toBt(cMass_ == PxTransform() ? pose : pose * cMass_);
  body_->setCenterOfMassTransform(centre);
  body_->setInterpolationWorldTransform(centre);
  if (inWorld()) scene->world().updateSingleAabb(body_.get());
}

void RigidCore::setGlobalPose(const PxTransform& pose, bool autowake) {
  const char* call = "PxRigidActor::setGlobalPose";
  if (!validPose(pose)) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the pose must be finite with a unit quaternion");
    return;
  }
  if (refusedDuringStep(call)) return;
  setBodyPose(pose);
  if (isDynamic() && inWorld() && autowake) body_->activate(true);
}

PxShape* RigidCore::createShape(const PxGeometry& geometry, const PxMaterial& material,
                                const PxTransform& localPose) {
  const char* call = "PxRigidActor::createShape";
  if (refusedDuringStep(call)) return nullptr;
  MaterialImpl* liveMat = liveMaterial(&material);
  if (liveMat == nullptr) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the material is released or not of this SDK");
    return nullptr;
  }
  if (!validPose(localPose)) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the local pose must be finite with a unit quaternion");
    return nullptr;
  }
  GeometryHolder holder;
  if (!holder.assign(geometry, call)) return nullptr;
  if (holder.staticOnly() && isDynamic() && !kinematic_) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call,
                  "planes and triangle meshes can only be shapes of static or kinematic actors");
    return nullptr;
  }
  ShapeImpl* shape = createIn<ShapeImpl>(physics_.allocator(), "PxShape", *this, holder, *liveMat, localPose);
  if (shape == nullptr) {
    PXSTUB_REFUSE(eOUT_OF_MEMORY, call, "no memory");
    return nullptr;
  }
  noteCreated();
  shapes_.push_back(shape);
  shapesChanged();
  return shape;
}

PxU32 RigidCore::copyShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const {
  if (buffer == nullptr) return 0;
  PxU32 written = 0;
  for (std::size_t i = startIndex; i < shapes_.size() && written < bufferSize; ++i)
    buffer[written++] = shapes_[i];
  return written;
}

void RigidCore::removeShape(ShapeImpl& shape) {
  shapes_.erase(std::remove(shapes_.begin(), shapes_.end(), &shape), shapes_.end());
  shapesChanged();
  shape.destroy();
}

void RigidCore::shapesChanged() {
  rebuildCollisionShape();
}

void RigidCore::rebuildCollisionShape() {
  btCollisionShape* chosen = emptyShape();
  std::unique_ptr<btCompoundShape> compound;
  if (shapes_.size() == 1 && shapes_.front()->localPose() == cMass_) {
    chosen = &shapes_.front()->bulletShape();
  } else if (!shapes_.empty()) {
    compound = std::make_unique<btCompoundShape>(false, static_cast<int>(shapes_.size()));
    const PxTransform toCentre = cMass_.getInverse();
    for (ShapeImpl* shape : shapes_)
      compound->addChildShape(toBt(toCentre * shape->localPose()), &shape->bulletShape());
    chosen = compound.get();
  }
  // Bullet keeps per-pair state on the old shape: the body leaves the world while it changes.
  const bool readd = inWorld();
  if (readd) scene->world().removeRigidBody(body_.get());
  body_->setCollisionShape(chosen);
  compound_ = std::move(compound);
  if (readd) scene->world().addRigidBody(body_.get());
}

void RigidCore::readdToWorld() {
  if (!inWorld()) return;
  btDiscreteDynamicsWorld& world = scene->world();
  world.removeRigidBody(body_.get());
  world.addRigidBody(body_.get());
}

void RigidCore::refilter() {
  readdToWorld();
}

void RigidCore::applyMassToBody() {
  if (!isDynamic()) return;
  if (kinematic_) {
    // Bullet's kinematic bodies are static ones (no mass, left out of integration) flagged as
    // kinematic; they never sleep (see setKinematic), so their moves are always seen.
    body_->setMassProps(0.0f, btVector3(0, 0, 0));
    body_->setCollisionFlags(body_->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    body_->setMassProps(mass_, toBt(inertia_));
    body_->setCollisionFlags(body_->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
  }
  body_->updateInertiaTensor();
}

void RigidCore::setCMassLocalPose(const PxTransform& pose) {
  const char* call = "PxRigidBody::setCMassLocalPose";
  if (!validPose(pose)) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the pose must be finite with a unit quaternion");
    return;
  }
  if (refusedDuringStep(call)) return;
  const PxTransform actorPose = globalPose();
  cMass_ = pose;
  rebuildCollisionShape();
  setBodyPose(actorPose);
  if (targetPending()) scene->setKinematicMove(targetMove_, toBt(target_ * cMass_));
  notifyJointsOfFrames();
}

void RigidCore::setMass(PxReal mass) {
  if (!std::isfinite(mass) || !(mass > 0.0f)) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, "PxRigidBody::setMass", "the mass must be positive and finite");
    return;
  }
  if (refusedDuringStep("PxRigidBody::setMass")) return;
  mass_ = mass;
  applyMassToBody();
}

void RigidCore::setInertia(const PxVec3& inertia) {
  const char* call = "PxRigidBody::setMassSpaceInertiaTensor";
  if (!inertia.isFinite() || inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the inertia must be finite and not negative");
    return;
  }
  if (refusedDuringStep(call)) return;
  inertia_ = inertia;
  applyMassToBody();
}

PxVec3 RigidCore::linearVelocity() const {
  return toPx(body_->getLinearVelocity());
}

PxVec3 RigidCore::angularVelocity() const {
  return toPx(body_->getAngularVelocity());
}

void RigidCore::setLinearVelocity(const PxVec3& velocity, bool autowake) {
  const char* call = "PxRigidBody::setLinearVelocity";
  if (!velocity.isFinite()) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the velocity must be finite");
    return;
  }
  if (refusedDuringStep(call) || kinematic_) return;
  body_->setLinearVelocity(toBt(velocity));
  if (autowake && inWorld()) body_->activate(true);
}

void RigidCore::setAngularVelocity(const PxVec3& velocity, bool autowake) {
  const char* call = "PxRigidBody::setAngularVelocity";
  if (!velocity.isFinite()) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the velocity must be finite");
    return;
  }
  if (refusedDuringStep(call) || kinematic_) return;
  body_->setAngularVelocity(toBt(velocity));
  if (autowake && inWorld()) body_->activate(true);
}

void RigidCore::addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake) {
  const char* call = "PxRigidBody::addForce";
  if (!force.isFinite()) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the force must be finite");
    return;
  }
  if (refusedDuringStep(call)) return;
  if (!inWorld()) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call, "the actor must be in a scene");
    return;
  }
  if (kinematic_) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call, "the actor must not be kinematic");
    return;
  }
  if (!autowake && isSleeping()) return;
  switch (mode) {
    case PxForceMode::eFORCE:
      body_->applyCentralForce(toBt(force));
      break;
    case PxForceMode::eACCELERATION:
      body_->applyCentralForce(toBt(force * mass_));
      break;
    case PxForceMode::eIMPULSE:
      body_->applyCentralImpulse(toBt(force));
      break;
    case PxForceMode::eVELOCITY_CHANGE:
      body_->setLinearVelocity(body_->getLinearVelocity() + toBt(force));
      break;
    default:
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "unknown force mode");
      return;
  }
  if (autowake) body_->activate(true);
}

void RigidCore::setKinematicTarget(const PxTransform& destination) {
  const char* call = "PxRigidDynamic::setKinematicTarget";
  if (!validPose(destination)) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the target must be finite with a unit quaternion");
    return;
  }
  if (refusedDuringStep(call)) return;
  if (!kinematic_) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call, "the actor must be kinematic");
    return;
  }
  if (!inWorld()) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call, "the actor must be in a scene");
    return;
  }
  const btTransform centre = toBt(cMass_ == PxTransform() ? destination : destination * cMass_);
  if (targetPending()) {
    scene->setKinematicMove(targetMove_, centre);
  } else {
    targetMove_ = scene->addKinematicMove(*body_, centre);
    targetStep_ = scene->stepCount();
    hasTarget_ = true;
  }
  target_ = destination;
}

bool RigidCore::targetPending() const {
  return hasTarget_ && inWorld() && targetStep_ == scene->stepCount();
}

void RigidCore::cancelTarget() {
  if (targetPending()) scene->cancelKinematicMove(targetMove_);
  hasTarget_ = false;
}

bool RigidCore::kinematicTarget(PxTransform& target) const {
  if (!kinematic_ || !targetPending()) return false;
  target = target_;
  return true;
}

void RigidCore::setKinematic(bool kinematic) {
  const char* call = "PxRigidDynamic::setRigidDynamicFlag";
  if (refusedDuringStep(call) || kinematic == kinematic_) return;
  if (!kinematic) {
    for (const ShapeImpl* shape : shapes_) {
      if (shape->geometry().staticOnly()) {
        PXSTUB_REFUSE(eINVALID_OPERATION, call,
                      "an actor with a plane or triangle mesh shape must stay kinematic");
        return;
      }
    }
  }
  cancelTarget();
  kinematic_ = kinematic;
  body_->setLinearVelocity(btVector3(0, 0, 0));
  body_->setAngularVelocity(btVector3(0, 0, 0));
  if (kinematic) {
    body_->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body_->forceActivationState(ACTIVE_TAG);
    body_->setDeactivationTime(0.0f);
  }
  body_->setInterpolationWorldTransform(body_->getWorldTransform());
  applyMassToBody();
  // Pairs with static and kinematic actors are made or dropped by the kind: decide them again.
  readdToWorld();
}

bool RigidCore::isSleeping() const {
  return !inWorld() || body_->getActivationState() == ISLAND_SLEEPING;
}

void RigidCore::wakeUp() {
  if (!inWorld()) {
    PXSTUB_REFUSE(eINVALID_OPERATION, "PxRigidDynamic::wakeUp", "the actor must be in a scene");
    return;
  }
  if (refusedDuringStep("PxRigidDynamic::wakeUp")) return;
  body_->activate(true);
}

PxFilterObjectAttributes RigidCore::filterAttributes() const {
  if (!isDynamic()) return PxFilterObjectType::eRIGID_STATIC;
  const PxU32 kinematicFlag = kinematic_ ? static_cast<PxU32>(PxFilterObjectFlag::eKINEMATIC) : 0u;
  return static_cast<PxU32>(PxFilterObjectType::eRIGID_DYNAMIC) | kinematicFlag;
}

void RigidCore::removeJoint(JointImpl& joint) {
  joints_.erase(std::remove(joints_.begin(), joints_.end(), &joint), joints_.end());
}

void RigidCore::notifyJointsOfFrames() {
  for (JointImpl* joint : joints_) joint->rebuild();
}

void RigidCore::enterWorld(SceneImpl& scene) {
  body_->setInterpolationWorldTransform(body_->getWorldTransform());
  if (isDynamic() && !kinematic_) {
    body_->forceActivationState(ACTIVE_TAG);
    body_->setDeactivationTime(0.0f);
  }
  scene.world().addRigidBody(body_.get());
  for (JointImpl* joint : joints_) joint->refresh();
}

void RigidCore::leaveWorld(SceneImpl& former) {
  // A target waiting in the former scene's moves goes with the actor.
  if (hasTarget_ && targetStep_ == former.stepCount()) former.cancelKinematicMove(targetMove_);
  hasTarget_ = false;
  for (JointImpl* joint : joints_) joint->refresh();
  // As the SDK does, whatever rested on the actor wakes up to find it gone.
  btDispatcher& pairs = *former.world().getDispatcher();
  for (int i = 0; i < pairs.getNumManifolds(); ++i) {
    const btPersistentManifold* manifold = pairs.getManifoldByIndexInternal(i);
    if (manifold->getNumContacts() == 0) continue;
    const btCollisionObject* a = manifold->getBody0();
    const btCollisionObject* b = manifold->getBody1();
    const btCollisionObject* other = a == body_.get() ? b : b == body_.get() ? a : nullptr;
    if (other != nullptr && !other->isStaticOrKinematicObject())
      const_cast<btCollisionObject*>(other)->activate(true);
  }
  former.world().removeRigidBody(body_.get());
}

void RigidCore::destroyWithPhysics() {
  // Joints lose this actor; the ones left hold on to nothing until released.
  while (!joints_.empty()) joints_.back()->actorGone(*this);
  leaveSceneAndAggregate();
  body_->setCollisionShape(emptyShape());
  compound_.reset();
  for (ShapeImpl* shape : shapes_) shape->destroy();
  shapes_.clear();
  destroyRegistered(static_cast<const PxActor*>(&face()));
}

void RigidCore::releaseByApplication() {
  if (refusedDuringStep("PxActor::release")) return;
  destroyWithPhysics();
}

// ---------------------------------------------------------------------------------------------
// The faces

template <class Face>
PxScene* RigidActorImpl<Face>::getScene() const {
  return scene;
}

template <class Face>
PxAggregate* RigidActorImpl<Face>::getAggregate() const {
  return aggregate;
}

template class RigidActorImpl<PxRigidStatic>;
template class RigidActorImpl<PxRigidDynamic>;

void RigidDynamicImpl::setRigidDynamicFlag(PxRigidDynamicFlag::Enum flag, bool value) {
  if (flag == PxRigidDynamicFlag::eKINEMATIC) setKinematic(value);
}

}  // namespace stub
}  // namespace physx
