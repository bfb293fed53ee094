// Lattices: the geometry, lattice data on plugs, the "lattice" shape type, and lattice data in
// scene files:
//   setAttr "s.latticeInput" -type "lattice" <s> <t> <u> <count> x y z ...;

#include <maya/MDataBlock.h>
#include <maya/MFnData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Access.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/LatticeGeometry.h>
#include <mayahost/NodeClass.h>
#include <mayahost/SceneFile.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "GeometryInternal.h"

namespace mhost {

// ---- geometry ----

bool LatticeGeometry::validDivisions(int s, int t, int u) {
  for (int d : {s, t, u}) {
    if (d < kMinDivisions || d > kMaxDivisions) return false;
  }
  return static_cast<long>(s) * t * u <= kMaxPoints;
}

LatticeGeometry LatticeGeometry::regular(int s, int t, int u) {
  LatticeGeometry g;
  if (!validDivisions(s, t, u)) return g;
  g.s_ = s;
  g.t_ = t;
  g.u_ = u;
  g.points_.reserve(static_cast<size_t>(s) * t * u);
  for (int i = 0; i < s; ++i) {
    for (int j = 0; j < t; ++j) {
      for (int k = 0; k < u; ++k) {
        g.points_.emplace_back(-0.5 + static_cast<double>(i) / (s - 1), -0.5 + static_cast<double>(j) / (t - 1),
                               -0.5 + static_cast<double>(k) / (u - 1));
      }
    }
  }
  return g;
}

bool LatticeGeometry::set(int s, int t, int u, const std::vector<MPoint>& points, std::string* error) {
  if (!validDivisions(s, t, u)) {
    if (error) *error = "lattice divisions must be 2 to 1000 each, at most 1000000 points";
    return false;
  }
  if (points.size() != static_cast<size_t>(s) * t * u) {
    if (error) *error = "a lattice of these divisions needs s * t * u points";
    return false;
  }
  for (const MPoint& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      if (error) *error = "lattice points must be finite";
      return false;
    }
  }
  s_ = s;
  t_ = t;
  u_ = u;
  points_.clear();
  for (const MPoint& p : points) points_.emplace_back(p.x, p.y, p.z);
  return true;
}

long LatticeGeometry::indexOf(int s, int t, int u) const {
  if (s < 0 || t < 0 || u < 0 || s >= s_ || t >= t_ || u >= u_) return -1;
  return (static_cast<long>(s) * t_ + t) * u_ + u;
}

MBoundingBox LatticeGeometry::bounds() const {
  MBoundingBox box;
  for (const MPoint& p : points_) box.expand(p);
  return box;
}

bool LatticeGeometry::sameAs(const LatticeGeometry& other) const {
  if (s_ != other.s_ || t_ != other.t_ || u_ != other.u_ || points_.size() != other.points_.size()) return false;
  for (size_t i = 0; i < points_.size(); ++i) {
    if (!(points_[i] == other.points_[i])) return false;
  }
  return true;
}

// ---- data ----

LatticeData::LatticeData() : geometry_(std::make_shared<LatticeGeometry>()) {}
LatticeData::LatticeData(LatticeGeometryPtr geometry, const MMatrix& m)
    : matrix(m), geometry_(geometry ? std::move(geometry) : std::make_shared<LatticeGeometry>()) {}

int LatticeData::dataType() const {
  return MFnData::kLattice;
}

std::shared_ptr<Data> LatticeData::clone() const {
  return std::make_shared<LatticeData>(geometry_, matrix);
}

bool LatticeData::equals(const Data& other) const {
  if (other.dataType() != MFnData::kLattice) return false;
  const auto& o = static_cast<const LatticeData&>(other);
  return o.matrix == matrix && geometry_->sameAs(*o.geometry_);
}

LatticeGeometry& LatticeData::writableGeometry() {
  if (geometry_.use_count() > 1) geometry_ = std::make_shared<LatticeGeometry>(*geometry_);
  return *geometry_;
}

LatticeData* latticeDataOf(const MObject& object) {
  Object* o = mhost::objectOf(object);
  if (!o || o->apiType() != MFn::kLatticeData) return nullptr;
  return static_cast<LatticeData*>(o);
}

// ---- the shape ----

