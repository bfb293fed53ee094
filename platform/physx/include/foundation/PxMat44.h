#pragma once
/// 4x4 float matrix of the physics SDK, stored as four columns; it multiplies column vectors, so
/// column 3 holds (position, 1) for a rigid transform.

#include <foundation/PxMat33.h>
#include <foundation/PxTransform.h>
#include <foundation/PxVec4.h>

namespace physx {

class PxMat44 {
 public:
  PxVec4 column0, column1, column2, column3;

  /// The identity.
  constexpr PxMat44()
      : column0(1.0f, 0.0f, 0.0f, 0.0f),
        column1(0.0f, 1.0f, 0.0f, 0.0f),
        column2(0.0f, 0.0f, 1.0f, 0.0f),
        column3(0.0f, 0.0f, 0.0f, 1.0f) {}
  constexpr PxMat44(const PxVec4& c0, const PxVec4& c1, const PxVec4& c2, const PxVec4& c3)
      : column0(c0), column1(c1), column2(c2), column3(c3) {}
  /// Three axes and a position.
  constexpr PxMat44(const PxVec3& c0, const PxVec3& c1, const PxVec3& c2, const PxVec3& position)
      : column0(c0, 0.0f), column1(c1, 0.0f), column2(c2, 0.0f), column3(position, 1.0f) {}
  PxMat44(const PxMat33& axes, const PxVec3& position)
      : column0(axes.column0, 0.0f), column1(axes.column1, 0.0f), column2(axes.column2, 0.0f),
        column3(position, 1.0f) {}
  /// From sixteen values in column order.
  explicit PxMat44(const PxReal values[16])
      : column0(values[0], values[1], values[2], values[3]),
        column1(values[4], values[5], values[6], values[7]),
        column2(values[8], values[9], values[10], values[11]),
        column3(values[12], values[13], values[14], values[15]) {}
  explicit PxMat44(const PxQuat& q) : PxMat44(PxMat33(q), PxVec3(0.0f)) {}
  explicit PxMat44(const PxTransform& t) : PxMat44(PxMat33(t.q), t.p) {}

  static PxMat44 createIdentity() { return PxMat44(); }

  PxReal operator()(unsigned int row, unsigned int col) const { return (*this)[col][row]; }
  PxReal& operator()(unsigned int row, unsigned int col) { return (*this)[col][row]; }
  const PxVec4& operator[](unsigned int col) const {
    return col == 0 ? column0 : (col == 1 ? column1 : (col == 2 ? column2 : column3));
  }
  PxVec4& operator[](unsigned int col) {
    return col == 0 ? column0 : (col == 1 ? column1 : (col == 2 ? column2 : column3));
  }
  /// The sixteen values in column order.
  const PxReal* front() const { return &column0.x; }

  bool operator==(const PxMat44& m) const {
    return column0 == m.column0 && column1 == m.column1 && column2 == m.column2 && column3 == m.column3;
  }

  PxVec4 transform(const PxVec4& v) const { return column0 * v.x + column1 * v.y + column2 * v.z + column3 * v.w; }
  /// A point (w = 1).
  PxVec3 transform(const PxVec3& v) const { return transform(PxVec4(v, 1.0f)).getXYZ(); }
  /// A direction (w = 0).
  PxVec3 rotate(const PxVec3& v) const { return transform(PxVec4(v, 0.0f)).getXYZ(); }
  PxMat44 operator*(const PxMat44& m) const {
    return PxMat44(transform(m.column0), transform(m.column1), transform(m.column2), transform(m.column3));
  }
  PxMat44 getTranspose() const {
    return PxMat44(PxVec4(column0.x, column1.x, column2.x, column3.x), PxVec4(column0.y, column1.y, column2.y, column3.y),
                   PxVec4(column0.z, column1.z, column2.z, column3.z), PxVec4(column0.w, column1.w, column2.w, column3.w));
  }
  PxVec3 getBasis(unsigned int i) const { return (*this)[i].getXYZ(); }
  PxVec3 getPosition() const { return column3.getXYZ(); }
  void setPosition(const PxVec3& position) { column3 = PxVec4(position, column3.w); }
};

inline PxTransform::PxTransform(const PxMat44& m)
    : q(PxQuat(PxMat33(m.column0.getXYZ(), m.column1.getXYZ(), m.column2.getXYZ())).getNormalized()),
      p(m.column3.getXYZ()) {}

}  // namespace physx
