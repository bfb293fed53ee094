#pragma once
/// Function set over a NURBS surface: a "nurbsSurface" shape (by node or DAG path, or the
/// transform above one) or surface data.
///
/// - CV indices are (u, v); the flat index of a CV is u * numCVsInV + v.
/// - Knots are host style in each direction (numCVs + degree - 1); the parameter range in each
///   direction is its knot domain.
/// - Spaces: kObject is the surface's own space; kWorld goes through the shape's world matrix (or
///   the matrix world-space data carries); on plain surface data kWorld is the data's own space.
/// - Trims: regions, each with boundaries (the outer one first), each with edges; `edge` answers
///   the curves of one edge as curve data, in parameter space (x = u, y = v) or placed on the
///   surface in object space.

#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MObjectArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

#include <functional>

namespace mhost {
class SurfaceGeometry;
}

class MFnNurbsSurface : public MFnDagNode {
 public:
  enum Form { kInvalid = 0, kOpen = 1, kClosed = 2, kPeriodic = 3, kLast };
  enum BoundaryType { kInvalidBoundary = 0, kOuter = 1, kInner = 2, kSegment = 3, kClosedSegment = 4 };

  MFnNurbsSurface() = default;
  explicit MFnNurbsSurface(const MObject& object, MStatus* status = nullptr);
  explicit MFnNurbsSurface(const MDagPath& path, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kNurbsSurface; }
  MStatus setObject(const MObject& object) override;
  MStatus setObject(const MDagPath& path);

  /// Builds a surface from U-major CVs. parentOrOwner: null makes a transform and a
  /// "nurbsSurface" shape under it and answers the transform; a transform gets a new shape, which
  /// is answered; surface data is filled and answered. Fails (kInvalidParameter, nothing made) for
  /// bad degrees, counts or knots.
  MObject create(const MPointArray& controlVertices, const MDoubleArray& uKnotSequences,
                 const MDoubleArray& vKnotSequences, unsigned int degreeInU, unsigned int degreeInV,
                 Form formU, Form formV, bool createRational,
                 const MObject& parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);

  int numCVsInU(MStatus* status = nullptr) const;
  int numCVsInV(MStatus* status = nullptr) const;
  int numSpansInU(MStatus* status = nullptr) const;
  int numSpansInV(MStatus* status = nullptr) const;
  int degreeU(MStatus* status = nullptr) const;
  int degreeV(MStatus* status = nullptr) const;
  Form formInU(MStatus* status = nullptr) const;
  Form formInV(MStatus* status = nullptr) const;
  int numKnotsInU(MStatus* status = nullptr) const;
  int numKnotsInV(MStatus* status = nullptr) const;
  MStatus getKnotsInU(MDoubleArray& knots) const;
  MStatus getKnotsInV(MDoubleArray& knots) const;
  double knotInU(unsigned int index, MStatus* status = nullptr) const;
  double knotInV(unsigned int index, MStatus* status = nullptr) const;
  MStatus getKnotDomain(double& startU, double& endU, double& startV, double& endV) const;

  /// Every CV (x, y, z and weight w), U-major.
  MStatus getCVs(MPointArray& controlVertices, MSpace::Space space = MSpace::kObject) const;
  /// New CV positions (same count; weights kept). Written at once: updateSurface() only confirms.
  MStatus setCVs(const MPointArray& controlVertices, MSpace::Space space = MSpace::kObject);
  MStatus getCV(unsigned int indexU, unsigned int indexV, MPoint& point,
                MSpace::Space space = MSpace::kObject) const;
  MStatus setCV(unsigned int indexU, unsigned int indexV, const MPoint& point,
                MSpace::Space space = MSpace::kObject);
  MStatus updateSurface();

  MStatus getPointAtParam(double u, double v, MPoint& point, MSpace::Space space = MSpace::kObject) const;
  /// Unit normal (dU x dV) at the parameters.
  MVector normal(double u, double v, MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
  MStatus getTangents(double u, double v, MVector& uTangent, MVector& vTangent,
                      MSpace::Space space = MSpace::kObject) const;
  /// The surface point nearest to `toThisPoint` (trims not considered), with its parameters.
  MPoint closestPoint(const MPoint& toThisPoint, double* paramU = nullptr, double* paramV = nullptr,
                      bool ignoreTrimBoundaries = false, double tolerance = 1.0e-3,
                      MSpace::Space space = MSpace::kObject, MStatus* status = nullptr) const;
  /// True when (u, v) lies on the surface that the trims keep.
  bool isPointInTrimmedRegion(double u, double v, MStatus* status = nullptr) const;

  bool isTrimmedSurface(MStatus* status = nullptr) const;
  unsigned int numRegions(MStatus* status = nullptr) const;
  unsigned int numBoundaries(unsigned int region, MStatus* status = nullptr) const;
  BoundaryType boundaryType(unsigned int region, unsigned int boundary, MStatus* status = nullptr) const;
  unsigned int numEdges(unsigned int region, unsigned int boundary, MStatus* status = nullptr) const;
  /// The curves of one trim edge, each as new curve data: in parameter space when `paramEdge`,
  /// else placed on the surface (object space, sampled as a degree-1 curve).
  MObjectArray edge(unsigned int region, unsigned int boundary, unsigned int edge, bool paramEdge = false,
                    MStatus* status = nullptr) const;

 private:
  struct Source;
  bool read(Source* source) const;
  MStatus write(const std::function<bool(mhost::SurfaceGeometry&)>& change);

  MDagPath path_;
  bool hasPath_ = false;
};
