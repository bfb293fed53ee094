// NURBS curves: de Boor evaluation of the curve and its derivative curves, closest points, arc
// length.

#include <mayahost/CurveGeometry.h>

#include <maya/MFnData.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <mutex>
#include <utility>

namespace mhost {

namespace {

// A point in homogeneous space (x w, y w, z w, w).
struct H {
  double v[4] = {0, 0, 0, 0};
  H operator-(const H& o) const { return {{v[0] - o.v[0], v[1] - o.v[1], v[2] - o.v[2], v[3] - o.v[3]}}; }
  H operator*(double s) const { return {{v[0] * s, v[1] * s, v[2] * s, v[3] * s}}; }
  H operator+(const H& o) const { return {{v[0] + o.v[0], v[1] + o.v[1], v[2] + o.v[2], v[3] + o.v[3]}}; }
};

// The span k with U[k] <= t < U[k + 1] among the spans p .. n - 1 (the last one at the end).
int findSpan(const std::vector<double>& U, int p, int n, double t) {
  if (t >= U[static_cast<size_t>(n)]) {
    int k = n - 1;
    while (k > p && U[static_cast<size_t>(k)] == U[static_cast<size_t>(k + 1)]) --k;
    return k;
  }
  if (t <= U[static_cast<size_t>(p)]) return p;
  int lo = p, hi = n;
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (t < U[static_cast<size_t>(mid)]) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return lo;
}

// Curves of degree 7 or less (all that scenes use) evaluate on the stack: closest-point searches
// evaluate hundreds of points a query.
constexpr int kStackDegree = 7;

// de Boor's algorithm: the point at t of the degree-p curve with control points P over knots U.
H deBoor(const std::vector<H>& P, const std::vector<double>& U, int p, double t) {
  int n = static_cast<int>(P.size());
  int k = findSpan(U, p, n, t);
  H onStack[kStackDegree + 1];
  std::vector<H> onHeap;
  H* d = onStack;
  if (p > kStackDegree) {
    onHeap.resize(static_cast<size_t>(p + 1));
    d = onHeap.data();
  }
  for (int j = 0; j <= p; ++j) d[j] = P[static_cast<size_t>(j + k - p)];
  for (int r = 1; r <= p; ++r) {
    for (int j = p; j >= r; --j) {
      double left = U[static_cast<size_t>(j + k - p)];
      double denom = U[static_cast<size_t>(j + 1 + k - r)] - left;
      double alpha = denom == 0.0 ? 0.0 : (t - left) / denom;
      d[j] = d[j - 1] * (1.0 - alpha) + d[j] * alpha;
    }
  }
  return d[p];
}

// de Boor's triangle of the `degree` + 1 points from `first` on, with the ratios of the triangle
// `shift` rows and columns into `alpha` (a table of rows r and columns j); the degree fixed, so
// that the triangle is worked in registers.
using CurveRatios = double[kStackDegree + 1][kStackDegree + 1];
template <int degree>
H curveTriangleOf(const H* first, const CurveRatios& alpha, int shift) {
  H d[degree + 1];
  for (int j = 0; j <= degree; ++j) d[j] = first[j];
  for (int r = 1; r <= degree; ++r) {
    for (int j = degree; j >= r; --j) {
      const double a = alpha[r + shift][j + shift];
      d[j] = d[j - 1] * (1.0 - a) + d[j] * a;
    }
  }
  return d[degree];
}

H curveTriangle(const H* first, int degree, const CurveRatios& alpha, int shift) {
  switch (degree) {
    case 0:
      return first[0];
    case 1:
      return curveTriangleOf<1>(first, alpha, shift);
    case 2:
      return curveTriangleOf<2>(first, alpha, shift);
    case 3:
      return curveTriangleOf<3>(first, alpha, shift);
    case 4:
      return curveTriangleOf<4>(first, alpha, shift);
    case 5:
      return curveTriangleOf<5>(first, alpha, shift);
    case 6:
      return curveTriangleOf<6>(first, alpha, shift);
    default:
      return curveTriangleOf<kStackDegree>(first, alpha, shift);
  }
}

// The curve over U (padded), its first derivative curve over U without its end knots and its
// second over U without two at each end, at t, for degree p <= kStackDegree: the span is found
// once and the ratios of de Boor's triangle worked out once, as the derivative curves' triangles
// are parts of the curve's (span k - 1 of the first derivative, row r and column j, has the ratio
// of the curve's span k, row r + 1 and column j + 1). Every value is the one deBoor gives each
// curve.
void deBoorWithDerivatives(const std::vector<H>& P, const std::vector<H>& Q1, const std::vector<H>& Q2,
                           const std::vector<double>& U, int p, double t, int derivatives, H* out) {
  const int n = static_cast<int>(P.size());
  const int k = findSpan(U, p, n, t);
  CurveRatios alpha;
  for (int r = 1; r <= p; ++r) {
    for (int j = p; j >= r; --j) {
      double left = U[static_cast<size_t>(j + k - p)];
      double denom = U[static_cast<size_t>(j + 1 + k - r)] - left;
      alpha[r][j] = denom == 0.0 ? 0.0 : (t - left) / denom;
    }
  }
  out[0] = curveTriangle(P.data() + (k - p), p, alpha, 0);
  if (derivatives >= 1) out[1] = p >= 1 ? curveTriangle(Q1.data() + (k - p), p - 1, alpha, 1) : H();
  if (derivatives >= 2) out[2] = p >= 2 ? curveTriangle(Q2.data() + (k - p), p - 2, alpha, 2) : H();
}

// The control points and knots of the derivative curve (degree p - 1).
void hodograph(const std::vector<H>& P, const std::vector<double>& U, int p, std::vector<H>* Q,
               std::vector<double>* V) {
  Q->clear();
  Q->reserve(P.size());
  for (size_t i = 0; i + 1 < P.size(); ++i) {
    double denom = U[i + static_cast<size_t>(p) + 1] - U[i + 1];
    Q->push_back(denom == 0.0 ? H() : (P[i + 1] - P[i]) * (p / denom));
  }
  V->assign(U.begin() + 1, U.end() - 1);
}

// The point divided through by its weight, as MPoint::cartesianize leaves it.
MPoint curveCartesian(MPoint p) {
  return p.cartesianize();
}

// MPoint::distanceTo of two points already cartesian.
double curvePointDistance(const MPoint& a, const MPoint& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// 8-point Gauss-Legendre nodes and weights on [-1, 1].
const double kNodes[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290, -0.1834346424956498,
                          0.1834346424956498,  0.5255324099163290,  0.7966664774136267,  0.9602898564975363};
const double kWeights[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.3626837833783620,
                            0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};

}  // namespace

// The curve ready to evaluate: homogeneous CVs over knots padded at both ends, and its first two
// derivative curves.
struct CurveGeometry::Evaluation {
  // A span of the domain that is not empty, and the box of the CVs it is made of: the curve over
  // the span lies in their convex hull (the weights are positive), so in the box.
  struct Span {
    double lo, hi;
    double low[3], high[3];

