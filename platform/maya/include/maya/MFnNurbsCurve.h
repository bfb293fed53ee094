#pragma once
/// Function set over a NURBS curve: a "nurbsCurve" shape (by node or DAG path, or the transform
/// above one) or curve data.
///
/// - Knots are host style (numCVs + degree - 1); the parameter range is the knot domain.
/// - Spaces: kObject is the curve's own space; kWorld goes through the shape's world matrix, or
///   through the matrix that world-space curve data carries (worldSpace[0]); on plain curve data
///   kWorld is the data's own space.
/// - Evaluation is de Boor's algorithm; queries are safe from many threads once the shape's curve
///   has been read on the main thread.

#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

#include <memory>

namespace mhost {
class CurveData;
}

#define kMFnNurbsEpsilon 1.0e-3

class MFnNurbsCurve : public MFnDagNode {
 public:
  enum Form { kInvalid = 0, kOpen = 1, kClosed = 2, kPeriodic = 3, kLast };

  MFnNurbsCurve() = default;
  explicit MFnNurbsCurve(const MObject& object, MStatus* status = nullptr);
  explicit MFnNurbsCurve(const MDagPath& path, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kNurbsCurve; }
  MStatus setObject(const MObject& object) override;
  MStatus setObject(const MDagPath& path);

  /// Builds a curve. parentOrOwner: null makes a transform and a "nurbsCurve" shape under it and
  /// answers the transform; a transform gets a new shape, which is answered; curve data is filled
  /// and answered. Fails (kInvalidParameter, nothing made) for a bad degree, counts or knots.
  MObject create(const MPointArray& controlVertices, const MDoubleArray& knotSequences, unsigned int degree,
                 Form form, bool create2D, bool createRational,
                 const MObject& parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);

  int numCVs(MStatus* status = nullptr) const;
  int numSpans(MStatus* status = nullptr) const;
  int numKnots(MStatus* status = nullptr) const;
  int degree(MStatus* status = nullptr) const;
  Form form(MStatus* status = nullptr) const;
  bool isPlanar(MStatus* status = nullptr) const;
  MStatus getKnots(MDoubleArray& knots) const;
  double knot(unsigned int index, MStatus* status = nullptr) const;
  MStatus getKnotDomain(double& start, double& end) const;

  MStatus getCVs(MPointArray& controlVertices, MSpace::Space space = MSpace::kObject) const;
  /// New CV positions (same count; weights kept). Written at once: updateCurve() only confirms.
  MStatus setCVs(const MPointArray& controlVertices, MSpace::Space space = MSpace::kObject);
  MStatus getCV(unsigned int index, MPoint& point, MSpace::Space space = MSpace::kObject) const;
  MStatus setCV(unsigned int index, const MPoint& point, MSpace::Space space = MSpace::kObject);
  MStatus updateCurve();

  MStatus getPointAtParam(double param, MPoint& point, MSpace::Space space = MSpace::kObject) const;
  /// Unit tangent at the parameter.
  MVector tangent(double param, MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
  /// Unit principal normal at the parameter.
  MVector normal(double param, MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
  MStatus getDerivativesAtParm(double param, MPoint& position, MVector& dU,
                               MSpace::Space space = MSpace::kObject, MVector* dUU = nullptr) const;
  /// The curve point nearest to `toThisPoint`, with its parameter.
  MPoint closestPoint(const MPoint& toThisPoint, double* param = nullptr, double tolerance = kMFnNurbsEpsilon,
                      MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
  double distanceToPoint(const MPoint& point, MSpace::Space space = MSpace::kObject,
                         MStatus* status = nullptr) const;
  /// Arc length of the whole curve (object space).
  double length(double tolerance = kMFnNurbsEpsilon, MStatus* status = nullptr) const;
  double findParamFromLength(double length, MStatus* status = nullptr) const;
  double findLengthFromParam(double param, MStatus* status = nullptr) const;

 private:
  struct Source;
  bool read(Source* source) const;

  MDagPath path_;
  bool hasPath_ = false;
};
