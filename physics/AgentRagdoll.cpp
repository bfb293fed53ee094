/*
 * Builds, joints and frees the box bodies that stand for an agent's bones. One depth-first walk
 * numbers the slots and composes the bone frames, and both the body build and the joint build run
 * on it, so their slot numbers agree. A build sizes the tables, poses or creates bodies during the
 * walk, then hands new ones to the aggregate or the scene. Joints need that build first, because
 * they are placed from the current poses of two existing bodies. The agent's tables and the
 * process-wide set of holders are the shared state, and releasing brings both up to date.
 */
#include "physics/AgentRagdoll.h"

#include "agent/BoneTransforms.h"
#include "core/Mailboxes.h"
#include "core/NodeMatrices.h"
#include "core/Numeric.h"
#include "physics/ActorTag.h"
#include "physics/PhysicsManager.h"
#include "physics/RigidBodyRegistry.h"

#include <PxPhysicsAPI.h>
#include <maya/MMatrix.h>

#include <algorithm>
#include <unordered_set>

namespace throng {
namespace {

using physx::PxRigidDynamic;

// The agents whose tables hold a body, joint or aggregate.
std::unordered_set<HrdAgent*>& heldRagdolls() {
  // The set holds bare pointers, so an agent has to release its ragdoll before it is destroyed.
  // Otherwise releaseAllRagdolls would follow a dangling one.
  static std::unordered_set<HrdAgent*> agents;
  return agents;
}

bool holdsPhysicsObjects(const AgentPhysicsTables& tables) {
  if (tables.rootBody != nullptr || tables.ragdollAggregate != nullptr) return true;
  const auto held = [](const std::vector<void*>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](void* entry) { return entry != nullptr; });
  };
  return held(tables.boneBodies) || held(tables.boneJoints);
}

// kPreTransform turns the frame about its own axes, and Maya takes radians, hence the conversion.
void addRotationDegreesXyz(MTransformationMatrix* frame, const float degrees[3]) {
  const double angles[3] = {degrees[0] * kDegreesToRadians, degrees[1] * kDegreesToRadians,
                            degrees[2] * kDegreesToRadians};
  frame->addRotation(angles, MTransformationMatrix::kXYZ, MSpace::kPreTransform);
}

void addScaleValues(MTransformationMatrix* frame, const float scale[3]) {
  const double values[3] = {scale[0], scale[1], scale[2]};
  frame->addScale(values, MSpace::kPreTransform);
}

// The rigid pose of a frame whose scale is dropped.
physx::PxTransform rigidPoseOf(MTransformationMatrix frame) {
  // The frame came in by value, so resetting its scale leaves the caller's copy alone. A PhysX
  // pose has only a rotation and a position and cannot carry the scale.
  const double unit[3] = {1.0, 1.0, 1.0};
  frame.setScale(unit, MSpace::kTransform);
  return matrixToRigidTransform(frame.asMatrix());
}

void writeRagdollPose(const physx::PxTransform& pose, float out[7]) {
  const float values[7] = {pose.q.x, pose.q.y, pose.q.z, pose.q.w, pose.p.x, pose.p.y, pose.p.z};
  std::copy(values, values + 7, out);
}

// A compound body carries one tag per box, so every shape is searched and not just the first.
void deleteShapeTags(physx::PxRigidActor& actor) {
  const physx::PxU32 count = actor.getNbShapes();
  for (physx::PxU32 i = 0; i < count; ++i) {
    physx::PxShape* shape = shapeOfActor(actor, static_cast<int>(i));
    if (shape == nullptr) continue;
    delete static_cast<ActorTag*>(shape->userData);
    shape->userData = nullptr;
  }
}

// `body` must not be null. The tags go first, because the shapes that lead to them can no longer
// be reached once the actor is released.
void releaseRagdollBody(void* body) {
  auto* actor = static_cast<PxRigidDynamic*>(body);
  deleteShapeTags(*actor);
  actor->release();
}

