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

constexpr size_t kLeafSize = 2;
constexpr int kBins = 12;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kInfF = std::numeric_limits<float>::infinity();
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

inline __attribute__((always_inline)) bool MeshRayTest::triangle(const double a[3], const double e1[3], const double e2[3], double edgeProduct, int g,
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

// ---- building the hierarchy ----

namespace {

// The next float below / above a finite or infinite float (by its bits: no library call).
float stepDown(float f) {
  if (f == 0.0f) return -std::numeric_limits<float>::denorm_min();
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  bits = f > 0.0f ? bits - 1 : bits + 1;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
float stepUp(float f) {
  if (f == 0.0f) return std::numeric_limits<float>::denorm_min();
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  bits = f > 0.0f ? bits + 1 : bits - 1;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The nearest float at or below / at or above a double.
float floatBelow(double v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) > v ? stepDown(f) : f;
}
float floatAbove(double v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) < v ? stepUp(f) : f;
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


}  // namespace

void MeshBvh::build(const MeshGeometry& mesh) {
  mesh_ = &mesh;
  const MeshTriangles& tris = mesh.triangles();
  const std::vector<MPoint>& pts = mesh.points();
  const size_t n = static_cast<size_t>(tris.count());
  items_.resize(n);
  triangles_.reserveEmpty(n);
  nodes_.reserveEmpty(n);  // a tree over n triangles has fewer inner nodes than leaves, at most n
  Centres centres;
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
    item.edge = floatAbove(longest);
    item.id = static_cast<std::int32_t>(g);
    for (int a = 0; a < 3; ++a) {
      item.lo[a] = floatBelow(std::min({p[0][a], p[1][a], p[2][a]}));
      item.hi[a] = floatAbove(std::max({p[0][a], p[1][a], p[2][a]}));
    }
    centres.add(item);
  }
  if (n == 0) {
    root_ = Ref{};
    floatSafe_ = false;
    return;
  }
  root_ = buildRange(0, n, centres, 0);
  float lo[3], hi[3];
  roundOut(root_.lo, root_.hi, lo, hi);
  for (int a = 0; a < 3; ++a) {
    root_.lo[a] = lo[a];
    root_.hi[a] = hi[a];
  }
  root_.maxEdge = floatAbove(root_.maxEdge);
  // The root's box as the one child of a node, so that the box test takes it like any other.
  for (int a = 0; a < 3; ++a) {
    for (int c = 0; c < kWidth; ++c) {
      rootNode_.box[0][a][c] = c == 0 ? lo[a] : std::numeric_limits<float>::infinity();
      rootNode_.box[1][a][c] = c == 0 ? hi[a] : -std::numeric_limits<float>::infinity();
    }
  }
  for (int c = 0; c < kWidth; ++c) rootNode_.child[c] = c == 0 ? root_.code : 0;
  rootNode_.used = 1;
  double magnitude = 0.0;
  for (int a = 0; a < 3; ++a) magnitude = std::max({magnitude, std::fabs(root_.lo[a]), std::fabs(root_.hi[a])});
  floatSafe_ = magnitude <= 1.0e15;
}

MeshBvh::Ref MeshBvh::boundsOf(size_t begin, size_t end) const {
  Ref ref;
  float lo[3] = {kInfF, kInfF, kInfF}, hi[3] = {-kInfF, -kInfF, -kInfF};
  float edge = 0.0f;
  for (size_t i = begin; i < end; ++i) {
    const Item& item = items_[i];
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], item.lo[a]);
      hi[a] = std::max(hi[a], item.hi[a]);
    }
    edge = std::max(edge, item.edge);
  }
  for (int a = 0; a < 3; ++a) {
    ref.lo[a] = lo[a];
    ref.hi[a] = hi[a];
  }
  ref.maxEdge = edge;
  return ref;
}

