#pragma once
// Aggregates: actors that enter and leave a scene together, and that the scene's pair filter keeps
// apart from one another unless self-collision is on.

#include "Actor.h"

#include <PxAggregate.h>

#include <vector>

namespace physx {
namespace stub {

class SceneImpl;

class AggregateImpl final : public PxAggregate, public Owned {
 public:
  AggregateImpl(PhysicsImpl& physics, PxU32 maxSize, bool selfCollision);

  void release() override;
  bool addActor(PxActor& actor) override;
  bool removeActor(PxActor& actor) override;
  PxU32 getNbActors() const override { return static_cast<PxU32>(actors_.size()); }
  PxU32 getMaxNbActors() const override { return maxSize_; }
  PxU32 getActors(PxActor** userBuffer, PxU32 bufferSize, PxU32 startIndex) const override;
  PxScene* getScene() override;
  bool getSelfCollision() const override { return selfCollision_; }

  const std::vector<ActorCore*>& actors() const { return actors_; }
  /// An actor of the aggregate is going away: it leaves without going back into the scene.
  void forget(ActorCore& actor);

  void destroyWithPhysics() override;

  /// The scene it is in; written only by SceneImpl.
  SceneImpl* scene = nullptr;

 private:
  bool refusedDuringStep(const char* call) const;

  const PxU32 maxSize_;
  const bool selfCollision_;
  std::vector<ActorCore*> actors_;
};

/// The live aggregate of ours behind `aggregate`, or null.
inline AggregateImpl* liveAggregate(const PxAggregate* aggregate) {
  return static_cast<AggregateImpl*>(findOwned(aggregate, Owned::kAggregate));
}

}  // namespace stub
}  // namespace physx
