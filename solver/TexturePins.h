#pragma once
// Texture pins: a "uvpin:" output stores in an agent a mesh and two texture positions on two of
// its faces, the first where the agent stands and the second the way it faces. Every frame the
// post step asks each agent for its pin and stands the pinned ones on their mesh: at the first
// point, upright along the surface normal there, facing along the surface towards the second
// point (solver/PinFrame.h). The points are found in the mesh's object space and carried into
// the space of the agent's transform through the mesh's world matrix and the inverse of what lies
// above the transform, so a moved mesh or a parented agent is pinned where the mesh shows. Main
// thread: requests go through the agent's channel interface.

#include <maya/MObjectArray.h>

namespace throng {

/// Asks every agent of `agents` (HrdAgent shapes, any order) for its pin with channel code 31 and
/// sets the translation and rotation of each pinned agent's transform. Agents without a pin, or
/// whose pin names no mesh, keep their transform.
void applyTexturePins(const MObjectArray& agents);

}  // namespace throng
