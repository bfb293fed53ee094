#pragma once
/// The 4 by 4 matrix of the render-time procedurals: sixteen 32-bit floats, row-major (element
/// (r, c) is m[4r + c]). Points are row vectors, (x, y, z, 1) times the matrix, so row 3 holds the
/// translation. Every sum is formed in 32-bit floats in the order written below, so that the three
/// procedurals give the same bits for the same pose.

#include <array>

namespace throng {

struct SkinMatrix {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& at(int r, int c) { return m[static_cast<std::size_t>(4 * r + c)]; }
  float at(int r, int c) const { return m[static_cast<std::size_t>(4 * r + c)]; }

  /// All sixteen elements 0 (the start of a vertex's blend).
  static SkinMatrix zero();
  /// A times B: C(r, c) = A(r, 0)B(0, c) + A(r, 1)B(1, c) + A(r, 2)B(2, c) + A(r, 3)B(3, c).
  static SkinMatrix multiply(const SkinMatrix& a, const SkinMatrix& b);
  /// Every element times s.
  static SkinMatrix scale(const SkinMatrix& a, float s);
  /// The element-wise sum.
  static SkinMatrix add(const SkinMatrix& a, const SkinMatrix& b);
  /// (x, y, z, w) times M; the fourth result is always 1.
  static std::array<float, 4> transformPoint(const std::array<float, 4>& p, const SkinMatrix& mat);
};

/// Rows 0 to 3, columns 0 to 2 filled from twelve values (value 3r + c to (r, c)); column 3 is
/// (0, 0, 0, 1).
SkinMatrix matrixFromTwelve(const float values[12]);

/// Divides the triple by its length when that is above 0.01; shorter vectors stay as they are.
std::array<float, 3> normaliseVector(const std::array<float, 3>& v);

}  // namespace throng