    // The distance from `q` to the nearest point of the box.
    double boxDistance(const MPoint& q) const {
      const double v[3] = {q.x, q.y, q.z};
      double sum = 0.0;
      for (int a = 0; a < 3; ++a) {
        const double gap = std::max({0.0, low[a] - v[a], v[a] - high[a]});
        sum += gap * gap;
      }
      return std::sqrt(sum);
    }
  };
  // Up to this many spans, closestPoint samples the nearest spans first.
  static constexpr size_t kOrderedSpans = 64;
  // A point closestPoint starts from: its parameter and the curve point there.
  struct Sample {
    double t;
    double x, y, z;
  };

  std::vector<H> P, Q1, Q2;
  std::vector<double> U, U1, U2;
  int p;
  std::vector<Span> spans;
  double largest = 0.0;  // the largest coordinate of a CV, in magnitude
  int perSpan;           // closestPoint's samples in a span
  double end;            // the domain's end

  // Span n's samples are samples()[n * perSpan ...]; the domain's end follows the last span's.
  // Worked out on the first closest point asked of the curve (a curve nobody searches, such as a
  // copy made for a step, costs nothing), once, whichever thread asks first.
  const std::vector<Sample>& samples() const {
    std::call_once(samplesMade_, [this] {
      samples_.reserve(spans.size() * static_cast<size_t>(perSpan) + 1);
      for (const Span& span : spans) {
        for (int s = 0; s < perSpan; ++s) addSample(span.lo + (span.hi - span.lo) * s / perSpan);
      }
      addSample(end);
    });
    return samples_;
  }

