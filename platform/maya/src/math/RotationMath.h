#pragma once
// Rotation and linear-part helpers shared by the math types. Everything here works on row-vector
// 3x3 matrices (a direction d becomes d x M), the host's convention.

#include <maya/MMatrix.h>

namespace mhost {
namespace math {

struct Mat3 {
  double m[3][3];
};

/// The upper-left 3x3 of a host matrix.
inline Mat3 upper3(const MMatrix& matrix) {
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = matrix.matrix[i][j];
  return r;
}

/// A host matrix with this 3x3 part and no translation.
inline MMatrix toMatrix(const Mat3& linear) {
  MMatrix r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.matrix[i][j] = linear.m[i][j];
  return r;
}

Mat3 identity3();
Mat3 multiply3(const Mat3& a, const Mat3& b);
Mat3 transpose3(const Mat3& a);
double determinant3(const Mat3& a);
/// False (and `out` untouched) when the matrix is singular.
bool inverse3(const Mat3& a, Mat3& out);

/// Right-handed rotation about one axis (0 x, 1 y, 2 z) by `angle` radians.
Mat3 axisRotation(int axis, double angle);

/// Rotation of three Euler angles (radians). `order` is 0-based: xyz, yzx, zxy, xzy, yxz, zyx; the
/// first named axis is applied first, so xyz gives Rx x Ry x Rz.
Mat3 eulerToMatrix(double x, double y, double z, int order);

/// Angles (radians) of a proper rotation in the given 0-based order. The middle angle lies in
/// [-pi/2, pi/2]; at gimbal lock the first angle is 0 and the last absorbs the rest.
void matrixToEuler(const Mat3& rotation, int order, double& x, double& y, double& z);

/// Splits the linear part of a transform into scale x shear x rotation. Gram-Schmidt takes the x row
/// first, then y, then z; shear is (xy, xz, yz). A mirrored part (negative determinant) is expressed
/// by a negative z scale. Zero-length rows get a zero scale and an arbitrary orthogonal axis, so the
/// product always rebuilds the input.
void decomposeLinear(const Mat3& linear, double scale[3], double shear[3], Mat3& rotation);

/// The proper rotation hidden in a linear part (scale and shear removed).
Mat3 orthonormalRotation(const Mat3& linear);

/// Unit quaternion (x, y, z, w) <-> row-vector rotation matrix.
Mat3 quaternionToMatrix(double x, double y, double z, double w);
void matrixToQuaternion(const Mat3& rotation, double& x, double& y, double& z, double& w);

/// Wraps an angle into [-pi, pi].
double wrapPi(double angle);

constexpr double kPi = 3.14159265358979323846;

}  // namespace math
}  // namespace mhost
