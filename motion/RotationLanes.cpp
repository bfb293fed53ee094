#include "motion/RotationLanes.h"

#include "core/Numeric.h"

#include <algorithm>
#include <cmath>

// This file is built with -O3 -fno-math-errno -fno-trapping-math (motion/CMakeLists.txt): the loops
// below are written without branches so that the compiler runs them on vector registers, and it
// may only do so when sqrt sets no errno and a selected-away division may be carried out anyway.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define THRONG_WIDE_LANES 1
#define THRONG_WIDE_TARGET __attribute__((target("avx2,fma")))
#else
#define THRONG_WIDE_LANES 0
#endif
#define THRONG_LANE_INLINE inline __attribute__((always_inline))

namespace throng {
namespace {

// Rounds to the nearest whole number (ties to even) for |x| below 2^51: adding 1.5 x 2^52 leaves
// no fraction bits.
constexpr double kRoundingShift = 6755399441055744.0;
THRONG_LANE_INLINE double roundNearest(double x) {
  return (x + kRoundingShift) - kRoundingShift;
}

// pi/2 in three parts, the first two of 33 significant bits, so that n times either is exact for
// |n| below 2^20.
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kHalfPiHigh = 1.5707963267341256;
constexpr double kHalfPiMiddle = 6.077100506303966e-11;
constexpr double kHalfPiLow = 2.0222662487959506e-21;
// Above this the reduction by whole quarter turns loses bits; such angles take the C library.
constexpr double kReducibleAngle = 1.0e5;

// sin and cos of x for |x| up to kReducibleAngle: x less the nearest multiple n of pi/2 lies within
// [-pi/4, pi/4], where the Taylor series to the 15th and 16th power are exact to double rounding,
// and the quarter n mod 4 picks and signs them.
THRONG_LANE_INLINE void sinCos(double x, double* s, double* c) {
  const double n = roundNearest(x * kTwoOverPi);
  const double r = ((x - n * kHalfPiHigh) - n * kHalfPiMiddle) - n * kHalfPiLow;
  const double r2 = r * r;
  const double sinR =
      r + r * r2 *
              (-1.0 / 6.0 +
               r2 * (1.0 / 120.0 +
                     r2 * (-1.0 / 5040.0 +
                           r2 * (1.0 / 362880.0 +
                                 r2 * (-1.0 / 39916800.0 +
                                       r2 * (1.0 / 6227020800.0 + r2 * (-1.0 / 1307674368000.0)))))));
  const double cosR =
      1.0 + r2 * (-0.5 +
                  r2 * (1.0 / 24.0 +
                        r2 * (-1.0 / 720.0 +
                              r2 * (1.0 / 40320.0 +
                                    r2 * (-1.0 / 3628800.0 +
                                          r2 * (1.0 / 479001600.0 +
                                                r2 * (-1.0 / 87178291200.0 + r2 * (1.0 / 20922789888000.0))))))));
  // The quarter q = n - 4 x round(n / 4) lies in -2 to 2: -1 stands for 3, -2 for 2.
  const double q = n - 4.0 * roundNearest(n * 0.25);
  const bool odd = std::fabs(q) == 1.0;
  const double sinPart = odd ? cosR : sinR;
  const double cosPart = odd ? sinR : cosR;
  *s = (q < -0.5 || q > 1.5) ? -sinPart : sinPart;
  *c = (q > 0.5 || q < -1.5) ? -cosPart : cosPart;
}

// atan(z) / z as a polynomial in w = z^2 for |z| up to tan(pi/8), error below 4e-17 (a Chebyshev
// fit), evaluated by pairs to keep the chain of multiplications short.
constexpr double kTanEighthPi = 0.41421356237309503;
constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

THRONG_LANE_INLINE double atanRatio(double w) {
  const double w2 = w * w;
  const double w4 = w2 * w2;
  const double w8 = w4 * w4;
  const double p01 = -0.33333333333328438572 + w * 0.19999999998855110134;
  const double p23 = -0.1428571418097646683 + w * 0.1111110618045594522;
  const double p45 = -0.090907730748084137897 + w * 0.076899534963068577563;
  const double p67 = -0.066402339304294085887 + w * 0.056883492268090104794;
  const double p89 = -0.043480522157164624777 + w * 0.021135373157693245206;
  return (p01 + w2 * p23) + w4 * (p45 + w2 * p67) + w8 * p89;
}

// atan2(y, x) for finite arguments, signed zeros included: the smaller magnitude over the larger
// gives z in [0, 1]; above tan(pi/8) it is carried to (z - 1) / (z + 1) around pi/4.
THRONG_LANE_INLINE double arcTangent2(double y, double x) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  const bool steep = ay > ax;
  const double low = steep ? ax : ay;
  const double high = steep ? ay : ax;
  const bool past = low > kTanEighthPi * high;
  const double num = past ? low - high : low;
  const double den = past ? low + high : high;
  const double z = num / (den > 0.0 ? den : 1.0);
  const double w = z * z;
  double a = z + z * (w * atanRatio(w));
  a = past ? a + kQuarterPi : a;
  a = steep ? kHalfPi - a : a;
  a = std::copysign(1.0, x) < 0.0 ? kPi - a : a;
  return std::copysign(a, y);
}

template <typename T>
using Lane = T* __restrict;

THRONG_LANE_INLINE void quaternionLoop(const float* __restrict dx, const float* __restrict dy,
                                       const float* __restrict dz, size_t count, Lane<double> x,
                                       Lane<double> y, Lane<double> z, Lane<double> w) {
  for (size_t i = 0; i < count; ++i) {
    double sx, cx, sy, cy, sz, cz;
    sinCos(0.5 * (static_cast<double>(dx[i]) * kDegreesToRadians), &sx, &cx);
    sinCos(0.5 * (static_cast<double>(dy[i]) * kDegreesToRadians), &sy, &cy);
    sinCos(0.5 * (static_cast<double>(dz[i]) * kDegreesToRadians), &sz, &cz);
    // The product of the three axis turns (x first), as quaternionFromDegrees forms it.
    const double ax = cy * sx;
    const double ay = cx * sy;
    const double az = -(sy * sx);
    const double aw = cx * cy;
    x[i] = cz * ax - sz * ay;
    y[i] = cz * ay + sz * ax;
    z[i] = cz * az + aw * sz;
    w[i] = aw * cz - az * sz;
  }
}

THRONG_LANE_INLINE void slerpLoop(const double* __restrict px, const double* __restrict py,
                                  const double* __restrict pz, const double* __restrict pw,
                                  const double* __restrict qx, const double* __restrict qy,
                                  const double* __restrict qz, const double* __restrict qw, double t,
                                  size_t count, Lane<double> x, Lane<double> y, Lane<double> z,
                                  Lane<double> w) {
  for (size_t i = 0; i < count; ++i) {
    double cosTheta = px[i] * qx[i] + py[i] * qy[i] + pz[i] * qz[i] + pw[i] * qw[i];
    const bool flip = cosTheta < 0.0;
    cosTheta = std::min(flip ? -cosTheta : cosTheta, 1.0);
    const double tx = flip ? -qx[i] : qx[i];
    const double ty = flip ? -qy[i] : qy[i];
    const double tz = flip ? -qz[i] : qz[i];
    const double tw = flip ? -qw[i] : qw[i];
    const double sinTheta = std::sqrt((1.0 - cosTheta) * (1.0 + cosTheta));
    const double theta = arcTangent2(sinTheta, cosTheta);
    double sa, ca, sb, cb;
    sinCos(theta - t * theta, &sa, &ca);
    sinCos(t * theta, &sb, &cb);
    // Nearly equal rotations: the straight blend, normalised (none at all: no rotation).
    const bool straight = sinTheta < 1.0e-9;
    const double inverse = 1.0 / (straight ? 1.0 : sinTheta);
    const double a = sa * inverse;
    const double b = sb * inverse;
    const double u = 1.0 - t;
    const double lx = u * px[i] + t * tx;
    const double ly = u * py[i] + t * ty;
    const double lz = u * pz[i] + t * tz;
    const double lw = u * pw[i] + t * tw;
    const double length = std::sqrt(lx * lx + ly * ly + lz * lz + lw * lw);
    const bool none = length == 0.0;
    const double scale = 1.0 / (none ? 1.0 : length);
    x[i] = straight ? (none ? 0.0 : lx * scale) : a * px[i] + b * tx;
    y[i] = straight ? (none ? 0.0 : ly * scale) : a * py[i] + b * ty;
    z[i] = straight ? (none ? 0.0 : lz * scale) : a * pz[i] + b * tz;
    w[i] = straight ? (none ? 1.0 : lw * scale) : a * pw[i] + b * tw;
  }
}

THRONG_LANE_INLINE void degreesLoop(const double* __restrict qx, const double* __restrict qy,
                                    const double* __restrict qz, const double* __restrict qw, size_t count,
                                    Lane<float> dx, Lane<float> dy, Lane<float> dz) {
  for (size_t i = 0; i < count; ++i) {
    // The rotation matrix (row vectors) of the quaternion, then its xyz angles.
    const double n = qx[i] * qx[i] + qy[i] * qy[i] + qz[i] * qz[i] + qw[i] * qw[i];
    const double s = n != 0.0 ? 2.0 / (n != 0.0 ? n : 1.0) : 0.0;
    const double xx = qx[i] * qx[i] * s, yy = qy[i] * qy[i] * s, zz = qz[i] * qz[i] * s;
    const double xy = qx[i] * qy[i] * s, xz = qx[i] * qz[i] * s, yz = qy[i] * qz[i] * s;
    const double wx = qw[i] * qx[i] * s, wy = qw[i] * qy[i] * s, wz = qw[i] * qz[i] * s;
    const double m00 = 1.0 - (yy + zz);
    const double m01 = xy + wz;
    const double m02 = xz - wy;
    const double m10 = xy - wz;
    const double m11 = 1.0 - (xx + zz);
    const double m12 = yz + wx;
    const double m20 = xz + wy;
    const double m21 = yz - wx;
    const double m22 = 1.0 - (xx + yy);
    const double cosMiddle = std::sqrt(m00 * m00 + m01 * m01);
    const double middle = arcTangent2(-m02, cosMiddle);
    // At gimbal lock the first angle is 0 and the last takes the whole turn.
    const bool locked = !(cosMiddle > 1.0e-12);
    const double r = std::sqrt(m12 * m12 + m22 * m22);
    const double inverse = 1.0 / (r > 0.0 ? r : 1.0);
    const double first = locked ? 0.0 : arcTangent2(m12, m22);
    const double s1 = locked ? 0.0 : m12 * inverse;
    const double c1 = locked ? 1.0 : m22 * inverse;
    const double last = arcTangent2(s1 * m20 - c1 * m10, c1 * m11 - s1 * m21);
    dx[i] = static_cast<float>((first + 0.0) * kRadiansToDegrees);
    dy[i] = static_cast<float>((middle + 0.0) * kRadiansToDegrees);
    dz[i] = static_cast<float>((last + 0.0) * kRadiansToDegrees);
  }
}

// Each loop built twice: for every x86-64 processor, and with AVX2 and FMA for those that have them.
void quaternionsNarrow(const DegreeLanes& d, size_t count, QuaternionLanes* q) {
  quaternionLoop(d.x.data(), d.y.data(), d.z.data(), count, q->x.data(), q->y.data(), q->z.data(), q->w.data());
}
void slerpNarrow(const QuaternionLanes& p, const QuaternionLanes& q, double t, size_t count, QuaternionLanes* o) {
  slerpLoop(p.x.data(), p.y.data(), p.z.data(), p.w.data(), q.x.data(), q.y.data(), q.z.data(), q.w.data(), t,
            count, o->x.data(), o->y.data(), o->z.data(), o->w.data());
}
void degreesNarrow(const QuaternionLanes& q, size_t count, DegreeLanes* d) {
  degreesLoop(q.x.data(), q.y.data(), q.z.data(), q.w.data(), count, d->x.data(), d->y.data(), d->z.data());
}

#if THRONG_WIDE_LANES
THRONG_WIDE_TARGET void quaternionsWide(const DegreeLanes& d, size_t count, QuaternionLanes* q) {
  quaternionLoop(d.x.data(), d.y.data(), d.z.data(), count, q->x.data(), q->y.data(), q->z.data(), q->w.data());
}
THRONG_WIDE_TARGET void slerpWide(const QuaternionLanes& p, const QuaternionLanes& q, double t, size_t count,
                                  QuaternionLanes* o) {
  slerpLoop(p.x.data(), p.y.data(), p.z.data(), p.w.data(), q.x.data(), q.y.data(), q.z.data(), q.w.data(), t,
            count, o->x.data(), o->y.data(), o->z.data(), o->w.data());
}
THRONG_WIDE_TARGET void degreesWide(const QuaternionLanes& q, size_t count, DegreeLanes* d) {
  degreesLoop(q.x.data(), q.y.data(), q.z.data(), q.w.data(), count, d->x.data(), d->y.data(), d->z.data());
}
#endif

bool reducible(double radians) {
  return std::fabs(radians) <= kReducibleAngle;  // false for infinities and NaN as well
}

bool preferNarrow = false;

}  // namespace

