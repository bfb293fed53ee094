#include "core/SceneGraph.h"

#include "SceneFixture.h"

#include <maya/MDGModifier.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MVector.h>

#include <mayahost/Strings.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scenefixture::SceneTest;
using Names = std::vector<std::string>;

Names namesOf(const MObjectArray& nodes) {
  Names names;
  for (unsigned int i = 0; i < nodes.length(); ++i)
    names.push_back(mhost::str(MFnDependencyNode(nodes[i]).name()));
  return names;
}

TEST_F(SceneTest, ParentsAndAncestorsEndAtTheWorld) {
  MObject a = dag("transform", "a");
  MObject b = dag("transform", "b", a);
  MObject c = dag("joint", "c", b);
  EXPECT_EQ(throng::parentOf(c), b);
  EXPECT_EQ(throng::grandparentOf(c), a);
  EXPECT_EQ(throng::parentOrGrandparent(c, false), b);
  EXPECT_EQ(throng::parentOrGrandparent(c, true), a);
  EXPECT_TRUE(throng::parentOf(node("Shaded", "notInTheDag")).isNull());

  MObjectArray ancestors;
  ancestors.append(c);
  throng::collectAncestors(c, &ancestors);
  EXPECT_EQ(namesOf(ancestors), (Names{"b", "a", "world"}));
  throng::collectAncestors(throng::parentOf(a), &ancestors);
  EXPECT_EQ(ancestors.length(), 0u);
}

TEST_F(SceneTest, EnclosingSpaceStartsAboveTheNode) {
  MObject outer = dag("HrdSpace", "outer");
  MObject inner = dag("HrdSpace", "inner", dag("transform", "between", outer));
  MObject agent = dag("transform", "agent", inner);
  MObject free = dag("transform", "free");
  EXPECT_EQ(throng::findEnclosingSpace(agent), inner);
  EXPECT_EQ(throng::findEnclosingSpace(inner), outer);
  EXPECT_TRUE(throng::findEnclosingSpace(outer).isNull());

  bool joined = true;
  EXPECT_EQ(throng::findEnclosingSpaceUnlessJoined(agent, &joined), inner);
  EXPECT_FALSE(joined);
  plug(inner, "joinWorld").setValue(true);
  EXPECT_TRUE(throng::findEnclosingSpaceUnlessJoined(agent, &joined).isNull());
  EXPECT_TRUE(joined);
  EXPECT_TRUE(throng::findEnclosingSpaceUnlessJoined(free, &joined).isNull());
  EXPECT_FALSE(joined);
}

TEST_F(SceneTest, CountJointsBelowCountsTheStartJointToo) {
  MObject root = dag("joint", "root");
  MObject mid = dag("transform", "mid", root);
  dag("joint", "leaf1", mid);
  dag("joint", "leaf2", dag("joint", "knee", root));
  int count = 0;
  throng::countJointsBelow(root, &count);
  EXPECT_EQ(count, 4);
  count = 10;
  throng::countJointsBelow(mid, &count);
  EXPECT_EQ(count, 11);
}

