#pragma once
/// NURBS curves as the host keeps them, evaluated by de Boor's algorithm.
///
/// - Knots are host style: numCVs + degree - 1 of them; evaluation pads one knot at each end (a
///   copy of the end knot, which never changes the curve inside its domain).
/// - The parameter domain is [knots[degree - 1], knots[numCVs - 1]].
/// - A CV is Cartesian x, y, z with its weight in w (1 for non-rational curves).
/// - Periodic curves repeat their first `degree` CVs at the end, as the host lists them; they
///   evaluate like any other curve.
/// - `set` and `setCVs` prepare the curve for evaluation (homogeneous CVs, padded knots and the
///   derivative curves; the closest point's samples on the first closest point asked), once per
///   change as the host keeps its curves; copies share what was prepared. Every query is const
///   and changes nothing the caller sees: safe from many threads at once.

#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>
#include <mayahost/Value.h>

#include <memory>
#include <string>
#include <vector>

namespace mhost {

class CurveGeometry {
 public:
  enum Form { kOpen = 1, kClosed = 2, kPeriodic = 3 };

  /// Checks degree (1 or more), counts (numCVs > degree, numCVs + degree - 1 knots), knots that
  /// never decrease and a domain of some length, weights above 0; on failure says why in *error
  /// and changes nothing.
  bool set(const std::vector<MPoint>& cvs, const std::vector<double>& knots, int degree, int form,
           std::string* error);
  /// New CVs (same count); false otherwise.
  bool setCVs(const std::vector<MPoint>& cvs);

  const std::vector<MPoint>& cvs() const { return cvs_; }
  const std::vector<double>& knots() const { return knots_; }
  int degree() const { return degree_; }
  int form() const { return form_; }
  int numCVs() const { return static_cast<int>(cvs_.size()); }
  int numSpans() const { return numCVs() - degree_; }
  bool isRational() const;
  bool empty() const { return cvs_.empty(); }
  double domainStart() const;
  double domainEnd() const;
  /// The parameter clamped into the domain.
  double clampParam(double t) const;

  MPoint pointAt(double t) const;
  /// First and (when asked) second derivative with respect to the parameter.
  MVector derivativeAt(double t, MVector* second = nullptr) const;
  /// Unit tangent (the direction of the derivative).
  MVector tangentAt(double t) const;
  /// Unit principal normal, perpendicular to the tangent towards the curve's bend; on a straight
  /// stretch the direction perpendicular to the tangent nearest to +Y (+X for a vertical tangent).
  MVector normalAt(double t) const;

  /// The nearest curve point and its parameter.
  MPoint closestPoint(const MPoint& query, double* param) const;
  /// Arc length from the domain start to `t`, and the whole length, within `tolerance`.
  double lengthTo(double t, double tolerance = 1e-6) const;
  double length(double tolerance = 1e-6) const { return lengthTo(domainEnd(), tolerance); }
  /// The parameter at arc length `length` from the start (clamped to the curve's length).
  double paramAtLength(double length, double tolerance = 1e-9) const;

  bool sameAs(const CurveGeometry& other) const;

 private:
  struct Evaluation;
  void prepare();

  std::vector<MPoint> cvs_;
  std::vector<double> knots_;
  int degree_ = 1;
  int form_ = kOpen;
  std::shared_ptr<const Evaluation> evaluation_;  ///< null while empty
};

using CurveGeometryPtr = std::shared_ptr<CurveGeometry>;

/// Curve data on plugs (create, local, worldSpace[0] …): the curve, shared between data objects
/// until one changes it, and the matrix that places it in the world.
class CurveData : public Data {
 public:
  CurveData();
  explicit CurveData(CurveGeometryPtr geometry, const MMatrix& matrix = MMatrix());
  MFn::Type apiType() const override { return MFn::kNurbsCurveData; }
  int dataType() const override;
  std::shared_ptr<Data> clone() const override;
  bool equals(const Data& other) const override;

  const CurveGeometry& geometry() const { return *geometry_; }
  const CurveGeometryPtr& sharedGeometry() const { return geometry_; }
  CurveGeometry& writableGeometry();

  MMatrix matrix;

 private:
  CurveGeometryPtr geometry_;
};

/// The curve data behind an object, or null.
CurveData* curveDataOf(const MObject& object);

}  // namespace mhost
