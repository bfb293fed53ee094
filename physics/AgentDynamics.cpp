/*
 * Switches ragdoll bodies between following the animation and being simulated, and moves poses
 * between bones and bodies in both directions. The switches build the ragdoll, free the bodies,
 * joint them and then release the joints of detached bones, in that order. The per-frame functions
 * either compute kinematic targets from the composed bone frames or write the simulated root's
 * pose back to the agent's transform. All of them share the agent's physics tables, whose flags
 * and bone lists record what has already been switched, so that repeated requests do not redo it.
 */
#include "physics/AgentDynamics.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/BoneTransforms.h"
#include "core/Mailboxes.h"
#include "core/NodeMatrices.h"
#include "physics/ActorTag.h"
#include "physics/AgentRagdoll.h"
#include "physics/RigidBodyRegistry.h"

#include <PxPhysicsAPI.h>
#include <maya/MEulerRotation.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <cmath>

namespace throng {
namespace {

using physx::PxRigidDynamic;

bool wearsCloth(const HrdAgent& agent) {
  return !agent.clothBuffers().clothObjects.empty();
}

bool namedIn(const MStringArray& names, const MString& name) {
  for (unsigned i = 0; i < names.length(); ++i)
    if (names[i] == name) return true;
  return false;
}

// Goes through the plug, so that Maya sees the change and marks whatever depends on the attribute
// dirty.
void setAgentFlag(HrdAgent& agent, AgentSetting setting, bool value) {
  MPlug(agent.thisMObject(), HrdAgent::attribute(setting)).setValue(value);
}

void setBodyKinematic(PxRigidDynamic* body, bool kinematic) {
  if (body != nullptr) body->setRigidDynamicFlag(physx::PxRigidDynamicFlag::eKINEMATIC, kinematic);
}

void setBodyVelocity(PxRigidDynamic* body, const float v[3]) {
  if (body != nullptr) body->setLinearVelocity(physx::PxVec3(v[0], v[1], v[2]));
}

// Calls `act` with the root body and the body of every slot that owns one.
template <typename Act>
void forEachOwnedBody(AgentPhysicsTables& tables, Act act) {
  // The root is passed on even when it is null, so `act` has to accept a null body, as
  // setBodyKinematic and setBodyVelocity do.
  act(static_cast<PxRigidDynamic*>(tables.rootBody));
  for (size_t s = 0; s < tables.boneBodies.size(); ++s)
    if (tables.boneBodies[s] != nullptr && tables.sharedBodyFlags[s] == 0)
      act(static_cast<PxRigidDynamic*>(tables.boneBodies[s]));
}

// The slot list is not emptied here: a later switch may joint the same bones again, and calling
// this afterwards loosens them once more. The nulled entry keeps a joint from being released
// twice.
void releaseDetachedJoints(AgentPhysicsTables& tables) {
  for (unsigned i = 0; i < tables.detachedJointBones.length(); ++i) {
    const int slot = tables.detachedJointBones[i];
    if (slot < 0 || static_cast<size_t>(slot) >= tables.boneJoints.size()) continue;
    if (void* joint = tables.boneJoints[slot]) static_cast<physx::PxJoint*>(joint)->release();
    tables.boneJoints[slot] = nullptr;
  }
}

// Calls `act` with every slot below the root, and whether it lies in the subtree of the bone
// named `name` (the bone whose body's first box carries that name, and every slot below it).
template <typename Act>
void forEachSlotInSubtree(HrdAgent& agent, const MString& name, Act act) {
  AgentPhysicsTables& tables = agent.physicsTables();
  BoneNode* root = agent.skeleton().root.get();
  if (root == nullptr) return;
  // One mark for each slot, filled during the walk. A slot reads its parent's mark, so the walk
  // has to reach parents before their children.
  std::vector<unsigned char> inside(tables.boneBodies.size(), 0);
  forEachRagdollSlot(*root, ragdollFrame(agent), [&](RagdollSlotVisit& v) {
    if (v.slot < 0 || static_cast<size_t>(v.slot) >= tables.boneBodies.size()) return;
    const auto s = static_cast<size_t>(v.slot);
    const ActorTag* tag = firstShapeTag(static_cast<PxRigidDynamic*>(tables.boneBodies[s]));
    const bool named = tag != nullptr && tag->name == name;
    // With a chain of slots 0, 1, 2 and the name on slot 1, the marks become 0, 1, 1: slot 1
    // matches itself and slot 2 inherits. A child of the root has no parent slot and depends on
    // its own name alone.
    inside[s] = (v.parentSlot >= 0 && inside[static_cast<size_t>(v.parentSlot)] != 0) || named ? 1 : 0;
    act(s, inside[s] != 0, named);
  });
}

void makeNamedSubtreeDynamic(HrdAgent& agent, const MString& name) {
  AgentPhysicsTables& tables = agent.physicsTables();
  forEachSlotInSubtree(agent, name, [&](size_t s, bool inside, bool) {
    // A compound box has no body of its own to free; its owner's slot decides, so an owner outside
    // the subtree stays as it was.
    if (inside && tables.sharedBodyFlags[s] == 0) setBodyKinematic(static_cast<PxRigidDynamic*>(tables.boneBodies[s]), false);
  });
}

void collectDetachedSlots(HrdAgent& agent, const MString& name) {
  AgentPhysicsTables& tables = agent.physicsTables();
  forEachSlotInSubtree(agent, name, [&](size_t s, bool, bool named) {
    // Only the named slot is listed, not those below it, so the limb comes off in one piece with
    // its inner joints intact.
    if (named) tables.detachedJointBones.append(static_cast<int>(s));
  });
}

// The push away from the recorded contact: its direction, scaled to the request's force times the
// contact's speed, as an impulse on the body that touched.
void pushFromContact(AgentPhysicsTables& tables, const DynamicsMessage& request) {
  if (tables.contactRecorded == 0 || request.useForce != 1 || tables.contactBody == nullptr) return;
  float* d = tables.contactDirection;
  // For a direction of (0,3,0), force 2 and speed 5, the length 3 gives the unit vector (0,1,0)
  // and the impulse (0,10,0). The stored direction is overwritten on the way. Coinciding origins
  // have length 0, which skips the division and leaves a zero impulse.
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int i = 0; i < 3; ++i) {
    if (length > 0.0f) d[i] /= length;
    d[i] *= request.force;
    d[i] *= tables.contactSpeed;
  }
  static_cast<PxRigidDynamic*>(tables.contactBody)
      ->addForce(physx::PxVec3(d[0], d[1], d[2]), physx::PxForceMode::eIMPULSE);
}

void switchWholeBody(HrdAgent& agent, const DynamicsMessage* request) {
  // Has to be set before buildRagdoll, which is to give bodies to all enabled bones and not just
  // to some.
  fullRagdollFlag = 1;
  buildRagdoll(agent);
  AgentPhysicsTables& tables = agent.physicsTables();
  float v[3];
  // Agents with cloth start from rest. `v` is filled only when this is true, so it must not be
  // read otherwise.
  const bool moving = !wearsCloth(agent) && ragdollStartVelocity(agent, v);
  forEachOwnedBody(tables, [&](PxRigidDynamic* body) {
    // The kinematic flag goes first, because PhysX accepts a linear velocity only on a body that
    // is not kinematic.
    setBodyKinematic(body, false);
    if (moving) setBodyVelocity(body, v);
  });
  createRagdollJoints(agent);
  // createRagdollJoints knows the whole skeleton, so limbs detached earlier are loosened again
  // after it.
  releaseDetachedJoints(tables);
  tables.wholeBodyDynamic = 1;
  // Comes after the bodies were freed, since PhysX takes no impulse on a kinematic body.
  if (request != nullptr) pushFromContact(tables, *request);
  setAgentFlag(agent, AgentSetting::kDynamic, true);
}

// The kinematic target of one slot's body (-1: the root) from its bone's frame.
void driveBoneBody(HrdAgent& agent, int slot, const BoneNode& bone, const MTransformationMatrix& frame) {
  int shapeIndex = 0;
  // Several slots can lead to one body; shapeIndex tells which of its boxes belongs to this slot.
  PxRigidDynamic* body = slotBody(agent.physicsTables(), slot, &shapeIndex);
  if (body == nullptr) return;
  MTransformationMatrix target = boneShapeFrame(bone, frame, false);
  const bool resize = cacheScaleFlag != 0;
  MTransformationMatrix size(target);
  if (resize) size = boneShapeFrame(bone, frame, true);
  physx::PxTransform pose;
  // The registry call fills `pose`, which the hold offset below needs, so the two cannot change
  // places.
  rigidBodyRegistry().registerRigidActor(&pose, target, size, body, shapeIndex, resize);
  if (wearsCloth(agent)) storeHoldOffset(body, pose);
}

// Poses a body, or one compound box of it, at a frame (scale dropped) and answers the pose.
physx::PxTransform setActorPoseFromMatrix(MTransformationMatrix frame, PxRigidDynamic& body, int shapeIndex) {
  const double unit[3] = {1.0, 1.0, 1.0};
  // A rigid transform holds only rotation and translation, so scale is taken out before the
  // conversion.
  frame.setScale(unit, MSpace::kTransform);
  const physx::PxTransform pose = matrixToRigidTransform(frame.asMatrix());
  // Box 0 carries the body itself, and the pose is set on the actor. Any other box moves only
  // within the body: with the body unrotated at (0,10,0) and the box wanted at (0,13,0), its local
  // pose is (0,3,0). The body must therefore be placed before its further boxes.
  if (shapeIndex == 0) {
    body.setRigidDynamicFlag(physx::PxRigidDynamicFlag::eKINEMATIC, true);
    body.setGlobalPose(pose);
  } else if (physx::PxShape* shape = shapeOfActor(body, shapeIndex)) {
    shape->setLocalPose(body.getGlobalPose().getInverse() * pose);
  }
  return pose;
}

void appendBoneFrames(const BoneNode& bone, const MTransformationMatrix& frame, MMatrixArray* matrices) {
  // Each child's frame is composed on its parent's and appended before its own children: a root
  // with children A and B, where C hangs under A, gives root, A, C, B.
  for (const BoneNode* child = bone.firstChild; child != nullptr; child = child->nextSibling) {
    MTransformationMatrix childFrame;
    composeBone(*child, frame, nullptr, &childFrame);
    matrices->append(childFrame.asMatrix());
    appendBoneFrames(*child, childFrame, matrices);
  }
}

}  // namespace

