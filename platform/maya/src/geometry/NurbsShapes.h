#pragma once
// What the NURBS shape types ("nurbsCurve", "nurbsSurface") share: their plugs and their compute.
//   create      the shape's own geometry (hidden), or what feeds it;
//   local       create in the shape's own space (placed data brought into it);
//   worldSpace  local placed by the shape's world matrix (world-space, an array of one).

#include <maya/MDataBlock.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <mayahost/Access.h>
#include <mayahost/Dag.h>
#include <mayahost/NodeClass.h>

#include <memory>
#include <vector>

#include "GeometryInternal.h"

namespace mhost {

struct NurbsShapePlugs {
  Attribute* create = nullptr;
  Attribute* local = nullptr;
  Attribute* worldSpace = nullptr;
};

/// Adds the three plugs of data type `dataType` and their affects to a shape type.
inline NurbsShapePlugs addNurbsShapePlugs(NodeClass& cls, MFnData::Type dataType) {
  MFnTypedAttribute t;
  MObject create = t.create("create", "cr", dataType);
  t.setHidden(true);
  MObject local = t.create("local", "l", dataType);
  t.setStorable(false);
  t.setWritable(false);
  MObject worldSpace = t.create("worldSpace", "ws", dataType);
  t.setStorable(false);
  t.setWritable(false);
  t.setArray(true);
  t.setWorldSpace(true);
  for (const MObject* a : {&create, &local, &worldSpace})
    cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(*a)));
  NurbsShapePlugs plugs{attributeOf(create), attributeOf(local), attributeOf(worldSpace)};
  cls.addAffects(plugs.create, plugs.local);
  cls.addAffects(plugs.create, plugs.worldSpace);
  cls.addAffects(plugs.local, plugs.worldSpace);
  if (Attribute* wm = cls.find("worldMatrix")) cls.addAffects(wm, plugs.worldSpace);
  return plugs;
}

/// The compute of `local` and `worldSpace[0]` for shapes whose data is DataT (with a matrix and
/// a shared GeometryT holding CVs); kUnknownParameter for other plugs.
template <class DataT, class GeometryT>
MStatus computeNurbsShape(const MPlug& plug, MDataBlock& block, const NurbsShapePlugs& plugs, int dataType) {
  Node* n = mhost::nodeOf(block);
  const Attribute* a = mhost::plugRefOf(plug).attr;
  auto read = [&](Attribute* attribute) -> DataT* {
    DataPtr d = readData(plugAt(n, attribute));
    return d && d->dataType() == dataType ? static_cast<DataT*>(d.get()) : nullptr;
  };
  if (a == plugs.local) {
    DataT* in = read(plugs.create);
    std::shared_ptr<GeometryT> geometry = in ? in->sharedGeometry() : std::make_shared<GeometryT>();
    if (in && !(in->matrix == MMatrix())) {
      auto placed = std::make_shared<GeometryT>(*geometry);
      std::vector<MPoint> cvs = placed->cvs();
      for (MPoint& p : cvs) {
        MPoint moved = MPoint(p.x, p.y, p.z) * in->matrix;
        p = MPoint(moved.x, moved.y, moved.z, p.w);
      }
      placed->setCVs(cvs);
      geometry = placed;
    }
    storeOutput(plugAt(n, plugs.local), DataPtr(std::make_shared<DataT>(geometry)));
    return MS::kSuccess;
  }
  if (a == plugs.worldSpace) {
    DataT* local = read(plugs.local);
    std::shared_ptr<GeometryT> geometry = local ? local->sharedGeometry() : std::make_shared<GeometryT>();
    storeOutput(plugAt(n, plugs.worldSpace, 0), DataPtr(std::make_shared<DataT>(geometry, worldMatrixOf(n))));
    return MS::kSuccess;
  }
  return MS::kUnknownParameter;
}

/// The shape of `kind` at or directly below `node` (the node itself when it is one), or null.
inline Node* shapeOfKind(Node* node, MFn::Type kind) {
  if (!node || !node->isAlive()) return nullptr;
  if (node->hasFn(kind)) return node;
  if (!node->hasFn(MFn::kTransform)) return nullptr;
  for (Node* child : node->children()) {
    if (child->isAlive() && child->hasFn(kind)) return child;
  }
  return nullptr;
}

}  // namespace mhost
