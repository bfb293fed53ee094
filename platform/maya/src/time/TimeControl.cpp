// The current time, the ranges and playing; what a time change runs.

#include <mayahost/TimeControl.h>

#include <maya/MAnimControl.h>
#include <maya/MGlobal.h>
#include <mayahost/Messages.h>
#include <mayahost/Scene.h>

#include <atomic>
#include <cmath>
#include <mutex>

#include "AnimCurveNodes.h"

namespace mhost {

const char* const kPlayingBackCondition = "playingBack";

namespace {

// The mutex guards the times and `by`. The two flags are atomic instead, so playRange can poll
// them and stopPlaying can set one without the lock.
struct TimeState {
  std::mutex mutex;  // worker tasks read the current time while the main thread plays
  MTime current{1.0, MTime::kFilm};
  MTime playMin{1.0, MTime::kFilm};
  MTime playMax{24.0, MTime::kFilm};
  MTime animStart{1.0, MTime::kFilm};
  MTime animEnd{48.0, MTime::kFilm};
  double by = 1.0;
  unsigned long long changes = 0;  // time changes begun; main thread only
  std::atomic<bool> playing{false};
  std::atomic<bool> stopRequested{false};
};

// Built on first use and never deleted, so it stays usable while other statics are destroyed. The
// condition is declared once, before any caller gets the state.
TimeState& timeState() {
  static TimeState* s = [] {
    declareCondition(kPlayingBackCondition, false);
    return new TimeState;
  }();
  return *s;
}

// Forces the state into being at static initialisation, so the condition is declared even if
// nothing asks for the time.
const bool conditionDeclared = (timeState(), true);

MTime inUiUnit(MTime t) {
  t.setUnit(MTime::uiUnit());
  return t;
}

// Fields keep the unit they were written in; only the returned copy is put in the UI unit. A later
// change of UI unit therefore needs no rewrite of the state.
MTime read(const MTime TimeState::*field) {
  std::lock_guard<std::mutex> lock(timeState().mutex);
  return inUiUnit(timeState().*field);
}

void write(MTime TimeState::*field, const MTime& value) {
  std::lock_guard<std::mutex> lock(timeState().mutex);
  timeState().*field = value;
}

bool validTime(const MTime& t) {
  return MTime::unitsPerSecond(t.unit()) > 0 && std::isfinite(t.value());
}

// Step 1 of a time change: the time nodes, and the curves that no connection feeds, take the time.
void followTime(const MTime& now) {
  Scene& scene = Scene::current();
  const Value time = TimeValue{now.value(), static_cast<int>(now.unit())};
  // A copy of the list, so that setting values cannot disturb the loop; a node deleted meanwhile
  // is skipped by the isAlive test.
  std::vector<NodePtr> nodes = scene.nodes();
  for (const NodePtr& node : nodes) {
    if (!node->isAlive()) continue;
    Attribute* input = nullptr;
    if (node->cls()->fnType == MFn::kTime) {
      input = node->findAttribute("outTime");
    } else if (const CurveAttrs* curve = curveAttrsOf(node.get())) {
      input = curve->input;
    }
    if (!input) continue;
    PlugRef plug{node.get(), input, Indices()};
    // A connected input gets its time from its source, so only unconnected ones are set here.
    if (!scene.feedingConnection(plug)) scene.setValue(plug, time);
  }
}

// Conversion nodes count as well, because a time may reach a plain number through them; what lies
// behind them must be refreshed too.
bool drivesByTime(const Node* node) {
  switch (node->cls()->fnType) {
    case MFn::kTime:
    case MFn::kAnimCurveTimeToDistance:
    case MFn::kAnimCurveTimeToAngular:
    case MFn::kAnimCurveTimeToUnitless:
    case MFn::kTimeToUnitConversion:
    case MFn::kUnitConversion:
      return true;
    default:
      return false;
  }
}

}  // namespace

MTime currentTime() {
  return read(&TimeState::current);
}

MStatus changeTime(const MTime& time) {
  // Checked before anything is stored: a rejected time changes no state and fires no message.
  if (!validTime(time)) return MS::kInvalidParameter;
  write(&TimeState::current, time);
  // Numbers this change so that a nested one can be noticed. If this call is change 5 and a
  // TimeChange callback sets the time again, the inner call becomes 6 and runs to its end; back
  // here 6 != 5, so the older time is not evaluated.
  const unsigned long long change = ++timeState().changes;
  MTime now = currentTime();
  followTime(now);
  fireTimeMessage(TimeChange, now);
  // A callback that changed the time again has already run the rest for the newer time.
  if (timeState().changes != change) return MS::kSuccess;
  // Runs after the TimeChange callbacks, so what they edit is included, and before ForceUpdate,
  // whose listeners find the scene evaluated.
  updateScene();
  fireTimeMessage(ForceUpdate, now);
  return MS::kSuccess;
}

void updateScene() {
  Scene& scene = Scene::current();
  // Destinations are gathered before any is evaluated, so that evaluation never runs while the
  // scene's node and connection lists are being walked.
  std::vector<PlugRef> fed;
  fed.reserve(scene.nodes().size());
  for (const NodePtr& node : scene.nodes()) {
    if (!drivesByTime(node.get())) continue;
    for (const Connection* c : node->outgoing()) fed.push_back(c->destination);
  }
  for (const PlugRef& plug : fed) {
    if (plug.node->isAlive()) scene.evaluate(plug);
  }
}

MStatus playRange(const MTime& start, const MTime& end, double by) {
  // Written as !(by > 0) so that NaN is refused along with zero and negative steps.
  if (!(by > 0) || !std::isfinite(by) || !validTime(start) || !validTime(end)) return MS::kInvalidParameter;
  // Playing does not nest: a callback that starts playback during playback gets kFailure.
  if (timeState().playing) return MS::kFailure;
  MTime::Unit unit = MTime::uiUnit();
  double first = start.as(unit);
  double last = end.as(unit);
  // Counted rather than accumulated, so that a fractional step lands on the last frame exactly.
  long frames = last >= first ? static_cast<long>(std::floor((last - first) / by + 1e-9)) + 1 : 0;
  // Cleared before playing is announced, so a stop requested during setPlaying(true) still counts
  // and no frame is run.
  timeState().stopRequested = false;
  setPlaying(true);
  // The 1e-9 absorbs rounding in the division: 0 to 0.3 by 0.1 gives 2.9999999999999996, which
  // still counts as 3 steps and so 4 frames. A range of 1 to 24 by 2 gives 12 frames and ends on
  // 23. An end before the start gives no frames but still succeeds.
  for (long i = 0; i < frames && !timeState().stopRequested; ++i) {
    changeTime(MTime(first + static_cast<double>(i) * by, unit));
  }
  setPlaying(false);
  timeState().stopRequested = false;
  return MS::kSuccess;
}

// Only raises a flag: the frame in progress is finished first. With nothing playing it has no
// effect, since playRange clears the flag when it starts.
void stopPlaying() {
  timeState().stopRequested = true;
}

bool isPlaying() {
  return timeState().playing;
}

void setPlaying(bool playing) {
  // The flag changes before the condition, so whoever reacts to the condition already reads the
  // new isPlaying.
  timeState().playing = playing;
  setConditionState(kPlayingBackCondition, playing);
}

MTime playbackMin() {
  return read(&TimeState::playMin);
}
MTime playbackMax() {
  return read(&TimeState::playMax);
}

// The order of the ends is not checked; with min after max, playForward runs no frames.
void setPlaybackRange(const MTime& min, const MTime& max) {
  std::lock_guard<std::mutex> lock(timeState().mutex);
  timeState().playMin = min;
  timeState().playMax = max;
}

MTime animationStart() {
  return read(&TimeState::animStart);
}
MTime animationEnd() {
  return read(&TimeState::animEnd);
}

void setAnimationRange(const MTime& start, const MTime& end) {
  std::lock_guard<std::mutex> lock(timeState().mutex);
  timeState().animStart = start;
  timeState().animEnd = end;
}

double playbackBy() {
  std::lock_guard<std::mutex> lock(timeState().mutex);
  return timeState().by;
}

MStatus setPlaybackBy(double by) {
  if (!(by > 0) || !std::isfinite(by)) return MS::kInvalidParameter;
  std::lock_guard<std::mutex> lock(timeState().mutex);
  timeState().by = by;
  return MS::kSuccess;
}

// Sends no messages and leaves the nodes alone, so the caller must pass the new time on, as
// makeTimeNode does for time1.
void resetTimeState() {
  MTime::Unit unit = MTime::uiUnit();
  std::lock_guard<std::mutex> lock(timeState().mutex);
  timeState().current = MTime(1.0, unit);
  timeState().playMin = MTime(1.0, unit);
  timeState().playMax = MTime(24.0, unit);
  timeState().animStart = MTime(1.0, unit);
  timeState().animEnd = MTime(48.0, unit);
  timeState().by = 1.0;
}

}  // namespace mhost

