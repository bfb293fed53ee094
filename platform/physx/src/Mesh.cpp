#include "Mesh.h"

#include "Physics.h"

#include <PxPhysicsVersion.h>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace physx {
namespace stub {
namespace {

// Bounds a damaged stream cannot talk the reader past.
constexpr PxU32 kMaxPoints = 1u << 24;
constexpr PxU32 kMaxTriangles = 1u << 25;

struct Header {
  PxU32 kind;
  PxU32 version;
  PxU32 pointCount;
  PxU32 triangleCount;
};

}  // namespace

bool writeCookedMesh(MeshKind kind, const MeshData& data, PxOutputStream& stream) {
  const Header header{static_cast<PxU32>(kind), static_cast<PxU32>(PX_PHYSICS_VERSION),
                      static_cast<PxU32>(data.points.size()), data.triangleCount()};
  const PxU32 pointBytes = static_cast<PxU32>(data.points.size() * sizeof(PxVec3));
  const PxU32 indexBytes = static_cast<PxU32>(data.triangles.size() * sizeof(PxU32));
  return stream.write(&header, sizeof header) == sizeof header &&
         stream.write(data.points.data(), pointBytes) == pointBytes &&
         stream.write(data.triangles.data(), indexBytes) == indexBytes;
}

bool readCookedMesh(MeshKind kind, PxInputStream& stream, MeshData& data, const char*& problem) {
  Header header{};
  if (stream.read(&header, sizeof header) != sizeof header) {
    problem = "the stream ends before its header";
    return false;
  }
  if (header.kind != static_cast<PxU32>(kind)) {
    problem = "the stream holds another kind of cooked data";
    return false;
  }
  if (header.version != static_cast<PxU32>(PX_PHYSICS_VERSION)) {
    problem = "the stream was cooked for another SDK version";
    return false;
  }
  if (header.pointCount < 3 || header.pointCount > kMaxPoints || header.triangleCount < 1 ||
      header.triangleCount > kMaxTriangles) {
    problem = "the stream's counts are out of range";
    return false;
  }
  if (!readStreamArray(stream, header.pointCount, data.points) ||
      !readStreamArray(stream, header.triangleCount * 3, data.triangles)) {
    problem = "the stream ends before its data";
    return false;
  }
  for (const PxVec3& p : data.points) {
    if (!p.isFinite()) {
      problem = "the stream holds a point that is not finite";
      return false;
    }
  }
  for (PxU32 index : data.triangles) {
    if (index >= header.pointCount) {
      problem = "the stream holds a triangle index out of range";
      return false;
    }
  }
  return true;
}

bool solidMassProperties(const MeshData& data, PxReal& volume, PxVec3& centre, PxMat33& inertia) {
  if (data.points.empty()) return false;
  // Tetrahedra from a point inside the hull's box to each triangle; sums in double precision.
  double ref[3] = {0, 0, 0};
  for (const PxVec3& p : data.points) {
    ref[0] += p.x;
    ref[1] += p.y;
    ref[2] += p.z;
  }
  for (double& r : ref) r /= static_cast<double>(data.points.size());
  double sixVolume = 0.0;
  double first[3] = {0, 0, 0};
  double second[3][3] = {};
  for (PxU32 t = 0; t < data.triangleCount(); ++t) {
    double v[3][3];
    for (int k = 0; k < 3; ++k) {
      const PxVec3& p = data.points[data.triangles[3 * t + k]];
      v[k][0] = p.x - ref[0];
      v[k][1] = p.y - ref[1];
      v[k][2] = p.z - ref[2];
    }
    const double det = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) -
                       v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
                       v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
    sixVolume += det;
    double sum[3];
    for (int i = 0; i < 3; ++i) sum[i] = v[0][i] + v[1][i] + v[2][i];
    for (int i = 0; i < 3; ++i) first[i] += det * sum[i] / 24.0;
    // Second moment of the tetrahedron (0, a, b, c): det / 120 (a a' + b b' + c c' + s s').
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        second[i][j] +=
            det / 120.0 * (v[0][i] * v[0][j] + v[1][i] * v[1][j] + v[2][i] * v[2][j] + sum[i] * sum[j]);
  }
  double vol = sixVolume / 6.0;
  // Triangles wound inwards give the same sums with the opposite sign.
  const double sign = vol < 0.0 ? -1.0 : 1.0;
  vol *= sign;
  double extent = 0.0;
  for (const PxVec3& p : data.points)
    extent = std::max(extent, std::max(std::fabs(p.x - ref[0]),
                                       std::max(std::fabs(p.y - ref[1]), std::fabs(p.z - ref[2]))));
  // A flat or empty hull has no volume worth the name.
  if (!(vol > 1e-9 * extent * extent * extent)) return false;
  double c[3];
  for (int i = 0; i < 3; ++i) c[i] = sign * first[i] / vol;
  double central[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) central[i][j] = sign * second[i][j] - vol * c[i] * c[j];
  const double trace = central[0][0] + central[1][1] + central[2][2];
  volume = static_cast<PxReal>(vol);
  centre = PxVec3(static_cast<PxReal>(ref[0] + c[0]), static_cast<PxReal>(ref[1] + c[1]),
                  static_cast<PxReal>(ref[2] + c[2]));
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 3; ++j)
      inertia(i, j) = static_cast<PxReal>((i == j ? trace : 0.0) - central[i][j]);
  return true;
}

