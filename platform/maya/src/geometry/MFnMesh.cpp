/*
 * Answers queries about a polygon mesh and edits it, whether the mesh is held as data or as a
 * shape node in the scene. Queries go through read(), which fills a Source with geometry and
 * placement; they work in object space and carry results out to the space asked for. Edits run the
 * other way: points go back to object space and through writePoints(), UVs through
 * changeGeometry(). The object_, hasPath_ and path_ members carry over between calls, so
 * setObject(), create() or copy() must succeed before the rest has a mesh to work on.
 */
#include <maya/MFnMesh.h>

#include <maya/MFnData.h>

#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>
#include <mayahost/Strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "GeometryInternal.h"
#include "MeshBvh.h"

using mhost::MeshData;
using mhost::MeshGeometry;
using mhost::Node;

// What read() resolves for a single call. It holds a share of the mesh data, so references taken
// from geometry() stay usable as long as the Source lives, and no longer.
struct MFnMesh::Source {
  std::shared_ptr<MeshData> data;
  // Stays null when the function set holds mesh data instead of a node; copy() relies on that to
  // tell the two apart.
  Node* shape = nullptr;
  MMatrix world;  ///< placement for kWorld
  bool wantWorld = true;  ///< false: the caller works in object space and `world` is left unset
  const MeshGeometry& geometry() const { return data->geometry(); }
};

