// Skin clusters: a two-joint cylinder deformed in the graph as linear blend skinning worked by
// hand, the envelope, weights as stored, and the function set.

#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnSkinCluster.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>

#include <gtest/gtest.h>

#include "HostTestSupport.h"
#include "MathTestHelpers.h"

namespace {

using mathtest::deg;
using mathtest::rotZ;
using mathtest::translate;

constexpr int kAround = 8;
constexpr int kRings = 5;  // at heights 0 .. 4

// An open cylinder of radius 0.5 along +Y: ring r at height r, vertex r * kAround + k.
mhost::MeshGeometry cylinder() {
  std::vector<MPoint> points;
  for (int r = 0; r < kRings; ++r) {
    for (int k = 0; k < kAround; ++k) {
      double a = 2.0 * M_PI * k / kAround;
      points.emplace_back(0.5 * std::cos(a), double(r), -0.5 * std::sin(a));
    }
  }
  std::vector<int> counts, connects;
  for (int r = 0; r + 1 < kRings; ++r) {
    for (int k = 0; k < kAround; ++k) {
      counts.push_back(4);
      int k1 = (k + 1) % kAround;
      for (int id : {r * kAround + k, r * kAround + k1, (r + 1) * kAround + k1, (r + 1) * kAround + k})
        connects.push_back(id);
    }
  }
  mhost::MeshGeometry g;
  std::string error;
  EXPECT_TRUE(g.setTopology(points, counts, connects, &error)) << error;
  return g;
}

// Rings 0-1 follow the first joint, ring 2 both halves, rings 3-4 the second; vertex 16 (ring 2)
// holds 0.75 of each, stored as given.
std::vector<std::vector<double>> cylinderWeights() {
  std::vector<std::vector<double>> w;
  for (int r = 0; r < kRings; ++r) {
    for (int k = 0; k < kAround; ++k) {
      if (r < 2) {
        w.push_back({1.0, 0.0});
      } else if (r == 2) {
        w.push_back(k == 0 ? std::vector<double>{0.75, 0.75} : std::vector<double>{0.5, 0.5});
      } else {
        w.push_back({0.0, 1.0});
      }
    }
  }
  return w;
}

class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hosttest::freshScene();
    mhost::NodeClass* joint = mhost::Registry::instance().findClass("joint");
    root = mhost::createDagNode(joint, "joint1", nullptr);
    tip = mhost::createDagNode(joint, "joint2", root.get());
    setNumber(tip.get(), "translateY", 2.0);
    body = mhost::makeMesh("body", cylinder());
    std::string error;
    cluster = mhost::makeSkinCluster(body.get(), {root.get(), tip.get()}, cylinderWeights(), "", &error);
    ASSERT_TRUE(cluster) << error;
    MDagPath::getAPathTo(mhost::objectHandle(mhost::meshShapeOf(body.get())->shared_from_this()), shapePath);
  }

  static void setNumber(mhost::Node* n, const char* attr, double value) {
    ASSERT_TRUE(
        mhost::Scene::current().setValue(mhost::PlugRef{n, n->findAttribute(attr), {}}, mhost::Value(value)));
  }

  MPointArray deformed() {
    MPointArray points;
    MFnMesh(shapePath).getPoints(points, MSpace::kObject);
    return points;
  }

  mhost::NodePtr root, tip, body, cluster;
  MDagPath shapePath;
};