// `next` is one counter shared by the whole recursion, and it advances even where `make` is false,
// so switching a subtree off never renumbers the others. If the root has children A and C, and A
// has a child B, all three with children of their own, then A is slot 0, B is 1 and C is 2 with
// parent slot -1.
void forEachSlotBelow(BoneNode& bone, int parentSlot, bool make, int* next,
                      const std::function<void(RagdollSlotVisit&)>& visit, const MTransformationMatrix& frame) {
  for (BoneNode* child = bone.firstChild; child != nullptr; child = child->nextSibling) {
    if (child->firstChild == nullptr) continue;
    RagdollSlotVisit v;
    v.bone = child;
    v.slot = (*next)++;
    v.parentSlot = parentSlot;
    // The flagged bone itself is switched off too, and the value is handed down, so nothing deeper
    // can switch it on again.
    v.make = make && child->noDynamicSubtree == 0;
    composeBone(*child, frame, nullptr, &v.frame);
    visit(v);
    // Slot, flag and frame are read back after the visit, so a visitor that changes them changes
    // the whole subtree below.
    forEachSlotBelow(*child, v.slot, v.make, next, visit, v.frame);
  }
}

// What one build carries from slot to slot.
class RagdollBuild {
 public:
  // `alone_` is settled here from the table's length, so the tables must have their final size
  // before the build object is made. With 110 slots the bodies share an aggregate, with 111 each
  // enters the scene alone.
  RagdollBuild(HrdAgent& agent, physx::PxPhysics& physics, physx::PxScene& scene)
      : agent_(agent),
        tables_(agent.physicsTables()),
        physics_(physics),
        scene_(scene),
        alone_(tables_.boneBodies.size() > kRagdollAggregateSlots),
        typeId_(agent.stepSettings().tempTypeId) {}
  ~RagdollBuild() {
    // The shapes keep the material for as long as they live.
    if (material_ != nullptr) material_->release();
  }
  // A copy would release the same material a second time in its destructor.
  RagdollBuild(const RagdollBuild&) = delete;
  RagdollBuild& operator=(const RagdollBuild&) = delete;

  // Handles one bone of the walk. The root goes to visitRoot; any other bone has its existing body
  // posed or a missing one made. A compound bone adds its box to the body of the last non-compound
  // bone visited, which `owner_` and `ownerFrame_` remember between calls.
  void visit(RagdollSlotVisit& v) {
    if (!v.make) return;
    BoneNode& bone = *v.bone;
    const MTransformationMatrix bodyFrame = boneShapeFrame(bone, v.frame, true);
    const bool compound = v.slot >= 0 && bone.compoundRigidBody != 0;
    if (!compound) ownerFrame_ = bodyFrame;
    if (v.slot < 0) {
      visitRoot(bone, bodyFrame);
      return;
    }
    // The parent is visited first, so the flag travels down a chain of compound bones. It is
    // written into the bone and stays set after the build.
    if (compound && bone.parent != nullptr && bone.parent->collideFeel != 0) bone.collideFeel = 1;
    const auto s = static_cast<size_t>(v.slot);
    // Slot numbers only grow during the walk, so once one is past the tables all later ones end
    // here as well.
    if (s >= tables_.boneBodies.size()) return;
    if (bone.collideFeel != 0 || bone.collideCloth != 0 || fullRagdollFlag != 0) {
      // A shared slot points at its owner's body. Posing it here would drag the owner to this
      // box's frame, so only slots with a flag of 0 are moved.
      if (tables_.boneBodies[s] != nullptr) {
        if (tables_.sharedBodyFlags[s] == 0)
          static_cast<PxRigidDynamic*>(tables_.boneBodies[s])->setGlobalPose(rigidPoseOf(bodyFrame));
      } else {
        makeSlotBody(bone, s, bodyFrame, compound ? owner_ : nullptr);
      }
    }
    // This may store null when the bone asked for no body. A compound bone that follows then gets
    // a body of its own.
    if (!compound) owner_ = static_cast<PxRigidDynamic*>(tables_.boneBodies[s]);
  }

