// The "fluidShape" type: a box of cells with face velocities, and the function set over it.

#include <maya/MFnDependencyNode.h>
#include <maya/MFnFluid.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Dag.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>

#include <algorithm>
#include <cmath>
#include <vector>

using mhost::Node;

namespace {

constexpr int kMostCells = 1024;

void addFluidsAttribute(mhost::NodeClass& cls, const MObject& attribute) {
  cls.addAttribute(std::static_pointer_cast<mhost::Attribute>(mhost::sharedObjectOf(attribute)));
}

// The shape keeps its velocity grids in memory, sized for the resolution they were made for.
class FluidShape : public MPxNode {
 public:
  int res[3] = {0, 0, 0};
  std::vector<float> velocity[3];

  /// Grids for resolution r, still fluid when it changed.
  void fit(const int r[3]) {
    if (std::equal(r, r + 3, res)) return;
    std::copy(r, r + 3, res);
    for (int axis = 0; axis < 3; ++axis) {
      size_t count = 1;
      for (int k = 0; k < 3; ++k) count *= static_cast<size_t>(r[k] + (k == axis ? 1 : 0));
      velocity[axis].assign(count, 0.0f);
    }
  }
};

void fluidAttributes(mhost::NodeClass& cls) {
  MFnNumericAttribute n;
  MFnUnitAttribute u;
  const char* const resolutionNames[3][2] = {{"resolutionW", "rw"}, {"resolutionH", "rh"}, {"resolutionD", "rd"}};
  const char* const dimensionNames[3][2] = {{"dimensionsW", "dw"}, {"dimensionsH", "dh"}, {"dimensionsD", "dd"}};
  for (const auto& name : resolutionNames) {
    addFluidsAttribute(cls, n.create(name[0], name[1], MFnNumericData::kInt, 10));
    n.setMin(1);
    n.setMax(kMostCells);
  }
  for (const auto& name : dimensionNames) addFluidsAttribute(cls, u.create(name[0], name[1], MFnUnitAttribute::kDistance, 10.0));
}

const bool registeredFluids = [] {
  mhost::registerBuiltinModule(30, [] {
    mhost::NodeClass* fluid = mhost::defineBuiltinType(
        "fluidShape", MFn::kFluid, "shape", [] { return static_cast<MPxNode*>(new FluidShape); }, fluidAttributes);
    if (fluid) fluid->isDag = true;
  });
  return true;
}();

Node* fluidShapeOf(Node* node) {
  if (!node || !node->isAlive()) return nullptr;
  if (node->hasFn(MFn::kFluid)) return node;
  if (!node->hasFn(MFn::kTransform)) return nullptr;
  for (Node* child : node->children()) {
    if (child->isAlive() && child->hasFn(MFn::kFluid)) return child;
  }
  return nullptr;
}

double number(const MObject& shape, const char* name) {
  MStatus found;
  const MPlug plug = MFnDependencyNode(shape).findPlug(name, true, &found);
  return found ? plug.asDouble() : 0.0;
}

// What a query reads of a container: its resolution, size, world placement and grids.
struct Container {
  int res[3];
  double dim[3];
  MMatrix world;
  FluidShape* shape;
};

bool read(const MObject& object, Container* c) {
  Node* node = mhost::nodeOf(object);
  FluidShape* shape = node && node->isAlive() ? dynamic_cast<FluidShape*>(node->user()) : nullptr;
  if (!shape) return false;
  const char* const resolutionNames[3] = {"resolutionW", "resolutionH", "resolutionD"};
  const char* const dimensionNames[3] = {"dimensionsW", "dimensionsH", "dimensionsD"};
  for (int k = 0; k < 3; ++k) {
    c->res[k] = std::clamp(static_cast<int>(number(object, resolutionNames[k])), 1, kMostCells);
    c->dim[k] = number(object, dimensionNames[k]);
  }
  c->world = mhost::worldMatrixOf(node);
  c->shape = shape;
  shape->fit(c->res);
  return true;
}

// The fluid's velocity at a point of the shape's own space; false outside the container.
bool velocityAt(const Container& c, const MPoint& local, MVector* out) {
  int cell[3];
  const double at[3] = {local.x, local.y, local.z};
  for (int k = 0; k < 3; ++k) {
    if (!(c.dim[k] > 0.0)) return false;
    const double f = (at[k] / c.dim[k] + 0.5) * c.res[k];
    if (!(f >= 0.0 && f <= c.res[k])) return false;
    cell[k] = std::min(static_cast<int>(f), c.res[k] - 1);
  }
  double v[3];
  for (int axis = 0; axis < 3; ++axis) {
    int size[3] = {c.res[0], c.res[1], c.res[2]};
    ++size[axis];
    auto index = [&](int i, int j, int k) { return static_cast<size_t>(i + size[0] * (j + size[1] * k)); };
    int low[3] = {cell[0], cell[1], cell[2]};
    int high[3] = {cell[0], cell[1], cell[2]};
    ++high[axis];
    const std::vector<float>& grid = c.shape->velocity[axis];
    v[axis] = 0.5 * (grid[index(low[0], low[1], low[2])] + grid[index(high[0], high[1], high[2])]);
  }
  *out = MVector(v[0], v[1], v[2]);
  return true;
}

}  // namespace

MFnFluid::MFnFluid(const MObject& object, MStatus* ReturnStatus) {
  setStatus(ReturnStatus, setObject(object));
}

