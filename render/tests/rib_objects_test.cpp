// The RenderMan export objects against the recorder: meshes in reversed winding with their st and
// normals, the three mesh forms by the transform's switches, motion vectors, surfaces with their
// knots and trims, sample matching; agent procedurals with their request, kind and bound; and the
// geometry entries that hold one or two samples.

#include "render/ProceduralRequest.h"
#include "render/RibGeometryEntry.h"
#include "render/RibObj.h"

#include "RenderFixture.h"

#include <rihost/RibReader.h>

#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MTransformationMatrix.h>
#include <mayahost/Access.h>
#include <mayahost/SurfaceGeometry.h>

#include <cmath>
#include <sstream>

namespace {

using namespace rendertest;
using rihost::RibRequest;
using throng::RibObj;

// Hands back a reference, so `r` must outlive it. When the parameter is missing, the reference is
// to a static empty vector, which lets callers compare or measure it without a null check.
const std::vector<float>& ribParamFloats(const RibRequest& r, const char* param) {
  static const std::vector<float> none;
  const rihost::RibParam* p = r.param(param);
  return p ? p->value.floats : none;
}

class RibObjects : public RenderTest {
 protected:
  // A mesh "<name>" (transform) from points, faces and one UV per face-vertex.
  static void makeMesh(const std::string& name, const std::vector<MFloatPoint>& points, const std::vector<int>& counts,
                       const std::vector<int>& ids, const std::vector<float>& u, const std::vector<float>& v) {
    // The host's mesh call takes its own array types, so the plain vectors are copied over one by
    // one. The caller must keep the sizes consistent: `counts` has to add up to the length of
    // `ids`, with one `u` and one `v` for each of those entries.
    MFloatPointArray p;
    for (const MFloatPoint& q : points) p.append(q);
    MIntArray c, i;
    for (int n : counts) c.append(n);
    for (int n : ids) i.append(n);
    MFloatArray us, vs;
    for (float x : u) us.append(x);
    for (float x : v) vs.append(x);
    MStatus status;
    MObject made = MFnMesh().create(p.length(), c.length(), p, c, i, us, vs, MObject::kNullObj, &status);
    // An ASSERT in a helper leaves only the helper, not the test that called it, so a failed mesh
    // shows up again as a failed lookup or comparison in the test.
    ASSERT_TRUE(status);
    MFnMesh fn(made);
    // Corner k gets UV k, numbered straight through all faces. Two faces that share a vertex can
    // therefore have different UVs there, and for a triangle the ids are simply 0, 1, 2.
    MIntArray uvIds;
    for (unsigned int k = 0; k < i.length(); ++k) uvIds.append(static_cast<int>(k));
    ASSERT_TRUE(fn.assignUVs(c, uvIds));
    // With no parent given, the host makes a transform for the new mesh and returns that
    // transform. The name therefore belongs to the transform, which is why the tests go through
    // `shapeOf` to reach the mesh.
    MFnDependencyNode(made).setName(name.c_str());
  }
  // Takes the name of a transform and steps down to its shape. The transform should hold a single
  // shape, since the step down has no way to choose between several.
  static MDagPath shapeOf(const std::string& transform) {
    MDagPath path = pathOf(transform);
    path.extendToShape();
    return path;
  }
  // The one request an object emits.
  static RibRequest emitted(const RibObj& object) {
    // The count is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value. If nothing was recorded, a default request comes back instead of the front of an
    // empty vector, and the caller's own checks on name and arguments then fail.
    const std::vector<RibRequest> calls = recordCalls([&] { object.emit(); });
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? RibRequest() : calls.front();
  }
};

// Follows one face through the reversal by hand. The corners go out as c, b, a, and t is sent as 1
// - v, so c's UV (0.25, 0.25) becomes (0.25, 0.75), b's (1, 0) becomes (1, 1) and a's (0, 0)
// becomes (0, 1).
TEST_F(RibObjects, ATriangleIsEmittedFromItsLastVertexWithStAndNormalsAlike) {
  // Triangle (a, b, c) with the UVs (0, 0), (1, 0), (0.25, 0.25).
  makeMesh("tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3}, {0, 1, 2}, {0, 1, 0.25f}, {0, 0, 0.25f});
  const RibObj object(MObject::kNullObj, shapeOf("tri"));
  EXPECT_EQ(object.kind, throng::kRibMesh);
  const RibRequest r = emitted(object);
  EXPECT_EQ(r.name, "PointsGeneralPolygons");
  ASSERT_EQ(r.args.size(), 3u);
  EXPECT_EQ(r.args[0].ints, (std::vector<int>{1}));
  EXPECT_EQ(r.args[1].ints, (std::vector<int>{3}));
  EXPECT_EQ(r.args[2].ints, (std::vector<int>{2, 1, 0}));
  // The points keep the host's order because the ids index into them. Only the id list is
  // reversed; reversing the points as well would undo the change of winding.
  EXPECT_EQ(ribParamFloats(r, "P"), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(ribParamFloats(r, "st"), (std::vector<float>{0.25f, 0.75f, 1, 1, 0, 1}));
  // The normals still point along +z as in the host, although the face now runs the other way
  // round. Only their order follows the corners, which a flat triangle cannot show; the sphere
  // test below covers that.
  EXPECT_EQ(ribParamFloats(r, "N"), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(r.param("motion_vector"), nullptr);
  std::vector<std::string> tokens;
  for (const rihost::RibParam& p : r.params) tokens.push_back(p.token);
  // Pins the order of the parameters as well as their declarations. N and st are facevarying, one
  // value per face corner, while P has one value per vertex.
  EXPECT_EQ(tokens, (std::vector<std::string>{"vertex point P", "facevarying normal N", "facevarying float[2] st"}));
}

// Takes the expected values from the host mesh corner by corner, walking each face from its last
// corner to its first, the order in which the exporter should have written them.
TEST_F(RibObjects, NormalsAndStOfASmoothMeshFollowTheReversedFaces) {
  // A sphere has triangles at its poles and quads between them, so the faces differ in size and a
  // wrong running offset into the id list would show.
  mel("polySphere -n ball -sx 6 -sy 4;");
  const MDagPath shape = shapeOf("ball");
  const RibObj object(MObject::kNullObj, shape);
  const RibRequest r = emitted(object);
  ASSERT_EQ(r.args.size(), 3u);
  const std::vector<int>& counts = r.args[1].ints;
  const std::vector<int>& ids = r.args[2].ints;
  const std::vector<float>& normals = ribParamFloats(r, "N");
  const std::vector<float>& st = ribParamFloats(r, "st");
  MFnMesh fn(shape);
  MFloatArray us, vs;
  fn.getUVs(us, vs);
  ASSERT_EQ(counts.size(), static_cast<size_t>(fn.numPolygons()));
  // Counts the corners over all faces. It indexes `ids` directly, `normals` in steps of three and
  // `st` in steps of two, so it must advance once per corner and never restart at a new face.
  size_t k = 0;
  for (int f = 0; f < fn.numPolygons(); ++f) {
    MIntArray hostIds;
    fn.getPolygonVertices(f, hostIds);
    ASSERT_EQ(counts[static_cast<size_t>(f)], static_cast<int>(hostIds.length()));
    for (int local = static_cast<int>(hostIds.length()) - 1; local >= 0; --local, ++k) {
      ASSERT_EQ(ids[k], hostIds[static_cast<unsigned>(local)]);
      MVector n;
      // The normal is asked for by the mesh-wide vertex id, whereas the UV lookup below wants the
      // corner's position within the face. Mixing up the two would read another corner's value.
      fn.getFaceVertexNormal(f, ids[k], n);
      EXPECT_NEAR(normals[3 * k], n.x, 1e-6);
      EXPECT_NEAR(normals[3 * k + 1], n.y, 1e-6);
      EXPECT_NEAR(normals[3 * k + 2], n.z, 1e-6);
      int uv = -1;
      fn.getPolygonUVid(f, local, uv);
      EXPECT_FLOAT_EQ(st[2 * k], us[static_cast<unsigned>(uv)]);
      // The host's v grows upwards and the exported t downwards, hence 1 - v: a corner with v =
      // 0.25 has to arrive as 0.75.
      EXPECT_FLOAT_EQ(st[2 * k + 1], 1.0f - vs[static_cast<unsigned>(uv)]);
    }
  }
  // The loop only shows that the corners it visited are right. This makes sure that the exporter
  // wrote no further ids after the last face.
  EXPECT_EQ(k, ids.size());
}

TEST_F(RibObjects, TheTransformsSwitchesChooseTheMeshForm) {
  struct Case {
    const char* switches;  // attributes added to the transform, with their values
    const char* request;
    std::vector<int> intargs;
  };
  // The first row has none of the switches and must behave as if they were off. The last row shows
  // that `asHiSubd` and `interpolateBoundary` have no effect while `asSubd` is 0.
  const Case cases[] = {
      {"", "PointsGeneralPolygons", {}},
      {"asSubd 1 asHiSubd 1 interpolateBoundary 0", "HierarchicalSubdivisionMesh", {1, 1}},
      {"asSubd 1 asHiSubd 0 interpolateBoundary 1", "SubdivisionMesh", {1}},
      {"asSubd 1 asHiSubd 0 interpolateBoundary 0", "SubdivisionMesh", {0}},
      {"asSubd 0 asHiSubd 1 interpolateBoundary 1", "PointsGeneralPolygons", {}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty scene, because they all name their cube "box" and the
    // attributes added for one case would otherwise still be there in the next.
    mhost::Scene::current().newScene();
    mel("polyCube -n box;");
    std::istringstream words(c.switches);
    std::string attribute;
    int value = 0;
    // Reads name and value in pairs until the text runs out. The empty string of the first case
    // gives no pair, so that cube gets no extra attribute.
    while (words >> attribute >> value) {
      // The attributes go on "box", the transform, while the object is built from the shape below
      // it, so the exporter has to look upwards for them.
      mel("addAttr -ln " + attribute + " -at bool box; setAttr box." + attribute + " " + std::to_string(value) + ";");
    }
    const RibRequest r = emitted(RibObj(MObject::kNullObj, shapeOf("box")));
    EXPECT_EQ(r.name, c.request) << c.switches;
    if (r.name == "PointsGeneralPolygons") {
      EXPECT_NE(r.param("N"), nullptr) << c.switches;
      continue;
    }
    EXPECT_EQ(r.param("N"), nullptr) << "subdivision meshes carry no normals";
    ASSERT_GE(r.args.size(), 6u);
    EXPECT_EQ(r.args[0].strings, (std::vector<std::string>{"catmull-clark"}));
    EXPECT_EQ(r.args[5].ints, c.intargs) << c.switches;
    if (r.name == "HierarchicalSubdivisionMesh") {
      EXPECT_EQ(r.args[3].strings,
                (std::vector<std::string>{"creasemethod", "facevaryingpropagatecorners", "interpolateboundary"}));
      // Three numbers for each tag: how many integers, floats and strings it takes. Read in
      // threes, that is one string for "creasemethod" and one integer for each of the other two,
      // which matches the two integers and the single string "chaikin".
      EXPECT_EQ(r.args[4].ints, (std::vector<int>{0, 0, 1, 1, 0, 0, 1, 0, 0}));
      EXPECT_EQ(r.args[7].strings, (std::vector<std::string>{"chaikin"}));
    } else {
      EXPECT_EQ(r.args[3].strings, (std::vector<std::string>{"interpolateboundary"}));
      // The plain subdivision form has two numbers for each tag, integers and floats, with no
      // count of strings. The single tag here takes one integer and no float.
      EXPECT_EQ(r.args[4].ints, (std::vector<int>{1, 0}));
    }
  }
}

TEST_F(RibObjects, MotionVectorsOnlyForANextSampleOfAsManyPoints) {
  makeMesh("tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3}, {0, 1, 2}, {0, 1, 0}, {0, 0, 1});
  RibObj object(MObject::kNullObj, shapeOf("tri"));
  MFloatPointArray copied;
  object.copyPoints(&copied);
  // The copy is made from the object's own points, in the mesh's order and with w = 1.
  ASSERT_EQ(copied.length(), 3u);
  EXPECT_EQ(copied[1], MFloatPoint(1, 0, 0, 1));

  MFloatPointArray next;
  for (const MFloatPoint& p : {MFloatPoint(0, 0, 1), MFloatPoint(1, 0, 2), MFloatPoint(0, 1, 3)}) next.append(p);
  object.setNextSamplePoints(next);
  // Each vector is the next point minus the current one. The second point goes from (1, 0, 0) to
  // (1, 0, 2), which gives (0, 0, 2).
  EXPECT_EQ(ribParamFloats(emitted(object), "motion_vector"), (std::vector<float>{0, 0, 1, 0, 0, 2, 0, 0, 3}));
  EXPECT_EQ(emitted(object).param("motion_vector")->token, "varying vector motion_vector");
  // A next sample of another point count gives no motion rather than reading past either array.
  next.append(MFloatPoint(5, 5, 5));
  // Four points now stand against the mesh's three. The vectors from the earlier, fitting sample
  // must not be left behind either, so the parameter has to vanish altogether.
  object.setNextSamplePoints(next);
  EXPECT_EQ(emitted(object).param("motion_vector"), nullptr);
}

// The limit lies between the two offsets tried, 0.00005 and 0.0002. Only the second point's y
// differs, so a single point beyond the limit is enough to make two samples differ.
TEST_F(RibObjects, MeshSamplesMatchWithinATenThousandthAndProceduralsNever) {
  auto tri = [&](const std::string& name, float offset) {
    makeMesh(name, {{0, 0, 0}, {1, offset, 0}, {0, 1, 0}}, {3}, {0, 1, 2}, {0, 1, 0}, {0, 0, 1});
    return std::make_unique<RibObj>(MObject::kNullObj, shapeOf(name));
  };
  const auto base = tri("base", 0.0f), near = tri("near", 0.00005f), far = tri("far", 0.0002f);
  EXPECT_TRUE(base->data->matchesSample(*near->data));
  EXPECT_FALSE(base->data->matchesSample(*far->data));
  makeMesh("quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {4}, {0, 1, 2, 3}, {0, 1, 1, 0}, {0, 0, 1, 1});
  // The temporary object lives until the end of the whole expression, so the reference to its data
  // stays valid during the comparison. The quad has four points against three and cannot match.
  EXPECT_FALSE(base->data->matchesSample(*RibObj(MObject::kNullObj, shapeOf("quad")).data));

  throng::RibProceduralArgs args;
  args.procedural = true;
  const RibObj procedural(named("base"), shapeOf("base"), args);
  // Compared with itself, a procedural still reports no match. Entries with two samples rely on
  // this to treat an agent's geometry as moving.
  EXPECT_FALSE(procedural.data->matchesSample(*procedural.data));
}

// Two spans of degree 3 give 2 + 3 = 5 CVs in U, and the single span in V gives 4. The host's U is
// sent as RenderMan's v, so the 4 comes first and the 5 after it.
TEST_F(RibObjects, ASurfaceSwapsItsDirectionsAndExtendsItsKnots) {
  mel("nurbsPlane -n sheet -w 2 -d 3 -u 2;");  // 5 CVs in U, 4 in V
  const MDagPath shape = shapeOf("sheet");
  const RibObj object(MObject::kNullObj, shape);
  EXPECT_EQ(object.kind, throng::kRibSurface);
  const RibRequest r = emitted(object);
  EXPECT_EQ(r.name, "NuPatch");
  ASSERT_EQ(r.args.size(), 10u);
  EXPECT_EQ(r.args[0].ints, (std::vector<int>{4}));  // RenderMan u: the host's V
  EXPECT_EQ(r.args[1].ints, (std::vector<int>{4}));
  EXPECT_EQ(r.args[2].floats, (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(r.args[5].ints, (std::vector<int>{5}));  // RenderMan v: the host's U
  // The host keeps one knot fewer at each end than RenderMan wants. For 5 CVs of order 4 it stores
  // 7 knots, 0 0 0 1 2 2 2, and repeating the first and the last gives the 9 that RenderMan needs.
  EXPECT_EQ(r.args[7].floats, (std::vector<float>{0, 0, 0, 0, 1, 2, 2, 2, 2}));
  EXPECT_EQ(r.args[9].floats, (std::vector<float>{2}));
  MFnNurbsSurface fn(shape);
  const std::vector<float>& pw = ribParamFloats(r, "Pw");
  // Four floats (x, y, z, w) for each of the 5 x 4 = 20 CVs. RenderMan's u runs fastest, so host
  // CV (3, 2) is number 3 * 4 + 2 = 14 and starts at float 56.
  ASSERT_EQ(pw.size(), 4u * 20u);
  MPoint cv;
  fn.getCV(3, 2, cv);  // host (u 3, v 2): RenderMan row 3, column 2
  EXPECT_FLOAT_EQ(pw[4 * (3 * 4 + 2)], static_cast<float>(cv.x));
  EXPECT_FLOAT_EQ(pw[4 * (3 * 4 + 2) + 2], static_cast<float>(cv.z));
  EXPECT_FLOAT_EQ(pw[4 * (3 * 4 + 2) + 3], 1.0f);
}

TEST_F(RibObjects, SurfaceSamplesMatchOnTheirKnotsAndCVs) {
  mel("nurbsPlane -n sheet -w 2 -d 3; nurbsPlane -n same -w 2 -d 3; nurbsPlane -n moved -w 2 -d 3;"
      "nurbsPlane -n finer -w 2 -d 3 -u 2;");
  // `setCV` takes an absolute position, not an offset, and only this one CV changes. Knots and CV
  // count stay those of "sheet", so the difference has to be found in the CVs.
  MFnNurbsSurface(shapeOf("moved")).setCV(1, 1, MPoint(0, 0.001, 0));
  const RibObj sheet(MObject::kNullObj, shapeOf("sheet"));
  EXPECT_TRUE(sheet.data->matchesSample(*RibObj(MObject::kNullObj, shapeOf("same")).data));
  EXPECT_FALSE(sheet.data->matchesSample(*RibObj(MObject::kNullObj, shapeOf("moved")).data));
  // The second span in U adds a CV and a knot, so the two surfaces already differ in size. The
  // mesh below goes further: data of another kind must be reported as different rather than
  // compared.
  EXPECT_FALSE(sheet.data->matchesSample(*RibObj(MObject::kNullObj, shapeOf("finer")).data));
  mel("polyCube -n box;");
  EXPECT_FALSE(sheet.data->matchesSample(*RibObj(MObject::kNullObj, shapeOf("box")).data));
}

TEST_F(RibObjects, ATrimmedSurfaceSendsItsTrimCurvesFirst) {
  mel("nurbsPlane -n sheet -w 2 -d 3;");
  mhost::Node* shape = mhost::surfaceShapeOf(mhost::nodeOf(named("sheet")));
  ASSERT_NE(shape, nullptr);
  // `g` is a copy of the shape's geometry. The trims change only this copy until
  // `setSurfaceGeometry` writes it back to the node.
  mhost::SurfaceGeometry g = mhost::surfaceOutput(shape)->geometry();
  std::string why;
  ASSERT_TRUE(g.setTrims(mhost::holeTrims(g, {{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.5}}}), &why)) << why;
  ASSERT_TRUE(mhost::setSurfaceGeometry(shape, g));

  const std::vector<RibRequest> calls = recordCalls([] { RibObj(MObject::kNullObj, shapeOf("sheet")).emit(); });
  // The order matters because RenderMan applies a trim to the NuPatch that follows it; sent the
  // other way round, the sheet would come out whole.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "TrimCurve");
  EXPECT_EQ(calls[1].name, "NuPatch");
  // One region: the outer boundary of four edges, the hole of one curve.
  const RibRequest& trim = calls[0];
  // The number of curves in each loop: 4 for the boundary and 1 for the hole. That makes five
  // curves in all, so the hole is the last one, at index 4.
  EXPECT_EQ(trim.args[0].ints, (std::vector<int>{4, 1}));
  const std::vector<int>& cvCounts = trim.args[5].ints;
  ASSERT_EQ(cvCounts.size(), 5u);
  // The hole has three corners but four CVs, because the first point is repeated to close the
  // loop.
  EXPECT_EQ(cvCounts[4], 4);
  // The hole's CVs: u = host y, v = host x (weights 1).
  const std::vector<float>& u = trim.args[6].floats;
  const std::vector<float>& v = trim.args[7].floats;
  // The hole is the last curve, so its CVs are the last four entries. Its host points (0.25,
  // 0.25), (0.75, 0.25), (0.75, 0.5) and back to the first then appear with x and y exchanged,
  // just as the surface exchanges its directions.
  const size_t hole = u.size() - 4;
  EXPECT_EQ(std::vector<float>(u.begin() + long(hole), u.end()), (std::vector<float>{0.25f, 0.25f, 0.5f, 0.25f}));
  EXPECT_EQ(std::vector<float>(v.begin() + long(hole), v.end()), (std::vector<float>{0.25f, 0.75f, 0.75f, 0.25f}));
}

// A bare node has no CVs at all. The constructor itself must refuse it, and it throws an
// `MString`, so a handler for `std::exception` would not catch this.
TEST_F(RibObjects, ASurfaceWithoutTwoCVRowsThrowsItsName) {
  mel("createNode nurbsSurface -n emptySheet;");
  try {
    RibObj(MObject::kNullObj, pathOf("emptySheet"));
    ADD_FAILURE() << "no exception";
  } catch (const MString& text) {
    EXPECT_EQ(std::string(text.asChar()), "Ill-defined nurbs object: emptySheet");
  }
}

TEST_F(RibObjects, OtherNodesGiveNoData) {
  mel("group -em -n nothing;");
  // An empty group has no shape, so the transform's own path is used. The object can still be
  // built and emitted; it just sends nothing.
  const RibObj object(MObject::kNullObj, pathOf("nothing"));
  EXPECT_EQ(object.kind, throng::kRibNone);
  EXPECT_TRUE(recordCalls([&] { object.emit(); }).empty());
}

// Builds an agent from two different shapes, so that a test can tell where a value came from: a
// bound taken from the triangle would run from 0 to 1 instead of over the box.
class AgentProcedurals : public RibObjects {
 protected:
  void SetUp() override {
    RibObjects::SetUp();
    // The "agent": a 2 x 4 x 6 box around the origin; its render mesh a triangle.
    mel("polyCube -n agent -w 2 -h 4 -d 6;");
    makeMesh("body", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {3}, {0, 1, 2}, {0, 1, 0}, {0, 0, 1});
    turned.setTranslation(MVector(10, 0, 0), MSpace::kTransform);
    // An eighth of a turn about y, chosen because it makes the turned box's extent in x and z
    // differ most clearly from that of the box at rest.
    turned.rotateTo(MEulerRotation(0, M_PI / 4, 0));
  }
  // Describes one sample of the agent. The owner is the box, the path is the render mesh, and the
  // same matrix serves as sample matrix and as owner's world matrix, so `world` alone decides
  // where the agent stands.
  throng::GeometrySample sample(const std::string& pose, const MMatrix& world, bool blur) {
    throng::GeometrySample s;
    s.owner = shapeOf("agent").node();
    s.path = shapeOf("body");
    s.isAgent = true;
    s.agentId = 7;
    s.compareSamples = blur;
    s.sampleMatrix = world;
    s.ownerWorldMatrix = world;
    s.procedural = true;
    s.agentType = 3;
    s.geometryIndex = 0;
    s.programPath = "/opt/throng/bin/HrdRunProgram";
    s.assetsFolder = "/out/ProcPrimAssets/";
    s.pose = pose.c_str();
    s.shutterOpen = 0.0f;
    s.shutterClose = 0.5f;
    return s;
  }
  // The bound [xmin xmax ymin ymax zmin zmax] of an emitted procedural.
  static std::vector<float> boundOf(const RibRequest& r) { return r.args.size() > 2 ? r.args[2].floats : std::vector<float>(); }
  static bool inside(const std::vector<float>& b, const MPoint& p) {
    // The bound is stored in floats and the corners are computed in doubles, so a corner lying
    // exactly on a face may land slightly outside it.
    const double eps = 1e-4;
    return p.x >= b[0] - eps && p.x <= b[1] + eps && p.y >= b[2] - eps && p.y <= b[3] + eps && p.z >= b[4] - eps &&
           p.z <= b[5] + eps;
  }
  MTransformationMatrix turned;
};

TEST_F(AgentProcedurals, AnAgentMeshBecomesARequestOfItsPoseWithinItsBox) {
  throng::RibGeometryEntry entry;
  throng::addGeometrySample(&entry, sample("P ", MMatrix(), false));
  EXPECT_FALSE(entry.sample1);
  EXPECT_FALSE(entry.transformMoves);
  EXPECT_FALSE(entry.geometryMoves);
  const RibRequest r = emitted(*entry.sample0);
  EXPECT_EQ(r.name, "Procedural");
  EXPECT_EQ(r.args[0].strings, (std::vector<std::string>{"RunProgram"}));
  // After the folder come the agent type 3, the geometry index 0 and the sample number 0, then the
  // shutter times to three decimals and the pose. The pose's trailing space is part of the string.
  EXPECT_EQ(r.args[1].strings, (std::vector<std::string>{"/opt/throng/bin/HrdRunProgram",
                                                         "ThrongSession: /out/ProcPrimAssets/ 3 0 0 0.000 0.500 P "}));
  // Half of the box's 2 x 4 x 6 on either side of the origin, which shows that the bound comes
  // from the owner's shape.
  EXPECT_EQ(boundOf(r), (std::vector<float>{-1, 1, -2, 2, -3, 3}));
}

TEST_F(AgentProcedurals, ARibFileCarriesTheRequestAsItWasBuilt) {
  throng::GeometrySample s = sample("1.00000 * ", MMatrix(), false);
  // Quotes and backslashes have a meaning inside a RIB string, so the writer must escape them and
  // the reader undo it. Comparing with the unescaped text checks both directions at once.
  s.assetsFolder = "/out/with \"quotes\" and \\ back/ProcPrimAssets/";
  throng::RibGeometryEntry entry;
  throng::addGeometrySample(&entry, s);
  const std::string file = throngtest::freshTempPath("", "procedural.rib");
  RiBegin(const_cast<RtToken>(file.c_str()));
  entry.sample0->emit();
  // Closes the file before it is read back; until then part of the output may still be in a
  // buffer.
  RiEnd();
  rihost::RiRecorder read;
  rihost::RibReader reader(read);
  ASSERT_TRUE(reader.parseFile(file)) << throngtest::readFile(file);
  ASSERT_EQ(read.calls().size(), 1u);
  EXPECT_EQ(read.calls()[0].args[1].strings[1],
            "ThrongSession: /out/with \"quotes\" and \\ back/ProcPrimAssets/ 3 0 0 0.000 0.500 1.00000 * ");
  std::remove(file.c_str());
}

TEST_F(AgentProcedurals, TheProgramPathChoosesTheKind) {
  // The second and third paths end in the same file name yet get different kinds, so the folder
  // counts too: the choice looks at the whole path, not only at its last part.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/throng/bin/HrdRunProgram", "RunProgram"},
      {"/opt/throng/bin/HrdRManDSO", "DynamicLoad"},
      {"/opt/HrdRunners/HrdRManDSO", "RunProgram"},
  };
  for (const auto& [path, kind] : cases) {
    throng::GeometrySample s = sample("* ", MMatrix(), false);
    s.programPath = path;
    throng::RibGeometryEntry entry;
    throng::addGeometrySample(&entry, s);
    EXPECT_EQ(emitted(*entry.sample0).args[0].strings, (std::vector<std::string>{kind})) << path;
  }
}

TEST_F(AgentProcedurals, ATurnedAgentsCornersLieInsideItsBound) {
  const MMatrix world = turned.asMatrix();
  throng::RibGeometryEntry entry;
  throng::addGeometrySample(&entry, sample("P ", world, false));
  const std::vector<float> b = boundOf(emitted(*entry.sample0));
  ASSERT_EQ(b.size(), 6u);
  for (double x : {-1.0, 1.0})
    for (double y : {-2.0, 2.0})
      for (double z : {-3.0, 3.0}) EXPECT_TRUE(inside(b, MPoint(x, y, z) * world)) << x << " " << y << " " << z;
  // The box of the turned box, not of its two turned corners.
  const double half = (1.0 + 3.0) / std::sqrt(2.0);
  EXPECT_NEAR(b[0], 10 - half, 1e-4);
  EXPECT_NEAR(b[5], half, 1e-4);
}

TEST_F(AgentProcedurals, UnderDeformationBlurSampleOneCarriesBothPosesAndBounds) {
  throng::RibGeometryEntry entry;
  throng::addGeometrySample(&entry, sample("P0 ", MMatrix(), true));
  const MMatrix world = turned.asMatrix();
  // The second call on the same entry fills sample 1. The order of the calls is the order of the
  // poses in the request, so sample 0 must be added first.
  throng::addGeometrySample(&entry, sample("P1 ", world, true));
  EXPECT_FALSE(entry.transformMoves) << "the render mesh's own path did not move";
  EXPECT_TRUE(entry.geometryMoves) << "a procedural never matches";
  EXPECT_EQ(entry.sampleMatrices.length(), 2u);
  const RibRequest first = emitted(*entry.sample0);
  EXPECT_EQ(first.args[1].strings[1], "ThrongSession: /out/ProcPrimAssets/ 3 0 0 0.000 0.500 P0 ");
  const RibRequest second = emitted(*entry.sample1);
  // The sample number is now 1 and both poses follow, the earlier one first, while sample 0's
  // request above still holds only its own.
  EXPECT_EQ(second.args[1].strings[1], "ThrongSession: /out/ProcPrimAssets/ 3 0 1 0.000 0.500 P0 P1 ");
  // Sample 1's bound holds sample 0's box although the agent moved away.
  const std::vector<float> b = boundOf(second);
  for (const MMatrix& m : {MMatrix(), world})
    for (double x : {-1.0, 1.0})
      for (double z : {-3.0, 3.0}) EXPECT_TRUE(inside(b, MPoint(x, 2, z) * m));
}

TEST_F(AgentProcedurals, SceneGeometryEntriesCompareTheirSamples) {
  mel("polyCube -n crate;");
  throng::GeometrySample s;
  s.path = shapeOf("crate");
  s.compareSamples = true;
  throng::RibGeometryEntry entry;
  throng::addGeometrySample(&entry, s);
  // Adding the same description twice without touching the scene must set neither flag.
  throng::addGeometrySample(&entry, s);
  EXPECT_FALSE(entry.transformMoves);
  EXPECT_FALSE(entry.geometryMoves);
  // Shifts one corner of the cube by 0.001, ten times the mesh tolerance, while the setAttr below
  // moves the transform. The description `s` is not changed, so both moves must be read from the
  // scene when the sample is added.
  MFnMesh(s.path).setPoint(0, MPoint(-0.5, -0.499, 0.5));
  mel("setAttr crate.ty 1;");
  throng::addGeometrySample(&entry, s);  // a third call replaces sample 1
  EXPECT_TRUE(entry.transformMoves);
  EXPECT_TRUE(entry.geometryMoves);
  EXPECT_EQ(entry.sample0->kind, throng::kRibMesh);
}

}  // namespace
