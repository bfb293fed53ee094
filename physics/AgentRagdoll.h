#pragma once
/// Agent ragdolls: one kinematic box body for the root bone and for every bone with children, made
/// from the bone's shape, jointed to its parent's body within the bone's physics-joint limits, and
/// grouped in one aggregate per agent. The bodies and joints live in the agent's
/// AgentPhysicsTables (agent/AgentNode.h), slot by slot; every walk here goes over the slots in the
/// one order that numbers them (forEachRagdollSlot).
///
/// Ownership: every body is owned by the agent's tables until releaseRagdoll; the tags on its
/// shapes (physics/ActorTag.h) go with it. A process-wide list of the agents that hold physics
/// objects lets the world release them all before it goes (releaseAllRagdolls), so that no ragdoll
/// outlives its agent or the world. The box material of one build is shared by the shapes it makes
/// and freed with the last of them.
///
/// Main thread only, inside the agent's message pulls (or the world's shutdown), never while the
/// scene steps.

#include "agent/AgentNode.h"
#include "agent/BoneNode.h"

#include <maya/MMatrixArray.h>
#include <maya/MString.h>
#include <maya/MTransformationMatrix.h>

#include <functional>

namespace physx {
class PxD6Joint;
class PxTransform;
class PxMaterial;
class PxRevoluteJoint;
class PxRigidActor;
class PxRigidDynamic;
class PxShape;
}  // namespace physx

namespace throng {

struct ActorTag;

/// The most slots an agent may have for its bodies to share an aggregate; the aggregate holds ten
/// more than the slots.
inline constexpr unsigned kRagdollAggregateSlots = 110;
inline constexpr unsigned kRagdollAggregateSpare = 10;

/// One bone met by the slot walk.
struct RagdollSlotVisit {
  BoneNode* bone = nullptr;
  int slot = -1;        ///< -1 for the root
  int parentSlot = -1;  ///< the slot of the nearest bone above met by the walk; -1 under the root
  /// False inside a subtree below a bone with `disableDynSubTree` (the root's own flag is ignored).
  bool make = true;
  /// The bone's frame: its parent's frame (the ragdoll frame for the root) with the bone's
  /// translate, inverse scale, rotate, additive rotate and scale added.
  MTransformationMatrix frame;
};

/// The agent node's world matrix with the agent's scale added on all three axes.
MTransformationMatrix ragdollFrame(const HrdAgent& agent);
/// The bone's frame with its shape's translate and rotate added; with `withScale` also its
/// shape scale and extra shape scale (the box's full size).
MTransformationMatrix boneShapeFrame(const BoneNode& bone, const MTransformationMatrix& boneFrame, bool withScale);

/// Visits the root, then, depth first in child order, every bone that has children; slot n is
/// the n-th bone after the root. Leaves are never visited. Slots past `slotCapacity` are still
/// visited, with their slot numbers, so the callback must check them against its tables.
void forEachRagdollSlot(BoneNode& root, const MTransformationMatrix& base,
                        const std::function<void(RagdollSlotVisit&)>& visit);

/// The body of `slot` (-1: the root body) and its shape number in it (0 when the slot owns it);
/// null when the slot has none or is out of the tables.
physx::PxRigidDynamic* slotBody(const AgentPhysicsTables& tables, int slot, int* shapeIndex = nullptr);
/// The tag on the first shape of `body`; null when there is none.
ActorTag* firstShapeTag(physx::PxRigidActor* body);
/// Writes `pose` into the hold offset of the tag on the first shape of `body`, when it has one.
void storeHoldOffset(physx::PxRigidActor* body, const physx::PxTransform& pose);
/// Shape `index` of `actor` in creation order; null when it has none.
physx::PxShape* shapeOfActor(physx::PxRigidActor& actor, int index);

/// Makes every missing body that the current rules ask for (the root, and the bones with
/// `collideFeel` or `collideCloth`, or every enabled bone while fullRagdollFlag is set), poses the
/// existing ones, and puts new bodies into the aggregate (or alone into the scene past 110 slots).
void buildRagdoll(HrdAgent& agent);
/// Releases the bodies with their tags and the aggregate, the joints, or both.
void releaseRagdoll(HrdAgent& agent, bool bodies, bool joints);
/// releaseRagdoll of the joints only.
void releaseBoneJoints(HrdAgent& agent);
/// Releases every ragdoll still held, for the world that goes.
void releaseAllRagdolls();
/// How many agents hold physics objects now.
unsigned heldRagdollCount();

/// Joints for every slot that owns its body and has a parent body but no joint yet; with a
/// `subtree` name, only inside the subtrees of the bone of that name (itself included).
void createRagdollJoints(HrdAgent& agent);
void createPartialJoints(HrdAgent& agent, const MString& subtree);

/// A box of the body frame's full scale at density `density`. Without `owner`, a new kinematic body
/// at the body frame holding it; with one, a new shape of `owner` placed at the body frame relative
/// to `ownerFrame`. `pose` receives the box's world pose (quaternion x, y, z, w, position), `shape`
/// the new shape. Null, with nothing left behind, when the SDK refuses the body or the shape.
physx::PxRigidDynamic* createBoneBody(MTransformationMatrix bodyFrame, MTransformationMatrix ownerFrame,
                                      float density, float pose[7], physx::PxRigidDynamic* owner,
                                      physx::PxMaterial& material, physx::PxShape** shape = nullptr);

/// A D6 joint of `child` on `parent` at the joint frame: swings limited to a cone of `swingUp` by
/// `swingDown` degrees (each raised to 0.1 first, in the bone), twist limited to -`twistUp` to
/// -`twistDown` degrees for mode 0 (ball), locked otherwise (shoulder). Null when refused.
physx::PxD6Joint* createRagdollJoint(const MTransformationMatrix& jointFrame, int mode, float& swingUp,
                                     float& swingDown, float& twistUp, float& twistDown,
                                     physx::PxRigidActor* parent, physx::PxRigidActor* child);
/// A hinge about the joint frame's x axis limited to -`swingDown` to `swingUp` degrees.
physx::PxRevoluteJoint* createHingeJoint(const MTransformationMatrix& jointFrame, float& swingUp,
                                         float& swingDown, physx::PxRigidActor* parent,
                                         physx::PxRigidActor* child);

}  // namespace throng
