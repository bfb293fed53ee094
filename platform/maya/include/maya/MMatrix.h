#pragma once
/// 4x4 double matrix, indexed [row][col], for row vectors: a point p becomes p x M, rows 0-2 are the
/// transformed axes and row 3 the translation. In a product A x B, A applies first. The public
/// `matrix` field is the storage, as in the host API; a plain value.

#include <maya/MStatus.h>

#include <iosfwd>

class MMatrix {
 public:
  /// The identity.
  constexpr MMatrix() : matrix{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
  MMatrix(const MMatrix&) = default;
  explicit MMatrix(const double m[4][4]);
  /// Widens each element.
  explicit MMatrix(const float m[4][4]);
  MMatrix& operator=(const MMatrix&) = default;

  MStatus get(double dest[4][4]) const;
  /// Narrows each element to float.
  MStatus get(float dest[4][4]) const;

  /// Element access; row and col must be below 4.
  double operator()(unsigned int row, unsigned int col) const;
  double& operator()(unsigned int row, unsigned int col);
  /// Row access: m[row][col].
  const double* operator[](unsigned int row) const { return matrix[row]; }
  double* operator[](unsigned int row) { return matrix[row]; }

  MMatrix operator*(const MMatrix& right) const;
  MMatrix& operator*=(const MMatrix& right);
  MMatrix operator*(double scalar) const;
  MMatrix& operator*=(double scalar);
  MMatrix operator+(const MMatrix& right) const;
  MMatrix& operator+=(const MMatrix& right);
  MMatrix operator-(const MMatrix& right) const;
  MMatrix& operator-=(const MMatrix& right);

  /// Exact comparison of all 16 elements.
  bool operator==(const MMatrix& other) const;
  bool operator!=(const MMatrix& other) const { return !(*this == other); }
  /// Every element within `tolerance` of the other's.
  bool isEquivalent(const MMatrix& other, double tolerance = 1.0e-10) const;
  /// True when the determinant is 0 (within 1e-300 in magnitude).
  bool isSingular() const;

  MMatrix transpose() const;
  /// The inverse. A singular matrix has none; the result is then the identity.
  MMatrix inverse() const;
  /// The classical adjoint (transpose of the cofactors): inverse() x det4x4().
  MMatrix adjoint() const;
  /// Divides every element by matrix[3][3] (no change when that is 0).
  MMatrix homogenize() const;
  MMatrix& setToIdentity();
  /// This = left x right.
  MMatrix& setToProduct(const MMatrix& left, const MMatrix& right);
  double det4x4() const;
  /// Determinant of the upper-left 3x3.
  double det3x3() const;

  static const MMatrix identity;

  double matrix[4][4];
};

MMatrix operator*(double scalar, const MMatrix& m);
std::ostream& operator<<(std::ostream& os, const MMatrix& m);
