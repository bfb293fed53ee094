// Ray and closest-point tests over a mesh's triangles, and the hierarchy that prunes them.

#include "MeshBvh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mhost {

namespace {

constexpr int kLeafSize = 4;
constexpr int kBins = 12;
constexpr double kInf = std::numeric_limits<double>::infinity();

void load(const MPoint& p, double out[3]) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

double dot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void sub(const double a[3], const double b[3], double out[3]) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}

void cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Closest point of triangle abc to p (Ericson, Real-Time Collision Detection 5.1.5), as
// barycentric weights of b and c.
void closestOnTriangle(const double p[3], const double a[3], const double b[3], const double c[3], double* v,
                       double* w) {
  double ab[3], ac[3], ap[3];
  sub(b, a, ab);
  sub(c, a, ac);
  sub(p, a, ap);
  double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0.0 && d2 <= 0.0) {
    *v = 0.0;
    *w = 0.0;
    return;
  }
  double bp[3];
  sub(p, b, bp);
  double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0.0 && d4 <= d3) {
    *v = 1.0;
    *w = 0.0;
    return;
  }
  double vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
    *v = d1 / (d1 - d3);
    *w = 0.0;
    return;
  }
  double cp[3];
  sub(p, c, cp);
  double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0.0 && d5 <= d6) {
    *v = 0.0;
    *w = 1.0;
    return;
  }
  double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
    *v = 0.0;
    *w = d2 / (d2 - d6);
    return;
  }
  double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
    double t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    *v = 1.0 - t;
    *w = t;
    return;
  }
  double denom = va + vb + vc;
  if (denom == 0.0) {  // degenerate (zero-area) triangle: its first corner
    *v = 0.0;
    *w = 0.0;
    return;
  }
  *v = vb / denom;
  *w = vc / denom;
}

}  // namespace

bool rayHitNearer(const MeshRayHit& a, const MeshRayHit& b) {
  double da = std::fabs(a.param), db = std::fabs(b.param);
  if (da != db) return da < db;
  bool aBehind = a.param < 0.0, bBehind = b.param < 0.0;
  if (aBehind != bBehind) return !aBehind;
  return a.globalTriangle < b.globalTriangle;
}

// ---- one ray ----

MeshRayTest::MeshRayTest(const MeshGeometry& mesh, const MeshRay& ray)
    : mesh_(mesh), tris_(mesh.triangles()), tolerance_(std::max(0.0, ray.tolerance)) {
  load(ray.source, origin_);
  direction_[0] = ray.direction.x;
  direction_[1] = ray.direction.y;
  direction_[2] = ray.direction.z;
  for (int i = 0; i < 3; ++i) inverse_[i] = 1.0 / direction_[i];
  hi_ = ray.maxParam;
  lo_ = ray.bothDirections ? -ray.maxParam : 0.0;
}

bool MeshRayTest::triangle(int g, MeshRayHit* hit) const {
  const int* v = tris_.vertices.data() + 3 * g;
  const std::vector<MPoint>& pts = mesh_.points();
  double a[3], b[3], c[3];
  load(pts[static_cast<size_t>(v[0])], a);
  load(pts[static_cast<size_t>(v[1])], b);
  load(pts[static_cast<size_t>(v[2])], c);
  double e1[3], e2[3], pv[3];
  sub(b, a, e1);
  sub(c, a, e2);
  cross(direction_, e2, pv);
  double det = dot(e1, pv);
  // A ray in the triangle's plane crosses no area of it.
  double scale = std::sqrt(dot(e1, e1) * dot(e2, e2) * dot(direction_, direction_));
  if (std::fabs(det) <= 1.0e-12 * scale || det == 0.0) return false;
  double inv = 1.0 / det;
  double tv[3];
  sub(origin_, a, tv);
  double u = dot(tv, pv) * inv;
  if (u < -tolerance_ || u > 1.0 + 2.0 * tolerance_) return false;
  double qv[3];
  cross(tv, e1, qv);
  double w = dot(direction_, qv) * inv;
  if (w < -tolerance_ || u + w > 1.0 + tolerance_) return false;
  double t = dot(e2, qv) * inv;
  if (t < lo_ || t > hi_) return false;
  hit->param = t;
  hit->globalTriangle = g;
  hit->face = tris_.face[static_cast<size_t>(g)];
  hit->triangle = g - tris_.faceFirst[static_cast<size_t>(hit->face)];
  hit->bary1 = u;
  hit->bary2 = w;
  return true;
}

// ---- the hierarchy ----

