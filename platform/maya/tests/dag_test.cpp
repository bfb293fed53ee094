// The DAG: the world, parenting, creation and naming, deletion, paths, the matrices every DAG
// node computes (transforms, joints, locators, plug-in transforms), transform function sets and
// concurrent reads.

#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnIkJoint.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTransform.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxTransform.h>
#include <maya/MPxTransformationMatrix.h>
#include <mayahost/Dag.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "HostTestSupport.h"
#include "MathTestHelpers.h"

using hosttest::plug;
using mathtest::deg;
using mathtest::rotX;
using mathtest::rotY;
using mathtest::rotZ;
using mathtest::scale;
using mathtest::translate;

namespace {

// ---- plug-in types built on the host's transform and locator ----

class Marker : public MPxLocatorNode {
 public:
  static void* creator() { return new Marker; }
  static MStatus initialize() { return MS::kSuccess; }
  bool isBounded() const override { return true; }
  MBoundingBox boundingBox() const override { return MBoundingBox(MPoint(-1, 0, -2), MPoint(1, 4, 2)); }
};

class Holder : public MPxTransform {
 public:
  static void* creator() { return new Holder; }
  static MStatus initialize() { return MS::kSuccess; }
  // A plug-in transform whose compute answers success for everything must still get its matrices.
  MStatus compute(const MPlug&, MDataBlock&) override { return MS::kSuccess; }
};

// A plug-in transform that records what the host tells it has changed.
class Watcher : public MPxTransform {
 public:
  static void* creator() { return new Watcher; }
  static MStatus initialize() { return MS::kSuccess; }
  MStatus setDependentsDirty(const MPlug& plug, MPlugArray&) override {
    told.push_back(plug.partialName().asChar());
    return MS::kSuccess;
  }
  std::vector<std::string> told;
};

class Plain : public MPxNode {
 public:
  static void* creator() { return new Plain; }
  static MStatus initialize() { return MS::kSuccess; }
};

class HolderMatrix : public MPxTransformationMatrix {
 public:
  static MPxTransformationMatrix* creator() { return new HolderMatrix; }
};

MMatrix plugMatrix(const MObject& node, const char* attr, int element = -1) {
  MPlug p = plug(node, attr);
  if (element >= 0) p = p.elementByLogicalIndex(static_cast<unsigned int>(element));
  return MFnMatrixData(p.asMObject()).matrix();
}

void setTriple(const MObject& node, const char* attr, double x, double y, double z) {
  MPlug p = plug(node, attr);
  p.child(0).setValue(x);
  p.child(1).setValue(y);
  p.child(2).setValue(z);
}

unsigned int worldChildCount() {
  return MFnDagNode(mhost::objectHandle(mhost::worldNode()->shared_from_this())).childCount();
}

MMatrix worldOf(const MObject& node) {
  MDagPath path;
  EXPECT_TRUE(MDagPath::getAPathTo(node, path));
  return path.inclusiveMatrix();
}

MString nameOf(const MObject& node) {
  return MFnDependencyNode(node).name();
}

class DagTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plugin_ = hosttest::openSuitePlugin("dagTests");
    MFnPlugin fn(*plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerNode("Marker", MTypeId(0x00072101), Marker::creator, Marker::initialize,
                                MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerNode("Plain", MTypeId(0x00072104), Plain::creator, Plain::initialize));
    ASSERT_TRUE(fn.registerTransform("Holder", MTypeId(0x00072102), Holder::creator, Holder::initialize,
                                     HolderMatrix::creator, MTypeId(0x00072103)));
    ASSERT_TRUE(fn.registerTransform("Watcher", MTypeId(0x00072105), Watcher::creator, Watcher::initialize,
                                     HolderMatrix::creator, MTypeId(0x00072106)));
  }
  static void TearDownTestSuite() { hosttest::closeSuitePlugin(plugin_); }
  void SetUp() override { hosttest::freshScene(); }

  static MObject dag(const char* type, const char* name, const MObject& parent = MObject::kNullObj) {
    MFnDagNode fn;
    MStatus s;
    MObject o = fn.create(type, name, parent, &s);
    EXPECT_TRUE(s) << type << " " << name;
    return o;
  }
  static MObject* plugin_;
};
MObject* DagTest::plugin_ = nullptr;

// ---- structure and names ----

TEST_F(DagTest, TopLevelNodesHangUnderTheWorldInCreationOrder) {
  const unsigned int startup = worldChildCount();  // the new scene's own (its cameras)
  MObject a = dag("transform", "a");
  MObject b = dag("joint", "b");
  MObject c = dag("transform", "c", a);
  MFnDagNode fa(a);
  ASSERT_EQ(fa.parentCount(), 1u);
  MObject world = fa.parent(0);
  EXPECT_EQ(world.apiType(), MFn::kWorld);
  EXPECT_EQ(nameOf(world), "world");
  MFnDagNode fw(world);
  EXPECT_EQ(fw.parentCount(), 0u);
  EXPECT_TRUE(fw.parent(0).isNull());
  ASSERT_EQ(fw.childCount(), startup + 2u);
  EXPECT_EQ(fw.child(startup), a);
  EXPECT_EQ(fw.child(startup + 1), b);
  EXPECT_EQ(MFnDagNode(c).parent(0), a);
  EXPECT_TRUE(MFnDagNode(c).isChildOf(a));
  EXPECT_TRUE(MFnDagNode(c).isChildOf(world));
  EXPECT_TRUE(fa.isParentOf(c));
  EXPECT_EQ(MFnDagNode(c).fullPathName(), "|a|c");
  EXPECT_EQ(MFnDagNode(c).partialPathName(), "c");
  EXPECT_EQ(fw.fullPathName(), "");
}

