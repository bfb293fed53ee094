#pragma once
// The ray test of one triangle and the bounding-volume hierarchy over a mesh's triangles.

#include <mayahost/MeshGeometry.h>

#include <vector>

namespace mhost {

/// The mesh's hit order: nearer the source first (|param|), a hit in front before one behind at the
/// same distance, then the lower triangle.
bool rayHitNearer(const MeshRayHit& a, const MeshRayHit& b);

/// One ray against the triangles of one mesh (Moller-Trumbore in double precision, triangles
/// widened by the ray's tolerance in barycentric terms).
class MeshRayTest {
 public:
  MeshRayTest(const MeshGeometry& mesh, const MeshRay& ray);
  /// Tests triangle `g` (mesh-wide index); fills the hit without its point.
  bool triangle(int g, MeshRayHit* hit) const;
  /// The parameter range [lo, hi] in which hits count.
  double lo() const { return lo_; }
  double hi() const { return hi_; }
  const double* origin() const { return origin_; }
  const double* direction() const { return direction_; }
  const double* inverse() const { return inverse_; }
  double tolerance() const { return tolerance_; }

 private:
  const MeshGeometry& mesh_;
  const MeshTriangles& tris_;
  double origin_[3];
  double direction_[3];
  double inverse_[3];
  double lo_, hi_;
  double tolerance_;
};

class MeshBvh {
 public:
  explicit MeshBvh(const MeshGeometry& mesh);

  /// Updates *best (and *found) with the nearest hit by the mesh's hit order.
  void nearestHit(const MeshRayTest& test, MeshRayHit* best, bool* found) const;
  void allHits(const MeshRayTest& test, std::vector<MeshRayHit>* hits) const;
  /// Updates *best when a point nearer than best->distance (and within maxDistance) is found.
  void closest(const MPoint& query, double maxDistance, MeshClosestPoint* best) const;

 private:
  struct Node {
    double lo[3];
    double hi[3];
    double maxEdge;  ///< longest triangle edge below: how far a tolerance can widen them
    int first;       ///< leaf: first entry of order_; inner: the second child (the first follows)
    int count;       ///< leaf: triangles; inner: 0
  };
  int build(int begin, int end, int depth);
  /// The parameter interval in which the ray crosses the node's box grown by `margin`; false when
  /// it misses it within the test's range.
  bool crossBox(const Node& node, const MeshRayTest& test, double margin, double* tNear, double* tFar) const;

  const MeshGeometry& mesh_;
  std::vector<Node> nodes_;
  std::vector<int> order_;  ///< triangle ids in leaf order
  std::vector<double> centroids_;
  std::vector<double> boxes_;  ///< per triangle: lo xyz, hi xyz
  std::vector<double> edges_;  ///< per triangle: longest edge
};

}  // namespace mhost
