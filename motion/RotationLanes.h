#pragma once
/// The rotation arithmetic of PoseBlend.h over many bones at once: xyz angles in degrees (x 0.01745)
/// into the host's quaternions, slerp with no extra spin, and quaternions back into xyz angles
/// (x 57.2958), each over arrays with one element per bone ("lanes").
///
/// The same steps as quaternionFromDegrees, slerpQuaternion and degreesFromQuaternion, with the
/// sines and arc tangents taken from polynomials instead of the C library, so that the compiler
/// can work on several lanes at a time (eight with AVX-512, four with AVX2 and FMA, two otherwise).
/// The polynomials are accurate to a few units in the last place of a double, so the angles
/// agree with the one-bone functions up to the rounding of the float degrees. Host-free.

#include "motion/PoseBlend.h"

#include <cstddef>
#include <vector>

namespace throng {

/// Quaternions (x, y, z, w in the host's convention, as PoseQuaternion), one array per component.
struct QuaternionLanes {
  std::vector<double> x, y, z, w;

  /// Makes room for `count` lanes (never shrinks, so a reused set allocates only while it grows).
  void reserveLanes(size_t count);
  void set(size_t lane, const PoseQuaternion& q) {
    x[lane] = q.x;
    y[lane] = q.y;
    z[lane] = q.z;
    w[lane] = q.w;
  }
  PoseQuaternion at(size_t lane) const { return PoseQuaternion{x[lane], y[lane], z[lane], w[lane]}; }
};

/// xyz angles in degrees, one array per axis. The lanes keep doubles so that the loops over them
/// are all in double precision (and run four lanes to a vector register); set and get go through
/// float, as the bones keep their angles.
struct DegreeLanes {
  std::vector<double> x, y, z;

  void reserveLanes(size_t count);
  void set(size_t lane, const float degrees[3]) {
    x[lane] = degrees[0];
    y[lane] = degrees[1];
    z[lane] = degrees[2];
  }
  void get(size_t lane, float degrees[3]) const {
    degrees[0] = static_cast<float>(x[lane]);
    degrees[1] = static_cast<float>(y[lane]);
    degrees[2] = static_cast<float>(z[lane]);
  }
};

/// quaternionFromDegrees of lanes 0 to count - 1. Both sets must hold `count` lanes.
void quaternionsFromDegrees(const DegreeLanes& degrees, size_t count, QuaternionLanes* out);

/// slerpQuaternion(from, to, t) of lanes 0 to count - 1, one t for all; `out` must be neither input.
void slerpQuaternions(const QuaternionLanes& from, const QuaternionLanes& to, double t, size_t count,
                      QuaternionLanes* out);

/// degreesFromQuaternion of lanes 0 to count - 1.
void degreesFromQuaternions(const QuaternionLanes& rotations, size_t count, DegreeLanes* out);

/// degreesFromQuaternion(slerpQuaternion(from, to, t)) of each lane, in one pass.
void slerpToDegrees(const QuaternionLanes& from, const QuaternionLanes& to, double t, size_t count,
                    DegreeLanes* out);

/// Each lane's rotation turned by t towards its target, as an added pose turns a bone:
/// degreesFromQuaternion(slerpQuaternion(quaternionFromDegrees(rotation), target, t)), in place.
void turnDegreesTowards(DegreeLanes* rotations, const QuaternionLanes& targets, double t, size_t count);
/// The same with the targets given in degrees (each taken as quaternionFromDegrees).
void turnDegreesTowards(DegreeLanes* rotations, const DegreeLanes& targets, double t, size_t count);

/// How many lanes run at a time: 8 on processors with AVX-512 (F, DQ, VL) and FMA, 4 with AVX2 and
/// FMA, 2 otherwise; at most the limit of limitRotationLanes.
int rotationLaneWidth();
/// Runs the lanes at most `width` (2 or 4) at a time, or as wide as the processor allows (0): for
/// tests and benchmarks of the narrower variants. Not thread-safe.
void limitRotationLanes(int width);

}  // namespace throng
