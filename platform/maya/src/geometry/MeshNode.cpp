// The "mesh" shape type: inMesh, tweaks, outMesh and worldMesh, and the helpers that make meshes.

#include <maya/MDataBlock.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Access.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/NodeClass.h>

#include "GeometryInternal.h"

namespace mhost {

namespace {

// Filled in by meshTypeAttributes while the mesh type is being defined. The compute and the
// helpers below find their plugs through these pointers, so none of them can be used before that.
MeshAttributes meshAttrs;

void addMeshNodeAttribute(NodeClass& cls, const MObject& attribute) {
  cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(attribute)));
}

// Outputs are neither storable nor writable, because their value comes from the compute and a
// saved or typed-in value would compete with it.
MObject meshAttribute(const char* longName, const char* shortName, bool output) {
  MFnTypedAttribute t;
  MObject a = t.create(longName, shortName, MFnData::kMesh);
  t.setHidden(true);
  if (output) {
    t.setStorable(false);
    t.setWritable(false);
  }
  return a;
}

// The pointer is borrowed from data, so it is valid only while some DataPtr still holds the
// object. Null data and data of another type both give null.
MeshData* asMesh(const DataPtr& data) {
  return data && data->dataType() == MFnData::kMesh ? static_cast<MeshData*>(data.get()) : nullptr;
}

// The tweak of every vertex that has one (elements of pnts that are not all zero).
std::vector<std::pair<int, MVector>> readTweaks(Node* n) {
  std::vector<std::pair<int, MVector>> tweaks;
  PlugRef whole = plugAt(n, meshAttrs.pnts);
  // The whole array is evaluated before its store is opened, because only the elements found in
  // the store are visited below.
  Scene::current().evaluate(whole);
  PlugStore* s = n->store(meshAttrs.pnts, whole.indices, false);
  if (!s || !s->elements) return tweaks;
  // The indices are copied out first, since reading the child plugs goes through the scene and
  // should not happen while iterating over the element map.
  std::vector<int> indices;
  for (const auto& e : *s->elements) indices.push_back(e.first);
  for (int i : indices) {
    MVector v(readNumberPlug(plugAt(n, meshAttrs.pnt[0], i)), readNumberPlug(plugAt(n, meshAttrs.pnt[1], i)),
              readNumberPlug(plugAt(n, meshAttrs.pnt[2], i)));
    // Zero offsets are dropped, so a pnts array full of zeros counts as no tweaks and
    // computeOutMesh can still share its geometry.
    if (v.x != 0.0 || v.y != 0.0 || v.z != 0.0) tweaks.emplace_back(i, v);
  }
  return tweaks;
}

// outMesh: inMesh (baked into object space when it comes placed in the world) moved by the tweaks.
// Without tweaks the geometry is shared, accelerator and all.
MeshGeometryPtr computeOutMesh(Node* n) {
  MeshData* in = asMesh(readData(plugAt(n, meshAttrs.inMesh)));
  // An unconnected or empty inMesh gives an empty mesh rather than null, so outMesh always gets
  // mesh data.
  MeshGeometryPtr geometry = in ? in->sharedGeometry() : std::make_shared<MeshGeometry>();
  std::vector<std::pair<int, MVector>> tweaks = readTweaks(n);
  bool placed = in && !(in->matrix == MMatrix());
  if (!placed && tweaks.empty()) return geometry;
  // The incoming geometry may be shared with whatever feeds inMesh, so the points are changed on a
  // copy.
  auto moved = std::make_shared<MeshGeometry>(*geometry);
  std::vector<MPoint> points = moved->points();
  // The matrix goes first because tweaks are offsets in object space. With a matrix that scales by
  // 2, the point (1,0,0) and the tweak (0,1,0) give (2,1,0); in the other order the tweak would be
  // scaled too, giving (2,2,0).
  if (placed) {
    for (MPoint& p : points) p = p * in->matrix;
  }
  for (const auto& t : tweaks) {
    // Tweaks can outlive the vertices they were made for. On a mesh of 8 points a tweak at index 8
    // is skipped.
    if (t.first >= 0 && static_cast<size_t>(t.first) < points.size())
      points[static_cast<size_t>(t.first)] += t.second;
  }
  moved->setPoints(points);
  return moved;
}