  // Puts the bodies into the agent's aggregate, made on the first build; or, past the aggregate's
  // slots or when the SDK gives none, into the scene one by one.
  void gatherIntoAggregate() {
    // In this case visitRoot and makeSlotBody have already put each body into the scene.
    if (alone_) return;
    auto* aggregate = static_cast<physx::PxAggregate*>(tables_.ragdollAggregate);
    const bool created = aggregate == nullptr;
    if (created) {
      // The root body has no slot, so it takes one of the spare places: 20 slots give a capacity
      // of 30 for at most 21 bodies.
      const auto capacity = static_cast<physx::PxU32>(tables_.boneBodies.size() + kRagdollAggregateSpare);
      aggregate = physics_.createAggregate(capacity, agent_.selfCollide() != 0);
      tables_.ragdollAggregate = aggregate;
    }
    // Bodies that already sit in an aggregate or a scene are passed over, which lets a repeated
    // build add only its new ones.
    const auto gather = [&](void* entry) {
      auto* body = static_cast<PxRigidDynamic*>(entry);
      if (body == nullptr || body->getAggregate() != nullptr || body->getScene() != nullptr) return;
      if (aggregate == nullptr || !aggregate->addActor(*body)) scene_.addActor(*body);
    };
    gather(tables_.rootBody);
    // Shared slots are skipped because the owner's own slot, or the root, brings that body in.
    for (size_t s = 0; s < tables_.boneBodies.size(); ++s)
      if (tables_.sharedBodyFlags[s] == 0) gather(tables_.boneBodies[s]);
    // The aggregate enters the scene once, after its first bodies are in. On later builds PhysX
    // adds an actor to the scene together with its aggregate.
    if (created && aggregate != nullptr) scene_.addAggregate(*aggregate);
  }

 private:
  // Made on first use, so a build that only poses existing bodies creates no material. The result
  // is null when the SDK refuses, and callers must check it.
  physx::PxMaterial* material() {
    if (material_ == nullptr)
      material_ = physics_.createMaterial(ragdollMaterial.friction, ragdollMaterial.sfriction,
                                          ragdollMaterial.arestitution);
    return material_;
  }

  // The caller stores the tag in the shape's userData, and deleteShapeTags frees it from there.
  // The bone's settings are copied as they stand now. The name is what createSlotJoints later
  // compares with its subtree, and the hold offset starts as the box's world pose.
  ActorTag* newTag(const BoneNode& bone, const float pose[7]) const {
    auto* tag = new ActorTag();
    tag->fieldFeel = bone.fieldFeel;
    tag->collideFeel = bone.collideFeel;
    tag->collideCloth = bone.collideCloth;
    tag->rbdTarget = bone.rigidBodyTarget;
    tag->node = agent_.thisMObject();
    tag->name = MString(bone.name.c_str());
    tag->id = typeId_;
    std::copy(pose, pose + 7, tag->holdOffset.begin());
    return tag;
  }

  // The root gets its body whatever its collide flags say.
  void visitRoot(BoneNode& bone, const MTransformationMatrix& bodyFrame) {
    auto* root = static_cast<PxRigidDynamic*>(tables_.rootBody);
    if (root != nullptr) {
      root->setGlobalPose(rigidPoseOf(bodyFrame));
    } else if (physx::PxMaterial* box = material()) {
      float pose[7];
      physx::PxShape* shape = nullptr;
      root = createBoneBody(bodyFrame, ownerFrame_, bone.density, pose, nullptr, *box, &shape);
      if (root != nullptr) {
        tables_.rootBody = root;
        bone.physicsPosed = 1;
        shape->userData = newTag(bone, pose);
        if (alone_) scene_.addActor(*root);
      }
    }
    // Set even when no root body could be made, so compound bones right below then start bodies of
    // their own.
    owner_ = root;
  }

