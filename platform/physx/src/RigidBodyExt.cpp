#include "BulletMath.h"
#include "Mesh.h"
#include "Rigid.h"

#include <extensions/PxDefaultSimulationFilterShader.h>
#include <extensions/PxRigidBodyExt.h>
#include <extensions/PxSmoothNormals.h>

#include <LinearMath/btMatrix3x3.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace physx {
namespace {

using stub::RigidCore;
using stub::ShapeImpl;

// One shape's mass, centre and inertia about its centre, in the actor's frame.
struct ShapeMass {
  double mass = 0;
  PxVec3 centre;
  PxMat33 inertia = PxMat33(PxVec3(0.0f), PxVec3(0.0f), PxVec3(0.0f));
};

bool massOfShape(const ShapeImpl& shape, PxReal density, ShapeMass& out) {
  const stub::GeometryHolder& geometry = shape.geometry();
  PxMat33 local(PxVec3(0.0f), PxVec3(0.0f), PxVec3(0.0f));
  PxVec3 centre(0.0f);
  double mass = 0;
  switch (geometry.type) {
    case PxGeometryType::eBOX: {
      const PxVec3& h = geometry.box.halfExtents;
      mass = 8.0 * density * h.x * h.y * h.z;
      const PxReal k = static_cast<PxReal>(mass / 3.0);
      local = PxMat33::createDiagonal(
          PxVec3(k * (h.y * h.y + h.z * h.z), k * (h.x * h.x + h.z * h.z), k * (h.x * h.x + h.y * h.y)));
      break;
    }
    case PxGeometryType::eSPHERE: {
      const double r = geometry.sphere.radius;
      mass = density * 4.0 / 3.0 * 3.14159265358979323846 * r * r * r;
      local = PxMat33::createDiagonal(PxVec3(static_cast<PxReal>(0.4 * mass * r * r)));
      break;
    }
    case PxGeometryType::eCONVEXMESH: {
      PxReal volume;
      PxMat33 inertia;
      stub::liveConvexMesh(geometry.convex.convexMesh)->getMassInformation(volume, inertia, centre);
      mass = static_cast<double>(density) * volume;
      local = inertia * density;
      break;
    }
    default:
      return false;  // no volume
  }
  const PxMat33 turn(shape.localPose().q);
  out.mass = mass;
  out.centre = shape.localPose().transform(centre);
  out.inertia = turn * local * turn.getTranspose();
  return true;
}

}  // namespace

