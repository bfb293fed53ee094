// Ray and closest-point tests over a mesh's triangles, and the hierarchy that prunes them.

#include "MeshBvh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mhost {

namespace {

constexpr size_t kLeafSize = 4;
constexpr int kBins = 12;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kStackSize = 128;  // deeper than any tree the build makes (depth 60, then halving)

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
  directionLength2_ = dot(direction_, direction_);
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
  double e1[3], e2[3];
  sub(b, a, e1);
  sub(c, a, e2);
  return triangle(a, e1, e2, dot(e1, e1) * dot(e2, e2), g, hit);
}

bool MeshRayTest::triangle(const double a[3], const double e1[3], const double e2[3], double edgeProduct, int g,
                           MeshRayHit* hit) const {
  double pv[3];
  cross(direction_, e2, pv);
  double det = dot(e1, pv);
  // A ray in the triangle's plane crosses no area of it: |det| <= 1e-12 |e1| |e2| |d|. Far from
  // that limit the squares decide it without the root.
  if (det == 0.0) return false;
  const double product = edgeProduct * directionLength2_;
  if (!(det * det > 1.02e-24 * product) || product < 1.0e-200) {
    if (std::fabs(det) <= 1.0e-12 * std::sqrt(product)) return false;
  }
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

// ---- building the hierarchy ----

namespace {

// The nearest float at or below / at or above a double.
float floatBelow(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) > v) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}
float floatAbove(double v) {
  float f = static_cast<float>(v);
  if (static_cast<double>(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

// A box grown a little beyond rounding, in floats that enclose it.
void roundOut(const double lo[3], const double hi[3], float outLo[3], float outHi[3]) {
  const double size = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  const double pad = 1.0e-9 * (1.0 + size);
  for (int a = 0; a < 3; ++a) {
    outLo[a] = floatBelow(lo[a] - pad);
    outHi[a] = floatAbove(hi[a] + pad);
  }
}

double halfArea(const double lo[3], const double hi[3]) {
  const double d[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
  return d[0] * d[1] + d[1] * d[2] + d[2] * d[0];
}

}  // namespace

void MeshBvh::build(const MeshGeometry& mesh) {
  mesh_ = &mesh;
  const MeshTriangles& tris = mesh.triangles();
  const std::vector<MPoint>& pts = mesh.points();
  const size_t n = static_cast<size_t>(tris.count());
  items_.resize(n);
  triangles_.reserveEmpty(n);
  nodes_.reserveEmpty(n / 2 + 1);  // every node but the lowest splits off at least two leaves
  for (size_t g = 0; g < n; ++g) {
    double p[3][3];
    for (int k = 0; k < 3; ++k) load(pts[static_cast<size_t>(tris.vertices[3 * g + static_cast<size_t>(k)])], p[k]);
    Item& item = items_[g];
    double longest = 0.0;
    for (int k = 0; k < 3; ++k) {
      double e[3];
      sub(p[(k + 1) % 3], p[k], e);
      longest = std::max(longest, std::sqrt(dot(e, e)));
    }
    item.edge = longest;
    item.id = static_cast<int>(g);
    for (int a = 0; a < 3; ++a) {
      item.lo[a] = std::min({p[0][a], p[1][a], p[2][a]});
      item.hi[a] = std::max({p[0][a], p[1][a], p[2][a]});
    }
  }
  if (n == 0) {
    root_ = Ref{};
    return;
  }
  root_ = buildRange(0, n, 0);
  float lo[3], hi[3];
  roundOut(root_.lo, root_.hi, lo, hi);
  for (int a = 0; a < 3; ++a) {
    root_.lo[a] = lo[a];
    root_.hi[a] = hi[a];
  }
  root_.maxEdge = floatAbove(root_.maxEdge);
}

MeshBvh::Ref MeshBvh::boundsOf(size_t begin, size_t end) const {
  Ref ref;
  for (int a = 0; a < 3; ++a) {
    ref.lo[a] = kInf;
    ref.hi[a] = -kInf;
  }
  ref.maxEdge = 0.0;
  for (size_t i = begin; i < end; ++i) {
    const Item& item = items_[i];
    for (int a = 0; a < 3; ++a) {
      ref.lo[a] = std::min(ref.lo[a], item.lo[a]);
      ref.hi[a] = std::max(ref.hi[a], item.hi[a]);
    }
    ref.maxEdge = std::max(ref.maxEdge, item.edge);
  }
  return ref;
}

bool MeshBvh::split(size_t begin, size_t end, int depth, size_t* mid) {
  const size_t count = end - begin;
  if (count <= kLeafSize || depth > 60) return false;
  // Box centres, kept doubled (lo + hi).
  double clo[3] = {kInf, kInf, kInf}, chi[3] = {-kInf, -kInf, -kInf};
  for (size_t i = begin; i < end; ++i) {
    for (int a = 0; a < 3; ++a) {
      const double c = items_[i].lo[a] + items_[i].hi[a];
      clo[a] = std::min(clo[a], c);
      chi[a] = std::max(chi[a], c);
    }
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (chi[a] - clo[a] > chi[axis] - clo[axis]) axis = a;
  }
  const double extent = chi[axis] - clo[axis];
  if (!(extent > 0.0)) return false;
  // Binned surface-area heuristic along the widest axis of the centres.
  struct Bin {
    double lo[3] = {kInf, kInf, kInf};
    double hi[3] = {-kInf, -kInf, -kInf};
    size_t count = 0;
  };
  Bin bins[kBins];
  const double scale = kBins / extent;
  auto binOf = [&](const Item& item) {
    const int b = static_cast<int>((item.lo[axis] + item.hi[axis] - clo[axis]) * scale);
    return std::clamp(b, 0, kBins - 1);
  };
  for (size_t i = begin; i < end; ++i) {
    const Item& item = items_[i];
    Bin& bin = bins[binOf(item)];
    ++bin.count;
    for (int a = 0; a < 3; ++a) {
      bin.lo[a] = std::min(bin.lo[a], item.lo[a]);
      bin.hi[a] = std::max(bin.hi[a], item.hi[a]);
    }
  }
  double leftCost[kBins];
  {
    Bin acc;
    for (int b = 0; b < kBins; ++b) {
      acc.count += bins[b].count;
      for (int a = 0; a < 3; ++a) {
        acc.lo[a] = std::min(acc.lo[a], bins[b].lo[a]);
        acc.hi[a] = std::max(acc.hi[a], bins[b].hi[a]);
      }
      leftCost[b] = acc.count ? halfArea(acc.lo, acc.hi) * static_cast<double>(acc.count) : -1.0;
    }
  }
  int best = -1;
  double bestCost = kInf;
  {
    Bin acc;
    for (int b = kBins - 1; b > 0; --b) {
      acc.count += bins[b].count;
      for (int a = 0; a < 3; ++a) {
        acc.lo[a] = std::min(acc.lo[a], bins[b].lo[a]);
        acc.hi[a] = std::max(acc.hi[a], bins[b].hi[a]);
      }
      if (acc.count == 0 || leftCost[b - 1] < 0.0) continue;
      const double cost = leftCost[b - 1] + halfArea(acc.lo, acc.hi) * static_cast<double>(acc.count);
      if (cost < bestCost) {
        bestCost = cost;
        best = b - 1;
      }
    }
  }
  Item* first = items_.data() + begin;
  Item* last = items_.data() + end;
  if (best < 0) {
    *mid = begin + count / 2;
    std::nth_element(first, items_.data() + *mid, last, [axis](const Item& x, const Item& y) {
      return x.lo[axis] + x.hi[axis] < y.lo[axis] + y.hi[axis];
    });
  } else {
    *mid = begin + static_cast<size_t>(std::partition(first, last, [&](const Item& item) {
                                          return binOf(item) <= best;
                                        }) -
                                        first);
  }
  return *mid > begin && *mid < end;
}

MeshBvh::Ref MeshBvh::buildRange(size_t begin, size_t end, int depth) {
  // Up to four parts: the range split, then its larger parts split again while they can be.
  Range parts[kWidth] = {{begin, end}};
  int count = 1;
  bool splittable[kWidth] = {true};
  while (count < kWidth) {
    int pick = -1;
    for (int i = 0; i < count; ++i) {
      if (splittable[i] && (pick < 0 || parts[i].end - parts[i].begin > parts[pick].end - parts[pick].begin))
        pick = i;
    }
    if (pick < 0) break;
    size_t mid;
    if (!split(parts[pick].begin, parts[pick].end, depth, &mid)) {
      splittable[pick] = false;
      continue;
    }
    parts[count] = {mid, parts[pick].end};
    splittable[count] = true;
    parts[pick].end = mid;
    ++count;
  }
  if (count == 1) return makeLeaves(begin, end, depth);
  return makeNode(parts, count, depth, false);
}

MeshBvh::Ref MeshBvh::makeLeaves(size_t begin, size_t end, int depth) {
  const size_t count = end - begin;
  if (count > static_cast<size_t>(kMaxLeaf)) {
    // Triangles whose centres coincide: any split of them will do.
    Range parts[kWidth];
    const size_t step = (count + kWidth - 1) / kWidth;
    int used = 0;
    for (size_t from = begin; from < end; from += step) parts[used++] = {from, std::min(end, from + step)};
    return makeNode(parts, used, depth, true);
  }
  const size_t first = triangles_.size();
  const MeshTriangles& tris = mesh_->triangles();
  for (size_t i = begin; i < end; ++i) {
    Triangle& t = triangles_.push();
    t.id = items_[i].id;
    for (int k = 0; k < 3; ++k) t.corner[k] = tris.vertices[3 * static_cast<size_t>(t.id) + static_cast<size_t>(k)];
  }
  Ref ref = boundsOf(begin, end);
  ref.code = ~static_cast<std::int32_t>((first << 4) | count);
  return ref;
}

MeshBvh::Ref MeshBvh::makeNode(const Range* parts, int count, int depth, bool leavesOnly) {
  const size_t index = nodes_.size();
  nodes_.push();
  Ref children[kWidth];
  for (int c = 0; c < count; ++c) {
    children[c] = leavesOnly ? makeLeaves(parts[c].begin, parts[c].end, depth + 1)
                             : buildRange(parts[c].begin, parts[c].end, depth + 1);
  }
  Node& node = nodes_[index];
  Ref ref;
  for (int a = 0; a < 3; ++a) {
    ref.lo[a] = kInf;
    ref.hi[a] = -kInf;
  }
  ref.maxEdge = 0.0;
  for (int c = 0; c < kWidth; ++c) {
    if (c >= count) {
      for (int a = 0; a < 3; ++a) {
        node.box[0][a][c] = std::numeric_limits<float>::infinity();
        node.box[1][a][c] = -std::numeric_limits<float>::infinity();
      }
      node.child[c] = 0;
      continue;
    }
    float lo[3], hi[3];
    roundOut(children[c].lo, children[c].hi, lo, hi);
    for (int a = 0; a < 3; ++a) {
      node.box[0][a][c] = lo[a];
      node.box[1][a][c] = hi[a];
      ref.lo[a] = std::min(ref.lo[a], children[c].lo[a]);
      ref.hi[a] = std::max(ref.hi[a], children[c].hi[a]);
    }
    node.child[c] = children[c].code;
    ref.maxEdge = std::max(ref.maxEdge, children[c].maxEdge);
  }
  node.used = count;
  node.unused[0] = node.unused[1] = node.unused[2] = 0;
  ref.code = static_cast<std::int32_t>(index);
  return ref;
}

// ---- walking the hierarchy ----

namespace {

// A ray as the box tests use it: for each axis the reciprocal direction (+inf along a zero
// component, so that a box either holds the origin's coordinate or is missed), which side of a
// box it meets first, and the origin moved so that every box is met as if grown by `margin` (a
// box side at b, grown outwards by m, is b - o' with o' = o + m or o - m).
struct RayFrame {
  double origin[3];
  double inverse[3];
  double nearOrigin[3];  ///< the origin as the near sides see it
  double farOrigin[3];
  int side[3];        ///< 0: enters through the low side; 1: through the high side
  int nearOffset[3];  ///< where a node's near and far sides of each axis are, in floats
  int farOffset[3];
  double lo, hi;
  double margin;

  RayFrame(const MeshRayTest& test, double maxEdge)
      : lo(test.lo()), hi(test.hi()), margin(3.0 * test.tolerance() * maxEdge) {
    for (int a = 0; a < 3; ++a) {
      origin[a] = test.origin()[a];
      const double d = test.direction()[a];
      inverse[a] = d == 0.0 ? kInf : 1.0 / d;
      side[a] = inverse[a] < 0.0 ? 1 : 0;
      nearOrigin[a] = side[a] ? origin[a] - margin : origin[a] + margin;
      farOrigin[a] = side[a] ? origin[a] + margin : origin[a] - margin;
      nearOffset[a] = (side[a] * 3 + a) * 4;
      farOffset[a] = ((1 - side[a]) * 3 + a) * 4;
    }
  }
};

// Distance along the ray (|param|) of the nearest point of the box interval [tn, tf].
inline double keyOf(double tn, double tf) {
  return tn <= 0.0 && tf >= 0.0 ? 0.0 : std::min(std::fabs(tn), std::fabs(tf));
}

#if defined(__SSE2__)
// The frame's numbers broadcast to both lanes, once per ray.
struct RayLanes {
  __m128d lo, hi;
  __m128d nearOrigin[3], farOrigin[3], inverse[3];
  explicit RayLanes(const RayFrame& ray) : lo(_mm_set1_pd(ray.lo)), hi(_mm_set1_pd(ray.hi)) {
    for (int a = 0; a < 3; ++a) {
      nearOrigin[a] = _mm_set1_pd(ray.nearOrigin[a]);
      farOrigin[a] = _mm_set1_pd(ray.farOrigin[a]);
      inverse[a] = _mm_set1_pd(ray.inverse[a]);
    }
  }
};

// keyOf in both lanes.
inline __m128d keysOf(__m128d tn, __m128d tf) {
  const __m128d zero = _mm_setzero_pd();
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  const __m128d straddles = _mm_and_pd(_mm_cmple_pd(tn, zero), _mm_cmpge_pd(tf, zero));
  return _mm_andnot_pd(straddles, _mm_min_pd(_mm_and_pd(tn, magnitude), _mm_and_pd(tf, magnitude)));
}
using Lanes = RayLanes;
#else
using Lanes = RayFrame;  // the plain loop reads the frame itself
#endif

// A node's four children's boxes (grown by the frame's margin) against the ray at once: a bit per
// child crossed within the ray's range, and the key (keyOf) of each crossed one. A NaN (the origin
// on a face, along a zero component) leaves an interval as it is.
template <class NodeT, class Lanes>
inline int crossChildren(const NodeT& node, const RayFrame& ray, const Lanes& lanes, double keys[4]) {
#if defined(__SSE2__)
  __m128d t0a = lanes.lo, t0b = lanes.lo, t1a = lanes.hi, t1b = lanes.hi;
  const float* box = &node.box[0][0][0];
  for (int a = 0; a < 3; ++a) {
    const __m128 nearBox = _mm_load_ps(box + ray.nearOffset[a]);
    const __m128 farBox = _mm_load_ps(box + ray.farOffset[a]);
    // The second operand of max and min wins where either is NaN.
    t0a = _mm_max_pd(_mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(nearBox), lanes.nearOrigin[a]), lanes.inverse[a]), t0a);
    t0b = _mm_max_pd(
        _mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(nearBox, nearBox)), lanes.nearOrigin[a]), lanes.inverse[a]),
        t0b);
    t1a = _mm_min_pd(_mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(farBox), lanes.farOrigin[a]), lanes.inverse[a]), t1a);
    t1b = _mm_min_pd(
        _mm_mul_pd(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(farBox, farBox)), lanes.farOrigin[a]), lanes.inverse[a]),
        t1b);
  }
  _mm_storeu_pd(keys, keysOf(t0a, t1a));
  _mm_storeu_pd(keys + 2, keysOf(t0b, t1b));
  return _mm_movemask_pd(_mm_cmple_pd(t0a, t1a)) | (_mm_movemask_pd(_mm_cmple_pd(t0b, t1b)) << 2);
