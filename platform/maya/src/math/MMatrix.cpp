/*
 * Implements 4x4 double matrices for row vectors: the translation sits in row 3, and in A * B the
 * left factor applies first. Compound operators do the elementwise work, and the binary forms copy
 * and call them; for matrix products it is the other way round. Determinant and adjoint share one
 * 3x3 minor helper, while the inverse runs its own elimination. A default-constructed matrix
 * serves as the identity throughout.
 */
#include <maya/MMatrix.h>

#include <cassert>
#include <cmath>
#include <ostream>
#include <utility>

const MMatrix MMatrix::identity;

MMatrix::MMatrix(const double m[4][4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix[i][j] = m[i][j];
}

MMatrix::MMatrix(const float m[4][4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix[i][j] = m[i][j];
}

MStatus MMatrix::get(double dest[4][4]) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) dest[i][j] = matrix[i][j];
  return MS::kSuccess;
}

MStatus MMatrix::get(float dest[4][4]) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) dest[i][j] = static_cast<float>(matrix[i][j]);
  return MS::kSuccess;
}

double MMatrix::operator()(unsigned int row, unsigned int col) const {
  assert(row < 4 && col < 4 && "MMatrix index out of range");
  return matrix[row][col];
}

double& MMatrix::operator()(unsigned int row, unsigned int col) {
  assert(row < 4 && col < 4 && "MMatrix index out of range");
  return matrix[row][col];
}

MMatrix MMatrix::operator*(const MMatrix& right) const {
  MMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.matrix[i][j] = matrix[i][0] * right.matrix[0][j] + matrix[i][1] * right.matrix[1][j] +
                       matrix[i][2] * right.matrix[2][j] + matrix[i][3] * right.matrix[3][j];
  return r;
}

MMatrix& MMatrix::operator*=(const MMatrix& right) {
  // The product is built in a separate matrix first, since writing in place would overwrite
  // elements that later sums still read.
  return *this = *this * right;
}

MMatrix MMatrix::operator*(double scalar) const {
  MMatrix r(*this);
  return r *= scalar;
}

// Scales all 16 elements, including the corner [3][3], so this is not the same as a uniform scale
// transform.
MMatrix& MMatrix::operator*=(double scalar) {
  for (auto& row : matrix)
    for (double& v : row) v *= scalar;
  return *this;
}

MMatrix MMatrix::operator+(const MMatrix& right) const {
  MMatrix r(*this);
  return r += right;
}

MMatrix& MMatrix::operator+=(const MMatrix& right) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix[i][j] += right.matrix[i][j];
  return *this;
}

MMatrix MMatrix::operator-(const MMatrix& right) const {
  MMatrix r(*this);
  return r -= right;
}

MMatrix& MMatrix::operator-=(const MMatrix& right) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix[i][j] -= right.matrix[i][j];
  return *this;
}

// Exact comparison with no tolerance; a matrix holding a NaN is not even equal to itself.
bool MMatrix::operator==(const MMatrix& other) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (matrix[i][j] != other.matrix[i][j]) return false;
  return true;
}

bool MMatrix::isEquivalent(const MMatrix& other, double tolerance) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(matrix[i][j] - other.matrix[i][j]) <= tolerance)) return false;
  return true;
}

bool MMatrix::isSingular() const {
  // The limit catches practically only a vanishing determinant. A uniform scale of 0.001 has
  // determinant 1e-9 and still counts as invertible.
  return std::fabs(det4x4()) <= 1.0e-300;
}

MMatrix MMatrix::transpose() const {
  MMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.matrix[i][j] = matrix[j][i];
  return r;
}

MMatrix MMatrix::inverse() const {
  // Gauss-Jordan with partial pivoting: stable for the near-orthogonal matrices transforms give.
  double a[4][4];
  // Starts as the identity and receives the same row operations as a; once a has been reduced to
  // the identity, this holds the inverse.
  double inv[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  get(a);
  for (int col = 0; col < 4; ++col) {
    // Rows above col already hold finished pivots, so the largest candidate is sought from col
    // downwards.
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    // No usable pivot means the matrix cannot be inverted. The caller gets a default matrix with
    // no error, so test isSingular() first where that matters.
    if (a[pivot][col] == 0.0 || !std::isfinite(a[pivot][col])) return MMatrix();
    if (pivot != col) {
      std::swap(a[pivot], a[col]);
      std::swap(inv[pivot], inv[col]);
    }
    const double scale = 1.0 / a[col][col];
    for (int j = 0; j < 4; ++j) {
      a[col][j] *= scale;
      inv[col][j] *= scale;
    }
    for (int r = 0; r < 4; ++r) {
      if (r == col || a[r][col] == 0.0) continue;
      // Copied out because the loop below overwrites a[r][col] with zero while the factor is still
      // needed.
      const double f = a[r][col];
      for (int j = 0; j < 4; ++j) {
        a[r][j] -= f * a[col][j];
        inv[r][j] -= f * inv[col][j];
      }
    }
  }
  return MMatrix(inv);
}

namespace {

// Determinant of the 3x3 matrix left after dropping one row and one column. Skipping row 1 and
// column 2 packs rows 0, 2, 3 and columns 0, 1, 3 into s; si and sj advance only for kept entries.
double minor3(const double m[4][4], int skipRow, int skipCol) {
  double s[3][3];
  for (int i = 0, si = 0; i < 4; ++i) {
    if (i == skipRow) continue;
    for (int j = 0, sj = 0; j < 4; ++j) {
      if (j == skipCol) continue;
      s[si][sj++] = m[i][j];
    }
    ++si;
  }
  return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
         s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
         s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
}

}  // namespace

MMatrix MMatrix::adjoint() const {
  MMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.matrix[j][i] = (((i + j) & 1) ? -1.0 : 1.0) * minor3(matrix, i, j);
  return r;
}

// Divides everything by the corner element: with [3][3] = 2 all elements are halved and the corner
// becomes 1. A zero corner leaves the matrix as it is.
MMatrix MMatrix::homogenize() const {
  const double w = matrix[3][3];
  if (w == 0.0) return *this;
  return *this * (1.0 / w);
}

MMatrix& MMatrix::setToIdentity() {
  return *this = MMatrix();
}

MMatrix& MMatrix::setToProduct(const MMatrix& left, const MMatrix& right) {
  return *this = left * right;
}

double MMatrix::det4x4() const {
  double det = 0.0;
  // Expansion along row 0 with signs +, -, +, -.
  for (int j = 0; j < 4; ++j) det += ((j & 1) ? -1.0 : 1.0) * matrix[0][j] * minor3(matrix, 0, j);
  return det;
}

// Covers the upper-left block alone, so translation has no influence; a negative result means the
// linear part mirrors.
double MMatrix::det3x3() const {
  const auto& m = matrix;
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

MMatrix operator*(double scalar, const MMatrix& m) {
  return m * scalar;
}

std::ostream& operator<<(std::ostream& os, const MMatrix& m) {
  os << '[';
  for (int i = 0; i < 4; ++i) {
    os << (i ? ", [" : "[");
    for (int j = 0; j < 4; ++j) os << (j ? ", " : "") << m.matrix[i][j];
    os << ']';
  }
  return os << ']';
}