namespace {

// Only kWorld brings in a placement. Any other space value, kTransform included, is handled as
// object space.
bool isWorld(MSpace::Space space) {
  return space == MSpace::kWorld;
}

MPoint toPoint(const MFloatPoint& p) {
  return MPoint(p.x, p.y, p.z);
}

// Narrows to single precision and drops w without dividing by it, so the point should already have
// w = 1.
MFloatPoint toFloatPoint(const MPoint& p) {
  return MFloatPoint(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

std::vector<int> toVector(const MIntArray& a) {
  std::vector<int> out(a.length());
  for (unsigned int i = 0; i < a.length(); ++i) out[i] = a[i];
  return out;
}

// Also serves as a marker: intersect() binds a reference to this object for object space and
// recognises it by address, without comparing elements.
const MMatrix kIdentity;

// True when the matrix is the identity bit for bit (a negative zero makes it another matrix).
bool isIdentity(const MMatrix& m) {
  return std::memcmp(&m.matrix, &kIdentity.matrix, sizeof m.matrix) == 0;
}

// p x m and v x m worked out as MPoint's and MVector's products do, term for term, in line.
inline MPoint placedPoint(const MPoint& p, const MMatrix& m) {
  // Points are rows, so row 3 holds the translation and is weighted by w: (1, 2, 3, 1) with a row
  // 3 of (10, 0, 0, 1) and no rotation or scale gives (11, 2, 3, 1). The resulting w is carried
  // along, not divided out.
  const auto& a = m.matrix;
  return MPoint(p.x * a[0][0] + p.y * a[1][0] + p.z * a[2][0] + p.w * a[3][0],
                p.x * a[0][1] + p.y * a[1][1] + p.z * a[2][1] + p.w * a[3][1],
                p.x * a[0][2] + p.y * a[1][2] + p.z * a[2][2] + p.w * a[3][2],
                p.x * a[0][3] + p.y * a[1][3] + p.z * a[2][3] + p.w * a[3][3]);
}
// Row 3 is left out because a direction must not pick up the translation; with the same matrix as
// a point moved by 10 in x, the vector (1, 2, 3) stays (1, 2, 3).
inline MVector placedVector(const MVector& v, const MMatrix& m) {
  const auto& a = m.matrix;
  return MVector(v.x * a[0][0] + v.y * a[1][0] + v.z * a[2][0], v.x * a[0][1] + v.y * a[1][1] + v.z * a[2][1],
                 v.x * a[0][2] + v.y * a[1][2] + v.z * a[2][2]);
}

// The inverse of a placement; the identity's is itself (bit for bit), so the common case of
// object space skips the elimination.
MMatrix inverseOf(const MMatrix& m) {
  return isIdentity(m) ? m : m.inverse();
}

// A geometry carries one UV set. A null or empty name stands for that set, and any other name has
// to match it exactly.
bool knownUVSet(const MeshGeometry& g, const MString* set) {
  return !set || set->length() == 0 || mhost::str(*set) == g.uvSetName;
}

}  // namespace

// A constructor cannot return a failure, so it is reported through status alone; after one,
// object_ is a null MObject.
MFnMesh::MFnMesh(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

MFnMesh::MFnMesh(const MDagPath& path, MStatus* status) {
  setStatus(status, setObject(path));
}

// Tries mesh data first, then a shape node. hasPath_ is cleared before anything else, since a path
// left from an earlier object would make read() place the new mesh with the old one's matrix.
MStatus MFnMesh::setObject(const MObject& object) {
  hasPath_ = false;
  if (mhost::meshDataOf(object)) {
    object_ = object;
    return MS::kSuccess;
  }
  Node* shape = mhost::meshShapeOf(mhost::nodeOf(object));
  if (!shape) {
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  // The handle is to the shape that meshShapeOf found, which need not be the node that was passed
  // in.
  object_ = mhost::objectHandle(shape->shared_from_this());
  return MS::kSuccess;
}

// The MObject overload has to run first: it settles object_ and clears hasPath_, and the path is
// then looked up for the shape held. If that lookup fails the call still succeeds, and read()
// falls back to worldMatrixOf().
MStatus MFnMesh::setObject(const MDagPath& path) {
  MStatus s = setObject(path.node());
  if (!s) return s;
  if (MDagPath::getAPathTo(object_, path_)) hasPath_ = true;
  return MS::kSuccess;
}

// Called afresh by each query, so nothing resolved here is kept between calls. On false the Source
// may be only partly filled, and its geometry() must not be used because data can be null.
bool MFnMesh::read(Source* source) const {
  if (MeshData* d = mhost::meshDataOf(object_)) {
    source->data =
        std::static_pointer_cast<MeshData>(mhost::sharedObjectOf(object_));  // a share of the one held
    // Data carries its own matrix, which plays the part of a world placement because there is no
    // transform above it to ask.
    if (source->wantWorld) source->world = d->matrix;
    return true;
  }
  Node* shape = mhost::nodeOf(object_);
  // The handle can still lead to a node that is no longer alive in the scene, so finding a node is
  // not enough.
  if (!shape || !shape->isAlive()) return false;
  source->data = mhost::meshOutput(shape);
  if (!source->data) return false;
  source->shape = shape;
  // With a path, the matrix is that of the path's own instance; without one, the shape alone has
  // to determine it.
  if (source->wantWorld) source->world = hasPath_ ? path_.inclusiveMatrix() : mhost::worldMatrixOf(shape);
  return true;
}

// Gives the identity for any space but kWorld, so callers can multiply without branching. A caller
// asking for kWorld must have left wantWorld true when it called read(), or the matrix returned
// here was never filled in.
MMatrix MFnMesh::worldMatrixFor(MSpace::Space space, const Source& source) const {
  return isWorld(space) ? source.world : MMatrix();
}

// ---- creation ----

namespace {

// Puts the geometry where create and copy were asked to: new data, a new shape under a transform,
// or a new transform and shape. `made` receives the object the function set then holds.
MObject place(const MeshGeometry& geometry, const MObject& parentOrOwner, MObject* held, MStatus* status) {
  // An owner that is mesh data has its geometry replaced in place. The same object is both held
  // and returned, and no node is made.
  if (MeshData* data = mhost::meshDataOf(parentOrOwner)) {
    data->writableGeometry() = geometry;
    *held = parentOrOwner;
    setStatus(status, MS::kSuccess);
    return parentOrOwner;
  }
  if (parentOrOwner.isNull()) {
    // Without a parent, two different objects come out: the caller receives the top node, while
    // the function set holds the shape found for it, since that is what later queries need.
    mhost::NodePtr top = mhost::makeMesh("", geometry);
    Node* shape = mhost::meshShapeOf(top.get());
    if (!shape) {
      setStatus(status, MS::kFailure);
      return MObject();
    }
    *held = mhost::objectHandle(shape->shared_from_this());
    setStatus(status, MS::kSuccess);
    return mhost::objectHandle(top);
  }
  Node* parent = mhost::nodeOf(parentOrOwner);
  mhost::NodeClass* meshClass = mhost::Registry::instance().findClass("mesh");
  // The new shape has to hang under a transform, so a parent of any other kind is refused before a
  // node is created.
  if (!parent || !parent->hasFn(MFn::kTransform) || !meshClass) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  MStatus s;
  mhost::NodePtr shape = mhost::createDagNode(meshClass, "polySurfaceShape1", parent, &s);
  if (!shape) {
    // A null shape can come back with s still at success; kFailure is put in its place so that the
    // caller never sees success together with a null object.
    setStatus(status, s ? MStatus(MS::kFailure) : s);
    return MObject();
  }
  mhost::setMeshGeometry(shape.get(), geometry);
  *held = mhost::objectHandle(shape);
  setStatus(status, MS::kSuccess);
  return *held;
}

}  // namespace

MObject MFnMesh::create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                        const MObject& parentOrOwner, MStatus* status) {
  // vertexArray may be longer than numVertices, and the surplus is ignored: 4 vertices with an
  // array of 6 use the first 4. polygonCounts gets no such slack and must have exactly numPolygons
  // entries. The negative tests come before the casts, which would turn -1 into a huge unsigned
  // value.
  if (numVertices < 0 || static_cast<unsigned int>(numVertices) > vertexArray.length() || numPolygons < 0 ||
      static_cast<unsigned int>(numPolygons) != polygonCounts.length()) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  std::vector<MPoint> points(mhost::itemsOf(vertexArray).begin(),
                             mhost::itemsOf(vertexArray).begin() + numVertices);
  MeshGeometry geometry;
  // setTopology decides whether counts and connects fit the points. When it refuses, nothing has
  // been placed yet and the function set still holds its earlier object.
  if (!geometry.setTopology(points, toVector(polygonCounts), toVector(polygonConnects), nullptr)) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  // Any path held leads to the previous shape, and its matrix must not be applied to the new mesh.
  hasPath_ = false;
  return place(geometry, parentOrOwner, &object_, status);
}

MObject MFnMesh::create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                        const MObject& parentOrOwner, MStatus* status) {
  // Widens to double and defers to the MPointArray overload, which makes the range checks and cuts
  // off surplus points.
  MPointArray points;
  for (const MFloatPoint& p : mhost::itemsOf(vertexArray)) points.append(toPoint(p));
  return create(numVertices, numPolygons, points, polygonCounts, polygonConnects, parentOrOwner, status);
}

MObject MFnMesh::create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects,
                        const MFloatArray& uArray, const MFloatArray& vArray, const MObject& parentOrOwner,
                        MStatus* status) {
  MStatus s;
  MObject made =
      create(numVertices, numPolygons, vertexArray, polygonCounts, polygonConnects, parentOrOwner, &s);
  // Relies on create() having pointed object_ at the new mesh. Only the UV values are set here;
  // tying them to face corners is the work of assignUVs(). If the values are refused, the mesh
  // already exists and is still returned, along with the failing status.
  if (s) s = setUVs(uArray, vArray);
  setStatus(status, s);
  return made;
}

MObject MFnMesh::copy(const MObject& source, const MObject& parentOrOwner, MStatus* status) {
  // The source is read through a function set of its own, so a source that cannot be read leaves
  // this one's object and path as they were.
  MFnMesh from(source);
  Source s;
  if (!from.read(&s)) {
    setStatus(status, MS::kInvalidParameter);
    return MObject();
  }
  MeshGeometry geometry = s.geometry();
  // Data placed in the world is copied as its points stand in the world.
  if (!(s.data->matrix == MMatrix()) && !s.shape) {
    // Applies to data alone. A shape's points are copied in object space, since the new mesh gets
    // its placement from its own parent.
    std::vector<MPoint> points = geometry.points();
    for (MPoint& p : points) p = p * s.data->matrix;
    geometry.setPoints(points);
  }
  hasPath_ = false;
  if (MeshData* owner = mhost::meshDataOf(parentOrOwner)) {
    // Share the geometry: it is copied when either side changes it.
    if (geometry.sameAs(s.geometry())) {
      // Taken only when the points were not changed on the way. If moving them made the copy
      // differ from the source, sameAs() fails and place() stores the changed geometry instead.
      owner->setGeometry(s.data->sharedGeometry());
      object_ = parentOrOwner;
      setStatus(status, MS::kSuccess);
      return parentOrOwner;
    }
  }
  return place(geometry, parentOrOwner, &object_, status);
}

// ---- counts ----

#define MHOST_MESH_COUNT(Name, Expression)   \
  int MFnMesh::Name(MStatus* status) const { \
    Source s;                                \
    if (!read(&s)) {                         \
      setStatus(status, MS::kFailure);       \
      return 0;                              \
    }                                        \
    setStatus(status, MS::kSuccess);         \
    const MeshGeometry& g = s.geometry();    \
    return Expression;                       \
  }

// These counts return 0 when the mesh cannot be read, which is also a valid count, so only status
// tells the two apart. For a cube of quads they give 8 vertices, 6 polygons and 24 face-vertices,
// a vertex being counted once for each face corner that uses it.
MHOST_MESH_COUNT(numVertices, g.numVertices())
MHOST_MESH_COUNT(numPolygons, g.numFaces())
MHOST_MESH_COUNT(numFaceVertices, g.numFaceVertices())
MHOST_MESH_COUNT(numNormals, static_cast<int>(g.normals().size()))
MHOST_MESH_COUNT(numUVs, static_cast<int>(g.us.size()))
#undef MHOST_MESH_COUNT

int MFnMesh::numUVs(const MString& uvSet, MStatus* status) const {
  Source s;
  // read() has to come first in the condition, because geometry() dereferences the data that
  // read() supplies. An unreadable mesh is reported as kInvalidParameter here, not as the kFailure
  // of the overload without a name.
  if (!read(&s) || !knownUVSet(s.geometry(), &uvSet)) {
    setStatus(status, MS::kInvalidParameter);
    return 0;
  }
  setStatus(status, MS::kSuccess);
  return static_cast<int>(s.geometry().us.size());
}

int MFnMesh::polygonVertexCount(int polygonId, MStatus* status) const {
  Source s;
  // The order matters: the upper bound can be tested only after read() has supplied the geometry.
  if (!read(&s) || polygonId < 0 || polygonId >= s.geometry().numFaces()) {
    setStatus(status, MS::kInvalidParameter);
    return 0;
  }
  setStatus(status, MS::kSuccess);
  return s.geometry().faceCounts()[static_cast<size_t>(polygonId)];
}

// ---- points ----

MStatus MFnMesh::getPoints(MPointArray& vertexArray, MSpace::Space space) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  MMatrix m = worldMatrixFor(space, s);
  // Settled once before the loop, so that object space copies the points as they are without a
  // matrix product for each.
  bool identity = m == MMatrix();
  vertexArray.clear();
  for (const MPoint& p : s.geometry().points()) vertexArray.append(identity ? p : p * m);
  return MS::kSuccess;
}

