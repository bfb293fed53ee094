/*
 * Implements single-precision vector arithmetic: products, length, comparison and matrix
 * transforms. Plain component work stays in float, while the parallel test, the angle, the axis
 * rotation and the normal transform convert to MVector, compute there and narrow the answer.
 * Vectors are rows, so a matrix stands on the right of the product.
 */
#include <maya/MFloatVector.h>

#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MMatrix.h>
#include <maya/MVector.h>

#include <cassert>
#include <cmath>
#include <ostream>

const MFloatVector MFloatVector::zero(0.0f, 0.0f, 0.0f);
const MFloatVector MFloatVector::one(1.0f, 1.0f, 1.0f);
const MFloatVector MFloatVector::xAxis(1.0f, 0.0f, 0.0f);
const MFloatVector MFloatVector::yAxis(0.0f, 1.0f, 0.0f);
const MFloatVector MFloatVector::zAxis(0.0f, 0.0f, 1.0f);
const MFloatVector MFloatVector::xNegAxis(-1.0f, 0.0f, 0.0f);
const MFloatVector MFloatVector::yNegAxis(0.0f, -1.0f, 0.0f);
const MFloatVector MFloatVector::zNegAxis(0.0f, 0.0f, -1.0f);

MFloatVector::MFloatVector(const MVector& src)
    : x(static_cast<float>(src.x)), y(static_cast<float>(src.y)), z(static_cast<float>(src.z)) {}
MFloatVector::MFloatVector(const MFloatPoint& src) : x(src.x), y(src.y), z(src.z) {}

float MFloatVector::operator[](unsigned int i) const {
  assert(i < 3 && "MFloatVector index out of range");
  return i == 0 ? x : (i == 1 ? y : z);
}

// Hands out a reference to the member itself, so v[1] = 5 changes y.
float& MFloatVector::operator[](unsigned int i) {
  assert(i < 3 && "MFloatVector index out of range");
  return i == 0 ? x : (i == 1 ? y : z);
}

MStatus MFloatVector::get(float dest[3]) const {
  dest[0] = x;
  dest[1] = y;
  dest[2] = z;
  return MS::kSuccess;
}

MFloatVector& MFloatVector::operator+=(const MFloatVector& o) {
  x += o.x;
  y += o.y;
  z += o.z;
  return *this;
}

MFloatVector& MFloatVector::operator-=(const MFloatVector& o) {
  x -= o.x;
  y -= o.y;
  z -= o.z;
  return *this;
}

MFloatVector& MFloatVector::operator*=(float s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

MFloatVector& MFloatVector::operator/=(float s) {
  x /= s;
  y /= s;
  z /= s;
  return *this;
}

// Right-handed cross product: xAxis ^ yAxis gives (0, 0, 1*1 - 0*0), which is zAxis. Swapping the
// operands flips the sign.
MFloatVector MFloatVector::operator^(const MFloatVector& o) const {
  return MFloatVector(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
}

// Row 3 of the matrix, the translation, is not read, because a direction has no position to move.
MFloatVector MFloatVector::operator*(const MFloatMatrix& m) const {
  const auto& a = m.matrix;
  return MFloatVector(x * a[0][0] + y * a[1][0] + z * a[2][0], x * a[0][1] + y * a[1][1] + z * a[2][1],
                      x * a[0][2] + y * a[1][2] + z * a[2][2]);
}

MFloatVector& MFloatVector::operator*=(const MFloatMatrix& matrix) {
  // The product is complete before it is assigned; each new component needs the old x, y and z.
  return *this = *this * matrix;
}

// Tests each axis on its own, not the distance: differences of 0.09 on all three axes pass a
// tolerance of 0.1, though the vectors are about 0.156 apart. A NaN component gives false.
bool MFloatVector::isEquivalent(const MFloatVector& o, float tolerance) const {
  return std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance &&
         std::fabs(z - o.z) <= tolerance;
}

bool MFloatVector::isParallel(const MFloatVector& other, float tolerance) const {
  return MVector(*this).isParallel(MVector(other), tolerance);
}

float MFloatVector::length() const {
  return std::sqrt(x * x + y * y + z * z);
}

MFloatVector MFloatVector::normal() const {
  const float len = length();
  // A zero vector comes back unchanged instead of being divided by zero; (3, 0, 4) has length 5
  // and becomes (0.6, 0, 0.8).
  return len > 0.0f ? MFloatVector(x / len, y / len, z / len) : *this;
}

MStatus MFloatVector::normalize() {
  const float len = length();
  // Unlike normal(), this reports a zero vector as a failure, and leaves it untouched.
  if (len == 0.0f) return MS::kFailure;
  *this /= len;
  return MS::kSuccess;
}

float MFloatVector::angle(const MFloatVector& other) const {
  // Double precision inside: single-precision atan2 of nearly parallel vectors loses the small angle.
  return static_cast<float>(MVector(*this).angle(MVector(other)));
}

MFloatVector MFloatVector::rotateBy(Axis axis, double angle) const {
  // The cast carries the number across, so both Axis enums must list their axes with the same
  // values.
  return MFloatVector(MVector(*this).rotateBy(static_cast<MVector::Axis>(axis), angle));
}

MFloatVector MFloatVector::transformAsNormal(const MFloatMatrix& matrix) const {
  double m[4][4];
  matrix.get(m);
  return MFloatVector(MVector(*this).transformAsNormal(MMatrix(m)));
}

std::ostream& operator<<(std::ostream& os, const MFloatVector& v) {
  return os << '[' << v.x << ", " << v.y << ", " << v.z << ']';
}
