// NURBS surfaces: checks, tensor-product evaluation in homogeneous space, closest points, trims
// and their inside test, the plane primitive's geometry.

#include <mayahost/SurfaceGeometry.h>

#include <maya/MFnData.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mhost {

namespace {

// The host's knots with one more copy of each end knot (the textbook clamped vector).
std::vector<double> padded(const std::vector<double>& knots) {
  // For a cubic with 4 CVs, {0,0,0,1,1,1} becomes {0,0,0,0,1,1,1,1}, which is numCVs + degree + 1
  // knots. The input must not be empty, as its first and last knots are read.
  std::vector<double> U;
  U.reserve(knots.size() + 2);
  U.push_back(knots.front());
  U.insert(U.end(), knots.begin(), knots.end());
  U.push_back(knots.back());
  return U;
}

// The span k (p <= k < n) with U[k] <= t < U[k + 1], the last non-empty one at the end.
int findSpan(const std::vector<double>& U, int p, int n, double t) {
  // No half-open span contains the end of the domain, so it is given to the last span with any
  // width. For U = {0,0,1,2,2}, p = 1, n = 3, t = 2 yields k = 2, the span from 1 to 2.
  if (t >= U[static_cast<size_t>(n)]) {
    int k = n - 1;
    while (k > p && U[static_cast<size_t>(k)] == U[static_cast<size_t>(k + 1)]) --k;
    return k;
  }
  int k = p;
  while (k + 1 < n && U[static_cast<size_t>(k + 1)] <= t) ++k;
  return k;
}

// The p + 1 non-zero basis functions at t in span k and their first derivatives.
void basis(const std::vector<double>& U, int p, int k, double t, std::vector<double>* N,
           std::vector<double>* dN) {
  // Builds the functions degree by degree in one table: column j holds the degree j values, row j
  // the knot differences they were divided by. Entry r of the result belongs to CV k - p + r. With
  // U = {0,0,1,1}, p = 1, k = 1 and t = 0.25 the values are {0.75, 0.25} and the derivatives {-1,
  // 1}.
  const size_t q = static_cast<size_t>(p) + 1;
  std::vector<std::vector<double>> ndu(q, std::vector<double>(q, 0.0));
  std::vector<double> left(q, 0.0), right(q, 0.0);
  ndu[0][0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    // Distances from t back to the knots before it and on to the knots after it.
    left[static_cast<size_t>(j)] = t - U[static_cast<size_t>(k + 1 - j)];
    right[static_cast<size_t>(j)] = U[static_cast<size_t>(k + j)] - t;
    // Each lower-degree function feeds two neighbours; saved carries its second share over to the
    // next r.
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      // Lower triangle: knot differences; upper: basis values.
      ndu[static_cast<size_t>(j)][static_cast<size_t>(r)] =
          right[static_cast<size_t>(r + 1)] + left[static_cast<size_t>(j - r)];
      double denom = ndu[static_cast<size_t>(j)][static_cast<size_t>(r)];
      // Repeated knots can make the difference zero; the quotient is then taken as 0, the usual
      // convention for B-splines.
      double temp = denom == 0.0 ? 0.0 : ndu[static_cast<size_t>(r)][static_cast<size_t>(j - 1)] / denom;
      ndu[static_cast<size_t>(r)][static_cast<size_t>(j)] = saved + right[static_cast<size_t>(r + 1)] * temp;
      saved = left[static_cast<size_t>(j - r)] * temp;
    }
    ndu[static_cast<size_t>(j)][static_cast<size_t>(j)] = saved;
  }
  N->assign(q, 0.0);
  dN->assign(q, 0.0);
  for (int j = 0; j <= p; ++j)
    (*N)[static_cast<size_t>(j)] = ndu[static_cast<size_t>(j)][static_cast<size_t>(p)];
  if (p == 0) return;
  // First derivatives from the degree p - 1 functions.
  for (int r = 0; r <= p; ++r) {
    // The derivative is p times the difference of two neighbouring degree p - 1 functions, each
    // divided by its knot difference. The first and last functions have only one such neighbour,
    // hence the two range tests.
    double d = 0.0;
    if (r >= 1) {
      double denom = ndu[static_cast<size_t>(p)][static_cast<size_t>(r - 1)];
      if (denom != 0.0) d += ndu[static_cast<size_t>(r - 1)][static_cast<size_t>(p - 1)] / denom;
    }
    if (r <= p - 1) {
      double denom = ndu[static_cast<size_t>(p)][static_cast<size_t>(r)];
      if (denom != 0.0) d -= ndu[static_cast<size_t>(r)][static_cast<size_t>(p - 1)] / denom;
    }
    (*dN)[static_cast<size_t>(r)] = d * p;
  }
}