MFnFluid::MFnFluid(const MDagPath& object, MStatus* ret) {
  setStatus(ret, setObject(object));
}

MStatus MFnFluid::setObject(const MObject& object) {
  Node* shape = fluidShapeOf(mhost::nodeOf(object));
  if (!shape) {
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  object_ = mhost::objectHandle(shape->shared_from_this());
  return MS::kSuccess;
}

MStatus MFnFluid::setObject(const MDagPath& path) {
  return setObject(path.node());
}

MObject MFnFluid::create3D(unsigned int xRes, unsigned int yRes, unsigned int zRes, double xDim, double yDim,
                           double zDim, MObject parent, MStatus* ReturnStatus) {
  const unsigned int res[3] = {xRes, yRes, zRes};
  const double dim[3] = {xDim, yDim, zDim};
  for (int k = 0; k < 3; ++k) {
    if (res[k] < 1 || res[k] > static_cast<unsigned int>(kMostCells) || !(dim[k] > 0.0) || !std::isfinite(dim[k])) {
      setStatus(ReturnStatus, MS::kInvalidParameter);
      return MObject();
    }
  }
  mhost::NodeClass* cls = mhost::Registry::instance().findClass("fluidShape");
  Node* under = mhost::nodeOf(parent);
  MStatus made;
  Node* top = nullptr;
  mhost::NodePtr shape = cls ? mhost::createDagNode(cls, "fluidShape1", under, &made, &top) : nullptr;
  if (!shape) {
    setStatus(ReturnStatus, cls ? made : MStatus(MS::kFailure));
    return MObject();
  }
  object_ = mhost::objectHandle(shape);
  const char* const resolutionNames[3] = {"resolutionW", "resolutionH", "resolutionD"};
  const char* const dimensionNames[3] = {"dimensionsW", "dimensionsH", "dimensionsD"};
  MFnDependencyNode fn(object_);
  for (int k = 0; k < 3; ++k) {
    fn.findPlug(resolutionNames[k], true).setInt(static_cast<int>(res[k]));
    fn.findPlug(dimensionNames[k], true).setDouble(dim[k]);
  }
  setStatus(ReturnStatus, MS::kSuccess);
  return under ? object_ : mhost::objectHandle(top ? top->shared_from_this() : shape);
}

MStatus MFnFluid::getResolution(unsigned int& xRes, unsigned int& yRes, unsigned int& zRes) const {
  Container c;
  if (!read(object_, &c)) return MS::kFailure;
  xRes = static_cast<unsigned int>(c.res[0]);
  yRes = static_cast<unsigned int>(c.res[1]);
  zRes = static_cast<unsigned int>(c.res[2]);
  return MS::kSuccess;
}

MStatus MFnFluid::getDimensions(double& xDim, double& yDim, double& zDim) const {
  Container c;
  if (!read(object_, &c)) return MS::kFailure;
  xDim = c.dim[0];
  yDim = c.dim[1];
  zDim = c.dim[2];
  return MS::kSuccess;
}

unsigned int MFnFluid::gridSize(MStatus* ReturnStatus) const {
  Container c;
  const bool ok = read(object_, &c);
  setStatus(ReturnStatus, ok ? MS::kSuccess : MS::kFailure);
  return ok ? static_cast<unsigned int>(c.res[0] * c.res[1] * c.res[2]) : 0u;
}

MStatus MFnFluid::velocityGridSizes(int& xsize, int& ysize, int& zsize) const {
  Container c;
  if (!read(object_, &c)) return MS::kFailure;
  xsize = static_cast<int>(c.shape->velocity[0].size());
  ysize = static_cast<int>(c.shape->velocity[1].size());
  zsize = static_cast<int>(c.shape->velocity[2].size());
  return MS::kSuccess;
}

MStatus MFnFluid::getVelocity(float*& Xvel, float*& Yvel, float*& Zvel) {
  Container c;
  if (!read(object_, &c)) return MS::kFailure;
  Xvel = c.shape->velocity[0].data();
  Yvel = c.shape->velocity[1].data();
  Zvel = c.shape->velocity[2].data();
  return MS::kSuccess;
}

MStatus MFnFluid::getForceAtPoint(const MPointArray& point, const MVectorArray& velocity, const MDoubleArray& mass,
                                  MVectorArray& force, double) {
  Container c;
  if (!read(object_, &c)) return MS::kFailure;
  const unsigned int count = point.length();
  if ((velocity.length() != 0 && velocity.length() != count) || (mass.length() != 0 && mass.length() != count)) {
    return MS::kInvalidParameter;
  }
  const MMatrix toLocal = c.world.inverse();
  force.setLength(count);
  for (unsigned int i = 0; i < count; ++i) {
    MVector fluid;
    if (!velocityAt(c, point[i] * toLocal, &fluid)) {
      force[i] = MVector::zero;
      continue;
    }
    const MVector moving = velocity.length() ? velocity[i] : MVector::zero;
    force[i] = (fluid * c.world - moving) * (mass.length() ? mass[i] : 1.0);
  }
  return MS::kSuccess;
}

MStatus MFnFluid::getForceAtPoint(const MVectorArray& point, const MVectorArray& velocity, const MDoubleArray& mass,
                                  MVectorArray& force, double deltaTime) {
  MPointArray points;
  for (unsigned int i = 0; i < point.length(); ++i) points.append(MPoint(point[i]));
  return getForceAtPoint(points, velocity, mass, force, deltaTime);
}
