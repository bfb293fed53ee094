// The progress window: one reservation at a time; lines on standard error when the host echoes.

#include <maya/MProgressWindow.h>

#include <mayahost/Log.h>
#include <mayahost/Progress.h>
#include <mayahost/Strings.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace mhost {
namespace {

// What one use of the window sets up; a new reservation starts from these defaults.
struct WindowSettings {
  // True between startProgress and endProgress. Outside that span changes are stored but not
  // printed.
  bool running = false;
  bool interruptable = false;
  bool cancelled = false;
  int minValue = 0;
  int maxValue = 100;
  int value = 0;
  // The value -1 matches no real tenth, so the first value after a start is printed whatever it
  // is.
  int lastReportedTenth = -1;
  std::string title;
  std::string status;
};

// The settings are a base class so that one assignment can reset them while the mutex,
// reservation, scripted cancel and record stay as they are.
struct ProgressState : WindowSettings {
  std::mutex mutex;
  bool reserved = false;
  // Checks still to pass before a scripted cancel; -1 means that none is planned.
  int cancelAfterChecks = -1;
  std::vector<std::string> record;
};
ProgressState& progressState() {
  static ProgressState s;
  return s;
}

// The caller must already hold the mutex, as for the other helpers that take the state.
void note(ProgressState& s, const std::string& line) { s.record.push_back(line); }

// The window of the stand-in is a few lines on standard error, shown only while the host
// echoes (the host program), so tests and their captured output stay quiet.
void report(const ProgressState& s, const std::string& what) {
  if (!echo()) return;
  std::fprintf(stderr, "Progress: %s%s%s\n", s.title.c_str(), s.title.empty() ? "" : " ", what.c_str());
  std::fflush(stderr);
}

int percent(const ProgressState& s) {
  // An empty or reversed range counts as complete, which also avoids dividing by zero.
  if (s.maxValue <= s.minValue) return 100;
  // The 100.0 makes this a floating-point sum, and the cast drops the fraction: 50 in a range of 0
  // to 200 gives 25.
  return static_cast<int>(100.0 * (s.value - s.minValue) / (s.maxValue - s.minValue));
}

void reportValue(ProgressState& s) {
  if (!s.running) return;
  int tenth = percent(s) / 10;
  // Prints at most one line while the value stays within a tenth: going from 41 to 49 percent
  // prints nothing new, but 50 does. A move back to a lower tenth is printed too.
  if (tenth == s.lastReportedTenth) return;
  s.lastReportedTenth = tenth;
  report(s, std::to_string(percent(s)) + "%" + (s.status.empty() ? "" : " " + s.status));
}

void setValue(ProgressState& s, int v) {
  // Clamp needs its lower bound first. Sorting the ends keeps it valid while the range is
  // reversed, for instance when the minimum is raised before the maximum.
  s.value = std::clamp(v, std::min(s.minValue, s.maxValue), std::max(s.minValue, s.maxValue));
  reportValue(s);
}

// Every call is recorded under the window's lock, then changes the window.
template <class Change>
MStatus change(const std::string& call, Change&& apply) {
  // The mutex is not recursive, so the change passed in must not call back into MProgressWindow.
  ProgressState& s = progressState();
  std::lock_guard<std::mutex> lock(s.mutex);
  note(s, call);
  apply(s);
  return MS::kSuccess;
}

template <class T>
T read(MStatus* status, T WindowSettings::*field) {
  // Reads leave no trace in the record. The field is copied under the lock, so a returned string
  // cannot change in the caller's hands.
  if (status) *status = MS::kSuccess;
  std::lock_guard<std::mutex> lock(progressState().mutex);
  return progressState().*field;
}

}  // namespace

std::vector<std::string> progressRecord() {
  std::lock_guard<std::mutex> lock(progressState().mutex);
  return progressState().record;
}

void clearProgressRecord() {
  std::lock_guard<std::mutex> lock(progressState().mutex);
  progressState().record.clear();
}

// Isolated checks are counted by isCancelled: with 2, two of them pass and the third cancels.
void scriptProgressCancel(int checksBeforeCancel) {
  std::lock_guard<std::mutex> lock(progressState().mutex);
  progressState().cancelAfterChecks = checksBeforeCancel;
}

void resetProgressWindow() {
  ProgressState& s = progressState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The cast limits the assignment to the settings; the record of calls survives and has its own
  // clearing function.
  static_cast<WindowSettings&>(s) = WindowSettings();
  s.reserved = false;
  s.cancelAfterChecks = -1;
}

}  // namespace mhost

using mhost::ProgressState;

bool MProgressWindow::reserve() {
  ProgressState& s = mhost::progressState();
  std::lock_guard<std::mutex> lock(s.mutex);
  bool ok = !s.reserved;
  if (ok) {
    // Defaults are restored only when the reservation succeeds, so a refused caller cannot disturb
    // the window in use. A scripted cancel set beforehand also survives this.
    static_cast<mhost::WindowSettings&>(s) = mhost::WindowSettings();
    s.reserved = true;
  }
  mhost::note(s, std::string("reserve -> ") + (ok ? "1" : "0"));
  return ok;
}

