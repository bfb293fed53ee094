#include "core/NodeMatrices.h"

#include "SceneFixture.h"
#include "core/HostMath.h"

#include <maya/MFnTransform.h>
#include <maya/MVector.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// parent: translate (1, 2, 3), rotate 90 degrees about Y; child: translate (1, 0, 0), scale 2;
// box: a bounded locator under the child. With row vectors, the child's origin (1, 0, 0) turns to
// (0, 0, -1) and moves to (1, 2, 2).
class NodeMatrices : public scenefixture::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    parent_ = dag("transform", "parent");
    child_ = dag("transform", "child", parent_);
    box_ = dag("HrdBoundBox", "box", child_);
    MFnTransform(parent_).setTranslation(MVector(1, 2, 3), MSpace::kTransform);
    const double rotation[3] = {0.0, kHalfPi, 0.0};
    MFnTransform(parent_).setRotation(rotation, MTransformationMatrix::kXYZ);
    MFnTransform(child_).setTranslation(MVector(1, 0, 0), MSpace::kTransform);
    const double scale[3] = {2.0, 2.0, 2.0};
    MFnTransform(child_).setScale(scale);
  }
  static MDagPath pathOf(const MObject& node) {
    MDagPath path;
    MDagPath::getAPathTo(node, path);
    return path;
  }
  MObject parent_, child_, box_;
};

void expectPoint(const MPoint& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-6);
  EXPECT_NEAR(p.y, y, 1e-6);
  EXPECT_NEAR(p.z, z, 1e-6);
}

TEST_F(NodeMatrices, WorldPositionsAndMatrices) {
  expectPoint(throng::floatPointToPoint(throng::worldPositionOf(child_)), 1, 2, 2);
  MMatrix world, inclusive;
  throng::worldMatrixOf(child_, &world);
  throng::inclusiveMatrixOf(child_, &inclusive);
  EXPECT_EQ(world, inclusive);
  expectPoint(MPoint(1, 0, 0) * world, 1, 2, 0);  // x scaled by 2 and turned to -z
  MFloatMatrix floats;
  throng::worldFloatMatrixOf(child_, &floats);
  EXPECT_FLOAT_EQ(floats(0, 2), -2.0f);
  EXPECT_FLOAT_EQ(floats(3, 2), 2.0f);

  double translation[3], rotation[3];
  throng::worldTranslationOfPath(pathOf(child_), translation);
  expectPoint(MPoint(translation[0], translation[1], translation[2]), 1, 2, 2);
  throng::worldRotationOfPath(pathOf(child_), rotation);
  expectPoint(MPoint(rotation[0], rotation[1], rotation[2]), 0, kHalfPi, 0);
}

TEST_F(NodeMatrices, ExclusiveInversesUndoWhatIsAbove) {
  MMatrix above;
  throng::exclusiveInverseMatrixOf(child_, false, &above);
  expectPoint(MPoint(1, 2, 2) * above, 1, 0, 0);
  throng::exclusiveInverseMatrixOf(box_, true, &above);
  expectPoint(MPoint(1, 2, 2) * above, 1, 0, 0);
  throng::exclusiveInverseMatrixOf(child_, true, &above);
  EXPECT_TRUE(above.isEquivalent(MMatrix()));
}

TEST_F(NodeMatrices, LocalValuesOfTheNodeOrItsParent) {
  expectPoint(throng::floatPointToPoint(throng::translationOf(child_, false)), 1, 0, 0);
  expectPoint(throng::floatPointToPoint(throng::translationOf(child_, true)), 1, 2, 3);
  expectPoint(throng::floatPointToPoint(throng::translationOf(box_, false)), 0, 0, 0);  // a shape
  const MMatrix local = throng::localMatrixOf(child_, false);
  expectPoint(MPoint(1, 0, 0) * local, 3, 0, 0);
  const MMatrix parentLocal = throng::localMatrixOf(box_, true);
  EXPECT_TRUE(parentLocal.isEquivalent(local));
  EXPECT_TRUE((throng::inverseLocalMatrixOf(child_, false) * local).isEquivalent(MMatrix()));
  EXPECT_TRUE(throng::localMatrixOf(MObject(), false).isEquivalent(MMatrix()));
}

TEST_F(NodeMatrices, BoundingSphereMovesButDoesNotTurnOrScale) {
  double centre[3];
  float radius = 0.0f;
  throng::boundingSphereOf(box_, centre, &radius);
  // Box centre (0, 2, 0) plus the world translation (1, 2, 2); radius to the corner (1, 4, 2).
  expectPoint(MPoint(centre[0], centre[1], centre[2]), 1, 4, 2);
  EXPECT_FLOAT_EQ(radius, 3.0f);
}