bool ragdollStartVelocity(const HrdAgent& agent, float velocity[3]) {
  const AgentMotionTrack& motion = agent.motionTrack();
  // The comparison is made in double, where the float 0.1f lies slightly above 0.1, so a factor of
  // exactly 0.1f still gives a velocity. On false the output array is left untouched.
  if (static_cast<double>(ragdollMaterial.inertiaF) <= 0.1 || !motion.measured) return false;
  // A factor of 0.5 and a motion change of 0.2 give 0.5 * (10 * 0.2) = 1.
  for (int i = 0; i < 3; ++i) velocity[i] = ragdollMaterial.inertiaF * (10.0f * motion.motionChange[i]);
  return true;
}

void turnDynamicsOn(HrdAgent& agent, DynamicsMessage& request) {
  switchWholeBody(agent, &request);
}

void turnBodyDynamicsOn(HrdAgent& agent) {
  switchWholeBody(agent, nullptr);
  AgentPhysicsTables& tables = agent.physicsTables();
  // Undoes part of the whole-body switch: the root turns kinematic again while the bone bodies
  // stay simulated, and the flags are exchanged so that only bodyDynamic describes the agent.
  setBodyKinematic(static_cast<PxRigidDynamic*>(tables.rootBody), true);
  tables.wholeBodyDynamic = 0;
  tables.bodyDynamic = 1;
}

