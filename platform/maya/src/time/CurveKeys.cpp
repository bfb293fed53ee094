/*
 * Turns a time-sorted list of keys into a value at a given time. evaluateKeys finds the two keys
 * around that time, asks tangentSlope for the slope at each, and blends values and slopes with the
 * cubic Hermite weights. A slope can depend on the keys beyond the segment, so the whole list is
 * passed down. sortKeys produces the order that the search and the slopes rely on.
 */
#include "CurveKeys.h"

#include <algorithm>

namespace mhost {
namespace {

double slopeBetween(const CurveKey& a, const CurveKey& b) {
  double dt = b.time - a.time;
  // Keys at equal times give slope 0 instead of a division by zero.
  return dt > 0 ? (b.value - a.value) / dt : 0.0;
}

// Slope of the curve at key i, as its in tangent (incoming) or its out tangent.
double tangentSlope(const std::vector<CurveKey>& keys, size_t i, bool incoming) {
  const CurveKey& k = keys[i];
  const CurveKey* prev = i > 0 ? &keys[i - 1] : nullptr;
  const CurveKey* next = i + 1 < keys.size() ? &keys[i + 1] : nullptr;
  int type = incoming ? k.inTangent : k.outTangent;
  if (type == kKeyTangentGlobal) type = kKeyTangentClamped;
  switch (type) {
    case kKeyTangentLinear:
      if (incoming) return prev ? slopeBetween(*prev, k) : 0.0;
      return next ? slopeBetween(k, *next) : 0.0;
    case kKeyTangentFlat:
    case kKeyTangentStep:
      return 0.0;
    case kKeyTangentClamped:
      if ((prev && prev->value == k.value) || (next && next->value == k.value)) return 0.0;
      [[fallthrough]];
    case kKeyTangentSmooth:
    default:
      if (prev && next) return slopeBetween(*prev, *next);
      if (prev) return slopeBetween(*prev, k);
      if (next) return slopeBetween(k, *next);
      return 0.0;
  }
}

}  // namespace

double evaluateKeys(const std::vector<CurveKey>& keys, double time) {
  if (keys.empty()) return 0.0;
  if (time <= keys.front().time) return keys.front().value;
  // With both ends handled here, the search below can return neither the first key nor the end, so
  // ib - 1 and ib are valid indices.
  if (time >= keys.back().time) return keys.back().value;
  // The segment [a, b) that holds `time`: b is the first key after it.
  auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                [](double t, const CurveKey& k) { return t < k.time; });
  size_t ib = static_cast<size_t>(after - keys.begin());
  size_t ia = ib - 1;
  const CurveKey& a = keys[ia];
  const CurveKey& b = keys[ib];
  if (a.outTangent == kKeyTangentStep) return a.value;
  double h = b.time - a.time;
  double s = (time - a.time) / h;
  // Slopes are per tick while s runs from 0 to 1, so each is scaled by the segment length h.
  double m0 = tangentSlope(keys, ia, false) * h;
  double m1 = tangentSlope(keys, ib, true) * h;
  double s2 = s * s;
  double s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * b.value +
         (s3 - s2) * m1;
}

void sortKeys(std::vector<CurveKey>* keys) {
  std::stable_sort(keys->begin(), keys->end(),
                   [](const CurveKey& x, const CurveKey& y) { return x.time < y.time; });
}

}  // namespace mhost
