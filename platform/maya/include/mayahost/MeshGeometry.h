#pragma once
/// Polygon meshes as the host keeps them: points, faces, one UV set, and what is derived from them
/// (triangles, normals, the ray and closest-point accelerator).
///
/// Rules this layer keeps:
/// - Faces are lists of vertex ids; a face of n vertices splits into the n - 2 triangles of a fan
///   from its first vertex ("triangle k" of a face has the vertices 0, k + 1, k + 2).
/// - Derived data is built on first use, under a lock, and kept until the points (or the faces)
///   change; queries are const and safe from many threads at once. Changing a mesh is for the main
///   thread while nobody reads it.
/// - Ray parameters are in multiples of the direction given (the direction is not normalised).
///   Among several hits, "any" and "closest" both answer the one nearest the source (smallest
///   |param|, a hit in front before one behind at the same distance, then the lower triangle).
/// - A tolerance widens every triangle by that amount in barycentric terms (u, v >= -tol,
///   u + v <= 1 + tol).

#include <maya/MBoundingBox.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>
#include <mayahost/Value.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mhost {

/// Fan triangulation of every face.
struct MeshTriangles {
  std::vector<int> vertices;   ///< three vertex ids per triangle
  std::vector<int> face;       ///< the face of each triangle
  std::vector<int> faceFirst;  ///< first triangle of each face (one more entry: the total)
  int count() const { return static_cast<int>(face.size()); }
};

/// One ray hit: the parameter along the ray, the face, the triangle within the face, the
/// barycentric coordinates of the hit in that triangle (point = (1-b1-b2) v0 + b1 v1 + b2 v2).
struct MeshRayHit {
  double param = 0.0;
  int face = -1;
  int triangle = -1;  ///< within the face
  int globalTriangle = -1;
  double bary1 = 0.0;
  double bary2 = 0.0;
  MPoint point;
};

/// The point of a mesh nearest to a query point, with the same triangle coordinates as a hit.
struct MeshClosestPoint {
  MPoint point;
  double distance = 0.0;
  int face = -1;
  int triangle = -1;  ///< within the face
  int globalTriangle = -1;
  double bary1 = 0.0;
  double bary2 = 0.0;
};

/// A ray query. Only faces listed in `faces` (when given) take part.
struct MeshRay {
  MPoint source;
  MVector direction;
  double maxParam = 1.0e30;
  bool bothDirections = false;
  double tolerance = 1.0e-6;
  const std::vector<int>* faces = nullptr;
};

class MeshBvh;

class MeshGeometry {
 public:
  MeshGeometry();
  MeshGeometry(const MeshGeometry& other);
  MeshGeometry& operator=(const MeshGeometry& other);
  ~MeshGeometry();

  /// Checks counts and ids (every face at least three vertices, ids in range); on failure says
  /// why in *error and changes nothing.
  bool setTopology(const std::vector<MPoint>& points, const std::vector<int>& faceCounts,
                   const std::vector<int>& faceConnects, std::string* error);
  /// Replaces the points (same count); the derived data is rebuilt on the next query.
  void setPoints(const std::vector<MPoint>& points);
  const std::vector<MPoint>& points() const { return points_; }
  const std::vector<int>& faceCounts() const { return faceCounts_; }
  const std::vector<int>& faceConnects() const { return faceConnects_; }
  /// Index into faceConnects of each face's first vertex.
  const std::vector<int>& faceOffsets() const { return faceOffsets_; }
  int numVertices() const { return static_cast<int>(points_.size()); }
  int numFaces() const { return static_cast<int>(faceCounts_.size()); }
  int numFaceVertices() const { return static_cast<int>(faceConnects_.size()); }

  // ---- UVs (one set) ----
  std::string uvSetName = "map1";
  std::vector<float> us;
  std::vector<float> vs;
  /// One UV id per face-vertex (faceConnects order); empty when no UV is assigned.
  std::vector<int> uvIds;
  /// Checks ids against the UV count and the face-vertex count.
  bool setUVs(const std::vector<float>& u, const std::vector<float>& v, const std::vector<int>& ids,
              std::string* error);

