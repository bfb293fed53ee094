#pragma once
/// What every rigid actor of the system carries on its shape's user-data pointer, so that queries,
/// force fields and contact handlers can tell what they touched.
///
/// Ownership: the code that creates an actor creates its tags (one on the first shape of an ordinary
/// actor, one on each shape of a compound ragdoll actor) and the code that releases the actor deletes
/// them; a tag never outlives its shape.

#include <maya/MObject.h>
#include <maya/MString.h>

#include <array>
#include <cstdint>

namespace throng {

/// Names that mark bodies which belong to no bone.
inline constexpr const char* kKinePrimTagName = "_KINEPRIM_";
inline constexpr const char* kTerrainTagName = "_TERRAIN_";
inline constexpr const char* kEmittedBodyTagName = "_RB1_";

struct ActorTag {
  /// Copied from the bone: force fields act on the body only when 1.
  std::uint8_t fieldFeel = 0;
  /// Copied from the bone: the rigid-body emitter takes a touched body as a contact partner only when 1.
  std::uint8_t collideFeel = 0;
  /// Copied from the bone.
  std::uint8_t collideCloth = 0;
  /// The host node that owns the body (agent or rigid-body emitter), or the null object.
  MObject node;
  /// The bone's name, or one of the marker names above.
  MString name;
  /// A rigid pose: rotation quaternion x, y, z, w, then position x, y, z; all zero when unused.
  std::array<float, 7> holdOffset{};
  /// The owning agent's type, or -1 when the body belongs to no agent.
  std::int16_t id = -1;
  /// Copied from the bone: homing emitter bodies aim only at bodies with it set.
  std::uint8_t rbdTarget = 0;
};

}  // namespace throng