void QuaternionLanes::reserveLanes(size_t count) {
  if (x.size() >= count) return;
  x.resize(count);
  y.resize(count);
  z.resize(count);
  w.resize(count);
}

void DegreeLanes::reserveLanes(size_t count) {
  if (x.size() >= count) return;
  x.resize(count);
  y.resize(count);
  z.resize(count);
}

bool wideRotationLanes() {
#if THRONG_WIDE_LANES
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return wide && !preferNarrow;
#else
  return false;
#endif
}

void preferNarrowRotationLanes(bool narrow) {
  preferNarrow = narrow;
}

void quaternionsFromDegrees(const DegreeLanes& degrees, size_t count, QuaternionLanes* out) {
#if THRONG_WIDE_LANES
  if (wideRotationLanes())
    quaternionsWide(degrees, count, out);
  else
#endif
    quaternionsNarrow(degrees, count, out);
  // Angles too large for the quarter-turn reduction (or not numbers) go through the C library.
  for (size_t i = 0; i < count; ++i) {
    const float d[3] = {degrees.x[i], degrees.y[i], degrees.z[i]};
    if (!reducible(d[0] * kDegreesToRadians) || !reducible(d[1] * kDegreesToRadians) ||
        !reducible(d[2] * kDegreesToRadians))
      out->set(i, quaternionFromDegrees(d));
  }
}

void slerpQuaternions(const QuaternionLanes& from, const QuaternionLanes& to, double t, size_t count,
                      QuaternionLanes* out) {
  // The arc is at most pi/2: the turned angles stay reducible unless t is far outside [0, 1].
  if (!reducible(2.0 * t)) {
    for (size_t i = 0; i < count; ++i) out->set(i, slerpQuaternion(from.at(i), to.at(i), t));
    return;
  }
#if THRONG_WIDE_LANES
  if (wideRotationLanes()) {
    slerpWide(from, to, t, count, out);
    return;
  }
#endif
  slerpNarrow(from, to, t, count, out);
}

void degreesFromQuaternions(const QuaternionLanes& rotations, size_t count, DegreeLanes* out) {
#if THRONG_WIDE_LANES
  if (wideRotationLanes()) {
    degreesWide(rotations, count, out);
    return;
  }
#endif
  degreesNarrow(rotations, count, out);
}

}  // namespace throng