  void makeSlotBody(BoneNode& bone, size_t s, const MTransformationMatrix& bodyFrame, PxRigidDynamic* owner) {
    physx::PxMaterial* box = material();
    if (box == nullptr) return;
    float pose[7];
    physx::PxShape* shape = nullptr;
    PxRigidDynamic* body = createBoneBody(bodyFrame, ownerFrame_, bone.density, pose, owner, *box, &shape);
    if (body == nullptr) return;
    // For a shared slot the flag is the index of the new box among the owner's shapes. An owner
    // with its own box at index 0 has two shapes after the first compound box, giving 1, and three
    // after the second, giving 2. A slot that owns its body stores 0.
    tables_.boneBodies[s] = body;
    // A compound box whose owner has no body holds a body of its own.
    tables_.sharedBodyFlags[s] = owner != nullptr ? static_cast<int32_t>(body->getNbShapes()) - 1 : 0;
    bone.physicsPosed = 1;
    shape->userData = newTag(bone, pose);
    // An owner entered the scene when it was made, so only a new body is added.
    if (owner == nullptr && alone_) scene_.addActor(*body);
  }

  HrdAgent& agent_;
  AgentPhysicsTables& tables_;
  physx::PxPhysics& physics_;
  physx::PxScene& scene_;
  const bool alone_;  // past the aggregate's slots: every body enters the scene alone
  const int16_t typeId_;
  physx::PxMaterial* material_ = nullptr;
  // Null while the last non-compound bone has no body.
  PxRigidDynamic* owner_ = nullptr;
  // Kept with its scale, which createBoneBody strips before using it.
  MTransformationMatrix ownerFrame_;
};

// The tables' per-slot arrays, each as long as the bodies'.
void matchRagdollTableSizes(AgentPhysicsTables* tables) {
  // The body table sets the length. Existing entries are kept, and new ones start as owned and
  // without a joint.
  tables->sharedBodyFlags.resize(tables->boneBodies.size(), 0);
  tables->boneJoints.resize(tables->boneBodies.size(), nullptr);
}

// On false the two outputs are left untouched.
bool ragdollWorldReady(physx::PxPhysics** physics, physx::PxScene** scene) {
  PhysicsManager* manager = getPhysicsManager();
  if (manager == nullptr || manager->physics() == nullptr || manager->scene() == nullptr) return false;
  *physics = manager->physics();
  *scene = manager->scene();
  return true;
}

void* createSlotJoint(BoneNode& bone, const MTransformationMatrix& boneFrame, physx::PxRigidActor* parent,
                      physx::PxRigidActor* child) {
  MTransformationMatrix jointFrame(boneFrame);
  // These angles go to Maya as radians without conversion, unlike the shape's rotation, which is
  // held in degrees.
  const double angles[3] = {bone.jointLocalRotation[0], bone.jointLocalRotation[1], bone.jointLocalRotation[2]};
  jointFrame.addRotation(angles, MTransformationMatrix::kXYZ, MSpace::kPreTransform);
  // Any other type gives no joint. The slot's entry stays null, so the next joint walk comes to it
  // again.
  switch (bone.physicsJointType) {
    case 0:
    case 1:
      return createRagdollJoint(jointFrame, bone.physicsJointType, bone.swingUp, bone.swingDown, bone.twistUp,
                                bone.twistDown, parent, child);
    case 2:
      return createHingeJoint(jointFrame, bone.swingUp, bone.swingDown, parent, child);
    default:
      return nullptr;
  }
}