  explicit Evaluation(const CurveGeometry& c)
      : p(c.degree()), perSpan(std::max(8, 4 * c.degree())), end(c.domainEnd()) {
    P.reserve(c.cvs().size());
    U.reserve(c.knots().size() + 2);
    for (const MPoint& cv : c.cvs()) P.push_back({{cv.x * cv.w, cv.y * cv.w, cv.z * cv.w, cv.w}});
    U.push_back(c.knots().front());
    U.insert(U.end(), c.knots().begin(), c.knots().end());
    U.push_back(c.knots().back());
    if (p >= 1) hodograph(P, U, p, &Q1, &U1);
    if (p >= 2) hodograph(Q1, U1, p - 1, &Q2, &U2);
    const std::vector<MPoint>& cvs = c.cvs();
    for (const MPoint& cv : cvs) largest = std::max({largest, std::fabs(cv.x), std::fabs(cv.y), std::fabs(cv.z)});
    // Host knot i starts the span of CVs i + 1 - p .. i + 1.
    for (size_t i = static_cast<size_t>(p) - 1; i + 1 < cvs.size(); ++i) {
      Span span{c.knots()[i], c.knots()[i + 1], {0, 0, 0}, {0, 0, 0}};
      if (span.hi <= span.lo) continue;
      for (size_t j = i + 1 - static_cast<size_t>(p); j <= i + 1; ++j) {
        const double v[3] = {cvs[j].x, cvs[j].y, cvs[j].z};
        for (int a = 0; a < 3; ++a) {
          span.low[a] = j == i + 1 - static_cast<size_t>(p) ? v[a] : std::min(span.low[a], v[a]);
          span.high[a] = j == i + 1 - static_cast<size_t>(p) ? v[a] : std::max(span.high[a], v[a]);
        }
      }
      spans.push_back(span);
    }
  }
  void addSample(double t) const {
    MPoint at;
    eval(t, &at, nullptr, nullptr);
    samples_.push_back({t, at.x, at.y, at.z});
  }
  // Position and the first two derivatives of the (rational) curve.
  void eval(double t, MPoint* c, MVector* d1, MVector* d2) const {
    H h[3];
    const int derivatives = d2 ? 2 : d1 ? 1 : 0;
    if (p <= kStackDegree) {
      deBoorWithDerivatives(P, Q1, Q2, U, p, t, derivatives, h);
    } else {
      h[0] = deBoor(P, U, p, t);
      if (derivatives >= 1) h[1] = deBoor(Q1, U1, p - 1, t);
      if (derivatives >= 2) h[2] = deBoor(Q2, U2, p - 2, t);
    }
    const H& a = h[0];
    double w = a.v[3];
    // A weight of exactly 1 (most points of a curve that is not rational) divides nothing: x / 1
    // is x, so the divisions are left out with the same values.
    const bool unit = w == 1.0;
    MVector pos = unit ? MVector(a.v[0], a.v[1], a.v[2]) : MVector(a.v[0] / w, a.v[1] / w, a.v[2] / w);
    if (c) *c = MPoint(pos.x, pos.y, pos.z);
    if (!d1 && !d2) return;
    const H& a1 = h[1];
    const MVector firstTimesW = MVector(a1.v[0], a1.v[1], a1.v[2]) - pos * a1.v[3];
    MVector first = unit ? firstTimesW : firstTimesW / w;
    if (d1) *d1 = first;
    if (d2) {
      const H& a2 = h[2];
      const MVector secondTimesW =
          MVector(a2.v[0], a2.v[1], a2.v[2]) - first * (2.0 * a1.v[3]) - pos * a2.v[3];
      *d2 = unit ? secondTimesW : secondTimesW / w;
    }
  }
  // Arc length of [a, b] in `pieces` equal pieces, 8-point Gauss-Legendre on each.
  double speedIntegral(double a, double b, int pieces) const {
    double sum = 0.0, h = (b - a) / pieces;
    for (int i = 0; i < pieces; ++i) {
      double lo = a + h * i, mid = lo + h / 2;
      for (int k = 0; k < 8; ++k) {
        MVector d;
        eval(mid + kNodes[k] * h / 2, nullptr, &d, nullptr);
        sum += kWeights[k] * d.length() * h / 2;
      }
    }
    return sum;
  }