  // ---- normals ----
  /// Smooth meshes share one normal per vertex; hard ones give every face its own (per face-vertex).
  bool smoothNormals() const { return smooth_; }
  void setSmoothNormals(bool smooth);
  /// The normal array as the host lists it, and the normal id of each face-vertex.
  const std::vector<MVector>& normals() const;
  int normalId(int faceVertex) const {
    return smooth_ ? faceConnects_[static_cast<size_t>(faceVertex)] : faceVertex;
  }
  /// Unit normal of each face (Newell's method over its vertices).
  const std::vector<MVector>& faceNormals() const;
  /// Unit vertex normals: the average of the adjacent faces' normals, weighted by the face's angle
  /// at the vertex when asked.
  std::vector<MVector> vertexNormals(bool angleWeighted) const;
  /// The shading normal at a point of a triangle (normals interpolated, then made unit length).
  MVector normalAt(int globalTriangle, double bary1, double bary2) const;

  const MeshTriangles& triangles() const {
    // Asked by every ray: once built, one load.
    if (const MeshTriangles* ready = triangles_.load(std::memory_order_acquire)) return *ready;
    return buildTriangles();
  }
  MBoundingBox bounds() const;

  // ---- queries (object space) ----
  /// The nearest hit by the rules above; `useAccelerator` false tests every triangle.
  bool intersect(const MeshRay& ray, bool useAccelerator, MeshRayHit* hit) const;
  /// Every hit (a face crossed once where the ray meets the edge between two of its triangles),
  /// sorted by parameter (then triangle) when `sorted`, else in triangle order.
  std::vector<MeshRayHit> allIntersections(const MeshRay& ray, bool useAccelerator, bool sorted) const;
  /// The nearest point within maxDistance (false when none is that near or the mesh is empty).
  bool closestPoint(const MPoint& query, double maxDistance, MeshClosestPoint* result) const;
  /// True once the accelerator has been built (and not dropped by a change since).
  bool hasAccelerator() const { return bvh_.load(std::memory_order_acquire) != nullptr; }
  /// Builds what the queries need now (so that worker threads find it ready).
  void warm() const;
  /// Drops the accelerator (the next accelerated query builds it again).
  void freeAccelerator();

  bool sameAs(const MeshGeometry& other) const;

 private:
  void dropDerived(bool topologyToo);
  const MeshTriangles& buildTriangles() const;
  /// The hierarchy behind the queries, built on first use.
  const MeshBvh& accelerator() const;

  std::vector<MPoint> points_;
  std::vector<int> faceCounts_;
  std::vector<int> faceConnects_;
  std::vector<int> faceOffsets_;
  bool smooth_ = true;

  mutable std::recursive_mutex lock_;
  mutable std::atomic<MeshTriangles*> triangles_{nullptr};
  mutable std::atomic<std::vector<MVector>*> faceNormals_{nullptr};
  mutable std::atomic<std::vector<MVector>*> normals_{nullptr};
  mutable std::atomic<MeshBvh*> bvh_{nullptr};
  /// The accelerator of points since changed, kept so that the next build reuses its memory.
  mutable std::unique_ptr<MeshBvh> spareBvh_;

  friend class MeshBvh;
};

using MeshGeometryPtr = std::shared_ptr<MeshGeometry>;

/// Mesh data on plugs (inMesh, outMesh, worldMesh[0] …): the geometry, shared between the data
/// objects that hold the same points, and the matrix that places it in the world (the identity
/// except on world-space outputs). A change through one object copies the geometry first when
/// another object shares it.
class MeshData : public Data {
 public:
  MeshData();
  explicit MeshData(MeshGeometryPtr geometry, const MMatrix& matrix = MMatrix());
  MFn::Type apiType() const override { return MFn::kMeshData; }
  int dataType() const override;
  std::shared_ptr<Data> clone() const override;
  bool equals(const Data& other) const override;

  const MeshGeometry& geometry() const { return *geometry_; }
  const MeshGeometryPtr& sharedGeometry() const { return geometry_; }
  /// The geometry to change: copied first when another data object shares it.
  MeshGeometry& writableGeometry();
  void setGeometry(MeshGeometryPtr geometry) { geometry_ = std::move(geometry); }

  MMatrix matrix;

 private:
  MeshGeometryPtr geometry_;
};

/// The mesh data behind an object (mesh data only), or null.
MeshData* meshDataOf(const MObject& object);

}  // namespace mhost
