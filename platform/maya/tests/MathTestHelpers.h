#pragma once
// Hand-built matrices for checking the math types against first principles, and gtest
// predicates that print both matrices on failure.

#include <maya/MMatrix.h>
#include <maya/MVector.h>

#include <gtest/gtest.h>

#include <cmath>

namespace mathtest {

/// Each of x, y and z within `tolerance` of the value given (points and vectors alike).
template <class Xyz>
void expectXyz(const Xyz& actual, double x, double y, double z, double tolerance = 1e-12) {
  EXPECT_NEAR(actual.x, x, tolerance);
  EXPECT_NEAR(actual.y, y, tolerance);
  EXPECT_NEAR(actual.z, z, tolerance);
}

constexpr double kPi = 3.14159265358979323846;
inline double deg(double d) {
  return d * kPi / 180.0;
}

// Row-vector rotations written out from the right-hand rule: Rx takes +y towards +z, Ry takes
// +z towards +x, Rz takes +x towards +y.
inline MMatrix rotX(double a) {
  const double c = std::cos(a), s = std::sin(a);
  const double m[4][4] = {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}};
  return MMatrix(m);
}
inline MMatrix rotY(double a) {
  const double c = std::cos(a), s = std::sin(a);
  const double m[4][4] = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}};
  return MMatrix(m);
}
inline MMatrix rotZ(double a) {
  const double c = std::cos(a), s = std::sin(a);
  const double m[4][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  return MMatrix(m);
}
inline MMatrix translate(double x, double y, double z) {
  MMatrix m;
  m.matrix[3][0] = x;
  m.matrix[3][1] = y;
  m.matrix[3][2] = z;
  return m;
}
inline MMatrix translate(const MVector& v) {
  return translate(v.x, v.y, v.z);
}
inline MMatrix scale(double x, double y, double z) {
  MMatrix m;
  m.matrix[0][0] = x;
  m.matrix[1][1] = y;
  m.matrix[2][2] = z;
  return m;
}
inline MMatrix shear(double xy, double xz, double yz) {
  MMatrix m;
  m.matrix[1][0] = xy;
  m.matrix[2][0] = xz;
  m.matrix[2][1] = yz;
  return m;
}

inline ::testing::AssertionResult matrixNear(const char* ea, const char* eb, const char*, const MMatrix& a,
                                             const MMatrix& b, double tolerance) {
  if (a.isEquivalent(b, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ea << " = " << a << "\n"
                                       << eb << " = " << b << "\ndiffer by more than " << tolerance;
}

}  // namespace mathtest

#define EXPECT_MATRIX_NEAR(a, b, tol) EXPECT_PRED_FORMAT3(mathtest::matrixNear, a, b, tol)
