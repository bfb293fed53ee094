#pragma once
// Shared between the DAG layer's sources.

#include <maya/MMatrix.h>
#include <mayahost/Node.h>

namespace mhost {

/// Makes the node's parent matrix dirty (and what depends on it) after its parent or the
/// parent's world matrix changed.
void markParentChanged(Node* node);
/// A matrix plug's value (element 0 of an array), brought up to date; the identity when empty.
MMatrix readMatrixPlug(Node* node, Attribute* attr);
/// Registers the DAG layer's scene hooks and the world's maker (once, with the built-in types).
void installDagSceneHooks();

}  // namespace mhost
