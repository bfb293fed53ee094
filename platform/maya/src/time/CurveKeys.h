#pragma once
// Evaluation of animation curve keys, apart from the nodes that hold them.

#include <vector>

namespace mhost {

/// How a key's curve leaves or enters it (the numbers of MFnAnimCurve::TangentType).
enum KeyTangent : int {
  kKeyTangentGlobal = 0,   ///< the host's default for new keys: clamped
  kKeyTangentLinear = 1,   ///< towards the neighbouring key in a straight line
  kKeyTangentFlat = 2,     ///< slope 0
  kKeyTangentSmooth = 3,   ///< spline: the slope through both neighbours
  kKeyTangentStep = 4,     ///< out: the value holds until the next key; in: as flat
  kKeyTangentClamped = 5,  ///< spline, but flat where the key's value equals a neighbour's
  kKeyTangentCount
};

struct CurveKey {
  double time = 0;   ///< ticks of 1/6000 second: whole numbers for the frames of every rate
  double value = 0;  ///< API units (radians, centimetres)
  int inTangent = kKeyTangentGlobal;
  int outTangent = kKeyTangentGlobal;
};

/// The curve's value at `time` (ticks). Keys must be sorted by time. Before the first key and
/// after the last the curve keeps the end key's value; with no key it is 0. Between two keys it
/// is the cubic Hermite segment of the out slope of the first and the in slope of the second (a
/// straight line when both tangents are linear), or the first key's value when its out tangent
/// is a step.
double evaluateKeys(const std::vector<CurveKey>& keys, double time);

/// Sorts keys by time, keeping the order of keys at equal times.
void sortKeys(std::vector<CurveKey>* keys);

}  // namespace mhost