// The degree and count tests must come first: the domain test at the end indexes the knots with
// degree - 1 and numCVs - 1, which are valid only once those have passed.
bool checkKnots(const std::vector<double>& knots, int numCVs, int degree, const char* direction,
                std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why + " in " + direction;
    return false;
  };
  if (degree < 1) return fail("the degree must be 1 or more");
  if (numCVs <= degree) return fail("there must be more CVs than the degree");
  // The host leaves out the outermost knot at each end, so a cubic with 4 CVs has 6 knots rather
  // than 8.
  if (static_cast<int>(knots.size()) != numCVs + degree - 1)
    return fail("there must be numCVs + degree - 1 knots");
  for (size_t i = 0; i < knots.size(); ++i) {
    if (!std::isfinite(knots[i])) return fail("a knot is not a number");
    if (i > 0 && knots[i] < knots[i - 1]) return fail("the knots must never decrease");
  }
  // Repeated knots inside the vector are allowed; only the domain as a whole must have some width.
  if (!(knots[static_cast<size_t>(numCVs - 1)] > knots[static_cast<size_t>(degree - 1)]))
    return fail("the knot domain is empty");
  return true;
}

// Whether (u, v) lies inside the closed polygon.
bool insidePolygon(const std::vector<std::pair<double, double>>& poly, double u, double v) {
  // Even-odd test: a ray towards larger u flips the result at each edge it crosses. An edge counts
  // only if its ends lie on different sides of v, which also keeps the divisor from being zero. In
  // the unit square, (0.5, 0.5) crosses only the side u = 1 and is inside.
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const auto& a = poly[i];
    const auto& b = poly[j];
    if ((a.second > v) != (b.second > v) &&
        u < (b.first - a.first) * (v - a.second) / (b.second - a.second) + a.first)
      in = !in;
  }
  return in;
}

// A boundary sampled as a polygon in parameter space.
std::vector<std::pair<double, double>> boundaryPolygon(const SurfaceGeometry::Boundary& boundary) {
  // The curves are strung together in their stored order. The last point is not joined to the
  // first here, because insidePolygon closes the loop itself.
  std::vector<std::pair<double, double>> poly;
  for (const auto& edge : boundary.edges) {
    for (const CurveGeometry& c : edge) {
      const int steps = c.degree() == 1 ? c.numSpans() : 16 * c.numSpans();
      const double t0 = c.domainStart(), t1 = c.domainEnd();
      // A degree 1 curve is already a polygon, so its CVs give the exact corners without sampling.
      if (c.degree() == 1) {
        for (const MPoint& p : c.cvs()) poly.emplace_back(p.x, p.y);
        continue;
      }
      // Both ends are included, so a curve of 2 spans gives 33 points. The point shared with the
      // next curve then appears twice, which is harmless: an edge of no length never counts as a
      // crossing.
      for (int i = 0; i <= steps; ++i) {
        MPoint p = c.pointAt(t0 + (t1 - t0) * i / steps);
        poly.emplace_back(p.x, p.y);
      }
    }
  }
  return poly;
}

}  // namespace

// Every check comes before the first assignment, so a refused call leaves the surface as it was.
bool SurfaceGeometry::set(const std::vector<MPoint>& cvs, int numU, int numV,
                          const std::vector<double>& knotsU, const std::vector<double>& knotsV, int degreeU,
                          int degreeV, int formU, int formV, std::string* error) {
  if (!checkKnots(knotsU, numU, degreeU, "U", error) || !checkKnots(knotsV, numV, degreeV, "V", error))
    return false;
  if (static_cast<long>(cvs.size()) != static_cast<long>(numU) * numV) {
    if (error) *error = "there must be numCVsInU x numCVsInV CVs";
    return false;
  }
  for (const MPoint& p : cvs) {
    // Written as a negated comparison so that a NaN weight is refused too. Positive weights keep
    // the divisor in pointAt above zero.
    if (!(p.w > 0.0) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      if (error) *error = "a CV is not a number or has a weight of 0 or less";
      return false;
    }
  }
  if (formU < 1 || formU > 3 || formV < 1 || formV > 3) {
    if (error) *error = "bad form";
    return false;
  }
  cvs_ = cvs;
  numU_ = numU;
  numV_ = numV;
  knotsU_ = knotsU;
  knotsV_ = knotsV;
  degreeU_ = degreeU;
  degreeV_ = degreeV;
  formU_ = formU;
  formV_ = formV;
  // Trims are curves in the old parameter domain and are dropped with it; callers must set them
  // again after this call.
  trims_.clear();
  return true;
}