void turnPartialDynamicsOn(HrdAgent& agent, DynamicsMessage& request) {
  AgentPhysicsTables& tables = agent.physicsTables();
  const MString bone = request.dynamicBoneName;
  // The full build runs once; later requests for other bones reuse its bodies.
  if (tables.partialBuilt == 0) {
    fullRagdollFlag = 1;
    buildRagdoll(agent);
    tables.partialBuilt = 1;
  }
  // Once the bone bodies are simulated and jointed, a detach only has to release a joint, and a
  // request without detach has nothing left to free.
  const bool simulated = tables.wholeBodyDynamic != 0 || tables.bodyDynamic != 0;
  if (request.detach == 1) {
    // Checked against the detached bones only, so a bone made partially dynamic earlier can still
    // be detached later.
    if (!namedIn(tables.detachedBones, bone)) {
      if (!simulated) {
        makeNamedSubtreeDynamic(agent, bone);
        createPartialJoints(agent, bone);
      }
      // The slot must be listed before the release, which works from that list.
      collectDetachedSlots(agent, bone);
      releaseDetachedJoints(tables);
      tables.detachedBones.append(bone);
      setAgentFlag(agent, AgentSetting::kBDynamic, true);
      float v[3];
      if (ragdollStartVelocity(agent, v)) forEachOwnedBody(tables, [&](PxRigidDynamic* body) { setBodyVelocity(body, v); });
    }
  } else if (!simulated && !namedIn(tables.partialBones, bone)) {
    makeNamedSubtreeDynamic(agent, bone);
    createPartialJoints(agent, bone);
    // The joints just made may include bones detached by earlier requests; these are loosened
    // again.
    releaseDetachedJoints(tables);
    tables.partialBones.append(bone);
  }
  tables.partialDynamic = 1;
}

