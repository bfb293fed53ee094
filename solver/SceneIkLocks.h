#pragma once
// The IK lock tables of every action of the scene (solver/IkLockWeights.h), rebuilt from the
// locks' keys at every start-frame reset. Main thread.

#include <maya/MObject.h>

namespace throng {

/// For every HrdAction of the scene, and every IK lock of it up to the first empty `ikName`:
/// reads the lock's keys (element j of `IKLockIns1`, `IKLockIns2`, `IKLockOuts1`, `IKLockOuts2`,
/// up to ten, up to the first key whose frames are all below 0.1), writes the weight of each of
/// the clip's `length` frames into `ikLock` and the zones, ended by the pair (0, 0), into
/// `ikLZone`.
void computeActionIkLocks();

/// The same for one action node.
void computeIkLocksOfAction(const MObject& action);

}  // namespace throng