MeshBvh::MeshBvh(const MeshGeometry& mesh) : mesh_(mesh) {
  const MeshTriangles& tris = mesh.triangles();
  int n = tris.count();
  order_.resize(static_cast<size_t>(n));
  centroids_.resize(static_cast<size_t>(3 * n));
  boxes_.resize(static_cast<size_t>(6 * n));
  edges_.resize(static_cast<size_t>(n));
  const std::vector<MPoint>& pts = mesh.points();
  for (int g = 0; g < n; ++g) {
    order_[static_cast<size_t>(g)] = g;
    double p[3][3];
    for (int k = 0; k < 3; ++k)
      load(pts[static_cast<size_t>(tris.vertices[static_cast<size_t>(3 * g + k)])], p[k]);
    double longest = 0.0;
    for (int k = 0; k < 3; ++k) {
      double e[3];
      sub(p[(k + 1) % 3], p[k], e);
      longest = std::max(longest, std::sqrt(dot(e, e)));
    }
    edges_[static_cast<size_t>(g)] = longest;
    for (int axis = 0; axis < 3; ++axis) {
      double lo = std::min({p[0][axis], p[1][axis], p[2][axis]});
      double hi = std::max({p[0][axis], p[1][axis], p[2][axis]});
      boxes_[static_cast<size_t>(6 * g + axis)] = lo;
      boxes_[static_cast<size_t>(6 * g + 3 + axis)] = hi;
      centroids_[static_cast<size_t>(3 * g + axis)] = (p[0][axis] + p[1][axis] + p[2][axis]) / 3.0;
    }
  }
  nodes_.reserve(static_cast<size_t>(std::max(1, 2 * n / kLeafSize + 1)));
  if (n > 0) build(0, n, 0);
}

int MeshBvh::build(int begin, int end, int depth) {
  int index = static_cast<int>(nodes_.size());
  nodes_.push_back(Node{});
  Node node{};
  double clo[3] = {kInf, kInf, kInf}, chi[3] = {-kInf, -kInf, -kInf};
  for (int a = 0; a < 3; ++a) {
    node.lo[a] = kInf;
    node.hi[a] = -kInf;
  }
  node.maxEdge = 0.0;
  for (int i = begin; i < end; ++i) {
    int g = order_[static_cast<size_t>(i)];
    for (int a = 0; a < 3; ++a) {
      node.lo[a] = std::min(node.lo[a], boxes_[static_cast<size_t>(6 * g + a)]);
      node.hi[a] = std::max(node.hi[a], boxes_[static_cast<size_t>(6 * g + 3 + a)]);
      double c = centroids_[static_cast<size_t>(3 * g + a)];
      clo[a] = std::min(clo[a], c);
      chi[a] = std::max(chi[a], c);
    }
    node.maxEdge = std::max(node.maxEdge, edges_[static_cast<size_t>(g)]);
  }
  int count = end - begin;
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (chi[a] - clo[a] > chi[axis] - clo[axis]) axis = a;
  }
  double extent = chi[axis] - clo[axis];
  if (count <= kLeafSize || extent <= 0.0 || depth > 60) {
    node.first = begin;
    node.count = count;
    nodes_[static_cast<size_t>(index)] = node;
    return index;
  }
  // Binned surface-area heuristic along the widest axis of the centroids.
  struct Bin {
    double lo[3] = {kInf, kInf, kInf};
    double hi[3] = {-kInf, -kInf, -kInf};
    int count = 0;
  };
  Bin bins[kBins];
  auto binOf = [&](int g) {
    int b = static_cast<int>((centroids_[static_cast<size_t>(3 * g + axis)] - clo[axis]) / extent * kBins);
    return std::clamp(b, 0, kBins - 1);
  };
  for (int i = begin; i < end; ++i) {
    int g = order_[static_cast<size_t>(i)];
    Bin& bin = bins[binOf(g)];
    ++bin.count;
    for (int a = 0; a < 3; ++a) {
      bin.lo[a] = std::min(bin.lo[a], boxes_[static_cast<size_t>(6 * g + a)]);
      bin.hi[a] = std::max(bin.hi[a], boxes_[static_cast<size_t>(6 * g + 3 + a)]);
    }
  }
  auto area = [](const double lo[3], const double hi[3]) {
    double d[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    return d[0] * d[1] + d[1] * d[2] + d[2] * d[0];
  };
  double leftArea[kBins], rightArea[kBins];
  int leftCount[kBins], rightCount[kBins];
  {
    Bin acc;
    for (int b = 0; b < kBins; ++b) {
      acc.count += bins[b].count;
      for (int a = 0; a < 3; ++a) {
        acc.lo[a] = std::min(acc.lo[a], bins[b].lo[a]);
        acc.hi[a] = std::max(acc.hi[a], bins[b].hi[a]);
      }
      leftCount[b] = acc.count;
      leftArea[b] = acc.count ? area(acc.lo, acc.hi) : 0.0;
    }
  }
  {
    Bin acc;
    for (int b = kBins - 1; b >= 0; --b) {
      acc.count += bins[b].count;
      for (int a = 0; a < 3; ++a) {
        acc.lo[a] = std::min(acc.lo[a], bins[b].lo[a]);
        acc.hi[a] = std::max(acc.hi[a], bins[b].hi[a]);
      }
      rightCount[b] = acc.count;
      rightArea[b] = acc.count ? area(acc.lo, acc.hi) : 0.0;
    }
  }
  int split = -1;
  double bestCost = kInf;
  for (int b = 0; b + 1 < kBins; ++b) {
    if (leftCount[b] == 0 || rightCount[b + 1] == 0) continue;
    double cost = leftArea[b] * leftCount[b] + rightArea[b + 1] * rightCount[b + 1];
    if (cost < bestCost) {
      bestCost = cost;
      split = b;
    }
  }
  int mid;
  if (split < 0) {
    mid = begin + count / 2;
    std::nth_element(order_.begin() + begin, order_.begin() + mid, order_.begin() + end, [&](int x, int y) {
      return centroids_[static_cast<size_t>(3 * x + axis)] < centroids_[static_cast<size_t>(3 * y + axis)];
    });
  } else {
    auto it = std::partition(order_.begin() + begin, order_.begin() + end,
                             [&](int g) { return binOf(g) <= split; });
    mid = static_cast<int>(it - order_.begin());
  }
  node.count = 0;
  build(begin, mid, depth + 1);
  node.first = build(mid, end, depth + 1);
  nodes_[static_cast<size_t>(index)] = node;
  return index;
}

