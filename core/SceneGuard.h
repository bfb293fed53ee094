#pragma once
/// The scene callbacks that keep the host's own operations in step with the crowd: the save guard
/// (no save while mesh-drive groups are in the scene, agent groups and placement transforms shown
/// for the file and hidden again), the selection of an agent (marked for the brain viewer), the
/// duplicate guard (agents, roads and, unless allowed, placement nodes are taken out of what the
/// duplicate copies) and the playback condition (the settings node's playback flag and the brains'
/// recording flag). Nothing survives from one call to the next; the only state they leave is in
/// the scene. Main thread only, inside the host operation that sends them.

namespace throng {

/// The notice a refused save shows, and the warning of a trimmed duplicate.
extern const char* const kMeshDriveSaveNotice;
extern const char* const kDuplicateWarning;
/// The name prefix of the mesh-drive groups.
extern const char* const kMeshDriveGroupPrefix;

/// Before-save check: `*answer` false cancels the save. It is cancelled, with the notice dialog,
/// when a transform whose name begins with "MDGGrp_" is in the scene and the settings node's
/// `disableCB` is off (no settings node reads as off).
void checkSaveWithMeshDrive(bool* answer);
/// Before save: every agent group and the transform of every placement node become visible.
void showGroupsBeforeSave();
/// After save: when the scene holds an agent, hides them again (the same nodes).
void hideGroupsAfterSave();

/// Active selection changed: when the first selected node is an agent's transform, clears `fMark`
/// on every agent and, unless the settings node's `selectionCallback` is on, marks that agent and
/// pulls its `_FeedbackMsg`. Always refreshes the interface's windows ("HrdRefreshWindows()").
void onSelectionChanged();

/// Before duplicate: selected DAG items with an agent, a road or (unless `boolMaster` element 4 is
/// on) a placement node at or below them are refused. When any is, the selection becomes the kept
/// DAG items and the warning is shown; otherwise the selection is left exactly as it was.
void onBeforeDuplicate();

/// The host's "playingBack" condition: on sets the settings node's `enableIDCM` and runs
/// "HrdTryToTurnOffFeedback()"; off clears `enableIDCM` and every brain's `recordClean`.
void onPlaybackCondition(bool playing);

}  // namespace throng