namespace {

struct LatticeAttributes {
  Attribute* divisions[3] = {};
  Attribute* input = nullptr;
  Attribute* output = nullptr;
  Attribute* world = nullptr;
};
LatticeAttributes latticeAttrs;

LatticeData* asLattice(const DataPtr& data) {
  return data && data->dataType() == MFnData::kLattice ? static_cast<LatticeData*>(data.get()) : nullptr;
}

int divisionOf(Node* n, int axis) {
  return static_cast<int>(readNumberPlug(plugAt(n, latticeAttrs.divisions[axis])));
}

// The shape's points: its own while they have its divisions, else the regular lattice of them.
LatticeGeometryPtr computeOutput(Node* n) {
  const int s = divisionOf(n, 0), t = divisionOf(n, 1), u = divisionOf(n, 2);
  LatticeData* in = asLattice(readData(plugAt(n, latticeAttrs.input)));
  if (in && in->geometry().hasDivisions(s, t, u)) return in->sharedGeometry();
  return std::make_shared<LatticeGeometry>(LatticeGeometry::regular(s, t, u));
}

class LatticeShape : public MPxNode {
 public:
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    Node* n = mhost::nodeOf(block);
    const Attribute* a = mhost::plugRefOf(plug).attr;
    if (a == latticeAttrs.output) {
      storeOutput(plugAt(n, latticeAttrs.output), DataPtr(std::make_shared<LatticeData>(computeOutput(n))));
      return MS::kSuccess;
    }
    if (a == latticeAttrs.world) {
      LatticeData* out = asLattice(readData(plugAt(n, latticeAttrs.output)));
      LatticeGeometryPtr geometry = out ? out->sharedGeometry() : std::make_shared<LatticeGeometry>();
      storeOutput(plugAt(n, latticeAttrs.world, 0), DataPtr(std::make_shared<LatticeData>(geometry, worldMatrixOf(n))));
      return MS::kSuccess;
    }
    return MS::kUnknownParameter;
  }
};

void latticeTypeAttributes(NodeClass& cls) {
  MFnNumericAttribute n;
  const char* names[3][2] = {{"sDivisions", "sd"}, {"tDivisions", "td"}, {"uDivisions", "ud"}};
  MObject divisions[3];
  for (int i = 0; i < 3; ++i) {
    divisions[i] = n.create(names[i][0], names[i][1], MFnNumericData::kShort, 2.0);
    n.setMin(LatticeGeometry::kMinDivisions);
    n.setMax(LatticeGeometry::kMaxDivisions);
  }
  MFnTypedAttribute t;
  MObject input = t.create("latticeInput", "li", MFnData::kLattice);
  t.setHidden(true);
  MObject output = t.create("latticeOutput", "lo", MFnData::kLattice);
  t.setStorable(false);
  t.setWritable(false);
  t.setHidden(true);
  MObject world = t.create("worldLattice", "wl", MFnData::kLattice);
  t.setStorable(false);
  t.setWritable(false);
  t.setArray(true);
  t.setWorldSpace(true);
  for (const MObject* a : {&divisions[0], &divisions[1], &divisions[2], &input, &output, &world})
    cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(*a)));
  for (int i = 0; i < 3; ++i) latticeAttrs.divisions[i] = attributeOf(divisions[i]);
  latticeAttrs.input = attributeOf(input);
  latticeAttrs.output = attributeOf(output);
  latticeAttrs.world = attributeOf(world);
  for (Attribute* source : {latticeAttrs.divisions[0], latticeAttrs.divisions[1], latticeAttrs.divisions[2], latticeAttrs.input}) {
    cls.addAffects(source, latticeAttrs.output);
    cls.addAffects(source, latticeAttrs.world);
  }
  cls.addAffects(latticeAttrs.output, latticeAttrs.world);
  if (Attribute* wm = cls.find("worldMatrix")) cls.addAffects(wm, latticeAttrs.world);
}

bool latticeBounds(Node& shape, MBoundingBox* box) {
  if (!shape.hasFn(MFn::kLattice)) return false;
  std::shared_ptr<LatticeData> out = latticeOutput(&shape);
  *box = out ? out->geometry().bounds() : MBoundingBox();
  return true;
}

// Scene files.
bool writeLattice(const Data& data, std::string* out) {
  const LatticeGeometry& g = static_cast<const LatticeData&>(data).geometry();
  if (g.empty()) return false;
  *out = "-type \"lattice\" " + std::to_string(g.sDivisions()) + " " + std::to_string(g.tDivisions()) + " " +
         std::to_string(g.uDivisions()) + " " + std::to_string(g.points().size());
  for (const MPoint& p : g.points()) {
    for (double v : {p.x, p.y, p.z}) *out += " " + formatDouble(v);
  }
  return true;
}

bool readNumber(const std::string& word, double* v) {
  char* end = nullptr;
  errno = 0;
  *v = std::strtod(word.c_str(), &end);
  return !word.empty() && *end == '\0' && errno == 0 && std::isfinite(*v);
}

bool readCount(const std::string& word, long limit, long* n) {
  double v = 0;
  if (!readNumber(word, &v) || v < 0 || v != std::floor(v) || v > static_cast<double>(limit)) return false;
  *n = static_cast<long>(v);
  return true;
}

const bool registeredLattice = [] {
  registerBuiltinModule(30, [] {
    NodeClass* lattice = defineBuiltinType(
        "lattice", MFn::kLattice, "shape", [] { return static_cast<MPxNode*>(new LatticeShape); },
        latticeTypeAttributes);
    if (lattice) lattice->isDag = true;
    addShapeBounds(latticeBounds);
  });
  addSceneDataWriter(MFnData::kLattice, writeLattice);
  return true;
}();

}  // namespace