// A shape's world matrix composed from its transform after a move, against the host's own
// evaluation, bit for bit: under the world and under a turned and scaled group, the transform
// mirrored (zeros of either sign), turned about its pivots and sheared. Under a joint, a plug-in
// transform or for a transform itself the host evaluates it.
struct ComposedCase {
  const char* name;
  const char* aboveType;      // nullptr: the transform stands in the world
  const char* transformType;  // the shape's parent
  bool ofTransform;           // ask for the transform's own matrix instead of the shape's
};

class ComposedWorldMatrix : public scenefixture::SceneTest, public ::testing::WithParamInterface<ComposedCase> {};

TEST_P(ComposedWorldMatrix, IsTheHostsMatrixBitForBit) {
  const ComposedCase& c = GetParam();
  MObject above;
  if (c.aboveType != nullptr) {
    above = dag(c.aboveType, "above");
    MFnTransform(above).setTranslation(MVector(4, -1, 2.5), MSpace::kTransform);
    const double turn[3] = {0.3, 1.1, -0.7};
    MFnTransform(above).setRotation(turn, MTransformationMatrix::kZXY);
    const double scale[3] = {1.5, 0.5, 2.0};
    MFnTransform(above).setScale(scale);
  }
  const MObject transform = dag(c.transformType, "moved", above);
  const MObject shape = dag("HrdBoundBox", "shape", transform);
  MFnTransform fn(transform);
  fn.setTranslation(MVector(0.25, 0, -3), MSpace::kTransform);
  const double mirror[3] = {-1.0, 1.0, 1.0};
  fn.setScale(mirror);
  MMatrix before;
  throng::worldMatrixOf(shape, &before);  // the host's matrices clean, as after a step
  // The move a step makes: a turn about a pivot, a shear, a step along the agent's own axes.
  const double turn[3] = {0.0, 2.6, 0.4};
  fn.setRotation(turn, MTransformationMatrix::kXYZ);
  plug(transform, "rotatePivotX").setValue(0.5);
  plug(transform, "rotatePivotZ").setValue(0.5);
  plug(transform, "rotateAxisY").setValue(0.2);
  const double shear[3] = {0.1, 0.0, -0.2};
  fn.setShear(shear);
  fn.translateBy(MVector(0, 0, 1.25), MSpace::kObject);
  if (transform.hasFn(MFn::kJoint)) plug(transform, "jointOrientY").setValue(0.9);

  const MObject asked = c.ofTransform ? transform : shape;
  MMatrix composed, host;
  throng::composedWorldMatrixOf(asked, &composed);
  throng::worldMatrixOf(asked, &host);
  EXPECT_EQ(std::memcmp(&composed, &host, sizeof(MMatrix)), 0) << c.name;
  EXPECT_FALSE(host.isEquivalent(before)) << c.name;  // the move is in both
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComposedWorldMatrix,
    ::testing::Values(ComposedCase{"in the world", nullptr, "transform", false},
                      ComposedCase{"under a group", "transform", "transform", false},
                      ComposedCase{"under a joint", "joint", "transform", false},
                      ComposedCase{"of a joint's shape", "transform", "joint", false},
                      ComposedCase{"of a plug-in transform's shape", "transform", "HrdSpace", false},
                      ComposedCase{"of the transform itself", "transform", "transform", true}),
    [](const ::testing::TestParamInfo<ComposedCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ' || ch == '-' || ch == '\'') ch = '_';
      return name;
    });

TEST_F(NodeMatrices, ComposedWorldMatrixOfANodeOutsideTheDag) {
  MMatrix m;
  m.matrix[0][1] = 5.0;
  throng::composedWorldMatrixOf(MObject(), &m);
  EXPECT_TRUE(m.isEquivalent(MMatrix()));
  throng::composedWorldMatrixOf(node("HrdBrain", "brain"), &m);
  EXPECT_TRUE(m.isEquivalent(MMatrix()));
}

TEST(HostArrays, PartnerSortOnHostArrays) {
  MFloatArray values;
  MIntArray partners;
  for (float v : {1.0f, 3.0f, 2.0f, 0.5f}) values.append(v);
  for (int p : {10, 30, 20, 5}) partners.append(p);
  throng::sortFloatsWithPartners(&values, &partners, 0, 2);
  EXPECT_EQ(mhost::itemsOf(values), (std::vector<float>{3.0f, 2.0f, 1.0f, 0.5f}));
  EXPECT_EQ(mhost::itemsOf(partners), (std::vector<int>{30, 20, 10, 5}));
  throng::sortFloatsWithPartners(&values, &partners, -4, 99);  // clipped to the arrays
  EXPECT_EQ(mhost::itemsOf(partners), (std::vector<int>{30, 20, 10, 5}));
  values[3] = 9.0f;
  throng::sortFloatsWithPartners(&values, &partners, 0, 99);
  EXPECT_EQ(mhost::itemsOf(values), (std::vector<float>{9.0f, 3.0f, 2.0f, 1.0f}));
  EXPECT_EQ(mhost::itemsOf(partners), (std::vector<int>{5, 30, 20, 10}));
}

}  // namespace