bool MeshBvh::crossBox(const Node& node, const MeshRayTest& test, double margin, double* tNear,
                       double* tFar) const {
  double t0 = test.lo(), t1 = test.hi();
  const double* o = test.origin();
  const double* d = test.direction();
  const double* inv = test.inverse();
  for (int a = 0; a < 3; ++a) {
    double lo = node.lo[a] - margin, hi = node.hi[a] + margin;
    if (d[a] == 0.0) {
      if (o[a] < lo || o[a] > hi) return false;
      continue;
    }
    double ta = (lo - o[a]) * inv[a], tb = (hi - o[a]) * inv[a];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  *tNear = t0;
  *tFar = t1;
  return true;
}

void MeshBvh::nearestHit(const MeshRayTest& test, MeshRayHit* best, bool* found) const {
  if (nodes_.empty()) return;
  // Boxes are widened a little beyond rounding, and by what the tolerance adds to a triangle.
  auto marginOf = [&](const Node& n) {
    double size = std::max({n.hi[0] - n.lo[0], n.hi[1] - n.lo[1], n.hi[2] - n.lo[2]});
    return 3.0 * test.tolerance() * n.maxEdge + 1.0e-9 * (1.0 + size);
  };
  // Distance along the ray (|param|) of the nearest point of the box interval.
  auto keyOf = [](double tn, double tf) {
    return tn <= 0.0 && tf >= 0.0 ? 0.0 : std::min(std::fabs(tn), std::fabs(tf));
  };
  struct Entry {
    int node;
    double key;
  };
  Entry stack[128];
  int top = 0;
  double tn, tf;
  if (!crossBox(nodes_[0], test, marginOf(nodes_[0]), &tn, &tf)) return;
  stack[top++] = {0, keyOf(tn, tf)};
  while (top > 0) {
    Entry e = stack[--top];
    if (*found && e.key > std::fabs(best->param)) continue;
    const Node& n = nodes_[static_cast<size_t>(e.node)];
    if (n.count > 0) {
      for (int i = n.first; i < n.first + n.count; ++i) {
        MeshRayHit h;
        if (test.triangle(order_[static_cast<size_t>(i)], &h) && (!*found || rayHitNearer(h, *best))) {
          *best = h;
          *found = true;
        }
      }
      continue;
    }
    int children[2] = {e.node + 1, n.first};
    Entry entries[2];
    int m = 0;
    for (int c : children) {
      const Node& child = nodes_[static_cast<size_t>(c)];
      if (crossBox(child, test, marginOf(child), &tn, &tf)) entries[m++] = {c, keyOf(tn, tf)};
    }
    // The nearer child goes on top of the stack.
    if (m == 2 && entries[0].key < entries[1].key) std::swap(entries[0], entries[1]);
    for (int i = 0; i < m && top < 128; ++i) stack[top++] = entries[i];
  }
}

void MeshBvh::allHits(const MeshRayTest& test, std::vector<MeshRayHit>* hits) const {
  if (nodes_.empty()) return;
  std::vector<int> stack{0};
  double tn, tf;
  while (!stack.empty()) {
    int index = stack.back();
    stack.pop_back();
    const Node& n = nodes_[static_cast<size_t>(index)];
    double size = std::max({n.hi[0] - n.lo[0], n.hi[1] - n.lo[1], n.hi[2] - n.lo[2]});
    double margin = 3.0 * test.tolerance() * n.maxEdge + 1.0e-9 * (1.0 + size);
    if (!crossBox(n, test, margin, &tn, &tf)) continue;
    if (n.count > 0) {
      for (int i = n.first; i < n.first + n.count; ++i) {
        MeshRayHit h;
        if (test.triangle(order_[static_cast<size_t>(i)], &h)) hits->push_back(h);
      }
      continue;
    }
    stack.push_back(n.first);
    stack.push_back(index + 1);
  }
}

void MeshBvh::closest(const MPoint& query, double maxDistance, MeshClosestPoint* best) const {
  if (nodes_.empty()) return;
  const MeshTriangles& tris = mesh_.triangles();
  const std::vector<MPoint>& pts = mesh_.points();
  double q[3];
  load(query, q);
  double limit2 = maxDistance * maxDistance;
  if (!(maxDistance < kInf)) limit2 = kInf;
  double best2 = std::min(limit2, best->distance * best->distance);
  int bestTriangle = -1;
  double bestV = 0.0, bestW = 0.0;
  auto boxDistance2 = [&](const Node& n) {
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      double d = q[a] < n.lo[a] ? n.lo[a] - q[a] : (q[a] > n.hi[a] ? q[a] - n.hi[a] : 0.0);
      d2 += d * d;
    }
    return d2;
  };
  struct Entry {
    int node;
    double d2;
  };
  Entry stack[128];
  int top = 0;
  stack[top++] = {0, boxDistance2(nodes_[0])};
  while (top > 0) {
    Entry e = stack[--top];
    if (e.d2 > best2) continue;
    const Node& n = nodes_[static_cast<size_t>(e.node)];
    if (n.count > 0) {
      for (int i = n.first; i < n.first + n.count; ++i) {
        int g = order_[static_cast<size_t>(i)];
        const int* v = tris.vertices.data() + 3 * g;
        double a[3], b[3], c[3];
        load(pts[static_cast<size_t>(v[0])], a);
        load(pts[static_cast<size_t>(v[1])], b);
        load(pts[static_cast<size_t>(v[2])], c);
        double bv, bw;
        closestOnTriangle(q, a, b, c, &bv, &bw);
        double p[3], d[3];
        for (int k = 0; k < 3; ++k) p[k] = a[k] * (1.0 - bv - bw) + b[k] * bv + c[k] * bw;
        sub(p, q, d);
        double d2 = dot(d, d);
        if (d2 < best2 || (d2 == best2 && bestTriangle >= 0 && g < bestTriangle)) {
          best2 = d2;
          bestTriangle = g;
          bestV = bv;
          bestW = bw;
        }
      }
      continue;
    }
    Entry entries[2] = {{e.node + 1, boxDistance2(nodes_[static_cast<size_t>(e.node + 1)])},
                        {n.first, boxDistance2(nodes_[static_cast<size_t>(n.first)])}};
    if (entries[0].d2 < entries[1].d2) std::swap(entries[0], entries[1]);
    for (const Entry& c : entries) {
      if (c.d2 <= best2 && top < 128) stack[top++] = c;
    }
  }
  if (bestTriangle < 0) return;
  const int* v = tris.vertices.data() + 3 * bestTriangle;
  const MPoint& a = pts[static_cast<size_t>(v[0])];
  const MPoint& b = pts[static_cast<size_t>(v[1])];
  const MPoint& c = pts[static_cast<size_t>(v[2])];
  best->point = MPoint(a.x * (1.0 - bestV - bestW) + b.x * bestV + c.x * bestW,
                       a.y * (1.0 - bestV - bestW) + b.y * bestV + c.y * bestW,
                       a.z * (1.0 - bestV - bestW) + b.z * bestV + c.z * bestW);
  best->distance = std::sqrt(best2);
  best->globalTriangle = bestTriangle;
  best->face = tris.face[static_cast<size_t>(bestTriangle)];
  best->triangle = bestTriangle - tris.faceFirst[static_cast<size_t>(best->face)];
  best->bary1 = bestV;
  best->bary2 = bestW;
}

}  // namespace mhost