// Goes through the double precision overload, so the placement is applied before narrowing. The
// output array is cleared only after that has succeeded.
MStatus MFnMesh::getPoints(MFloatPointArray& vertexArray, MSpace::Space space) const {
  MPointArray points;
  MStatus st = getPoints(points, space);
  if (!st) return st;
  vertexArray.clear();
  for (const MPoint& p : mhost::itemsOf(points)) vertexArray.append(toFloatPoint(p));
  return MS::kSuccess;
}

MStatus MFnMesh::getPoint(int vertexId, MPoint& point, MSpace::Space space) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  if (vertexId < 0 || vertexId >= s.geometry().numVertices()) return MS::kInvalidParameter;
  point = s.geometry().points()[static_cast<size_t>(vertexId)] * worldMatrixFor(space, s);
  return MS::kSuccess;
}

// Takes points in object space and picks one of three destinations: mesh data is edited in place,
// a shape without history gets new geometry, and a shape with history gets tweaks. Callers check
// the number of points; nothing here does.
MStatus MFnMesh::writePoints(const std::vector<MPoint>& objectPoints) {
  if (MeshData* data = mhost::meshDataOf(object_)) {
    data->writableGeometry().setPoints(objectPoints);
    return MS::kSuccess;
  }
  Node* shape = mhost::nodeOf(object_);
  if (!shape || !shape->isAlive()) return MS::kFailure;
  const mhost::MeshAttributes& A = mhost::meshAttributes();
  mhost::Scene& scene = mhost::Scene::current();
  mhost::PlugRef inMesh = mhost::plugAt(shape, A.inMesh);
  // A connection into inMesh supplies its value from upstream, so points can be stored there only
  // when nothing feeds it.
  if (!scene.feedingConnection(inMesh)) {
    // The shape's own geometry: new points, less the tweaks that outMesh adds again.
    mhost::DataPtr in = mhost::readData(inMesh);
    MeshGeometry geometry =
        in && in->dataType() == MFnData::kMesh ? static_cast<MeshData&>(*in).geometry() : MeshGeometry();
    // The points wanted are those seen after tweaking. With a wanted x of 5 and a stored tweak of
    // 2, the geometry must hold 3, because outMesh adds the 2 back.
    std::vector<MPoint> points = objectPoints;
    for (size_t i = 0; i < points.size(); ++i) {
      for (int axis = 0; axis < 3; ++axis) {
        mhost::PlugStore* tweak =
            shape->store(A.pnt[axis], mhost::plugAt(shape, A.pnt[axis], int(i)).indices, false);
        // The lookup passes false so that it does not create an entry; a point with no stored
        // tweak has nothing to subtract.
        if (!tweak) continue;
        double offset = mhost::readNumberPlug(mhost::plugAt(shape, A.pnt[axis], static_cast<int>(i)));
        (axis == 0 ? points[i].x : axis == 1 ? points[i].y : points[i].z) -= offset;
      }
    }
    geometry.setPoints(points);
    return mhost::setMeshGeometry(shape, geometry);
  }
  // History upstream: the differences become tweaks.
  mhost::DataPtr in = mhost::readData(inMesh);
  if (!in || in->dataType() != MFnData::kMesh) return MS::kFailure;
  const MeshData& upstream = static_cast<const MeshData&>(*in);
  const std::vector<MPoint>& base = upstream.geometry().points();
  MStatus result = MS::kSuccess;
  for (size_t i = 0; i < objectPoints.size() && i < base.size(); ++i) {
    // The upstream points are compared as their own matrix places them. A base x of 1 with a
    // matrix that moves x by 2 gives 3, so a wanted x of 3.5 becomes a tweak of 0.5. The base
    // holds no tweaks of this shape, so the difference replaces an old tweak and is not added to
    // it.
    MPoint b = base[i] * upstream.matrix;
    double d[3] = {objectPoints[i].x - b.x, objectPoints[i].y - b.y, objectPoints[i].z - b.z};
    for (int axis = 0; axis < 3; ++axis) {
      mhost::PlugRef p = mhost::plugAt(shape, A.pnt[axis], static_cast<int>(i));
      // A zero difference may be skipped only where no tweak is stored. An existing one has to be
      // overwritten with 0, or the old offset would go on moving the point.
      if (d[axis] == 0.0 && !shape->store(A.pnt[axis], p.indices, false)) continue;
      MStatus s = scene.setValue(p, mhost::Value(d[axis]));
      // A failed plug does not stop the loop. The remaining tweaks are still written, and the last
      // failure is what gets returned.
      if (!s) result = s;
    }
  }
  return result;
}

