#include "motion/RotationLanes.h"

#include "core/Numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// This file is built with -O3 -fno-math-errno -fno-trapping-math -ffp-contract=fast
// (motion/CMakeLists.txt): the loops below are written without branches so that the compiler runs
// them on vector registers, and it may only do so when sqrt sets no errno and a selected-away
// division may be carried out anyway; the polynomials take fused multiply-adds where there are any.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define THRONG_WIDE_LANES 1
#define THRONG_WIDE_TARGET __attribute__((target("avx2,fma")))
#define THRONG_WIDEST_TARGET \
  __attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma,prefer-vector-width=512")))
#else
#define THRONG_WIDE_LANES 0
#endif
#define THRONG_LANE_INLINE inline __attribute__((always_inline))

namespace throng {
namespace {

// Adding 1.5 x 2^52 to a value below 2^51 in magnitude rounds it to a whole number (ties to even)
// and leaves that number's low bits at the bottom of the sum.
constexpr double kRoundingShift = 6755399441055744.0;

// pi/2 in three parts, the first two of 33 significant bits, so that n times either is exact for
// |n| below 2^20.
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kHalfPiHigh = 1.5707963267341256;
constexpr double kHalfPiMiddle = 6.077100506303966e-11;
constexpr double kHalfPiLow = 2.0222662487959506e-21;
// Above this the reduction by whole quarter turns loses bits; such angles take the C library.
constexpr double kReducibleAngle = 1.0e5;

// sin and cos of x for |x| up to kReducibleAngle: x less the nearest multiple n of pi/2 lies within
// [-pi/4, pi/4], where polynomials in r^2 (Chebyshev fits, errors below 2e-16) give them, and the
// quarter n mod 4 picks and signs them. n mod 4 is read from the low bits of the shifted sum that
// rounded x x 2/pi (the shift leaves n's two's complement there).
THRONG_LANE_INLINE void sinCos(double x, double* s, double* c) {
  const double shifted = x * kTwoOverPi + kRoundingShift;
  const double n = shifted - kRoundingShift;
  const double r = ((x - n * kHalfPiHigh) - n * kHalfPiMiddle) - n * kHalfPiLow;
  const double w = r * r;
  const double sinR =
      r + r * (w * (-0.16666666666666664624 +
                    w * (0.0083333333333309484855 +
                         w * (-0.00019841269836758574323 +
                              w * (2.7557316102552440119e-6 +
                                   w * (-2.5051131845003624417e-8 + w * 1.5918129294866608667e-10))))));
  const double cosR =
      1.0 + w * (-0.49999999999999969381 +
                 w * (0.041666666666630926251 +
                      w * (-0.001388888888212795134 +
                           w * (0.000024801582623351951455 +
                                w * (-2.7555855511929505075e-7 + w * 2.0665504870122738664e-9)))));
  std::uint64_t quarter;
  std::memcpy(&quarter, &shifted, sizeof quarter);
  const bool odd = (quarter & 1u) != 0;
  const std::uint64_t sinSign = (quarter & 2u) << 62;
  const std::uint64_t cosSign = ((quarter + 1u) & 2u) << 62;
  const double sinPart = odd ? cosR : sinR;
  const double cosPart = odd ? sinR : cosR;
  std::uint64_t bits;
  std::memcpy(&bits, &sinPart, sizeof bits);
  bits ^= sinSign;
  std::memcpy(s, &bits, sizeof bits);
  std::memcpy(&bits, &cosPart, sizeof bits);
  bits ^= cosSign;
  std::memcpy(c, &bits, sizeof bits);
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

// atan2(y, x) for finite arguments, signed zeros included, in two halves so that several can share
// one division: the smaller magnitude over the larger gives z in [0, 1]; above tan(pi/8) it is
// carried to (z - 1) / (z + 1) around pi/4. `num` / `den` is z (den is never 0).
struct ArcRatio {
  double y, x;
  double num, den;
  bool steep, past;
};

THRONG_LANE_INLINE ArcRatio arcRatio(double y, double x) {
  ArcRatio r;
  r.y = y;
  r.x = x;
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  r.steep = ay > ax;
  const double low = r.steep ? ax : ay;
  const double high = r.steep ? ay : ax;
  r.past = low > kTanEighthPi * high;
  r.num = r.past ? low - high : low;
  const double den = r.past ? low + high : high;
  r.den = den > 0.0 ? den : 1.0;
  return r;
}

// The angle of `r` once z = num / den is known.
THRONG_LANE_INLINE double arcAngle(const ArcRatio& r, double z) {
  const double w = z * z;
  double a = z + z * (w * atanRatio(w));
  a = r.past ? a + kQuarterPi : a;
  a = r.steep ? kHalfPi - a : a;
  a = std::copysign(1.0, r.x) < 0.0 ? kPi - a : a;
  return std::copysign(a, r.y);
}

THRONG_LANE_INLINE double arcTangent2(double y, double x) {
  const ArcRatio r = arcRatio(y, x);
  return arcAngle(r, r.num / r.den);
}

struct Quaternion {
  double x, y, z, w;
};

// quaternionFromDegrees: the product of the three axis turns, x first, as that function forms it.
THRONG_LANE_INLINE Quaternion quaternionOfDegrees(double dx, double dy, double dz) {
  double sx, cx, sy, cy, sz, cz;
  sinCos(0.5 * (dx * kDegreesToRadians), &sx, &cx);
  sinCos(0.5 * (dy * kDegreesToRadians), &sy, &cy);
  sinCos(0.5 * (dz * kDegreesToRadians), &sz, &cz);
  const double ax = cy * sx;
  const double ay = cx * sy;
  const double az = -(sy * sx);
  const double aw = cx * cy;
  return Quaternion{cz * ax - sz * ay, cz * ay + sz * ax, cz * az + aw * sz, aw * cz - az * sz};
}

// The slerp from p to q by t, scaled by the sine of the arc between them (by 1 where the straight
// blend takes over): the direction of slerpQuaternion's answer without its division.
struct Arc {
  Quaternion turned;
  double sinTheta;  // below 1e-9: the straight blend
  double length;    // the straight blend's
};

THRONG_LANE_INLINE Arc slerpArc(const Quaternion& p, const Quaternion& q, double t) {
  double cosTheta = p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w;
  const bool flip = cosTheta < 0.0;
  cosTheta = std::min(flip ? -cosTheta : cosTheta, 1.0);
  const Quaternion to{flip ? -q.x : q.x, flip ? -q.y : q.y, flip ? -q.z : q.z, flip ? -q.w : q.w};
  const double sinTheta = std::sqrt((1.0 - cosTheta) * (1.0 + cosTheta));
  const double theta = arcTangent2(sinTheta, cosTheta);
  double sa, ca, sb, cb;
  sinCos(theta - t * theta, &sa, &ca);
  sinCos(t * theta, &sb, &cb);
  const bool straight = sinTheta < 1.0e-9;
  const double a = straight ? 1.0 - t : sa;
  const double b = straight ? t : sb;
  const double x = a * p.x + b * to.x;
  const double y = a * p.y + b * to.y;
  const double z = a * p.z + b * to.z;
  const double w = a * p.w + b * to.w;
  Arc arc;
  arc.turned = Quaternion{x, y, z, w};
  arc.sinTheta = sinTheta;
  arc.length = straight ? std::sqrt(x * x + y * y + z * z + w * w) : 0.0;
  return arc;
}

// slerpQuaternion: the arc divided by its sine, or the straight blend normalised (none at all: no
// rotation).
THRONG_LANE_INLINE Quaternion slerpUnit(const Quaternion& p, const Quaternion& q, double t) {
  const Arc arc = slerpArc(p, q, t);
  const bool straight = arc.sinTheta < 1.0e-9;
  const bool none = straight && arc.length == 0.0;
  const double scale = 1.0 / (straight ? (none ? 1.0 : arc.length) : arc.sinTheta);
  return Quaternion{none ? 0.0 : arc.turned.x * scale, none ? 0.0 : arc.turned.y * scale,
                    none ? 0.0 : arc.turned.z * scale, none ? 1.0 : arc.turned.w * scale};
}

// degreesFromQuaternion of q at any length, before its rounding to float: the rotation matrix times
// the squared length (so no division is needed to normalise), its xyz angles from three arc
// tangents sharing one division. The middle angle lies in [-90, 90]; at gimbal lock the first is 0
// and the last takes the turn.
THRONG_LANE_INLINE void degreesOf(const Quaternion& q, double* dx, double* dy, double* dz) {
  const double n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  const double xx = 2.0 * q.x * q.x, yy = 2.0 * q.y * q.y, zz = 2.0 * q.z * q.z;
  const double xy = 2.0 * q.x * q.y, xz = 2.0 * q.x * q.z, yz = 2.0 * q.y * q.z;
  const double wx = 2.0 * q.w * q.x, wy = 2.0 * q.w * q.y, wz = 2.0 * q.w * q.z;
  const double m00 = n - (yy + zz);
  const double m01 = xy + wz;
  const double m02 = xz - wy;
  const double m10 = xy - wz;
  const double m11 = n - (xx + zz);
  const double m12 = yz + wx;
  const double m20 = xz + wy;
  const double m21 = yz - wx;
  const double m22 = n - (xx + yy);
  const double cosMiddle = std::sqrt(m00 * m00 + m01 * m01);
  const bool locked = !(cosMiddle > 1.0e-12 * n);
  // Away from the lock the last angle's sine and cosine are those of the reference over (m12, m22)'s
  // length, which the arc tangent does not need.
  const ArcRatio middle = arcRatio(-m02, cosMiddle);
  const ArcRatio first = arcRatio(m12, m22);
  const ArcRatio last = arcRatio(locked ? -m10 : m12 * m20 - m22 * m10, locked ? m11 : m22 * m11 - m12 * m21);
  const double inverse = 1.0 / (middle.den * first.den * last.den);
  const double middleAngle = arcAngle(middle, middle.num * (first.den * last.den) * inverse);
  const double firstAngle = locked ? 0.0 : arcAngle(first, first.num * (middle.den * last.den) * inverse);
  const double lastAngle = arcAngle(last, last.num * (middle.den * first.den) * inverse);
  *dx = (firstAngle + 0.0) * kRadiansToDegrees;
  *dy = (middleAngle + 0.0) * kRadiansToDegrees;
  *dz = (lastAngle + 0.0) * kRadiansToDegrees;
}

// The loops. Each is built twice below: for every x86-64 processor, and with AVX2 and FMA.
template <typename T>
using Lane = T* __restrict;

// The lanes' arrays never overlap (an output set is never an input set); the compiler is told so
// (restrict on local pointers is not enough for it when a loop reads many arrays).
#if defined(__clang__)
#define THRONG_INDEPENDENT_LANES _Pragma("clang loop vectorize(assume_safety)")
#elif defined(__GNUC__)
#define THRONG_INDEPENDENT_LANES _Pragma("GCC ivdep")
#else
#define THRONG_INDEPENDENT_LANES
#endif

// The lanes' arrays as plain pointers, taken before each loop.
#define THRONG_QUATERNION_IN(name, lanes)              \
  const double* __restrict name##X = (lanes).x.data(); \
  const double* __restrict name##Y = (lanes).y.data(); \
  const double* __restrict name##Z = (lanes).z.data(); \
  const double* __restrict name##W = (lanes).w.data()
#define THRONG_QUATERNION_AT(name, i)              \
  Quaternion {                                     \
    name##X[i], name##Y[i], name##Z[i], name##W[i] \
  }
#define THRONG_QUATERNION_OUT(name, lanes)  \
  Lane<double> name##X = (lanes)->x.data(); \
  Lane<double> name##Y = (lanes)->y.data(); \
  Lane<double> name##Z = (lanes)->z.data(); \
  Lane<double> name##W = (lanes)->w.data()
#define THRONG_QUATERNION_SET(name, i, q) \
  name##X[i] = (q).x;                     \
  name##Y[i] = (q).y;                     \
  name##Z[i] = (q).z;                     \
  name##W[i] = (q).w
#define THRONG_DEGREES_IN(name, lanes)                 \
  const double* __restrict name##X = (lanes).x.data(); \
  const double* __restrict name##Y = (lanes).y.data(); \
  const double* __restrict name##Z = (lanes).z.data()
#define THRONG_DEGREES_OUT(name, lanes)     \
  Lane<double> name##X = (lanes)->x.data(); \
  Lane<double> name##Y = (lanes)->y.data(); \
  Lane<double> name##Z = (lanes)->z.data()

THRONG_LANE_INLINE void quaternionLoop(const DegreeLanes& in, size_t count, QuaternionLanes* out) {
  THRONG_DEGREES_IN(d, in);
  THRONG_QUATERNION_OUT(q, out);
  THRONG_INDEPENDENT_LANES
  for (size_t i = 0; i < count; ++i) {
    const Quaternion turned = quaternionOfDegrees(dX[i], dY[i], dZ[i]);
    THRONG_QUATERNION_SET(q, i, turned);
  }
}

THRONG_LANE_INLINE void slerpLoop(const QuaternionLanes& from, const QuaternionLanes& to, double t,
                                  size_t count, QuaternionLanes* out) {
  THRONG_QUATERNION_IN(p, from);
  THRONG_QUATERNION_IN(q, to);
  THRONG_QUATERNION_OUT(r, out);
  THRONG_INDEPENDENT_LANES
  for (size_t i = 0; i < count; ++i) {
    const Quaternion turned = slerpUnit(THRONG_QUATERNION_AT(p, i), THRONG_QUATERNION_AT(q, i), t);
    THRONG_QUATERNION_SET(r, i, turned);
  }
}

THRONG_LANE_INLINE void degreesLoop(const QuaternionLanes& in, size_t count, DegreeLanes* out) {
  THRONG_QUATERNION_IN(q, in);
  THRONG_DEGREES_OUT(d, out);
  THRONG_INDEPENDENT_LANES
  for (size_t i = 0; i < count; ++i) degreesOf(THRONG_QUATERNION_AT(q, i), &dX[i], &dY[i], &dZ[i]);
}

THRONG_LANE_INLINE void slerpDegreesLoop(const QuaternionLanes& from, const QuaternionLanes& to, double t,
                                         size_t count, DegreeLanes* out) {
  THRONG_QUATERNION_IN(p, from);
  THRONG_QUATERNION_IN(q, to);
  THRONG_DEGREES_OUT(d, out);
  THRONG_INDEPENDENT_LANES
  for (size_t i = 0; i < count; ++i)
    degreesOf(slerpArc(THRONG_QUATERNION_AT(p, i), THRONG_QUATERNION_AT(q, i), t).turned, &dX[i], &dY[i],
              &dZ[i]);
}

THRONG_LANE_INLINE void turnTowardsQuaternionsLoop(DegreeLanes* rotations, const QuaternionLanes& to,
                                                   double t, size_t count) {
  THRONG_DEGREES_OUT(d, rotations);
  THRONG_QUATERNION_IN(q, to);
  THRONG_INDEPENDENT_LANES
  for (size_t i = 0; i < count; ++i) {
    const Quaternion from = quaternionOfDegrees(dX[i], dY[i], dZ[i]);
    degreesOf(slerpArc(from, THRONG_QUATERNION_AT(q, i), t).turned, &dX[i], &dY[i], &dZ[i]);
  }
}

THRONG_LANE_INLINE void turnTowardsDegreesLoop(DegreeLanes* rotations, const DegreeLanes& to, double t,
                                               size_t count) {
  THRONG_DEGREES_OUT(d, rotations);
  THRONG_DEGREES_IN(target, to);
  THRONG_INDEPENDENT_LANES
  for (size_t i = 0; i < count; ++i) {
    const Quaternion from = quaternionOfDegrees(dX[i], dY[i], dZ[i]);
    const Quaternion towards = quaternionOfDegrees(targetX[i], targetY[i], targetZ[i]);
    degreesOf(slerpArc(from, towards, t).turned, &dX[i], &dY[i], &dZ[i]);
  }
}

#define THRONG_LANE_ENTRY(name, loop, params, args) \
  void name##Narrow params {                        \
    loop args;                                      \
  }                                                 \
  THRONG_WIDE_ENTRY(name, loop, params, args)
#if THRONG_WIDE_LANES
#define THRONG_WIDE_ENTRY(name, loop, params, args) \
  THRONG_WIDE_TARGET void name##Wide params {       \
    loop args;                                      \
  }                                                 \
  THRONG_WIDEST_TARGET void name##Widest params {   \
    loop args;                                      \
  }
