// The host's DAG node types: the base every DAG node has, transforms and locators.

#include <maya/MBoundingBox.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxTransform.h>
#include <maya/MPxTransformationMatrix.h>
#include <mayahost/NodeClass.h>

namespace mhost {
namespace {

class BuiltinNode : public MPxNode {};
class BuiltinTransform : public MPxTransform {};
class BuiltinLocator : public MPxLocatorNode {};

void add(NodeClass& cls, const MObject& attribute) {
  cls.addAttribute(std::static_pointer_cast<Attribute>(attribute.shared()));
}

MObject triple(const char* longName, const char* shortName, MFnUnitAttribute::Type unit, double defaultValue,
               MObject* x, MObject* y, MObject* z) {
  MFnUnitAttribute u;
  MFnNumericAttribute n;
  const char* axes[] = {"X", "Y", "Z"};
  const char* shortAxes[] = {"x", "y", "z"};
  MObject* out[] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    MString ln = MString(longName) + axes[i];
    MString sn = MString(shortName) + shortAxes[i];
    if (unit == MFnUnitAttribute::kInvalid) {
      *out[i] = n.create(ln, sn, MFnNumericData::kDouble, defaultValue);
    } else {
      *out[i] = u.create(ln, sn, unit, defaultValue);
    }
  }
  return n.create(longName, shortName, *x, *y, *z);
}

void dagNodeAttributes(NodeClass& cls) {
  MFnNumericAttribute n;
  MObject visibility = n.create("visibility", "v", MFnNumericData::kBoolean, 1);
  n.setKeyable(true);
  add(cls, visibility);
  MObject intermediate = n.create("intermediateObject", "io", MFnNumericData::kBoolean, 0);
  add(cls, intermediate);
  MFnMatrixAttribute m;
  MObject matrix = m.create("matrix", "m");
  m.setStorable(false);
  m.setWritable(false);
  add(cls, matrix);
  MObject worldMatrix = m.create("worldMatrix", "wm");
  m.setArray(true);
  m.setStorable(false);
  m.setWritable(false);
  m.setWorldSpace(true);
  add(cls, worldMatrix);
  MObject parentMatrix = m.create("parentMatrix", "pm");
  m.setArray(true);
  m.setStorable(false);
  m.setWritable(false);
  m.setWorldSpace(true);
  add(cls, parentMatrix);
  MPxTransform::visibility = MPxLocatorNode::visibility = visibility;
  MPxLocatorNode::intermediateObject = intermediate;
  MPxTransform::matrix = matrix;
  MPxTransform::worldMatrix = MPxLocatorNode::worldMatrix = worldMatrix;
  MPxTransform::parentMatrix = MPxLocatorNode::parentMatrix = parentMatrix;
}

void transformAttributes(NodeClass& cls) {
  add(cls, MPxTransform::translate = triple("translate", "t", MFnUnitAttribute::kDistance, 0.0, &MPxTransform::translateX,
                                            &MPxTransform::translateY, &MPxTransform::translateZ));
  add(cls, MPxTransform::rotate = triple("rotate", "r", MFnUnitAttribute::kAngle, 0.0, &MPxTransform::rotateX,
                                         &MPxTransform::rotateY, &MPxTransform::rotateZ));
  add(cls, MPxTransform::scale = triple("scale", "s", MFnUnitAttribute::kInvalid, 1.0, &MPxTransform::scaleX,
                                        &MPxTransform::scaleY, &MPxTransform::scaleZ));
  MFnEnumAttribute e;
  MPxTransform::rotateOrder = e.create("rotateOrder", "ro", 0);
  const char* orders[] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};
  for (short i = 0; i < 6; ++i) e.addField(orders[i], i);
  add(cls, MPxTransform::rotateOrder);
  for (const MObject* a : {&MPxTransform::translate, &MPxTransform::rotate, &MPxTransform::scale,
                           &MPxTransform::rotateOrder}) {
    cls.addAffects(attributeOf(*a), attributeOf(MPxTransform::matrix));
  }
}

