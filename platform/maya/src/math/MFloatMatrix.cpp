#include <maya/MFloatMatrix.h>

#include <maya/MMatrix.h>

#include <cassert>
#include <cmath>
#include <ostream>

const MFloatMatrix MFloatMatrix::identity;

namespace {

MMatrix widen(const MFloatMatrix& m) {
  return MMatrix(m.matrix);
}

MFloatMatrix narrow(const MMatrix& m) {
  return MFloatMatrix(m.matrix);
}

}  // namespace

MFloatMatrix::MFloatMatrix(const float m[4][4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix[i][j] = m[i][j];
}

MFloatMatrix::MFloatMatrix(const double m[4][4]) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix[i][j] = static_cast<float>(m[i][j]);
}

MStatus MFloatMatrix::get(float dest[4][4]) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) dest[i][j] = matrix[i][j];
  return MS::kSuccess;
}

MStatus MFloatMatrix::get(double dest[4][4]) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) dest[i][j] = matrix[i][j];
  return MS::kSuccess;
}

float MFloatMatrix::operator()(unsigned int row, unsigned int col) const {
  assert(row < 4 && col < 4 && "MFloatMatrix index out of range");
  return matrix[row][col];
}

float& MFloatMatrix::operator()(unsigned int row, unsigned int col) {
  assert(row < 4 && col < 4 && "MFloatMatrix index out of range");
  return matrix[row][col];
}

MFloatMatrix MFloatMatrix::operator*(const MFloatMatrix& right) const {
  MFloatMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.matrix[i][j] = matrix[i][0] * right.matrix[0][j] + matrix[i][1] * right.matrix[1][j] +
                       matrix[i][2] * right.matrix[2][j] + matrix[i][3] * right.matrix[3][j];
  return r;
}

MFloatMatrix& MFloatMatrix::operator*=(const MFloatMatrix& right) {
  return *this = *this * right;
}

MFloatMatrix MFloatMatrix::operator*(float scalar) const {
  MFloatMatrix r(*this);
  return r *= scalar;
}

MFloatMatrix& MFloatMatrix::operator*=(float scalar) {
  for (auto& row : matrix)
    for (float& v : row) v *= scalar;
  return *this;
}

MFloatMatrix MFloatMatrix::operator+(const MFloatMatrix& right) const {
  MFloatMatrix r(*this);
  return r += right;
}

MFloatMatrix& MFloatMatrix::operator+=(const MFloatMatrix& right) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix[i][j] += right.matrix[i][j];
  return *this;
}

MFloatMatrix MFloatMatrix::operator-(const MFloatMatrix& right) const {
  MFloatMatrix r(*this);
  return r -= right;
}

MFloatMatrix& MFloatMatrix::operator-=(const MFloatMatrix& right) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) matrix[i][j] -= right.matrix[i][j];
  return *this;
}

bool MFloatMatrix::operator==(const MFloatMatrix& other) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (matrix[i][j] != other.matrix[i][j]) return false;
  return true;
}

bool MFloatMatrix::isEquivalent(const MFloatMatrix& other, float tolerance) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(matrix[i][j] - other.matrix[i][j]) <= tolerance)) return false;
  return true;
}

bool MFloatMatrix::isSingular() const {
  return widen(*this).isSingular();
}

MFloatMatrix MFloatMatrix::transpose() const {
  MFloatMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.matrix[i][j] = matrix[j][i];
  return r;
}

MFloatMatrix MFloatMatrix::inverse() const {
  return narrow(widen(*this).inverse());
}
MFloatMatrix MFloatMatrix::adjoint() const {
  return narrow(widen(*this).adjoint());
}
MFloatMatrix MFloatMatrix::homogenize() const {
  return narrow(widen(*this).homogenize());
}
MFloatMatrix& MFloatMatrix::setToIdentity() {
  return *this = MFloatMatrix();
}

MFloatMatrix& MFloatMatrix::setToProduct(const MFloatMatrix& left, const MFloatMatrix& right) {
  return *this = left * right;
}

float MFloatMatrix::det4x4() const {
  return static_cast<float>(widen(*this).det4x4());
}
float MFloatMatrix::det3x3() const {
  return static_cast<float>(widen(*this).det3x3());
}

MFloatMatrix operator*(float scalar, const MFloatMatrix& m) {
  return m * scalar;
}

std::ostream& operator<<(std::ostream& os, const MFloatMatrix& m) {
  os << '[';
  for (int i = 0; i < 4; ++i) {
    os << (i ? ", [" : "[");
    for (int j = 0; j < 4; ++j) os << (j ? ", " : "") << m.matrix[i][j];
    os << ']';
  }
  return os << ']';
}