#else
#define THRONG_WIDE_ENTRY(name, loop, params, args)
#endif

THRONG_LANE_ENTRY(quaternions, quaternionLoop, (const DegreeLanes& d, size_t n, QuaternionLanes* q),
                  (d, n, q))
THRONG_LANE_ENTRY(slerp, slerpLoop,
                  (const QuaternionLanes& p, const QuaternionLanes& q, double t, size_t n,
                   QuaternionLanes* o),
                  (p, q, t, n, o))
THRONG_LANE_ENTRY(degrees, degreesLoop, (const QuaternionLanes& q, size_t n, DegreeLanes* d), (q, n, d))
THRONG_LANE_ENTRY(slerpDegrees, slerpDegreesLoop,
                  (const QuaternionLanes& p, const QuaternionLanes& q, double t, size_t n, DegreeLanes* d),
                  (p, q, t, n, d))
THRONG_LANE_ENTRY(turnQuaternions, turnTowardsQuaternionsLoop,
                  (DegreeLanes * r, const QuaternionLanes& q, double t, size_t n), (r, q, t, n))
THRONG_LANE_ENTRY(turnDegrees, turnTowardsDegreesLoop,
                  (DegreeLanes * r, const DegreeLanes& d, double t, size_t n), (r, d, t, n))

