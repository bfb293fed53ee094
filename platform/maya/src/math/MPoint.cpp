/*
 * Implements homogeneous points with x, y, z and w in double precision. Adding or subtracting a
 * vector, scaling, and taking the difference of two points work on the stored x, y, z and ignore
 * w, whereas the matrix product uses w. Equivalence and distance first bring copies to w = 1, so
 * they compare positions and leave the operands alone.
 */
#include <maya/MPoint.h>

#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MMatrix.h>
#include <maya/MVector.h>

#include <cassert>
#include <cmath>
#include <ostream>

const MPoint MPoint::origin(0.0, 0.0, 0.0, 1.0);

MPoint::MPoint(const MFloatPoint& src) : x(src.x), y(src.y), z(src.z), w(src.w) {}
MPoint::MPoint(const MVector& src) : x(src.x), y(src.y), z(src.z), w(1.0) {}
MPoint::MPoint(const MFloatVector& src) : x(src.x), y(src.y), z(src.z), w(1.0) {}

double MPoint::operator[](unsigned int i) const {
  assert(i < 4 && "MPoint index out of range");
  return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
}

double& MPoint::operator[](unsigned int i) {
  assert(i < 4 && "MPoint index out of range");
  return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
}

MStatus MPoint::get(double dest[4]) const {
  dest[0] = x;
  dest[1] = y;
  dest[2] = z;
  dest[3] = w;
  return MS::kSuccess;
}

MStatus MPoint::get(float dest[4]) const {
  dest[0] = static_cast<float>(x);
  dest[1] = static_cast<float>(y);
  dest[2] = static_cast<float>(z);
  dest[3] = static_cast<float>(w);
  return MS::kSuccess;
}

// Neither w is divided out, so the result is the true offset only when both points have w = 1;
// call cartesianize() first otherwise.
MVector MPoint::operator-(const MPoint& o) const {
  return MVector(x - o.x, y - o.y, z - o.z);
}
MVector MPoint::operator-(const MFloatPoint& o) const {
  return *this - MPoint(o);
}
MPoint MPoint::operator-(const MFloatVector& v) const {
  return *this - MVector(v);
}
// The vector is added to the stored coordinates and w is kept. With w = 2, adding (2, 0, 0) moves
// the actual position by 1.
MPoint MPoint::operator+(const MVector& v) const {
  return MPoint(x + v.x, y + v.y, z + v.z, w);
}
MPoint MPoint::operator-(const MVector& v) const {
  return MPoint(x - v.x, y - v.y, z - v.z, w);
}

MPoint& MPoint::operator+=(const MVector& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}

MPoint& MPoint::operator-=(const MVector& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
  return *this;
}

// Leaves w alone on purpose: scaling it too would cancel out and give the same position.
MPoint& MPoint::operator*=(double s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

// Row 3 is weighted by w, so a point with w = 1 takes the full translation and one with w = 0
// takes none.
MPoint MPoint::operator*(const MMatrix& m) const {
  const auto& a = m.matrix;
  return MPoint(x * a[0][0] + y * a[1][0] + z * a[2][0] + w * a[3][0],
                x * a[0][1] + y * a[1][1] + z * a[2][1] + w * a[3][1],
                x * a[0][2] + y * a[1][2] + z * a[2][2] + w * a[3][2],
                x * a[0][3] + y * a[1][3] + z * a[2][3] + w * a[3][3]);
}

MPoint& MPoint::operator*=(const MMatrix& matrix) {
  return *this = *this * matrix;
}

bool MPoint::isEquivalent(const MPoint& other, double tolerance) const {
  MPoint a(*this);
  MPoint b(other);
  a.cartesianize();
  b.cartesianize();
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
         std::fabs(a.z - b.z) <= tolerance;
}

// Same position with w = 1: (2, 4, 6, 2) becomes (1, 2, 3, 1). A point with w = 0 lies at infinity
// and is left unchanged.
MPoint& MPoint::cartesianize() {
  if (w != 0.0 && w != 1.0) {
    x /= w;
    y /= w;
    z /= w;
    w = 1.0;
  }
  return *this;
}

// Divides like cartesianize() but keeps w, so (2, 4, 6, 2) becomes (1, 2, 3, 2). Calling it twice
// divides twice.
MPoint& MPoint::rationalize() {
  if (w != 0.0) {
    x /= w;
    y /= w;
    z /= w;
  }
  return *this;
}

// Undoes rationalize() for nonzero w: (1, 2, 3, 2) returns to (2, 4, 6, 2).
MPoint& MPoint::homogenize() {
  x *= w;
  y *= w;
  z *= w;
  return *this;
}

// (2, 0, 0, 2) is at distance 1 from the origin, because the division by w comes first.
double MPoint::distanceTo(const MPoint& other) const {
  MPoint a(*this);
  MPoint b(other);
  a.cartesianize();
  b.cartesianize();
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

std::ostream& operator<<(std::ostream& os, const MPoint& p) {
  return os << '[' << p.x << ", " << p.y << ", " << p.z << ", " << p.w << ']';
}
