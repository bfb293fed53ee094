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
#include "NurbsShapes.h"

namespace mhost {

namespace {

// Defines the nurbsCurve shape type and the functions through which the program makes, fills and
// reads such shapes. curveTypeAttributes, handed over when the type is defined, fills this shared
// table, and compute, the bounds callback and the accessors then look up their plugs in it, so it
// must be filled before they run. Geometry enters a shape by the create plug and is read back from
// the local one.
CurveAttributes curveAttrs;

CurveData* asCurve(const DataPtr& data) {
  return data && data->dataType() == MFnData::kNurbsCurve ? static_cast<CurveData*>(data.get()) : nullptr;
}

class CurveShape : public MPxNode {
 public:
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    return computeNurbsShape<CurveData, CurveGeometry>(plug, block, {curveAttrs.create, curveAttrs.local, curveAttrs.worldSpace},
                                                       MFnData::kNurbsCurve);
  }
};

void curveTypeAttributes(NodeClass& cls) {
  const NurbsShapePlugs plugs = addNurbsShapePlugs(cls, MFnData::kNurbsCurve);
  curveAttrs.create = plugs.create;
  curveAttrs.local = plugs.local;
  curveAttrs.worldSpace = plugs.worldSpace;
}

// False means the shape is not a curve and the box is untouched. True with an empty box means a
// curve that has no data to read.
bool curveBounds(Node& shape, MBoundingBox* box) {
  if (!shape.hasFn(MFn::kNurbsCurve)) return false;
  *box = MBoundingBox();
  // The convex hull property: the curve lies inside its CVs' box.
  if (CurveData* local = asCurve(readData(plugAt(&shape, curveAttrs.local)))) {
    // CVs hold cartesian coordinates with the weight beside them, so the weight is dropped, not
    // divided out.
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
  return shapeOfKind(node, MFn::kNurbsCurve);
}

std::shared_ptr<CurveData> curveOutput(Node* shape) {
  if (!shape || !shape->isAlive() || !shape->hasFn(MFn::kNurbsCurve)) return nullptr;
  DataPtr d = readData(plugAt(shape, curveAttrs.local));
  if (!d || d->dataType() != MFnData::kNurbsCurve) return nullptr;
  return std::static_pointer_cast<CurveData>(d);
}

// Stores a copy, so later changes to the caller's geometry do not reach the shape.
MStatus setCurveGeometry(Node* shape, const CurveGeometry& geometry) {
  if (!shape || !shape->hasFn(MFn::kNurbsCurve)) return MS::kInvalidParameter;
  return Scene::current().setValue(
      plugAt(shape, curveAttrs.create),
      DataPtr(std::make_shared<CurveData>(std::make_shared<CurveGeometry>(geometry))));
}

NodePtr makeCurve(const std::string& name, const std::vector<MPoint>& cvs, const std::vector<double>& knots,
                  int degree, int form, std::string* error) {
  CurveGeometry geometry;
  // Checked before a node exists, so refused CVs or knots leave the scene as it was.
  if (!geometry.set(cvs, knots, degree, form, error)) return nullptr;
  NodeClass* transform = Registry::instance().findClass("transform");
  NodeClass* curve = Registry::instance().findClass("nurbsCurve");
  if (!transform || !curve) return nullptr;
  NodePtr top = createDagNode(transform, name.empty() ? "curve1" : name, nullptr);
  if (!top) return nullptr;
  NodePtr shape = createDagNode(curve, shapeNameFor(top->name()), top.get());
  if (!shape) {
    // Without its shape the transform would stay behind as an empty node.
    Scene::current().deleteNode(top.get());
    return nullptr;
  }
  setCurveGeometry(shape.get(), geometry);
  return top;
}

}  // namespace mhost