bool MeshBvh::split(size_t begin, size_t end, int depth, const Centres& centres, size_t* mid, Centres* left,
                    Centres* right) {
  const size_t count = end - begin;
  if (count <= kLeafSize || depth > 60) return false;
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (centres.hi[a] - centres.lo[a] > centres.hi[axis] - centres.lo[axis]) axis = a;
  }
  const float low = centres.lo[axis];
  const float extent = centres.hi[axis] - low;
  if (!(extent > 0.0f)) return false;
  Item* first = items_.data() + begin;
  Item* last = items_.data() + end;
  auto byCentre = [axis](const Item& x, const Item& y) { return x.lo[axis] + x.hi[axis] < y.lo[axis] + y.hi[axis]; };
  if (count <= 4 * kLeafSize) {
    // A few items: halves along the widest axis cost less to find than bins to fill.
    *mid = begin + count / 2;
    std::nth_element(first, items_.data() + *mid, last, byCentre);
    *left = Centres::of(first, items_.data() + *mid);
    *right = Centres::of(items_.data() + *mid, last);
    return true;
  }
  // Binned surface-area heuristic along the widest axis of the box centres. Items fill two sets of
  // bins in turn, so that neighbours (which share bins) do not wait on each other.
  typedef float Four __attribute__((vector_size(16)));
  auto lower = [](Four x, Four y) { return x < y ? x : y; };
  auto upper = [](Four x, Four y) { return x > y ? x : y; };
  struct Lanes {
    Four lo, hi, centreLo, centreHi;
    size_t count;
  };
  const Four none = {kInfF, kInfF, kInfF, kInfF};
  Lanes lanes[2][kBins];
  for (auto& set : lanes)
    for (Lanes& l : set) l = Lanes{none, -none, none, -none, 0};
  const float scale = kBins / extent;
  auto binOf = [axis, low, scale](const Item& item) {
    const int b = static_cast<int>((item.lo[axis] + item.hi[axis] - low) * scale);
    return std::clamp(b, 0, kBins - 1);
  };
  for (size_t i = begin; i < end; ++i) {
    const Item& item = items_[i];
    Four lo, hi;
    std::memcpy(&lo, item.lo, sizeof lo);  // lo xyz, hi x
    std::memcpy(&hi, item.hi, sizeof hi);  // hi xyz, edge
    Lanes& bin = lanes[i & 1][binOf(item)];
    ++bin.count;
    bin.lo = lower(bin.lo, lo);
    bin.hi = upper(bin.hi, hi);
    const Four centre = lo + hi;
    bin.centreLo = lower(bin.centreLo, centre);
    bin.centreHi = upper(bin.centreHi, centre);
  }
  struct Bin {
    float lo[3] = {kInfF, kInfF, kInfF};
    float hi[3] = {-kInfF, -kInfF, -kInfF};
    Centres centres;
    size_t count = 0;
  };
  Bin bins[kBins];
  for (int b = 0; b < kBins; ++b) {
    const Lanes& x = lanes[0][b];
    const Lanes& y = lanes[1][b];
    bins[b].count = x.count + y.count;
    const Four lo = lower(x.lo, y.lo), hi = upper(x.hi, y.hi);
    const Four centreLo = lower(x.centreLo, y.centreLo), centreHi = upper(x.centreHi, y.centreHi);
    for (int a = 0; a < 3; ++a) {
      bins[b].lo[a] = lo[a];
      bins[b].hi[a] = hi[a];
      bins[b].centres.lo[a] = centreLo[a];
      bins[b].centres.hi[a] = centreHi[a];
    }
  }
  auto halfArea = [](const float lo[3], const float hi[3]) {
    const double d[3] = {double(hi[0]) - lo[0], double(hi[1]) - lo[1], double(hi[2]) - lo[2]};
    return d[0] * d[1] + d[1] * d[2] + d[2] * d[0];
  };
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
  if (best < 0) {
    *mid = begin + count / 2;
    std::nth_element(first, items_.data() + *mid, last, byCentre);
    *left = Centres::of(first, items_.data() + *mid);
    *right = Centres::of(items_.data() + *mid, last);
  } else {
    *mid = begin + static_cast<size_t>(std::partition(first, last, [&](const Item& item) {
                                          return binOf(item) <= best;
                                        }) -
                                        first);
    *left = Centres();
    *right = Centres();
    for (int b = 0; b < kBins; ++b) (b <= best ? left : right)->merge(bins[b].centres);
  }
  return *mid > begin && *mid < end;
}

