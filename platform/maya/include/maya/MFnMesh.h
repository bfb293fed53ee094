#pragma once
/// Function set over a polygon mesh: a "mesh" shape (by node or DAG path) or mesh data.
///
/// - Spaces: kObject (and kTransform) is the mesh's own space; kWorld goes through the shape's
///   world matrix (its one DAG path), or through the matrix that world-space mesh data carries
///   (worldMesh[0]); plain mesh data has no world placement, so kWorld is its own space there.
/// - Reading a shape reads its outMesh (computing it when dirty): read once on the main thread
///   before worker threads query it.
/// - Ray parameters are in multiples of the direction's length; hits count with
///   0 <= param <= maxParam, and -maxParam <= param < 0 too when testing both directions. Any and
///   closest intersection both answer the hit nearest the source (smallest |param|). With accelerator
///   parameters the queries use the mesh's cached hierarchy (built on first use, kept until the
///   points change); without them they test every triangle. Tolerance widens triangles in
///   barycentric terms.
/// - Writing points to a shape whose inMesh is unconnected changes its own geometry; with history
///   upstream it writes the differences into `pnts`, as tweaks.

#include <maya/MFloatArray.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFloatVector.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MIntArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>

typedef float float2[2];

namespace mhost {
class MeshData;
class MeshGeometry;
}  // namespace mhost

/// Asks the intersection queries to use (and keep) the mesh's accelerator.
class MMeshIsectAccelParams {
 public:
  MMeshIsectAccelParams() = default;
  int gridX = 0, gridY = 0, gridZ = 0;  ///< kept for the caller; the host decides the structure
};

class MFnMesh : public MFnDagNode {
 public:
  MFnMesh() = default;
  explicit MFnMesh(const MObject& object, MStatus* status = nullptr);
  explicit MFnMesh(const MDagPath& path, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kMesh; }
  /// A mesh shape, a transform directly above one, or mesh data.
  MStatus setObject(const MObject& object) override;
  MStatus setObject(const MDagPath& path);

