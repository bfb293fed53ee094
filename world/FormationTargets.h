#pragma once
/// The formation's target points, host-free: a lattice's points in formation order, and the move
/// of the points into world space by a float matrix (points as row vectors on its left), as the
/// formation node computes them.

#include "core/Numeric.h"

#include <array>
#include <functional>
#include <vector>

namespace throng {

/// A 4 x 4 float matrix in the host's row-vector convention (row 3: translation).
using FloatMatrix44 = std::array<std::array<float, 4>, 4>;

/// The point (x, y, z, 1) times the matrix, in single precision (w is not divided out: world
/// matrices keep it 1).
inline Float3 transformTarget(const Float3& p, const FloatMatrix44& m) {
  Float3 out{0.0f, 0.0f, 0.0f};
  for (int c = 0; c < 3; ++c) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
  return out;
}

/// The lattice point (s, t, u) in the lattice's own space.
using LatticePointQuery = std::function<Float3(int s, int t, int u)>;

/// The S x T x U lattice points with s outermost and u changing fastest, each moved by `world`.
/// Nothing for a division below 1.
std::vector<Float3> latticeTargets(int sDivisions, int tDivisions, int uDivisions, const LatticePointQuery& point,
                                   const FloatMatrix44& world);

/// The mesh's vertices (object space, in vertex order), each moved by `world`.
std::vector<Float3> meshTargets(const std::vector<Float3>& vertices, const FloatMatrix44& world);

}  // namespace throng
