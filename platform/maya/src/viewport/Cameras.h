#pragma once
// The host's camera node type, its startup cameras, and how a view reads a camera node.

#include <mayahost/Node.h>
#include <mayahost/Viewport.h>

namespace mhost {

/// The camera shape itself, or the camera shape directly below a transform; null otherwise.
Node* cameraShapeOf(Node* node);

/// A camera node's numeric attribute by long name (its default when unset).
double cameraValue(Node* camera, const char* longName);

/// The view's camera values read from a camera shape and its world matrix.
ViewCamera viewCameraOf(Node* camera);

}  // namespace mhost