// ---------------------------------------------------------------------------------------------

namespace {

// Sets a range after checking both ends (kInvalidParameter for a time without a rate).
MStatus setRange(void (*apply)(const MTime&, const MTime&), const MTime& first, const MTime& last) {
  if (!mhost::validTime(first) || !mhost::validTime(last)) return MS::kInvalidParameter;
  apply(first, last);
  return MS::kSuccess;
}

}  // namespace

MTime MAnimControl::currentTime() {
  return mhost::currentTime();
}
MStatus MAnimControl::setCurrentTime(const MTime& time) {
  return mhost::changeTime(time);
}

MTime MAnimControl::minTime() {
  return mhost::playbackMin();
}
MTime MAnimControl::maxTime() {
  return mhost::playbackMax();
}
// The other end is read back and stored again, which also leaves it in the UI unit.
MStatus MAnimControl::setMinTime(const MTime& time) {
  return setRange(mhost::setPlaybackRange, time, mhost::playbackMax());
}
MStatus MAnimControl::setMaxTime(const MTime& time) {
  return setRange(mhost::setPlaybackRange, mhost::playbackMin(), time);
}
MStatus MAnimControl::setMinMaxTime(const MTime& min, const MTime& max) {
  return setRange(mhost::setPlaybackRange, min, max);
}

