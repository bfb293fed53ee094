// Mesh data objects, the mesh intersector and the mesh iterators.

#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MItMeshVertex.h>
#include <maya/MMeshIntersector.h>
#include <mayahost/Component.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/StatusOut.h>

#include <algorithm>
#include <numeric>

namespace {

// The geometry of a mesh shape (by node or path) or mesh data, and where it stands in the world.
std::shared_ptr<const mhost::MeshGeometry> geometryOf(const MObject& object, MMatrix* world) {
  // Mesh data carries its own matrix, so it is tried before the object is treated as a node.
  if (mhost::MeshData* d = mhost::meshDataOf(object)) {
    if (world) *world = d->matrix;
    return d->sharedGeometry();
  }
  mhost::Node* shape = mhost::meshShapeOf(mhost::nodeOf(object));
  std::shared_ptr<mhost::MeshData> out = mhost::meshOutput(shape);
  if (!out) return nullptr;
  // The matrix comes from the shape and not from the data, because outMesh is kept in object
  // space.
  if (world) *world = mhost::worldMatrixOf(shape);
  return out->sharedGeometry();
}

// Every space other than kWorld gets the identity, which leaves values in object space.
MMatrix spaceMatrix(MSpace::Space space, const MMatrix& world) {
  return space == MSpace::kWorld ? world : MMatrix();
}

}  // namespace

// ---- mesh data ----

MFnMeshData::MFnMeshData(const MObject& object, MStatus* status) {
  // The object is kept even when it is not mesh data; only the status tells the caller.
  object_ = object;
  setStatus(status, mhost::meshDataOf(object) ? MS::kSuccess : MS::kInvalidParameter);
}

MObject MFnMeshData::create(MStatus* status) {
  object_ = mhost::objectHandle(std::make_shared<mhost::MeshData>());
  setStatus(status, MS::kSuccess);
  return object_;
}

// ---- intersector ----

MStatus MMeshIntersector::create(MObject& mesh, const MMatrix& matrix) {
  // No world matrix is asked for, since the caller supplies the placement. On failure the geometry
  // and matrices of an earlier create stay as they were.
  std::shared_ptr<const mhost::MeshGeometry> geometry = geometryOf(mesh, nullptr);
  if (!geometry) return MS::kInvalidParameter;
  geometry->warm();
  geometry_ = geometry;
  matrix_ = matrix;
  // Kept so that getClosestPoint does not have to invert the matrix for each query.
  inverse_ = matrix.inverse();
  return MS::kSuccess;
}

