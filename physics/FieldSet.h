#pragma once
/// The force fields of one post step: every HrdWind, every HrdSpot (push, pull or vortex) and
/// every live bomb of every HrdRBDEmitter, gathered fresh each frame and added as forces to the
/// dynamic bodies that feel fields (ActorTag::fieldFeel), the winds also to every cloth.
///
/// The kernels add one field's force at one position to an accumulator. A body on a vortex's axis
/// or at the very centre of a push, pull or vortex gets nothing from that field: the direction
/// there is undefined.
///
/// Main thread only, between simulations (never while the scene steps).

#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>

#include <vector>

namespace physx {
class PxScene;
}

namespace throng {

enum FieldKind : int { kFieldPush = 0, kFieldPull = 1, kFieldVortex = 2, kFieldWind = 3 };

/// The speed at or above which a body gets no field force, without a settings node.
inline constexpr float kDefaultFieldMaxSpeed = 100.0f;

struct FieldSet {
  unsigned short count = 0;
  std::vector<int> kinds;
  /// The field's world matrix with unit scale; for a bomb, its position as translation.
  std::vector<MMatrix> matrices;
  /// The wind, spot or emitter node (the null object for a field made by hand).
  MObjectArray nodes;
  std::vector<float> radii, heights, magnitudes, noises, frequencies, phases, jitters, factors;

  /// Appends one field; the values that a kind does not use stay 0. Answers its index.
  unsigned add(int kind, const MMatrix& matrix, const MObject& node = MObject());
  /// Fills the set from the scene's locator nodes, in the host's order.
  void gather();
  /// Adds the fields' force to every dynamic, non-kinematic body of `scene` whose first shape's
  /// tag feels fields and that moves slower than `maxSpeed`; then the winds to every cloth, with
  /// particle jitter on frames whose whole part of `time` is even. Nothing at all when the scene
  /// has no rigid dynamic actor.
  void applyToBodies(physx::PxScene& scene, float maxSpeed, double time);
};

/// The wind's force (uniform in space) along its local +z; appends one jitter value to `jitters`
/// and writes the next phase into the wind node's `noiseResult`.
void windForce(unsigned j, const FieldSet& set, const float p[3], float accumulator[3], std::vector<float>* jitters);
/// magnitude x 2.5 away from (push) or towards (pull) the field's centre within its radius.
void pushForce(unsigned j, const FieldSet& set, const float p[3], float accumulator[3]);
void pullForce(unsigned j, const FieldSet& set, const float p[3], float accumulator[3]);
/// A swirl about the field's local +y inside a cylinder of its radius and height, drawn inwards.
void vortexForce(unsigned j, const FieldSet& set, const float p[3], float accumulator[3]);

/// The post step's force fields: gathers the set and applies it to the world's scene, with the
/// settings node's `maxSpeed` and the host's current time.
void applySceneFieldForces();

}  // namespace throng