class MeshShape : public MPxNode {
 public:
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    Node* n = mhost::nodeOf(block);
    const Attribute* a = mhost::plugRefOf(plug).attr;
    if (a == meshAttrs.outMesh) {
      storeOutput(plugAt(n, meshAttrs.outMesh), DataPtr(std::make_shared<MeshData>(computeOutMesh(n))));
      return MS::kSuccess;
    }
    // Built from the outMesh plug, so tweaks are already included. The geometry is shared with
    // outMesh and only the matrix differs; just element 0 is written.
    if (a == meshAttrs.worldMesh) {
      MeshData* out = asMesh(readData(plugAt(n, meshAttrs.outMesh)));
      MeshGeometryPtr geometry = out ? out->sharedGeometry() : std::make_shared<MeshGeometry>();
      storeOutput(plugAt(n, meshAttrs.worldMesh, 0),
                  DataPtr(std::make_shared<MeshData>(geometry, worldMatrixOf(n))));
      return MS::kSuccess;
    }
    return MS::kUnknownParameter;
  }
};

void meshTypeAttributes(NodeClass& cls) {
  MObject inMesh = meshAttribute("inMesh", "i", false);
  MObject outMesh = meshAttribute("outMesh", "o", true);
  MObject worldMesh = meshAttribute("worldMesh", "w", true);
  {
    // meshAttribute's own function set is gone by now, so a new one is attached to worldMesh to
    // make it a world-space array.
    MFnTypedAttribute t(worldMesh);
    t.setArray(true);
    t.setWorldSpace(true);
  }
  MFnNumericAttribute n;
  MObject px = n.create("pntx", "px", MFnNumericData::kFloat, 0.0);
  MObject py = n.create("pnty", "py", MFnNumericData::kFloat, 0.0);
  MObject pz = n.create("pntz", "pz", MFnNumericData::kFloat, 0.0);
  MObject pnts = n.create("pnts", "pt", px, py, pz);
  // After the compound is created, n refers to pnts, so these two settings apply to the parent and
  // not to pntz.
  n.setArray(true);
  n.setKeyable(true);
  MObject castsShadows = n.create("castsShadows", "csh", MFnNumericData::kBoolean, 1.0);
  MObject receiveShadows = n.create("receiveShadows", "rcsh", MFnNumericData::kBoolean, 1.0);
  for (const MObject* a : {&inMesh, &outMesh, &worldMesh, &pnts, &castsShadows, &receiveShadows})
    addMeshNodeAttribute(cls, *a);
  meshAttrs.inMesh = attributeOf(inMesh);
  meshAttrs.outMesh = attributeOf(outMesh);
  meshAttrs.worldMesh = attributeOf(worldMesh);
  meshAttrs.pnts = attributeOf(pnts);
  meshAttrs.pnt[0] = attributeOf(px);
  meshAttrs.pnt[1] = attributeOf(py);
  meshAttrs.pnt[2] = attributeOf(pz);
  cls.addAffects(meshAttrs.inMesh, meshAttrs.outMesh);
  cls.addAffects(meshAttrs.pnts, meshAttrs.outMesh);
  cls.addAffects(meshAttrs.inMesh, meshAttrs.worldMesh);
  cls.addAffects(meshAttrs.pnts, meshAttrs.worldMesh);
  cls.addAffects(meshAttrs.outMesh, meshAttrs.worldMesh);
  // Moving the shape changes worldMesh without touching outMesh, so the world matrix needs its own
  // dependency.
  if (Attribute* wm = cls.find("worldMatrix")) cls.addAffects(wm, meshAttrs.worldMesh);
}