#if THRONG_WIDE_LANES
#define THRONG_RUN_LANES(name, args) \
  switch (rotationLaneWidth()) {     \
    case 8:                          \
      name##Widest args;             \
      break;                         \
    case 4:                          \
      name##Wide args;               \
      break;                         \
    default:                         \
      name##Narrow args;             \
  }
#else
#define THRONG_RUN_LANES(name, args) name##Narrow args
#endif

bool reducible(double radians) {
  return std::fabs(radians) <= kReducibleAngle;  // false for infinities and NaN as well
}

bool reducibleLane(const DegreeLanes& degrees, size_t i) {
  return reducible(degrees.x[i] * kDegreesToRadians) && reducible(degrees.y[i] * kDegreesToRadians) &&
         reducible(degrees.z[i] * kDegreesToRadians);
}

bool allReducible(const DegreeLanes& degrees, size_t count) {
  bool all = true;
  for (size_t i = 0; i < count; ++i) all = all && reducibleLane(degrees, i);
  return all;
}

// A slerp turns by angles of t times an arc of at most pi/2 (and 1 - t times it).
bool reducibleFraction(double t) {
  return reducible(2.0 * t);
}

int laneLimit = 0;  // 0: as wide as the processor allows

// The widest the processor allows: 8 with AVX-512 (F, DQ, VL), 4 with AVX2 and FMA, else 2.
int processorLaneWidth() {
#if THRONG_WIDE_LANES
  static const int width = [] {
    __builtin_cpu_init();  // the plug-in may ask before the run time's own constructors have run
    const bool fma = __builtin_cpu_supports("fma");
    if (fma && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl"))
      return 8;
    return fma && __builtin_cpu_supports("avx2") ? 4 : 2;
  }();
  return width;
#else
  return 2;
#endif
}

// Rounds the lanes' angles to float, as degreesFromQuaternion answers them: a pass apart, so that
// the loops before it hold no float and take four lanes to a vector register, not eight.
void roundToFloat(DegreeLanes* degrees, size_t count) {
  double* __restrict x = degrees->x.data();
  double* __restrict y = degrees->y.data();
  double* __restrict z = degrees->z.data();
  for (size_t i = 0; i < count; ++i) {
    x[i] = static_cast<float>(x[i]);
    y[i] = static_cast<float>(y[i]);
    z[i] = static_cast<float>(z[i]);
  }
}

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

int rotationLaneWidth() {
  const int width = processorLaneWidth();
  return laneLimit >= 2 && laneLimit < width ? (laneLimit >= 4 ? 4 : 2) : width;
}

void limitRotationLanes(int width) {
  laneLimit = width;
}

void quaternionsFromDegrees(const DegreeLanes& degrees, size_t count, QuaternionLanes* out) {
  THRONG_RUN_LANES(quaternions, (degrees, count, out));
  // Angles too large for the quarter-turn reduction (or not numbers) go through the C library.
  for (size_t i = 0; i < count; ++i) {
    if (!reducibleLane(degrees, i)) {
      float d[3];
      degrees.get(i, d);
      out->set(i, quaternionFromDegrees(d));
    }
  }
}

void slerpQuaternions(const QuaternionLanes& from, const QuaternionLanes& to, double t, size_t count,
                      QuaternionLanes* out) {
  if (reducibleFraction(t)) {
    THRONG_RUN_LANES(slerp, (from, to, t, count, out));
    return;
  }
  for (size_t i = 0; i < count; ++i) out->set(i, slerpQuaternion(from.at(i), to.at(i), t));
}

void degreesFromQuaternions(const QuaternionLanes& rotations, size_t count, DegreeLanes* out) {
  THRONG_RUN_LANES(degrees, (rotations, count, out));
  roundToFloat(out, count);
}

void slerpToDegrees(const QuaternionLanes& from, const QuaternionLanes& to, double t, size_t count,
                    DegreeLanes* out) {
  if (reducibleFraction(t)) {
    THRONG_RUN_LANES(slerpDegrees, (from, to, t, count, out));
    roundToFloat(out, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    float d[3];
    degreesFromQuaternion(slerpQuaternion(from.at(i), to.at(i), t), d);
    out->set(i, d);
  }
}

void turnDegreesTowards(DegreeLanes* rotations, const QuaternionLanes& targets, double t, size_t count) {
  if (reducibleFraction(t) && allReducible(*rotations, count)) {
    THRONG_RUN_LANES(turnQuaternions, (rotations, targets, t, count));
    roundToFloat(rotations, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    float d[3];
    rotations->get(i, d);
    degreesFromQuaternion(slerpQuaternion(quaternionFromDegrees(d), targets.at(i), t), d);
    rotations->set(i, d);
  }
}

void turnDegreesTowards(DegreeLanes* rotations, const DegreeLanes& targets, double t, size_t count) {
  if (reducibleFraction(t) && allReducible(*rotations, count) && allReducible(targets, count)) {
    THRONG_RUN_LANES(turnDegrees, (rotations, targets, t, count));
    roundToFloat(rotations, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    float d[3];
    float target[3];
    rotations->get(i, d);
    targets.get(i, target);
    degreesFromQuaternion(slerpQuaternion(quaternionFromDegrees(d), quaternionFromDegrees(target), t), d);
    rotations->set(i, d);
  }
}

}  // namespace throng
