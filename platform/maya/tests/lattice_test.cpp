// Lattices: the regular lattice of some divisions, moving points through the function set, the
// shape's outputs in the graph, MEL and scene files, and bad input.

#include <maya/MFnLattice.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <maya/MVector.h>
#include <mayahost/Dag.h>
#include <mayahost/LatticeGeometry.h>
#include <mayahost/SceneFile.h>

#include <HostLookups.h>
#include <gtest/gtest.h>

#include "HostTestSupport.h"
#include "MathTestHelpers.h"

namespace {

class LatticeTest : public ::testing::Test {
 protected:
  void SetUp() override { hosttest::freshScene(); }
};

using mathtest::expectXyz;

using throngtest::named;

TEST_F(LatticeTest, ANewLatticeIsRegularFromMinusHalfToHalf) {
  MFnLattice fn;
  MStatus s;
  MObject transform = fn.create(2, 3, 5, MObject::kNullObj, &s);
  ASSERT_TRUE(s);
  EXPECT_TRUE(transform.hasFn(MFn::kTransform));
  EXPECT_TRUE(fn.object().hasFn(MFn::kLattice));
  unsigned int sd = 0, td = 0, ud = 0;
  ASSERT_TRUE(fn.getDivisions(sd, td, ud));
  EXPECT_EQ(sd, 2u);
  EXPECT_EQ(td, 3u);
  EXPECT_EQ(ud, 5u);
  // s along x, t along y, u along z, each evenly from -0.5 to 0.5.
  expectXyz(fn.point(0, 0, 0), -0.5, -0.5, -0.5);
  expectXyz(fn.point(0, 0, 1), -0.5, -0.5, -0.25);
  expectXyz(fn.point(0, 1, 0), -0.5, 0.0, -0.5);
  expectXyz(fn.point(1, 2, 4), 0.5, 0.5, 0.5);
  // The function set works from the transform as well.
  MFnLattice byTransform(transform, &s);
  ASSERT_TRUE(s);
  expectXyz(byTransform.point(1, 0, 3), 0.5, -0.5, 0.25);
}

TEST_F(LatticeTest, MovedPointsReachTheOutputsAndTheWorld) {
  MFnLattice fn;
  MObject transform = fn.create(2, 2, 2);
  MFnTransform(transform).setTranslation(MVector(10, 0, 0), MSpace::kTransform);
  MObject shape = fn.object();
  fn.point(1, 1, 1) = MPoint(2, 3, 4);

  // A second function set over the same shape sees the move.
  MFnLattice again(shape);
  expectXyz(again.point(1, 1, 1), 2, 3, 4);
  auto out = mhost::latticeOutput(mhost::nodeOf(shape));
  ASSERT_TRUE(out);
  expectXyz(out->geometry().points().back(), 2, 3, 4);

  MObject world = hosttest::plug(shape, "worldLattice").elementByLogicalIndex(0).asMObject();
  mhost::LatticeData* placed = mhost::latticeDataOf(world);
  ASSERT_NE(placed, nullptr);
  MPoint last = placed->geometry().points().back() * placed->matrix;
  expectXyz(last, 12, 3, 4);
}

TEST_F(LatticeTest, NewDivisionsResetThePoints) {
  MFnLattice fn;
  fn.create(2, 2, 2);
  fn.point(0, 0, 0) = MPoint(-9, -9, -9);
  ASSERT_TRUE(fn.setDivisions(3, 2, 2));
  expectXyz(fn.point(0, 0, 0), -0.5, -0.5, -0.5);
  expectXyz(fn.point(1, 0, 0), 0.0, -0.5, -0.5);

  // The divisions as plain attributes do the same.
  ASSERT_TRUE(hosttest::plug(fn.object(), "uDivisions").setValue(4));
  MFnLattice reread(fn.object());
  unsigned int s = 0, t = 0, u = 0;
  reread.getDivisions(s, t, u);
  EXPECT_EQ(u, 4u);
  expectXyz(reread.point(2, 1, 3), 0.5, 0.5, 0.5);
}

TEST_F(LatticeTest, BadDivisionsAndIndicesFailAndChangeNothing) {
  MFnLattice fn;
  MStatus s;
  fn.create(1, 2, 2, MObject::kNullObj, &s);
  EXPECT_EQ(s, MS::kInvalidParameter);
  fn.create(2000, 2, 2, MObject::kNullObj, &s);
  EXPECT_EQ(s, MS::kInvalidParameter);
  fn.create(1000, 1000, 2, MObject::kNullObj, &s);  // two million points
  EXPECT_EQ(s, MS::kInvalidParameter);

  fn.create(2, 2, 2);
  EXPECT_EQ(fn.setDivisions(2, 0, 2), MS::kInvalidParameter);
  unsigned int sd = 0, td = 0, ud = 0;
  fn.getDivisions(sd, td, ud);
  EXPECT_EQ(td, 2u);
  fn.point(2, 0, 0, &s);
  EXPECT_EQ(s, MS::kInvalidParameter);
  MFnLattice(MObject(), &s);
  EXPECT_FALSE(s);
}

TEST_F(LatticeTest, MelMakesLatticesAndSceneFilesKeepTheirPoints) {
  ASSERT_TRUE(MGlobal::executeCommand("createNode transform -n cage; createNode lattice -n cageShape -p cage;"
                                      "setAttr cageShape.sDivisions 3;"));
  MFnLattice fn(named("cageShape"));
  unsigned int s = 0, t = 0, u = 0;
  fn.getDivisions(s, t, u);
  EXPECT_EQ(s, 3u);
  EXPECT_EQ(t, 2u);
  fn.point(2, 1, 0) = MPoint(7, 8, 9);

  const std::string text = mhost::sceneText();
  EXPECT_NE(text.find("-type \"lattice\" 3 2 2 12"), std::string::npos) << text;
  mhost::Scene::current().newScene();
  ASSERT_TRUE(mhost::runMelText(text, "lattice scene"));
  MFnLattice reopened(named("cageShape"));
  expectXyz(reopened.point(2, 1, 0), 7, 8, 9);
  expectXyz(reopened.point(1, 0, 0), 0.0, -0.5, -0.5);

  mhost::clearLog();
  EXPECT_FALSE(MGlobal::executeCommand("setAttr cageShape.latticeInput -type \"lattice\" 2 2 2 3 0 0 0;"));
}

}  // namespace