#else
  (void)lanes;
  int crossed = 0;
  for (int c = 0; c < 4; ++c) {
    double t0 = ray.lo, t1 = ray.hi;
    for (int a = 0; a < 3; ++a) {
      const double ta = (node.box[ray.side[a]][a][c] - ray.nearOrigin[a]) * ray.inverse[a];
      const double tb = (node.box[1 - ray.side[a]][a][c] - ray.farOrigin[a]) * ray.inverse[a];
      t0 = ta > t0 ? ta : t0;
      t1 = tb < t1 ? tb : t1;
    }
    keys[c] = keyOf(t0, t1);
    if (t0 <= t1) crossed |= 1 << c;
  }
  return crossed;
#endif
}

// The root box (grown by the frame's margin) against the ray.
bool crossBox(const double lo[3], const double hi[3], const RayFrame& ray, double* tNear, double* tFar) {
  double t0 = ray.lo, t1 = ray.hi;
  for (int a = 0; a < 3; ++a) {
    const double ta = ((ray.side[a] ? hi[a] : lo[a]) - ray.nearOrigin[a]) * ray.inverse[a];
    const double tb = ((ray.side[a] ? lo[a] : hi[a]) - ray.farOrigin[a]) * ray.inverse[a];
    t0 = ta > t0 ? ta : t0;
    t1 = tb < t1 ? tb : t1;
  }
  *tNear = t0;
  *tFar = t1;
  return t0 <= t1;
}

