#pragma once
// The scene author's frame hooks: the settings node's `cmdMaster` holds, for four moments of a
// simulated frame, one Python and one MEL script (elements 0 to 3 and 4 to 7, core/GlobalNode.h).
// A moment runs its Python script, then its MEL script, each only when not empty, with echo and
// undo off. Running the scripts is the point: they are the scene's own code. What they answer and
// whether they fail is left to the host, which reports script errors itself. Main thread only;
// the scripts may change the scene before the step reads it (start and pre-frame hooks) or after
// it wrote it (solved-frame and end hooks).

#include <maya/MObject.h>

namespace throng {

/// The four moments. `global` is the HrdGlobal node; a null node runs nothing.
void runStartFrameHook(const MObject& global);
void runPreFrameHook(const MObject& global);
void runSolvedFrameHook(const MObject& global);
void runEndFrameHook(const MObject& global);

/// Before a solver step reads the scene: while `boolMaster` element 5 is on, the start-frame hook
/// when `firstStep` (the first step after the brain's start time), then the pre-frame hook.
/// Answers whether some script ran (and so may have changed the scene).
bool runHooksBeforeFrame(const MObject& global, bool firstStep);
/// After all outputs of a step: while `boolMaster` element 5 is on, the solved-frame hook, then the
/// end hook when the whole current frame is that of the last frame of the playback range
/// (int(current time) equals int(maximum time + 0.01)).
void runHooksAfterFrame(const MObject& global);

}  // namespace throng