Node* latticeShapeOf(Node* node) {
  if (!node || !node->isAlive()) return nullptr;
  if (node->hasFn(MFn::kLattice)) return node;
  if (!node->hasFn(MFn::kTransform)) return nullptr;
  for (Node* child : node->children()) {
    if (child->isAlive() && child->hasFn(MFn::kLattice)) return child;
  }
  return nullptr;
}

std::shared_ptr<LatticeData> latticeOutput(Node* shape) {
  if (!shape || !shape->isAlive() || !shape->hasFn(MFn::kLattice)) return nullptr;
  DataPtr d = readData(plugAt(shape, latticeAttrs.output));
  if (!d || d->dataType() != MFnData::kLattice) return nullptr;
  return std::static_pointer_cast<LatticeData>(d);
}

std::shared_ptr<LatticeData> editableLatticeInput(Node* shape) {
  if (!shape || !shape->isAlive() || !shape->hasFn(MFn::kLattice)) return nullptr;
  const PlugRef input = plugAt(shape, latticeAttrs.input);
  const int s = divisionOf(shape, 0), t = divisionOf(shape, 1), u = divisionOf(shape, 2);
  DataPtr d = readData(input);
  LatticeData* held = asLattice(d);
  if (held && held->geometry().hasDivisions(s, t, u)) {
    // Unshare it from the outputs made from it, so that edits go to the shape's own points only
    // until the outputs are read again.
    auto own = std::make_shared<LatticeData>(std::make_shared<LatticeGeometry>(held->geometry()), held->matrix);
    if (!Scene::current().setValue(input, DataPtr(own))) return nullptr;
    return own;
  }
  std::shared_ptr<LatticeData> out = latticeOutput(shape);
  auto own = std::make_shared<LatticeData>(
      std::make_shared<LatticeGeometry>(out ? out->geometry() : LatticeGeometry::regular(s, t, u)));
  if (!Scene::current().setValue(input, DataPtr(own))) return nullptr;
  return own;
}

void touchLattice(Node* shape) {
  if (shape && shape->isAlive() && shape->hasFn(MFn::kLattice))
    Scene::current().propagateDirty(plugAt(shape, latticeAttrs.input));
}

MStatus setLatticeGeometry(Node* shape, const LatticeGeometry& geometry) {
  if (!shape || !shape->hasFn(MFn::kLattice) || geometry.empty()) return MS::kInvalidParameter;
  const int d[3] = {geometry.sDivisions(), geometry.tDivisions(), geometry.uDivisions()};
  for (int i = 0; i < 3; ++i) {
    MStatus s = Scene::current().setValue(plugAt(shape, latticeAttrs.divisions[i]), static_cast<double>(d[i]));
    if (!s) return s;
  }
  return Scene::current().setValue(plugAt(shape, latticeAttrs.input),
                                   DataPtr(std::make_shared<LatticeData>(std::make_shared<LatticeGeometry>(geometry))));
}

NodePtr makeLattice(const std::string& name, int s, int t, int u) {
  if (!LatticeGeometry::validDivisions(s, t, u)) return nullptr;
  NodeClass* transform = Registry::instance().findClass("transform");
  NodeClass* lattice = Registry::instance().findClass("lattice");
  if (!transform || !lattice) return nullptr;
  NodePtr top = createDagNode(transform, name.empty() ? "ffd1Lattice" : name, nullptr);
  if (!top) return nullptr;
  NodePtr shape = createDagNode(lattice, shapeNameFor(top->name()), top.get());
  if (!shape || !setLatticeGeometry(shape.get(), LatticeGeometry::regular(s, t, u))) {
    Scene::current().deleteNode(top.get());
    return nullptr;
  }
  return top;
}

DataPtr latticeDataFromWords(const std::vector<std::string>& words, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return nullptr;
  };
  long s = 0, t = 0, u = 0, n = 0;
  if (words.size() < 4 || !readCount(words[0], LatticeGeometry::kMaxDivisions, &s) ||
      !readCount(words[1], LatticeGeometry::kMaxDivisions, &t) ||
      !readCount(words[2], LatticeGeometry::kMaxDivisions, &u) ||
      !readCount(words[3], LatticeGeometry::kMaxPoints, &n))
    return fail("bad lattice header");
  if (words.size() != 4 + 3 * static_cast<size_t>(n)) return fail("bad lattice point count");
  std::vector<MPoint> points(static_cast<size_t>(n));
  for (size_t i = 0; i < points.size(); ++i) {
    double v[3];
    for (size_t k = 0; k < 3; ++k) {
      if (!readNumber(words[4 + 3 * i + k], &v[k])) return fail("bad lattice point");
    }
    points[i] = MPoint(v[0], v[1], v[2]);
  }
  auto geometry = std::make_shared<LatticeGeometry>();
  std::string why;
  if (!geometry->set(static_cast<int>(s), static_cast<int>(t), static_cast<int>(u), points, &why))
    return fail(why);
  return std::make_shared<LatticeData>(geometry);
}

}  // namespace mhost
