#pragma once
/// The host's one progress window. A command reserves it, sets it up, starts it, advances it
/// and ends it; the user may cancel an interruptable one. The stand-in reports on standard error.

#include <maya/MStatus.h>
#include <maya/MString.h>

class MProgressWindow {
 public:
  /// Takes the window for the caller; false while someone else holds it.
  static bool reserve();
  static MStatus setProgressRange(const int minValue, const int maxValue);
  static MStatus setProgressMin(const int minValue);
  static MStatus setProgressMax(const int maxValue);
  static int progressMin(MStatus* status = nullptr);
  static int progressMax(MStatus* status = nullptr);
  /// Sets the value, limited to the range.
  static MStatus setProgress(const int progress);
  static MStatus advanceProgress(const int amount);
  static int progress(MStatus* status = nullptr);
  static MStatus setTitle(const MString& title);
  static MString title(MStatus* status = nullptr);
  static MStatus setProgressStatus(const MString& progressStatus);
  static MString progressStatus(MStatus* status = nullptr);
  static MStatus setInterruptable(const bool value);
  static bool isInterruptable(MStatus* status = nullptr);
  /// True once the user has cancelled the running, interruptable window.
  static bool isCancelled(MStatus* status = nullptr);
  /// Shows the window. Fails unless it is reserved.
  static MStatus startProgress();
  /// Hides the window and releases the reservation.
  static MStatus endProgress();
};
