/*
 * Copies a host mesh into flat arrays and cooks such a copy into triangle or convex meshes.
 * Filling goes through one routine, which clears the record first, so a failed fill leaves it
 * empty. Cooking points a descriptor at the record's arrays, validates it, cooks into a memory
 * stream and creates the mesh from those bytes. A record must therefore be filled before it is
 * cooked and stay unchanged until the call returns.
 */
#include "physics/PhysicsMeshRecord.h"

#include <PxPhysics.h>
#include <cooking/PxCooking.h>
#include <extensions/PxDefaultStreams.h>
#include <extensions/PxSmoothNormals.h>
#include <maya/MDagPath.h>
#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFn.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>

namespace throng {
namespace {

bool fill(PhysicsMeshRecord* record, const MObject& mesh, bool world) {
  record->clear();
  if (mesh.isNull() || !mesh.hasFn(MFn::kMesh)) return false;
  MStatus status;
  MFnMesh fn(mesh, &status);
  if (!status) return false;
  MFloatPointArray points;
  MIntArray counts, vertices;
  if (!fn.getPoints(points, MSpace::kObject) || !fn.getTriangles(counts, vertices)) return false;
  MFloatMatrix toWorld;  // identity
  if (world) {
    MDagPath path;
    // One path is taken, so an instanced mesh gets the placement of a single instance.
    if (!MDagPath::getAPathTo(mesh, path)) return false;
    const MMatrix m = path.inclusiveMatrix();
    float rows[4][4];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) rows[r][c] = static_cast<float>(m(r, c));
    toWorld = MFloatMatrix(rows);
  }
  record->points.reserve(points.length());
  for (unsigned i = 0; i < points.length(); ++i) {
    // Host points are row vectors, so the point stands left of the matrix and the translation sits
    // in row 3.
    const MFloatPoint p = world ? points[i] * toWorld : points[i];
    record->points.emplace_back(p.x, p.y, p.z);
  }
  const unsigned n = points.length();
  record->triangles.reserve(vertices.length());
  for (unsigned i = 0; i < vertices.length(); ++i) {
    const int v = vertices[i];
    // An index outside 0 to n - 1 rejects the whole mesh, since the normals and the cooker would
    // read past the points with it.
    if (v < 0 || static_cast<unsigned>(v) >= n) {
      record->clear();
      return false;
    }
    record->triangles.push_back(static_cast<physx::PxU32>(v));
  }
  // Zeros stay in place when there are points but no triangles to build normals from.
  record->normals.assign(record->points.size(), physx::PxVec3(0.0f));
  if (!record->points.empty() && record->triangleCount() > 0)
    physx::PxBuildSmoothNormals(record->triangleCount(), record->vertexCount(), record->points.data(),
                                record->triangles.data(), nullptr, record->normals.data(), true);
  return true;
}

physx::PxCooking* makeCooking(physx::PxPhysics& physics) {
  physx::PxCookingParams params;
  params.targetPlatform = physx::PxPlatform::ePC;
  params.skinWidth = 0.1f;
  params.suppressTriangleMeshRemapTable = true;
  return PxCreateCooking(PX_PHYSICS_VERSION, physics.getFoundation(), params);
}

// One template serves both descriptor types, which share these members. The descriptor borrows the
// record's storage and copies nothing.
template <class Desc>
void describe(Desc* desc, const PhysicsMeshRecord& record) {
  desc->points.count = record.vertexCount();
  desc->points.stride = sizeof(physx::PxVec3);
  desc->points.data = record.points.data();
  desc->triangles.count = record.triangleCount();
  desc->triangles.stride = 3 * sizeof(physx::PxU32);
  desc->triangles.data = record.triangles.data();
}

}  // namespace

bool PhysicsMeshRecord::fillWorld(const MObject& mesh) {
  return fill(this, mesh, true);
}

bool PhysicsMeshRecord::fillLocal(const MObject& mesh) {
  return fill(this, mesh, false);
}

void PhysicsMeshRecord::clear() {
  // Swapping with an empty temporary gives the memory back; vector::clear would keep the capacity.
  std::vector<physx::PxVec3>().swap(points);
  std::vector<physx::PxU32>().swap(triangles);
  std::vector<physx::PxVec3>().swap(normals);
}

physx::PxTriangleMesh* cookTriangleMesh(physx::PxPhysics& physics, const PhysicsMeshRecord& record) {
  physx::PxTriangleMeshDesc desc;
  describe(&desc, record);
  desc.convexEdgeThreshold = 1.0f;
  if (!desc.isValid()) return nullptr;
  physx::PxCooking* cooking = makeCooking(physics);
  if (cooking == nullptr) return nullptr;
  physx::PxDefaultMemoryOutputStream cooked;
  const bool ok = cooking->cookTriangleMesh(desc, cooked);
  // Released before the result is tested, so success and failure both free it.
  cooking->release();
  if (!ok) return nullptr;
  // The input reads straight from the stream's buffer, so `cooked` must outlive the create call.
  physx::PxDefaultMemoryInputData input(cooked.getData(), cooked.getSize());
  return physics.createTriangleMesh(input);
}

physx::PxConvexMesh* cookConvexMesh(physx::PxPhysics& physics, const PhysicsMeshRecord& record) {
  physx::PxConvexMeshDesc desc;
  describe(&desc, record);
  if (!desc.isValid()) return nullptr;
  physx::PxCooking* cooking = makeCooking(physics);
  if (cooking == nullptr) return nullptr;
  physx::PxDefaultMemoryOutputStream cooked;
  const bool ok = cooking->cookConvexMesh(desc, cooked);
  cooking->release();
  if (!ok) return nullptr;
  physx::PxDefaultMemoryInputData input(cooked.getData(), cooked.getSize());
  return physics.createConvexMesh(input);
}

}  // namespace throng
