#pragma once
// The physics object of the stand-in: makes scenes, actors, materials, meshes and aggregates, and
// frees whatever of them is left when it goes.

#include "Internal.h"

#include <PxPhysics.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class btBoxShape;

namespace physx {
namespace stub {

class SceneImpl;

class PhysicsImpl final : public PxPhysics {
 public:
  PhysicsImpl(FoundationImpl& foundation, const PxTolerancesScale& scale);
  ~PhysicsImpl() override;

  void release() override;
  PxScene* createScene(const PxSceneDesc& desc) override;
  PxRigidStatic* createRigidStatic(const PxTransform& pose) override;
  PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override;
  PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution) override;
  PxTriangleMesh* createTriangleMesh(PxInputStream& stream) override;
  PxConvexMesh* createConvexMesh(PxInputStream& stream) override;
  PxClothFabric* createClothFabric(PxInputStream& stream) override;
  PxCloth* createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles,
                       const PxClothCollisionData& collisionData, PxClothFlags flags) override;
  PxAggregate* createAggregate(PxU32 maxSize, bool enableSelfCollision) override;
  const PxTolerancesScale& getTolerancesScale() const override { return scale_; }
  PxFoundation& getFoundation() override { return foundation_; }

  /// Where every object of this physics object takes its memory.
  PxAllocatorCallback& allocator() { return foundation_.getAllocatorCallback(); }

  /// A scene of this object is going away.
  void forgetScene(SceneImpl* scene);

  /// A Bullet box of these half extents, shared by every shape of that size (Bullet shapes are not
  /// changed in place: a resized shape takes another). Give each back with releaseBox.
  btBoxShape* acquireBox(const PxVec3& halfExtents);
  void releaseBox(btBoxShape* box);

  /// Objects made by this physics object come and go (kept by rank for its release).
  void adopt(Owned& object) { owned_[object.rank()].insert(&object); }
  void disown(Owned& object) { owned_[object.rank()].erase(&object); }

 private:
  FoundationImpl& foundation_;
  PxTolerancesScale scale_;
  std::vector<SceneImpl*> scenes_;  // in creation order
  std::unordered_set<Owned*> owned_[Owned::kRankCount];

  struct BoxKey {
    PxVec3 halfExtents;
    bool operator==(const BoxKey& other) const { return halfExtents == other.halfExtents; }
  };
  struct BoxKeyHash {
    std::size_t operator()(const BoxKey& key) const;
  };
  struct SharedBox {
    std::unique_ptr<btBoxShape> shape;
    std::size_t users = 0;
  };
  std::unordered_map<BoxKey, SharedBox, BoxKeyHash> boxes_;
  std::unordered_map<const btBoxShape*, BoxKey> boxKeys_;
};

}  // namespace stub
}  // namespace physx
