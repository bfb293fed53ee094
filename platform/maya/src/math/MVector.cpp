/*
 * Implements a three-component double vector: conversion from other maya types, arithmetic, length
 * and angle measures, and rotation. A vector is a row on the left of a matrix, and the product
 * reads just the upper 3x3, so a matrix's translation never moves it. The quaternion and Euler
 * rotations go through that same product, while rotation about a single axis takes its matrix from
 * RotationMath. The cross product and length together drive the parallel and angle tests.
 * Zero-length vectors have a defined result in the normalizing, parallel and angle methods.
 */
#include <maya/MVector.h>

#include <maya/MEulerRotation.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>

#include "RotationMath.h"

#include <cassert>
#include <cmath>
#include <ostream>

using mhost::math::Mat3;

const MVector MVector::zero(0.0, 0.0, 0.0);
const MVector MVector::one(1.0, 1.0, 1.0);
const MVector MVector::xAxis(1.0, 0.0, 0.0);
const MVector MVector::yAxis(0.0, 1.0, 0.0);
const MVector MVector::zAxis(0.0, 0.0, 1.0);
const MVector MVector::xNegAxis(-1.0, 0.0, 0.0);
const MVector MVector::yNegAxis(0.0, -1.0, 0.0);
const MVector MVector::zNegAxis(0.0, 0.0, -1.0);

MVector::MVector(const MFloatVector& src) : x(src.x), y(src.y), z(src.z) {}
// The point's w is dropped without dividing by it: (2, 4, 6, 2) becomes (2, 4, 6).
MVector::MVector(const MPoint& src) : x(src.x), y(src.y), z(src.z) {}
MVector::MVector(const MFloatPoint& src) : x(src.x), y(src.y), z(src.z) {}

double MVector::operator[](unsigned int i) const {
  assert(i < 3 && "MVector index out of range");
  return i == 0 ? x : (i == 1 ? y : z);
}

double& MVector::operator[](unsigned int i) {
  assert(i < 3 && "MVector index out of range");
  return i == 0 ? x : (i == 1 ? y : z);
}

MStatus MVector::get(double dest[3]) const {
  dest[0] = x;
  dest[1] = y;
  dest[2] = z;
  return MS::kSuccess;
}

MVector& MVector::operator+=(const MVector& other) {
  x += other.x;
  y += other.y;
  z += other.z;
  return *this;
}

MVector& MVector::operator-=(const MVector& other) {
  x -= other.x;
  y -= other.y;
  z -= other.z;
  return *this;
}

MVector& MVector::operator*=(double scalar) {
  x *= scalar;
  y *= scalar;
  z *= scalar;
  return *this;
}

MVector& MVector::operator/=(double scalar) {
  x /= scalar;
  y /= scalar;
  z /= scalar;
  return *this;
}

// Right-handed cross product: xAxis ^ yAxis gives (0, 0, 1), and swapping the operands flips the
// sign.
MVector MVector::operator^(const MVector& o) const {
  return MVector(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
}

MVector MVector::operator*(const MMatrix& m) const {
  const auto& a = m.matrix;
  return MVector(x * a[0][0] + y * a[1][0] + z * a[2][0], x * a[0][1] + y * a[1][1] + z * a[2][1],
                 x * a[0][2] + y * a[1][2] + z * a[2][2]);
}

MVector& MVector::operator*=(const MMatrix& matrix) {
  // The product is complete in a temporary before it is assigned, so no component is overwritten
  // while it is still needed.
  return *this = *this * matrix;
}

bool MVector::isEquivalent(const MVector& o, double tolerance) const {
  return std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance &&
         std::fabs(z - o.z) <= tolerance;
}

bool MVector::isParallel(const MVector& other, double tolerance) const {
  const double la = length();
  const double lb = other.length();
  // A zero vector counts as parallel to everything, which also keeps the division below defined.
  if (la == 0.0 || lb == 0.0) return true;
  // This ratio is the sine of the angle, so opposite directions count as parallel too. For (1, 0,
  // 0) and (1, 0.01, 0) it is about 0.01.
  return ((*this ^ other).length() / (la * lb)) <= tolerance;
}

double MVector::length() const {
  return std::sqrt(x * x + y * y + z * z);
}

MVector MVector::normal() const {
  const double len = length();
  // A zero vector comes back unchanged, whereas normalize() reports failure for it.
  return len > 0.0 ? MVector(x / len, y / len, z / len) : *this;
}

MStatus MVector::normalize() {
  const double len = length();
  if (len == 0.0) return MS::kFailure;
  *this /= len;
  return MS::kSuccess;
}

double MVector::angle(const MVector& other) const {
  // atan2 of |a x b| and a . b stays accurate near 0 and pi, where acos of the dot does not.
  const double c = (*this ^ other).length();
  const double d = *this * other;
  if (c == 0.0 && d == 0.0) return 0.0;
  // c is never negative, so the angle is unsigned and lies in [0, pi]: opposite unit vectors give
  // c = 0, d = -1 and thus pi.
  return std::atan2(c, d);
}

MVector MVector::rotateBy(Axis axis, double angle) const {
  // Without this check another axis value would reach the default case of axisRotation and turn
  // the vector about z.
  if (axis != kXaxis && axis != kYaxis && axis != kZaxis) return *this;
  const Mat3 r = mhost::math::axisRotation(static_cast<int>(axis), angle);
  return MVector(x * r.m[0][0] + y * r.m[1][0] + z * r.m[2][0], x * r.m[0][1] + y * r.m[1][1] + z * r.m[2][1],
                 x * r.m[0][2] + y * r.m[1][2] + z * r.m[2][2]);
}

MVector MVector::rotateBy(const MQuaternion& rotation) const {
  return *this * rotation.asMatrix();
}

MVector MVector::rotateBy(double qx, double qy, double qz, double qw) const {
  return rotateBy(MQuaternion(qx, qy, qz, qw));
}

MVector MVector::rotateBy(const MEulerRotation& rotation) const {
  return *this * rotation.asMatrix();
}

MQuaternion MVector::rotateTo(const MVector& target) const {
  return MQuaternion(*this, target);
}

// Normals go through the inverse transpose to stay perpendicular to the surface. With x scaled by
// 2, normal (1, 1, 0) becomes (0.5, 1, 0) before normalizing, still perpendicular to the tangent
// (1, -1, 0), which becomes (2, -1, 0).
MVector MVector::transformAsNormal(const MMatrix& matrix) const {
  Mat3 linear;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) linear.m[i][j] = matrix.matrix[i][j];
  Mat3 inverse;
  MVector result;
  if (mhost::math::inverse3(linear, inverse)) {
    // Row vector times the inverse transpose: n'_j = sum_i n_i inv[j][i].
    result = MVector(x * inverse.m[0][0] + y * inverse.m[0][1] + z * inverse.m[0][2],
                     x * inverse.m[1][0] + y * inverse.m[1][1] + z * inverse.m[1][2],
                     x * inverse.m[2][0] + y * inverse.m[2][1] + z * inverse.m[2][2]);
  } else {
    // A singular matrix has no inverse, so the normal is transformed like an ordinary direction.
    // If that collapses it to zero, normal() returns the zero vector.
    result = *this * matrix;
  }
  return result.normal();
}

std::ostream& operator<<(std::ostream& os, const MVector& v) {
  return os << '[' << v.x << ", " << v.y << ", " << v.z << ']';
}
