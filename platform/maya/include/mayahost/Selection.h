#pragma once
/// The active selection list and the model messages that the selection layer fires.

#include <maya/MSelectionList.h>

namespace mhost {

/// A copy of the active selection list (main thread).
MSelectionList activeSelection();
/// Replaces the active selection list; when its items change, the active-list callbacks run
/// before this returns.
void setActiveSelection(const MSelectionList& list);
/// Runs every kActiveListModified callback once, in registration order, on this thread. A callback
/// that changes the selection again runs the callbacks again from inside, up to a fixed depth
/// (beyond it the change is kept, a warning is shown and no callback runs).
void notifyActiveListChanged();
/// Runs every before-duplicate callback once, in registration order; the duplicate command calls
/// this before it reads the active list.
void notifyBeforeDuplicate();

}  // namespace mhost
