#pragma once
/// The SDK version word that every creation call checks (3.2.0).

#define PX_PHYSICS_VERSION_MAJOR 3
#define PX_PHYSICS_VERSION_MINOR 2
#define PX_PHYSICS_VERSION_BUGFIX 0
#define PX_PHYSICS_VERSION \
  ((PX_PHYSICS_VERSION_MAJOR << 24) + (PX_PHYSICS_VERSION_MINOR << 16) + (PX_PHYSICS_VERSION_BUGFIX << 8))
