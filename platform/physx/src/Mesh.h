#pragma once
// Cooked meshes: their stream format (written by the cooker, read by the physics object) and the
// mesh objects, each owning the Bullet shape that the shapes using it share.

#include "Material.h"

#include <foundation/PxIO.h>
#include <foundation/PxMat33.h>
#include <geometry/PxConvexMesh.h>
#include <geometry/PxTriangleMesh.h>

#include <algorithm>
#include <memory>
#include <vector>

class btBvhTriangleMeshShape;
class btCollisionShape;
class btConvexHullShape;
class btTriangleIndexVertexArray;

namespace physx {
namespace stub {

/// What a cooked stream carries: points and three 32-bit indices per triangle.
struct MeshData {
  std::vector<PxVec3> points;
  std::vector<PxU32> triangles;  // 3 per triangle
  PxU32 triangleCount() const { return static_cast<PxU32>(triangles.size() / 3); }
};

enum class MeshKind : PxU32 { kTriangle = 0x48534d54, kConvex = 0x4d585643 };  // "TMSH", "CVXM"

/// Writes `data` as a cooked stream of `kind`; false when the stream takes less than it is given.
bool writeCookedMesh(MeshKind kind, const MeshData& data, PxOutputStream& stream);
/// Reads a cooked stream of `kind` into `data`; on failure answers false with `problem` set. Checks
/// the header, the counts, every index and every point, and allocates only as data arrives.
bool readCookedMesh(MeshKind kind, PxInputStream& stream, MeshData& data, const char*& problem);

/// Reads `count` elements into `out`, a chunk at a time, so that memory grows only as data really
/// arrives (a damaged count cannot make the reader allocate more than the stream holds, and a
/// chunk more); false when the stream ends first.
template <class T>
bool readStreamArray(PxInputStream& stream, PxU32 count, std::vector<T>& out) {
  constexpr PxU32 kChunk = 1u << 16;
  out.clear();
  PxU32 done = 0;
  while (done < count) {
    const PxU32 n = std::min(kChunk, count - done);
    out.resize(done + n);
    const PxU32 bytes = n * static_cast<PxU32>(sizeof(T));
    if (stream.read(out.data() + done, bytes) != bytes) return false;
    done += n;
  }
  return true;
}

/// Volume, centre of volume and the inertia tensor about it at density 1, of a closed mesh whose
/// triangles all wind the same way (either way). False when the volume is not positive.
bool solidMassProperties(const MeshData& data, PxReal& volume, PxVec3& centre, PxMat33& inertia);

class TriangleMeshImpl final : public PxTriangleMesh, public Shared {
 public:
  TriangleMeshImpl(PhysicsImpl& physics, MeshData data);
  ~TriangleMeshImpl() override;

  void release() override { releaseByApplication("PxTriangleMesh::release"); }
  PxU32 getNbVertices() const override { return static_cast<PxU32>(data_.points.size()); }
  const PxVec3* getVertices() const override { return data_.points.data(); }
  PxU32 getNbTriangles() const override { return data_.triangleCount(); }
  const void* getTriangles() const override { return data_.triangles.data(); }
  bool has16BitTriangleIndices() const override { return false; }
  PxU32 getReferenceCount() const override { return referenceCount(); }

  void destroyWithPhysics() override;

  /// The mesh with its bounding-volume tree, shared by every shape of it.
  btBvhTriangleMeshShape& bulletShape() const { return *shape_; }
  const MeshData& data() const { return data_; }

 private:
  MeshData data_;
  std::unique_ptr<btTriangleIndexVertexArray> arrays_;
  std::unique_ptr<btBvhTriangleMeshShape> shape_;
};

class ConvexMeshImpl final : public PxConvexMesh, public Shared {
 public:
  ConvexMeshImpl(PhysicsImpl& physics, MeshData data);
  ~ConvexMeshImpl() override;

  void release() override { releaseByApplication("PxConvexMesh::release"); }
  PxU32 getNbVertices() const override { return static_cast<PxU32>(data_.points.size()); }
  const PxVec3* getVertices() const override { return data_.points.data(); }
  void getMassInformation(PxReal& mass, PxMat33& localInertia, PxVec3& localCenterOfMass) const override;
  PxU32 getReferenceCount() const override { return referenceCount(); }

  void destroyWithPhysics() override;

  /// The hull with a thin collision margin, which keeps resting contacts steady; queries measure
  /// the hull itself, without the margin.
  btConvexHullShape& bulletShape() const { return *shape_; }

 private:
  MeshData data_;
  PxReal volume_ = 0.0f;
  PxVec3 centre_;
  PxMat33 inertia_;
  std::unique_ptr<btConvexHullShape> shape_;
};

TriangleMeshImpl* liveTriangleMesh(const PxTriangleMesh* mesh);
ConvexMeshImpl* liveConvexMesh(const PxConvexMesh* mesh);

}  // namespace stub
}  // namespace physx
