#pragma once
// Fixtures shared by the geometry tests and benchmarks: a terrain mesh and first-principles ray and
// closest-point tests written apart from the host's own.

#include <maya/MPoint.h>
#include <maya/MVector.h>
#include <mayahost/Geometry.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace geomtest {

/// A 200 x 200 unit height field of 100 x 100 quads (20,000 triangles), hills up to ~11 units.
inline mhost::MeshGeometry terrainGeometry() {
  mhost::PolyPlaneOptions o;
  o.width = 200.0;
  o.height = 200.0;
  o.subdivisionsX = 100;
  o.subdivisionsY = 100;
  mhost::MeshGeometry g = mhost::polyPlaneGeometry(o);
  std::vector<MPoint> points = g.points();
  for (MPoint& p : points)
    p.y = 8.0 * std::sin(p.x / 13.0) * std::cos(p.z / 17.0) + 3.0 * std::sin(p.x / 5.0 + p.z / 7.0);
  g.setPoints(points);
  return g;
}

struct Triangle {
  MPoint a, b, c;
};

inline std::vector<Triangle> trianglesOf(const mhost::MeshGeometry& g) {
  std::vector<Triangle> out;
  const std::vector<MPoint>& p = g.points();
  for (int f = 0; f < g.numFaces(); ++f) {
    const int* ids = g.faceConnects().data() + g.faceOffsets()[static_cast<size_t>(f)];
    for (int k = 0; k + 2 < g.faceCounts()[static_cast<size_t>(f)]; ++k)
      out.push_back({p[static_cast<size_t>(ids[0])], p[static_cast<size_t>(ids[k + 1])],
                     p[static_cast<size_t>(ids[k + 2])]});
  }
  return out;
}

/// A triangle made ready for plane-and-barycentric ray tests.
struct PlaneTriangle {
  double a[3], e1[3], e2[3], n[3];
  double d00, d01, d11, det, nLength;
};

inline std::vector<PlaneTriangle> planeTriangles(const std::vector<Triangle>& tris) {
  std::vector<PlaneTriangle> out;
  for (const Triangle& t : tris) {
    PlaneTriangle p;
    MVector e1 = t.b - t.a, e2 = t.c - t.a, n = e1 ^ e2;
    for (int k = 0; k < 3; ++k) {
      p.a[k] = t.a[k];
      p.e1[k] = e1[k];
      p.e2[k] = e2[k];
      p.n[k] = n[k];
    }
    p.d00 = e1 * e1;
    p.d01 = e1 * e2;
    p.d11 = e2 * e2;
    p.det = p.d00 * p.d11 - p.d01 * p.d01;
    p.nLength = n.length();
    out.push_back(p);
  }
  return out;
}

/// The ray parameter of the nearest hit (smallest |t| in [lo, hi]), by the plane of each triangle
/// and barycentric coordinates from dot products; NaN when nothing is hit.
inline double bruteForceHit(const std::vector<PlaneTriangle>& tris, const MPoint& o, const MVector& d,
                            double lo, double hi) {
  auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  const double od[3] = {o.x, o.y, o.z}, dd[3] = {d.x, d.y, d.z};
  const double dLength = d.length();
  double best = std::numeric_limits<double>::quiet_NaN();
  for (const PlaneTriangle& t : tris) {
    double denom = dot(t.n, dd);
    if (std::fabs(denom) < 1e-12 * t.nLength * dLength) continue;
    double ao[3] = {t.a[0] - od[0], t.a[1] - od[1], t.a[2] - od[2]};
    double param = dot(t.n, ao) / denom;
    if (param < lo || param > hi) continue;
    if (!std::isnan(best) && std::fabs(param) >= std::fabs(best)) continue;
    double w[3] = {-ao[0] + dd[0] * param, -ao[1] + dd[1] * param, -ao[2] + dd[2] * param};
    double d20 = dot(w, t.e1), d21 = dot(w, t.e2);
    double v = (t.d11 * d20 - t.d01 * d21) / t.det, u = (t.d00 * d21 - t.d01 * d20) / t.det;
    if (v < -1e-9 || u < -1e-9 || u + v > 1.0 + 1e-9) continue;
    best = param;
  }
  return best;
}

/// The distance from q to the nearest triangle: the projection onto the plane when it falls inside,
/// else the nearest point of the three edges.
inline double bruteForceDistance(const std::vector<Triangle>& tris, const MPoint& q) {
  auto segment = [](const MPoint& q, const MPoint& a, const MPoint& b) {
    MVector ab = b - a;
    double t = std::clamp(((q - a) * ab) / (ab * ab), 0.0, 1.0);
    return (q - (a + ab * t)).length();
  };
  double best = std::numeric_limits<double>::infinity();
  for (const Triangle& t : tris) {
    MVector n = ((t.b - t.a) ^ (t.c - t.a)).normal();
    MPoint p = q - n * ((q - t.a) * n);
    bool inside = (((t.b - t.a) ^ (p - t.a)) * n) >= 0 && (((t.c - t.b) ^ (p - t.b)) * n) >= 0 &&
                  (((t.a - t.c) ^ (p - t.c)) * n) >= 0;
    double d = inside ? (q - p).length()
                      : std::min({segment(q, t.a, t.b), segment(q, t.b, t.c), segment(q, t.c, t.a)});
    best = std::min(best, d);
  }
  return best;
}

}  // namespace geomtest
