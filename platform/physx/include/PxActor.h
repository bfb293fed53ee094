#pragma once
/// The base of everything a scene simulates. Actors are made by the physics object, which owns them
/// until they are released; a scene or an aggregate only holds them.

#include <foundation/PxFlags.h>
#include <foundation/PxSimpleTypes.h>

namespace physx {

class PxAggregate;
class PxCloth;
class PxRigidActor;
class PxRigidBody;
class PxRigidDynamic;
class PxRigidStatic;
class PxScene;

struct PxActorType {
  enum Enum {
    eRIGID_STATIC,
    eRIGID_DYNAMIC,
    ePARTICLE_SYSTEM,
    ePARTICLE_FLUID,
    eARTICULATION_LINK,
    eCLOTH,
    eACTOR_COUNT
  };
};

class PxActor {
 public:
  /// Removes the actor from its aggregate and its scene, breaks the joints that hold it, releases
  /// its shapes and frees it. Refused (reported) while its scene steps. Do not use it afterwards.
  virtual void release() = 0;

  virtual PxActorType::Enum getType() const = 0;
  /// The scene the actor is in, or null.
  virtual PxScene* getScene() const = 0;
  /// The aggregate the actor belongs to, or null.
  virtual PxAggregate* getAggregate() const = 0;

  /// Kind tests: the actor as that kind, or null when it is another kind.
  PxRigidActor* isRigidActor();
  const PxRigidActor* isRigidActor() const;
  PxRigidBody* isRigidBody();
  const PxRigidBody* isRigidBody() const;
  PxRigidStatic* isRigidStatic();
  const PxRigidStatic* isRigidStatic() const;
  PxRigidDynamic* isRigidDynamic();
  const PxRigidDynamic* isRigidDynamic() const;
  PxCloth* isCloth();
  const PxCloth* isCloth() const;

  /// The application's own pointer; the SDK never reads it.
  void* userData;

 protected:
  PxActor() : userData(nullptr) {}
  virtual ~PxActor() = default;
};

}  // namespace physx