void locatorAttributes(NodeClass& cls) {
  add(cls, MPxLocatorNode::localPosition =
               triple("localPosition", "lp", MFnUnitAttribute::kDistance, 0.0, &MPxLocatorNode::localPositionX,
                      &MPxLocatorNode::localPositionY, &MPxLocatorNode::localPositionZ));
  add(cls, MPxLocatorNode::localScale =
               triple("localScale", "los", MFnUnitAttribute::kDistance, 1.0, &MPxLocatorNode::localScaleX,
                      &MPxLocatorNode::localScaleY, &MPxLocatorNode::localScaleZ));
}

const bool registered = [] {
  registerBuiltinModule(10, [] {
    defineBuiltinType("dagNode", MFn::kDagNode, "node", nullptr, dagNodeAttributes);
    NodeClass* t = defineBuiltinType("transform", MFn::kTransform, "dagNode",
                                     [] { return static_cast<MPxNode*>(new BuiltinTransform); }, transformAttributes);
    if (t) t->isDag = true;
    NodeClass* shape = defineBuiltinType("shape", MFn::kShape, "dagNode", nullptr, nullptr);
    if (shape) shape->isDag = true;
    NodeClass* loc = defineBuiltinType("locator", MFn::kLocator, "shape",
                                       [] { return static_cast<MPxNode*>(new BuiltinLocator); }, locatorAttributes);
    if (loc) loc->isDag = true;
  });
  return true;
}();

}  // namespace
}  // namespace mhost

// ---- base classes ----

MObject MPxLocatorNode::underWorldObject;
MObject MPxLocatorNode::localPosition;
MObject MPxLocatorNode::localPositionX;
MObject MPxLocatorNode::localPositionY;
MObject MPxLocatorNode::localPositionZ;
MObject MPxLocatorNode::worldPosition;
MObject MPxLocatorNode::localScale;
MObject MPxLocatorNode::localScaleX;
MObject MPxLocatorNode::localScaleY;
MObject MPxLocatorNode::localScaleZ;
MObject MPxLocatorNode::nodeBoundingBox;
MObject MPxLocatorNode::visibility;
MObject MPxLocatorNode::intermediateObject;
MObject MPxLocatorNode::worldMatrix;
MObject MPxLocatorNode::parentMatrix;

MPxLocatorNode::MPxLocatorNode() = default;
MPxLocatorNode::~MPxLocatorNode() = default;
void MPxLocatorNode::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {}
bool MPxLocatorNode::isBounded() const { return false; }
MBoundingBox MPxLocatorNode::boundingBox() const { return MBoundingBox(); }

MObject MPxTransform::translate;
MObject MPxTransform::translateX;
MObject MPxTransform::translateY;
MObject MPxTransform::translateZ;
MObject MPxTransform::rotate;
MObject MPxTransform::rotateX;
MObject MPxTransform::rotateY;
MObject MPxTransform::rotateZ;
MObject MPxTransform::rotateOrder;
MObject MPxTransform::scale;
MObject MPxTransform::scaleX;
MObject MPxTransform::scaleY;
MObject MPxTransform::scaleZ;
MObject MPxTransform::visibility;
MObject MPxTransform::matrix;
MObject MPxTransform::worldMatrix;
MObject MPxTransform::parentMatrix;

MPxTransform::MPxTransform() = default;
MPxTransform::MPxTransform(MPxTransformationMatrix* matrix) : baseTransformationMatrix(matrix) {}
MPxTransform::~MPxTransform() { delete baseTransformationMatrix; }

void MPxTransform::adoptTransformationMatrix(MPxTransformationMatrix* matrix) {
  if (matrix == baseTransformationMatrix) return;
  delete baseTransformationMatrix;
  baseTransformationMatrix = matrix;
}

MPxTransformationMatrix::MPxTransformationMatrix() = default;
MPxTransformationMatrix::~MPxTransformationMatrix() = default;