// Replaces the points while knots, degrees, forms and trims stay. A different count is refused,
// since it would no longer fit the knots.
bool SurfaceGeometry::setCVs(const std::vector<MPoint>& cvs) {
  if (cvs.size() != cvs_.size()) return false;
  cvs_ = cvs;
  return true;
}

// Regions are stored only after all have passed, so a failure keeps the previous trims. An empty
// list removes the trims and is accepted even on an empty surface.
bool SurfaceGeometry::setTrims(const std::vector<Region>& regions, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (empty() && !regions.empty()) return fail("an empty surface cannot be trimmed");
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  if (!empty()) domain(&u0, &u1, &v0, &v1);
  // Tolerance for rounding at the domain's edge, scaled to its longer side: 1e-9 up to a length of
  // 1, 1e-7 for a length of 100.
  const double slack = 1e-9 * std::max({1.0, std::fabs(u1 - u0), std::fabs(v1 - v0)});
  for (const Region& region : regions) {
    if (region.empty()) return fail("a trim region has no boundary");
    for (const Boundary& b : region) {
      if (b.edges.empty()) return fail("a trim boundary has no edge");
      for (const auto& edge : b.edges) {
        if (edge.empty()) return fail("a trim edge has no curve");
        for (const CurveGeometry& c : edge) {
          if (c.empty()) return fail("a trim curve is empty");
          // Checking CVs is enough because a curve with positive weights stays within the hull of
          // its CVs. It is also stricter than needed: a curve that stays inside is refused if one
          // of its CVs lies outside.
          for (const MPoint& p : c.cvs()) {
            if (p.x < u0 - slack || p.x > u1 + slack || p.y < v0 - slack || p.y > v1 + slack)
              return fail("a trim curve leaves the surface's parameter domain");
          }
        }
      }
    }
  }
  trims_ = regions;
  return true;
}

bool SurfaceGeometry::isRational() const {
  return std::any_of(cvs_.begin(), cvs_.end(), [](const MPoint& p) { return p.w != 1.0; });
}

// The domain runs from knot degree - 1 to knot numCVs - 1, so for the cubic knots {0,0,0,1,1,1} it
// is knots 2 and 3, or 0 to 1. An empty surface reports zeros.
void SurfaceGeometry::domain(double* u0, double* u1, double* v0, double* v1) const {
  if (empty()) {
    *u0 = *u1 = *v0 = *v1 = 0.0;
    return;
  }
  *u0 = knotsU_[static_cast<size_t>(degreeU_ - 1)];
  *u1 = knotsU_[static_cast<size_t>(numU_ - 1)];
  *v0 = knotsV_[static_cast<size_t>(degreeV_ - 1)];
  *v1 = knotsV_[static_cast<size_t>(numV_ - 1)];
}

// A point counts if at least one region has it inside its outer boundary and outside its holes.
// Points on the domain's edge pass the range test, and an untrimmed surface accepts its whole
// domain.
bool SurfaceGeometry::isInTrimmedRegion(double u, double v) const {
  double u0, u1, v0, v1;
  domain(&u0, &u1, &v0, &v1);
  if (empty() || u < u0 || u > u1 || v < v0 || v > v1) return false;
  if (trims_.empty()) return true;
  for (const Region& region : trims_) {
    bool inside = false;
    bool holed = false;
    for (size_t b = 0; b < region.size(); ++b) {
      std::vector<std::pair<double, double>> poly = boundaryPolygon(region[b]);
      // Fewer than 3 points enclose nothing. Skipped as an outer boundary this leaves the region
      // without any inside; skipped as a hole it removes nothing.
      if (poly.size() < 3) continue;
      bool in = insidePolygon(poly, u, v);
      // The outer boundary is known by its position, not by its kind, so it must come first in the
      // region.
      if (b == 0) {
        inside = in;
      } else if (in) {
        holed = true;
      }
    }
    if (inside && !holed) return true;
  }
  return false;
}