TEST_F(SkinTest, TwoJointCylinderDeformsAsLinearBlendSkinning) {
  mhost::MeshGeometry rest = cylinder();
  std::vector<std::vector<double>> weights = cylinderWeights();
  // Bound pose: nothing moves.
  MPointArray bound = deformed();
  ASSERT_EQ(bound.length(), static_cast<unsigned>(rest.numVertices()));
  for (int v = 0; v < rest.numVertices(); ++v) {
    if (v == 16) continue;  // 1.5 of weight: it moves out even at rest
    EXPECT_TRUE(bound[static_cast<unsigned>(v)].isEquivalent(rest.points()[static_cast<size_t>(v)], 1e-12))
        << v;
  }
  EXPECT_TRUE(bound[16].isEquivalent(rest.points()[16] * 1.5, 1e-12));

  // Pose: the root turns 30 degrees about Z, the tip 90 more.
  setNumber(root.get(), "rotateZ", deg(30));
  setNumber(tip.get(), "rotateZ", deg(90));
  const MMatrix world[2] = {rotZ(deg(30)), rotZ(deg(90)) * translate(0, 2, 0) * rotZ(deg(30))};
  const MMatrix bindInverse[2] = {MMatrix(), translate(0, -2, 0)};
  MPointArray posed = deformed();
  for (int v = 0; v < rest.numVertices(); ++v) {
    MVector sum;
    for (int j = 0; j < 2; ++j)
      sum += (rest.points()[static_cast<size_t>(v)] * bindInverse[j] * world[j] - MPoint()) *
             weights[static_cast<size_t>(v)][static_cast<size_t>(j)];
    MPoint expected = MPoint() + sum;
    EXPECT_TRUE(posed[static_cast<unsigned>(v)].isEquivalent(expected, 1e-9))
        << "vertex " << v << ": " << posed[static_cast<unsigned>(v)] << " expected " << expected;
  }
  // The top ring's centre follows the tip joint: (0, 4) below the tip turns with 120 degrees total.
  MPoint topCentre = MPoint(0, 4, 0) * bindInverse[1] * world[1];
  EXPECT_NEAR(topCentre.x, -2.0 * std::sin(deg(30)) - 2.0 * std::sin(deg(120)), 1e-12);

  // Half the envelope: half way between rest and pose.
  MFnSkinCluster fn{mhost::objectHandle(cluster)};
  ASSERT_TRUE(fn.setEnvelope(0.5f));
  MPointArray half = deformed();
  for (int v = 0; v < rest.numVertices(); ++v) {
    MPoint r = rest.points()[static_cast<size_t>(v)];
    MPoint expected = r + (posed[static_cast<unsigned>(v)] - r) * 0.5;
    EXPECT_TRUE(half[static_cast<unsigned>(v)].isEquivalent(expected, 1e-9)) << v;
  }
  // World-space mesh output follows too.
  MObject worldMesh = hosttest::plug(shapePath.node(), "worldMesh").elementByLogicalIndex(0).asMObject();
  MPoint p;
  MFnMesh(worldMesh).getPoint(30, p, MSpace::kWorld);
  EXPECT_TRUE(p.isEquivalent(half[30], 1e-9));
}

TEST_F(SkinTest, FunctionSetReadsInfluencesAndStoredWeights) {
  MFnSkinCluster fn{mhost::objectHandle(cluster)};
  MDagPathArray influences;
  ASSERT_EQ(fn.influenceObjects(influences), 2u);
  EXPECT_EQ(influences[0].partialPathName(), MString("joint1"));
  EXPECT_EQ(influences[1].partialPathName(), MString("joint2"));
  EXPECT_EQ(fn.indexForInfluenceObject(influences[1]), 1u);

  MFnSingleIndexedComponent comp;
  MObject vertices = comp.create(MFn::kMeshVertComponent);
  comp.addElement(16);
  comp.addElement(0);
  comp.addElement(39);
  MDoubleArray weights;
  unsigned int count = 0;
  ASSERT_TRUE(fn.getWeights(shapePath, vertices, weights, count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(mhost::itemsOf(weights), (std::vector<double>{0.75, 0.75, 1.0, 0.0, 0.0, 1.0}));
  MDoubleArray tipOnly;
  fn.getWeights(shapePath, vertices, 1, tipOnly);
  EXPECT_EQ(mhost::itemsOf(tipOnly), (std::vector<double>{0.75, 0.0, 1.0}));
  MDoubleArray all;
  fn.getWeights(shapePath, MObject(), all, count);
  EXPECT_EQ(all.length(), 2u * kAround * kRings);

  // New weights (normalised on request) reach the deformation.
  MIntArray which = mhost::arrayOf<MIntArray>({0, 1});
  ASSERT_TRUE(
      fn.setWeights(shapePath, vertices, which, mhost::arrayOf<MDoubleArray>({1, 3, 2, 2, 0, 4}), true));
  fn.getWeights(shapePath, vertices, weights, count);
  EXPECT_EQ(mhost::itemsOf(weights), (std::vector<double>{0.25, 0.75, 0.5, 0.5, 0.0, 1.0}));
  EXPECT_EQ(fn.setWeights(shapePath, vertices, which, mhost::arrayOf<MDoubleArray>({1, 2}), false),
            MS::kInvalidParameter);

  MObjectArray outputs, inputs;
  fn.getOutputGeometry(outputs);
  ASSERT_EQ(outputs.length(), 1u);
  EXPECT_EQ(outputs[0], shapePath.node());
  fn.getInputGeometry(inputs);
  ASSERT_EQ(inputs.length(), 1u);
  EXPECT_EQ(MFnDependencyNode(inputs[0]).name(), MString("bodyShapeOrig"));
  EXPECT_TRUE(MFnDagNode(inputs[0]).isIntermediateObject());
  // The transform's mesh is the deformed shape, not the intermediate original.
  EXPECT_EQ(mhost::meshShapeOf(body.get()), mhost::nodeOf(shapePath.node()));
}

}  // namespace