  /// Builds a mesh from points and faces (polygonCounts vertices each, their ids in
  /// polygonConnects). parentOrOwner: null makes a transform and a "mesh" shape under it and
  /// answers the transform; a transform gets a new shape under it, which is answered; mesh data
  /// is filled and answered. Fails (kInvalidParameter, nothing made) for bad counts or ids.
  MObject create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                 const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                 const MObject& parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);
  MObject create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                 const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                 const MObject& parentOrOwner = MObject::kNullObj, MStatus* status = nullptr);
  /// As create, with UVs (one id per face-vertex).
  MObject create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                 const MIntArray& polygonCounts, const MIntArray& polygonConnects, const MFloatArray& uArray,
                 const MFloatArray& vArray, const MObject& parentOrOwner = MObject::kNullObj,
                 MStatus* status = nullptr);
  /// Copies the mesh of `source` (shape or data) into `parentOrOwner` (as for create).
  MObject copy(const MObject& source, const MObject& parentOrOwner = MObject::kNullObj,
               MStatus* status = nullptr);

  int numVertices(MStatus* status = nullptr) const;
  int numPolygons(MStatus* status = nullptr) const;
  int numFaceVertices(MStatus* status = nullptr) const;
  int numNormals(MStatus* status = nullptr) const;
  int numUVs(MStatus* status = nullptr) const;
  int numUVs(const MString& uvSet, MStatus* status = nullptr) const;
  int polygonVertexCount(int polygonId, MStatus* status = nullptr) const;

  MStatus getPoints(MPointArray& vertexArray, MSpace::Space space = MSpace::kObject) const;
  MStatus getPoints(MFloatPointArray& vertexArray, MSpace::Space space = MSpace::kObject) const;
  MStatus setPoints(const MPointArray& vertexArray, MSpace::Space space = MSpace::kObject);
  MStatus setPoints(const MFloatPointArray& vertexArray, MSpace::Space space = MSpace::kObject);
  MStatus getPoint(int vertexId, MPoint& point, MSpace::Space space = MSpace::kObject) const;
  MStatus setPoint(int vertexId, const MPoint& point, MSpace::Space space = MSpace::kObject);

  MStatus getPolygonVertices(int polygonId, MIntArray& vertexList) const;
  /// Per polygon its vertex count, and the ids of every polygon in order.
  MStatus getVertices(MIntArray& vertexCount, MIntArray& vertexList) const;
  /// Per polygon its triangle count, and three vertex ids per triangle.
  MStatus getTriangles(MIntArray& triangleCounts, MIntArray& triangleVertices) const;
  MStatus getPolygonTriangleVertices(int polygonId, int triangleId, int vertexList[3]) const;

  /// The normal array: one per vertex on smooth meshes, one per face-vertex on hard ones.
  MStatus getNormals(MFloatVectorArray& normals, MSpace::Space space = MSpace::kObject) const;
  MStatus getVertexNormals(bool angleWeighted, MFloatVectorArray& normals,
                           MSpace::Space space = MSpace::kObject) const;
  MStatus getVertexNormal(int vertexId, bool angleWeighted, MVector& normal,
                          MSpace::Space space = MSpace::kObject) const;
  MStatus getFaceVertexNormal(int faceIndex, int vertexIndex, MVector& normal,
                              MSpace::Space space = MSpace::kObject) const;
  MStatus getPolygonNormal(int polygonId, MVector& normal, MSpace::Space space = MSpace::kObject) const;
  /// Per polygon its vertex count, and the normal id of each face-vertex.
  MStatus getNormalIds(MIntArray& normalIdCounts, MIntArray& normals) const;
  MStatus getFaceNormalIds(int faceIndex, MIntArray& normals) const;
  /// The shading normal at the point of the mesh nearest to `toThisPoint`.
  MStatus getClosestNormal(const MPoint& toThisPoint, MVector& theNormal,
                           MSpace::Space space = MSpace::kObject, int* closestPolygon = nullptr) const;
  MStatus getClosestPoint(const MPoint& toThisPoint, MPoint& theClosestPoint,
                          MSpace::Space space = MSpace::kObject, int* closestPolygon = nullptr) const;
  MStatus getClosestPointAndNormal(const MPoint& toThisPoint, MPoint& theClosestPoint, MVector& theNormal,
                                   MSpace::Space space = MSpace::kObject,
                                   int* closestPolygon = nullptr) const;

  // ---- UVs ----
  MString currentUVSetName(MStatus* status = nullptr) const;
  MStatus getUVSetNames(MStringArray& setNames) const;
  MStatus getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet = nullptr) const;
  MStatus setUVs(const MFloatArray& uArray, const MFloatArray& vArray, const MString* uvSet = nullptr);
  /// Assigns UV ids face-vertex by face-vertex (uvCounts: per polygon, as many as its vertices).
  MStatus assignUVs(const MIntArray& uvCounts, const MIntArray& uvIds, const MString* uvSet = nullptr);
  MStatus getAssignedUVs(MIntArray& uvCounts, MIntArray& uvIds, const MString* uvSet = nullptr) const;
  MStatus getPolygonUVid(int polygonId, int vertexIndex, int& uvId, const MString* uvSet = nullptr) const;
  MStatus getPolygonUV(int polygonId, int vertexIndex, float& u, float& v,
                       const MString* uvSet = nullptr) const;
  /// The UV of the mesh point nearest to `pt`.
  MStatus getUVAtPoint(const MPoint& pt, float2& uvPoint, MSpace::Space space = MSpace::kObject,
                       const MString* uvSet = nullptr, int* closestPolygon = nullptr) const;
  /// The point of polygon `polygonId` at `uvPoint`; fails when the polygon's UVs do not cover it
  /// (within `tolerance`).
  MStatus getPointAtUV(int polygonId, MPoint& toThisPoint, float2& uvPoint,
                       MSpace::Space space = MSpace::kObject, const MString* uvSet = nullptr,
                       float tolerance = 0.0f);

  // ---- rays ----
  bool anyIntersection(const MFloatPoint& raySource, const MFloatVector& rayDirection,
                       const MIntArray* faceIds, const MIntArray* triIds, bool idsSorted, MSpace::Space space,
                       float maxParam, bool testBothDirections, MMeshIsectAccelParams* accelParams,
                       MFloatPoint& hitPoint, float* hitRayParam, int* hitFace, int* hitTriangle,
                       float* hitBary1, float* hitBary2, float tolerance = 1e-6f, MStatus* status = nullptr);
  bool closestIntersection(const MFloatPoint& raySource, const MFloatVector& rayDirection,
                           const MIntArray* faceIds, const MIntArray* triIds, bool idsSorted,
                           MSpace::Space space, float maxParam, bool testBothDirections,
                           MMeshIsectAccelParams* accelParams, MFloatPoint& hitPoint, float* hitRayParam,
                           int* hitFace, int* hitTriangle, float* hitBary1, float* hitBary2,
                           float tolerance = 1e-6f, MStatus* status = nullptr);
  /// Every hit; sorted by parameter when `sortHits`.
  bool allIntersections(const MFloatPoint& raySource, const MFloatVector& rayDirection,
                        const MIntArray* faceIds, const MIntArray* triIds, bool idsSorted,
                        MSpace::Space space, float maxParam, bool testBothDirections,
                        MMeshIsectAccelParams* accelParams, bool sortHits, MFloatPointArray& hitPoints,
                        MFloatArray* hitRayParams, MIntArray* hitFaces, MIntArray* hitTriangles,
                        MFloatArray* hitBary1s, MFloatArray* hitBary2s, float tolerance = 1e-6f,
                        MStatus* status = nullptr);
  /// Accelerator parameters that let the host choose the structure.
  static MMeshIsectAccelParams autoUniformGridParams();
  static MMeshIsectAccelParams uniformGridParams(int xDiv, int yDiv, int zDiv);
  /// Drops the mesh's cached accelerator.
  MStatus freeCachedIntersectionAccelerator();
  /// "NO CACHED INTERSECTION ACCELERATOR" or a line describing the cached one.
  MString cachedIntersectionAcceleratorInfo(MStatus* status = nullptr);

 private:
  struct Source;
  bool read(Source* source) const;
  MMatrix worldMatrixFor(MSpace::Space space, const Source& source) const;
  MStatus writePoints(const std::vector<MPoint>& objectPoints);
  bool intersect(const MFloatPoint& raySource, const MFloatVector& rayDirection, const MIntArray* faceIds,
                 const MIntArray* triIds, MSpace::Space space, float maxParam, bool testBothDirections,
                 MMeshIsectAccelParams* accelParams, MFloatPoint& hitPoint, float* hitRayParam, int* hitFace,
                 int* hitTriangle, float* hitBary1, float* hitBary2, float tolerance, MStatus* status);

  MDagPath path_;
  bool hasPath_ = false;
};
