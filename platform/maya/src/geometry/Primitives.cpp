// The polygon primitives (cube, plane, sphere) and their shapes.

#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/Shading.h>
#include <mayahost/Scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

namespace mhost {

namespace {

// One unit cube in the host's vertex and face order, with its UV cross.
MeshGeometry unitCube(double w, double h, double d) {
  // Half sizes, so that the cube is centred on the origin.
  const double x = w / 2, y = h / 2, z = d / 2;
  std::vector<MPoint> points = {{-x, -y, z}, {x, -y, z}, {-x, y, z},   {x, y, z},
                                {-x, y, -z}, {x, y, -z}, {-x, -y, -z}, {x, -y, -z}};
  std::vector<int> counts(6, 4);
  // Four corners per face, counter-clockwise seen from outside, in the order front, top, back,
  // bottom, right, left.
  std::vector<int> connects = {0, 1, 3, 2, 2, 3, 5, 4, 4, 5, 7, 6, 6, 7, 1, 0, 1, 7, 5, 3, 6, 0, 2, 4};
  MeshGeometry g;
  g.setTopology(points, counts, connects, nullptr);
  // The cross needs 14 UVs for 8 vertices, because it is cut open along some edges. Vertex 6, for
  // example, uses UV 6 on the back and bottom but UV 12 on the left side.
  std::vector<float> u = {0.375f, 0.625f, 0.375f, 0.625f, 0.375f, 0.625f, 0.375f,
                          0.625f, 0.375f, 0.625f, 0.875f, 0.875f, 0.125f, 0.125f};
  std::vector<float> v = {0.0f,  0.0f, 0.25f, 0.25f, 0.5f,  0.5f, 0.75f,
                          0.75f, 1.0f, 1.0f,  0.0f,  0.25f, 0.0f, 0.25f};
  // Runs parallel to connects: entry k is the UV of face corner k, so the two lists must be
  // changed together.
  std::vector<int> ids = {0, 1, 3, 2, 2, 3, 5, 4, 4, 5, 7, 6, 6, 7, 9, 8, 1, 10, 11, 3, 12, 0, 2, 13};
  g.setUVs(u, v, ids, nullptr);
  g.setSmoothNormals(false);
  return g;
}

// A grid on one side of the box: corner + a * i/na + b * j/nb.
struct Side {
  // The cross product of a and b must point out of the box, since the corner order of the faces
  // follows from it. For the front side, x cross y gives +z.
  MVector corner, a, b;
  int na, nb;
};

NodePtr makeNamedMesh(const std::string& name, const std::string& fallback, const MeshGeometry& geometry,
                      Node* parent = nullptr) {
  NodeClass* transform = Registry::instance().findClass("transform");
  NodeClass* mesh = Registry::instance().findClass("mesh");
  if (!transform || !mesh) return nullptr;
  NodePtr top = createDagNode(transform, name.empty() ? fallback : name, parent);
  if (!top) return nullptr;
  NodePtr shape = createDagNode(mesh, shapeNameFor(top->name()), top.get());
  if (!shape) {
    // Removes the transform again, so that a failure does not leave an empty one in the scene.
    Scene::current().deleteNode(top.get());
    return nullptr;
  }
  setMeshGeometry(shape.get(), geometry);
  return top;
}

}  // namespace

// Puts Shape before the trailing digits: pCube12 becomes pCubeShape12, and box becomes boxShape.
std::string shapeNameFor(const std::string& transformName) {
  size_t end = transformName.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(transformName[end - 1]))) --end;
  return transformName.substr(0, end) + "Shape" + transformName.substr(end);
}