TEST_F(DagTest, NamesFollowTheClashRuleAndShapesGetATransform) {
  MObject t1 = dag("transform", "");
  MObject t2 = dag("transform", "");
  EXPECT_EQ(nameOf(t1), "transform1");
  EXPECT_EQ(nameOf(t2), "transform2");
  EXPECT_EQ(nameOf(dag("transform", "grp")), "grp");
  EXPECT_EQ(nameOf(dag("transform", "grp")), "grp1");
  EXPECT_EQ(nameOf(dag("transform", "grp1")), "grp2");

  // A shape made without a parent: the new transform is the answer and the shape takes the name.
  MObject top = dag("Marker", "HrdAgent3Shape");
  EXPECT_EQ(top.apiType(), MFn::kTransform);
  EXPECT_EQ(nameOf(top), "transform3");
  MFnDagNode ft(top);
  ASSERT_EQ(ft.childCount(), 1u);
  MObject shape = ft.child(0);
  EXPECT_EQ(nameOf(shape), "HrdAgent3Shape");
  EXPECT_EQ(shape.apiType(), MFn::kPluginLocatorNode);
  EXPECT_TRUE(shape.hasFn(MFn::kLocator));
  // The dependency-node creation answers the same way.
  MFnDependencyNode fd;
  MObject viaDg = fd.create("locator", "loose");
  EXPECT_EQ(viaDg.apiType(), MFn::kTransform);
  EXPECT_EQ(nameOf(MFnDagNode(viaDg).child(0)), "loose");
  // Naming the world as the parent is the same as naming none.
  MObject viaWorld = dag("Marker", "underWorldShape", MFnDagNode(top).parent(0));
  EXPECT_EQ(viaWorld.apiType(), MFn::kTransform);

  // The agent pattern: a named transform, then the shape under it with its own name.
  MObject agent = dag("transform", "HrdAgent12");
  MObject agentShape = dag("Marker", "HrdAgent12Shape", agent);
  EXPECT_EQ(agentShape.apiType(), MFn::kPluginLocatorNode);
  EXPECT_EQ(MFnDagNode(agentShape).parent(0), agent);
  EXPECT_EQ(MFnDagNode(agentShape).fullPathName(), "|HrdAgent12|HrdAgent12Shape");

  // Renaming keeps names unique by the same rule.
  MFnDependencyNode fn(t2);
  EXPECT_EQ(fn.setName("grp"), "grp3");
  EXPECT_EQ(MFnDagNode(t2).fullPathName(), "|grp3");
}

// The kinds each node answers to: the type's own, those above it in the kind tree, and for a
// plug-in type its base type's; asked of built-in and plug-in types alike.
TEST_F(DagTest, NodesAnswerToTheirKindAndEveryKindAboveIt) {
  MObject transform = dag("transform", "t");
  MObject joint = dag("joint", "j");
  MObject locator = MFnDagNode(dag("locator", "l")).child(0);
  MObject marker = dag("Marker", "mShape", transform);
  MObject holder = dag("Holder", "h");
  MObject plain = MFnDependencyNode().create("Plain", "p");
  struct Row {
    const char* name;
    MObject node;
    std::vector<MFn::Type> is;
    std::vector<MFn::Type> isNot;
  };
  const std::vector<Row> rows = {
      {"transform", transform,
       {MFn::kBase, MFn::kNamedObject, MFn::kDependencyNode, MFn::kDagNode, MFn::kTransform},
       {MFn::kJoint, MFn::kShape, MFn::kLocator, MFn::kPluginLocatorNode, MFn::kMesh, MFn::kInvalid}},
      {"joint", joint, {MFn::kDagNode, MFn::kTransform, MFn::kJoint}, {MFn::kShape, MFn::kPluginTransformNode}},
      {"locator", locator, {MFn::kDagNode, MFn::kShape, MFn::kLocator}, {MFn::kTransform, MFn::kPluginLocatorNode}},
      {"Marker", marker,
       {MFn::kDependencyNode, MFn::kDagNode, MFn::kShape, MFn::kLocator, MFn::kPluginLocatorNode},
       {MFn::kTransform, MFn::kJoint, MFn::kMesh, MFn::kPluginTransformNode}},
      {"Holder", holder, {MFn::kDagNode, MFn::kTransform, MFn::kPluginTransformNode}, {MFn::kJoint, MFn::kShape}},
      {"Plain", plain, {MFn::kBase, MFn::kDependencyNode, MFn::kPluginDependNode}, {MFn::kDagNode, MFn::kTransform}},
  };
  for (const Row& row : rows) {
    ASSERT_FALSE(row.node.isNull()) << row.name;
    for (MFn::Type type : row.is) EXPECT_TRUE(row.node.hasFn(type)) << row.name << " " << mhost::fnName(type);
    for (MFn::Type type : row.isNot) EXPECT_FALSE(row.node.hasFn(type)) << row.name << " " << mhost::fnName(type);
  }
  // Kinds that are no node's answer the same way through the kind tree.
  EXPECT_TRUE(mhost::fnIsA(MFn::kPointLight, MFn::kLight));
  EXPECT_TRUE(mhost::fnIsA(MFn::kPointLight, MFn::kDagNode));
  EXPECT_FALSE(mhost::fnIsA(MFn::kPointLight, MFn::kAmbientLight));
  EXPECT_TRUE(mhost::fnIsA(MFn::kDoubleLinearAttribute, MFn::kAttribute));
  EXPECT_FALSE(mhost::fnIsA(MFn::kDoubleLinearAttribute, MFn::kNumericAttribute));
  EXPECT_TRUE(mhost::fnIsA(MFn::kMeshVertComponent, MFn::kComponent));
  EXPECT_FALSE(mhost::fnIsA(MFn::kInvalid, MFn::kInvalid));
  EXPECT_FALSE(mhost::fnIsA(MFn::kBase, MFn::kDependencyNode));
}