MStatus MFnMesh::setPoints(const MPointArray& vertexArray, MSpace::Space space) {
  Source s;
  if (!read(&s)) return MS::kFailure;
  // Moves existing vertices only; an array that is longer or shorter than the vertex count is
  // refused, since the topology is left alone.
  if (vertexArray.length() != static_cast<unsigned int>(s.geometry().numVertices()))
    return MS::kInvalidParameter;
  MMatrix inverse = worldMatrixFor(space, s).inverse();
  std::vector<MPoint> points;
  points.reserve(vertexArray.length());
  for (const MPoint& p : mhost::itemsOf(vertexArray)) {
    MPoint c = p;
    // writePoints() works with x, y and z alone, so w is divided out first: (2, 4, 6, 2) becomes
    // (1, 2, 3, 1). This is done on a copy because the caller's array is const.
    c.cartesianize();
    points.push_back(c * inverse);
  }
  return writePoints(points);
}

MStatus MFnMesh::setPoints(const MFloatPointArray& vertexArray, MSpace::Space space) {
  MPointArray points;
  for (const MFloatPoint& p : mhost::itemsOf(vertexArray)) points.append(toPoint(p));
  return setPoints(points, space);
}

MStatus MFnMesh::setPoint(int vertexId, const MPoint& point, MSpace::Space space) {
  // Reads all the points, replaces one and writes them all back in the same space, so
  // writePoints() can settle tweaks as usual. The cost grows with the whole mesh; to move many
  // vertices, call setPoints() once.
  MPointArray points;
  MStatus st = getPoints(points, space);
  if (!st) return st;
  if (vertexId < 0 || static_cast<unsigned int>(vertexId) >= points.length()) return MS::kInvalidParameter;
  points[static_cast<unsigned int>(vertexId)] = point;
  return setPoints(points, space);
}

// ---- topology ----

MStatus MFnMesh::getPolygonVertices(int polygonId, MIntArray& vertexList) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  const MeshGeometry& g = s.geometry();
  if (polygonId < 0 || polygonId >= g.numFaces()) return MS::kInvalidParameter;
  vertexList.clear();
  // Connects of all the faces lie end to end, and faceOffsets tells where each face begins. With
  // counts {4, 3} the offsets are 0 and 4, so polygon 1 reads entries 4 to 6.
  int first = g.faceOffsets()[static_cast<size_t>(polygonId)];
  for (int i = 0; i < g.faceCounts()[static_cast<size_t>(polygonId)]; ++i)
    vertexList.append(g.faceConnects()[static_cast<size_t>(first + i)]);
  return MS::kSuccess;
}

MStatus MFnMesh::getVertices(MIntArray& vertexCount, MIntArray& vertexList) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  // The list is flat: a reader walks it by taking vertexCount[f] entries for each face f in turn.
  vertexCount.clear();
  vertexList.clear();
  for (int c : s.geometry().faceCounts()) vertexCount.append(c);
  for (int v : s.geometry().faceConnects()) vertexList.append(v);
  return MS::kSuccess;
}

MStatus MFnMesh::getTriangles(MIntArray& triangleCounts, MIntArray& triangleVertices) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  const mhost::MeshTriangles& t = s.geometry().triangles();
  triangleCounts.clear();
  triangleVertices.clear();
  // faceFirst has one entry more than there are faces, so neighbours subtract to a count: {0, 2,
  // 3} gives 2 and 1. Written as f + 1 < size() because size() - 1 would wrap around on an empty
  // vector.
  for (size_t f = 0; f + 1 < t.faceFirst.size(); ++f)
    triangleCounts.append(t.faceFirst[f + 1] - t.faceFirst[f]);
  for (int v : t.vertices) triangleVertices.append(v);
  return MS::kSuccess;
}

MStatus MFnMesh::getPolygonTriangleVertices(int polygonId, int triangleId, int vertexList[3]) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  const mhost::MeshTriangles& t = s.geometry().triangles();
  if (polygonId < 0 || polygonId >= s.geometry().numFaces()) return MS::kInvalidParameter;
  // Turns the triangle's number within its face into one for the whole mesh. With faceFirst {0, 2,
  // 3}, polygon 1 and triangle 0 give 2, whose vertices are entries 6 to 8; triangle 1 would give
  // 3, where the face ends, and is refused. The polygon check has to come before this lookup.
  int g = t.faceFirst[static_cast<size_t>(polygonId)] + triangleId;
  if (triangleId < 0 || g >= t.faceFirst[static_cast<size_t>(polygonId) + 1]) return MS::kInvalidParameter;
  for (int k = 0; k < 3; ++k) vertexList[k] = t.vertices[static_cast<size_t>(3 * g + k)];
  return MS::kSuccess;
}

// ---- normals ----

MStatus MFnMesh::getNormals(MFloatVectorArray& normals, MSpace::Space space) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  MMatrix m = worldMatrixFor(space, s);
  normals.clear();
  // transformAsNormal keeps a normal perpendicular to its surface under uneven scaling, which a
  // plain vector product would not. The order is that of the geometry's normals, so the ids from
  // getNormalIds() index this array.
  for (const MVector& n : s.geometry().normals()) normals.append(MFloatVector(n.transformAsNormal(m)));
  return MS::kSuccess;
}

MStatus MFnMesh::getVertexNormals(bool angleWeighted, MFloatVectorArray& normals, MSpace::Space space) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  MMatrix m = worldMatrixFor(space, s);
  // One normal for each vertex, in vertex order, unlike getNormals(), whose entries are found
  // through normal ids.
  normals.clear();
  for (const MVector& n : s.geometry().vertexNormals(angleWeighted))
    normals.append(MFloatVector(n.transformAsNormal(m)));
  return MS::kSuccess;
}

MStatus MFnMesh::getVertexNormal(int vertexId, bool angleWeighted, MVector& normal,
                                 MSpace::Space space) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  if (vertexId < 0 || vertexId >= s.geometry().numVertices()) return MS::kInvalidParameter;
  normal = s.geometry().vertexNormals(angleWeighted)[static_cast<size_t>(vertexId)].transformAsNormal(
      worldMatrixFor(space, s));
  return MS::kSuccess;
}

