#include "physics/RagdollRigMatch.h"

#include "agent/AgentNode.h"
#include "agent/BoneTransforms.h"
#include "agent/RigMatch.h"
#include "core/HostMath.h"
#include "core/NodeMatrices.h"
#include "core/Numeric.h"
#include "physics/AgentRagdoll.h"

#include <PxPhysicsAPI.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace throng {
namespace {

MMatrix ragdollMatchScaling(double x, double y, double z) {
  MMatrix m;
  m(0, 0) = x;
  m(1, 1) = y;
  m(2, 2) = z;
  return m;
}

// S(values)^-1; a zero factor is taken as 1 rather than dividing by it.
MMatrix ragdollMatchInverseScaling(const float values[3]) {
  const auto reciprocal = [](float v) { return v != 0.0f ? 1.0 / v : 1.0; };
  return ragdollMatchScaling(reciprocal(values[0]), reciprocal(values[1]), reciprocal(values[2]));
}

// The bone's frame from its box's world matrix. The box sits at S(extra) S(shape scale)
// R(shape rotate) T(shape translate) x the bone's frame (the translate in the bone's space, as the
// ragdoll adds it); that offset's inverse, T^-1 R^-1 S^-1 S(extra)^-1, takes it off again.
MMatrix frameFromShape(const BoneNode& bone, const MMatrix& shapeWorld) {
  const MMatrix rotation = MEulerRotation(bone.shapeRotate[0] * kDegreesToRadians, bone.shapeRotate[1] * kDegreesToRadians,
                                          bone.shapeRotate[2] * kDegreesToRadians, MEulerRotation::kXYZ)
                               .asMatrix();
  MMatrix translation;
  for (unsigned i = 0; i < 3; ++i) translation(3, i) = -bone.shapeTranslate[i];
  return translation * rotation.transpose() * ragdollMatchInverseScaling(bone.shapeScale) *
         ragdollMatchInverseScaling(bone.shapeScaleFactor) * shapeWorld;
}

// The bone's frame from the body of its slot (-1: the root body); false when the slot has no body
// or its shape is missing or no box.
bool slotBoneFrame(const AgentPhysicsTables& tables, int slot, const BoneNode& bone, MMatrix* frame) {
  int shapeIndex = 0;
  physx::PxRigidDynamic* body = slotBody(tables, slot, &shapeIndex);
  physx::PxShape* shape = body != nullptr ? shapeOfActor(*body, shapeIndex) : nullptr;
  physx::PxBoxGeometry box;
  if (shape == nullptr || !shape->getBoxGeometry(box)) return false;
  *frame = frameFromShape(bone, boxShapeWorldMatrix(body->getGlobalPose(), shape->getLocalPose(), box.halfExtents));
  return true;
}

// The bone's values relative to its parent's frame, the inverse parent scale taken off.
MMatrix localOfSlotFrame(const BoneNode& bone, const MMatrix& frame, const MMatrix& parentFrame) {
  return ragdollMatchInverseScaling(bone.inverseScale) * frame * parentFrame.inverse();
}

// The frame of a bone that has no body: composed on its parent's frame from its present values.
MMatrix composedSlotFrame(const BoneNode& bone, const MMatrix& parentFrame) {
  MTransformationMatrix frame;
  composeBone(bone, MTransformationMatrix(parentFrame), nullptr, &frame);
  return frame.asMatrix();
}

// Visits the bones with children below `bone` in slot order: `visit(bone, slot, parentFrame,
// &frame)` fills the frame the bone hands to the bones below it and answers false to end the walk.
template <typename Visit>
bool walkRagdollSlotBones(BoneNode& bone, const MMatrix& frame, int* next, size_t* budget, Visit& visit) {
  for (BoneNode* child = bone.firstChild; child != nullptr && *budget > 0; child = child->nextSibling) {
    --*budget;
    if (child->firstChild == nullptr) continue;
    MMatrix childFrame;
    if (!visit(*child, (*next)++, frame, &childFrame)) return false;
    if (!walkRagdollSlotBones(*child, childFrame, next, budget, visit)) return false;
  }
  return true;
}

bool ragdollRigHasJointChild(const MObject& joint) {
  const MFnDagNode fn(joint);
  for (unsigned i = 0; i < fn.childCount(); ++i) {
    if (fn.child(i).hasFn(MFn::kJoint)) return true;
  }
  return false;
}

// The agent's transform (the agent node's DAG parent); null when the agent hangs under the world.
MObject ragdollAgentTransform(const HrdAgent& agent) {
  const MObject transform = MFnDagNode(agent.thisMObject()).parent(0);
  return transform.isNull() || transform.hasFn(MFn::kWorld) ? MObject() : transform;
}

// A whole ragdoll's transform onto its root body: the box's centre, turned about y only so that
// its z axis follows the box's y axis laid flat. Single precision, as the plugs keep it.
void placeTransformOnRootBody(const AgentPhysicsTables& tables, const MObject& transform) {
  auto* body = static_cast<physx::PxRigidActor*>(tables.rootBody);
  if (body == nullptr) return;
  MMatrix above;
  const MObject parent = MFnDagNode(transform).parent(0);
  if (!parent.isNull() && !parent.hasFn(MFn::kWorld)) worldMatrixOf(parent, &above);
  const MMatrix b = shapeWorldMatrix(*body, 0) * above.inverse();
  const double flat = std::hypot(b(1, 0), b(1, 2));
  double heading = flat > 0.0 ? std::acos(std::max(-1.0, std::min(1.0, b(1, 2) / flat))) : 0.0;
  if (b(1, 0) < 0.0) heading = -heading;
  const MFnDependencyNode fn(transform);
  const char* const translateNames[3] = {"translateX", "translateY", "translateZ"};
  const char* const rotateNames[3] = {"rotateX", "rotateY", "rotateZ"};
  const double angles[3] = {0.0, heading, 0.0};
  for (unsigned i = 0; i < 3; ++i) {
    fn.findPlug(translateNames[i], false).setValue(static_cast<float>(b(3, i)));
    fn.findPlug(rotateNames[i], false).setValue(static_cast<float>(angles[i]));
  }
}

// The bone's translate and rotate from its local matrix; its additive rotation is in the body's.
void takeBonePoseFromBody(BoneNode& bone, const MMatrix& local) {
  const MTransformationMatrix t(local);
  const MVector translation = t.getTranslation(MSpace::kTransform);
  const MEulerRotation rotation = MEulerRotation::decompose(t.asRotateMatrix(), MEulerRotation::kXYZ);
  const double angles[3] = {rotation.x, rotation.y, rotation.z};
  for (unsigned i = 0; i < 3; ++i) {
    bone.translate[i] = static_cast<float>(translation[i] - bone.additive[i]);
    bone.rotate[i] = static_cast<float>(angles[i] * kRadiansToDegrees);
    bone.additive[3 + i] = 0.0f;
  }
}

}  // namespace