TEST_F(DagTest, CreationFailsForANonDagParentAndForTheWorldType) {
  MObject plain = MFnDependencyNode().create("Plain", "plain");
  ASSERT_FALSE(plain.isNull());
  MFnDagNode fn;
  MStatus s;
  EXPECT_TRUE(fn.create("transform", "x", plain, &s).isNull());
  EXPECT_FALSE(s);
  EXPECT_TRUE(fn.create("world", "w2", MObject::kNullObj, &s).isNull());
  EXPECT_FALSE(s);
  EXPECT_TRUE(fn.create("noSuchType", "x", MObject::kNullObj, &s).isNull());
  EXPECT_FALSE(s);
  EXPECT_FALSE(MFnDagNode().setObject(plain));
  // Shapes are leaves.
  MObject shape = MFnDagNode(dag("locator", "leafShape")).child(0);
  EXPECT_TRUE(fn.create("transform", "x", shape, &s).isNull());
  EXPECT_FALSE(s);
  MObject loose = dag("transform", "loose");
  EXPECT_FALSE(MFnDagNode(shape).addChild(loose));
  EXPECT_EQ(mhost::Scene::current().findNode("x"), nullptr);
}

TEST_F(DagTest, ReparentingMovesTheNodeAndRefusesCycles) {
  MObject a = dag("transform", "a");
  MObject b = dag("transform", "b");
  MObject c = dag("transform", "c", a);
  MObject d = dag("transform", "d", a);
  MFnDagNode fb(b);
  EXPECT_TRUE(fb.addChild(c));
  EXPECT_EQ(MFnDagNode(c).parent(0), b);
  EXPECT_EQ(MFnDagNode(a).childCount(), 1u);
  EXPECT_EQ(MFnDagNode(a).child(0), d);
  EXPECT_EQ(MFnDagNode(c).fullPathName(), "|b|c");
  // Insert before the first child.
  EXPECT_TRUE(fb.addChild(d, 0));
  EXPECT_EQ(fb.child(0), d);
  EXPECT_EQ(fb.child(1), c);
  // A node cannot go below itself or its own descendants.
  MFnDagNode fc(c);
  EXPECT_FALSE(fc.addChild(b));
  EXPECT_FALSE(MFnDagNode(b).addChild(b));
  // The modifier queues the move; no parent means the world.
  MDagModifier mod;
  EXPECT_TRUE(mod.reparentNode(c));
  EXPECT_EQ(MFnDagNode(c).parent(0), b);
  EXPECT_TRUE(mod.doIt());
  EXPECT_EQ(MFnDagNode(c).fullPathName(), "|c");
  EXPECT_TRUE(MFnDagNode(c).parent(0).hasFn(MFn::kWorld));
  EXPECT_TRUE(fb.removeChild(d));
  EXPECT_EQ(MFnDagNode(d).fullPathName(), "|d");
  EXPECT_TRUE(MFnDagNode(d).parent(0).hasFn(MFn::kWorld));
}

TEST_F(DagTest, DeletingANodeDeletesItsSubtreeDeepestFirst) {
  const unsigned int startup = worldChildCount();
  MObject a = dag("transform", "a");
  MObject b = dag("joint", "b", a);
  MObject c = dag("joint", "c", b);
  MObject other = dag("transform", "other");
  ASSERT_TRUE(mhost::Scene::current().deleteNode(mhost::nodeOf(a)));
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(b.isNull());
  EXPECT_TRUE(c.isNull());
  EXPECT_FALSE(other.isNull());
  EXPECT_EQ(MFnDagNode(MFnDagNode(other).parent(0)).childCount(), startup + 1u);

  // Queued deepest first, as the placement command does: every deletion succeeds.
  MObject g = dag("transform", "g");
  MObject h = dag("transform", "h", g);
  MObject i = dag("Marker", "iShape", h);
  MDagModifier mod;
  for (const MObject* o : {&i, &h, &g}) EXPECT_TRUE(mod.deleteNode(*o));
  EXPECT_TRUE(mod.doIt());
  EXPECT_TRUE(g.isNull());
  EXPECT_TRUE(i.isNull());
}

TEST_F(DagTest, PathsNameTheirNodesAndFollowPops) {
  MObject a = dag("transform", "a");
  MObject shapeParent = dag("transform", "b", a);
  MObject shape = dag("Marker", "bShape", shapeParent);
  MDagPath path;
  ASSERT_TRUE(MFnDagNode(shape).getPath(path));
  EXPECT_TRUE(path.isValid());
  EXPECT_EQ(path.length(), 3u);
  EXPECT_EQ(path.fullPathName(), "|a|b|bShape");
  EXPECT_EQ(path.partialPathName(), "bShape");
  EXPECT_EQ(path.node(), shape);
  EXPECT_EQ(path.transform(), shapeParent);
  EXPECT_TRUE(path.hasFn(MFn::kLocator));
  MDagPath up = path;
  EXPECT_TRUE(up.pop());
  EXPECT_EQ(up.node(), shapeParent);
  EXPECT_NE(up, path);
  unsigned int shapes = 0;
  EXPECT_TRUE(up.numberOfShapesDirectlyBelow(shapes));
  EXPECT_EQ(shapes, 1u);
  EXPECT_TRUE(up.extendToShape());
  EXPECT_EQ(up, path);
  EXPECT_FALSE(path.pop(4));
  MDagPath world = path;
  EXPECT_TRUE(world.pop(3));
  EXPECT_EQ(world.length(), 0u);
  EXPECT_EQ(world.fullPathName(), "");
  EXPECT_EQ(world.apiType(), MFn::kWorld);
  // Reparenting leaves the old path invalid; a new path finds the node.
  MObject keepShape = shape;
  ASSERT_TRUE(mhost::reparent(mhost::nodeOf(shape), nullptr));
  EXPECT_FALSE(path.isValid());
  ASSERT_TRUE(MDagPath::getAPathTo(keepShape, path));
  EXPECT_EQ(path.fullPathName(), "|bShape");
  EXPECT_EQ(mhost::findDagNodeByPath("|a|b"), mhost::nodeOf(shapeParent));
  EXPECT_EQ(mhost::findDagNodeByPath("a|b"), mhost::nodeOf(shapeParent));
  EXPECT_EQ(mhost::findDagNodeByPath("b"), mhost::nodeOf(shapeParent));
  EXPECT_EQ(mhost::findDagNodeByPath("|b"), nullptr);
  EXPECT_EQ(mhost::findDagNodeByPath("x|b"), nullptr);
}