MStatus MFnMesh::getFaceVertexNormal(int faceIndex, int vertexIndex, MVector& normal,
                                     MSpace::Space space) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  const MeshGeometry& g = s.geometry();
  if (faceIndex < 0 || faceIndex >= g.numFaces()) return MS::kInvalidParameter;
  // vertexIndex is a mesh vertex id that the face must use.
  int first = g.faceOffsets()[static_cast<size_t>(faceIndex)];
  // Searches the face's corners for the vertex, since normals belong to corners. If a face uses
  // the vertex more than once, the first corner wins; if it does not use it at all, the loop runs
  // out and the call is refused.
  for (int i = 0; i < g.faceCounts()[static_cast<size_t>(faceIndex)]; ++i) {
    if (g.faceConnects()[static_cast<size_t>(first + i)] != vertexIndex) continue;
    normal =
        g.normals()[static_cast<size_t>(g.normalId(first + i))].transformAsNormal(worldMatrixFor(space, s));
    return MS::kSuccess;
  }
  return MS::kInvalidParameter;
}

MStatus MFnMesh::getPolygonNormal(int polygonId, MVector& normal, MSpace::Space space) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  if (polygonId < 0 || polygonId >= s.geometry().numFaces()) return MS::kInvalidParameter;
  normal =
      s.geometry().faceNormals()[static_cast<size_t>(polygonId)].transformAsNormal(worldMatrixFor(space, s));
  return MS::kSuccess;
}

MStatus MFnMesh::getNormalIds(MIntArray& normalIdCounts, MIntArray& normals) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  const MeshGeometry& g = s.geometry();
  normalIdCounts.clear();
  normals.clear();
  // The counts are those of getVertices(), so entry i here belongs to the same face corner as
  // entry i of that vertex list.
  for (int c : g.faceCounts()) normalIdCounts.append(c);
  for (int i = 0; i < g.numFaceVertices(); ++i) normals.append(g.normalId(i));
  return MS::kSuccess;
}

MStatus MFnMesh::getFaceNormalIds(int faceIndex, MIntArray& normals) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  const MeshGeometry& g = s.geometry();
  if (faceIndex < 0 || faceIndex >= g.numFaces()) return MS::kInvalidParameter;
  normals.clear();
  // normalId() takes a corner's position in the whole mesh, so the face's offset is added to each
  // local index.
  int first = g.faceOffsets()[static_cast<size_t>(faceIndex)];
  for (int i = 0; i < g.faceCounts()[static_cast<size_t>(faceIndex)]; ++i)
    normals.append(g.normalId(first + i));
  return MS::kSuccess;
}

MStatus MFnMesh::getClosestPointAndNormal(const MPoint& toThisPoint, MPoint& theClosestPoint,
                                          MVector& theNormal, MSpace::Space space,
                                          int* closestPolygon) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  MMatrix m = worldMatrixFor(space, s);
  mhost::MeshClosestPoint c;
  // The point is taken into object space for the search, and the infinite limit means that no
  // distance is too far. On failure none of the outputs have been written.
  if (!s.geometry().closestPoint(toThisPoint * inverseOf(m), std::numeric_limits<double>::infinity(), &c))
    return MS::kFailure;
  theClosestPoint = c.point * m;
  // The normal is evaluated at the hit's barycentric position in the triangle, so it need not
  // equal the face normal from getPolygonNormal().
  theNormal = s.geometry().normalAt(c.globalTriangle, c.bary1, c.bary2).transformAsNormal(m);
  if (closestPolygon) *closestPolygon = c.face;
  return MS::kSuccess;
}

MStatus MFnMesh::getClosestNormal(const MPoint& toThisPoint, MVector& theNormal, MSpace::Space space,
                                  int* closestPolygon) const {
  // The search yields point and normal together; the one not asked for goes into a local and is
  // dropped.
  MPoint ignored;
  return getClosestPointAndNormal(toThisPoint, ignored, theNormal, space, closestPolygon);
}

MStatus MFnMesh::getClosestPoint(const MPoint& toThisPoint, MPoint& theClosestPoint, MSpace::Space space,
                                 int* closestPolygon) const {
  MVector ignored;
  return getClosestPointAndNormal(toThisPoint, theClosestPoint, ignored, space, closestPolygon);
}

// ---- UVs ----

MString MFnMesh::currentUVSetName(MStatus* status) const {
  Source s;
  if (!read(&s)) {
    setStatus(status, MS::kFailure);
    return MString();
  }
  setStatus(status, MS::kSuccess);
  return mhost::toMString(s.geometry().uvSetName);
}

MStatus MFnMesh::getUVSetNames(MStringArray& setNames) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  setNames.clear();
  // The list has exactly one entry, because a geometry holds a single UV set.
  setNames.append(mhost::toMString(s.geometry().uvSetName));
  return MS::kSuccess;
}

MStatus MFnMesh::getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  if (!knownUVSet(s.geometry(), uvSet)) return MS::kInvalidParameter;
  // These are the pooled values, not one pair per corner. getAssignedUVs() gives the ids that tie
  // face corners to entries in this pool.
  uArray.clear();
  vArray.clear();
  for (float u : s.geometry().us) uArray.append(u);
  for (float v : s.geometry().vs) vArray.append(v);
  return MS::kSuccess;
}

namespace {

// Changes the UVs of the geometry the set holds (its data, or the shape's own geometry).
template <class Change>
MStatus changeGeometry(const MObject& object, Change&& change) {
  // Data is edited in place, so the change itself must refuse bad input before it alters anything.
  // A shape is handled through a copy that is written back only after the change succeeds.
  if (MeshData* data = mhost::meshDataOf(object)) return change(data->writableGeometry());
  Node* shape = mhost::nodeOf(object);
  if (!shape || !shape->isAlive()) return MS::kFailure;
  const mhost::MeshAttributes& A = mhost::meshAttributes();
  mhost::PlugRef inMesh = mhost::plugAt(shape, A.inMesh);
  // Points can fall back on tweaks when there is history, as writePoints() does, but this path has
  // no such layer, so the change is refused.
  if (mhost::Scene::current().feedingConnection(inMesh)) return MS::kFailure;  // history owns it
  mhost::DataPtr in = mhost::readData(inMesh);
  MeshGeometry geometry =
      in && in->dataType() == MFnData::kMesh ? static_cast<MeshData&>(*in).geometry() : MeshGeometry();
  MStatus st = change(geometry);
  // Returning here leaves the shape exactly as it was, since only the local copy has been touched.
  if (!st) return st;
  return mhost::setMeshGeometry(shape, geometry);
}

}  // namespace