MeshBvh::Ref MeshBvh::buildRange(size_t begin, size_t end, const Centres& centres, int depth) {
  // Up to four parts: the range split, then its larger parts split again while they can be.
  Range parts[kWidth] = {{begin, end, centres}};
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
    Centres left, right;
    if (!split(parts[pick].begin, parts[pick].end, depth, parts[pick].centres, &mid, &left, &right)) {
      splittable[pick] = false;
      continue;
    }
    parts[count] = {mid, parts[pick].end, right};
    splittable[count] = true;
    parts[pick].end = mid;
    parts[pick].centres = left;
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
    for (size_t from = begin; from < end; from += step) parts[used++] = {from, std::min(end, from + step), {}};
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
                             : buildRange(parts[c].begin, parts[c].end, parts[c].centres, depth + 1);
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

// Which side of a box a ray meets first along each axis (0: the low side), and where a node keeps
// that side's coordinates of its four children, in floats from the start of its boxes.
struct RaySides {
  int side[3];
  int nearOffset[3];
  int farOffset[3];
  explicit RaySides(const MeshRayTest& test) {
    for (int a = 0; a < 3; ++a) {
      side[a] = test.direction()[a] < 0.0 ? 1 : 0;  // a zero component counts as going up
      nearOffset[a] = (side[a] * 3 + a) * 4;
      farOffset[a] = ((1 - side[a]) * 3 + a) * 4;
    }
  }
};

// Distance along the ray (|param|) of the nearest point of the box interval [tn, tf].
inline double keyOf(double tn, double tf) {
  return tn <= 0.0 && tf >= 0.0 ? 0.0 : std::min(std::fabs(tn), std::fabs(tf));
}

// The box test in double precision, one child at a time: for every ray and mesh. Each axis has
// the reciprocal direction (+inf along a zero component, so that a box either holds the origin's
// coordinate or is missed) and the origin moved so that every box is met as if grown by the
// margin (a side at b, grown outwards by m, is b - o' with o' = o + m or o - m).
struct DoubleBoxes {
  RaySides sides;
  double inverse[3];
  double nearOrigin[3];
  double farOrigin[3];
  double lo, hi;

  DoubleBoxes(const MeshRayTest& test, double margin) : sides(test), lo(test.lo()), hi(test.hi()) {
    for (int a = 0; a < 3; ++a) {
      const double d = test.direction()[a];
      const double o = test.origin()[a];
      inverse[a] = d == 0.0 ? kInf : 1.0 / d;
      nearOrigin[a] = sides.side[a] ? o - margin : o + margin;
      farOrigin[a] = sides.side[a] ? o + margin : o - margin;
    }
  }

  // A node's four children against the ray: a bit per child crossed within the ray's range, and
  // the key (keyOf) of each crossed one. A NaN (the origin on a face, along a zero component)
  // leaves an interval as it is.
  template <class NodeT>
  int cross(const NodeT& node, double keys[4]) const {
    int crossed = 0;
    for (int c = 0; c < 4; ++c) {
      double t0 = lo, t1 = hi;
      for (int a = 0; a < 3; ++a) {
        const double ta = (node.box[sides.side[a]][a][c] - nearOrigin[a]) * inverse[a];
        const double tb = (node.box[1 - sides.side[a]][a][c] - farOrigin[a]) * inverse[a];
        t0 = ta > t0 ? ta : t0;
        t1 = tb < t1 ? tb : t1;
      }
      keys[c] = keyOf(t0, t1);
      if (t0 <= t1) crossed |= 1 << c;
    }
    return crossed;
  }
};

#if defined(__SSE2__)
// The same test in single precision, four children at once. Rounding each number outwards (the
// origins towards the side that grows the box, the range outwards) and widening each interval by
// more than the rounding of one subtraction, one product and the reciprocal keeps it
// conservative: a box the ray crosses is never missed. usable() is false for rays and meshes
// whose numbers could overflow or underflow single precision; those take DoubleBoxes.
struct FloatBoxes {
  RaySides sides;
  __m128 lo, hi;
  __m128 nearOrigin[3], farOrigin[3], inverse[3];
  bool fits = true;

  FloatBoxes(const MeshRayTest& test, double margin, bool meshFits) : sides(test) {
    const double* o = test.origin();
    const double* d = test.direction();
    // Coordinates and margins up to 1e15 and direction components of 1e-21 to 1e37 (or zero)
    // keep every product below 1e37 and every reciprocal a normal float.
    fits = meshFits && margin <= 1.0e15;
    for (int a = 0; a < 3; ++a) {
      const double size = std::fabs(d[a]);
      fits = fits && std::fabs(o[a]) <= 1.0e15 && (size == 0.0 || (size >= 1.0e-21 && size <= 1.0e37));
    }
    const __m128 origin = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(o)), _mm_cvtpd_ps(_mm_set_pd(0.0, o[2])));
    const __m128 direction = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(d)), _mm_cvtpd_ps(_mm_set_pd(1.0, d[2])));
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    // +1 where the ray meets a box's low side first (a zero component counts as going up), else -1.
    const __m128 up = _mm_or_ps(_mm_and_ps(_mm_cmplt_ps(direction, zero), _mm_set1_ps(-0.0f)), one);
    const __m128 grow = _mm_mul_ps(up, _mm_set1_ps(static_cast<float>(margin)));
    // Moved a few steps of the larger term beyond each way: the conversions and the sum above
    // round by less than that, even where the two terms cancel.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    auto nudge = [&](__m128 v, __m128 size, __m128 way) {
      const __m128 step = _mm_add_ps(_mm_mul_ps(size, _mm_set1_ps(4.76837158203125e-07f)), _mm_set1_ps(1.0e-30f));
      return _mm_add_ps(v, _mm_mul_ps(way, step));
    };
    const __m128 size = _mm_add_ps(_mm_and_ps(origin, magnitude), _mm_and_ps(grow, magnitude));
    const __m128 nearAll = nudge(_mm_add_ps(origin, grow), size, up);
    const __m128 farAll = nudge(_mm_sub_ps(origin, grow), size, _mm_sub_ps(zero, up));
    // The reciprocal, +inf along a zero component (either sign).
    const __m128 isZero = _mm_cmpeq_ps(direction, zero);
    const __m128 reciprocal = _mm_or_ps(_mm_andnot_ps(isZero, _mm_div_ps(one, direction)),
                                        _mm_and_ps(isZero, _mm_set1_ps(std::numeric_limits<float>::infinity())));
    nearOrigin[0] = _mm_shuffle_ps(nearAll, nearAll, 0x00);
    nearOrigin[1] = _mm_shuffle_ps(nearAll, nearAll, 0x55);
    nearOrigin[2] = _mm_shuffle_ps(nearAll, nearAll, 0xaa);
    farOrigin[0] = _mm_shuffle_ps(farAll, farAll, 0x00);
    farOrigin[1] = _mm_shuffle_ps(farAll, farAll, 0x55);
    farOrigin[2] = _mm_shuffle_ps(farAll, farAll, 0xaa);
    inverse[0] = _mm_shuffle_ps(reciprocal, reciprocal, 0x00);
    inverse[1] = _mm_shuffle_ps(reciprocal, reciprocal, 0x55);
    inverse[2] = _mm_shuffle_ps(reciprocal, reciprocal, 0xaa);
    const __m128 ends = _mm_set_ps(0.0f, 0.0f, static_cast<float>(test.hi()), static_cast<float>(test.lo()));
    const __m128 range = nudge(ends, _mm_and_ps(ends, magnitude), _mm_set_ps(0.0f, 0.0f, 1.0f, -1.0f));
    lo = _mm_shuffle_ps(range, range, 0x00);
    hi = _mm_shuffle_ps(range, range, 0x55);
  }
  bool usable() const { return fits; }


  template <class NodeT>
  inline __attribute__((always_inline)) int cross(const NodeT& node, double keys[4]) const {
    __m128 t0 = lo, t1 = hi;
    const float* box = &node.box[0][0][0];
    auto axis = [&](int a) {
      const __m128 ta = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(box + sides.nearOffset[a]), nearOrigin[a]), inverse[a]);
      const __m128 tb = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(box + sides.farOffset[a]), farOrigin[a]), inverse[a]);
      t0 = _mm_max_ps(ta, t0);  // the second operand wins where either is NaN
      t1 = _mm_min_ps(tb, t1);
    };
    axis(0);
    axis(1);
    axis(2);
    // Each bound is one rounded difference times one rounded product off: 2^-20 of its size (and
    // a little more for the smallest numbers) covers that.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 relative = _mm_set1_ps(9.5367431640625e-07f);  // 2^-20
    const __m128 tiny = _mm_set1_ps(1.0e-30f);
    t0 = _mm_sub_ps(_mm_sub_ps(t0, _mm_mul_ps(_mm_and_ps(t0, magnitude), relative)), tiny);
    t1 = _mm_add_ps(_mm_add_ps(t1, _mm_mul_ps(_mm_and_ps(t1, magnitude), relative)), tiny);
    const int crossed = _mm_movemask_ps(_mm_cmple_ps(t0, t1));
    const __m128 zero = _mm_setzero_ps();
    const __m128 straddles = _mm_and_ps(_mm_cmple_ps(t0, zero), _mm_cmpge_ps(t1, zero));
    const __m128 key = _mm_andnot_ps(straddles, _mm_min_ps(_mm_and_ps(t0, magnitude), _mm_and_ps(t1, magnitude)));
    _mm_storeu_pd(keys, _mm_cvtps_pd(key));
    _mm_storeu_pd(keys + 2, _mm_cvtps_pd(_mm_movehl_ps(key, key)));
    return crossed;
  }
};
#endif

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
  const double margin = 3.0 * test.tolerance() * root_.maxEdge;