TEST_F(SceneTest, VisibilityTests) {
  struct Case {
    const char* what;
    bool visibility, intermediate, overrideOn, overrideVisibility;
    bool nodeVisible, meshVisible;
  };
  const Case cases[] = {
      {"plain", true, false, false, true, true, true},
      {"hidden", false, false, false, true, false, false},
      {"intermediate", true, true, false, true, true, false},
      {"override hides", true, false, true, false, false, false},
      {"override shows", true, false, true, true, true, true},
      {"override off", true, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    MObject shape = dag("HrdBoundBox", "shape", dag("transform", "holder"));
    plug(shape, "visibility").setValue(c.visibility);
    plug(shape, "intermediateObject").setValue(c.intermediate);
    plug(shape, "overrideEnabled").setValue(c.overrideOn);
    plug(shape, "overrideVisibility").setValue(c.overrideVisibility);
    EXPECT_EQ(throng::isNodeVisible(shape), c.nodeVisible) << c.what;
    EXPECT_EQ(throng::isMeshVisible(shape), c.meshVisible) << c.what;
    mhost::Scene::current().newScene();
  }
}

TEST_F(SceneTest, MeshVisibilityLooksAtEveryAncestor) {
  MObject top = dag("transform", "top");
  MObject mid = dag("transform", "mid", top);
  MObject shape = dag("HrdBoundBox", "shape", mid);
  EXPECT_TRUE(throng::isMeshVisible(shape));
  plug(top, "overrideEnabled").setValue(true);
  plug(top, "overrideVisibility").setValue(false);
  EXPECT_FALSE(throng::isMeshVisible(shape));
  // An intermediate ancestor does not hide: only the node's own flag counts.
  plug(top, "overrideEnabled").setValue(false);
  plug(mid, "intermediateObject").setValue(true);
  EXPECT_TRUE(throng::isMeshVisible(shape));
  plug(mid, "visibility").setValue(false);
  EXPECT_FALSE(throng::isMeshVisible(shape));
  // A top-level node has only the world above it.
  EXPECT_TRUE(throng::isMeshVisible(top));
}

TEST_F(SceneTest, ShowHierarchyTurnsOnTheSubtreeAndTheAncestors) {
  MObject top = dag("transform", "top");
  MObject mid = dag("transform", "mid", top);
  MObject leaf = dag("joint", "leaf", mid);
  MObject sibling = dag("transform", "sibling", top);
  for (const MObject& n : {top, mid, leaf, sibling}) plug(n, "v").setValue(false);
  throng::showHierarchy(mid);
  EXPECT_TRUE(plug(top, "v").asBool());
  EXPECT_TRUE(plug(mid, "v").asBool());
  EXPECT_TRUE(plug(leaf, "v").asBool());
  EXPECT_FALSE(plug(sibling, "v").asBool());
}

TEST_F(SceneTest, DecisionParentAndDefaultFlag) {
  MObject decision = dag("HrdDecision", "decision");
  MObject under = dag("transform", "under", decision);
  EXPECT_TRUE(throng::isDecisionNode(under));
  EXPECT_FALSE(throng::isDecisionNode(decision));
  EXPECT_FALSE(throng::isDecisionNode(dag("transform", "under2", under)));

  MObject withFlag = node("Shaded", "withFlag");
  EXPECT_FALSE(throng::readDefaultFlag(withFlag));
  plug(withFlag, "default").setValue(true);
  EXPECT_TRUE(throng::readDefaultFlag(withFlag));
  EXPECT_FALSE(throng::readDefaultFlag(under));  // no such plug
}

// a.outColor -> b.surfaceShader, b.outColor -> c.surfaceShader, a.outColor -> d.surfaceShader
class GraphWalks : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    a_ = node("Shaded", "a");
    b_ = node("Shaded", "b");
    c_ = node("Shaded", "c");
    d_ = node("Shaded", "d");
    t_ = dag("transform", "t");
    MDGModifier modifier;
    modifier.connect(plug(a_, "outColor"), plug(b_, "surfaceShader"));
    modifier.connect(plug(b_, "outColor"), plug(c_, "surfaceShader"));
    modifier.connect(plug(a_, "outColor"), plug(d_, "surfaceShader"));
    modifier.connect(plug(c_, "outColor"), plug(t_, "translateX"));
    ASSERT_TRUE(modifier.doIt());
  }
  MObject a_, b_, c_, d_, t_;
};

TEST_F(GraphWalks, UpstreamAndDownstreamInVisitingOrder) {
  MObjectArray nodes;
  nodes.append(t_);
  throng::collectDownstreamNodes(a_, &nodes);
  EXPECT_EQ(namesOf(nodes), (Names{"a", "b", "c", "t", "d"}));
  throng::collectUpstreamNodes(c_, &nodes);
  EXPECT_EQ(namesOf(nodes), (Names{"c", "b", "a"}));
}

