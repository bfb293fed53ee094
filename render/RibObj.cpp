/*
 * Takes Maya surfaces, meshes and lights apart into plain arrays and writes them through the
 * RenderMan interface. A `RibObj` chooses its data by the shape's type, and that data reads what
 * it needs while it is built, so emission works from stored values. Meshes either carry their own
 * points or, as procedurals, just a request string and a bound. For motion vectors, the points of
 * one sample are copied out and set as the next sample points of another before that one is
 * emitted.
 */
#include "render/RibObj.h"

#include "core/PlugValues.h"
#include "render/ProceduralRequest.h"
#include "render/RibConversions.h"

#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MIntArray.h>
#include <maya/MItSurfaceCV.h>
#include <maya/MObjectArray.h>

#include <ri.h>

namespace throng {

namespace {

RtToken ribObjToken(const char* text) { return const_cast<RtToken>(text); }

std::vector<double> ribKnotDoubles(const MDoubleArray& a) {
  std::vector<double> out(a.length());
  for (unsigned int i = 0; i < a.length(); ++i) out[i] = a[i];
  return out;
}

// Appends instead of replacing, because the trim curves of a surface share one knot array, laid
// end to end.
void appendRibKnots(const MDoubleArray& hostKnots, std::vector<float>* out) {
  const std::vector<float> extended = extendKnots(ribKnotDoubles(hostKnots));
  out->insert(out->end(), extended.begin(), extended.end());
}

// The parameter list of a mesh request: P, N (polygons only), st, and the motion vectors when
// there are any.
struct RibMeshParamList {
  // Holds addresses only, so the arrays added must outlive the Ri call that reads them.
  std::vector<RtToken> tokens;
  std::vector<RtPointer> values;
  void add(const char* token, const float* values_) {
    tokens.push_back(ribObjToken(token));
    values.push_back(const_cast<float*>(values_));
  }
};

}  // namespace

// The switches sit on the transform directly above the shape. `asSubd` acts as the gate: without
// that attribute the other two are not looked up and the defaults are returned.
SubdivisionSwitches readSubdivisionSwitches(const MDagPath& shape) {
  SubdivisionSwitches switches;
  MDagPath parent(shape);
  if (parent.length() < 1 || !parent.pop()) return switches;
  const MObject transform = parent.node();
  if (!hasAttribute(transform, "asSubd")) return switches;
  switches.asSubd = plugBool(transform, "asSubd");
  switches.asHiSubd = plugBool(transform, "asHiSubd");
  switches.interpolateBoundary = plugBool(transform, "interpolateBoundary");
  return switches;
}

// ---- surfaces ----

RibSurfaceData::RibSurfaceData(const MDagPath& surface) {
  MFnNurbsSurface fn(surface);
  // The two directions are swapped here and stay swapped throughout: RenderMan's u is the host's
  // V. A surface with 4 CVs in U and 7 in V gives nv = 4 and nu = 7. Orders, knots, domain and
  // trim curves must follow the same swap, or the patch no longer fits together.
  nv = fn.numCVsInU();
  nu = fn.numCVsInV();
  vorder = fn.degreeU() + 1;
  uorder = fn.degreeV() + 1;
  // Thrown from the constructor, so no `RibObj` comes into being for such a surface and the caller
  // has to catch an MString.
  if (nu < 2 || nv < 2) throw MString("Ill-defined nurbs object: ") + fn.name();

  MDoubleArray knots;
  fn.getKnotsInV(knots);
  // A cubic direction with 4 CVs has 6 host knots; with the ends repeated it has the 8 that
  // RenderMan expects, CVs plus order.
  appendRibKnots(knots, &uknot);
  fn.getKnotsInU(knots);
  appendRibKnots(knots, &vknot);
  double startU = 0, endU = 0, startV = 0, endV = 0;
  fn.getKnotDomain(startU, endU, startV, endV);
  umin = static_cast<float>(startV);
  umax = static_cast<float>(endV);
  vmin = static_cast<float>(startU);
  vmax = static_cast<float>(endU);

  pw.reserve(4u * static_cast<std::size_t>(nu) * static_cast<std::size_t>(nv));
  // RenderMan reads the CVs with its u running fastest, so the order of this iteration has to
  // agree with the swapped `nu` and `nv`.
  for (MItSurfaceCV it(surface, MObject::kNullObj, false); !it.isDone(); it.next()) {
    const MPoint p = it.position(MSpace::kObject);
    for (double c : {p.x, p.y, p.z, p.w}) pw.push_back(static_cast<float>(c));
  }

  if (!fn.isTrimmedSurface()) return;
  trimmed = true;
  for (unsigned int region = 0; region < fn.numRegions(); ++region) {
    for (unsigned int boundary = 0; boundary < fn.numBoundaries(region); ++boundary) {
      // One loop per boundary of a region. An outer boundary of four edges and a hole of one edge,
      // with one curve piece per edge, give nloops = 2, ncurves = (4, 1) and five entries each in
      // `order`, `n`, `min` and `max`.
      ++nloops;
      int curves = 0;
      for (unsigned int e = 0; e < fn.numEdges(region, boundary); ++e) {
        // The last argument asks for the edge as curves in the surface's parameter space, so x and
        // y below are host u and v, not positions.
        const MObjectArray pieces = fn.edge(region, boundary, e, true);
        for (unsigned int i = 0; i < pieces.length(); ++i) {
          MFnNurbsCurve curve(pieces[i]);
          order.push_back(curve.degree() + 1);
          n.push_back(curve.numCVs());
          curve.getKnots(knots);
          appendRibKnots(knots, &knot);
          double start = 0, end = 0;
          curve.getKnotDomain(start, end);
          min.push_back(static_cast<float>(start));
          max.push_back(static_cast<float>(end));
          MPointArray cvs;
          curve.getCVs(cvs, MSpace::kObject);
          for (unsigned int c = 0; c < cvs.length(); ++c) {
            const TrimVertex t = trimVertexFromHost(cvs[c].x, cvs[c].y, cvs[c].w);
            u.push_back(t.u);
            v.push_back(t.v);
            w.push_back(t.w);
          }
          ++curves;
        }
      }
      ncurves.push_back(curves);
    }
  }
}

void RibSurfaceData::emitTrimCurves() const {
  if (!trimmed) return;
  // The arrays run over all loops without separators. RenderMan finds its way by the counts:
  // `ncurves` per loop, then `order` and `n` per curve, which also fix how many knots and CVs each
  // curve uses.
  RiTrimCurve(nloops, const_cast<RtInt*>(ncurves.data()), const_cast<RtInt*>(order.data()),
              const_cast<RtFloat*>(knot.data()), const_cast<RtFloat*>(min.data()), const_cast<RtFloat*>(max.data()),
              const_cast<RtInt*>(n.data()), const_cast<RtFloat*>(u.data()), const_cast<RtFloat*>(v.data()),
              const_cast<RtFloat*>(w.data()));
}

void RibSurfaceData::emit() const {
  RtToken tokens[] = {ribObjToken("Pw")};
  RtPointer values[] = {const_cast<float*>(pw.data())};
  RiNuPatchV(nu, uorder, const_cast<RtFloat*>(uknot.data()), umin, umax, nv, vorder,
             const_cast<RtFloat*>(vknot.data()), vmin, vmax, 1, tokens, values);
}

// Sizes and orders must be equal, while domain, knots and CVs may differ within the tolerance. The
// kind is checked first because the cast below relies on it.
bool RibSurfaceData::matchesSample(const RibData& other) const {
  if (other.dataKind() != kRibSurface) return false;
  const auto& o = static_cast<const RibSurfaceData&>(other);
  if (nu != o.nu || nv != o.nv || uorder != o.uorder || vorder != o.vorder) return false;
  const float domain[] = {umin, umax, vmin, vmax};
  const float otherDomain[] = {o.umin, o.umax, o.vmin, o.vmax};
  return floatsNearlyEqual(domain, otherDomain, 4) && floatsNearlyEqual(uknot, o.uknot) &&
         floatsNearlyEqual(vknot, o.vknot) && floatsNearlyEqual(pw, o.pw);
}

// ---- meshes ----

RibMeshData::RibMeshData(const MDagPath& mesh, const MObject& node_, const SubdivisionSwitches& switches,
                         const RibProceduralArgs& args)
    : meshObject(mesh.node()),
      node(node_),
      asSubd(switches.asSubd),
      asHiSubd(switches.asHiSubd),
      interpolateBoundary(switches.interpolateBoundary) {
  if (args.procedural) {
    buildProcedural(args);
  } else {
    readMesh(mesh);
  }
}

void RibMeshData::readMesh(const MDagPath& mesh) {
  MFnMesh fn(mesh);
  MFloatPointArray hostPoints;
  fn.getPoints(hostPoints, MSpace::kObject);
  vertexCount = static_cast<int>(hostPoints.length());
  // Three floats per point; the homogeneous w is dropped here, and `copyPoints` puts 1 in its
  // place.
  points.resize(3u * hostPoints.length());
  for (unsigned int i = 0; i < hostPoints.length(); ++i) {
    points[3 * i] = hostPoints[i].x;
    points[3 * i + 1] = hostPoints[i].y;
    points[3 * i + 2] = hostPoints[i].z;
  }

  MIntArray counts, ids, normalCounts, normalIds, uvCounts, uvIds;
  fn.getVertices(counts, ids);
  fn.getNormalIds(normalCounts, normalIds);
  MFloatVectorArray hostNormals;
  fn.getNormals(hostNormals, MSpace::kObject);
  MFloatArray us, vs;
  fn.getUVs(us, vs);
  fn.getAssignedUVs(uvCounts, uvIds);

  faceCount = static_cast<int>(counts.length());
  faceVertexCounts.assign(counts.length(), 0);
  for (unsigned int f = 0; f < counts.length(); ++f) faceVertexCounts[f] = counts[f];
  // UV ids by face-vertex; -1 where a face has none.
  std::vector<int> uvOfFaceVertex(ids.length(), -1);
  // Two positions advance separately, because a face without UVs has face-vertices but no UV ids.
  // With counts (4, 4) and uvCounts (0, 4), the first four entries stay -1 and face-vertices 4 to
  // 7 take UV ids 0 to 3.
  unsigned int uvAt = 0, faceVertexAt = 0;
  for (unsigned int f = 0; f < counts.length() && f < uvCounts.length(); ++f) {
    for (int k = 0; k < counts[f]; ++k, ++faceVertexAt) {
      const unsigned int uvSlot = uvAt + static_cast<unsigned int>(k);
      if (k < uvCounts[f] && uvSlot < uvIds.length()) uvOfFaceVertex[faceVertexAt] = uvIds[uvSlot];
    }
    uvAt += static_cast<unsigned int>(uvCounts[f]);
  }

  // Vertex ids, normals and texture coordinates are all written through this one order, which
  // keeps the three arrays in step. A triangle with ids (5, 6, 7) is stored as (7, 6, 5), its
  // normals and st reversed with it.
  const std::vector<int> order = reversedFaceVertexOrder(faceVertexCounts);
  faceVertexIds.resize(order.size());
  normals.resize(3 * order.size());
  st.resize(2 * order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    // This is a face-vertex position, not a vertex id; it indexes `ids`, `normalIds` and
    // `uvOfFaceVertex` alike.
    const unsigned int host = static_cast<unsigned int>(order[k]);
    faceVertexIds[k] = ids[host];
    // A face-vertex without a valid normal id keeps the zero normal that the resize gave it.
    const int normalId = host < normalIds.length() ? normalIds[host] : -1;
    if (normalId >= 0 && static_cast<unsigned int>(normalId) < hostNormals.length()) {
      normals[3 * k] = hostNormals[normalId].x;
      normals[3 * k + 1] = hostNormals[normalId].y;
      normals[3 * k + 2] = hostNormals[normalId].z;
    }
    const int uvId = uvOfFaceVertex[host];
    const bool hasUv = uvId >= 0 && static_cast<unsigned int>(uvId) < us.length() &&
                       static_cast<unsigned int>(uvId) < vs.length();
    // A missing UV is treated as (0, 0), which the flip of t turns into st = (0, 1).
    stFromUv(hasUv ? us[uvId] : 0.0f, hasUv ? vs[uvId] : 0.0f, &st[2 * k], &st[2 * k + 1]);
  }
}

void RibMeshData::buildProcedural(const RibProceduralArgs& args) {
  procedural = true;
  agentType = args.agentType;
  geometryIndex = args.geometryIndex;
  programPath = args.programPath;
  assetsFolder = args.assetsFolder;
  shutterOpen = args.shutterOpen;
  shutterClose = args.shutterClose;

  ProceduralRequest request;
  request.assetsFolder = args.assetsFolder.asChar();
  request.agentType = args.agentType;
  request.geometryIndex = args.geometryIndex;
  request.shutterOpen = args.shutterOpen;
  request.shutterClose = args.shutterClose;
  // Empty for a first sample; a second sample under deformation blur brings the first one's pose
  // here, next to its own.
  request.firstPose = args.firstPose.asChar();
  request.pose = args.pose.asChar();
  requestString = proceduralRequestString(request).c_str();

  // Grown by the first sample's box under deformation blur.
  bound = agentWorldBound(node, args.ownerWorldMatrix);
  // Two corners are present only when an earlier sample stored its box. A box from -1 to 1 in x
  // joined with one from 0 to 3 gives -1 to 3, so the agent stays inside throughout the motion.
  if (args.firstBound.length() == 2) bound.expand(MBoundingBox(args.firstBound[0], args.firstBound[1]));
}

std::vector<float> RibMeshData::motionVectors() const {
  if (nextSamplePoints.length() == 0) return {};
  std::vector<float> next(3u * nextSamplePoints.length());
  for (unsigned int i = 0; i < nextSamplePoints.length(); ++i) {
    next[3 * i] = nextSamplePoints[i].x;
    next[3 * i + 1] = nextSamplePoints[i].y;
    next[3 * i + 2] = nextSamplePoints[i].z;
  }
  // The `throng::` is needed: inside this class the plain name finds the member, which takes no
  // arguments. Arrays of different length give an empty result, and the mesh is then emitted
  // without motion vectors.
  return throng::motionVectors(points, next);
}

void RibMeshData::emit() const {
  if (procedural) {
    emitProcedural();
    return;
  }
  // Must stay in scope until the Ri calls below are done, because the parameter list points into
  // it.
  const std::vector<float> motion = motionVectors();
  RibMeshParamList params;
  params.add("vertex point P", points.data());
  // A subdivision mesh takes its normals from the limit surface, so N is sent for polygons only.
  if (!asSubd) params.add("facevarying normal N", normals.data());
  params.add("facevarying float[2] st", st.data());
  if (!motion.empty()) params.add("varying vector motion_vector", motion.data());
  const RtInt n = static_cast<RtInt>(params.tokens.size());
  RtInt* counts = const_cast<RtInt*>(faceVertexCounts.data());
  RtInt* ids = const_cast<RtInt*>(faceVertexIds.data());

  // `asHiSubd` has an effect only together with `asSubd`; alone it leaves the mesh a polygon mesh.
  if (asSubd && asHiSubd) {
    RtToken tags[] = {ribObjToken("creasemethod"), ribObjToken("facevaryingpropagatecorners"),
                      ribObjToken("interpolateboundary")};
    // Three counts per tag, for integers, floats and strings: "creasemethod" takes one string, the
    // other two one integer each. The counts must add up to the entries in `intargs` and
    // `stringargs`. The plain subdivision call below has just two counts per tag, integers and
    // floats.
    RtInt nargs[] = {0, 0, 1, 1, 0, 0, 1, 0, 0};
    RtInt intargs[] = {1, 1};
    RtToken stringargs[] = {ribObjToken("chaikin")};
    RiHierarchicalSubdivisionMeshV(ribObjToken("catmull-clark"), faceCount, counts, ids, 3, tags, nargs, intargs,
                                   nullptr, stringargs, n, params.tokens.data(), params.values.data());
  } else if (asSubd) {
    RtToken tags[] = {ribObjToken("interpolateboundary")};
    RtInt nargs[] = {1, 0};
    RtInt intargs[] = {interpolateBoundary ? 1 : 0};
    RiSubdivisionMeshV(ribObjToken("catmull-clark"), faceCount, counts, ids, 1, tags, nargs, intargs, nullptr, n,
                       params.tokens.data(), params.values.data());
  } else {
    // One loop per face: polygons are written without holes.
    const std::vector<RtInt> loops(static_cast<std::size_t>(faceCount), 1);
    RiPointsGeneralPolygonsV(faceCount, const_cast<RtInt*>(loops.data()), counts, ids, n, params.tokens.data(),
                             params.values.data());
  }
}

void RibMeshData::emitProcedural() const {
  // The block is handed to the renderer, which releases it through the free routine passed to
  // RiProcedural. Without a block nothing is written.
  void* block = newProceduralBlock(programPath.asChar(), requestString.asChar());
  if (block == nullptr) return;
  RtBound box = {0, 0, 0, 0, 0, 0};
  if (!bound.isEmpty()) {
    const MPoint lo = bound.min(), hi = bound.max();
    // RenderMan's bound alternates minimum and maximum per axis: corners (0, 1, 2) and (3, 4, 5)
    // become 0 3 1 4 2 5. An empty bound leaves the box at zeros.
    const double corners[6] = {lo.x, hi.x, lo.y, hi.y, lo.z, hi.z};
    for (int i = 0; i < 6; ++i) box[i] = static_cast<RtFloat>(corners[i]);
  }
  RiProcedural(block, box, usesRunProgram(programPath.asChar()) ? RiProcRunProgram : RiProcDynamicLoad,
               proceduralFreeRoutine());
}

// Adds to whatever `out` already holds; a caller that wants these points alone passes an empty
// array.
void RibMeshData::copyPoints(MFloatPointArray* out) const {
  for (int i = 0; i < vertexCount; ++i) {
    const std::size_t at = 3u * static_cast<std::size_t>(i);
    out->append(MFloatPoint(points[at], points[at + 1], points[at + 2], 1.0f));
  }
}

void RibMeshData::setNextSamplePoints(const MFloatPointArray& next) { nextSamplePoints = next; }

bool RibMeshData::matchesSample(const RibData& other) const {
  if (procedural || other.dataKind() != kRibMesh) return false;
  const auto& o = static_cast<const RibMeshData&>(other);
  // Topology has to be identical before the floats are compared, since a changed vertex order
  // would pair unrelated values.
  if (faceCount != o.faceCount || vertexCount != o.vertexCount || faceVertexCounts != o.faceVertexCounts ||
      faceVertexIds != o.faceVertexIds)
    return false;
  return floatsNearlyEqual(points, o.points) && floatsNearlyEqual(normals, o.normals);
}

// ---- objects ----

RibObj::RibObj(const MObject& node_, const MDagPath& path, const RibProceduralArgs& args)
    : node(node_),
      procedural(args.procedural),
      agentType(args.agentType),
      geometryIndex(args.geometryIndex),
      programPath(args.programPath),
      assetsFolder(args.assetsFolder),
      matrix(path.inclusiveMatrix()) {
  // A shape of any other type leaves `data` null, and the methods below then do nothing.
  if (path.hasFn(MFn::kNurbsSurface)) {
    kind = kRibSurface;
    data = std::make_unique<RibSurfaceData>(path);
  } else if (path.hasFn(MFn::kMesh)) {
    kind = kRibMesh;
    data = std::make_unique<RibMeshData>(path, node, readSubdivisionSwitches(path), args);
  } else if (path.hasFn(MFn::kLight)) {
    kind = kRibLight;
    data = makeRibLightData(path);
  }
}

RibObj::~RibObj() = default;

void RibObj::emit() const {
  if (!data) return;
  // Trim curves apply to the patch that follows them, so they go out first. The cast holds because
  // the constructor sets `kind` and `data` together.
  if (kind == kRibSurface) static_cast<const RibSurfaceData&>(*data).emitTrimCurves();
  data->emit();
}

void RibObj::copyPoints(MFloatPointArray* points) const {
  if (kind == kRibMesh && data) data->copyPoints(points);
}

void RibObj::setNextSamplePoints(const MFloatPointArray& points) {
  // Has to happen before `emit`, which works out the motion vectors from these points.
  if (kind == kRibMesh && data) data->setNextSamplePoints(points);
}

// Carries the node's box into world space with the matrix given, not one read from the node. A
// null agent gives an empty box, which callers can test with `isEmpty`.
MBoundingBox agentWorldBound(const MObject& agent, const MMatrix& ownerWorldMatrix) {
  if (agent.isNull()) return MBoundingBox();
  MBoundingBox box = MFnDagNode(agent).boundingBox();
  box.transformUsing(ownerWorldMatrix);
  return box;
}

}  // namespace throng
