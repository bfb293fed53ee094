// A plain transform's component values written only to the block the node keeps: every way of
// reading, copying, saving or connecting the node afterwards sees the written values.

#include <maya/MDistance.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnTransform.h>
#include <maya/MPoint.h>
#include <mayahost/Node.h>
#include <mayahost/Scene.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

#include "MelTestSupport.h"

namespace {

constexpr double kQuarterTurn = 1.5707963267948966;

class KeptComponents : public hosttest::MelFixture {
 protected:
  static MObject nodeNamed(const char* name) { return plug((std::string(name) + ".message").c_str()).node(); }
  static mhost::Node* hostNode(const MObject& o) { return mhost::nodeOf(o); }

  // "t" under "grp", its block made by a function-set read, then moved through the function set
  // and a plug: translate (1, 2, 3), rotate (0, 90 degrees, 0), scaleZ 4, rotate order 2 (zxy),
  // all written to the block only.
  MObject writeWithoutStores() {
    mel("createNode transform -n grp; createNode transform -n t -p grp; createNode transform -n other;");
    MObject t = nodeNamed("t");
    MFnTransform ft(t);
    ft.getTranslation(MSpace::kTransform);
    EXPECT_NE(hostNode(t)->components, nullptr);
    EXPECT_TRUE(ft.setTranslation(MVector(1, 2, 3), MSpace::kTransform));
    EXPECT_TRUE(ft.setRotation(MEulerRotation(0, kQuarterTurn, 0)));
    EXPECT_TRUE(hosttest::plug(t, "scaleZ").setValue(4.0));
    EXPECT_TRUE(hosttest::plug(t, "rotateOrder").setValue(2));
    // The reads below must meet stores that lag behind the block, or they test nothing.
    EXPECT_NE(hostNode(t)->staleComponents(), 0U);
    return t;
  }
  void expectWritten(const std::string& node) {
    EXPECT_EQ(numbers("getAttr " + node + ".translate"), (std::vector<double>{1, 2, 3}));
    EXPECT_NEAR(number("getAttr " + node + ".ry"), 90.0, 1e-9);
    EXPECT_EQ(numbers("getAttr " + node + ".scale"), (std::vector<double>{1, 1, 4}));
    EXPECT_EQ(number("getAttr " + node + ".rotateOrder"), 2.0);
  }
};

TEST_F(KeptComponents, EveryReadPathSeesValuesWrittenToTheBlockOnly) {
  const std::vector<std::pair<const char*, std::function<void(const MObject&)>>> paths = {
      {"plugs of leaves and compound children",
       [](const MObject& t) {
         EXPECT_EQ(hosttest::plug(t, "translateY").asDouble(), 2.0);
         MPlug translate = hosttest::plug(t, "translate");
         EXPECT_EQ(translate.child(2).asDouble(), 3.0);
         MDistance d;
         EXPECT_TRUE(hosttest::plug(t, "tz").getValue(d));
         EXPECT_EQ(d.value(), 3.0);
         EXPECT_EQ(hosttest::plug(t, "sz").asDouble(), 4.0);
         EXPECT_EQ(hosttest::plug(t, "ro").asShort(), 2);
       }},
      {"getAttr of leaves and compounds", [this](const MObject&) { expectWritten("t"); }},
      {"the scene's value and dirtiness",
       [](const MObject& t) {
         mhost::Scene& scene = mhost::Scene::current();
         mhost::Node* n = mhost::nodeOf(t);
         mhost::Attribute* tx = n->findAttribute("translateX");
         mhost::Attribute* sx = n->findAttribute("scaleX");
         // Set values are clean; a value never set keeps its store's first state.
         EXPECT_FALSE(scene.isDirty(mhost::PlugRef{n, tx, {}}));
         EXPECT_TRUE(scene.isDirty(mhost::PlugRef{n, sx, {}}));
         const mhost::Value* v = scene.valueOf(mhost::PlugRef{n, tx, {}});
         ASSERT_NE(v, nullptr);
         EXPECT_EQ(mhost::numberValue(*v, tx), 1.0);
       }},
      {"the matrices computed from them",
       [](const MObject& t) {
         MObject m;
         ASSERT_TRUE(hosttest::plug(t, "matrix").getValue(m));
         MMatrix expected = MEulerRotation(0, kQuarterTurn, 0, MEulerRotation::kZXY).asMatrix();
         for (int c = 0; c < 3; ++c) expected.matrix[2][c] *= 4.0;
         expected.matrix[3][0] = 1;
         expected.matrix[3][1] = 2;
         expected.matrix[3][2] = 3;
         EXPECT_TRUE(MFnMatrixData(m).matrix().isEquivalent(expected, 1e-12));
         EXPECT_TRUE(MFnDagNode(t).transformationMatrix().isEquivalent(expected, 1e-12));
       }},
      {"a duplicate and its original",
       [this](const MObject&) {
         EXPECT_EQ(strings("duplicate t"), std::vector<std::string>{"t1"});
         expectWritten("t1");
         expectWritten("t");
       }},
      {"a connection made from a written value",
       [this](const MObject&) {
         mel("connectAttr t.ty other.tx;");
         EXPECT_EQ(number("getAttr other.tx"), 2.0);
       }},
      {"a connection made into the node",
       [this](const MObject& t) {
         mel("setAttr other.tx 9; connectAttr other.tx t.tx;");
         EXPECT_EQ(hostNode(t)->components, nullptr);
         EXPECT_EQ(numbers("getAttr t.translate"), (std::vector<double>{9, 2, 3}));
         EXPECT_EQ(number("getAttr t.scaleZ"), 4.0);
         mel("disconnectAttr other.tx t.tx;");
         MFnTransform(t).getTranslation(MSpace::kTransform);
         EXPECT_EQ(numbers("getAttr t.translate"), (std::vector<double>{9, 2, 3}));
       }},
      {"a saved and reopened scene",
       [this](const MObject&) {
         char pattern[] = "/tmp/kept_components_XXXXXX";
         const std::string folder = mkdtemp(pattern);
         const std::string path = folder + "/scene.ma";
         mel("file -rename \"" + path + "\"; file -save -type \"mayaAscii\"; file -f -new;");
         mel("file -f -open \"" + path + "\";");
         expectWritten("t");
         mel("file -f -new;");  // the next test starts untitled
         std::remove(path.c_str());
         rmdir(folder.c_str());
       }},
  };
  for (const auto& [name, read] : paths) {
    SCOPED_TRACE(name);
    hosttest::freshScene();
    MObject t = writeWithoutStores();
    read(t);
  }
}

// The stores follow the block write by write: a later write to the block after a read brought
// them up to date is seen again, and writes that do not go to the block (a compound's child
// fed by nothing but written with an empty value) keep both in step.
TEST_F(KeptComponents, StoresCatchUpAfterEveryWrite) {
  MObject t = writeWithoutStores();
  mhost::Node* n = hostNode(t);
  // Any read of a store brings them all up to date.
  const mhost::Value* tz = mhost::Scene::current().valueOf(mhost::PlugRef{n, n->findAttribute("translateZ"), {}});
  ASSERT_NE(tz, nullptr);
  EXPECT_EQ(std::get<double>(*tz), 3.0);
  EXPECT_EQ(hostNode(t)->staleComponents(), 0U);
  ASSERT_TRUE(hosttest::plug(t, "translateX").setValue(5.0));
  EXPECT_NE(hostNode(t)->staleComponents(), 0U);
  mel("setAttr t.ty 6;");
  EXPECT_EQ(numbers("getAttr t.translate"), (std::vector<double>{5, 6, 3}));
  EXPECT_TRUE(MFnTransform(t).getTranslation(MSpace::kTransform).isEquivalent(MVector(5, 6, 3), 0.0));
  // A value the stores alone can hold (none) still goes through them, the block following.
  ASSERT_TRUE(mhost::Scene::current().setValue(mhost::PlugRef{n, n->findAttribute("translateZ"), {}}, mhost::Value()));
  EXPECT_EQ(numbers("getAttr t.translate"), (std::vector<double>{5, 6, 0}));
  EXPECT_TRUE(MFnTransform(t).getTranslation(MSpace::kTransform).isEquivalent(MVector(5, 6, 0), 0.0));
}

// A write to the block still dirties what the value feeds: the node's matrices and its children's.
TEST_F(KeptComponents, BlockWritesDirtyTheMatricesDownstream) {
  MObject t = writeWithoutStores();
  mel("createNode transform -n c -p t; setAttr c.tx 1;");
  MObject c = nodeNamed("c");
  MFnDagNode fc(c);
  MDagPath path;
  fc.getPath(path);
  EXPECT_TRUE(path.inclusiveMatrix().isEquivalent(MFnDagNode(c).transformationMatrix() *
                                                      MFnDagNode(t).transformationMatrix(),
                                                  1e-12));
  mhost::Scene& scene = mhost::Scene::current();
  mhost::Node* child = hostNode(c);
  const mhost::PlugRef world{child, child->findAttribute("worldMatrix"), {}};
  mhost::PlugRef element = world;
  element.indices.resize(1, 0);
  scene.valueOf(element);
  EXPECT_FALSE(scene.isDirty(element));
  ASSERT_TRUE(MFnTransform(t).setTranslation(MVector(0, 0, 0), MSpace::kTransform));
  EXPECT_NE(hostNode(t)->staleComponents(), 0U);
  EXPECT_TRUE(scene.isDirty(element));
  MObject data;
  ASSERT_TRUE(hosttest::plug(c, "worldMatrix").elementByLogicalIndex(0).getValue(data));
  MMatrix expected = MFnDagNode(c).transformationMatrix() * MFnDagNode(t).transformationMatrix();
  EXPECT_TRUE(MFnMatrixData(data).matrix().isEquivalent(expected, 1e-12));

  // Writes after the matrices were read dirty them again, however many came before; so do writes
  // to a node whose written value feeds a connection.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_FALSE(scene.isDirty(element));
    for (double x : {5.0, 6.0 + round}) ASSERT_TRUE(hosttest::plug(t, "translateX").setValue(x));
    EXPECT_TRUE(scene.isDirty(element));
    ASSERT_TRUE(hosttest::plug(c, "worldMatrix").elementByLogicalIndex(0).getValue(data));
    // The child sits on the parent's rotated x axis, which points down -z.
    EXPECT_NEAR(MFnMatrixData(data).matrix()(3, 0), 6.0 + round, 1e-12);
    if (round == 0) mel("connectAttr t.tx other.ty;");
    EXPECT_EQ(number("getAttr other.ty"), 6.0 + round);
  }
}

}  // namespace