// The leaf of a code: its first triangle and how many.
inline void leafOf(std::int32_t code, size_t* first, size_t* count) {
  const std::uint32_t leaf = ~static_cast<std::uint32_t>(code);
  *first = leaf >> 4;
  *count = leaf & 15u;
}

}  // namespace

void MeshBvh::nearestHit(const MeshRayTest& test, MeshRayHit* best, bool* found) const {
  if (triangles_.empty()) return;
  // One margin for every box: what the tolerance can add to the longest triangle.
  const RayFrame ray(test, root_.maxEdge);
  double tn, tf;
  if (!crossBox(root_.lo, root_.hi, ray, &tn, &tf)) return;
  const Lanes lanes(ray);
  const std::vector<MPoint>& pts = mesh_->points();
  MeshRayHit h;
  struct Entry {
    std::int32_t code;
    double key;
  };
  Entry stack[kStackSize];
  int top = 0;
  Entry at{root_.code, keyOf(tn, tf)};
  while (true) {
    if (!*found || at.key <= std::fabs(best->param)) {
      if (at.code < 0) {
        size_t first, count;
        leafOf(at.code, &first, &count);
        for (const Triangle *t = triangles_.data() + first, *end = t + count; t != end; ++t) {
          double a[3], b[3], c[3], e1[3], e2[3];
          load(pts[static_cast<size_t>(t->corner[0])], a);
          load(pts[static_cast<size_t>(t->corner[1])], b);
          load(pts[static_cast<size_t>(t->corner[2])], c);
          sub(b, a, e1);
          sub(c, a, e2);
          if (test.triangle(a, e1, e2, dot(e1, e1) * dot(e2, e2), t->id, &h) && (!*found || rayHitNearer(h, *best))) {
            *best = h;
            *found = true;
          }
        }
      } else {
        const Node& node = nodes_[static_cast<size_t>(at.code)];
        double keys[kWidth];
        int crossed = crossChildren(node, ray, lanes, keys);
        if (crossed != 0 && (crossed & (crossed - 1)) == 0) {  // one child: straight down
          const int c = __builtin_ctz(static_cast<unsigned>(crossed));
          at = Entry{node.child[c], keys[c]};
          continue;
        }
        // The crossed children, nearest first; all but the nearest wait on the stack.
        Entry next[kWidth];
        int m = 0;
        for (int c = 0; crossed != 0; ++c, crossed >>= 1) {
          if (!(crossed & 1)) continue;
          Entry e{node.child[c], keys[c]};
          int i = m++;
          for (; i > 0 && next[i - 1].key > e.key; --i) next[i] = next[i - 1];
          next[i] = e;
        }
        if (m > 0) {
          for (int i = m - 1; i > 0 && top < kStackSize; --i) stack[top++] = next[i];
          at = next[0];
          continue;
        }
      }
    }
    if (top == 0) break;
    at = stack[--top];
  }
}

