// Polygon meshes: topology, UVs, normals and the queries over them.

#include <mayahost/MeshGeometry.h>

#include <maya/MFnData.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "MeshBvh.h"

namespace mhost {

namespace {

template <class T>
void dropSlot(std::atomic<T*>& slot) {
  delete slot.exchange(nullptr, std::memory_order_acq_rel);
}

// Built once under the geometry's lock; readers that find it ready take no lock.
template <class T, class Build>
const T& lazy(std::atomic<T*>& slot, std::recursive_mutex& lock, Build&& build) {
  T* ready = slot.load(std::memory_order_acquire);
  if (ready) return *ready;
  std::lock_guard<std::recursive_mutex> guard(lock);
  ready = slot.load(std::memory_order_relaxed);
  if (!ready) {
    ready = new T(build());
    slot.store(ready, std::memory_order_release);
  }
  return *ready;
}

}  // namespace

MeshGeometry::MeshGeometry() = default;

MeshGeometry::MeshGeometry(const MeshGeometry& other)
    : uvSetName(other.uvSetName),
      us(other.us),
      vs(other.vs),
      uvIds(other.uvIds),
      points_(other.points_),
      faceCounts_(other.faceCounts_),
      faceConnects_(other.faceConnects_),
      faceOffsets_(other.faceOffsets_),
      smooth_(other.smooth_) {}

MeshGeometry& MeshGeometry::operator=(const MeshGeometry& other) {
  if (this == &other) return *this;
  dropDerived(true);
  uvSetName = other.uvSetName;
  us = other.us;
  vs = other.vs;
  uvIds = other.uvIds;
  points_ = other.points_;
  faceCounts_ = other.faceCounts_;
  faceConnects_ = other.faceConnects_;
  faceOffsets_ = other.faceOffsets_;
  smooth_ = other.smooth_;
  return *this;
}

MeshGeometry::~MeshGeometry() {
  dropDerived(true);
}

void MeshGeometry::dropDerived(bool topologyToo) {
  if (topologyToo) {
    dropSlot(bvh_);
    spareBvh_.reset();
  } else if (MeshBvh* old = bvh_.exchange(nullptr, std::memory_order_acq_rel)) {
    spareBvh_.reset(old);
  }
  dropSlot(faceNormals_);
  dropSlot(normals_);
  if (topologyToo) dropSlot(triangles_);
}

bool MeshGeometry::setTopology(const std::vector<MPoint>& points, const std::vector<int>& faceCounts,
                               const std::vector<int>& faceConnects, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  size_t total = 0;
  for (int c : faceCounts) {
    if (c < 3) return fail("a polygon needs at least three vertices");
    total += static_cast<size_t>(c);
  }
  if (total != faceConnects.size()) return fail("the polygon counts do not match the vertex list");
  for (int id : faceConnects) {
    if (id < 0 || static_cast<size_t>(id) >= points.size()) return fail("a vertex id is out of range");
  }
  for (const MPoint& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      return fail("a point is not finite");
  }
  dropDerived(true);
  points_ = points;
  for (MPoint& p : points_) p.w = 1.0;
  faceCounts_ = faceCounts;
  faceConnects_ = faceConnects;
  faceOffsets_.assign(faceCounts.size(), 0);
  int offset = 0;
  for (size_t f = 0; f < faceCounts.size(); ++f) {
    faceOffsets_[f] = offset;
    offset += faceCounts[f];
  }
  us.clear();
  vs.clear();
  uvIds.clear();
  return true;
}

void MeshGeometry::setPoints(const std::vector<MPoint>& points) {
  dropDerived(false);
  size_t n = std::min(points.size(), points_.size());
  for (size_t i = 0; i < n; ++i) points_[i] = MPoint(points[i].x, points[i].y, points[i].z);
}

bool MeshGeometry::setUVs(const std::vector<float>& u, const std::vector<float>& v,
                          const std::vector<int>& ids, std::string* error) {
  if (u.size() != v.size()) {
    if (error) *error = "the u and v arrays differ in length";
    return false;
  }
  if (!ids.empty() && ids.size() != faceConnects_.size()) {
    if (error) *error = "one UV id is needed per face-vertex";
    return false;
  }
  for (int id : ids) {
    if (id < -1 || id >= static_cast<int>(u.size())) {
      if (error) *error = "a UV id is out of range";
      return false;
    }
  }
  us = u;
  vs = v;
  uvIds = ids;
  return true;
}

void MeshGeometry::setSmoothNormals(bool smooth) {
  if (smooth == smooth_) return;
  dropSlot(normals_);
  smooth_ = smooth;
}

const MeshTriangles& MeshGeometry::buildTriangles() const {
  return lazy(triangles_, lock_, [this] {
    MeshTriangles t;
    t.faceFirst.reserve(faceCounts_.size() + 1);
    for (size_t f = 0; f < faceCounts_.size(); ++f) {
      t.faceFirst.push_back(t.count());
      const int* ids = faceConnects_.data() + faceOffsets_[f];
      for (int k = 0; k + 2 < faceCounts_[f]; ++k) {
        t.vertices.push_back(ids[0]);
        t.vertices.push_back(ids[k + 1]);
        t.vertices.push_back(ids[k + 2]);
        t.face.push_back(static_cast<int>(f));
      }
    }
    t.faceFirst.push_back(t.count());
    return t;
  });
}

const std::vector<MVector>& MeshGeometry::faceNormals() const {
  return lazy(faceNormals_, lock_, [this] {
    std::vector<MVector> out(faceCounts_.size());
    for (size_t f = 0; f < faceCounts_.size(); ++f) {
      const int* ids = faceConnects_.data() + faceOffsets_[f];
      int n = faceCounts_[f];
      MVector sum;
      for (int i = 0; i < n; ++i) {
        const MPoint& a = points_[static_cast<size_t>(ids[i])];
        const MPoint& b = points_[static_cast<size_t>(ids[(i + 1) % n])];
        sum.x += (a.y - b.y) * (a.z + b.z);
        sum.y += (a.z - b.z) * (a.x + b.x);
        sum.z += (a.x - b.x) * (a.y + b.y);
      }
      double len = sum.length();
      out[f] = len > 0.0 ? sum / len : MVector(0.0, 1.0, 0.0);
    }
    return out;
  });
}

std::vector<MVector> MeshGeometry::vertexNormals(bool angleWeighted) const {
  const std::vector<MVector>& fn = faceNormals();
  std::vector<MVector> sum(points_.size());
  for (size_t f = 0; f < faceCounts_.size(); ++f) {
    const int* ids = faceConnects_.data() + faceOffsets_[f];
    int n = faceCounts_[f];
    for (int i = 0; i < n; ++i) {
      double weight = 1.0;
      if (angleWeighted) {
        const MPoint& p = points_[static_cast<size_t>(ids[i])];
        MVector a = points_[static_cast<size_t>(ids[(i + n - 1) % n])] - p;
        MVector b = points_[static_cast<size_t>(ids[(i + 1) % n])] - p;
        double la = a.length(), lb = b.length();
        weight = la > 0.0 && lb > 0.0 ? std::acos(std::clamp((a * b) / (la * lb), -1.0, 1.0)) : 0.0;
      }
      sum[static_cast<size_t>(ids[i])] += fn[f] * weight;
    }
  }
  for (MVector& v : sum) {
    double len = v.length();
    v = len > 0.0 ? v / len : MVector(0.0, 1.0, 0.0);
  }
  return sum;
}

const std::vector<MVector>& MeshGeometry::normals() const {
  return lazy(normals_, lock_, [this] {
    if (smooth_) return vertexNormals(false);
    const std::vector<MVector>& fn = faceNormals();
    std::vector<MVector> out(faceConnects_.size());
    for (size_t f = 0; f < faceCounts_.size(); ++f) {
      for (int i = 0; i < faceCounts_[f]; ++i) out[static_cast<size_t>(faceOffsets_[f] + i)] = fn[f];
    }
    return out;
  });
}

MVector MeshGeometry::normalAt(int globalTriangle, double bary1, double bary2) const {
  const MeshTriangles& t = triangles();
  if (globalTriangle < 0 || globalTriangle >= t.count()) return MVector(0.0, 1.0, 0.0);
  int face = t.face[static_cast<size_t>(globalTriangle)];
  if (!smooth_) return faceNormals()[static_cast<size_t>(face)];
  const std::vector<MVector>& n = normals();
  const int* v = t.vertices.data() + 3 * globalTriangle;
  MVector sum = n[static_cast<size_t>(v[0])] * (1.0 - bary1 - bary2) + n[static_cast<size_t>(v[1])] * bary1 +
                n[static_cast<size_t>(v[2])] * bary2;
  double len = sum.length();
  return len > 0.0 ? sum / len : faceNormals()[static_cast<size_t>(face)];
}

MBoundingBox MeshGeometry::bounds() const {
  MBoundingBox box;
  for (const MPoint& p : points_) box.expand(p);
  return box;
}

// ---- queries ----

namespace {

// Every hit among the triangles of the listed faces, or of all faces, without the accelerator.
template <class Visit>
void testTriangles(const MeshGeometry& mesh, const MeshRay& ray, const MeshRayTest& test, Visit&& visit) {
  const MeshTriangles& tris = mesh.triangles();
  auto range = [&](int first, int end) {
    for (int g = first; g < end; ++g) {
      MeshRayHit h;
      if (test.triangle(g, &h)) visit(h);
    }
  };
  if (!ray.faces) {
    range(0, tris.count());
    return;
  }
  for (int f : *ray.faces) {
    if (f >= 0 && f < mesh.numFaces())
      range(tris.faceFirst[static_cast<size_t>(f)], tris.faceFirst[static_cast<size_t>(f) + 1]);
  }
}

}  // namespace

bool MeshGeometry::intersect(const MeshRay& ray, bool useAccelerator, MeshRayHit* hit) const {
  MeshRayHit best;
  bool any = false;
  MeshRayTest test(*this, ray);
  if (useAccelerator && !ray.faces) {
    accelerator().nearestHit(test, &best, &any);
  } else {
    testTriangles(*this, ray, test, [&](const MeshRayHit& h) {
      if (!any || rayHitNearer(h, best)) {
        best = h;
        any = true;
      }
    });
  }
  if (any && hit) {
    // source + direction x param, as MPoint and MVector work it out
    best.point = MPoint(ray.source.x + ray.direction.x * best.param, ray.source.y + ray.direction.y * best.param,
                        ray.source.z + ray.direction.z * best.param, ray.source.w);
    *hit = best;
  }
  return any;
}

std::vector<MeshRayHit> MeshGeometry::allIntersections(const MeshRay& ray, bool useAccelerator,
                                                       bool sorted) const {
  std::vector<MeshRayHit> hits;
  MeshRayTest test(*this, ray);
  if (useAccelerator && !ray.faces) {
    accelerator().allHits(test, &hits);
  } else {
    testTriangles(*this, ray, test, [&](const MeshRayHit& h) { hits.push_back(h); });
  }
  // A ray through the edge between two triangles of one face crosses the face once.
  std::sort(hits.begin(), hits.end(), [](const MeshRayHit& a, const MeshRayHit& b) {
    if (a.face != b.face) return a.face < b.face;
    return a.param != b.param ? a.param < b.param : a.globalTriangle < b.globalTriangle;
  });
  auto same = [](const MeshRayHit& a, const MeshRayHit& b) {
    return a.face == b.face && std::fabs(a.param - b.param) <= 1.0e-9 * (1.0 + std::fabs(a.param));
  };
  hits.erase(std::unique(hits.begin(), hits.end(), same), hits.end());
  for (MeshRayHit& h : hits) h.point = ray.source + ray.direction * h.param;
  if (!sorted) {
    std::sort(hits.begin(), hits.end(),
              [](const MeshRayHit& a, const MeshRayHit& b) { return a.globalTriangle < b.globalTriangle; });
  } else {
    std::sort(hits.begin(), hits.end(), [](const MeshRayHit& a, const MeshRayHit& b) {
      return a.param != b.param ? a.param < b.param : a.globalTriangle < b.globalTriangle;
    });
  }
  return hits;
}

bool MeshGeometry::closestPoint(const MPoint& query, double maxDistance, MeshClosestPoint* result) const {
  if (triangles().count() == 0) return false;
  MeshClosestPoint best;
  best.distance = std::numeric_limits<double>::infinity();
  accelerator().closest(query, maxDistance, &best);
  if (best.globalTriangle < 0) return false;
  if (result) *result = best;
  return true;
}

void MeshGeometry::warm() const {
  triangles();
  faceNormals();
  normals();
  accelerator();
}

const MeshBvh& MeshGeometry::accelerator() const {
  if (const MeshBvh* ready = bvh_.load(std::memory_order_acquire)) return *ready;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (const MeshBvh* ready = bvh_.load(std::memory_order_relaxed)) return *ready;
  std::unique_ptr<MeshBvh> made = spareBvh_ ? std::move(spareBvh_) : std::make_unique<MeshBvh>();
  made->build(*this);
  bvh_.store(made.get(), std::memory_order_release);
  return *made.release();
}

void MeshGeometry::freeAccelerator() {
  dropSlot(bvh_);
  spareBvh_.reset();
}

bool MeshGeometry::sameAs(const MeshGeometry& other) const {
  if (this == &other) return true;
  if (faceCounts_ != other.faceCounts_ || faceConnects_ != other.faceConnects_ || us != other.us ||
      vs != other.vs || uvIds != other.uvIds || smooth_ != other.smooth_ || uvSetName != other.uvSetName ||
      points_.size() != other.points_.size())
    return false;
  for (size_t i = 0; i < points_.size(); ++i) {
    if (points_[i].x != other.points_[i].x || points_[i].y != other.points_[i].y ||
        points_[i].z != other.points_[i].z)
      return false;
  }
  return true;
}

// ---- data ----

MeshData::MeshData() : geometry_(std::make_shared<MeshGeometry>()) {}
MeshData::MeshData(MeshGeometryPtr geometry, const MMatrix& m)
    : matrix(m), geometry_(geometry ? std::move(geometry) : std::make_shared<MeshGeometry>()) {}

int MeshData::dataType() const {
  return MFnData::kMesh;
}

std::shared_ptr<Data> MeshData::clone() const {
  // The geometry is copied when either side changes it, so sharing it keeps the clone apart.
  return std::make_shared<MeshData>(geometry_, matrix);
}

bool MeshData::equals(const Data& other) const {
  if (other.dataType() != MFnData::kMesh) return false;
  const auto& o = static_cast<const MeshData&>(other);
  return o.matrix == matrix && geometry_->sameAs(*o.geometry_);
}

MeshGeometry& MeshData::writableGeometry() {
  if (geometry_.use_count() > 1) geometry_ = std::make_shared<MeshGeometry>(*geometry_);
  return *geometry_;
}

MeshData* meshDataOf(const MObject& object) {
  Object* o = mhost::objectOf(object);
  if (!o || o->apiType() != MFn::kMeshData) return nullptr;
  return static_cast<MeshData*>(o);
}

}  // namespace mhost
