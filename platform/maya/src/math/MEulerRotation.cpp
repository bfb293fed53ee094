#include <maya/MEulerRotation.h>

#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include "RotationMath.h"

#include <array>
#include <cassert>
#include <cmath>
#include <ostream>

using mhost::math::kPi;
using mhost::math::Mat3;

const MEulerRotation MEulerRotation::identity;

namespace {

// Moves `angle` by whole turns to lie within pi of `target`.
double cutTowards(double angle, double target) {
  return target + std::remainder(angle - target, 2.0 * kPi);
}

double distanceSquared(const MEulerRotation& a, const MEulerRotation& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

}  // namespace

MEulerRotation::MEulerRotation(const MVector& angles, RotationOrder ord)
    : x(angles.x), y(angles.y), z(angles.z), order(ord) {}

MEulerRotation& MEulerRotation::operator=(const MMatrix& matrix) {
  return *this = decompose(matrix, order);
}

MEulerRotation& MEulerRotation::operator=(const MQuaternion& rotation) {
  return *this = decompose(rotation.asMatrix(), order);
}

MEulerRotation& MEulerRotation::setValue(const MVector& angles, RotationOrder ord) {
  return setValue(angles.x, angles.y, angles.z, ord);
}

MEulerRotation& MEulerRotation::setValue(double xx, double yy, double zz, RotationOrder ord) {
  x = xx;
  y = yy;
  z = zz;
  order = ord;
  return *this;
}

double MEulerRotation::operator[](unsigned int i) const {
  assert(i < 3 && "MEulerRotation index out of range");
  return i == 0 ? x : (i == 1 ? y : z);
}

MMatrix MEulerRotation::asMatrix() const {
  return mhost::math::toMatrix(mhost::math::eulerToMatrix(x, y, z, static_cast<int>(order)));
}

namespace {

// Product of the three axis rotations in the sequence of order `o`: exact, no matrix round trip.
MQuaternion eulerAxisProduct(const double (&angles)[3], int o) {
  static constexpr int kAxes[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
  MQuaternion result;
  for (int k = 0; k < 3; ++k) {
    const int axis = kAxes[o][k];
    MQuaternion step;
    if (axis == 0) step.setToXAxis(angles[0]);
    if (axis == 1) step.setToYAxis(angles[1]);
    if (axis == 2) step.setToZAxis(angles[2]);
    result = result * step;
  }
  return result;
}

bool isPlusZeroAngle(double v) {
  return v == 0.0 && !std::signbit(v);
}

}  // namespace

MQuaternion MEulerRotation::asQuaternion() const {
  const int o = (order >= kXYZ && order <= kZYX) ? static_cast<int>(order) : 0;
  // No turn at all, as nearly every transform's rotate axis: the same product, worked out once per
  // order instead of six sines and cosines a read.
  if (isPlusZeroAngle(x) && isPlusZeroAngle(y) && isPlusZeroAngle(z)) {
    static const std::array<MQuaternion, 6> kNoTurn = [] {
      std::array<MQuaternion, 6> made;
      for (int k = 0; k < 6; ++k) made[static_cast<size_t>(k)] = eulerAxisProduct({0.0, 0.0, 0.0}, k);
      return made;
    }();
    return kNoTurn[static_cast<size_t>(o)];
  }
  return eulerAxisProduct({x, y, z}, o);
}

MVector MEulerRotation::asVector() const {
  return MVector(x, y, z);
}

MEulerRotation MEulerRotation::operator+(const MEulerRotation& other) const {
  const MEulerRotation o = other.order == order ? other : other.reorder(order);
  return MEulerRotation(x + o.x, y + o.y, z + o.z, order);
}

MEulerRotation& MEulerRotation::operator+=(const MEulerRotation& other) {
  return *this = *this + other;
}

MEulerRotation MEulerRotation::operator-(const MEulerRotation& other) const {
  const MEulerRotation o = other.order == order ? other : other.reorder(order);
  return MEulerRotation(x - o.x, y - o.y, z - o.z, order);
}

MEulerRotation& MEulerRotation::operator-=(const MEulerRotation& other) {
  return *this = *this - other;
}

MEulerRotation MEulerRotation::operator*(const MEulerRotation& other) const {
  return decompose(asMatrix() * other.asMatrix(), order);
}

MEulerRotation MEulerRotation::operator*(const MQuaternion& other) const {
  return decompose(asMatrix() * other.asMatrix(), order);
}

MEulerRotation& MEulerRotation::operator*=(const MEulerRotation& other) {
  return *this = *this * other;
}
MEulerRotation& MEulerRotation::operator*=(const MQuaternion& other) {
  return *this = *this * other;
}

MEulerRotation& MEulerRotation::operator*=(double scale) {
  x *= scale;
  y *= scale;
  z *= scale;
  return *this;
}

bool MEulerRotation::isEquivalent(const MEulerRotation& o, double tolerance) const {
  return order == o.order && std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance &&
         std::fabs(z - o.z) <= tolerance;
}

bool MEulerRotation::isZero(double tolerance) const {
  return std::fabs(x) <= tolerance && std::fabs(y) <= tolerance && std::fabs(z) <= tolerance;
}

MEulerRotation MEulerRotation::inverse() const {
  // (A B C)^-1 = C^-1 B^-1 A^-1: the reversed sequence of axes.
  static constexpr RotationOrder kReversed[6] = {kZYX, kXZY, kYXZ, kYZX, kZXY, kXYZ};
  return MEulerRotation(-x, -y, -z, kReversed[(order >= kXYZ && order <= kZYX) ? order : kXYZ]);
}

MEulerRotation& MEulerRotation::invertIt() {
  return *this = inverse();
}

MEulerRotation MEulerRotation::reorder(RotationOrder ord) const {
  return decompose(asMatrix(), ord);
}

MEulerRotation& MEulerRotation::reorderIt(RotationOrder ord) {
  return *this = reorder(ord);
}

MEulerRotation MEulerRotation::bound() const {
  return MEulerRotation(mhost::math::wrapPi(x), mhost::math::wrapPi(y), mhost::math::wrapPi(z), order);
}

MEulerRotation& MEulerRotation::boundIt() {
  return *this = bound();
}

MEulerRotation MEulerRotation::alternateSolution() const {
  // R1(a + pi) R2(pi - b) R3(c + pi) == R1(a) R2(b) R3(c) for any three perpendicular axes.
  static constexpr int kAxes[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
  const int* axes = kAxes[(order >= kXYZ && order <= kZYX) ? order : kXYZ];
  double angles[3] = {x, y, z};
  angles[axes[0]] += kPi;
  angles[axes[1]] = kPi - angles[axes[1]];
  angles[axes[2]] += kPi;
  return MEulerRotation(angles[0], angles[1], angles[2], order).bound();
}

MEulerRotation& MEulerRotation::setToAlternateSolution() {
  return *this = alternateSolution();
}

MEulerRotation MEulerRotation::closestCut(const MEulerRotation& dst) const {
  return MEulerRotation(cutTowards(x, dst.x), cutTowards(y, dst.y), cutTowards(z, dst.z), order);
}

MEulerRotation& MEulerRotation::setToClosestCut(const MEulerRotation& dst) {
  return *this = closestCut(dst);
}

MEulerRotation MEulerRotation::closestSolution(const MEulerRotation& dst) const {
  const MEulerRotation same = order == dst.order ? *this : reorder(dst.order);
  const MEulerRotation first = same.closestCut(dst);
  const MEulerRotation second = same.alternateSolution().closestCut(dst);
  return distanceSquared(second, dst) < distanceSquared(first, dst) ? second : first;
}

MEulerRotation& MEulerRotation::setToClosestSolution(const MEulerRotation& dst) {
  return *this = closestSolution(dst);
}

MEulerRotation& MEulerRotation::incrementalRotateBy(const MVector& axis, double angle) {
  const MEulerRotation previous = *this;
  *this = decompose(asMatrix() * MQuaternion(angle, axis).asMatrix(), order);
  return setToClosestSolution(previous);
}

MEulerRotation MEulerRotation::decompose(const MMatrix& matrix, RotationOrder ord) {
  const Mat3 rotation = mhost::math::orthonormalRotation(mhost::math::upper3(matrix));
  MEulerRotation result(0.0, 0.0, 0.0, ord);
  mhost::math::matrixToEuler(rotation, static_cast<int>(ord), result.x, result.y, result.z);
  return result;
}

std::ostream& operator<<(std::ostream& os, const MEulerRotation& r) {
  static const char* const kNames[6] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};
  const int o = (r.order >= MEulerRotation::kXYZ && r.order <= MEulerRotation::kZYX) ? r.order : 0;
  return os << '[' << r.x << ", " << r.y << ", " << r.z << ", " << kNames[o] << ']';
}