void MeshBvh::allHits(const MeshRayTest& test, std::vector<MeshRayHit>* hits) const {
  if (triangles_.empty()) return;
  const RayFrame ray(test, root_.maxEdge);
  double tn, tf;
  if (!crossBox(root_.lo, root_.hi, ray, &tn, &tf)) return;
  const Lanes lanes(ray);
  std::int32_t stack[kStackSize];
  int top = 0;
  stack[top++] = root_.code;
  while (top > 0) {
    const std::int32_t code = stack[--top];
    if (code < 0) {
      size_t first, count;
      leafOf(code, &first, &count);
      for (const Triangle *t = triangles_.data() + first, *end = t + count; t != end; ++t) {
        MeshRayHit h;
        if (test.triangle(t->id, &h)) hits->push_back(h);
      }
      continue;
    }
    const Node& node = nodes_[static_cast<size_t>(code)];
    double keys[kWidth];
    const int crossed = crossChildren(node, ray, lanes, keys);
    for (int c = kWidth - 1; c >= 0; --c) {
      if ((crossed & (1 << c)) && top < kStackSize) stack[top++] = node.child[c];
    }
  }
}

void MeshBvh::closest(const MPoint& query, double maxDistance, MeshClosestPoint* best) const {
  if (triangles_.empty()) return;
  const MeshTriangles& tris = mesh_->triangles();
  const std::vector<MPoint>& pts = mesh_->points();
  double q[3];
  load(query, q);
  double limit2 = maxDistance * maxDistance;
  if (!(maxDistance < kInf)) limit2 = kInf;
  double best2 = std::min(limit2, best->distance * best->distance);
  int bestTriangle = -1;
  double bestV = 0.0, bestW = 0.0;
  auto boxDistance2 = [&q](const double lo[3], const double hi[3]) {
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double d = q[a] < lo[a] ? lo[a] - q[a] : (q[a] > hi[a] ? q[a] - hi[a] : 0.0);
      d2 += d * d;
    }
    return d2;
  };
  struct Entry {
    std::int32_t code;
    double d2;
  };
  Entry stack[kStackSize];
  int top = 0;
  stack[top++] = {root_.code, boxDistance2(root_.lo, root_.hi)};
  while (top > 0) {
    const Entry e = stack[--top];
    if (e.d2 > best2) continue;
    if (e.code < 0) {
      size_t first, count;
      leafOf(e.code, &first, &count);
      for (const Triangle *t = triangles_.data() + first, *end = t + count; t != end; ++t) {
        const int g = t->id;
        double a[3], b[3], c[3];
        load(pts[static_cast<size_t>(t->corner[0])], a);
        load(pts[static_cast<size_t>(t->corner[1])], b);
        load(pts[static_cast<size_t>(t->corner[2])], c);
        double bv, bw;
        closestOnTriangle(q, a, b, c, &bv, &bw);
        double p[3], d[3];
        for (int k = 0; k < 3; ++k) p[k] = a[k] * (1.0 - bv - bw) + b[k] * bv + c[k] * bw;
        sub(p, q, d);
        const double d2 = dot(d, d);
        if (d2 < best2 || (d2 == best2 && bestTriangle >= 0 && g < bestTriangle)) {
          best2 = d2;
          bestTriangle = g;
          bestV = bv;
          bestW = bw;
        }
      }
      continue;
    }
    const Node& node = nodes_[static_cast<size_t>(e.code)];
    // The children nearest the point go on top of the stack.
    Entry next[kWidth];
    int m = 0;
    for (int c = 0; c < node.used; ++c) {
      const double lo[3] = {node.box[0][0][c], node.box[0][1][c], node.box[0][2][c]};
      const double hi[3] = {node.box[1][0][c], node.box[1][1][c], node.box[1][2][c]};
      const Entry entry{node.child[c], boxDistance2(lo, hi)};
      if (entry.d2 > best2) continue;
      int i = m++;
      for (; i > 0 && next[i - 1].d2 < entry.d2; --i) next[i] = next[i - 1];
      next[i] = entry;
    }
    for (int i = 0; i < m && top < kStackSize; ++i) stack[top++] = next[i];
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