// The joint walk: with `subtree` set, joints only inside the subtrees of the bone of that name.
void createSlotJoints(HrdAgent& agent, const MString* subtree) {
  AgentPhysicsTables& tables = agent.physicsTables();
  BoneNode* root = agent.skeleton().root.get();
  physx::PxPhysics* physics = nullptr;
  physx::PxScene* scene = nullptr;
  if (root == nullptr || !ragdollWorldReady(&physics, &scene)) return;
  matchRagdollTableSizes(&tables);
  // Per slot: inside the named subtree (a slot's parent comes before it in the walk).
  std::vector<unsigned char> inside(tables.boneBodies.size(), 0);
  forEachRagdollSlot(*root, ragdollFrame(agent), [&](RagdollSlotVisit& v) {
    if (v.slot < 0 || static_cast<size_t>(v.slot) >= tables.boneBodies.size()) return;
    const auto s = static_cast<size_t>(v.slot);
    bool on = true;
    if (subtree != nullptr) {
      // The name is read from the body's tag, not from the bone, so a slot without a body cannot
      // start the subtree. A shared slot reads the first shape's tag, which is its owner's.
      const ActorTag* tag = firstShapeTag(static_cast<PxRigidDynamic*>(tables.boneBodies[s]));
      // A match is passed on through the parent's entry: if slot 3 has the name, slot 4 with
      // parent slot 3 is inside as well. Entries are filled even for slots that get no joint,
      // since their children depend on them.
      inside[s] = (v.parentSlot >= 0 && inside[static_cast<size_t>(v.parentSlot)] != 0) ||
                  (tag != nullptr && tag->name == *subtree);
      on = inside[s] != 0;
    }
    // A slot with a joint is left alone, so the walk can be repeated. A shared slot has no body of
    // its own to joint.
    if (!on || tables.boneJoints[s] != nullptr || tables.sharedBodyFlags[s] != 0) return;
    // Parent slot -1 gives the root body, and a compound parent gives the body that holds its box.
    // When the parent has no body, no higher bone is tried.
    PxRigidDynamic* parent = slotBody(tables, v.parentSlot);
    auto* child = static_cast<PxRigidDynamic*>(tables.boneBodies[s]);
    if (parent == nullptr || child == nullptr) return;
    tables.boneJoints[s] = createSlotJoint(*v.bone, v.frame, parent, child);
    if (tables.boneJoints[s] != nullptr) heldRagdolls().insert(&agent);
  });
}

// A joint made by `create` between the two bodies, both its local frames placed so that they
// coincide with the joint frame (scale dropped) as the bodies stand now; null when refused.
template <typename Joint>
Joint* placedJoint(Joint* (*create)(physx::PxPhysics&, physx::PxRigidActor*, const physx::PxTransform&,
                                    physx::PxRigidActor*, const physx::PxTransform&),
                   const MTransformationMatrix& jointFrame, physx::PxRigidActor* parent, physx::PxRigidActor* child) {
  // The frames given at creation are overwritten below. Each local frame is the inverse of the
  // body's pose times the joint pose: a body at (0, 10, 0) without rotation and a joint at (0, 8,
  // 0) give (0, -2, 0). A null actor stands for the world, so there the joint pose is used as it
  // is.
  PhysicsManager* manager = getPhysicsManager();
  if (manager == nullptr || manager->physics() == nullptr) return nullptr;
  Joint* joint = create(*manager->physics(), parent, physx::PxTransform(), child, physx::PxTransform());
  if (joint == nullptr) return nullptr;
  const physx::PxTransform pose = rigidPoseOf(jointFrame);
  joint->setLocalPose(physx::PxJointActorIndex::eACTOR0,
                      parent != nullptr ? parent->getGlobalPose().getInverse() * pose : pose);
  joint->setLocalPose(physx::PxJointActorIndex::eACTOR1,
                      child != nullptr ? child->getGlobalPose().getInverse() * pose : pose);
  return joint;
}

// A factor from degrees to radians, not an angle.
constexpr float kRagdollDegrees = static_cast<float>(kDegreesToRadians);
// PhysX requires the angles of a cone limit to be above zero.
constexpr float kLeastSwingDegrees = 0.1f;
// The contact distances are angles in radians, measured from the limit.
constexpr float kBallContactDistance = 0.01f;
constexpr float kHingeContactDistance = 0.1f;

}  // namespace

MTransformationMatrix ragdollFrame(const HrdAgent& agent) {
  MMatrix world;
  worldMatrixOf(agent.thisMObject(), &world);
  return agentBaseTransform(world, agent.scale());
}