namespace {

// A pivot or the rotate order set on a transform that keeps its block (the block made by a read
// first): the composed transformation must use it, though reads leave the pivots alone while none
// is set. Each case maps a point through the transformation with the value set.
TEST_F(KeptComponents, PivotsAndRotateOrderSetAfterTheBlockShapeTheTransformation) {
  struct Case {
    const char* what;
    std::string mel;  // run on transform "p" after its block exists
    MPoint point, image;
  };
  const std::vector<Case> cases = {
      {"no pivot", "setAttr p.ry 90;", MPoint(1, 0, 0), MPoint(0, 0, -1)},
      {"rotate pivot", "setAttr p.ry 90; setAttr p.rotatePivot 1 0 0;", MPoint(1, 0, 0), MPoint(1, 0, 0)},
      {"rotate pivot translate", "setAttr p.rotatePivotTranslate 0 5 0;", MPoint(1, 0, 0), MPoint(1, 5, 0)},
      {"scale pivot", "setAttr p.sx 2; setAttr p.scalePivot 1 0 0;", MPoint(1, 0, 0), MPoint(1, 0, 0)},
      {"scale pivot translate", "setAttr p.scalePivotTranslate 0 0 3;", MPoint(1, 0, 0), MPoint(1, 0, 3)},
      {"a pivot set back to zero", "setAttr p.ry 90; setAttr p.rotatePivot 1 0 0; setAttr p.rotatePivot 0 0 0;",
       MPoint(1, 0, 0), MPoint(0, 0, -1)},
      // x then y (xyz): (0, 0, 1) -> (0, -1, 0) -> (0, -1, 0); y then x (yxz): -> (1, 0, 0) -> (1, 0, 0).
      {"rotate order", "setAttr p.rx 90; setAttr p.ry 90; setAttr p.rotateOrder 4;", MPoint(0, 0, 1),
       MPoint(1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mel("createNode transform -n p;");
    const MObject p = nodeNamed("p");
    MFnTransform(p).transformation();
    ASSERT_NE(hostNode(p)->components, nullptr);
    mel(c.mel);
    const MPoint image = c.point * MFnTransform(p).transformation().asMatrix();
    EXPECT_NEAR(image.x, c.image.x, 1e-9);
    EXPECT_NEAR(image.y, c.image.y, 1e-9);
    EXPECT_NEAR(image.z, c.image.z, 1e-9);
    mel("delete p;");
  }
}

}  // namespace
