#pragma once
/// Sets and shading as the host keeps them: an object set ("objectSet") lists its DAG members by
/// connections from each member's `instObjGroups[instance]` into its `dagSetMembers` array, and
/// its other members from their `message` into `dnSetMembers`. A shading group ("shadingEngine")
/// is an object set whose members are renderable shapes and whose `surfaceShader` is fed by a
/// material ("lambert", "blinn", "phong"; displacement from a "displacementShader"); a material
/// reads textures ("file") through its inputs. Every new scene has the shading group
/// "initialShadingGroup" shaded by "lambert1", and the primitives join it. Main thread only.

#include <mayahost/Node.h>

#include <string>
#include <vector>

namespace mhost {

/// True for a shading group: a set restricted to renderable members.
bool isRenderableSet(const Node* set);

/// The sets that hold `member` (as DAG instance `instance`, or as a dependency node), in the
/// order the memberships were made; with `renderableOnly` only the shading groups.
std::vector<Node*> setsHolding(Node* member, int instance, bool renderableOnly);

/// The members of a set in the order they were added.
std::vector<Node*> setMembers(Node* set);

/// Adds `member` (instance 0 for a DAG node) to `set`; nothing when it is there already. A shading
/// group takes the shapes of a transform instead of the transform (the visible ones, else all),
/// and a shape can be in one shading group only: with `force` it leaves its other shading groups,
/// without it that is an error. False with the reason in *error.
bool addToSet(Node* set, Node* member, bool force, std::string* error);

/// Takes `member` out of `set`; false when it was not in it.
bool removeFromSet(Node* set, Node* member);

/// Puts a new object (a transform's shapes, or a shape) into the scene's default shading group
/// "initialShadingGroup", as the host's primitive commands do; nothing when the scene has none or
/// a shape is shaded already.
void joinInitialShadingGroup(Node* node);

}  // namespace mhost
