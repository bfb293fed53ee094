// The "nurbsSurface" shape type (create, local, worldSpace), the helpers that make surfaces, and
// surface data in scene files:
//   setAttr "s.create" -type "nurbsSurface" <degreeU> <degreeV> <formU> <formV> <rational no|yes>
//       <knots in U> <knot>... <knots in V> <knot>... <cvs> x y z [w] ...
//       [trimmed <regions> (<boundaries> (<kind> <edges> (<curves> (curve words)...)...)...)...];
// with forms 0 open, 1 closed, 2 periodic, CVs U-major, and each trim curve written as the words
// of -type "nurbsCurve" after its own count.

#include <maya/MDataBlock.h>
#include <maya/MFnData.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Access.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/NodeClass.h>
#include <mayahost/SceneFile.h>
#include <mayahost/Shading.h>
#include <mayahost/SurfaceGeometry.h>

#include <cmath>

#include "GeometryInternal.h"
#include "NurbsShapes.h"
#include "SceneWords.h"

namespace mhost {

namespace {

// The type setup fills these handles once, through surfaceTypeAttributes. Compute, bounds,
// surfaceOutput and setSurfaceGeometry all read them, so none of these works before the type is
// defined.
NurbsShapePlugs attrs;

// Gives null both for missing data and for data of another type, so the cast is reached only when
// the type tag matches and callers need a single null test.
SurfaceData* asSurface(const DataPtr& data) {
  return data && data->dataType() == MFnData::kNurbsSurface ? static_cast<SurfaceData*>(data.get()) : nullptr;
}

class SurfaceShape : public MPxNode {
 public:
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    return computeNurbsShape<SurfaceData, SurfaceGeometry>(plug, block, attrs, MFnData::kNurbsSurface);
  }
};

void surfaceTypeAttributes(NodeClass& cls) {
  attrs = addNurbsShapePlugs(cls, MFnData::kNurbsSurface);
}

// False means that the shape is no surface. A surface without data still returns true, with a
// default box, so the result says who answers and not whether there is anything to show.
bool surfaceBounds(Node& shape, MBoundingBox* box) {
  if (!shape.hasFn(MFn::kNurbsSurface)) return false;
  *box = MBoundingBox();
  if (SurfaceData* local = asSurface(readData(plugAt(&shape, attrs.local)))) {
    // The weight is dropped and x, y, z are used as they stand. The box covers the control points,
    // which can reach beyond the surface itself.
    for (const MPoint& p : local->geometry().cvs()) box->expand(MPoint(p.x, p.y, p.z));
  }
  return true;
}

// ---- scene file text ----

void put(std::string* out, double v) {
  *out += " " + formatDouble(v);
}

// The order and number of words written here must agree with curveWordCount, because the reader
// cuts the curve out of the stream by that count.
void putCurve(std::string* out, const CurveGeometry& c) {
  const bool rational = c.isRational();
  std::string words;
  put(&words, c.degree());
  put(&words, c.numSpans());
  // The geometry numbers its forms from 1 and the file from 0, so form 1 is written as 0.
  put(&words, c.form() - 1);
  words += rational ? " yes 3" : " no 3";
  put(&words, static_cast<double>(c.knots().size()));
  for (double k : c.knots()) put(&words, k);
  put(&words, c.numCVs());
  for (const MPoint& p : c.cvs()) {
    for (double v : {p.x, p.y, p.z}) put(&words, v);
    if (rational) put(&words, p.w);
  }
  *out += words;
}

// How many words one curve takes (for the reader's cut).
size_t curveWordCount(const CurveGeometry& c) {
  // Six words come first: degree, spans, form, rational, dimension and knot count. Then come the
  // knots, one word for the CV count, and 3 or 4 words for each CV. A plain cubic with 6 knots and
  // 4 CVs takes 6 + 6 + 1 + 12 = 25.
  return 6 + c.knots().size() + 1 + c.cvs().size() * (c.isRational() ? 4 : 3);
}

// An empty surface returns false before the output is touched; otherwise the text replaces what
// the string held. The unchecked cast relies on this writer being registered for kNurbsSurface
// data alone.
bool writeSurface(const Data& data, std::string* out) {
  const SurfaceGeometry& s = static_cast<const SurfaceData&>(data).geometry();
  if (s.empty()) return false;
  const bool rational = s.isRational();
  *out = "-type \"nurbsSurface\"";
  put(out, s.degreeU());
  put(out, s.degreeV());
  // Forms go out one lower than the geometry holds them, and surfaceDataFromWords adds the 1 back.
  put(out, s.formU() - 1);
  put(out, s.formV() - 1);
  *out += rational ? " yes" : " no";
  put(out, static_cast<double>(s.knotsU().size()));
  for (double k : s.knotsU()) put(out, k);
  put(out, static_cast<double>(s.knotsV().size()));
  for (double k : s.knotsV()) put(out, k);
  put(out, static_cast<double>(s.cvs().size()));
  for (const MPoint& p : s.cvs()) {
    for (double v : {p.x, p.y, p.z}) put(out, v);
    if (rational) put(out, p.w);
  }
  // An untrimmed surface simply ends after its CVs. The reader takes the end of the words at this
  // point to mean that there are no trims.
  if (!s.isTrimmed()) return true;
  *out += " trimmed";
  put(out, static_cast<double>(s.trims().size()));
  for (const auto& region : s.trims()) {
    put(out, static_cast<double>(region.size()));
    for (const auto& boundary : region) {
      put(out, boundary.kind);
      put(out, static_cast<double>(boundary.edges.size()));
      for (const auto& edge : boundary.edges) {
        put(out, static_cast<double>(edge.size()));
        for (const CurveGeometry& c : edge) {
          // The count goes ahead of the curve so that the reader can hand exactly those words to
          // the curve parser without knowing where a curve ends.
          put(out, static_cast<double>(curveWordCount(c)));
          putCurve(out, c);
        }
      }
    }
  }
  return true;
}

// The constant exists for its initializer, which runs with the other static objects. It adds the
// writer at once but leaves the type definition in a function for the module registry to run.
const bool registeredSurfaceNode = [] {
  registerBuiltinModule(30, [] {
    NodeClass* surface = defineBuiltinType(
        "nurbsSurface", MFn::kNurbsSurface, "shape", [] { return static_cast<MPxNode*>(new SurfaceShape); },
        surfaceTypeAttributes);
    if (surface) surface->isDag = true;
    addShapeBounds(surfaceBounds);
  });
  addSceneDataWriter(MFnData::kNurbsSurface, writeSurface);
  return true;
}();

}  // namespace