// Evaluates the point and, where asked for, the first derivatives. Parameters outside the domain
// are clamped to its edge. An empty surface returns the origin and leaves dU and dV untouched.
MPoint SurfaceGeometry::pointAt(double u, double v, MVector* dU, MVector* dV) const {
  if (empty()) return MPoint();
  double u0, u1, v0, v1;
  domain(&u0, &u1, &v0, &v1);
  u = std::min(std::max(u, u0), u1);
  v = std::min(std::max(v, v0), v1);
  const std::vector<double> UU = padded(knotsU_), VV = padded(knotsV_);
  const int ku = findSpan(UU, degreeU_, numU_, u), kv = findSpan(VV, degreeV_, numV_, v);
  std::vector<double> Nu, dNu, Nv, dNv;
  basis(UU, degreeU_, ku, u, &Nu, &dNu);
  basis(VV, degreeV_, kv, v, &Nv, &dNv);
  // Homogeneous sums: S = sum Nu Nv w P, and the same for the derivatives.
  double S[4] = {0, 0, 0, 0}, Su[4] = {0, 0, 0, 0}, Sv[4] = {0, 0, 0, 0};
  for (int i = 0; i <= degreeU_; ++i) {
    for (int j = 0; j <= degreeV_; ++j) {
      // Only the (degreeU + 1) x (degreeV + 1) CVs that end at the two spans have non-zero basis
      // functions here.
      const MPoint& p = cv(ku - degreeU_ + i, kv - degreeV_ + j);
      // CVs are stored with plain coordinates, so the weight is multiplied in before summing and
      // divided out afterwards.
      const double h[4] = {p.x * p.w, p.y * p.w, p.z * p.w, p.w};
      const double a = Nu[static_cast<size_t>(i)] * Nv[static_cast<size_t>(j)];
      const double au = dNu[static_cast<size_t>(i)] * Nv[static_cast<size_t>(j)];
      const double av = Nu[static_cast<size_t>(i)] * dNv[static_cast<size_t>(j)];
      for (int c = 0; c < 4; ++c) {
        S[c] += a * h[c];
        Su[c] += au * h[c];
        Sv[c] += av * h[c];
      }
    }
  }
  const MVector pos(S[0] / S[3], S[1] / S[3], S[2] / S[3]);
  // Quotient rule: with S = A / w, the derivative is (A' - S w') / w. When all weights are 1, w'
  // vanishes and this is simply A'.
  if (dU) *dU = (MVector(Su[0], Su[1], Su[2]) - pos * Su[3]) / S[3];
  if (dV) *dV = (MVector(Sv[0], Sv[1], Sv[2]) - pos * Sv[3]) / S[3];
  return MPoint(pos.x, pos.y, pos.z);
}

// The cross product of the U and V tangents in that order fixes which side the normal points to.
// Where the tangents are parallel or one vanishes, as at a collapsed edge, the result is the zero
// vector.
MVector SurfaceGeometry::normalAt(double u, double v) const {
  MVector du, dv;
  pointAt(u, v, &du, &dv);
  MVector n = du ^ dv;
  return n.length() > 0 ? n.normal() : MVector(0, 0, 0);
}

// The grid picks the starting point, so that the local steps begin near the right part of the
// surface. Trims are not consulted: the point found may lie in a hole.
MPoint SurfaceGeometry::closestPoint(const MPoint& query, double* uOut, double* vOut) const {
  double u0, u1, v0, v1;
  domain(&u0, &u1, &v0, &v1);
  // A grid over the spans, then Newton steps on the squared distance from the best sample.
  const int nu = 8 * (numU_ - degreeU_ + 1), nv = 8 * (numV_ - degreeV_ + 1);
  // A cubic direction with 4 CVs is cut into 8 * (4 - 3 + 1) = 16 intervals, which is 17 samples.
  double bestU = u0, bestV = v0, best = std::numeric_limits<double>::max();
  for (int i = 0; i <= nu; ++i) {
    for (int j = 0; j <= nv; ++j) {
      double u = u0 + (u1 - u0) * i / nu, v = v0 + (v1 - v0) * j / nv;
      double d = (pointAt(u, v) - query).length();
      if (d < best) {
        best = d;
        bestU = u;
        bestV = v;
      }
    }
  }
  double u = bestU, v = bestV;
  for (int step = 0; step < 32; ++step) {
    MVector du, dv;
    MVector r = pointAt(u, v, &du, &dv) - query;
    // Gauss-Newton on the two tangent equations.
    double a = du * du, b = du * dv, c = dv * dv;
    // Both products are zero when the offset to the query is perpendicular to both tangents, the
    // condition for a closest point away from the edges.
    double g1 = r * du, g2 = r * dv;
    double det = a * c - b * b;
    // Parallel or vanishing tangents leave the 2 x 2 system without a unique solution; the search
    // keeps the parameters it has.
    if (std::fabs(det) < 1e-300) break;
    double stepU = (c * g1 - b * g2) / det, stepV = (a * g2 - b * g1) / det;
    // Clamping each parameter on its own lets the search go on along an edge once the other
    // parameter has reached its limit.
    double nuNew = std::min(std::max(u - stepU, u0), u1), nvNew = std::min(std::max(v - stepV, v0), v1);
    // A step that increases the distance ends the search, so the result is never farther away than
    // the best grid sample.
    if ((pointAt(nuNew, nvNew) - query).length() > (pointAt(u, v) - query).length()) break;
    // Must be measured before u and v are overwritten, or the change would always be zero.
    const bool still = std::fabs(nuNew - u) < 1e-14 * (1 + std::fabs(u)) &&
                       std::fabs(nvNew - v) < 1e-14 * (1 + std::fabs(v));
    u = nuNew;
    v = nvNew;
    if (still) break;
  }
  if (uOut) *uOut = u;
  if (vOut) *vOut = v;
  return pointAt(u, v);
}

