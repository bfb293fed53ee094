#pragma once
/// Rotation as three angles in radians (public x, y, z) and an order. Orders are 0-based here
/// (kXYZ = 0), unlike MTransformationMatrix::RotationOrder, which is this value + 1. The first axis
/// of the order is applied first: kXYZ is Rx x Ry x Rz for row vectors.
/// Angles read back from a matrix or quaternion have the middle angle in [-pi/2, pi/2] and the
/// others in [-pi, pi]; at gimbal lock the first angle is 0.

#include <maya/MStatus.h>

#include <iosfwd>
#include <type_traits>

class MMatrix;
class MQuaternion;
class MVector;

class MEulerRotation {
 public:
  enum RotationOrder { kXYZ = 0, kYZX, kZXY, kXZY, kYXZ, kZYX };

  constexpr MEulerRotation() : x(0.0), y(0.0), z(0.0), order(kXYZ) {}
  /// Angles in radians.
  constexpr MEulerRotation(double xx, double yy, double zz, RotationOrder ord = kXYZ)
      : x(xx), y(yy), z(zz), order(ord) {}
  /// The vector's components as angles (radians).
  explicit MEulerRotation(const MVector& angles, RotationOrder ord = kXYZ);
  MEulerRotation(const MEulerRotation&) = default;
  MEulerRotation& operator=(const MEulerRotation&) = default;
  /// Decomposes the matrix's rotation into this rotation's order (scale and shear are removed).
  MEulerRotation& operator=(const MMatrix& matrix);
  /// The quaternion's rotation in this rotation's order.
  MEulerRotation& operator=(const MQuaternion& rotation);

  MEulerRotation& setValue(const MVector& angles, RotationOrder ord = kXYZ);
  MEulerRotation& setValue(double xx, double yy, double zz, RotationOrder ord = kXYZ);

  /// Angle i (0 x, 1 y, 2 z); i must be below 3.
  double operator[](unsigned int i) const;

  MMatrix asMatrix() const;
  MQuaternion asQuaternion() const;
  /// The angles as a vector (order dropped).
  MVector asVector() const;

  /// Component-wise sums; `other` is first reordered to this order when they differ.
  MEulerRotation operator+(const MEulerRotation& other) const;
  MEulerRotation& operator+=(const MEulerRotation& other);
  MEulerRotation operator-(const MEulerRotation& other) const;
  MEulerRotation& operator-=(const MEulerRotation& other);
  MEulerRotation operator-() const { return MEulerRotation(-x, -y, -z, order); }
  /// Composition: this rotation, then `other` (matrix product this x other), in this order.
  MEulerRotation operator*(const MEulerRotation& other) const;
  MEulerRotation operator*(const MQuaternion& other) const;
  MEulerRotation& operator*=(const MEulerRotation& other);
  MEulerRotation& operator*=(const MQuaternion& other);
  /// Scales every angle.
  MEulerRotation operator*(double scale) const {
    return MEulerRotation(x * scale, y * scale, z * scale, order);
  }
  MEulerRotation& operator*=(double scale);

  /// Exact comparison of angles and order.
  bool operator==(const MEulerRotation& o) const {
    return x == o.x && y == o.y && z == o.z && order == o.order;
  }
  bool operator!=(const MEulerRotation& o) const { return !(*this == o); }
  /// Same order and every angle within `tolerance`.
  bool isEquivalent(const MEulerRotation& other, double tolerance = 1.0e-10) const;
  /// Every angle within `tolerance` of 0.
  bool isZero(double tolerance = 1.0e-10) const;

  /// The inverse rotation: angles negated, order reversed (kXYZ becomes kZYX).
  MEulerRotation inverse() const;
  MEulerRotation& invertIt();
  /// The same orientation in another order (angles read back as from a matrix).
  MEulerRotation reorder(RotationOrder ord) const;
  MEulerRotation& reorderIt(RotationOrder ord);
  /// Each angle wrapped into [-pi, pi]; the orientation is unchanged.
  MEulerRotation bound() const;
  MEulerRotation& boundIt();
  /// The other angle triple of the same orientation, (x + pi, pi - y, z + pi) for kXYZ (each order
  /// alike on its first, middle and last axis), bound to [-pi, pi].
  MEulerRotation alternateSolution() const;
  MEulerRotation& setToAlternateSolution();
  /// This orientation with each angle moved by whole turns to lie within pi of `dst`'s.
  MEulerRotation closestCut(const MEulerRotation& dst) const;
  MEulerRotation& setToClosestCut(const MEulerRotation& dst);
  /// Of this solution and the alternate one (both cut close to `dst`), the one nearest `dst`:
  /// keeps animation curves continuous. Works in `dst`'s order.
  MEulerRotation closestSolution(const MEulerRotation& dst) const;
  MEulerRotation& setToClosestSolution(const MEulerRotation& dst);
  /// Turns this rotation further by `angle` radians about `axis` (in the rotation's parent space,
  /// applied after this rotation), keeping the angles close to their previous values.
  MEulerRotation& incrementalRotateBy(const MVector& axis, double angle);

  /// The rotation of a matrix in the given order (scale and shear removed first).
  static MEulerRotation decompose(const MMatrix& matrix, RotationOrder ord);

  static const MEulerRotation identity;

  double x;
  double y;
  double z;
  RotationOrder order;
};

template <class S, typename std::enable_if<std::is_arithmetic<S>::value, int>::type = 0>
inline MEulerRotation operator*(S scale, const MEulerRotation& r) {
  return r * static_cast<double>(scale);
}
std::ostream& operator<<(std::ostream& os, const MEulerRotation& r);
