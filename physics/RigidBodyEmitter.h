#pragma once
/// HrdRBDEmitter: a locator that throws rigid boxes into the physics world once per simulated
/// frame (`_EmitMsg`, pulled by the solver's post step). Bodies start from a square in the node's
/// x-z plane (plane, missile) or from agents' bones while they play a named action (agentAction);
/// what they do on contact is the node's `contactEvent` (physics/EmitterContacts.h). The node
/// writes and reads one record per frame of the rigid-body cache ("ocache", `_ReadCacheMsg`) and
/// answers `_FetchDataMsg` and `_GetBombInfo` into emitterDoubleArray.
///
/// Nothing of the runtime state is saved with the scene: the start frame's reset empties it.
/// Main thread only.

#include "core/AttributeTable.h"

#include <maya/MMatrix.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace physx {
class PxRigidDynamic;
class PxShape;
}  // namespace physx

namespace throng {

/// `contactEvent` values.
enum EmitterContactEvent : int { kContactDynamics = 0, kContactHold = 1, kContactIgnore = 2, kContactDelete = 3, kContactBomb = 4 };
/// `emitterType` values.
enum EmitterType : int { kEmitterPlane = 0, kEmitterOmni = 1, kEmitterAgentAction = 2, kEmitterMissile = 3 };

/// A rigid dynamic actor that the node does not own, remembered with the tag it carried. It is
/// used only while the scene still holds an actor at that address with that same tag, so a
/// released ragdoll or a rebuilt primitive is never touched.
struct ForeignActorRef {
  physx::PxRigidDynamic* actor = nullptr;
  const void* tag = nullptr;
  bool empty() const { return actor == nullptr; }
};

/// The emitter's runtime state: parallel per-slot lists (one entry per body emitted since the last
/// reset; slots are never reused) and the active bombs.
struct EmitterRuntime {
  std::vector<physx::PxRigidDynamic*> bodies;  ///< null once the body was removed
  std::vector<int> bodyAlive;
  std::vector<std::uint8_t> stuck;
  std::vector<std::uint8_t> attached;
  std::vector<ForeignActorRef> touchedActors;
  std::vector<ForeignActorRef> missileTargets;
  std::vector<float> bombPoints;  ///< x, y, z per bomb
  std::vector<float> bombRadii;
  std::vector<int> bombLives;
  std::vector<int> bombForces;

  std::size_t slotCount() const { return bodies.size(); }
  std::size_t bombCount() const { return bombRadii.size(); }
};

/// What `_ReadCacheMsg` read last: one entry per slot record.
struct EmitterPlayback {
  std::vector<MMatrix> cachedMatrices;
  std::vector<float> cachedHalfExtents;  ///< x, y, z per entry
  std::vector<int> cachedPresent;
  std::int16_t cacheReserved = 0;
  /// False when the last read ran short or met a value no writer makes; the arrays are then empty.
  bool lastReadGood = true;

  void clear() {
    cachedMatrices.clear();
    cachedHalfExtents.clear();
    cachedPresent.clear();
  }
};

class HrdRBDEmitter : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140895;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdRBDEmitter"

  HrdRBDEmitter();
  /// Releases every body that still exists, with its tag.
  ~HrdRBDEmitter() override;
  static void* creator();
  /// Creates the attributes of attributeTable() in order; `_EntryMsg` affects the six messages.
  static MStatus initialize();
  static AttrTable attributeTable();

  void postConstructor() override {}
  /// Runs the message pulled; never marks a plug clean, so every pull runs again. Always success.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  /// The icon (a square and an arrow, or three rings), the active bombs and the bodies, or the
  /// bodies of the last record read while there are any.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;

  /// One emission step: the contact step of the existing bodies, missile guidance, new bodies.
  void emit();
  /// Releases every body and empties the runtime state and the playback arrays.
  void reset();
  /// Appends this node's record to `file`; false when the file refused a write. While the node
  /// holds no body but a record read from the cache (playback), that record is written again.
  bool writeCache(std::FILE* file) const;
  /// Replaces the playback arrays with the next record of `file`. False, with the arrays empty and
  /// nothing more consumed than was read, when the record runs short or holds an impossible count.
  bool readCache(std::FILE* file);
  /// The playback bodies: their count, then translation and x-y-z Euler angles (degrees) each.
  void fetchData(std::vector<double>* out) const;
  /// The active bombs: x, y, z and radius each.
  void bombInfo(std::vector<double>* out) const;

  const EmitterRuntime& runtime() const { return runtime_; }
  EmitterRuntime& runtime() { return runtime_; }
  const EmitterPlayback& playback() const { return playback_; }

 private:
  bool writePlaybackCache(std::FILE* file) const;

  EmitterRuntime runtime_;
  EmitterPlayback playback_;
  float drawColor_[3] = {0.5f, 0.8f, 1.0f};
};

/// Releases an emitted body with its tag (null: nothing).
void releaseEmitterBody(physx::PxRigidDynamic* body);

/// Resets every emitter node that exists, releasing its bodies: run before the world goes, so that
/// no node keeps a body of a released scene.
void releaseAllEmitterBodies();

}  // namespace throng
