#pragma once
/// NURBS surfaces as the host keeps them, with their trims.
///
/// - CVs are kept U-major: the CV of host indices (u, v) is cvs()[u * numCVsInV() + v]. A CV is
///   Cartesian x, y, z with its weight in w (1 for non-rational surfaces).
/// - Knots are host style in each direction: numCVs + degree - 1 of them; the parameter range in
///   each direction is that direction's knot domain, [knots[degree - 1], knots[numCVs - 1]].
/// - Trims: regions, each made of boundaries (the first one the outer boundary, the others holes),
///   each made of edges, each edge one or more curves in parameter space (x = u, y = v, z = 0).
///   An untrimmed surface has no region.
/// - Every query is const and keeps no cache: safe from many threads at once.

#include <maya/MPoint.h>
#include <maya/MVector.h>
#include <mayahost/CurveGeometry.h>
#include <mayahost/Value.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mhost {

class SurfaceGeometry {
 public:
  /// The host's boundary kinds (MFnNurbsSurface::BoundaryType).
  enum BoundaryKind { kInvalidBoundary = 0, kOuter = 1, kInner = 2, kSegment = 3, kClosedSegment = 4 };
  struct Boundary {
    int kind = kOuter;
    std::vector<std::vector<CurveGeometry>> edges;  ///< each edge: its curves in order
  };
  using Region = std::vector<Boundary>;

  /// Checks degrees (1 or more), counts (numCVs > degree in each direction, cvs = numU x numV),
  /// knots (numCVs + degree - 1 each, never decreasing, a domain of some length) and weights above
  /// 0; on failure says why in *error and changes nothing. Forms are CurveGeometry::Form values.
  bool set(const std::vector<MPoint>& cvs, int numU, int numV, const std::vector<double>& knotsU,
           const std::vector<double>& knotsV, int degreeU, int degreeV, int formU, int formV,
           std::string* error);
  /// New CVs (same count); false otherwise.
  bool setCVs(const std::vector<MPoint>& cvs);
  /// Replaces the trims. Each region needs at least one boundary, each boundary an edge, each edge
  /// a curve, and every curve must lie in the surface's parameter domain; false with the reason in
  /// *error otherwise (nothing changed).
  bool setTrims(const std::vector<Region>& regions, std::string* error);

  const std::vector<MPoint>& cvs() const { return cvs_; }
  const MPoint& cv(int u, int v) const { return cvs_[static_cast<size_t>(u * numV_ + v)]; }
  const std::vector<double>& knotsU() const { return knotsU_; }
  const std::vector<double>& knotsV() const { return knotsV_; }
  int numCVsInU() const { return numU_; }
  int numCVsInV() const { return numV_; }
  int degreeU() const { return degreeU_; }
  int degreeV() const { return degreeV_; }
  int formU() const { return formU_; }
  int formV() const { return formV_; }
  bool empty() const { return cvs_.empty(); }
  bool isRational() const;
  void domain(double* u0, double* u1, double* v0, double* v1) const;

  const std::vector<Region>& trims() const { return trims_; }
  bool isTrimmed() const { return !trims_.empty(); }
  /// True when (u, v) lies in the domain and, for a trimmed surface, inside a region: inside its
  /// outer boundary and outside its holes (boundaries are sampled as polygons).
  bool isInTrimmedRegion(double u, double v) const;

  /// The surface point at (u, v) (parameters clamped to the domain), and when asked the
  /// derivatives along u and v.
  MPoint pointAt(double u, double v, MVector* dU = nullptr, MVector* dV = nullptr) const;
  /// Unit normal dU x dV at (u, v).
  MVector normalAt(double u, double v) const;
  /// The nearest surface point (untrimmed) and its parameters.
  MPoint closestPoint(const MPoint& query, double* u, double* v) const;

  bool sameAs(const SurfaceGeometry& other) const;

 private:
  std::vector<MPoint> cvs_;
  std::vector<double> knotsU_, knotsV_;
  int numU_ = 0, numV_ = 0;
  int degreeU_ = 1, degreeV_ = 1;
  int formU_ = 1, formV_ = 1;
  std::vector<Region> trims_;
};

using SurfaceGeometryPtr = std::shared_ptr<SurfaceGeometry>;

/// Surface data on plugs (create, local, worldSpace[0]): the surface, shared between data objects
/// until one changes it, and the matrix that places it in the world.
class SurfaceData : public Data {
 public:
  SurfaceData();
  explicit SurfaceData(SurfaceGeometryPtr geometry, const MMatrix& matrix = MMatrix());
  MFn::Type apiType() const override { return MFn::kNurbsSurfaceData; }
  int dataType() const override;
  std::shared_ptr<Data> clone() const override;
  bool equals(const Data& other) const override;

  const SurfaceGeometry& geometry() const { return *geometry_; }
  const SurfaceGeometryPtr& sharedGeometry() const { return geometry_; }
  SurfaceGeometry& writableGeometry();

  MMatrix matrix;

 private:
  SurfaceGeometryPtr geometry_;
};

/// The surface data behind an object, or null.
SurfaceData* surfaceDataOf(const MObject& object);

/// The surface shape at or directly below `node`, or null.
class Node;
Node* surfaceShapeOf(Node* node);
/// The surface a surface shape shows (its `local`, computed when dirty), or null.
std::shared_ptr<SurfaceData> surfaceOutput(Node* shape);
/// Gives a surface shape its own surface (its `create`, which must be unconnected).
MStatus setSurfaceGeometry(Node* shape, const SurfaceGeometry& geometry);
/// A transform ("surface1" …) with a "nurbsSurface" shape holding the surface; answers the
/// transform, or null with the reason in *error.
std::shared_ptr<Node> makeSurface(const std::string& name, const SurfaceGeometry& geometry,
                                  std::string* error = nullptr);

/// The host's plane primitive (nurbsPlane): width along X and length (the width times the ratio)
/// along Z, centred on the origin, facing +Y (dU x dV): U runs along +X, V along -Z, with
/// `patchesU` x `patchesV` spans of the given degree over the domain [0, patchesU] x
/// [0, patchesV] (uniform knots, CVs at their Greville points so that the parameters are even).
struct NurbsPlaneOptions {
  double width = 1.0;
  double lengthRatio = 1.0;
  int degree = 3;
  int patchesU = 1, patchesV = 1;
};
SurfaceGeometry nurbsPlaneGeometry(const NurbsPlaneOptions& options);
/// A transform ("nurbsPlane1" …) with a "nurbsSurface" shape ("nurbsPlaneShape1" …).
std::shared_ptr<Node> makeNurbsPlane(const std::string& name, const NurbsPlaneOptions& options = {});

/// Trims for fixtures: one region whose outer boundary is the whole domain (four straight edges:
/// v = v0, u = u1, v = v1, u = u0) and whose holes are the given closed polygons in parameter
/// space, each one edge of one degree-1 curve (the first point repeated at the end).
std::vector<SurfaceGeometry::Region> holeTrims(
    const SurfaceGeometry& surface, const std::vector<std::vector<std::pair<double, double>>>& holes);

/// The setAttr words that follow -type "nurbsSurface" (SurfaceText.cpp); null with a reason in
/// *error for bad words.
DataPtr surfaceDataFromWords(const std::vector<std::string>& words, std::string* error);

}  // namespace mhost
