#include <maya/MFloatPoint.h>

#include <maya/MFloatMatrix.h>
#include <maya/MFloatVector.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <cassert>
#include <cmath>
#include <ostream>

const MFloatPoint MFloatPoint::origin(0.0f, 0.0f, 0.0f, 1.0f);

MFloatPoint::MFloatPoint(const MFloatVector& src) : x(src.x), y(src.y), z(src.z), w(1.0f) {}

MStatus MFloatPoint::setCast(const MPoint& src) {
  x = static_cast<float>(src.x);
  y = static_cast<float>(src.y);
  z = static_cast<float>(src.z);
  w = static_cast<float>(src.w);
  return MS::kSuccess;
}

MStatus MFloatPoint::setCast(const MVector& src) {
  x = static_cast<float>(src.x);
  y = static_cast<float>(src.y);
  z = static_cast<float>(src.z);
  w = 1.0f;
  return MS::kSuccess;
}

float MFloatPoint::operator[](unsigned int i) const {
  assert(i < 4 && "MFloatPoint index out of range");
  return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
}

float& MFloatPoint::operator[](unsigned int i) {
  assert(i < 4 && "MFloatPoint index out of range");
  return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
}

MStatus MFloatPoint::get(float dest[4]) const {
  dest[0] = x;
  dest[1] = y;
  dest[2] = z;
  dest[3] = w;
  return MS::kSuccess;
}

MStatus MFloatPoint::get(double dest[4]) const {
  dest[0] = x;
  dest[1] = y;
  dest[2] = z;
  dest[3] = w;
  return MS::kSuccess;
}

MFloatVector MFloatPoint::operator-(const MFloatPoint& o) const {
  return MFloatVector(x - o.x, y - o.y, z - o.z);
}
MFloatPoint MFloatPoint::operator+(const MFloatVector& v) const {
  return MFloatPoint(x + v.x, y + v.y, z + v.z, w);
}
MFloatPoint MFloatPoint::operator-(const MFloatVector& v) const {
  return MFloatPoint(x - v.x, y - v.y, z - v.z, w);
}

MFloatPoint& MFloatPoint::operator+=(const MFloatVector& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}

MFloatPoint& MFloatPoint::operator-=(const MFloatVector& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
  return *this;
}

MFloatPoint MFloatPoint::operator*(const MFloatMatrix& m) const {
  const auto& a = m.matrix;
  return MFloatPoint(x * a[0][0] + y * a[1][0] + z * a[2][0] + w * a[3][0],
                     x * a[0][1] + y * a[1][1] + z * a[2][1] + w * a[3][1],
                     x * a[0][2] + y * a[1][2] + z * a[2][2] + w * a[3][2],
                     x * a[0][3] + y * a[1][3] + z * a[2][3] + w * a[3][3]);
}

MFloatPoint& MFloatPoint::operator*=(const MFloatMatrix& matrix) {
  return *this = *this * matrix;
}

bool MFloatPoint::isEquivalent(const MFloatPoint& other, float tolerance) const {
  MFloatPoint a(*this);
  MFloatPoint b(other);
  a.cartesianize();
  b.cartesianize();
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
         std::fabs(a.z - b.z) <= tolerance;
}

MFloatPoint& MFloatPoint::cartesianize() {
  if (w != 0.0f && w != 1.0f) {
    x /= w;
    y /= w;
    z /= w;
    w = 1.0f;
  }
  return *this;
}

MFloatPoint& MFloatPoint::rationalize() {
  if (w != 0.0f) {
    x /= w;
    y /= w;
    z /= w;
  }
  return *this;
}

MFloatPoint& MFloatPoint::homogenize() {
  x *= w;
  y *= w;
  z *= w;
  return *this;
}

float MFloatPoint::distanceTo(const MFloatPoint& other) const {
  MFloatPoint a(*this);
  MFloatPoint b(other);
  a.cartesianize();
  b.cartesianize();
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

std::ostream& operator<<(std::ostream& os, const MFloatPoint& p) {
  return os << '[' << p.x << ", " << p.y << ", " << p.z << ", " << p.w << ']';
}