void followRagdollRoot(HrdAgent& agent) {
  const auto* body = static_cast<const PxRigidDynamic*>(agent.physicsTables().rootBody);
  const BoneNode* root = agent.skeleton().root.get();
  const MObject transform = MFnDagNode(agent.thisMObject()).parent(0);
  if (body == nullptr || root == nullptr || transform.isNull() || transform.hasFn(MFn::kWorld)) return;
  const MMatrix pose = rigidTransformToMatrix(body->getGlobalPose());
  MMatrix height;
  // Maya matrices keep translation in row 3, and the default matrix is the identity, so this is a
  // pure lift along y.
  height(3, 1) = (root->translate[1] + root->additive[1]) * agent.scale();
  MMatrix above;  // the world matrix of the transform's parent
  const MObject parent = MFnDagNode(transform).parent(0);
  if (!parent.isNull() && !parent.hasFn(MFn::kWorld)) worldMatrixOf(parent, &above);
  // The body pose equals height * local * above, so the inverses on both sides leave the
  // transform's local matrix. With a height of (9 + 1) * 2 = 20, an upright body at y = 25 under
  // the world puts the transform at y = 5.
  const MMatrix local = height.inverse() * pose * above.inverse();
  // The angles are in radians, Maya's internal unit, which setValue expects. They fit a transform
  // whose rotate order is XYZ.
  const MEulerRotation rotation = MEulerRotation::decompose(local, MEulerRotation::kXYZ);
  const MFnDependencyNode fn(transform);
  const char* const translateNames[3] = {"translateX", "translateY", "translateZ"};
  const char* const rotateNames[3] = {"rotateX", "rotateY", "rotateZ"};
  const double angles[3] = {rotation.x, rotation.y, rotation.z};
  for (int i = 0; i < 3; ++i) {
    fn.findPlug(translateNames[i], false).setValue(static_cast<float>(local(3, i)));
    fn.findPlug(rotateNames[i], false).setValue(static_cast<float>(angles[i]));
  }
}

void driveKinematicActors(HrdAgent& agent) {
  BoneNode* root = agent.skeleton().root.get();
  if (root == nullptr) return;
  MTransformationMatrix frame;
  composeBone(*root, ragdollFrame(agent), nullptr, &frame);
  // Slot -1 stands for the root; the bone bodies are left to the simulation.
  driveBoneBody(agent, -1, *root, frame);
}

void syncPartialKinematicActors(HrdAgent& agent) {
  BoneNode* root = agent.skeleton().root.get();
  if (root == nullptr) return;
  forEachRagdollSlot(*root, ragdollFrame(agent),
                     [&agent](RagdollSlotVisit& v) { driveBoneBody(agent, v.slot, *v.bone, v.frame); });
}

void resetRagdollPoses(HrdAgent& agent) {
  BoneNode* root = agent.skeleton().root.get();
  if (root == nullptr) return;
  forEachRagdollSlot(*root, ragdollFrame(agent), [&agent](RagdollSlotVisit& v) {
    int shapeIndex = 0;
    PxRigidDynamic* body = slotBody(agent.physicsTables(), v.slot, &shapeIndex);
    if (body == nullptr) return;
    // Handling a body's first box also makes the body kinematic, so a simulated ragdoll is back
    // under the animation after this walk.
    const physx::PxTransform pose = setActorPoseFromMatrix(boneShapeFrame(*v.bone, v.frame, false), *body, shapeIndex);
    storeHoldOffset(body, pose);
    v.bone->physicsPosed = 1;
  });
}

void collectBoneWorldMatrices(HrdAgent& agent, MMatrixArray* matrices) {
  const BoneNode* root = agent.skeleton().root.get();
  if (root == nullptr || matrices == nullptr) return;
  MTransformationMatrix frame;
  composeBone(*root, ragdollFrame(agent), nullptr, &frame);
  // Appended to whatever the array already holds; it is not cleared first.
  matrices->append(frame.asMatrix());
  appendBoneFrames(*root, frame, matrices);
}

}  // namespace throng
