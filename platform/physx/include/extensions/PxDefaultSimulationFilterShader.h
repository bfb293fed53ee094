#pragma once
/// The extensions' default filter shader and its process-wide table of collision groups.
///
/// A shape's collision group is its simulation filter word0 (0 to 31). A 32 x 32 table says which
/// pairs of groups collide; all pairs do until switched off. The table belongs to the process, not
/// to a scene, and outlives every SDK object.

#include <PxFiltering.h>

namespace physx {

class PxRigidActor;

/// Puts every shape of `actor` into `collisionGroup` (0 to 31): its simulation filter word0. Refused
/// (reported) for a group outside 0 to 31 or a released or foreign actor.
void PxSetGroup(const PxRigidActor& actor, PxU16 collisionGroup);
/// The group of the actor's first shape (0 without shapes).
PxU16 PxGetGroup(const PxRigidActor& actor);

/// Switches collisions between two groups on or off, for both orders of the pair. A group outside
/// 0 to 31 is reported as an invalid parameter and changes nothing.
void PxSetGroupCollisionFlag(PxU16 group1, PxU16 group2, bool enable);
/// Whether the two groups collide; false (reported) for a group outside 0 to 31.
bool PxGetGroupCollisionFlag(PxU16 group1, PxU16 group2);

/// Suppresses a pair whose groups (word0 of each) are switched off against each other; other pairs
/// collide with the default pair flags. A word0 of 32 or more names no group and does not filter.
/// Filter words 1 to 3 and the constant block are not consulted.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                              PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                              PxPairFlags& pairFlags, const void* constantBlock,
                                              PxU32 constantBlockSize);

}  // namespace physx
