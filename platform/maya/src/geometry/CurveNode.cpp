// The "nurbsCurve" shape type: create, local and worldSpace, and the helper that makes curves.

#include <maya/MDataBlock.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Access.h>
#include <mayahost/CurveGeometry.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/NodeClass.h>

#include "GeometryInternal.h"

namespace mhost {

namespace {

CurveAttributes curveAttrs;

CurveData* asCurve(const DataPtr& data) {
  return data && data->dataType() == MFnData::kNurbsCurve ? static_cast<CurveData*>(data.get()) : nullptr;
}

class CurveShape : public MPxNode {
 public:
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    Node* n = mhost::nodeOf(block);
    const Attribute* a = mhost::plugRefOf(plug).attr;
    if (a == curveAttrs.local) {
      // The input as it stands in the curve's own space (placed input is brought into it).
      CurveData* in = asCurve(readData(plugAt(n, curveAttrs.create)));
      CurveGeometryPtr geometry = in ? in->sharedGeometry() : std::make_shared<CurveGeometry>();
      if (in && !(in->matrix == MMatrix())) {
        auto placed = std::make_shared<CurveGeometry>(*geometry);
        std::vector<MPoint> cvs = placed->cvs();
        for (MPoint& p : cvs) {
          MPoint moved = MPoint(p.x, p.y, p.z) * in->matrix;
          p = MPoint(moved.x, moved.y, moved.z, p.w);
        }
        placed->setCVs(cvs);
        geometry = placed;
      }
      storeOutput(plugAt(n, curveAttrs.local), DataPtr(std::make_shared<CurveData>(geometry)));
      return MS::kSuccess;
    }
    if (a == curveAttrs.worldSpace) {
      CurveData* local = asCurve(readData(plugAt(n, curveAttrs.local)));
      CurveGeometryPtr geometry = local ? local->sharedGeometry() : std::make_shared<CurveGeometry>();
      storeOutput(plugAt(n, curveAttrs.worldSpace, 0),
                  DataPtr(std::make_shared<CurveData>(geometry, worldMatrixOf(n))));
      return MS::kSuccess;
    }
    return MS::kUnknownParameter;
  }
};

void curveTypeAttributes(NodeClass& cls) {
  MFnTypedAttribute t;
  MObject create = t.create("create", "cr", MFnData::kNurbsCurve);
  t.setHidden(true);
  MObject local = t.create("local", "l", MFnData::kNurbsCurve);
  t.setStorable(false);
  t.setWritable(false);
  MObject worldSpace = t.create("worldSpace", "ws", MFnData::kNurbsCurve);
  t.setStorable(false);
  t.setWritable(false);
  t.setArray(true);
  t.setWorldSpace(true);
  for (const MObject* a : {&create, &local, &worldSpace})
    cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(*a)));
  curveAttrs.create = attributeOf(create);
  curveAttrs.local = attributeOf(local);
  curveAttrs.worldSpace = attributeOf(worldSpace);
  cls.addAffects(curveAttrs.create, curveAttrs.local);
  cls.addAffects(curveAttrs.create, curveAttrs.worldSpace);
  cls.addAffects(curveAttrs.local, curveAttrs.worldSpace);
  if (Attribute* wm = cls.find("worldMatrix")) cls.addAffects(wm, curveAttrs.worldSpace);
}

bool curveBounds(Node& shape, MBoundingBox* box) {
  if (!shape.hasFn(MFn::kNurbsCurve)) return false;
  *box = MBoundingBox();
  // The convex hull property: the curve lies inside its CVs' box.
  if (CurveData* local = asCurve(readData(plugAt(&shape, curveAttrs.local)))) {
    for (const MPoint& p : local->geometry().cvs()) box->expand(MPoint(p.x, p.y, p.z));
  }
  return true;
}

const bool registeredCurveNode = [] {
  registerBuiltinModule(30, [] {
    NodeClass* curve = defineBuiltinType(
        "nurbsCurve", MFn::kNurbsCurve, "shape", [] { return static_cast<MPxNode*>(new CurveShape); },
        curveTypeAttributes);
    if (curve) curve->isDag = true;
    addShapeBounds(curveBounds);
  });
  return true;
}();

}  // namespace

const CurveAttributes& curveAttributes() {
  return curveAttrs;
}

Node* curveShapeOf(Node* node) {
  if (!node || !node->isAlive()) return nullptr;
  if (node->hasFn(MFn::kNurbsCurve)) return node;
  if (!node->hasFn(MFn::kTransform)) return nullptr;
  for (Node* child : node->children()) {
    if (child->isAlive() && child->hasFn(MFn::kNurbsCurve)) return child;
  }
  return nullptr;
}

std::shared_ptr<CurveData> curveOutput(Node* shape) {
  if (!shape || !shape->isAlive() || !shape->hasFn(MFn::kNurbsCurve)) return nullptr;
  DataPtr d = readData(plugAt(shape, curveAttrs.local));
  if (!d || d->dataType() != MFnData::kNurbsCurve) return nullptr;
  return std::static_pointer_cast<CurveData>(d);
}

MStatus setCurveGeometry(Node* shape, const CurveGeometry& geometry) {
  if (!shape || !shape->hasFn(MFn::kNurbsCurve)) return MS::kInvalidParameter;
  return Scene::current().setValue(
      plugAt(shape, curveAttrs.create),
      DataPtr(std::make_shared<CurveData>(std::make_shared<CurveGeometry>(geometry))));
}

NodePtr makeCurve(const std::string& name, const std::vector<MPoint>& cvs, const std::vector<double>& knots,
                  int degree, int form, std::string* error) {
  CurveGeometry geometry;
  if (!geometry.set(cvs, knots, degree, form, error)) return nullptr;
  NodeClass* transform = Registry::instance().findClass("transform");
  NodeClass* curve = Registry::instance().findClass("nurbsCurve");
  if (!transform || !curve) return nullptr;
  NodePtr top = createDagNode(transform, name.empty() ? "curve1" : name, nullptr);
  if (!top) return nullptr;
  NodePtr shape = createDagNode(curve, shapeNameFor(top->name()), top.get());
  if (!shape) {
    Scene::current().deleteNode(top.get());
    return nullptr;
  }
  setCurveGeometry(shape.get(), geometry);
  return top;
}

}  // namespace mhost