#if defined(__SSE2__)
  const FloatBoxes boxes(test, margin, floatSafe_);
  if (boxes.usable()) {
    nearestHitWith(boxes, test, best, found);
    return;
  }
#endif
  nearestHitWith(DoubleBoxes(test, margin), test, best, found);
}

template <class Boxes>
void MeshBvh::nearestHitWith(const Boxes& boxes, const MeshRayTest& test, MeshRayHit* best, bool* found) const {
  const std::vector<MPoint>& pts = mesh_->points();
  MeshRayHit h;
  struct Entry {
    std::int32_t code;
    double key;
  };
  Entry stack[kStackSize];
  int top = 0;
  double keys[kWidth];
  // The root's box first, as the one child of a node of its own.
  if (!boxes.cross(rootNode_, keys)) return;
  Entry at{root_.code, keys[0]};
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
        int crossed = boxes.cross(node, keys);
        if (crossed != 0 && (crossed & (crossed - 1)) == 0) {  // one child: straight down
          const int c = __builtin_ctz(static_cast<unsigned>(crossed));
          at = Entry{node.child[c], keys[c]};
          continue;
        }
        // The crossed children, nearest first; all but the nearest wait on the stack, fetched now.
        Entry next[kWidth];
        int m = 0;
        for (int c = 0; crossed != 0; ++c, crossed >>= 1) {
          if (!(crossed & 1)) continue;
          Entry e{node.child[c], keys[c]};
          if (e.code >= 0) __builtin_prefetch(&nodes_[static_cast<size_t>(e.code)]);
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
  const double margin = 3.0 * test.tolerance() * root_.maxEdge;
#if defined(__SSE2__)
  const FloatBoxes boxes(test, margin, floatSafe_);
  if (boxes.usable()) {
    allHitsWith(boxes, test, hits);
    return;
  }
#endif
  allHitsWith(DoubleBoxes(test, margin), test, hits);
}

template <class Boxes>
void MeshBvh::allHitsWith(const Boxes& boxes, const MeshRayTest& test, std::vector<MeshRayHit>* hits) const {
  double keys[kWidth];
  if (!boxes.cross(rootNode_, keys)) return;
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
    const int crossed = boxes.cross(node, keys);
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