// ---- matrices ----

// A three-joint chain with joint orients, rotate axes, non-uniform scale, an inverse scale fed by
// the parent's scale and two rotate orders, worked out by hand with quarter turns:
//   j1: S (2,1,1), R z90 (xyz), T (1,2,3)
//   j2: R x90 (xyz), JO z90, IS = 1 / (2,1,1), T (3,0,0)
//   j3: S (1,3,1), RA z90, R (x90, y90) in zyx order = Ry90 x Rx90, T (0,2,0)
TEST_F(DagTest, JointChainWorldMatricesMatchTheHandWorkedValues) {
  MFnIkJoint fn;
  MObject j1 = fn.create();
  MObject j2 = fn.create(j1);
  MObject j3 = fn.create(j2);
  setTriple(j1, "scale", 2, 1, 1);
  setTriple(j1, "rotate", 0, 0, deg(90));
  setTriple(j1, "translate", 1, 2, 3);
  setTriple(j2, "rotate", deg(90), 0, 0);
  MFnIkJoint(j2).setOrientation(MEulerRotation(0, 0, deg(90)));
  setTriple(j2, "translate", 3, 0, 0);
  setTriple(j3, "scale", 1, 3, 1);
  setTriple(j3, "rotateAxis", 0, 0, deg(90));
  plug(j3, "rotateOrder").setValue(5);
  setTriple(j3, "rotate", deg(90), deg(90), 0);
  setTriple(j3, "translate", 0, 2, 0);
  MDGModifier mod;
  mod.connect(plug(j1, "scale"), plug(j2, "inverseScale"));
  mod.connect(plug(j2, "scale"), plug(j3, "inverseScale"));
  ASSERT_TRUE(mod.doIt());

  const double w1[4][4] = {{0, 2, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
  const double w2[4][4] = {{-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {1, 8, 3, 1}};
  const double w3[4][4] = {{0, 1, 0, 0}, {0, 0, -3, 0}, {-1, 0, 0, 0}, {1, 8, 5, 1}};
  EXPECT_MATRIX_NEAR(worldOf(j1), MMatrix(w1), 1e-12);
  EXPECT_MATRIX_NEAR(worldOf(j2), MMatrix(w2), 1e-12);
  EXPECT_MATRIX_NEAR(worldOf(j3), MMatrix(w3), 1e-12);
  // The path, the plugs and the function sets agree.
  MDagPath p3;
  MDagPath::getAPathTo(j3, p3);
  EXPECT_EQ(p3.inclusiveMatrix(), plugMatrix(j3, "worldMatrix", 0));
  EXPECT_EQ(p3.exclusiveMatrix(), plugMatrix(j3, "parentMatrix", 0));
  EXPECT_EQ(p3.exclusiveMatrix(), worldOf(j2));
  EXPECT_MATRIX_NEAR(p3.inclusiveMatrixInverse(), MMatrix(w3).inverse(), 1e-12);
  EXPECT_MATRIX_NEAR(plugMatrix(j3, "worldInverseMatrix", 0), MMatrix(w3).inverse(), 1e-12);
  EXPECT_MATRIX_NEAR(plugMatrix(j3, "parentInverseMatrix", 0), MMatrix(w2).inverse(), 1e-12);
  EXPECT_EQ(MFnDagNode(j3).transformationMatrix(), plugMatrix(j3, "matrix"));
  EXPECT_MATRIX_NEAR(plugMatrix(j3, "inverseMatrix"), plugMatrix(j3, "matrix").inverse(), 1e-12);
  // Without segment scale compensation the parent's scale is not divided out.
  plug(j2, "segmentScaleCompensate").setValue(false);
  EXPECT_MATRIX_NEAR(plugMatrix(j2, "matrix"), rotX(deg(90)) * rotZ(deg(90)) * translate(3, 0, 0), 1e-12);
}

// The same formula at angles that are not quarter turns, against elementary matrices.
TEST_F(DagTest, JointMatrixFollowsTheDocumentedFormulaForEveryRotateOrder) {
  const double a = deg(30), b = deg(-50), c = deg(75);
  const MMatrix R[6] = {
      rotX(a) * rotY(b) * rotZ(c), rotY(b) * rotZ(c) * rotX(a), rotZ(c) * rotX(a) * rotY(b),
      rotX(a) * rotZ(c) * rotY(b), rotY(b) * rotX(a) * rotZ(c), rotZ(c) * rotY(b) * rotX(a),
  };
  MObject parent = dag("transform", "p");
  setTriple(parent, "scale", 1.5, 0.5, 2);
  MObject j = dag("joint", "j", parent);
  setTriple(j, "translate", 0.3, -2, 5);
  setTriple(j, "rotate", a, b, c);
  setTriple(j, "scale", 0.7, 1.1, 2.5);
  setTriple(j, "rotateAxis", deg(10), deg(20), deg(-35));
  setTriple(j, "jointOrient", deg(-15), deg(40), deg(5));
  setTriple(j, "inverseScale", 1.5, 0.5, 2);
  const MMatrix ra = rotX(deg(10)) * rotY(deg(20)) * rotZ(deg(-35));
  const MMatrix jo = rotX(deg(-15)) * rotY(deg(40)) * rotZ(deg(5));
  const MMatrix is = scale(1 / 1.5, 1 / 0.5, 1 / 2.0);
  for (int order = 0; order < 6; ++order) {
    plug(j, "rotateOrder").setValue(order);
    MMatrix local = scale(0.7, 1.1, 2.5) * ra * R[order] * jo * is * translate(0.3, -2, 5);
    EXPECT_MATRIX_NEAR(plugMatrix(j, "matrix"), local, 1e-12) << "order " << order;
    EXPECT_MATRIX_NEAR(worldOf(j), local * scale(1.5, 0.5, 2), 1e-12) << "order " << order;
  }
}

TEST_F(DagTest, TransformMatrixComposesPivotsShearAndRotateAxis) {
  MObject t = dag("transform", "t");
  plug(t, "rotateZ").setValue(deg(90));
  setTriple(t, "rotatePivot", 1, 0, 0);
  EXPECT_MATRIX_NEAR(plugMatrix(t, "matrix"), rotZ(deg(90)) * translate(1, -1, 0), 1e-12);
  // Every component at once, against the transformation matrix's own composition.
  setTriple(t, "translate", 4, 5, 6);
  setTriple(t, "scale", 2, 3, 0.5);
  setTriple(t, "shear", 0.1, 0.2, 0.3);
  setTriple(t, "rotateAxis", deg(5), deg(10), deg(15));
  setTriple(t, "scalePivot", 0.5, 0.5, 0.5);
  setTriple(t, "scalePivotTranslate", 0.1, 0, 0);
  setTriple(t, "rotatePivotTranslate", 0, 0.2, 0);
  plug(t, "rotateOrder").setValue(2);
  MFnTransform ft(t);
  MTransformationMatrix tm = ft.transformation();
  EXPECT_EQ(plugMatrix(t, "matrix"), tm.asMatrix());
  EXPECT_EQ(tm.rotationOrder(), MTransformationMatrix::kZXY);
  const MMatrix sp = translate(0.5, 0.5, 0.5), rp = translate(1, 0, 0);
  const MMatrix expected = sp.inverse() * scale(2, 3, 0.5) * mathtest::shear(0.1, 0.2, 0.3) * sp *
                           translate(0.1, 0, 0) * rp.inverse() * rotX(deg(5)) * rotY(deg(10)) *
                           rotZ(deg(15)) * rotZ(deg(90)) * rp * translate(0, 0.2, 0) * translate(4, 5, 6);
  EXPECT_MATRIX_NEAR(plugMatrix(t, "matrix"), expected, 1e-12);
}

// The rotate axis alone, as the transformation holds it, whether the node keeps its components or
// a connection feeds one of them.
TEST_F(DagTest, TheRotateOrientationIsTheRotateAxisAsTheTransformationHoldsIt) {
  MObject t = dag("transform", "t");
  MFnTransform ft(t);
  const auto same = [&](const char* when) {
    const MQuaternion q = ft.rotateOrientation(MSpace::kTransform);
    const MQuaternion want = ft.transformation().rotationOrientation();
    EXPECT_NEAR(q.x, want.x, 1e-15) << when;
    EXPECT_NEAR(q.y, want.y, 1e-15) << when;
    EXPECT_NEAR(q.z, want.z, 1e-15) << when;
    EXPECT_NEAR(q.w, want.w, 1e-15) << when;
  };
  same("the default");
  EXPECT_EQ(ft.rotateOrientation(MSpace::kTransform).w, 1.0);
  setTriple(t, "rotateAxis", deg(5), deg(-10), deg(15));
  same("set");
  // About x by 5 degrees, then y by -10, then z by 15.
  EXPECT_MATRIX_NEAR(ft.rotateOrientation(MSpace::kTransform).asMatrix(), rotX(deg(5)) * rotY(deg(-10)) * rotZ(deg(15)),
                     1e-12);
  MObject source = dag("transform", "source");
  MDGModifier modifier;
  ASSERT_TRUE(modifier.connect(plug(source, "translateX"), plug(t, "rotateAxisY")));
  ASSERT_TRUE(modifier.doIt());
  ASSERT_TRUE(plug(source, "translateX").setValue(0.25));
  same("fed by a connection");
  MStatus status;
  EXPECT_TRUE(MFnTransform().rotateOrientation(MSpace::kTransform, &status) == MQuaternion());
  EXPECT_FALSE(status);
}

TEST_F(DagTest, ParentChangesAndReparentingReachTheChildrensWorldMatrices) {
  MObject a = dag("transform", "a");
  MObject b = dag("transform", "b", a);
  MObject c = dag("Marker", "cShape", b);
  setTriple(b, "translate", 0, 1, 0);
  EXPECT_MATRIX_NEAR(worldOf(c), translate(0, 1, 0), 0);
  plug(a, "translateX").setValue(5.0);
  EXPECT_MATRIX_NEAR(worldOf(c), translate(5, 1, 0), 0);
  plug(a, "scaleY").setValue(2.0);
  EXPECT_MATRIX_NEAR(worldOf(c), translate(0, 1, 0) * scale(1, 2, 1) * translate(5, 0, 0), 0);
  // The locator's world position is its local position carried by its world matrix.
  setTriple(c, "localPosition", 1, 1, 1);
  MPlug wp = plug(c, "worldPosition").elementByLogicalIndex(0);
  EXPECT_DOUBLE_EQ(wp.child(0).asDouble(), 6.0);
  EXPECT_DOUBLE_EQ(wp.child(1).asDouble(), 4.0);
  EXPECT_DOUBLE_EQ(wp.child(2).asDouble(), 1.0);
  // Moving b to the world drops a's matrix from everything below b.
  ASSERT_TRUE(mhost::reparent(mhost::nodeOf(b), nullptr));
  EXPECT_MATRIX_NEAR(worldOf(c), translate(0, 1, 0), 0);
  EXPECT_DOUBLE_EQ(wp.child(0).asDouble(), 1.0);
  // A connection that drives a parent's translate reaches the child too.
  MObject driver = dag("transform", "driver");
  MDGModifier mod;
  mod.connect(plug(driver, "translate"), plug(b, "translate"));
  ASSERT_TRUE(mod.doIt());
  setTriple(driver, "translate", 7, 8, 9);
  EXPECT_MATRIX_NEAR(worldOf(c), translate(7, 8, 9), 0);
}

TEST_F(DagTest, PluginTransformsAndLocatorsInheritTheMatricesAndTheirBounds) {
  MObject holder = dag("Holder", "holder");
  EXPECT_TRUE(holder.hasFn(MFn::kTransform));
  setTriple(holder, "translate", 1, 2, 3);
  plug(holder, "rotateY").setValue(deg(90));
  MObject marker = dag("Marker", "markerShape", holder);
  EXPECT_MATRIX_NEAR(worldOf(marker), rotY(deg(90)) * translate(1, 2, 3), 1e-12);
  EXPECT_MATRIX_NEAR(worldOf(holder), plugMatrix(holder, "matrix"), 0);
  // Object-space bounds: the locator's own box, and the holder's through the shape's identity.
  MBoundingBox box = MFnDagNode(marker).boundingBox();
  EXPECT_EQ(box.min(), MPoint(-1, 0, -2));
  MObject outer = dag("transform", "outer");
  ASSERT_TRUE(MFnDagNode(outer).addChild(holder));
  MBoundingBox outerBox = MFnDagNode(outer).boundingBox();
  // The box turned a quarter about y and moved by (1, 2, 3): x spans z's range and back.
  EXPECT_NEAR(outerBox.min().x, -1.0, 1e-12);
  EXPECT_NEAR(outerBox.max().x, 3.0, 1e-12);
  EXPECT_NEAR(outerBox.min().y, 2.0, 1e-12);
  EXPECT_NEAR(outerBox.min().z, 2.0, 1e-12);
  EXPECT_NEAR(outerBox.max().z, 4.0, 1e-12);
}

// ---- transform function sets ----

// A plug-in transform hears of every value a function set writes, one plug at a time and in the
// order written, as it hears of a plug's own setValue; the host's own transforms have nothing to
// hear it.
TEST_F(DagTest, PlugInTransformsAreToldOfEveryValueAFunctionSetWrites) {
  MObject t = dag("Watcher", "w");
  auto* watcher = static_cast<Watcher*>(MFnDependencyNode(t).userNode());
  ASSERT_NE(watcher, nullptr);
  MFnTransform ft(t);
  watcher->told.clear();
  ASSERT_TRUE(ft.translateBy(MVector(1, 2, 3), MSpace::kObject));
  EXPECT_EQ(watcher->told, std::vector<std::string>({"tx", "ty", "tz"}));
  watcher->told.clear();
  ASSERT_TRUE(ft.setRotation(MEulerRotation(0.1, 0.2, 0.3, MEulerRotation::kZXY)));
  EXPECT_EQ(watcher->told, std::vector<std::string>({"ro", "rx", "ry", "rz"}));
  watcher->told.clear();
  ASSERT_TRUE(plug(t, "scaleY").setValue(2.0));
  EXPECT_EQ(watcher->told, std::vector<std::string>({"sy"}));
  EXPECT_TRUE(ft.getTranslation(MSpace::kTransform).isEquivalent(MVector(1, 2, 3), 1e-12));

  // The same moves of a host transform change the same values.
  MFnTransform plain(dag("transform", "plain"));
  ASSERT_TRUE(plain.translateBy(MVector(1, 2, 3), MSpace::kObject));
  EXPECT_TRUE(plain.getTranslation(MSpace::kTransform).isEquivalent(MVector(1, 2, 3), 1e-12));
}

// A transform's components are read in one visit of each compound's store where no connection
// feeds the node: the values must be those of a plug read in every case.
TEST_F(DagTest, ComponentReadsSeeDefaultsSetValuesAndConnections) {
  MObject t = dag("transform", "t");
  MFnTransform ft(t);
  double scale[3] = {0, 0, 0};
  ft.getScale(scale);
  EXPECT_EQ(std::vector<double>(scale, scale + 3), std::vector<double>({1, 1, 1}));
  ASSERT_TRUE(plug(t, "translateY").setValue(4.0));
  EXPECT_TRUE(ft.getTranslation(MSpace::kTransform).isEquivalent(MVector(0, 4, 0), 1e-12));

  // Fed by a connection, the value follows the source.
  MObject source = dag("transform", "source");
  MDGModifier modifier;
  ASSERT_TRUE(modifier.connect(plug(source, "translateX"), plug(t, "translateZ")));
  ASSERT_TRUE(modifier.doIt());
  ASSERT_TRUE(plug(source, "translateX").setValue(7.0));
  EXPECT_TRUE(ft.getTranslation(MSpace::kTransform).isEquivalent(MVector(0, 4, 7), 1e-12));
  ASSERT_TRUE(plug(source, "translateX").setValue(-2.0));
  EXPECT_TRUE(ft.getTranslation(MSpace::kTransform).isEquivalent(MVector(0, 4, -2), 1e-12));
  // Disconnected, it keeps the last value and takes new ones.
  MDGModifier undo;
  ASSERT_TRUE(undo.disconnect(plug(source, "translateX"), plug(t, "translateZ")));
  ASSERT_TRUE(undo.doIt());
  EXPECT_TRUE(ft.getTranslation(MSpace::kTransform).isEquivalent(MVector(0, 4, -2), 1e-12));
  ASSERT_TRUE(plug(t, "translateZ").setValue(3.0));
  ASSERT_TRUE(plug(t, "rotateOrder").setValue(2));
  EXPECT_TRUE(ft.getTranslation(MSpace::kTransform).isEquivalent(MVector(0, 4, 3), 1e-12));
  EXPECT_EQ(ft.rotationOrder(), MTransformationMatrix::kZXY);
  EXPECT_MATRIX_NEAR(ft.transformation().asMatrix(), MFnDagNode(t).transformationMatrix(), 1e-12);
}

// An object-space move reads no pivots: they must not change where it goes.
TEST_F(DagTest, AnObjectSpaceMoveIgnoresThePivots) {
  MObject t = dag("transform", "t");
  MFnTransform ft(t);
  const double scale[3] = {2, 1, 3}, shear[3] = {0.5, 0, 0};
  ASSERT_TRUE(ft.setScale(scale));
  ASSERT_TRUE(ft.setShear(shear));
  ASSERT_TRUE(ft.setRotation(MEulerRotation(deg(30), deg(45), 0)));
  ASSERT_TRUE(plug(t, "rotateAxisZ").setValue(deg(20)));
  ASSERT_TRUE(plug(t, "rotatePivotX").setValue(1.0));
  ASSERT_TRUE(plug(t, "scalePivotY").setValue(5.0));
  ASSERT_TRUE(plug(t, "rotatePivotTranslateZ").setValue(2.0));
  MTransformationMatrix expected = ft.transformation();
  expected.addTranslation(MVector(1, 2, -1), MSpace::kPreTransform);
  ASSERT_TRUE(ft.translateBy(MVector(1, 2, -1), MSpace::kObject));
  EXPECT_TRUE(ft.getTranslation(MSpace::kTransform)
                  .isEquivalent(expected.getTranslation(MSpace::kTransform), 1e-12));
  EXPECT_FALSE(ft.getTranslation(MSpace::kTransform).isEquivalent(MVector(1, 2, -1), 1e-3));
}

TEST_F(DagTest, TranslateAndRotateByActInTheirSpaces) {
  MObject parent = dag("transform", "parent");
  plug(parent, "rotateZ").setValue(deg(90));
  MObject t = dag("transform", "t", parent);
  MFnTransform ft(t);
  double s[3] = {2, 1, 1};
  ASSERT_TRUE(ft.setScale(s));
  ASSERT_TRUE(ft.setRotation(MEulerRotation(0, deg(90), 0)));
  // Object space goes along the object's axes, scale included: +x is (0, 0, -2) here.
  ASSERT_TRUE(ft.translateBy(MVector(1, 0, 0), MSpace::kObject));
  EXPECT_TRUE(ft.getTranslation(MSpace::kTransform).isEquivalent(MVector(0, 0, -2), 1e-12));
  ASSERT_TRUE(ft.translateBy(MVector(1, 0, 0), MSpace::kTransform));
  EXPECT_TRUE(ft.getTranslation(MSpace::kTransform).isEquivalent(MVector(1, 0, -2), 1e-12));
  // World space: the parent's quarter turn about z maps world +x to parent -y.
  MVector before = MVector(worldOf(t)[3][0], worldOf(t)[3][1], worldOf(t)[3][2]);
  ASSERT_TRUE(ft.translateBy(MVector(1, 0, 0), MSpace::kWorld));
  MVector after = MVector(worldOf(t)[3][0], worldOf(t)[3][1], worldOf(t)[3][2]);
  EXPECT_TRUE((after - before).isEquivalent(MVector(1, 0, 0), 1e-12));
  EXPECT_TRUE(ft.getTranslation(MSpace::kWorld).isEquivalent(after, 1e-12));
  ASSERT_TRUE(ft.setTranslation(MVector(0, 0, 0), MSpace::kWorld));
  EXPECT_TRUE(ft.getTranslation(MSpace::kTransform).isEquivalent(MVector(0, 0, 0), 1e-12));

  // rotateBy: object space turns about the rotation's own axes (Radd x R), transform space after.
  ASSERT_TRUE(ft.setRotation(MEulerRotation(deg(90), 0, 0)));
  ASSERT_TRUE(ft.rotateBy(MEulerRotation(0, deg(90), 0), MSpace::kObject));
  MEulerRotation r;
  ft.getRotation(r);
  EXPECT_MATRIX_NEAR(r.asMatrix(), rotY(deg(90)) * rotX(deg(90)), 1e-12);
  ASSERT_TRUE(ft.setRotation(MEulerRotation(deg(90), 0, 0)));
  ASSERT_TRUE(ft.rotateBy(MEulerRotation(0, deg(90), 0), MSpace::kTransform));
  ft.getRotation(r);
  EXPECT_MATRIX_NEAR(r.asMatrix(), rotX(deg(90)) * rotY(deg(90)), 1e-12);
}

TEST_F(DagTest, RotationOrderScaleAndShearThroughTheFunctionSet) {
  MObject t = dag("transform", "t");
  MFnTransform ft(t);
  EXPECT_EQ(ft.rotationOrder(), MTransformationMatrix::kXYZ);
  ASSERT_TRUE(ft.setRotation(MEulerRotation(deg(20), deg(30), deg(40))));
  MMatrix before = plugMatrix(t, "matrix");
  // Reordering keeps the orientation; a plain order change keeps the angles.
  ASSERT_TRUE(ft.setRotationOrder(MTransformationMatrix::kZYX, true));
  EXPECT_EQ(plug(t, "rotateOrder").asShort(), 5);
  EXPECT_MATRIX_NEAR(plugMatrix(t, "matrix"), before, 1e-12);
  ASSERT_TRUE(ft.setRotationOrder(MTransformationMatrix::kYZX, false));
  MEulerRotation r;
  ft.getRotation(r);
  EXPECT_EQ(r.order, MEulerRotation::kYZX);
  // A rotation given in another order is turned into the node's order.
  ASSERT_TRUE(ft.setRotation(MEulerRotation(deg(20), deg(30), deg(40), MEulerRotation::kXYZ)));
  EXPECT_MATRIX_NEAR(plugMatrix(t, "matrix"), before, 1e-12);
  double sh[3] = {0.5, 0.25, 0};
  ASSERT_TRUE(ft.setShear(sh));
  double got[3];
  ft.getShear(got);
  EXPECT_EQ(got[1], 0.25);
  double by[3] = {2, 2, 2};
  ASSERT_TRUE(ft.scaleBy(by));
  ft.getScale(got);
  EXPECT_EQ(got[0], 2.0);
  // The whole transformation written back gives the same matrix.
  MTransformationMatrix tm = ft.transformation();
  MObject copy = dag("transform", "copy");
  ASSERT_TRUE(MFnTransform(copy).set(tm));
  EXPECT_MATRIX_NEAR(plugMatrix(copy, "matrix"), plugMatrix(t, "matrix"), 1e-12);
  // A driven attribute cannot be written through the function set.
  MDGModifier mod;
  mod.connect(plug(copy, "translateX"), plug(t, "translateX"));
  ASSERT_TRUE(mod.doIt());
  EXPECT_FALSE(ft.setTranslation(MVector(1, 1, 1), MSpace::kTransform));
}

TEST_F(DagTest, JointTransformationFoldsTheOrientIntoTheRotation) {
  MFnIkJoint fj;
  MObject j = fj.create();
  setTriple(j, "rotate", deg(10), deg(20), deg(30));
  ASSERT_TRUE(fj.setOrientation(MEulerRotation(deg(40), 0, deg(-20))));
  MEulerRotation jo;
  fj.getOrientation(jo);
  EXPECT_NEAR(jo.x, deg(40), 1e-12);
  setTriple(j, "translate", 1, 2, 3);
  EXPECT_MATRIX_NEAR(fj.transformation().asMatrix(), plugMatrix(j, "matrix"), 1e-12);
  // Writing the transformation back leaves the joint's own rotate and orient as they were.
  ASSERT_TRUE(fj.set(fj.transformation()));
  MEulerRotation r;
  fj.getRotation(r);
  EXPECT_TRUE(r.isEquivalent(MEulerRotation(deg(10), deg(20), deg(30)), 1e-12));
  // An orientation in another order is stored as xyz angles of the same orientation.
  MEulerRotation zyx(deg(10), deg(20), deg(30), MEulerRotation::kZYX);
  ASSERT_TRUE(fj.setOrientation(zyx));
  fj.getOrientation(jo);
  EXPECT_MATRIX_NEAR(jo.asMatrix(), zyx.asMatrix(), 1e-12);
}

// ---- worker threads ----

TEST_F(DagTest, SixteenThreadsReadTheSameMatricesAsTheMainThread) {
  std::vector<MObject> nodes;
  for (int chain = 0; chain < 4; ++chain) {
    MObject parent = MObject::kNullObj;
    for (int k = 0; k < 12; ++k) {
      MObject n = dag(k % 3 == 1 ? "joint" : "transform", "", parent);
      setTriple(n, "translate", chain + 0.5 * k, 1.0 - k, 0.25 * k);
      setTriple(n, "rotate", deg(7.0 * k), deg(-11.0 * chain), deg(3.0 * (k + chain)));
      setTriple(n, "scale", 1.0 + 0.01 * k, 1.0, 1.0 - 0.02 * chain);
      if (k % 3 == 1) setTriple(n, "jointOrient", deg(5), deg(k), 0);
      plug(n, "rotateOrder").setValue((k + chain) % 6);
      nodes.push_back(n);
      parent = n;
    }
  }
  // Reading on the main thread first brings every matrix up to date.
  std::vector<MMatrix> serial;
  std::vector<double> serialX;
  for (const MObject& n : nodes) {
    serial.push_back(worldOf(n));
    serialX.push_back(plug(n, "translateX").asDouble());
  }
  std::vector<int> mismatches(16, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        for (size_t i = 0; i < nodes.size(); ++i) {
          size_t k = (i + static_cast<size_t>(t) * 7) % nodes.size();
          MDagPath path;
          MDagPath::getAPathTo(nodes[k], path);
          if (path.inclusiveMatrix() != serial[k]) ++mismatches[t];
          if (plugMatrix(nodes[k], "worldMatrix", 0) != serial[k]) ++mismatches[t];
          if (plug(nodes[k], "translateX").asDouble() != serialX[k]) ++mismatches[t];
          MFnDagNode fn(nodes[k]);
          if (k % 12 != 0 && fn.parent(0) != nodes[k - 1]) ++mismatches[t];
          if (k % 12 != 11 && fn.child(0) != nodes[k + 1]) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 16; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
