#include "world/FormationTargets.h"

namespace throng {

Float3 transformTarget(const Float3& p, const FloatMatrix44& m) {
  Float3 out{0.0f, 0.0f, 0.0f};
  for (int c = 0; c < 3; ++c) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
  return out;
}

std::vector<Float3> latticeTargets(int sDivisions, int tDivisions, int uDivisions, const LatticePointQuery& point,
                                   const FloatMatrix44& world) {
  std::vector<Float3> targets;
  if (sDivisions < 1 || tDivisions < 1 || uDivisions < 1) return targets;
  targets.reserve(static_cast<size_t>(sDivisions) * tDivisions * uDivisions);
  for (int s = 0; s < sDivisions; ++s) {
    for (int t = 0; t < tDivisions; ++t) {
      for (int u = 0; u < uDivisions; ++u) targets.push_back(transformTarget(point(s, t, u), world));
    }
  }
  return targets;
}

std::vector<Float3> meshTargets(const std::vector<Float3>& vertices, const FloatMatrix44& world) {
  std::vector<Float3> targets;
  targets.reserve(vertices.size());
  for (const Float3& v : vertices) targets.push_back(transformTarget(v, world));
  return targets;
}

}  // namespace throng
