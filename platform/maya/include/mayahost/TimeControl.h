#pragma once
/// The host's time: the current time, the playback and animation ranges, playing, and what a
/// change of the current time runs. MAnimControl and MGlobal::viewFrame are views of this.
///
/// A change of the current time runs, before it returns and on the calling (main) thread:
///  1. the time follows: every "time" node's outTime, and the input of every animation curve
///     whose input is not connected, take the new time (dirtying what they feed);
///  2. the time-change callbacks, in the order they were added, with the new time;
///  3. the scene update (updateScene());
///  4. the force-update callbacks, in the order they were added, with the new time.
/// Setting the time it already has runs the same sequence.

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MTime.h>

#include <string>

class MPlug;

namespace mhost {

/// The host condition that is true while the time range plays.
extern const char* const kPlayingBackCondition;

/// The current time in the current time unit. Safe to call from any thread.
MTime currentTime();
/// Changes the current time and runs the sequence above. Main thread only. A time-change callback
/// may change the time again: that change runs its whole sequence at once, and the outer change
/// then stops (its scene update and force update would be for a time that is no longer current).
/// Fails with kInvalidParameter for a time in a unit without a rate.
MStatus changeTime(const MTime& time);

/// The scene update that follows the time-change callbacks: every plug fed by a connection from
/// a "time" node, an animation curve or a unit conversion node is read, in node creation order
/// and, per node, connection order. Animated attributes thus hold their keyed values when the
/// force-update callbacks run; nothing else is computed until it is read.
void updateScene();

/// Plays the frames start, start + by, … up to end (inclusive, `by` in the current time unit):
/// the "playingBack" condition turns true, each frame is one time change, and the condition turns
/// false again (also when no frame lies in the range or playing stops early). Refuses (kFailure)
/// while already playing, and a `by` that is not positive (kInvalidParameter).
MStatus playRange(const MTime& start, const MTime& end, double by = 1.0);
/// Asks a running playRange to stop after the frame it is on.
void stopPlaying();
/// True while playRange runs. Safe to call from any thread.
bool isPlaying();
/// Sets the playing state and the "playingBack" condition (whose callbacks run when it changes),
/// for host layers that play frames themselves.
void setPlaying(bool playing);

/// The playback range (first and last frame that playing shows) and the animation range.
MTime playbackMin();
MTime playbackMax();
void setPlaybackRange(const MTime& min, const MTime& max);
MTime animationStart();
MTime animationEnd();
void setAnimationRange(const MTime& start, const MTime& end);
double playbackBy();
MStatus setPlaybackBy(double by);

/// Back to a new scene's time: current time 1, playback range 1 to 24, animation range 1 to 48,
/// playing by 1, not playing. Sends no message. newScene() runs it through the time node's maker.
void resetTimeState();

/// Keys `value` at `time` on the animation curve that drives `plug`, making the curve first when
/// there is none: an "animCurveTA" for an angle, "animCurveTL" for a distance, "animCurveTU" for
/// any other number, named "<node>_<attribute>", fed by time1.outTime and connected to the plug.
/// A key already at `time` takes the new value. `value` is in the API's units (radians,
/// centimetres). Fails with kInvalidParameter for a plug that is not a single number, and with
/// kFailure for a plug fed by something other than an animation curve. The plug shows the new
/// value at once when `time` is the current time.
MStatus setKeyframe(const MPlug& plug, const MTime& time, double value, MObject* curve = nullptr);
/// As above, with the key's in and out tangents (MFnAnimCurve::TangentType numbers; 0, the
/// global type, keeps the host's default, and switches and enums keep their step keys). A key
/// already at `time` takes the value and the tangents that are not the global type.
MStatus setKeyframe(const MPlug& plug, const MTime& time, double value, int inTangent, int outTangent,
                    MObject* curve = nullptr);

/// The first node named "time1" of type "time" (null object when the scene has none).
MObject timeNode();

}  // namespace mhost
