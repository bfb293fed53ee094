/*
 * Carries kinematic actors from the pose they have at registration to a target pose. Registration
 * strips scale from the target and stores both ends as position and rotation; interpolate() then
 * blends each stored pair and hands the result to PhysX. Since the ends are kept unchanged,
 * interpolate() can be called with rising fractions without accumulating error, until clear()
 * empties the list. The matrix helpers convert between host matrices and rigid transforms.
 */
#include "physics/RigidBodyRegistry.h"

#include "core/HostMath.h"
#include "core/PhysicsMath.h"

#include <PxRigidDynamic.h>
#include <PxShape.h>
#include <geometry/PxBoxGeometry.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

namespace throng {
namespace {

// A null actor or one that is not a rigid dynamic counts as not kinematic, so the caller needs no
// check of its own.
bool isKinematic(physx::PxRigidActor* actor) {
  physx::PxRigidDynamic* dynamic = actor != nullptr ? actor->isRigidDynamic() : nullptr;
  return dynamic != nullptr && dynamic->getRigidDynamicFlags().isSet(physx::PxRigidDynamicFlag::eKINEMATIC);
}

// The negative test must come before the cast, which would turn -1 into a huge unsigned start. An
// index past the last shape makes getShapes write nothing and return 0, which gives null.
physx::PxShape* shapeAt(physx::PxRigidActor& actor, int index) {
  physx::PxShape* shape = nullptr;
  if (index < 0 || actor.getShapes(&shape, 1, static_cast<physx::PxU32>(index)) != 1) return nullptr;
  return shape;
}

void resizeBox(physx::PxShape* shape, const physx::PxVec3& size) {
  // PxBoxGeometry takes half extents: a full size of (2, 4, 6) becomes (1, 2, 3).
  if (shape != nullptr) shape->setGeometry(physx::PxBoxGeometry(size * 0.5f));
}

// Sets the entry's start from the actor's pose and its end from `end`.
void setEnds(RigidBodyRegistry::Entry* entry, const MMatrix& end) {
  const physx::PxTransform start = entry->actor->getGlobalPose();
  entry->startPosition = MVector(start.p.x, start.p.y, start.p.z);
  entry->startRotation = MQuaternion(start.q.x, start.q.y, start.q.z, start.q.w);
  const MTransformationMatrix target(end);
  entry->endPosition = target.getTranslation(MSpace::kTransform);
  entry->endRotation = target.rotation();
}

// The pose `fraction` of the way: positions linear, rotations along the shorter arc.
physx::PxTransform interpolatedPose(const RigidBodyRegistry::Entry& entry, double fraction) {
  // With start x = 2, end x = 10 and fraction 0.25, x becomes 2 + 8 * 0.25 = 4.
  const MVector p = entry.startPosition + (entry.endPosition - entry.startPosition) * fraction;
  const MQuaternion q = slerp(entry.startRotation, entry.endRotation, fraction);
  const physx::PxQuat rotation(static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
                               static_cast<float>(q.w));
  // Narrowing from double to float can leave the quaternion slightly off unit length, and PhysX
  // expects unit rotations, hence the normalization.
  return physx::PxTransform(
      physx::PxVec3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)),
      rotation.getNormalized());
}

}  // namespace

physx::PxTransform matrixToRigidTransform(const MMatrix& matrix) {
  const physx::PxTransform t = mat44ToTransform(matrixToMat44(matrix));
  return physx::PxTransform(t.p, t.q.getNormalized());
}

MMatrix rigidTransformToMatrix(const physx::PxTransform& transform) {
  return mat44ToMatrix(transformToMat44(transform));
}

void RigidBodyRegistry::registerRigidActor(physx::PxTransform* out, MTransformationMatrix& target,
                                           const MTransformationMatrix& sizeSource,
                                           physx::PxRigidActor* actor, int shapeIndex, bool resize) {
  double size[3] = {0.0, 0.0, 0.0};
  // Read before the target's scale is overwritten below, so the size survives even when both
  // arguments are the same object.
  if (resize) sizeSource.getScale(size, MSpace::kTransform);
  const double unit[3] = {1.0, 1.0, 1.0};
  target.setScale(unit, MSpace::kWorld);
  const MMatrix end = target.asMatrix();
  if (out != nullptr) *out = matrixToRigidTransform(end);
  if (!isKinematic(actor)) return;
  Entry entry;
  entry.actor = actor;
  entry.shapeIndex = shapeIndex;
  setEnds(&entry, end);
  entry.boxSize =
      physx::PxVec3(static_cast<float>(size[0]), static_cast<float>(size[1]), static_cast<float>(size[2]));
  entry.resize = resize;
  entries_.push_back(entry);
}

void RigidBodyRegistry::registerTarget(physx::PxRigidActor* actor, const MMatrix& end) {
  if (actor == nullptr) return;
  Entry entry;
  entry.actor = actor;
  setEnds(&entry, end);
  entries_.push_back(entry);
}

void RigidBodyRegistry::interpolate(float fraction) const {
  for (const Entry& entry : entries_) {
    const physx::PxTransform pose = interpolatedPose(entry, fraction);
    physx::PxRigidActor& actor = *entry.actor;
    // Index 0 stands for the whole actor, so shape 0 can't be moved on its own.
    if (entry.shapeIndex == 0) {
      if (physx::PxRigidDynamic* dynamic = actor.isRigidDynamic()) dynamic->setKinematicTarget(pose);
      if (entry.resize) resizeBox(shapeAt(actor, 0), entry.boxSize);
      continue;
    }
    physx::PxShape* shape = shapeAt(actor, entry.shapeIndex);
    if (shape == nullptr) continue;
    if (entry.resize) resizeBox(shape, entry.boxSize);
    // Cancels the actor's own pose: with an unrotated actor at x = 5 and a wanted x of 8, the
    // local x is 3.
    shape->setLocalPose(actor.getGlobalPose().getInverse() * pose);
  }
}

RigidBodyRegistry& rigidBodyRegistry() {
  static RigidBodyRegistry registry;
  return registry;
}

}  // namespace throng
