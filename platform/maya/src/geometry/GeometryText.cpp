// Mesh and curve data in scene files: the setAttr arguments the writer puts out and reads back.
//   setAttr "s.inMesh" -type "mesh" <points> x y z ... <faces> <count>... <id>... <uvs> u v ...
//       <uv ids> <id>... <smooth 0|1>;
//   setAttr "s.create" -type "nurbsCurve" <degree> <spans> <form 0 open|1 closed|2 periodic>
//       <rational no|yes> 3 <knots> <knot>... <cvs> x y z [w] ...;

#include <maya/MFnData.h>
#include <mayahost/Geometry.h>
#include <mayahost/SceneFile.h>

#include "SceneWords.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace mhost {

namespace {


void put(std::string* out, double v) {
  *out += " " + formatDouble(v);
}

void put(std::string* out, int v) {
  *out += " " + std::to_string(v);
}

bool writeMesh(const Data& data, std::string* out) {
  const MeshGeometry& g = static_cast<const MeshData&>(data).geometry();
  *out = "-type \"mesh\"";
  put(out, g.numVertices());
  for (const MPoint& p : g.points()) {
    for (double v : {p.x, p.y, p.z}) put(out, v);
  }
  put(out, g.numFaces());
  for (int c : g.faceCounts()) put(out, c);
  for (int id : g.faceConnects()) put(out, id);
  put(out, static_cast<int>(g.us.size()));
  for (size_t i = 0; i < g.us.size(); ++i) {
    put(out, static_cast<double>(g.us[i]));
    put(out, static_cast<double>(g.vs[i]));
  }
  put(out, static_cast<int>(g.uvIds.size()));
  for (int id : g.uvIds) put(out, id);
  put(out, g.smoothNormals() ? 1 : 0);
  return true;
}

bool writeCurve(const Data& data, std::string* out) {
  const CurveGeometry& c = static_cast<const CurveData&>(data).geometry();
  if (c.empty()) return false;
  bool rational = c.isRational();
  *out = "-type \"nurbsCurve\"";
  put(out, c.degree());
  put(out, c.numSpans());
  put(out, c.form() - 1);
  *out += rational ? " yes 3" : " no 3";
  put(out, static_cast<int>(c.knots().size()));
  for (double k : c.knots()) put(out, k);
  put(out, c.numCVs());
  for (const MPoint& p : c.cvs()) {
    for (double v : {p.x, p.y, p.z}) put(out, v);
    if (rational) put(out, p.w);
  }
  return true;
}

const bool registeredGeometryText = [] {
  addSceneDataWriter(MFnData::kMesh, writeMesh);
  addSceneDataWriter(MFnData::kNurbsCurve, writeCurve);
  return true;
}();

}  // namespace

DataPtr meshDataFromWords(const std::vector<std::string>& words, std::string* error) {
  SceneWords in(words);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return nullptr;
  };
  int nv = 0, nf = 0, nuv = 0, nids = 0, smooth = 1;
  if (!in.count(&nv, kSceneWordsLimit)) return fail("bad point count");
  std::vector<MPoint> points(static_cast<size_t>(nv));
  for (MPoint& p : points) {
    if (!in.number(&p.x) || !in.number(&p.y) || !in.number(&p.z)) return fail("bad point");
  }
  if (!in.count(&nf, kSceneWordsLimit)) return fail("bad face count");
  std::vector<int> counts(static_cast<size_t>(nf));
  long total = 0;
  for (int& c : counts) {
    if (!in.count(&c, kSceneWordsLimit)) return fail("bad face size");
    total += c;
  }
  if (total > kSceneWordsLimit) return fail("too many face-vertices");
  std::vector<int> connects(static_cast<size_t>(total));
  for (int& id : connects) {
    if (!in.count(&id, kSceneWordsLimit)) return fail("bad vertex id");
  }
  if (!in.count(&nuv, kSceneWordsLimit)) return fail("bad UV count");
  std::vector<float> u(static_cast<size_t>(nuv)), v(static_cast<size_t>(nuv));
  for (int i = 0; i < nuv; ++i) {
    double a = 0, b = 0;
    if (!in.number(&a) || !in.number(&b)) return fail("bad UV");
    u[static_cast<size_t>(i)] = static_cast<float>(a);
    v[static_cast<size_t>(i)] = static_cast<float>(b);
  }
  if (!in.count(&nids, kSceneWordsLimit)) return fail("bad UV id count");
  std::vector<int> ids(static_cast<size_t>(nids));
  for (int& id : ids) {
    double d = 0;
    if (!in.number(&d) || d < -1 || d != std::floor(d)) return fail("bad UV id");
    id = static_cast<int>(d);
  }
  if (!in.count(&smooth, 1) || !in.done()) return fail("bad end of mesh data");
  auto geometry = std::make_shared<MeshGeometry>();
  std::string why;
  if (!geometry->setTopology(points, counts, connects, &why) || !geometry->setUVs(u, v, ids, &why))
    return fail(why);
  geometry->setSmoothNormals(smooth != 0);
  return std::make_shared<MeshData>(geometry);
}

DataPtr curveDataFromWords(const std::vector<std::string>& words, std::string* error) {
  SceneWords in(words);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return nullptr;
  };
  int degree = 0, spans = 0, form = 0, dimension = 0, nk = 0, ncv = 0;
  std::string rational;
  if (!in.count(&degree, 100) || !in.count(&spans, kSceneWordsLimit) || !in.count(&form, 2) || !in.word(&rational) ||
      (rational != "no" && rational != "yes") || !in.count(&dimension, 3) || dimension != 3)
    return fail("bad curve header");
  if (!in.count(&nk, kSceneWordsLimit)) return fail("bad knot count");
  std::vector<double> knots(static_cast<size_t>(nk));
  for (double& k : knots) {
    if (!in.number(&k)) return fail("bad knot");
  }
  if (!in.count(&ncv, kSceneWordsLimit) || ncv - degree != spans) return fail("bad CV count");
  std::vector<MPoint> cvs(static_cast<size_t>(ncv));
  for (MPoint& p : cvs) {
    if (!in.number(&p.x) || !in.number(&p.y) || !in.number(&p.z)) return fail("bad CV");
    if (rational == "yes" && !in.number(&p.w)) return fail("bad CV weight");
  }
  if (!in.done()) return fail("bad end of curve data");
  auto geometry = std::make_shared<CurveGeometry>();
  std::string why;
  if (!geometry->set(cvs, knots, degree, form + 1, &why)) return fail(why);
  return std::make_shared<CurveData>(geometry);
}

}  // namespace mhost