MMatrix shapeWorldMatrix(physx::PxRigidActor& body, int shapeIndex) {
  physx::PxShape* shape = shapeOfActor(body, shapeIndex);
  if (shape == nullptr) return MMatrix() * 0.0;
  physx::PxBoxGeometry box;
  if (!shape->getBoxGeometry(box)) box.halfExtents = physx::PxVec3(0.0f);
  return boxShapeWorldMatrix(body.getGlobalPose(), shape->getLocalPose(), box.halfExtents);
}

bool poseRigFromRagdoll(HrdAgent& agent, const MObject& originalAgent) {
  MObject rootJoint;
  MObjectArray below;
  if (!rigJointsOf(originalAgent, &rootJoint, &below)) return false;
  std::vector<MObject> paired;  // below[0] is the root joint itself
  for (unsigned i = 1; i < below.length(); ++i) {
    if (ragdollRigHasJointChild(below[i])) paired.push_back(below[i]);
  }
  BoneNode* root = agent.skeleton().root.get();
  if (root == nullptr) return true;

  const AgentPhysicsTables& tables = agent.physicsTables();
  const float agentScale = agent.scale();
  MMatrix rigWorld;
  worldMatrixOf(originalAgent, &rigWorld);
  const MMatrix rigWorldInverse = rigWorld.inverse();
  MMatrix rootFrame;
  if (slotBoneFrame(tables, -1, *root, &rootFrame)) {
    const MMatrix local = localOfSlotFrame(*root, rootFrame, MMatrix()) * rigWorldInverse;
    poseJointFromTransformation(*root, rootJoint, MTransformationMatrix(local), true, agentScale);
  } else {
    rootFrame = composedSlotFrame(*root, ragdollFrame(agent).asMatrix());
  }
  const auto visit = [&](BoneNode& bone, int slot, const MMatrix& parentFrame, MMatrix* frame) {
    const auto k = static_cast<size_t>(slot);
    if (k >= paired.size()) return false;
    if (!slotBoneFrame(tables, slot, bone, frame)) {
      *frame = composedSlotFrame(bone, parentFrame);
      return k + 1 < paired.size();
    }
    const MMatrix local = localOfSlotFrame(bone, *frame, parentFrame);
    poseJointFromTransformation(bone, paired[k], MTransformationMatrix(local), false, agentScale);
    return k + 1 < paired.size();
  };
  int next = 0;
  size_t budget = skeletonVisitBudget(agent.skeleton());
  walkRagdollSlotBones(*root, rootFrame, &next, &budget, visit);
  return true;
}

void matchOriginalAgentDynamic(HrdAgent& agent) {
  const AgentPhysicsTables& tables = agent.physicsTables();
  BoneNode* root = agent.skeleton().root.get();
  if (!tables.anyDynamic() || root == nullptr) return;
  const MObject transform = ragdollAgentTransform(agent);
  if (!transform.isNull() && tables.wholeBodyDynamic != 0) placeTransformOnRootBody(tables, transform);
  MMatrix transformWorld;
  if (!transform.isNull()) worldMatrixOf(transform, &transformWorld);
  const MMatrix toAgent = transformWorld.inverse();
  const float agentScale = agent.scale();

  MMatrix rootFrame;
  if (slotBoneFrame(tables, -1, *root, &rootFrame)) {
    rootFrame = rootFrame * toAgent;
    // The bodies carry the agent scale; the root's values are taken back out of it.
    const double unscale = agentScale != 0.0f ? 1.0 / agentScale : 1.0;
    takeBonePoseFromBody(*root, localOfSlotFrame(*root, rootFrame, MMatrix()) * ragdollMatchScaling(unscale, unscale, unscale));
  } else {
    rootFrame = composedSlotFrame(*root, ragdollFrame(agent).asMatrix() * toAgent);
  }
  const auto visit = [&](BoneNode& bone, int slot, const MMatrix& parentFrame, MMatrix* frame) {
    if (slotBoneFrame(tables, slot, bone, frame)) {
      *frame = *frame * toAgent;
      takeBonePoseFromBody(bone, localOfSlotFrame(bone, *frame, parentFrame));
    } else {
      *frame = composedSlotFrame(bone, parentFrame);
    }
    return true;
  };
  int next = 0;
  size_t budget = skeletonVisitBudget(agent.skeleton());
  walkRagdollSlotBones(*root, rootFrame, &next, &budget, visit);
}

}  // namespace throng