MeshGeometry polyCubeGeometry(const PolyCubeOptions& o) {
  // Counts below 1 are raised to 1, which also keeps the divisions by na and nb below away from
  // zero.
  int sx = std::max(1, o.subdivisionsX), sy = std::max(1, o.subdivisionsY), sz = std::max(1, o.subdivisionsZ);
  if (sx == 1 && sy == 1 && sz == 1) return unitCube(o.width, o.height, o.depth);
  // Subdivided: a grid on each side (same side order as the single cube), corners shared.
  const double x = o.width / 2, y = o.height / 2, z = o.depth / 2;
  const Side sides[6] = {
      {MVector(-x, -y, z), MVector(o.width, 0, 0), MVector(0, o.height, 0), sx, sy},
      {MVector(-x, y, z), MVector(o.width, 0, 0), MVector(0, 0, -o.depth), sx, sz},
      {MVector(-x, y, -z), MVector(o.width, 0, 0), MVector(0, -o.height, 0), sx, sy},
      {MVector(-x, -y, -z), MVector(o.width, 0, 0), MVector(0, 0, o.depth), sx, sz},
      {MVector(x, -y, z), MVector(0, 0, -o.depth), MVector(0, o.height, 0), sz, sy},
      {MVector(-x, -y, -z), MVector(0, 0, o.depth), MVector(0, o.height, 0), sz, sy},
  };
  std::vector<MPoint> points;
  std::map<std::tuple<long long, long long, long long>, int> ids;
  auto vertex = [&](const MVector& p) {
    // Neighbouring sides reach the same edge point by different sums, so coordinates are rounded
    // to a billionth before they are compared. With 2 subdivisions each way, the 54 grid points of
    // the six sides become 26 vertices.
    auto key = std::make_tuple(std::llround(p.x * 1e9), std::llround(p.y * 1e9), std::llround(p.z * 1e9));
    auto it = ids.find(key);
    if (it != ids.end()) return it->second;
    int id = static_cast<int>(points.size());
    points.emplace_back(p.x, p.y, p.z);
    ids.emplace(key, id);
    return id;
  };
  std::vector<int> counts, connects;
  for (const Side& s : sides) {
    for (int j = 0; j < s.nb; ++j) {
      for (int i = 0; i < s.na; ++i) {
        auto at = [&](int ii, int jj) {
          // The conversion to double matters: ii and s.na are integers, and their quotient would
          // otherwise be 0 until the last column.
          return vertex(s.corner + s.a * (double(ii) / s.na) + s.b * (double(jj) / s.nb));
        };
        counts.push_back(4);
        // A braced list is evaluated from left to right, so new vertices are numbered in corner
        // order.
        for (int id : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}) connects.push_back(id);
      }
    }
  }
  MeshGeometry g;
  g.setTopology(points, counts, connects, nullptr);
  g.setSmoothNormals(false);
  return g;
}

MeshGeometry polyPlaneGeometry(const PolyPlaneOptions& o) {
  int sx = std::max(1, o.subdivisionsX), sy = std::max(1, o.subdivisionsY);
  std::vector<MPoint> points;
  std::vector<float> u, v;
  for (int r = 0; r <= sy; ++r) {
    for (int c = 0; c <= sx; ++c) {
      // Row 0 is the edge at +z and later rows go towards -z, which makes the faces below point
      // up.
      points.emplace_back(-o.width / 2 + o.width * c / sx, 0.0, o.height / 2 - o.height * r / sy);
      u.push_back(static_cast<float>(double(c) / sx));
      v.push_back(static_cast<float>(double(r) / sy));
    }
  }
  std::vector<int> counts, connects;
  for (int r = 0; r < sy; ++r) {
    for (int c = 0; c < sx; ++c) {
      // Each row holds sx + 1 points. With sx = 3, the face at row 1, column 2 starts at 6 and has
      // the corners 6, 7, 11, 10.
      int a = r * (sx + 1) + c;
      counts.push_back(4);
      for (int id : {a, a + 1, a + sx + 2, a + sx + 1}) connects.push_back(id);
    }
  }
  MeshGeometry g;
  g.setTopology(points, counts, connects, nullptr);
  // There is exactly one UV per point, in the same order, so the vertex list also serves as the UV
  // list.
  g.setUVs(u, v, connects, nullptr);
  return g;
}