bool PxRigidBodyExt::updateMassAndInertia(PxRigidBody& body, PxReal density, const PxVec3* massLocalPose) {
  const char* call = "PxRigidBodyExt::updateMassAndInertia";
  RigidCore* core = stub::liveRigid(&body);
  if (core == nullptr || !core->isDynamic()) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the body is released or not of this SDK");
    return false;
  }
  if (!std::isfinite(density) || !(density > 0.0f)) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the density must be positive and finite");
    return false;
  }
  if (massLocalPose != nullptr && !massLocalPose->isFinite()) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the centre of mass must be finite");
    return false;
  }
  if (core->refusedDuringStep(call)) return false;
  std::vector<ShapeMass> parts;
  double total = 0;
  PxVec3 moment(0.0f);
  for (const ShapeImpl* shape : core->shapes()) {
    ShapeMass part;
    if (!massOfShape(*shape, density, part)) continue;
    parts.push_back(part);
    total += part.mass;
    moment += part.centre * static_cast<PxReal>(part.mass);
  }
  if (!(total > 0)) {
    PXSTUB_REFUSE(eINVALID_OPERATION, call, "the body has no shape with volume");
    return false;
  }
  const PxVec3 centre = massLocalPose != nullptr ? *massLocalPose : moment * static_cast<PxReal>(1.0 / total);
  // Every part's inertia about the common centre (parallel axes).
  PxMat33 inertia(PxVec3(0.0f), PxVec3(0.0f), PxVec3(0.0f));
  for (const ShapeMass& part : parts) {
    const PxVec3 d = part.centre - centre;
    const PxReal m = static_cast<PxReal>(part.mass);
    PxMat33 shift = PxMat33::createDiagonal(PxVec3(d.dot(d))) - PxMat33(d * d.x, d * d.y, d * d.z);
    inertia = inertia + part.inertia + shift * m;
  }
  // The principal axes; an inertia that is diagonal already keeps the actor's axes exactly.
  PxQuat axes;
  PxVec3 principal(inertia(0, 0), inertia(1, 1), inertia(2, 2));
  const PxReal offDiagonal = std::fabs(inertia(0, 1)) + std::fabs(inertia(0, 2)) + std::fabs(inertia(1, 2));
  if (offDiagonal > 1e-6f * (principal.x + principal.y + principal.z)) {
    btMatrix3x3 tensor(inertia(0, 0), inertia(0, 1), inertia(0, 2), inertia(1, 0), inertia(1, 1),
                       inertia(1, 2), inertia(2, 0), inertia(2, 1), inertia(2, 2));
    btMatrix3x3 rotation;
    tensor.diagonalize(rotation, btScalar(1e-9), 32);
    principal = PxVec3(tensor[0][0], tensor[1][1], tensor[2][2]);
    btQuaternion q;
    rotation.getRotation(q);
    axes = stub::toPx(q).getNormalized();
  }
  core->setCMassLocalPose(PxTransform(centre, axes));
  core->setMass(static_cast<PxReal>(total));
  core->setInertia(principal);
  return true;
}

bool PxBuildSmoothNormals(PxU32 nbTris, PxU32 nbVerts, const PxVec3* verts, const PxU32* dFaces,
                          const PxU16* wFaces, PxVec3* normals, bool flip) {
  if (verts == nullptr || normals == nullptr || (nbTris > 0 && dFaces == nullptr && wFaces == nullptr))
    return false;
  const auto index = [&](PxU32 t, int k) -> PxU32 {
    return dFaces != nullptr ? dFaces[3 * t + k] : static_cast<PxU32>(wFaces[3 * t + k]);
  };
  for (PxU32 t = 0; t < nbTris; ++t) {
    if (index(t, 0) >= nbVerts || index(t, 1) >= nbVerts || index(t, 2) >= nbVerts) return false;
  }
  std::vector<PxVec3> sums(nbVerts, PxVec3(0.0f));
  for (PxU32 t = 0; t < nbTris; ++t) {
    const PxU32 a = index(t, 0), b = index(t, 1), c = index(t, 2);
    // The cross product's length is twice the area, so larger triangles weigh more.
    const PxVec3 face = (verts[b] - verts[a]).cross(verts[c] - verts[a]);
    sums[a] += face;
    sums[b] += face;
    sums[c] += face;
  }
  for (PxU32 v = 0; v < nbVerts; ++v) normals[v] = sums[v].getNormalized() * (flip ? -1.0f : 1.0f);
  return true;
}

void PxSetGroup(const PxRigidActor& actor, PxU16 collisionGroup) {
  const char* call = "PxSetGroup";
  RigidCore* core = stub::liveRigid(&actor);
  if (core == nullptr) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the actor is released or not of this SDK");
    return;
  }
  if (collisionGroup >= 32) {
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "groups are 0 to 31");
    return;
  }
  for (ShapeImpl* shape : core->shapes()) {
    PxFilterData data = shape->getSimulationFilterData();
    data.word0 = collisionGroup;
    shape->setSimulationFilterData(data);
  }
}

PxU16 PxGetGroup(const PxRigidActor& actor) {
  RigidCore* core = stub::liveRigid(&actor);
  if (core == nullptr || core->shapes().empty()) return 0;
  return static_cast<PxU16>(core->shapes().front()->simulationFilter().word0);
}

}  // namespace physx
