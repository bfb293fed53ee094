#include "world/FormationTargets.h"

namespace throng {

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