MStatus MFnMesh::setUVs(const MFloatArray& uArray, const MFloatArray& vArray, const MString* uvSet) {
  return changeGeometry(object_, [&](MeshGeometry& g) -> MStatus {
    if (!knownUVSet(g, uvSet)) return MS::kInvalidParameter;
    std::vector<float> u(mhost::itemsOf(uArray).begin(), mhost::itemsOf(uArray).end()),
        v(mhost::itemsOf(vArray).begin(), mhost::itemsOf(vArray).end());
    // Replaces the values but keeps which corner uses which id, so existing assignments carry over
    // to the new values.
    std::vector<int> ids = g.uvIds;
    for (int& id : ids) {
      // An id past the end of a shorter pool would index outside it, so that corner becomes
      // unassigned, which -1 marks. Going from 10 values to 4 turns ids 4 to 9 into -1.
      if (id >= static_cast<int>(u.size())) id = -1;
    }
    return g.setUVs(u, v, ids, nullptr) ? MStatus(MS::kSuccess) : MStatus(MS::kInvalidParameter);
  });
}

MStatus MFnMesh::assignUVs(const MIntArray& uvCounts, const MIntArray& uvIds, const MString* uvSet) {
  return changeGeometry(object_, [&](MeshGeometry& g) -> MStatus {
    if (!knownUVSet(g, uvSet)) return MS::kInvalidParameter;
    // The assignment has to cover the whole mesh with one id for each corner, in face order. A
    // face cannot be left out by giving it a count of 0: a quad needs a count of 4. The UV values
    // stay as they are, so setUVs() should have supplied them beforehand.
    if (uvCounts.length() != static_cast<unsigned int>(g.numFaces())) return MS::kInvalidParameter;
    for (int f = 0; f < g.numFaces(); ++f) {
      if (uvCounts[static_cast<unsigned int>(f)] != g.faceCounts()[static_cast<size_t>(f)])
        return MS::kInvalidParameter;
    }
    return g.setUVs(g.us, g.vs, toVector(uvIds), nullptr) ? MStatus(MS::kSuccess)
                                                          : MStatus(MS::kInvalidParameter);
  });
}

MStatus MFnMesh::getAssignedUVs(MIntArray& uvCounts, MIntArray& uvIds, const MString* uvSet) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  const MeshGeometry& g = s.geometry();
  if (!knownUVSet(g, uvSet)) return MS::kInvalidParameter;
  uvCounts.clear();
  uvIds.clear();
  // With no assignments at all, each face reports 0 and the id list is empty, so the counts still
  // add up to its length. Otherwise a face reports its full corner count, and unassigned corners
  // appear as negative ids.
  for (int f = 0; f < g.numFaces(); ++f)
    uvCounts.append(g.uvIds.empty() ? 0 : g.faceCounts()[static_cast<size_t>(f)]);
  for (int id : g.uvIds) uvIds.append(id);
  return MS::kSuccess;
}

MStatus MFnMesh::getPolygonUVid(int polygonId, int vertexIndex, int& uvId, const MString* uvSet) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  const MeshGeometry& g = s.geometry();
  // vertexIndex is the corner's position within the face, from 0 up, not a mesh vertex id as in
  // getFaceVertexNormal(). The polygon's range is tested before its count is looked up, and the
  // test for empty ids guards the read that follows.
  if (!knownUVSet(g, uvSet) || polygonId < 0 || polygonId >= g.numFaces() || vertexIndex < 0 ||
      vertexIndex >= g.faceCounts()[static_cast<size_t>(polygonId)] || g.uvIds.empty())
    return MS::kInvalidParameter;
  uvId = g.uvIds[static_cast<size_t>(g.faceOffsets()[static_cast<size_t>(polygonId)] + vertexIndex)];
  // An unassigned corner counts as a failure, but uvId has by then been overwritten with the
  // negative id.
  return uvId >= 0 ? MStatus(MS::kSuccess) : MStatus(MS::kFailure);
}

MStatus MFnMesh::getPolygonUV(int polygonId, int vertexIndex, float& u, float& v,
                              const MString* uvSet) const {
  int id = -1;
  // An unassigned corner stops here with its failure, so the id used below is never negative.
  MStatus st = getPolygonUVid(polygonId, vertexIndex, id, uvSet);
  if (!st) return st;
  Source s;
  read(&s);
  u = s.geometry().us[static_cast<size_t>(id)];
  v = s.geometry().vs[static_cast<size_t>(id)];
  return MS::kSuccess;
}

MStatus MFnMesh::getUVAtPoint(const MPoint& pt, float2& uvPoint, MSpace::Space space, const MString* uvSet,
                              int* closestPolygon) const {
  Source s;
  if (!read(&s)) return MS::kFailure;
  const MeshGeometry& g = s.geometry();
  // Without assignments no corner has a UV to blend, so the search for the closest point is not
  // even started.
  if (!knownUVSet(g, uvSet) || g.uvIds.empty()) return MS::kInvalidParameter;
  mhost::MeshClosestPoint c;
  if (!g.closestPoint(pt * worldMatrixFor(space, s).inverse(), std::numeric_limits<double>::infinity(), &c))
    return MS::kFailure;
  // The triangle's corners as face-vertices: 0, k + 1, k + 2 of its face.
  int first = g.faceOffsets()[static_cast<size_t>(c.face)];
  int corners[3] = {first, first + c.triangle + 1, first + c.triangle + 2};
  // Weights of the three corners, which add up to 1. With bary1 0.25 and bary2 0.5 they are 0.25,
  // 0.25 and 0.5, so corner u values of 0, 1 and 1 blend to 0.75.
  double w[3] = {1.0 - c.bary1 - c.bary2, c.bary1, c.bary2};
  double u = 0.0, v = 0.0;
  for (int k = 0; k < 3; ++k) {
    int id = g.uvIds[static_cast<size_t>(corners[k])];
    // One unassigned corner fails the whole call, even if its weight is zero. uvPoint is written
    // only after the loop, so it is still unchanged.
    if (id < 0) return MS::kFailure;
    u += w[k] * g.us[static_cast<size_t>(id)];
    v += w[k] * g.vs[static_cast<size_t>(id)];
  }
  uvPoint[0] = static_cast<float>(u);
  uvPoint[1] = static_cast<float>(v);
  if (closestPolygon) *closestPolygon = c.face;
  return MS::kSuccess;
}

