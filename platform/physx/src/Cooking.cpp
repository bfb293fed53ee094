#include "Fabric.h"
#include "Internal.h"
#include "Mesh.h"

#include <PxPhysicsVersion.h>
#include <cooking/PxCooking.h>

#include <LinearMath/btConvexHullComputer.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace physx {
namespace stub {
namespace {

constexpr PxU32 kMaxConvexPoints = 256;

// Copies the descriptor's points; false when one is not finite.
bool copyPoints(const PxBoundedData& points, std::vector<PxVec3>& out) {
  out.resize(points.count);
  const auto* base = static_cast<const unsigned char*>(points.data);
  for (PxU32 i = 0; i < points.count; ++i) {
    std::memcpy(&out[i], base + static_cast<std::size_t>(i) * points.stride, sizeof(PxVec3));
    if (!out[i].isFinite()) return false;
  }
  return true;
}

// Copies the triangles as 32-bit indices, wound the other way when `flip`; false when an index is
// out of range.
bool copyTriangles(const PxBoundedData& triangles, bool sixteenBit, bool flip, PxU32 pointCount,
                   std::vector<PxU32>& out) {
  out.resize(static_cast<std::size_t>(triangles.count) * 3);
  const auto* base = static_cast<const unsigned char*>(triangles.data);
  for (PxU32 t = 0; t < triangles.count; ++t) {
    const unsigned char* element = base + static_cast<std::size_t>(t) * triangles.stride;
    PxU32 index[3];
    for (int k = 0; k < 3; ++k) {
      if (sixteenBit) {
        PxU16 value;
        std::memcpy(&value, element + 2 * k, sizeof value);
        index[k] = value;
      } else {
        std::memcpy(&index[k], element + 4 * k, sizeof index[k]);
      }
      if (index[k] >= pointCount) return false;
    }
    if (flip) std::swap(index[1], index[2]);
    for (int k = 0; k < 3; ++k) out[3 * t + k] = index[k];
  }
  return true;
}

// The triangles of `all` (three indices each) that have three corners and an area.
std::vector<PxU32> trianglesWithArea(const std::vector<PxVec3>& points, const std::vector<PxU32>& all) {
  std::vector<PxU32> kept;
  kept.reserve(all.size());
  for (std::size_t t = 0; t < all.size(); t += 3) {
    const PxVec3& a = points[all[t]];
    const PxVec3& b = points[all[t + 1]];
    const PxVec3& c = points[all[t + 2]];
    if ((b - a).cross(c - a).magnitudeSquared() > 0.0f) kept.insert(kept.end(), &all[t], &all[t] + 3);
  }
  return kept;
}

class CookingImpl final : public PxCooking {
 public:
  CookingImpl(FoundationImpl& foundation, const PxCookingParams& params)
      : foundation_(foundation), params_(params) {
    foundation_.addDependent();
  }

  void release() override {
    foundation_.removeDependent();
    noteReleased("PxCooking");
    destroyIn(foundation_.getAllocatorCallback(), this);
  }
  void setParams(const PxCookingParams& params) override { params_ = params; }
  const PxCookingParams& getParams() override { return params_; }
  bool platformMismatch() override { return params_.targetPlatform != PxPlatform::ePC; }

  bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) override {
    const char* call = "PxCooking::cookTriangleMesh";
    try {
      return cookTriangles(desc, stream, call);
    } catch (const std::bad_alloc&) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "no memory");
      return false;
    }
  }

  bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) override {
    const char* call = "PxCooking::cookConvexMesh";
    try {
      return cookConvex(desc, stream, call);
    } catch (const std::bad_alloc&) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "no memory");
      return false;
    }
  }

  bool cookClothFabric(const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                       PxOutputStream& stream) override {
    const char* call = "PxCooking::cookClothFabric";
    try {
      return cookFabric(desc, gravityDir, stream, call);
    } catch (const std::bad_alloc&) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "no memory");
      return false;
    }
  }

 private:
  bool cookTriangles(const PxTriangleMeshDesc& desc, PxOutputStream& stream, const char* call) {
    if (!desc.isValid()) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call,
                    "the descriptor is not valid (at least 3 points and 1 triangle, with their strides)");
      return false;
    }
    MeshData data;
    if (!copyPoints(desc.points, data.points)) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "a point is not finite");
      return false;
    }
    std::vector<PxU32> all;
    if (!copyTriangles(desc.triangles, desc.flags.isSet(PxMeshFlag::e16_BIT_INDICES),
                       desc.flags.isSet(PxMeshFlag::eFLIPNORMALS), desc.points.count, all)) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "a triangle index is out of range");
      return false;
    }
    // Triangles that repeat a corner or have no area take no part in collisions.
    data.triangles = trianglesWithArea(data.points, all);
    if (data.triangles.empty()) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "no triangle has an area");
      return false;
    }
    return writeOrReport(MeshKind::kTriangle, data, stream, call);
  }

  bool cookConvex(const PxConvexMeshDesc& desc, PxOutputStream& stream, const char* call) {
    if (!desc.isValid()) {
      PXSTUB_REFUSE(
          eINVALID_PARAMETER, call,
          "the descriptor is not valid (at least 4 points, and triangles unless computing the hull)");
      return false;
    }
    if (desc.points.count > kMaxConvexPoints) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "a convex mesh has at most 256 points");
      return false;
    }
    MeshData data;
    if (!copyPoints(desc.points, data.points)) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "a point is not finite");
      return false;
    }
    if (desc.flags.isSet(PxConvexFlag::eCOMPUTE_CONVEX)) {
      computeHull(data);
    } else if (!copyTriangles(desc.triangles, desc.flags.isSet(PxConvexFlag::e16_BIT_INDICES),
                              desc.flags.isSet(PxConvexFlag::eFLIPNORMALS), desc.points.count,
                              data.triangles)) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "a triangle index is out of range");
      return false;
    }
    PxReal volume;
    PxVec3 centre;
    PxMat33 inertia;
    if (data.triangles.size() < 12 || !solidMassProperties(data, volume, centre, inertia)) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the hull has no volume");
      return false;
    }
    return writeOrReport(MeshKind::kConvex, data, stream, call);
  }

  bool cookFabric(const PxClothMeshDesc& desc, const PxVec3& gravityDir, PxOutputStream& stream,
                  const char* call) {
    if (!desc.isValid()) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call,
                    "the descriptor is not valid (at least 3 points and 1 triangle, with their strides)");
      return false;
    }
    if (!gravityDir.isFinite() || gravityDir.isZero()) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the gravity direction must be finite and not zero");
      return false;
    }
    std::vector<PxVec3> points;
    if (!copyPoints(desc.points, points)) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "a point is not finite");
      return false;
    }
    std::vector<PxU32> all;
    if (!copyTriangles(desc.triangles, desc.flags.isSet(PxMeshFlag::e16_BIT_INDICES), false,
                       desc.points.count, all)) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "a triangle index is out of range");
      return false;
    }
    const std::vector<PxU32> triangles = trianglesWithArea(points, all);
    if (triangles.empty()) {
      PXSTUB_REFUSE(eINVALID_PARAMETER, call, "no triangle has an area");
      return false;
    }
    FabricData fabric;
    deriveFabric(points, triangles, gravityDir, fabric);
    if (writeCookedFabric(fabric, stream)) return true;
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the output stream took fewer bytes than it was given");
    return false;
  }

  // The hull of the points, its faces split into fans of triangles wound outwards.
  static void computeHull(MeshData& data) {
    btConvexHullComputer hull;
    hull.compute(&data.points[0].x, static_cast<int>(sizeof(PxVec3)), static_cast<int>(data.points.size()), 0,
                 0);
    data.points.clear();
    for (int i = 0; i < hull.vertices.size(); ++i)
      data.points.emplace_back(hull.vertices[i].x(), hull.vertices[i].y(), hull.vertices[i].z());
    data.triangles.clear();
    for (int f = 0; f < hull.faces.size(); ++f) {
      const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
      const int origin = first->getSourceVertex();
      const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
      while (edge->getTargetVertex() != origin) {
        data.triangles.insert(data.triangles.end(),
                              {static_cast<PxU32>(origin), static_cast<PxU32>(edge->getSourceVertex()),
                               static_cast<PxU32>(edge->getTargetVertex())});
        edge = edge->getNextEdgeOfFace();
      }
    }
  }

  static bool writeOrReport(MeshKind kind, const MeshData& data, PxOutputStream& stream, const char* call) {
    if (writeCookedMesh(kind, data, stream)) return true;
    PXSTUB_REFUSE(eINVALID_PARAMETER, call, "the output stream took fewer bytes than it was given");
    return false;
  }

  FoundationImpl& foundation_;
  PxCookingParams params_;
};

}  // namespace
}  // namespace stub
}  // namespace physx

physx::PxCooking* PxCreateCooking(physx::PxU32 version, physx::PxFoundation& foundation,
                                  const physx::PxCookingParams& params) {
  using namespace physx::stub;
  if (version != PX_PHYSICS_VERSION) {
    PXSTUB_REPORT(eINVALID_PARAMETER, "PxCreateCooking: wrong version: the SDK is 0x03020000");
    return nullptr;
  }
  FoundationImpl* live = currentFoundation();
  if (live == nullptr || static_cast<physx::PxFoundation*>(live) != &foundation) {
    PXSTUB_REPORT(eINVALID_PARAMETER, "PxCreateCooking: the foundation is not the process's live foundation");
    return nullptr;
  }
  CookingImpl* cooking = createIn<CookingImpl>(live->getAllocatorCallback(), "PxCooking", *live, params);
  if (cooking == nullptr) {
    PXSTUB_REPORT(eOUT_OF_MEMORY, "PxCreateCooking: no memory");
    return nullptr;
  }
  noteCreated();
  return cooking;
}