Node* surfaceShapeOf(Node* node) {
  return shapeOfKind(node, MFn::kNurbsSurface);
}

// Unlike asSurface, this returns shared ownership, so the caller's data stays alive even if the
// node later replaces its own. Null covers a missing or dead node, another type and absent data.
std::shared_ptr<SurfaceData> surfaceOutput(Node* shape) {
  if (!shape || !shape->isAlive() || !shape->hasFn(MFn::kNurbsSurface)) return nullptr;
  DataPtr d = readData(plugAt(shape, attrs.local));
  if (!d || d->dataType() != MFnData::kNurbsSurface) return nullptr;
  return std::static_pointer_cast<SurfaceData>(d);
}

// Writes the create plug, while surfaceOutput reads local. The geometry is copied into new data,
// so the caller may go on changing its own object without affecting the node.
MStatus setSurfaceGeometry(Node* shape, const SurfaceGeometry& geometry) {
  if (!shape || !shape->hasFn(MFn::kNurbsSurface)) return MS::kInvalidParameter;
  return Scene::current().setValue(
      plugAt(shape, attrs.create),
      DataPtr(std::make_shared<SurfaceData>(std::make_shared<SurfaceGeometry>(geometry))));
}

// Returns the transform, with the shape below it. The error text is set for empty geometry alone;
// the other failures return null and leave it as it was.
NodePtr makeSurface(const std::string& name, const SurfaceGeometry& geometry, std::string* error) {
  if (geometry.empty()) {
    if (error) *error = "the surface is empty";
    return nullptr;
  }
  NodeClass* transform = Registry::instance().findClass("transform");
  NodeClass* surface = Registry::instance().findClass("nurbsSurface");
  if (!transform || !surface) return nullptr;
  NodePtr top = createDagNode(transform, name.empty() ? "surface1" : name, nullptr);
  if (!top) return nullptr;
  // The shape is named after the name the transform holds once created, which need not be the one
  // requested.
  NodePtr shape = createDagNode(surface, shapeNameFor(top->name()), top.get());
  if (!shape) {
    // Without this a failed shape would leave a transform with nothing under it in the scene.
    Scene::current().deleteNode(top.get());
    return nullptr;
  }
  setSurfaceGeometry(shape.get(), geometry);
  return top;
}

