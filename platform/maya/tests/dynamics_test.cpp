// Dynamics fields and fluid containers: the uniform field's push, its maximum distance and kind,
// the fluid's face velocities and the drag it gives points inside, and bad input.

#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnField.h>
#include <maya/MFnFluid.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MVector.h>

#include <gtest/gtest.h>

#include <cmath>

#include "HostTestSupport.h"
#include "MathTestHelpers.h"

namespace {

class DynamicsTest : public ::testing::Test {
 protected:
  void SetUp() override { hosttest::freshScene(); }
};

using mathtest::expectXyz;

MVector forceAt(MFnField& fn, const MPoint& at) {
  MPointArray points;
  points.append(at);
  MVectorArray velocities;
  velocities.append(MVector(3, 0, 0));
  MDoubleArray masses;
  masses.append(7.0);
  MVectorArray forces;
  EXPECT_TRUE(fn.getForceAtPoint(points, velocities, masses, forces));
  EXPECT_EQ(forces.length(), 1u);
  return forces.length() ? forces[0] : MVector(NAN, NAN, NAN);
}

void setNumber(const MObject& node, const char* name, double value) {
  ASSERT_TRUE(MFnDependencyNode(node).findPlug(name, true).setDouble(value));
}

TEST_F(DynamicsTest, AUniformFieldPushesAlongItsUnitDirectionEverywhere) {
  MStatus s;
  const MObject field = MFnDagNode().create("uniformField", MObject::kNullObj, &s);
  ASSERT_TRUE(s);
  EXPECT_TRUE(field.hasFn(MFn::kField));
  EXPECT_TRUE(field.hasFn(MFn::kTransform));
  EXPECT_TRUE(field.hasFn(MFn::kUniform));
  MFnField fn(field, &s);
  ASSERT_TRUE(s);
  EXPECT_DOUBLE_EQ(fn.magnitude(), 1.0);
  expectXyz(forceAt(fn, MPoint(100, -4, 9)), 1, 0, 0);  // default: +X, magnitude 1
  ASSERT_TRUE(fn.setMagnitude(4.0));
  setNumber(field, "directionX", 0.0);
  setNumber(field, "directionY", 3.0);
  setNumber(field, "directionZ", 4.0);
  // Mass and velocity do not change a uniform push; turning the field does not turn it.
  MFnTransform(field).setRotation(MEulerRotation(0, 1.0, 0));
  expectXyz(forceAt(fn, MPoint(-50, 0, 0)), 0, 2.4, 3.2);
  setNumber(field, "directionY", 0.0);
  setNumber(field, "directionZ", 0.0);
  expectXyz(forceAt(fn, MPoint()), 0, 0, 0);  // no direction, no push
}

TEST_F(DynamicsTest, AFieldUsingItsMaximumDistancePushesOnlyWithinIt) {
  const MObject field = MFnDagNode().create("uniformField");
  MFnTransform(field).setTranslation(MVector(10, 0, 0), MSpace::kTransform);
  MFnField fn(field);
  ASSERT_TRUE(fn.setMaxDistance(5.0));
  ASSERT_TRUE(fn.setUseMaxDistance(true));
  expectXyz(forceAt(fn, MPoint(14, 0, 0)), 1, 0, 0);
  expectXyz(forceAt(fn, MPoint(16, 0, 0)), 0, 0, 0);
  ASSERT_TRUE(fn.setUseMaxDistance(false));
  expectXyz(forceAt(fn, MPoint(16, 0, 0)), 1, 0, 0);
}

TEST_F(DynamicsTest, FieldQueriesRefuseWhatIsNoFieldAndUnevenArrays) {
  MStatus s;
  MFnField none(MFnDagNode().create("transform"), &s);
  EXPECT_EQ(s, MS::kInvalidParameter);
  MPointArray points;
  points.append(MPoint());
  points.append(MPoint());
  MVectorArray forces;
  EXPECT_EQ(none.getForceAtPoint(points, MVectorArray(), MDoubleArray(), forces), MS::kFailure);
  MFnField fn(MFnDagNode().create("uniformField"));
  MDoubleArray oneMass;
  oneMass.append(1.0);
  EXPECT_EQ(fn.getForceAtPoint(points, MVectorArray(), oneMass, forces), MS::kInvalidParameter);
  EXPECT_EQ(forces.length(), 0u);
  ASSERT_TRUE(fn.getForceAtPoint(points, MVectorArray(), MDoubleArray(), forces));
  EXPECT_EQ(forces.length(), 2u);
}

TEST_F(DynamicsTest, AFluidDragsPointsInsideTowardsItsVelocity) {
  MFnFluid fn;
  MStatus s;
  const MObject transform = fn.create3D(2, 1, 1, 4.0, 2.0, 2.0, MObject::kNullObj, &s);
  ASSERT_TRUE(s);
  ASSERT_TRUE(transform.hasFn(MFn::kTransform));
  EXPECT_TRUE(fn.object().hasFn(MFn::kFluid));
  int xs = 0, ys = 0, zs = 0;
  ASSERT_TRUE(fn.velocityGridSizes(xs, ys, zs));
  EXPECT_EQ(xs, 3);  // faces along x: (2 + 1) x 1 x 1
  EXPECT_EQ(ys, 4);
  EXPECT_EQ(zs, 4);
  EXPECT_EQ(fn.gridSize(), 2u);
  float *vx = nullptr, *vy = nullptr, *vz = nullptr;
  ASSERT_TRUE(fn.getVelocity(vx, vy, vz));
  // Cell 1 (x from 0 to 2) has x faces 1 and 2; cell 0's y faces are 0 and 2.
  vx[1] = 2.0f;
  vx[2] = 4.0f;
  vy[0] = 1.0f;
  vy[2] = 1.0f;
  // Moved 10 along +Z and turned half a turn about +Y: the fluid's +x is the world's -x.
  MFnTransform(transform).setTranslation(MVector(0, 0, 10), MSpace::kTransform);
  MFnTransform(transform).setRotation(MEulerRotation(0, 3.141592653589793, 0));
  MPointArray points;
  points.append(MPoint(-1, 0, 10));   // fluid (1, 0, 0): cell 1
  points.append(MPoint(1, 0.5, 10));  // fluid (-1, 0.5, 0): cell 0
  points.append(MPoint(0, 0, 13));    // outside
  MVectorArray velocities;
  velocities.append(MVector(0, 0, 1));
  velocities.append(MVector());
  velocities.append(MVector());
  MDoubleArray masses;
  masses.append(2.0);
  masses.append(1.0);
  masses.append(1.0);
  MVectorArray forces;
  ASSERT_TRUE(fn.getForceAtPoint(points, velocities, masses, forces));
  ASSERT_EQ(forces.length(), 3u);
  const double eps = 1e-9;
  EXPECT_NEAR(forces[0].x, -6.0, eps);  // mass 2 x (3 along the fluid's x, carried to -x)
  EXPECT_NEAR(forces[0].z, -2.0, eps);  // minus its own velocity
  EXPECT_NEAR(forces[1].y, 1.0, eps);
  EXPECT_NEAR(forces[1].x, -1.0, eps);  // x faces 0 and 1 (shared with cell 1): 1 along the fluid's x
  expectXyz(forces[2], 0, 0, 0);
}

TEST_F(DynamicsTest, FluidContainersRefuseBadSizesAndNewResolutionsStartStill) {
  MFnFluid fn;
  MStatus s;
  EXPECT_TRUE(fn.create3D(0, 1, 1, 1, 1, 1, MObject::kNullObj, &s).isNull());
  EXPECT_EQ(s, MS::kInvalidParameter);
  EXPECT_TRUE(fn.create3D(1, 1, 1, 1, -1, 1, MObject::kNullObj, &s).isNull());
  EXPECT_EQ(s, MS::kInvalidParameter);
  ASSERT_FALSE(fn.create3D(1, 1, 1, 2, 2, 2, MObject::kNullObj, &s).isNull());
  float *vx = nullptr, *vy = nullptr, *vz = nullptr;
  ASSERT_TRUE(fn.getVelocity(vx, vy, vz));
  vx[0] = vx[1] = 5.0f;
  ASSERT_TRUE(MFnDependencyNode(fn.object()).findPlug("resolutionW", true).setInt(3));
  int xs = 0, ys = 0, zs = 0;
  ASSERT_TRUE(fn.velocityGridSizes(xs, ys, zs));
  EXPECT_EQ(xs, 4);
  ASSERT_TRUE(fn.getVelocity(vx, vy, vz));
  for (int i = 0; i < xs; ++i) EXPECT_EQ(vx[i], 0.0f);
  MFnFluid notFluid(MFnDagNode().create("transform"), &s);
  EXPECT_EQ(s, MS::kInvalidParameter);
}

}  // namespace