TriangleMeshImpl::TriangleMeshImpl(PhysicsImpl& physics, MeshData data)
    : Shared(physics, kTriangleMesh), data_(std::move(data)) {
  static_assert(sizeof(PxVec3) == 3 * sizeof(btScalar), "points are handed to Bullet as packed floats");
  arrays_ = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(data_.triangleCount()), reinterpret_cast<int*>(data_.triangles.data()),
      static_cast<int>(3 * sizeof(PxU32)), static_cast<int>(data_.points.size()),
      reinterpret_cast<btScalar*>(&data_.points[0].x), static_cast<int>(sizeof(PxVec3)));
  shape_ = std::make_unique<btBvhTriangleMeshShape>(arrays_.get(), true, true);
  registerOwned(static_cast<const PxTriangleMesh*>(this), *this);
}

TriangleMeshImpl::~TriangleMeshImpl() = default;

void TriangleMeshImpl::destroyWithPhysics() {
  destroyRegistered(static_cast<const PxTriangleMesh*>(this));
}

ConvexMeshImpl::ConvexMeshImpl(PhysicsImpl& physics, MeshData data)
    : Shared(physics, kConvexMesh), data_(std::move(data)) {
  if (!solidMassProperties(data_, volume_, centre_, inertia_)) {
    volume_ = 0.0f;
    inertia_ = PxMat33(PxVec3(0.0f), PxVec3(0.0f), PxVec3(0.0f));
  }
  const btScalar* points = &data_.points[0].x;
  const int count = static_cast<int>(data_.points.size());
  shape_ = std::make_unique<btConvexHullShape>(points, count, static_cast<int>(sizeof(PxVec3)));
  // Thin against the hull's size, so that resting bodies sit (nearly) on the hull itself.
  btVector3 low, high;
  shape_->setMargin(0.0f);
  shape_->getAabb(btTransform::getIdentity(), low, high);
  const btVector3 size = high - low;
  shape_->setMargin(
      std::min(btScalar(0.01), btScalar(0.01) * std::min(size.x(), std::min(size.y(), size.z()))));
  shape_->initializePolyhedralFeatures();
  registerOwned(static_cast<const PxConvexMesh*>(this), *this);
}

ConvexMeshImpl::~ConvexMeshImpl() = default;

void ConvexMeshImpl::getMassInformation(PxReal& mass, PxMat33& localInertia,
                                        PxVec3& localCenterOfMass) const {
  mass = volume_;
  localInertia = inertia_;
  localCenterOfMass = centre_;
}

void ConvexMeshImpl::destroyWithPhysics() {
  destroyRegistered(static_cast<const PxConvexMesh*>(this));
}

TriangleMeshImpl* liveTriangleMesh(const PxTriangleMesh* mesh) {
  return static_cast<TriangleMeshImpl*>(findOwned(mesh, Owned::kTriangleMesh));
}

ConvexMeshImpl* liveConvexMesh(const PxConvexMesh* mesh) {
  return static_cast<ConvexMeshImpl*>(findOwned(mesh, Owned::kConvexMesh));
}

}  // namespace stub
}  // namespace physx