MTime MAnimControl::animationStartTime() {
  return mhost::animationStart();
}
MTime MAnimControl::animationEndTime() {
  return mhost::animationEnd();
}
MStatus MAnimControl::setAnimationStartTime(const MTime& time) {
  return setRange(mhost::setAnimationRange, time, mhost::animationEnd());
}
MStatus MAnimControl::setAnimationEndTime(const MTime& time) {
  return setRange(mhost::setAnimationRange, mhost::animationStart(), time);
}
MStatus MAnimControl::setAnimationStartEndTime(const MTime& start, const MTime& end) {
  return setRange(mhost::setAnimationRange, start, end);
}

double MAnimControl::playbackBy() {
  return mhost::playbackBy();
}
MStatus MAnimControl::setPlaybackBy(const double& by) {
  return mhost::setPlaybackBy(by);
}

bool MAnimControl::isPlaying() {
  return mhost::isPlaying();
}

// Blocks until the range is played or stopped, so a stop has to come from a callback or another
// thread. The time stays at the last frame played.
MStatus MAnimControl::playForward() {
  return mhost::playRange(mhost::playbackMin(), mhost::playbackMax(), mhost::playbackBy());
}

MStatus MAnimControl::stop() {
  mhost::stopPlaying();
  return MS::kSuccess;
}

MStatus MGlobal::viewFrame(const MTime& time) {
  return mhost::changeTime(time);
}
// A bare number is counted in the current UI unit.
MStatus MGlobal::viewFrame(double time) {
  return mhost::changeTime(MTime(time, MTime::uiUnit()));
}