// Exact comparison without tolerance. Regions, boundaries, edges and curves must also come in the
// same order, so equal shapes described differently count as different.
bool SurfaceGeometry::sameAs(const SurfaceGeometry& o) const {
  if (numU_ != o.numU_ || numV_ != o.numV_ || degreeU_ != o.degreeU_ || degreeV_ != o.degreeV_ ||
      formU_ != o.formU_ || formV_ != o.formV_ || knotsU_ != o.knotsU_ || knotsV_ != o.knotsV_ ||
      trims_.size() != o.trims_.size())
    return false;
  // Equal CV counts in U and V make both arrays the same length, so the index is valid for the
  // other surface too.
  for (size_t i = 0; i < cvs_.size(); ++i) {
    const MPoint &a = cvs_[i], &b = o.cvs_[i];
    if (a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w) return false;
  }
  for (size_t r = 0; r < trims_.size(); ++r) {
    if (trims_[r].size() != o.trims_[r].size()) return false;
    for (size_t b = 0; b < trims_[r].size(); ++b) {
      const Boundary &x = trims_[r][b], &y = o.trims_[r][b];
      if (x.kind != y.kind || x.edges.size() != y.edges.size()) return false;
      for (size_t e = 0; e < x.edges.size(); ++e) {
        if (x.edges[e].size() != y.edges[e].size()) return false;
        for (size_t c = 0; c < x.edges[e].size(); ++c) {
          if (!x.edges[e][c].sameAs(y.edges[e][c])) return false;
        }
      }
    }
  }
  return true;
}

// ---- data ----

SurfaceData::SurfaceData() : geometry_(std::make_shared<SurfaceGeometry>()) {}
// A null geometry is replaced by an empty one, because equals and writableGeometry dereference the
// pointer without a test.
SurfaceData::SurfaceData(SurfaceGeometryPtr geometry, const MMatrix& m)
    : matrix(m), geometry_(geometry ? std::move(geometry) : std::make_shared<SurfaceGeometry>()) {}

int SurfaceData::dataType() const {
  return MFnData::kNurbsSurface;
}

// The clone shares the geometry, which makes it cheap; the points are copied only when
// writableGeometry is called on one of the sharers.
std::shared_ptr<Data> SurfaceData::clone() const {
  return std::make_shared<SurfaceData>(geometry_, matrix);
}

bool SurfaceData::equals(const Data& other) const {
  if (other.dataType() != MFnData::kNurbsSurface) return false;
  const auto& o = static_cast<const SurfaceData&>(other);
  return o.matrix == matrix && geometry_->sameAs(*o.geometry_);
}

// Copy on write: geometry with other holders is duplicated first, so they do not see the edit. The
// reference should not be kept across a clone, since writing through it would then change the
// clone as well.
SurfaceGeometry& SurfaceData::writableGeometry() {
  if (geometry_.use_count() > 1) geometry_ = std::make_shared<SurfaceGeometry>(*geometry_);
  return *geometry_;
}

// Returns null for an empty handle or another kind of object; the type test is what makes the
// downcast valid.
SurfaceData* surfaceDataOf(const MObject& object) {
  Object* o = mhost::objectOf(object);
  if (!o || o->apiType() != MFn::kNurbsSurfaceData) return nullptr;
  return static_cast<SurfaceData*>(o);
}

// ---- fixtures ----