MStatus MFnMesh::getPointAtUV(int polygonId, MPoint& toThisPoint, float2& uvPoint, MSpace::Space space,
                              const MString* uvSet, float tolerance) {
  // The reverse of getUVAtPoint(), limited to one polygon; toThisPoint is the output here. The
  // face's fan of triangles is tried in order and the first that contains the UV wins, so where
  // UVs overlap the lower triangle decides.
  Source s;
  if (!read(&s)) return MS::kFailure;
  const MeshGeometry& g = s.geometry();
  if (!knownUVSet(g, uvSet) || g.uvIds.empty() || polygonId < 0 || polygonId >= g.numFaces())
    return MS::kInvalidParameter;
  int first = g.faceOffsets()[static_cast<size_t>(polygonId)];
  const std::vector<int>& connects = g.faceConnects();
  // A negative tolerance would shrink the triangles and open gaps along their shared edges, so it
  // is raised to 0.
  double tol = std::max(0.0, static_cast<double>(tolerance));
  for (int k = 0; k + 2 < g.faceCounts()[static_cast<size_t>(polygonId)]; ++k) {
    int corners[3] = {first, first + k + 1, first + k + 2};
    double uv[3][2];
    bool assigned = true;
    for (int i = 0; i < 3; ++i) {
      int id = g.uvIds[static_cast<size_t>(corners[i])];
      if (id < 0) {
        assigned = false;
        break;
      }
      uv[i][0] = g.us[static_cast<size_t>(id)];
      uv[i][1] = g.vs[static_cast<size_t>(id)];
    }
    // Only this triangle is passed over; the others of the face may have all their corners
    // assigned and still match.
    if (!assigned) continue;
    double e1[2] = {uv[1][0] - uv[0][0], uv[1][1] - uv[0][1]};
    double e2[2] = {uv[2][0] - uv[0][0], uv[2][1] - uv[0][1]};
    double det = e1[0] * e2[1] - e1[1] * e2[0];
    // The triangle has no area in UV space, so the division below would have no answer.
    if (det == 0.0) continue;
    double d[2] = {uvPoint[0] - uv[0][0], uvPoint[1] - uv[0][1]};
    // Solves d = b1 * e1 + b2 * e2 by Cramer's rule. For corners (0, 0), (2, 0), (0, 2) and the UV
    // (1, 0.5), det is 4, b1 is 2 / 4 = 0.5 and b2 is 1 / 4 = 0.25; their sum of 0.75 is within 1,
    // so the point lies inside.
    double b1 = (d[0] * e2[1] - d[1] * e2[0]) / det;
    double b2 = (e1[0] * d[1] - e1[1] * d[0]) / det;
    // The tolerance is in barycentric units, not UV units, so its reach in UV space grows with the
    // triangle. A point let in this way can come out slightly beyond the triangle's edge.
    if (b1 < -tol || b2 < -tol || b1 + b2 > 1.0 + tol) continue;
    const MPoint& p0 = g.points()[static_cast<size_t>(connects[static_cast<size_t>(corners[0])])];
    const MPoint& p1 = g.points()[static_cast<size_t>(connects[static_cast<size_t>(corners[1])])];
    const MPoint& p2 = g.points()[static_cast<size_t>(connects[static_cast<size_t>(corners[2])])];
    // The same weights are applied to the object-space corners, and the placement comes last.
    MPoint p = p0 + (p1 - p0) * b1 + (p2 - p0) * b2;
    toThisPoint = p * worldMatrixFor(space, s);
    return MS::kSuccess;
  }
  return MS::kFailure;
}

// ---- rays ----

namespace {

// A ray given in some space, brought into the mesh's object space (parameters are kept by an
// affine map), with the faces it may hit.
struct ObjectRay {
  ObjectRay(const MFloatPoint& source, const MFloatVector& direction, const MIntArray* faceIds,
            const MMatrix& inverse, float maxParam, bool bothDirections, float tolerance) {
    ray.source = placedPoint(toPoint(source), inverse);
    // The direction is deliberately not normalised, which is what keeps parameters equal in both
    // spaces. Under a scale of 2, a world direction of (2, 0, 0) becomes (1, 0, 0); parameter 3
    // then gives x = 3 in object space, which is x = 6 in the world, just as along the original
    // ray.
    ray.direction = placedVector(MVector(direction.x, direction.y, direction.z), inverse);
    ray.maxParam = maxParam;
    ray.bothDirections = bothDirections;
    ray.tolerance = tolerance;
    if (faceIds) {
      faces = toVector(*faceIds);
      ray.faces = &faces;
    }
  }
  // ray.faces may point at this object's own vector, and a copy would go on pointing into the
  // original, so copying is ruled out.
  ObjectRay(const ObjectRay&) = delete;
  ObjectRay& operator=(const ObjectRay&) = delete;
  mhost::MeshRay ray;
  // Backing store for ray.faces; left empty and unreferenced when the caller gives no face ids.
  std::vector<int> faces;
};

// Triangle ids, when given beside the face ids, narrow each listed face to that triangle.
bool listedTriangle(const MIntArray* faceIds, const MIntArray* triIds, const mhost::MeshRayHit& h) {
  // The two lists are read as pairs: faces {5, 5} with triangles {0, 2} accept triangles 0 and 2
  // of face 5 and refuse triangle 1. If either list is absent or the lengths differ, the triangle
  // ids are ignored and each hit passes.
  if (!faceIds || !triIds || triIds->length() != faceIds->length()) return true;
  for (unsigned int i = 0; i < faceIds->length(); ++i) {
    if ((*faceIds)[i] == h.face && (*triIds)[i] == h.triangle) return true;
  }
  return false;
}

}  // namespace

bool MFnMesh::intersect(const MFloatPoint& raySource, const MFloatVector& rayDirection,
                        const MIntArray* faceIds, const MIntArray* triIds, MSpace::Space space,
                        float maxParam, bool testBothDirections, MMeshIsectAccelParams* accelParams,
                        MFloatPoint& hitPoint, float* hitRayParam, int* hitFace, int* hitTriangle,
                        float* hitBary1, float* hitBary2, float tolerance, MStatus* status) {
  // Finds the nearest accepted hit for both anyIntersection() and closestIntersection(). Missing
  // the mesh is not an error: status is then kSuccess, the result is false and the output
  // arguments are left alone.
  Source s;
  // In object space the placement would go unused, so read() is told not to work it out.
  s.wantWorld = isWorld(space);
  if (!read(&s)) {
    setStatus(status, MS::kFailure);
    return false;
  }
  setStatus(status, MS::kSuccess);
  // Object space (or a placement that is the identity) needs no inverse.
  const MMatrix& m = isWorld(space) ? s.world : kIdentity;
  // The address test settles object space at once, and only a real world matrix is compared
  // element for element.
  const bool identity = &m == &kIdentity || isIdentity(m);
  const MMatrix inverse = identity ? MMatrix() : m.inverse();
  ObjectRay r(raySource, rayDirection, faceIds, identity ? kIdentity : inverse, maxParam, testBothDirections,
              tolerance);
  mhost::MeshRayHit hit;
  bool found = false;
  if (faceIds && triIds && triIds->length() == faceIds->length()) {
    // The nearest hit overall may lie on a triangle that was not listed and would hide a listed
    // one behind it, so all hits are gathered and the nearest listed one is kept. The test of
    // found must come first, because hit holds nothing to compare with until one has been
    // accepted.
    for (const mhost::MeshRayHit& h : s.geometry().allIntersections(r.ray, false, false)) {
      if (!listedTriangle(faceIds, triIds, h) || (found && !mhost::rayHitNearer(h, hit))) continue;
      hit = h;
      found = true;
    }
  } else {
    // Only the presence of accelParams counts here; its contents are not read.
    found = s.geometry().intersect(r.ray, accelParams != nullptr, &hit);
  }
  if (!found) return false;
  // The hit point is the one result that needs carrying back to the caller's space. The ray
  // parameter holds in both spaces, and barycentric coordinates are relative to the triangle.
  hitPoint = toFloatPoint(placedPoint(hit.point, m));
  if (hitRayParam) *hitRayParam = static_cast<float>(hit.param);
  if (hitFace) *hitFace = hit.face;
  if (hitTriangle) *hitTriangle = hit.triangle;
  if (hitBary1) *hitBary1 = static_cast<float>(hit.bary1);
  if (hitBary2) *hitBary2 = static_cast<float>(hit.bary2);
  return true;
}

