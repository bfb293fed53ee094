#include "Overlap.h"

#include "BulletMath.h"
#include "Mesh.h"
#include "Rigid.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>

namespace physx {
namespace stub {
namespace {

// Keeps nearly parallel edges from making a zero axis pass as a separating one.
constexpr btScalar kParallelEpsilon = 1e-6f;

bool boxOverlapsBox(const QueryBox& a, const btVector3& bHalf, const btTransform& bPose) {
  const btMatrix3x3& A = a.pose.getBasis();
  const btMatrix3x3& B = bPose.getBasis();
  btScalar R[3][3], absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = A.getColumn(i).dot(B.getColumn(j));
      absR[i][j] = std::fabs(R[i][j]) + kParallelEpsilon;
    }
  const btVector3 d = bPose.getOrigin() - a.pose.getOrigin();
  const btScalar t[3] = {d.dot(A.getColumn(0)), d.dot(A.getColumn(1)), d.dot(A.getColumn(2))};
  const btScalar ha[3] = {a.half.x(), a.half.y(), a.half.z()};
  const btScalar hb[3] = {bHalf.x(), bHalf.y(), bHalf.z()};
  for (int i = 0; i < 3; ++i) {
    const btScalar rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
    if (std::fabs(t[i]) > ha[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const btScalar ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
    if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + hb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const btScalar ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
      const btScalar rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
      if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

bool boxOverlapsSphere(const QueryBox& box, btScalar radius, const btVector3& centre) {
  const btVector3 local = box.pose.invXform(centre);
  btVector3 closest;
  for (int i = 0; i < 3; ++i) closest[i] = std::max(-box.half[i], std::min(box.half[i], local[i]));
  return (local - closest).length2() <= radius * radius;
}

bool boxOverlapsPlane(const QueryBox& box, const btTransform& planePose) {
  const btVector3 normal = planePose.getBasis().getColumn(0);
  const btScalar distance = normal.dot(box.pose.getOrigin() - planePose.getOrigin());
  const btMatrix3x3& axes = box.pose.getBasis();
  btScalar reach = 0;
  for (int i = 0; i < 3; ++i) reach += box.half[i] * std::fabs(normal.dot(axes.getColumn(i)));
  return distance - reach <= 0;
}

// One triangle against a box centred at the origin on the axes (the separating axis test).
bool triangleOverlapsCentredBox(const btVector3& half, const btVector3& v0, const btVector3& v1,
                                const btVector3& v2) {
  for (int i = 0; i < 3; ++i) {
    const btScalar low = std::min(v0[i], std::min(v1[i], v2[i]));
    const btScalar high = std::max(v0[i], std::max(v1[i], v2[i]));
    if (low > half[i] || high < -half[i]) return false;
  }
  const btVector3 edges[3] = {v1 - v0, v2 - v1, v0 - v2};
  const btVector3 normal = edges[0].cross(edges[1]);
  const btScalar planeDistance = normal.dot(v0);
  const btScalar planeReach =
      half.x() * std::fabs(normal.x()) + half.y() * std::fabs(normal.y()) + half.z() * std::fabs(normal.z());
  if (std::fabs(planeDistance) > planeReach) return false;
  for (int i = 0; i < 3; ++i) {
    btVector3 unit(0, 0, 0);
    unit[i] = 1;
    for (const btVector3& edge : edges) {
      const btVector3 axis = unit.cross(edge);
      const btScalar p0 = axis.dot(v0), p1 = axis.dot(v1), p2 = axis.dot(v2);
      const btScalar reach =
          half.x() * std::fabs(axis.x()) + half.y() * std::fabs(axis.y()) + half.z() * std::fabs(axis.z());
      if (std::min(p0, std::min(p1, p2)) > reach || std::max(p0, std::max(p1, p2)) < -reach) return false;
    }
  }
  return true;
}

// Visits the mesh's triangles under the box's bounds (through the mesh's tree) until one overlaps.
class TriangleProbe final : public btTriangleCallback {
 public:
  TriangleProbe(const btVector3& half, const btTransform& meshToBox) : half_(half), meshToBox_(meshToBox) {}
  void processTriangle(btVector3* triangle, int, int) override {
    if (found) return;
    found = triangleOverlapsCentredBox(half_, meshToBox_(triangle[0]), meshToBox_(triangle[1]),
                                       meshToBox_(triangle[2]));
  }
  bool found = false;

 private:
  btVector3 half_;
  btTransform meshToBox_;
};

bool boxOverlapsMesh(const QueryBox& box, const btBvhTriangleMeshShape& mesh, const btTransform& meshPose) {
  // The box's bounds in the mesh's space pick the triangles; each is tested in the box's space.
  const btTransform boxInMesh = meshPose.inverseTimes(box.pose);
  const btMatrix3x3 absAxes = boxInMesh.getBasis().absolute();
  const btVector3 reach(absAxes.getRow(0).dot(box.half), absAxes.getRow(1).dot(box.half),
                        absAxes.getRow(2).dot(box.half));
  TriangleProbe probe(box.half, boxInMesh.inverse());
  mesh.processAllTriangles(&probe, boxInMesh.getOrigin() - reach, boxInMesh.getOrigin() + reach);
  return probe.found;
}

bool boxOverlapsConvex(const QueryBox& box, const btConvexHullShape& hull, const btTransform& hullPose) {
  btBoxShape query(box.half);
  query.setMargin(0);
  btGjkEpaSolver2::sResults results;
  // Distance measures the shapes without their margins; it fails when they interpenetrate.
  if (!btGjkEpaSolver2::Distance(&query, box.pose, &hull, hullPose,
                                 hullPose.getOrigin() - box.pose.getOrigin(), results)) {
    return true;
  }
  return results.distance <= btScalar(1e-6);
}

}  // namespace

QueryBox::QueryBox(const PxVec3& halfExtents, const PxTransform& p) : pose(toBt(p)), half(toBt(halfExtents)) {
  const btMatrix3x3 absAxes = pose.getBasis().absolute();
  const btVector3 reach(absAxes.getRow(0).dot(half), absAxes.getRow(1).dot(half),
                        absAxes.getRow(2).dot(half));
  boundsMin = pose.getOrigin() - reach;
  boundsMax = pose.getOrigin() + reach;
}

bool boxOverlapsShape(const QueryBox& box, const ShapeImpl& shape, const btTransform& shapePose) {
  const GeometryHolder& geometry = shape.geometry();
  switch (geometry.type) {
    case PxGeometryType::eBOX:
      return boxOverlapsBox(box, toBt(geometry.box.halfExtents), shapePose);
    case PxGeometryType::eSPHERE:
      return boxOverlapsSphere(box, geometry.sphere.radius, shapePose.getOrigin());
    case PxGeometryType::ePLANE:
      return boxOverlapsPlane(box, shapePose);
    case PxGeometryType::eCONVEXMESH:
      return boxOverlapsConvex(box, static_cast<const btConvexHullShape&>(shape.bulletShape()), shapePose);
    case PxGeometryType::eTRIANGLEMESH:
      return boxOverlapsMesh(box, static_cast<const btBvhTriangleMeshShape&>(shape.bulletShape()), shapePose);
    default:
      return false;
  }
}

}  // namespace stub
}  // namespace physx
