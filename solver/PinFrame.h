#pragma once
// The frame in which a texture pin stands an agent on a mesh: placed at the first pin, upright
// along the surface normal there, facing along the surface towards the second pin. Host-free;
// solver/TexturePins.h finds the points and the normal on the mesh and moves the agents.

#include "core/Numeric.h"

namespace throng {

/// Axes and origin of a pinned agent. x, up and z are unit vectors and x = up × z.
struct PinFrame {
  Float3 x{1.0f, 0.0f, 0.0f};
  Float3 up{0.0f, 1.0f, 0.0f};
  Float3 z{0.0f, 0.0f, 1.0f};
  Float3 origin{0.0f, 0.0f, 0.0f};
};

/// The frame at `first` with the surface normal `normal`, facing the part of `second` - `first`
/// that lies in the surface plane. When the two pins coincide or lie along the normal, that part
/// is nothing: the agent then faces the plane's part of +z (of +x when the normal is along z), so
/// that it still stands upright on the surface. A zero normal counts as +y.
PinFrame texturePinFrame(const Float3& first, const Float3& second, const Float3& normal);

}  // namespace throng