MStatus MMeshIntersector::getClosestPoint(const MPoint& point, MPointOnMesh& meshPoint,
                                          double maxDistance) const {
  if (!geometry_) return MS::kFailure;
  // Distances are measured in the mesh's own space; the matrix normally keeps them (rigid).
  mhost::MeshClosestPoint c;
  // The query point is brought into mesh space, and the result is taken back with matrix_ below.
  // With a matrix that scales by 2, a maxDistance of 1 therefore reaches 2 units in the caller's
  // space.
  if (!geometry_->closestPoint(point * inverse_, maxDistance, &c)) return MS::kFailure;
  MPoint p = c.point * matrix_;
  MVector n = geometry_->normalAt(c.globalTriangle, c.bary1, c.bary2).transformAsNormal(matrix_);
  meshPoint.point_ = MFloatPoint(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  meshPoint.normal_ = MFloatVector(n);
  meshPoint.face_ = c.face;
  meshPoint.triangle_ = c.triangle;
  meshPoint.bary1_ = static_cast<float>(c.bary1);
  meshPoint.bary2_ = static_cast<float>(c.bary2);
  return MS::kSuccess;
}

// ---- vertices ----

MItMeshVertex::MItMeshVertex(const MObject& mesh, MStatus* status) : mesh_(mesh) {
  geometry_ = geometryOf(mesh, &world_);
  if (geometry_) {
    // ids_ lists the vertices to visit and position_ is a place in that list, not a vertex id.
    // Here the two agree, because the list is 0, 1, 2 and so on.
    ids_.resize(static_cast<size_t>(geometry_->numVertices()));
    std::iota(ids_.begin(), ids_.end(), 0);
  }
  setStatus(status, geometry_ ? MS::kSuccess : MS::kInvalidParameter);
}

MItMeshVertex::MItMeshVertex(const MDagPath& mesh, const MObject& component, MStatus* status)
    : MItMeshVertex(mesh.node(), status) {
  if (!geometry_) return;
  // The path says which instance is meant, so its matrix replaces the one found from the node
  // alone.
  world_ = mesh.inclusiveMatrix();
  if (mhost::SingleIndexedComponent* c = mhost::singleIndexedComponentOf(component)) {
    // A component of another kind empties the iterator, so isDone is true at once and the
    // accessors fail.
    if (c->apiType() != MFn::kMeshVertComponent) {
      setStatus(status, MS::kInvalidParameter);
      geometry_.reset();
      ids_.clear();
      return;
    }
    // A complete component keeps the full list. Otherwise the list is rebuilt from the valid ids:
    // elements 2, 5 and 9 on a mesh of 8 vertices leave {2, 5}.
    if (!c->isComplete()) {
      ids_.clear();
      for (int v : c->elements()) {
        if (v >= 0 && v < geometry_->numVertices()) ids_.push_back(v);
      }
    }
  }
}

bool MItMeshVertex::isDone(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  return position_ >= ids_.size();
}

MStatus MItMeshVertex::next() {
  if (position_ < ids_.size()) ++position_;
  return MS::kSuccess;
}

MStatus MItMeshVertex::reset() {
  position_ = 0;
  return MS::kSuccess;
}

int MItMeshVertex::count(MStatus* status) const {
  setStatus(status, geometry_ ? MS::kSuccess : MS::kFailure);
  return geometry_ ? geometry_->numVertices() : 0;
}

int MItMeshVertex::index(MStatus* status) const {
  // The -1 returned past the end is what the position and normal methods test before they touch
  // geometry_, which may be null then.
  bool ok = position_ < ids_.size();
  setStatus(status, ok ? MS::kSuccess : MS::kFailure);
  return ok ? ids_[position_] : -1;
}

MStatus MItMeshVertex::setIndex(int index, int& prevIndex) {
  if (!geometry_ || index < 0 || index >= geometry_->numVertices()) return MS::kInvalidParameter;
  // Written before the search, so prevIndex changes even when the vertex is not part of the
  // iteration. With ids {2, 5} at the start, setIndex(5) gives prevIndex 2 and moves to position
  // 1.
  prevIndex = this->index();
  auto it = std::find(ids_.begin(), ids_.end(), index);
  if (it == ids_.end()) return MS::kInvalidParameter;
  position_ = static_cast<size_t>(it - ids_.begin());
  return MS::kSuccess;
}

MPoint MItMeshVertex::position(MSpace::Space space, MStatus* status) const {
  int i = index(status);
  if (i < 0) return MPoint();
  return geometry_->points()[static_cast<size_t>(i)] * spaceMatrix(space, world_);
}

// The point is converted with world_ here and written in object space, so a matrix taken from a
// path is respected.
MStatus MItMeshVertex::setPosition(const MPoint& point, MSpace::Space space) {
  int i = index();
  if (i < 0) return MS::kFailure;
  MPoint objectPoint = space == MSpace::kWorld ? point * world_.inverse() : point;
  MStatus st = MFnMesh(mesh_).setPoint(i, objectPoint, MSpace::kObject);
  // The held geometry is fetched again so that later reads see the moved point. Null is passed for
  // the matrix, because geometryOf would replace the one taken from the path.
  if (st) geometry_ = geometryOf(mesh_, nullptr);
  return st;
}

MStatus MItMeshVertex::getNormal(MVector& normal, MSpace::Space space) const {
  int i = index();
  if (i < 0) return MS::kFailure;
  normal =
      geometry_->vertexNormals(false)[static_cast<size_t>(i)].transformAsNormal(spaceMatrix(space, world_));
  return MS::kSuccess;
}

// Scans the corners of every face, so one call costs time in proportion to the whole mesh. For
// vertex 0 of the single cube made by polyCubeGeometry the result is faces 0, 3 and 5.
MStatus MItMeshVertex::getConnectedFaces(MIntArray& faces) const {
  int i = index();
  if (i < 0) return MS::kFailure;
  faces.clear();
  for (int f = 0; f < geometry_->numFaces(); ++f) {
    int first = geometry_->faceOffsets()[static_cast<size_t>(f)];
    for (int k = 0; k < geometry_->faceCounts()[static_cast<size_t>(f)]; ++k) {
      if (geometry_->faceConnects()[static_cast<size_t>(first + k)] == i) {
        faces.append(f);
        // Stops at the first match so that a face is listed once even if it uses the vertex twice.
        break;
      }
    }
  }
  return MS::kSuccess;
}

// ---- polygons ----

MItMeshPolygon::MItMeshPolygon(const MObject& mesh, MStatus* status) : mesh_(mesh) {
  geometry_ = geometryOf(mesh, &world_);
  setStatus(status, geometry_ ? MS::kSuccess : MS::kInvalidParameter);
}

MItMeshPolygon::MItMeshPolygon(const MDagPath& mesh, const MObject&, MStatus* status)
    : MItMeshPolygon(mesh.node(), status) {
  if (geometry_) world_ = mesh.inclusiveMatrix();
}

MMatrix MItMeshPolygon::matrixFor(MSpace::Space space) const {
  return spaceMatrix(space, world_);
}

bool MItMeshPolygon::isDone(MStatus* status) const {
  setStatus(status, MS::kSuccess);
  // A missing geometry counts as done, so the isDone checks in the methods below also protect them
  // from a null geometry_.
  return !geometry_ || index_ >= geometry_->numFaces();
}

MStatus MItMeshPolygon::next() {
  if (!isDone()) ++index_;
  return MS::kSuccess;
}

MStatus MItMeshPolygon::reset() {
  index_ = 0;
  return MS::kSuccess;
}

int MItMeshPolygon::count(MStatus* status) const {
  setStatus(status, geometry_ ? MS::kSuccess : MS::kFailure);
  return geometry_ ? geometry_->numFaces() : 0;
}

int MItMeshPolygon::index(MStatus* status) const {
  setStatus(status, isDone() ? MS::kFailure : MS::kSuccess);
  return isDone() ? -1 : index_;
}

MStatus MItMeshPolygon::setIndex(int index, int& prevIndex) {
  if (!geometry_ || index < 0 || index >= geometry_->numFaces()) return MS::kInvalidParameter;
  // After the iteration has ended this is the face count, not a valid face.
  prevIndex = index_;
  index_ = index;
  return MS::kSuccess;
}

unsigned int MItMeshPolygon::polygonVertexCount(MStatus* status) const {
  if (isDone()) {
    setStatus(status, MS::kFailure);
    return 0;
  }
  setStatus(status, MS::kSuccess);
  return static_cast<unsigned int>(geometry_->faceCounts()[static_cast<size_t>(index_)]);
}

MStatus MItMeshPolygon::getVertices(MIntArray& vertices) const {
  if (isDone()) return MS::kFailure;
  vertices.clear();
  // faceConnects is one flat list for all faces and faceOffsets gives where each begins. On a mesh
  // of quads, face 2 starts at 8 and owns entries 8 to 11.
  int first = geometry_->faceOffsets()[static_cast<size_t>(index_)];
  for (int k = 0; k < geometry_->faceCounts()[static_cast<size_t>(index_)]; ++k)
    vertices.append(geometry_->faceConnects()[static_cast<size_t>(first + k)]);
  return MS::kSuccess;
}

int MItMeshPolygon::vertexIndex(int index, MStatus* status) const {
  // isDone has to be tested first, as it makes index_ valid for the corner count read after it.
  if (isDone() || index < 0 || index >= geometry_->faceCounts()[static_cast<size_t>(index_)]) {
    setStatus(status, MS::kInvalidParameter);
    return -1;
  }
  setStatus(status, MS::kSuccess);
  return geometry_
      ->faceConnects()[static_cast<size_t>(geometry_->faceOffsets()[static_cast<size_t>(index_)] + index)];
}

MStatus MItMeshPolygon::numTriangles(int& triangles) const {
  if (isDone()) return MS::kFailure;
  // A polygon of n corners splits into n - 2 triangles: 2 for a quad, 3 for a pentagon.
  triangles = geometry_->faceCounts()[static_cast<size_t>(index_)] - 2;
  return MS::kSuccess;
}

MStatus MItMeshPolygon::getTriangle(int triangleIndex, MPointArray& points, MIntArray& vertexList,
                                    MSpace::Space space) const {
  if (isDone()) return MS::kFailure;
  const mhost::MeshTriangles& t = geometry_->triangles();
  // Turns the triangle's number within the face into its number within the mesh. If all faces are
  // quads, triangle 1 of face 2 is 4 + 1 = 5, whose corners are entries 15 to 17 of t.vertices.
  int g = t.faceFirst[static_cast<size_t>(index_)] + triangleIndex;
  // The entry after the face's own is where its triangles end. The check comes before the arrays
  // are cleared, so a bad index leaves the caller's arrays untouched.
  if (triangleIndex < 0 || g >= t.faceFirst[static_cast<size_t>(index_) + 1]) return MS::kInvalidParameter;
  points.clear();
  vertexList.clear();
  MMatrix m = matrixFor(space);
  for (int k = 0; k < 3; ++k) {
    int v = t.vertices[static_cast<size_t>(3 * g + k)];
    vertexList.append(v);
    points.append(geometry_->points()[static_cast<size_t>(v)] * m);
  }
  return MS::kSuccess;
}

MStatus MItMeshPolygon::getTriangles(MPointArray& points, MIntArray& vertexList, MSpace::Space space) const {
  if (isDone()) return MS::kFailure;
  points.clear();
  vertexList.clear();
  int n = 0;
  numTriangles(n);
  for (int k = 0; k < n; ++k) {
    // getTriangle clears its outputs, so each triangle is read into its own arrays and then
    // appended. Corners are repeated per triangle: a quad gives 6 points and 6 ids.
    MPointArray p;
    MIntArray v;
    getTriangle(k, p, v, space);
    for (const MPoint& q : mhost::itemsOf(p)) points.append(q);
    for (int id : mhost::itemsOf(v)) vertexList.append(id);
  }
  return MS::kSuccess;
}

// The plain average of the corners, not weighted by area. Corners (0,0,0), (2,0,0), (2,2,0) and
// (0,2,0) add up to (4,4,0), which divided by 4 gives (1,1,0); the matrix is applied once, to the
// result.
MPoint MItMeshPolygon::center(MSpace::Space space, MStatus* status) const {
  if (isDone()) {
    setStatus(status, MS::kFailure);
    return MPoint();
  }
  setStatus(status, MS::kSuccess);
  int first = geometry_->faceOffsets()[static_cast<size_t>(index_)];
  int n = geometry_->faceCounts()[static_cast<size_t>(index_)];
  MVector sum;
  for (int k = 0; k < n; ++k)
    sum +=
        geometry_->points()[static_cast<size_t>(geometry_->faceConnects()[static_cast<size_t>(first + k)])] -
        MPoint();
  return (MPoint() + sum / n) * matrixFor(space);
}

MStatus MItMeshPolygon::getNormal(MVector& normal, MSpace::Space space) const {
  if (isDone()) return MS::kFailure;
  normal = geometry_->faceNormals()[static_cast<size_t>(index_)].transformAsNormal(matrixFor(space));
  return MS::kSuccess;
}
