#pragma once
/// 4x4 single-precision matrix: the float twin of MMatrix, same layout and conventions.

#include <maya/MStatus.h>

#include <iosfwd>

class MFloatMatrix {
 public:
  /// The identity.
  constexpr MFloatMatrix() : matrix{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
  MFloatMatrix(const MFloatMatrix&) = default;
  explicit MFloatMatrix(const float m[4][4]);
  /// Narrows each element to float.
  explicit MFloatMatrix(const double m[4][4]);
  MFloatMatrix& operator=(const MFloatMatrix&) = default;

  MStatus get(float dest[4][4]) const;
  MStatus get(double dest[4][4]) const;

  float operator()(unsigned int row, unsigned int col) const;
  float& operator()(unsigned int row, unsigned int col);
  const float* operator[](unsigned int row) const { return matrix[row]; }
  float* operator[](unsigned int row) { return matrix[row]; }

  MFloatMatrix operator*(const MFloatMatrix& right) const;
  MFloatMatrix& operator*=(const MFloatMatrix& right);
  MFloatMatrix operator*(float scalar) const;
  MFloatMatrix& operator*=(float scalar);
  MFloatMatrix operator+(const MFloatMatrix& right) const;
  MFloatMatrix& operator+=(const MFloatMatrix& right);
  MFloatMatrix operator-(const MFloatMatrix& right) const;
  MFloatMatrix& operator-=(const MFloatMatrix& right);

  /// Exact comparison of all 16 elements.
  bool operator==(const MFloatMatrix& other) const;
  bool operator!=(const MFloatMatrix& other) const { return !(*this == other); }
  bool isEquivalent(const MFloatMatrix& other, float tolerance = 1.0e-5f) const;
  bool isSingular() const;

  MFloatMatrix transpose() const;
  /// The inverse, computed in double precision and rounded. A singular matrix gives the identity.
  MFloatMatrix inverse() const;
  MFloatMatrix adjoint() const;
  MFloatMatrix homogenize() const;
  MFloatMatrix& setToIdentity();
  MFloatMatrix& setToProduct(const MFloatMatrix& left, const MFloatMatrix& right);
  float det4x4() const;
  float det3x3() const;

  static const MFloatMatrix identity;

  float matrix[4][4];
};

MFloatMatrix operator*(float scalar, const MFloatMatrix& m);
std::ostream& operator<<(std::ostream& os, const MFloatMatrix& m);