// The scales come last so that they do not stretch the shape's translate. They multiply: on an
// unscaled bone, a shape scale of 2 and a factor of 1.5 make the box 3 wide. Without `withScale`,
// any scale already in `boneFrame` still remains.
MTransformationMatrix boneShapeFrame(const BoneNode& bone, const MTransformationMatrix& boneFrame, bool withScale) {
  MTransformationMatrix frame(boneFrame);
  frame.addTranslation(MVector(bone.shapeTranslate[0], bone.shapeTranslate[1], bone.shapeTranslate[2]),
                       MSpace::kPreTransform);
  addRotationDegreesXyz(&frame, bone.shapeRotate);
  if (withScale) {
    addScaleValues(&frame, bone.shapeScale);
    addScaleValues(&frame, bone.shapeScaleFactor);
  }
  return frame;
}

void forEachRagdollSlot(BoneNode& root, const MTransformationMatrix& base,
                        const std::function<void(RagdollSlotVisit&)>& visit) {
  RagdollSlotVisit v;
  v.bone = &root;
  composeBone(root, base, nullptr, &v.frame);
  visit(v);
  int next = 0;
  forEachSlotBelow(root, -1, true, &next, visit, v.frame);
}

physx::PxShape* shapeOfActor(physx::PxRigidActor& actor, int index) {
  physx::PxShape* shape = nullptr;
  // getShapes starts at `index` and returns how many it wrote, so anything but 1 means there is no
  // such shape.
  if (index < 0 || actor.getShapes(&shape, 1, static_cast<physx::PxU32>(index)) != 1) return nullptr;
  return shape;
}

PxRigidDynamic* slotBody(const AgentPhysicsTables& tables, int slot, int* shapeIndex) {
  // Cleared first, so the caller reads 0 even when null is returned.
  if (shapeIndex != nullptr) *shapeIndex = 0;
  if (slot < 0) return static_cast<PxRigidDynamic*>(tables.rootBody);
  const auto s = static_cast<size_t>(slot);
  if (s >= tables.boneBodies.size()) return nullptr;
  // The size is checked because the flags may not have been brought to the bodies' length yet.
  if (shapeIndex != nullptr && s < tables.sharedBodyFlags.size()) *shapeIndex = tables.sharedBodyFlags[s];
  return static_cast<PxRigidDynamic*>(tables.boneBodies[s]);
}

// On a compound body this reaches only the first box's tag, and without a tag it does nothing.
void storeHoldOffset(physx::PxRigidActor* body, const physx::PxTransform& pose) {
  if (ActorTag* tag = firstShapeTag(body)) writeRagdollPose(pose, tag->holdOffset.data());
}

ActorTag* firstShapeTag(physx::PxRigidActor* body) {
  physx::PxShape* shape = body != nullptr ? shapeOfActor(*body, 0) : nullptr;
  return shape != nullptr ? static_cast<ActorTag*>(shape->userData) : nullptr;
}

// Can be called again on a built ragdoll: existing bodies are moved and missing ones added. Does
// nothing without a skeleton root or a physics world.
void buildRagdoll(HrdAgent& agent) {
  BoneNode* root = agent.skeleton().root.get();
  physx::PxPhysics* physics = nullptr;
  physx::PxScene* scene = nullptr;
  if (root == nullptr || !ragdollWorldReady(&physics, &scene)) return;
  // The parents must be linked before the walk, because the visit reads `bone.parent` to pass on
  // the collide flag.
  if (compoundBodySwitch != 0) linkBoneParents(&agent.skeleton());
  // Must come before the build object, which reads the table's length in its constructor.
  matchRagdollTableSizes(&agent.physicsTables());
  RagdollBuild build(agent, *physics, *scene);
  forEachRagdollSlot(*root, ragdollFrame(agent), [&build](RagdollSlotVisit& v) { build.visit(v); });
  build.gatherIntoAggregate();
  if (holdsPhysicsObjects(agent.physicsTables())) heldRagdolls().insert(&agent);
}

