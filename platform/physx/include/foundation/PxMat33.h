#pragma once
/// 3x3 float matrix of the physics SDK, stored as three columns; it multiplies column vectors.

#include <foundation/PxVec3.h>

namespace physx {

class PxQuat;

class PxMat33 {
 public:
  PxVec3 column0, column1, column2;

  /// The identity.
  constexpr PxMat33() : column0(1.0f, 0.0f, 0.0f), column1(0.0f, 1.0f, 0.0f), column2(0.0f, 0.0f, 1.0f) {}
  constexpr PxMat33(const PxVec3& c0, const PxVec3& c1, const PxVec3& c2) : column0(c0), column1(c1), column2(c2) {}
  /// From nine values in column order.
  explicit PxMat33(const PxReal values[9])
      : column0(values[0], values[1], values[2]),
        column1(values[3], values[4], values[5]),
        column2(values[6], values[7], values[8]) {}
  /// The rotation of a unit quaternion.
  inline explicit PxMat33(const PxQuat& q);

  static PxMat33 createIdentity() { return PxMat33(); }
  static PxMat33 createDiagonal(const PxVec3& d) {
    return PxMat33(PxVec3(d.x, 0.0f, 0.0f), PxVec3(0.0f, d.y, 0.0f), PxVec3(0.0f, 0.0f, d.z));
  }

  /// Element of row `row` and column `col`.
  PxReal operator()(unsigned int row, unsigned int col) const { return (*this)[col][row]; }
  PxReal& operator()(unsigned int row, unsigned int col) { return (*this)[col][row]; }
  /// Column access.
  const PxVec3& operator[](unsigned int col) const { return col == 0 ? column0 : (col == 1 ? column1 : column2); }
  PxVec3& operator[](unsigned int col) { return col == 0 ? column0 : (col == 1 ? column1 : column2); }

  bool operator==(const PxMat33& m) const { return column0 == m.column0 && column1 == m.column1 && column2 == m.column2; }

  PxVec3 transform(const PxVec3& v) const { return column0 * v.x + column1 * v.y + column2 * v.z; }
  PxVec3 operator*(const PxVec3& v) const { return transform(v); }
  PxVec3 transformTranspose(const PxVec3& v) const { return PxVec3(column0.dot(v), column1.dot(v), column2.dot(v)); }
  PxMat33 operator*(const PxMat33& m) const { return PxMat33(transform(m.column0), transform(m.column1), transform(m.column2)); }
  PxMat33 operator*(PxReal f) const { return PxMat33(column0 * f, column1 * f, column2 * f); }
  PxMat33 operator+(const PxMat33& m) const { return PxMat33(column0 + m.column0, column1 + m.column1, column2 + m.column2); }
  PxMat33 operator-(const PxMat33& m) const { return PxMat33(column0 - m.column0, column1 - m.column1, column2 - m.column2); }
  PxMat33 getTranspose() const {
    return PxMat33(PxVec3(column0.x, column1.x, column2.x), PxVec3(column0.y, column1.y, column2.y),
                   PxVec3(column0.z, column1.z, column2.z));
  }
  PxReal getDeterminant() const { return column0.dot(column1.cross(column2)); }
  /// The inverse; a singular matrix gives the identity.
  PxMat33 getInverse() const {
    const PxReal det = getDeterminant();
    if (det == 0.0f) return PxMat33();
    const PxReal s = 1.0f / det;
    return PxMat33(column1.cross(column2) * s, column2.cross(column0) * s, column0.cross(column1) * s).getTranspose();
  }
};

}  // namespace physx

#include <foundation/PxQuat.h>

namespace physx {

inline PxMat33::PxMat33(const PxQuat& q) {
  const PxReal x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
  const PxReal xx = x2 * q.x, yy = y2 * q.y, zz = z2 * q.z;
  const PxReal xy = x2 * q.y, xz = x2 * q.z, xw = x2 * q.w;
  const PxReal yz = y2 * q.z, yw = y2 * q.w, zw = z2 * q.w;
  column0 = PxVec3(1.0f - yy - zz, xy + zw, xz - yw);
  column1 = PxVec3(xy - zw, 1.0f - xx - zz, yz + xw);
  column2 = PxVec3(xz + yw, yz - xw, 1.0f - xx - yy);
}

}  // namespace physx