TEST_F(GraphWalks, ConnectedNodesOfATypeAreAppended) {
  MObjectArray nodes;
  nodes.append(t_);
  throng::collectConnectedNodesOfType(a_, "outColor", true, "Shaded", &nodes);
  EXPECT_EQ(namesOf(nodes), (Names{"t", "a", "b", "c", "d"}));
  throng::collectConnectedNodesOfType(c_, "surfaceShader", false, "Shaded", &nodes);
  EXPECT_EQ(namesOf(nodes), (Names{"t", "a", "b", "c", "d", "c", "b", "a"}));
  throng::collectConnectedNodesOfType(a_, "outColor", true, "transform", &nodes);
  EXPECT_EQ(nodes.length(), 9u);
  throng::collectConnectedNodesOfType(a_, "noSuchPlug", true, "Shaded", &nodes);
  EXPECT_EQ(nodes.length(), 9u);
}

TEST_F(GraphWalks, SurfaceShaderIsTheOneSource) {
  EXPECT_EQ(throng::findSurfaceShader(b_), a_);
  EXPECT_TRUE(throng::findSurfaceShader(a_).isNull());  // nothing connected
  EXPECT_TRUE(throng::findSurfaceShader(t_).isNull());  // no such plug
}

TEST_F(SceneTest, ScaleWiringAndReset) {
  MObject parent = dag("joint", "parentJoint");
  MObject child = dag("joint", "childJoint", parent);
  ASSERT_TRUE(throng::connectScaleToInverseScale(child, parent));
  MFnTransform(parent).setScale(std::vector<double>{2.0, 3.0, 4.0}.data());
  EXPECT_DOUBLE_EQ(plug(child, "inverseScaleY").asDouble(), 3.0);
  EXPECT_FALSE(throng::connectScaleToInverseScale(node("Shaded", "flat"), parent));

  MFnTransform fn(child);
  fn.setTranslation(MVector(1, 2, 3), MSpace::kTransform);
  const double rotation[3] = {0.1, 0.2, 0.3};
  fn.setRotation(rotation, MTransformationMatrix::kXYZ);
  throng::resetTransform(parent);
  throng::resetTransform(child);
  for (const char* name : {"translateX", "translateY", "translateZ", "rotateX", "rotateY", "rotateZ"}) {
    EXPECT_EQ(plug(child, name).asDouble(), 0.0) << name;
  }
  for (const char* name : {"scaleX", "scaleY", "scaleZ"})
    EXPECT_EQ(plug(parent, name).asDouble(), 1.0) << name;
  EXPECT_DOUBLE_EQ(plug(child, "inverseScaleY").asDouble(), 1.0);
}

TEST_F(SceneTest, NamedCubeGoesUnderItsParent) {
  MObject joint = dag("joint", "hip_ogb_Hero");
  MObject other = dag("transform", "other");
  dag("transform", "spare", joint);
  MGlobal::selectByName("other");
  MObject cube = throng::createNamedCube("hip_dummyShape_Hero", joint);
  ASSERT_FALSE(cube.isNull());
  EXPECT_EQ(nameOf(cube), "hip_dummyShape_Hero");
  EXPECT_EQ(throng::parentOf(cube), joint);
  EXPECT_EQ(MFnDagNode(joint).child(1), cube);
  EXPECT_EQ(throng::parentOf(other), throng::parentOf(joint));
}

TEST_F(SceneTest, ANamedCubeCannotRunTheName) {
  MObject joint = dag("joint", "hip");
  MObject mine = dag("transform", "mine");
  MGlobal::selectByName("mine");
  // Pasted into the command unescaped this name would end it and run a command of its own.
  const MObject cube = throng::createNamedCube("x\"; createNode transform -n \"injected", joint);
  EXPECT_TRUE(named("injected").isNull());
  // Whatever the host made of the name, the user's selected node stays where it was.
  EXPECT_EQ(throng::parentOf(mine), throng::parentOf(joint));
  if (!cube.isNull()) {
    EXPECT_EQ(throng::parentOf(cube), joint);
  }
}

}  // namespace