void releaseRagdoll(HrdAgent& agent, bool bodies, bool joints) {
  AgentPhysicsTables& tables = agent.physicsTables();
  // When both are asked for, the joints go before the bodies they connect.
  if (joints) {
    for (void*& joint : tables.boneJoints) {
      if (joint != nullptr) static_cast<physx::PxJoint*>(joint)->release();
      joint = nullptr;
    }
  }
  if (bodies) {
    if (tables.rootBody != nullptr) releaseRagdollBody(tables.rootBody);
    tables.rootBody = nullptr;
    for (size_t s = 0; s < tables.boneBodies.size(); ++s) {
      // A shared slot is only cleared. Its body is released once, through the slot that owns it or
      // as the root body. The flags themselves stay, and makeSlotBody writes them anew with the
      // next body.
      const bool owned = s >= tables.sharedBodyFlags.size() || tables.sharedBodyFlags[s] == 0;
      if (tables.boneBodies[s] != nullptr && owned) releaseRagdollBody(tables.boneBodies[s]);
      tables.boneBodies[s] = nullptr;
    }
    if (auto* aggregate = static_cast<physx::PxAggregate*>(tables.ragdollAggregate)) {
      if (physx::PxScene* scene = aggregate->getScene()) scene->removeAggregate(*aggregate);
      aggregate->release();
    }
    tables.ragdollAggregate = nullptr;
    // The recorded contact named one of the bodies.
    tables.contactBody = nullptr;
    tables.contactRecorded = 0;
  }
  // The agent stays listed while anything is left, such as its joints after a release of the
  // bodies only.
  if (!holdsPhysicsObjects(tables)) heldRagdolls().erase(&agent);
}

void releaseBoneJoints(HrdAgent& agent) {
  releaseRagdoll(agent, false, true);
}

void releaseAllRagdolls() {
  // Works on a copy, because releaseRagdoll erases agents from the set and would invalidate an
  // iterator over it.
  const std::vector<HrdAgent*> agents(heldRagdolls().begin(), heldRagdolls().end());
  for (HrdAgent* agent : agents) releaseRagdoll(*agent, true, true);
  heldRagdolls().clear();
}

unsigned heldRagdollCount() {
  return static_cast<unsigned>(heldRagdolls().size());
}

void createRagdollJoints(HrdAgent& agent) {
  createSlotJoints(agent, nullptr);
}

void createPartialJoints(HrdAgent& agent, const MString& subtree) {
  createSlotJoints(agent, &subtree);
}

// Both frames are taken by value because their scale is stripped here. Callers may read `pose` and
// `shape` only when the result is not null.
PxRigidDynamic* createBoneBody(MTransformationMatrix bodyFrame, MTransformationMatrix ownerFrame, float density,
                               float pose[7], PxRigidDynamic* owner, physx::PxMaterial& material,
                               physx::PxShape** shape) {
  PhysicsManager* manager = getPhysicsManager();
  if (manager == nullptr || manager->physics() == nullptr) return nullptr;
  double size[3] = {1.0, 1.0, 1.0};
  // The scale is the box's full size and has to be read before it is reset. A scale of (2, 4, 1)
  // gives half extents of (1, 2, 0.5).
  bodyFrame.getScale(size, MSpace::kTransform);
  const double unit[3] = {1.0, 1.0, 1.0};
  bodyFrame.setScale(unit, MSpace::kTransform);
  ownerFrame.setScale(unit, MSpace::kTransform);
  const physx::PxTransform world = matrixToRigidTransform(bodyFrame.asMatrix());
  // Multiplying by the owner's inverse gives the box's place within the owner: a box at (0, 8, 0)
  // under an unrotated owner at (0, 5, 0) lands at (0, 3, 0).
  const physx::PxTransform local = owner != nullptr
                                       ? matrixToRigidTransform(bodyFrame.asMatrix() * ownerFrame.asMatrixInverse())
                                       : physx::PxTransform();
  PxRigidDynamic* body = owner != nullptr ? owner : manager->physics()->createRigidDynamic(world);
  if (body == nullptr) return nullptr;
  const physx::PxBoxGeometry box(static_cast<float>(size[0] * 0.5), static_cast<float>(size[1] * 0.5),
                                 static_cast<float>(size[2] * 0.5));
  physx::PxShape* made = body->createShape(box, material, local);
  if (made == nullptr) {
    // Only a body made in this call is released. An owner still belongs to another slot or to the
    // root.
    if (owner == nullptr) body->release();
    return nullptr;
  }
  made->setQueryFilterData(physx::PxFilterData(1, 0, 0, 0));
  // Has to follow createShape, since the mass is computed from the attached shapes. For an owner
  // it is recomputed over all its boxes with this bone's density.
  physx::PxRigidBodyExt::updateMassAndInertia(*body, density);
  body->setRigidDynamicFlag(physx::PxRigidDynamicFlag::eKINEMATIC, true);
  // This is the box's world pose even when the box was added to an owner.
  writeRagdollPose(world, pose);
  if (shape != nullptr) *shape = made;
  return body;
}