MeshGeometry polySphereGeometry(const PolySphereOptions& o) {
  // Fewer than 3 columns enclose nothing, and 2 height steps are needed for one ring between the
  // poles.
  int sa = std::max(3, o.subdivisionsAxis), sh = std::max(2, o.subdivisionsHeight);
  const double r = o.radius;
  std::vector<MPoint> points;
  // Rings from the bottom up, then the south and north poles.
  for (int i = 1; i < sh; ++i) {
    // Measured from the south pole. With sh = 2 the single ring is at a quarter turn, on the
    // equator.
    double phi = M_PI * i / sh;
    double y = -r * std::cos(phi), rho = r * std::sin(phi);
    for (int j = 0; j < sa; ++j) {
      double theta = 2.0 * M_PI * j / sa;
      // The minus sign makes columns advance from +x towards -z, so the corner order used below
      // faces outward.
      points.emplace_back(rho * std::cos(theta), y, -rho * std::sin(theta));
    }
  }
  const int south = static_cast<int>(points.size());
  points.emplace_back(0.0, -r, 0.0);
  const int north = static_cast<int>(points.size());
  points.emplace_back(0.0, r, 0.0);
  // Rings count from 1 and columns wrap around: with sa = 4, at(2, 4) is the same point as at(2,
  // 0), number 4.
  auto at = [&](int ring, int j) { return (ring - 1) * sa + (j % sa); };
  // UVs: a grid of (sa + 1) columns per ring (the seam doubled), then one per cap triangle at each pole.
  std::vector<float> u, v;
  for (int i = 1; i < sh; ++i) {
    for (int j = 0; j <= sa; ++j) {
      u.push_back(static_cast<float>(double(j) / sa));
      v.push_back(static_cast<float>(double(i) / sh));
    }
  }
  // Unlike at, this does not wrap, so the last column reaches the doubled seam. With sa = 4,
  // uvAt(2, 4) is 9, where u is 1 and not 0.
  auto uvAt = [&](int ring, int j) { return (ring - 1) * (sa + 1) + j; };
  const int southUv = static_cast<int>(u.size());
  for (int j = 0; j < sa; ++j) {
    // Half a column in, so the pole's UV lies above the middle of its triangle; with sa = 4 the
    // first is at 0.125.
    u.push_back(static_cast<float>((j + 0.5) / sa));
    v.push_back(0.0f);
  }
  const int northUv = static_cast<int>(u.size());
  for (int j = 0; j < sa; ++j) {
    u.push_back(static_cast<float>((j + 0.5) / sa));
    v.push_back(1.0f);
  }
  std::vector<int> counts, connects, uvIds;
  // Quads fill the bands between neighbouring rings. With sh = 2 there is no such band and the
  // sphere is made of the two caps alone.
  for (int i = 1; i + 1 < sh; ++i) {
    for (int j = 0; j < sa; ++j) {
      counts.push_back(4);
      for (int id : {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)}) connects.push_back(id);
      for (int id : {uvAt(i, j), uvAt(i, j + 1), uvAt(i + 1, j + 1), uvAt(i + 1, j)}) uvIds.push_back(id);
    }
  }
  for (int j = 0; j < sa; ++j) {
    counts.push_back(3);
    // Column j + 1 comes before j here, the reverse of the north cap, so that these triangles face
    // down and out.
    for (int id : {south, at(1, j + 1), at(1, j)}) connects.push_back(id);
    for (int id : {southUv + j, uvAt(1, j + 1), uvAt(1, j)}) uvIds.push_back(id);
  }
  for (int j = 0; j < sa; ++j) {
    counts.push_back(3);
    for (int id : {at(sh - 1, j), at(sh - 1, j + 1), north}) connects.push_back(id);
    for (int id : {uvAt(sh - 1, j), uvAt(sh - 1, j + 1), northUv + j}) uvIds.push_back(id);
  }
  MeshGeometry g;
  g.setTopology(points, counts, connects, nullptr);
  g.setUVs(u, v, uvIds, nullptr);
  return g;
}

// Leaves the new mesh out of the initial shading group, which the primitive makers below join
// themselves.
NodePtr makeMesh(const std::string& name, const MeshGeometry& geometry, Node* parent) {
  return makeNamedMesh(name, "polySurface1", geometry, parent);
}

NodePtr makePolyCube(const std::string& name, const PolyCubeOptions& options) {
  NodePtr top = makeNamedMesh(name, "pCube1", polyCubeGeometry(options));
  joinInitialShadingGroup(top.get());
  return top;
}

NodePtr makePolyPlane(const std::string& name, const PolyPlaneOptions& options) {
  NodePtr top = makeNamedMesh(name, "pPlane1", polyPlaneGeometry(options));
  joinInitialShadingGroup(top.get());
  return top;
}

NodePtr makePolySphere(const std::string& name, const PolySphereOptions& options) {
  NodePtr top = makeNamedMesh(name, "pSphere1", polySphereGeometry(options));
  joinInitialShadingGroup(top.get());
  return top;
}

}  // namespace mhost
