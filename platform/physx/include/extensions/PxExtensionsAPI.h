#pragma once
/// The extensions library: its start and end, and the headers of its parts.

#include <PxPhysics.h>
#include <extensions/PxDefaultAllocator.h>
#include <extensions/PxDefaultCpuDispatcher.h>
#include <extensions/PxDefaultErrorCallback.h>
#include <extensions/PxD6Joint.h>
#include <extensions/PxDefaultSimulationFilterShader.h>
#include <extensions/PxDefaultStreams.h>
#include <extensions/PxJoint.h>
#include <extensions/PxJointLimit.h>
#include <extensions/PxRevoluteJoint.h>
#include <extensions/PxRigidBodyExt.h>
#include <extensions/PxSmoothNormals.h>

namespace physx {

/// Opens the extensions on `physics`; true on success (also when they are already open on it).
/// Close them with PxCloseExtensions before the physics object goes (releasing it closes them too).
bool PxInitExtensions(PxPhysics& physics);
/// Closes the extensions; nothing happens when they are not open. The group table is kept.
void PxCloseExtensions();

}  // namespace physx