NodePtr makeNurbsPlane(const std::string& name, const NurbsPlaneOptions& options) {
  NodePtr top = makeSurface(name.empty() ? "nurbsPlane1" : name, nurbsPlaneGeometry(options));
  joinInitialShadingGroup(top.get());
  return top;
}

// Reads back what writeSurface puts after the type name. A failure returns null with a reason, and
// the partly built geometry is dropped, so a caller gets a whole surface or none.
DataPtr surfaceDataFromWords(const std::vector<std::string>& words, std::string* error) {
  SceneWords in(words);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return nullptr;
  };
  int du = 0, dv = 0, fu = 0, fv = 0, nku = 0, nkv = 0, ncv = 0;
  std::string rational;
  // The tests stop at the first failure, and their order is the order of the words, so they cannot
  // be rearranged.
  if (!in.count(&du, 100) || !in.count(&dv, 100) || !in.count(&fu, 2) || !in.count(&fv, 2) ||
      !in.word(&rational) || (rational != "no" && rational != "yes"))
    return fail("bad surface header");
  std::vector<double> ku, kv;
  if (!in.count(&nku, kSceneWordsLimit)) return fail("bad knot count in U");
  ku.resize(static_cast<size_t>(nku));
  for (double& k : ku) {
    if (!in.number(&k)) return fail("bad knot");
  }
  if (!in.count(&nkv, kSceneWordsLimit)) return fail("bad knot count in V");
  kv.resize(static_cast<size_t>(nkv));
  for (double& k : kv) {
    if (!in.number(&k)) return fail("bad knot");
  }
  // With this knot convention the CV count is knots - degree + 1: degree 3 with 6 knots gives 4
  // CVs. Too few knots give a number below 1, which the next test refuses.
  const int nu = nku - du + 1, nv = nkv - dv + 1;
  // The CV count must equal the product of both directions, for example 16 for 4 by 4. The product
  // is taken in long, and the test precedes the allocation of the CVs.
  if (!in.count(&ncv, kSceneWordsLimit) || nu < 1 || nv < 1 ||
      static_cast<long>(ncv) != static_cast<long>(nu) * nv)
    return fail("bad CV count");
  std::vector<MPoint> cvs(static_cast<size_t>(ncv));
  for (MPoint& p : cvs) {
    if (!in.number(&p.x) || !in.number(&p.y) || !in.number(&p.z)) return fail("bad CV");
    // Without weights in the file, w keeps the 1 that a new MPoint starts with.
    if (rational == "yes" && !in.number(&p.w)) return fail("bad CV weight");
  }
  auto geometry = std::make_shared<SurfaceGeometry>();
  std::string why;
  if (!geometry->set(cvs, nu, nv, ku, kv, du, dv, fu + 1, fv + 1, &why)) return fail(why);
  if (in.done()) return std::make_shared<SurfaceData>(geometry);
  std::string marker;
  int nr = 0;
  if (!in.word(&marker) || marker != "trimmed" || !in.count(&nr, kSceneWordsLimit))
    return fail("bad trim data");
  std::vector<SurfaceGeometry::Region> regions(static_cast<size_t>(nr));
  for (auto& region : regions) {
    int nb = 0;
    if (!in.count(&nb, kSceneWordsLimit)) return fail("bad boundary count");
    region.resize(static_cast<size_t>(nb));
    for (auto& boundary : region) {
      int ne = 0;
      if (!in.count(&boundary.kind, 4) || !in.count(&ne, kSceneWordsLimit)) return fail("bad boundary");
      boundary.edges.resize(static_cast<size_t>(ne));
      for (auto& edge : boundary.edges) {
        int nc = 0;
        if (!in.count(&nc, kSceneWordsLimit)) return fail("bad edge");
        for (int c = 0; c < nc; ++c) {
          int nw = 0;
          std::vector<std::string> curveWords;
          // Taking the announced number of words moves the outer reader past the curve, whatever
          // the curve parser makes of them.
          if (!in.count(&nw, kSceneWordsLimit) || !in.take(static_cast<size_t>(nw), &curveWords))
            return fail("bad trim curve");
          DataPtr curve = curveDataFromWords(curveWords, &why);
          if (!curve) return fail("bad trim curve: " + why);
          edge.push_back(static_cast<CurveData&>(*curve).geometry());
        }
      }
    }
  }
  if (!in.done()) return fail("bad end of surface data");
  // Trims are set once all regions are read and no words are left over, so setTrims sees the
  // complete set.
  if (!geometry->setTrims(regions, &why)) return fail(why);
  return std::make_shared<SurfaceData>(geometry);
}

}  // namespace mhost