MStatus MProgressWindow::setProgressRange(const int minValue, const int maxValue) {
  return mhost::change("setProgressRange " + std::to_string(minValue) + " " + std::to_string(maxValue), [&](ProgressState& s) {
    s.minValue = minValue;
    s.maxValue = maxValue;
    // Setting the value to itself brings it into the new range: 80 becomes 50 when the range
    // shrinks to 0 to 50.
    mhost::setValue(s, s.value);
  });
}

MStatus MProgressWindow::setProgressMin(const int minValue) {
  return mhost::change("setProgressMin " + std::to_string(minValue), [&](ProgressState& s) {
    s.minValue = minValue;
    mhost::setValue(s, s.value);
  });
}

MStatus MProgressWindow::setProgressMax(const int maxValue) {
  return mhost::change("setProgressMax " + std::to_string(maxValue), [&](ProgressState& s) {
    s.maxValue = maxValue;
    mhost::setValue(s, s.value);
  });
}

int MProgressWindow::progressMin(MStatus* status) { return mhost::read(status, &ProgressState::minValue); }
int MProgressWindow::progressMax(MStatus* status) { return mhost::read(status, &ProgressState::maxValue); }
int MProgressWindow::progress(MStatus* status) { return mhost::read(status, &ProgressState::value); }

MStatus MProgressWindow::setProgress(const int progress) {
  return mhost::change("setProgress " + std::to_string(progress), [&](ProgressState& s) {
    mhost::setValue(s, progress);
  });
}

MStatus MProgressWindow::advanceProgress(const int amount) {
  return mhost::change("advanceProgress " + std::to_string(amount), [&](ProgressState& s) {
    // The sum is clamped, so 95 plus 10 stops at 100 in the default range; a negative amount moves
    // back.
    mhost::setValue(s, s.value + amount);
  });
}

MStatus MProgressWindow::setTitle(const MString& title) {
  return mhost::change("setTitle " + mhost::str(title),
                       [&](ProgressState& s) { s.title = mhost::str(title); });
}

MString MProgressWindow::title(MStatus* status) {
  return mhost::toMString(mhost::read(status, &ProgressState::title));
}

MStatus MProgressWindow::setProgressStatus(const MString& progressStatus) {
  return mhost::change("setProgressStatus " + mhost::str(progressStatus), [&](ProgressState& s) {
    s.status = mhost::str(progressStatus);
    // A new status is printed at once while running, without waiting for the next tenth.
    if (s.running) mhost::report(s, s.status);
  });
}

MString MProgressWindow::progressStatus(MStatus* status) {
  return mhost::toMString(mhost::read(status, &ProgressState::status));
}

MStatus MProgressWindow::setInterruptable(const bool value) {
  return mhost::change(std::string("setInterruptable ") + (value ? "1" : "0"), [&](ProgressState& s) {
    s.interruptable = value;
  });
}

bool MProgressWindow::isInterruptable(MStatus* status) { return mhost::read(status, &ProgressState::interruptable); }

bool MProgressWindow::isCancelled(MStatus* status) {
  if (status) *status = MS::kSuccess;
  ProgressState& s = mhost::progressState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Checks count towards the scripted cancel only while the window is running and interruptable
  // and has not been cancelled.
  if (s.running && s.interruptable && !s.cancelled && s.cancelAfterChecks >= 0) {
    if (s.cancelAfterChecks == 0) {
      s.cancelled = true;
      s.cancelAfterChecks = -1;
      mhost::report(s, "cancelled by the user");
    } else {
      --s.cancelAfterChecks;
    }
  }
  mhost::note(s, std::string("isCancelled -> ") + (s.cancelled ? "1" : "0"));
  return s.cancelled;
}

MStatus MProgressWindow::startProgress() {
  ProgressState& s = mhost::progressState();
  std::lock_guard<std::mutex> lock(s.mutex);
  mhost::note(s, "startProgress");
  // The call is recorded before this test, so a start without a reservation still shows in the
  // record.
  if (!s.reserved) return MS::kFailure;
  s.running = true;
  // Starting again clears an earlier cancel but keeps the range, value and title.
  s.cancelled = false;
  s.lastReportedTenth = -1;
  mhost::report(s, "started");
  mhost::reportValue(s);
  return MS::kSuccess;
}

MStatus MProgressWindow::endProgress() {
  ProgressState& s = mhost::progressState();
  std::lock_guard<std::mutex> lock(s.mutex);
  mhost::note(s, "endProgress");
  // Printed before the flags are cleared, since the wording depends on them.
  if (s.running) mhost::report(s, s.cancelled ? "ended after a cancel" : "done");
  // Frees the window for the next reserve. The other settings stay readable until then, and the
  // call succeeds even if nothing was running.
  s.reserved = false;
  s.running = false;
  s.cancelled = false;
  return MS::kSuccess;
}