bool MFnMesh::anyIntersection(const MFloatPoint& raySource, const MFloatVector& rayDirection,
                              const MIntArray* faceIds, const MIntArray* triIds, bool, MSpace::Space space,
                              float maxParam, bool testBothDirections, MMeshIsectAccelParams* accelParams,
                              MFloatPoint& hitPoint, float* hitRayParam, int* hitFace, int* hitTriangle,
                              float* hitBary1, float* hitBary2, float tolerance, MStatus* status) {
  // Returns the nearest hit, which satisfies a request for any hit. The unnamed bool has no effect
  // on the search.
  return intersect(raySource, rayDirection, faceIds, triIds, space, maxParam, testBothDirections, accelParams,
                   hitPoint, hitRayParam, hitFace, hitTriangle, hitBary1, hitBary2, tolerance, status);
}

bool MFnMesh::closestIntersection(const MFloatPoint& raySource, const MFloatVector& rayDirection,
                                  const MIntArray* faceIds, const MIntArray* triIds, bool,
                                  MSpace::Space space, float maxParam, bool testBothDirections,
                                  MMeshIsectAccelParams* accelParams, MFloatPoint& hitPoint,
                                  float* hitRayParam, int* hitFace, int* hitTriangle, float* hitBary1,
                                  float* hitBary2, float tolerance, MStatus* status) {
  // The same search as anyIntersection(), again without regard to the unnamed bool.
  return intersect(raySource, rayDirection, faceIds, triIds, space, maxParam, testBothDirections, accelParams,
                   hitPoint, hitRayParam, hitFace, hitTriangle, hitBary1, hitBary2, tolerance, status);
}

bool MFnMesh::allIntersections(const MFloatPoint& raySource, const MFloatVector& rayDirection,
                               const MIntArray* faceIds, const MIntArray* triIds, bool, MSpace::Space space,
                               float maxParam, bool testBothDirections, MMeshIsectAccelParams* accelParams,
                               bool sortHits, MFloatPointArray& hitPoints, MFloatArray* hitRayParams,
                               MIntArray* hitFaces, MIntArray* hitTriangles, MFloatArray* hitBary1s,
                               MFloatArray* hitBary2s, float tolerance, MStatus* status) {
  Source s;
  // Outputs are cleared before the mesh is read, so a failure or a miss leaves empty arrays and
  // not the hits of an earlier call.
  hitPoints.clear();
  for (MFloatArray* a : {hitRayParams, hitBary1s, hitBary2s})
    if (a) a->clear();
  for (MIntArray* a : {hitFaces, hitTriangles})
    if (a) a->clear();
  if (!read(&s)) {
    setStatus(status, MS::kFailure);
    return false;
  }
  setStatus(status, MS::kSuccess);
  MMatrix m = worldMatrixFor(space, s);
  ObjectRay r(raySource, rayDirection, faceIds, inverseOf(m), maxParam, testBothDirections, tolerance);
  for (const mhost::MeshRayHit& h : s.geometry().allIntersections(r.ray, accelParams != nullptr, sortHits)) {
    // Filtering comes before the first append. Each accepted hit adds one entry to each array
    // supplied, which keeps them parallel: entry i of each describes the same hit.
    if (!listedTriangle(faceIds, triIds, h)) continue;
    hitPoints.append(toFloatPoint(h.point * m));
    if (hitRayParams) hitRayParams->append(static_cast<float>(h.param));
    if (hitFaces) hitFaces->append(h.face);
    if (hitTriangles) hitTriangles->append(h.triangle);
    if (hitBary1s) hitBary1s->append(static_cast<float>(h.bary1));
    if (hitBary2s) hitBary2s->append(static_cast<float>(h.bary2));
  }
  // False can mean either a miss or an unreadable mesh; status tells them apart.
  return hitPoints.length() > 0;
}

MMeshIsectAccelParams MFnMesh::autoUniformGridParams() {
  // A default object is enough, because the intersection calls only check whether parameters were
  // passed at all.
  return MMeshIsectAccelParams();
}

MMeshIsectAccelParams MFnMesh::uniformGridParams(int xDiv, int yDiv, int zDiv) {
  // The divisions are stored as given, without a range check. The intersection calls here do not
  // consult them, so they ask for acceleration just as autoUniformGridParams() does.
  MMeshIsectAccelParams p;
  p.gridX = xDiv;
  p.gridY = yDiv;
  p.gridZ = zDiv;
  return p;
}

MStatus MFnMesh::freeCachedIntersectionAccelerator() {
  // The accelerator is kept with the geometry, which a Source exposes as const, hence the cast
  // below. Dropping it while another thread is intersecting the same mesh would pull it away in
  // mid-search.
  Source s;
  if (!read(&s)) return MS::kFailure;
  // Only the main thread drops it, while nobody reads the mesh.
  const_cast<MeshGeometry&>(s.geometry()).freeAccelerator();
  return MS::kSuccess;
}

MString MFnMesh::cachedIntersectionAcceleratorInfo(MStatus* status) {
  Source s;
  if (!read(&s)) {
    setStatus(status, MS::kFailure);
    return MString();
  }
  setStatus(status, MS::kSuccess);
  // Having no accelerator is an ordinary answer, so status stays at success and the text alone
  // says so.
  if (!s.geometry().hasAccelerator()) return MString("NO CACHED INTERSECTION ACCELERATOR");
  std::ostringstream text;
  text << "bounding volume hierarchy over " << s.geometry().triangles().count() << " triangles";
  return MString(text.str().c_str());
}