namespace {

// Uniform host-style knots over [0, spans] for `degree`, clamped at both ends.
std::vector<double> uniformKnots(int spans, int degree) {
  // For 2 spans of degree 3 this gives {0,0,0,1,2,2,2}: 7 knots for 5 CVs, as checkKnots requires.
  std::vector<double> k;
  for (int i = 0; i < degree - 1; ++i) k.push_back(0.0);
  for (int i = 0; i <= spans; ++i) k.push_back(i);
  for (int i = 0; i < degree - 1; ++i) k.push_back(spans);
  return k;
}

// Greville points of the knots, scaled to [0, 1].
std::vector<double> greville(const std::vector<double>& hostKnots, int degree, int spans) {
  // Each value is the mean of degree consecutive padded knots. For 2 cubic spans they are 0, 1/6,
  // 1/2, 5/6 and 1; CVs placed there make position linear in the parameter, so the plane is evenly
  // parametrised.
  const std::vector<double> U = padded(hostKnots);
  const int n = spans + degree;
  std::vector<double> g(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double s = 0;
    for (int j = 1; j <= degree; ++j) s += U[static_cast<size_t>(i + j)];
    g[static_cast<size_t>(i)] = s / degree / spans;
  }
  return g;
}

CurveGeometry line(double x0, double y0, double x1, double y1) {
  CurveGeometry c;
  c.set({MPoint(x0, y0, 0), MPoint(x1, y1, 0)}, {0.0, 1.0}, 1, CurveGeometry::kOpen, nullptr);
  return c;
}

}  // namespace

// Builds a flat surface centred on the origin in the XZ plane, raising the degree and patch counts
// to at least 1. X grows with U and Z falls with V, so for positive sizes the normal points along
// +Y.
SurfaceGeometry nurbsPlaneGeometry(const NurbsPlaneOptions& o) {
  const int degree = std::max(1, o.degree);
  const int pu = std::max(1, o.patchesU), pv = std::max(1, o.patchesV);
  const std::vector<double> ku = uniformKnots(pu, degree), kv = uniformKnots(pv, degree);
  const std::vector<double> gu = greville(ku, degree, pu), gv = greville(kv, degree, pv);
  const double width = o.width, length = o.width * o.lengthRatio;
  // V runs in the inner loop, so the CVs of one U row lie next to each other.
  std::vector<MPoint> cvs;
  for (double a : gu)
    for (double b : gv) cvs.emplace_back(-width / 2 + width * a, 0.0, length / 2 - length * b);
  SurfaceGeometry s;
  s.set(cvs, static_cast<int>(gu.size()), static_cast<int>(gv.size()), ku, kv, degree, degree,
        CurveGeometry::kOpen, CurveGeometry::kOpen, nullptr);
  return s;
}

// Returns one region: the rectangle of the whole domain as outer boundary, then one inner boundary
// per hole. The rectangle must stay first, as isInTrimmedRegion relies on that order. Without
// holes the region covers the full domain.
std::vector<SurfaceGeometry::Region> holeTrims(
    const SurfaceGeometry& surface, const std::vector<std::vector<std::pair<double, double>>>& holes) {
  double u0, u1, v0, v1;
  surface.domain(&u0, &u1, &v0, &v1);
  SurfaceGeometry::Boundary outer;
  outer.kind = SurfaceGeometry::kOuter;
  outer.edges = {
      {line(u0, v0, u1, v0)}, {line(u1, v0, u1, v1)}, {line(u1, v1, u0, v1)}, {line(u0, v1, u0, v0)}};
  SurfaceGeometry::Region region{outer};
  for (const auto& hole : holes) {
    if (hole.size() < 3) continue;
    std::vector<MPoint> cvs;
    for (const auto& p : hole) cvs.emplace_back(p.first, p.second, 0.0);
    // Repeating the first corner closes the loop. A triangle thus has 4 CVs and the knots 0, 1, 2,
    // 3, matching the 4 + 1 - 1 that degree 1 needs.
    cvs.push_back(cvs.front());
    std::vector<double> knots;
    for (size_t i = 0; i < cvs.size(); ++i) knots.push_back(static_cast<double>(i));
    CurveGeometry c;
    c.set(cvs, knots, 1, CurveGeometry::kClosed, nullptr);
    SurfaceGeometry::Boundary inner;
    inner.kind = SurfaceGeometry::kInner;
    inner.edges = {{c}};
    region.push_back(inner);
  }
  return {region};
}

}  // namespace mhost