 private:
  mutable std::once_flag samplesMade_;
  mutable std::vector<Sample> samples_;
};

void CurveGeometry::prepare() {
  evaluation_ = cvs_.empty() ? nullptr : std::make_shared<const Evaluation>(*this);
}

bool CurveGeometry::set(const std::vector<MPoint>& cvs, const std::vector<double>& knots, int degree,
                        int form, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (degree < 1) return fail("the degree must be 1 or more");
  if (static_cast<int>(cvs.size()) <= degree) return fail("a curve of degree d needs more than d CVs");
  if (knots.size() != cvs.size() + static_cast<size_t>(degree) - 1)
    return fail("a curve needs numCVs + degree - 1 knots");
  for (size_t i = 1; i < knots.size(); ++i) {
    if (!(knots[i] >= knots[i - 1])) return fail("the knots must not decrease");
  }
  if (!(knots[cvs.size() - 1] > knots[static_cast<size_t>(degree) - 1]))
    return fail("the knot domain is empty");
  for (const MPoint& p : cvs) {
    if (!(p.w > 0.0) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      return fail("a CV is not finite or its weight is not above 0");
  }
  if (form < kOpen || form > kPeriodic) return fail("unknown curve form");
  cvs_ = cvs;
  knots_ = knots;
  degree_ = degree;
  form_ = form;
  prepare();
  return true;
}

bool CurveGeometry::setCVs(const std::vector<MPoint>& cvs) {
  if (cvs.size() != cvs_.size()) return false;
  for (size_t i = 0; i < cvs.size(); ++i) cvs_[i] = MPoint(cvs[i].x, cvs[i].y, cvs[i].z, cvs_[i].w);
  prepare();
  return true;
}

bool CurveGeometry::isRational() const {
  return std::any_of(cvs_.begin(), cvs_.end(), [](const MPoint& p) { return p.w != 1.0; });
}

double CurveGeometry::domainStart() const {
  return knots_.empty() ? 0.0 : knots_[static_cast<size_t>(degree_) - 1];
}

double CurveGeometry::domainEnd() const {
  return knots_.empty() ? 0.0 : knots_[cvs_.size() - 1];
}

double CurveGeometry::clampParam(double t) const {
  return std::clamp(t, domainStart(), domainEnd());
}

MPoint CurveGeometry::pointAt(double t) const {
  if (empty()) return MPoint();
  MPoint c;
  evaluation_->eval(clampParam(t), &c, nullptr, nullptr);
  return c;
}

MVector CurveGeometry::derivativeAt(double t, MVector* second) const {
  if (empty()) return MVector();
  MVector d1;
  evaluation_->eval(clampParam(t), nullptr, &d1, second);
  return d1;
}

MVector CurveGeometry::tangentAt(double t) const {
  MVector d2;
  MVector d = derivativeAt(t, &d2);
  if (d.length() == 0.0) d = d2;  // a cusp: the curve leaves along the second derivative
  return d.length() > 0.0 ? d.normal() : MVector(1, 0, 0);
}

MVector CurveGeometry::normalAt(double t) const {
  MVector d2;
  MVector d1 = derivativeAt(t, &d2);
  MVector tangent = d1.length() > 0.0 ? d1.normal() : tangentAt(t);
  MVector n = d2 - tangent * (d2 * tangent);
  if (n.length() > 1e-12 * (1.0 + d2.length())) return n.normal();
  MVector up = std::fabs(tangent.y) > 0.999999 ? MVector(1, 0, 0) : MVector(0, 1, 0);
  return (up - tangent * (up * tangent)).normal();
}

MPoint CurveGeometry::closestPoint(const MPoint& query, double* param) const {
  if (empty()) {
    if (param) *param = 0.0;
    return MPoint();
  }
  const Evaluation& e = *evaluation_;
  const double a = domainStart(), b = domainEnd();
  const MPoint target = curveCartesian(query);
  // Samples in every span of the domain (worked out once per change), ranked by distance and then
  // parameter; Newton's method on (C - q) . C' = 0 from the best three. Spans are sampled nearest
  // box first, and a span whose box lies beyond the third best sample (with room for rounding)
  // holds none of the best three, so its samples are left out: the three are those of every sample.
  using Ranked = std::pair<double, double>;
  Ranked best[3];
  const Evaluation::Sample* bestSample[3] = {nullptr, nullptr, nullptr};
  size_t starts = 0;
  const auto rank = [&](const Evaluation::Sample& at) {
    const Ranked sample(curvePointDistance(MPoint(at.x, at.y, at.z), target), at.t);
    if (starts == 3 && !(sample < best[2])) return;
    size_t k = starts < 3 ? starts++ : 2;
    for (; k > 0 && sample < best[k - 1]; --k) {
      best[k] = best[k - 1];
      bestSample[k] = bestSample[k - 1];
    }
    best[k] = sample;
    bestSample[k] = &at;
  };
  const std::vector<Evaluation::Sample>& samples = e.samples();
  const size_t perSpan = static_cast<size_t>(e.perSpan);
  const size_t spanCount = e.spans.size();
  const bool ordered = spanCount <= Evaluation::kOrderedSpans && std::isfinite(target.x) && std::isfinite(target.y) &&
                       std::isfinite(target.z);
  std::pair<double, size_t> order[Evaluation::kOrderedSpans];
  for (size_t n = 0; ordered && n < spanCount; ++n) order[n] = {e.spans[n].boxDistance(target), n};
  if (ordered) std::sort(order, order + spanCount);
  const double room = 1e-9 * (e.largest + std::max({std::fabs(target.x), std::fabs(target.y), std::fabs(target.z)}));
  for (size_t n = 0; n < spanCount; ++n) {
    if (ordered && starts == 3 && order[n].first > best[2].first * (1.0 + 1e-9) + room) break;
    const size_t which = ordered ? order[n].second : n;
    const Evaluation::Sample* first = samples.data() + which * perSpan;
    // The end of the domain lies on the last span.
    const size_t count = which + 1 == spanCount ? perSpan + 1 : perSpan;
    for (size_t s = 0; s < count; ++s) rank(first[s]);
  }
  double bestT = best[0].second, bestD = best[0].first;
  MPoint bestPoint(bestSample[0]->x, bestSample[0]->y, bestSample[0]->z);
  for (size_t r = 0; r < starts; ++r) {
    double t = best[r].second;
    for (int iter = 0; iter < 40; ++iter) {
      MPoint c;
      MVector d1, d2;
      e.eval(t, &c, &d1, &d2);
      MVector diff = c - query;
      double f = diff * d1, df = d2 * diff + d1 * d1;
      if (df <= 0.0) break;
      double next = std::clamp(t - f / df, a, b);
      bool done = std::fabs(next - t) <= 1e-15 * (1.0 + std::fabs(t));
      t = next;
      if (done) break;
    }
    MPoint c;
    e.eval(t, &c, nullptr, nullptr);
    double d = curvePointDistance(c, target);
    if (d < bestD) {
      bestD = d;
      bestT = t;
      bestPoint = c;
    }
  }
  if (param) *param = bestT;
  return bestPoint;
}

double CurveGeometry::lengthTo(double t, double tolerance) const {
  if (empty()) return 0.0;
  const Evaluation& e = *evaluation_;
  double end = clampParam(t);
  double total = 0.0;
  // Span by span (the speed is smooth inside one), halving the pieces until two estimates agree.
  for (size_t i = static_cast<size_t>(degree_) - 1; i + 1 < cvs_.size(); ++i) {
    double lo = knots_[i], hi = std::min(knots_[i + 1], end);
    if (hi <= lo) continue;
    double previous = e.speedIntegral(lo, hi, 1);
    for (int pieces = 2; pieces <= 1024; pieces *= 2) {
      double next = e.speedIntegral(lo, hi, pieces);
      bool done = std::fabs(next - previous) <= std::max(tolerance, 1e-14) * 0.1;
      previous = next;
      if (done) break;
    }
    total += previous;
    if (knots_[i + 1] >= end) break;
  }
  return total;
}

double CurveGeometry::paramAtLength(double length, double tolerance) const {
  double a = domainStart(), b = domainEnd();
  if (empty() || length <= 0.0) return a;
  double total = this->length(tolerance);
  if (length >= total) return b;
  // Newton's method on the arc length, kept inside a shrinking bracket.
  double lo = a, hi = b, t = a + (b - a) * length / total;
  for (int iter = 0; iter < 60; ++iter) {
    double g = lengthTo(t, tolerance * 0.1) - length;
    if (std::fabs(g) <= tolerance) break;
    if (g > 0.0) {
      hi = t;
    } else {
      lo = t;
    }
    double speed = derivativeAt(t).length();
    double next = speed > 0.0 ? t - g / speed : (lo + hi) / 2;
    if (!(next > lo && next < hi)) next = (lo + hi) / 2;
    t = next;
  }
  return t;
}

bool CurveGeometry::sameAs(const CurveGeometry& other) const {
  if (degree_ != other.degree_ || form_ != other.form_ || knots_ != other.knots_ ||
      cvs_.size() != other.cvs_.size())
    return false;
  for (size_t i = 0; i < cvs_.size(); ++i) {
    if (!(cvs_[i] == other.cvs_[i])) return false;
  }
  return true;
}

// ---- data ----

CurveData::CurveData() : geometry_(std::make_shared<CurveGeometry>()) {}
CurveData::CurveData(CurveGeometryPtr geometry, const MMatrix& m)
    : matrix(m), geometry_(geometry ? std::move(geometry) : std::make_shared<CurveGeometry>()) {}

int CurveData::dataType() const {
  return MFnData::kNurbsCurve;
}

std::shared_ptr<Data> CurveData::clone() const {
  return std::make_shared<CurveData>(geometry_, matrix);
}

bool CurveData::equals(const Data& other) const {
  if (other.dataType() != MFnData::kNurbsCurve) return false;
  const auto& o = static_cast<const CurveData&>(other);
  return o.matrix == matrix && geometry_->sameAs(*o.geometry_);
}

CurveGeometry& CurveData::writableGeometry() {
  if (geometry_.use_count() > 1) geometry_ = std::make_shared<CurveGeometry>(*geometry_);
  return *geometry_;
}

CurveData* curveDataOf(const MObject& object) {
  Object* o = mhost::objectOf(object);
  if (!o || o->apiType() != MFn::kNurbsCurveData) return nullptr;
  return static_cast<CurveData*>(o);
}

}  // namespace mhost