// False means the shape is not a mesh and box is left alone. A mesh without output still returns
// true, with a default box.
bool meshBounds(Node& shape, MBoundingBox* box) {
  if (!shape.hasFn(MFn::kMesh)) return false;
  std::shared_ptr<MeshData> out = meshOutput(&shape);
  *box = out ? out->geometry().bounds() : MBoundingBox();
  return true;
}

// The constant exists only so that its initialiser runs when the library loads and queues the
// registration.
const bool registeredMeshNode = [] {
  registerBuiltinModule(30, [] {
    NodeClass* mesh = defineBuiltinType(
        "mesh", MFn::kMesh, "shape", [] { return static_cast<MPxNode*>(new MeshShape); }, meshTypeAttributes);
    if (mesh) mesh->isDag = true;
    addShapeBounds(meshBounds);
  });
  return true;
}();

}  // namespace

const MeshAttributes& meshAttributes() {
  return meshAttrs;
}

DataPtr readData(const PlugRef& plug) {
  const Value* v = Scene::current().valueOf(plug);
  if (!v) return nullptr;
  if (const DataPtr* d = std::get_if<DataPtr>(v)) return *d;
  return nullptr;
}

// Stores the value at the exact element, then marks the attribute's whole tree clean from its
// root.
void storeOutput(const PlugRef& plug, const Value& value) {
  if (PlugStore* s = plug.node->store(plug.attr, plug.indices, true)) s->value = value;
  PlugRef whole = plug;
  whole.indices.resize(plug.attr->arrayDepth, -1);
  // The resize above fills only added levels, so existing indices are overwritten here. For
  // worldMesh[0] the indices go from {0} to {-1}, which names the whole array.
  for (int i = 0; i < whole.indices.size(); ++i) whole.indices[i] = -1;
  if (PlugStore* s = plug.node->store(plug.attr, whole.indices, true)) s->markCleanTree();
}

double readNumberPlug(const PlugRef& plug) {
  const Value* v = Scene::current().valueOf(plug);
  return numberValue(v ? *v : Value(), plug.attr);
}

// Looks at the node itself and its direct children only. If every mesh child is an intermediate
// object, the first of them is returned.
Node* meshShapeOf(Node* node) {
  if (!node || !node->isAlive()) return nullptr;
  if (node->hasFn(MFn::kMesh)) return node;
  if (!node->hasFn(MFn::kTransform)) return nullptr;
  // The first mesh shape below that is not an intermediate object (the one the transform shows).
  Node* fallback = nullptr;
  for (Node* child : node->children()) {
    if (!child->isAlive() || !child->hasFn(MFn::kMesh)) continue;
    if (readNumberPlug(PlugRef{child, dagAttributes().intermediateObject, {}}) == 0.0) return child;
    if (!fallback) fallback = child;
  }
  return fallback;
}

std::shared_ptr<MeshData> meshOutput(Node* shape) {
  if (!shape || !shape->isAlive() || !shape->hasFn(MFn::kMesh)) return nullptr;
  DataPtr d = readData(plugAt(shape, meshAttrs.outMesh));
  if (!d || d->dataType() != MFnData::kMesh) return nullptr;
  return std::static_pointer_cast<MeshData>(d);
}

// Writes a copy of the geometry to inMesh, so the caller keeps its own. Tweaks already in pnts are
// left in place and are added on top when outMesh is computed.
MStatus setMeshGeometry(Node* shape, const MeshGeometry& geometry) {
  if (!shape || !shape->hasFn(MFn::kMesh)) return MS::kInvalidParameter;
  return Scene::current().setValue(
      plugAt(shape, meshAttrs.inMesh),
      DataPtr(std::make_shared<MeshData>(std::make_shared<MeshGeometry>(geometry))));
}

}  // namespace mhost