physx::PxD6Joint* createRagdollJoint(const MTransformationMatrix& jointFrame, int mode, float& swingUp,
                                     float& swingDown, float& twistUp, float& twistDown,
                                     physx::PxRigidActor* parent, physx::PxRigidActor* child) {
  physx::PxD6Joint* joint = placedJoint(physx::PxD6JointCreate, jointFrame, parent, child);
  if (joint == nullptr) return nullptr;
  // PhysX creates a D6 joint with every axis locked. Only rotations are opened here, so the bodies
  // cannot move apart.
  joint->setMotion(physx::PxD6Axis::eSWING1, physx::PxD6Motion::eLIMITED);
  joint->setMotion(physx::PxD6Axis::eSWING2, physx::PxD6Motion::eLIMITED);
  // The raised values are written back through the references. A swing of 0 becomes 0.1 degrees,
  // about 0.0017 radians.
  swingUp = std::max(swingUp, kLeastSwingDegrees);
  swingDown = std::max(swingDown, kLeastSwingDegrees);
  joint->setSwingLimit(
      physx::PxJointLimitCone(swingUp * kRagdollDegrees, swingDown * kRagdollDegrees, kBallContactDistance));
  if (mode == 0) {
    // The signs turn the range around, so `twistUp` must not be below `twistDown`: 30 and -20 give
    // a lower limit of -30 degrees and an upper one of 20.
    joint->setMotion(physx::PxD6Axis::eTWIST, physx::PxD6Motion::eLIMITED);
    joint->setTwistLimit(
        physx::PxJointLimitPair(-twistUp * kRagdollDegrees, -twistDown * kRagdollDegrees, kBallContactDistance));
  } else {
    joint->setMotion(physx::PxD6Axis::eTWIST, physx::PxD6Motion::eLOCKED);
  }
  return joint;
}

physx::PxRevoluteJoint* createHingeJoint(const MTransformationMatrix& jointFrame, float& swingUp, float& swingDown,
                                         physx::PxRigidActor* parent, physx::PxRigidActor* child) {
  physx::PxRevoluteJoint* joint = placedJoint(physx::PxRevoluteJointCreate, jointFrame, parent, child);
  if (joint == nullptr) return nullptr;
  // A `swingDown` of 10 and a `swingUp` of 45 allow -10 to 45 degrees, about -0.17 to 0.79
  // radians. Neither value is raised or written back here.
  joint->setLimit(
      physx::PxJointLimitPair(-swingDown * kRagdollDegrees, swingUp * kRagdollDegrees, kHingeContactDistance));
  // Without this flag PhysX ignores the limit and the hinge turns freely.
  joint->setRevoluteJointFlag(physx::PxRevoluteJointFlag::eLIMIT_ENABLED, true);
  return joint;
}

}  // namespace throng
