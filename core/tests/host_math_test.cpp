/*
 * Checks the matrix, vector and angle helpers against values worked out by hand, and the
 * reordering of rotations against Maya's own MEulerRotation. The tests stand alone and need no
 * scene. Maya multiplies row vectors, so axes and translation are rows of its matrices, while
 * PhysX keeps them as columns; the two layouts agree in memory. Results are compared exactly where
 * both sides round alike, and with a tolerance where trigonometry is involved.
 */
#include "core/HostMath.h"

#include <maya/MEulerRotation.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(HostMath, PhysicsMatricesCopyInStorageOrder) {
  float values[16];
  for (int i = 0; i < 16; ++i) values[i] = static_cast<float>(i + 1);
  const physx::PxMat44 px(values);  // column-major: column 1 is 5, 6, 7, 8
  const MMatrix m = throng::mat44ToMatrix(px);
  // Column 1 of the PhysX matrix becomes row 1 here: for i = 6, matrix[1][2] must be 7, the z of
  // that column.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.matrix[i / 4][i % 4], i + 1.0) << i;

  // A new MMatrix is the identity, which is why column0.x is expected to be 1 below.
  MMatrix fine;
  fine.matrix[3][0] = 0.1;
  // Too small for a float, whose least positive value is about 1.4e-45, so it must narrow to zero.
  fine.matrix[1][2] = 1e-50;
  const physx::PxMat44 narrowed = throng::matrixToMat44(fine);
  EXPECT_EQ(narrowed.column3.x, 0.1f);
  EXPECT_EQ(narrowed.column1.z, 0.0f);
  EXPECT_EQ(narrowed.column0.x, 1.0f);
}

TEST(HostMath, FloatMatricesAndRows) {
  double values[16];
  for (int i = 0; i < 16; ++i) values[i] = i + 0.1;
  const MFloatMatrix fm = throng::doublesToFloatMatrix(values);
  // Row 1, column 2 is entry 1 * 4 + 2 = 6, which holds 6.1.
  EXPECT_EQ(fm.matrix[1][2], 6.1f);
  EXPECT_EQ(fm.matrix[3][3], 15.1f);
  // Widening floats to doubles loses nothing, so the way back must give exactly the same matrix.
  const MMatrix m(fm.matrix);
  EXPECT_EQ(throng::matrixToFloatMatrix(m), fm);

  EXPECT_EQ(throng::matrixRow(m, 3), MFloatVector(12.1f, 13.1f, 14.1f));
  EXPECT_EQ(throng::matrixRow(m, 0), MFloatVector(0.1f, 1.1f, 2.1f));
  // A row number outside 0 to 3 gives a zero vector instead of reading past the matrix.
  EXPECT_EQ(throng::matrixRow(m, 4), MFloatVector(0, 0, 0));
  EXPECT_EQ(throng::matrixRow(m, -1), MFloatVector(0, 0, 0));
}

TEST(HostMath, VectorsAndPointsConvert) {
  EXPECT_EQ(throng::float3ToVector({1.5f, -2.0f, 3.0f}), MVector(1.5, -2.0, 3.0));
  EXPECT_EQ(throng::vectorToFloat3(MVector(0.1, 2, 3)), (throng::Float3{0.1f, 2.0f, 3.0f}));
  const MPoint p = throng::floatPointToPoint(MFloatPoint(1, 2, 3));
  EXPECT_EQ(p, MPoint(1, 2, 3, 1));
}

TEST(HostMath, SquaredDistances) {
  // The differences are 3 in x and 4 in z, 9 + 16 = 25; the 12 in y must not count. With it the
  // next line gets 25 + 144 = 169.
  EXPECT_EQ(throng::distanceSquaredXZ(MPoint(1, 5, 2), MPoint(4, -7, 6)), 25.0f);
  EXPECT_EQ(throng::distanceSquared3D(MPoint(1, 5, 2), MPoint(4, -7, 6)), 169.0f);
}

TEST(HostMath, HeadingsRunFullCircleFromPlusZ) {
  struct Case {
    MVector v;
    double heading;
  };
  const Case cases[] = {
      {MVector(0, 0, 1), 0.0},
      {MVector(1, 0, 0), kPi / 2},
      {MVector(0, 0, -1), kPi},
      {MVector(-1, 0, 0), 6.28319 - kPi / 2},  // the constant, not 2 pi
      {MVector(-1, 0, -1), 6.28319 - 3 * kPi / 4},
  };
  // The constant 6.28319 exceeds 2 pi by about 4.7e-6, so this tolerance tells the two apart.
  for (const Case& c : cases) EXPECT_NEAR(throng::headingAngle(c.v), c.heading, 1e-12) << c.v;

  MMatrix m;
  // Row 2 is the z axis. Without its y it is (-1, 0, 0), the same heading as in the table above.
  m.matrix[2][0] = -1;
  m.matrix[2][1] = 5;  // the y of the z axis is dropped
  m.matrix[2][2] = 0;
  EXPECT_NEAR(throng::matrixHeadingAngle(m), 6.28319 - kPi / 2, 1e-6);

  MMatrix up;
  // The z axis (0, 1, 1) points up by 45 degrees. Upward counts as negative and is wrapped by
  // adding the constant; the downward axis below gives plain pi / 4.
  up.matrix[2][1] = 1;
  up.matrix[2][2] = 1;
  EXPECT_NEAR(throng::elevationAngle(up), 6.28319 - kPi / 4, 1e-6);
  up.matrix[2][1] = -1;
  EXPECT_NEAR(throng::elevationAngle(up), kPi / 4, 1e-6);
  EXPECT_EQ(throng::elevationAngle(MMatrix()), 0.0);
}

TEST(HostMath, ReorderRotationKeepsTheOrientation) {
  for (int from = 0; from < 6; ++from) {
    for (int to = 0; to < 6; ++to) {
      // Set afresh for each pair, because the angles are changed in place.
      double rx = 0.3, ry = -0.7, rz = 1.1;
      throng::reorderRotation(from, to, &rx, &ry, &rz);
      const MMatrix before =
          MEulerRotation(0.3, -0.7, 1.1, static_cast<MEulerRotation::RotationOrder>(from)).asMatrix();
      const MMatrix after =
          MEulerRotation(rx, ry, rz, static_cast<MEulerRotation::RotationOrder>(to)).asMatrix();
      // The angles themselves differ between orders, so the test compares the matrices they make.
      EXPECT_TRUE(before.isEquivalent(after, 1e-9)) << from << " -> " << to;
    }
  }
  // A turn about x alone reads the same in every order.
  double rx = kPi / 2, ry = 0, rz = 0;
  throng::reorderRotation(0, 5, &rx, &ry, &rz);
  EXPECT_NEAR(rx, kPi / 2, 1e-12);
  EXPECT_NEAR(ry, 0, 1e-12);
  EXPECT_NEAR(rz, 0, 1e-12);
  double ux = 1, uy = 2, uz = 3;
  // 6 is no rotation order, and the angles must come back untouched.
  throng::reorderRotation(6, 0, &ux, &uy, &uz);
  EXPECT_EQ(MVector(ux, uy, uz), MVector(1, 2, 3));
}

TEST(HostMath, ComposeTransformScalesThenRotatesThenMoves) {
  MTransformationMatrix t;
  t.setTranslation(MVector(9, 9, 9), MSpace::kTransform);  // replaced, not added to
  throng::composeTransform(1, 2, 3, 0, 0, static_cast<float>(kPi / 2), 2, 2, 2, &t);
  // The turn of 90 degrees about z takes x to y and y to -x, each of length 2. The last row is
  // still (1, 2, 3), so the move is neither scaled nor turned.
  const double expected[4][4] = {{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}};
  EXPECT_TRUE(t.asMatrix().isEquivalent(MMatrix(expected), 1e-6)) << t.asMatrix();
}

TEST(HostMath, BoxShapeWorldMatrixMapsTheUnitCubeOntoTheBox) {
  // Actor at (1, 2, 3) turned 90 degrees about +Y; shape 1 along the actor's x; half extents
  // (0.5, 1, 2). The cube corner (0.5, 0.5, 0.5) is the box corner (0.5, 1, 2), (1.5, 1, 2) in the
  // actor, turned to (2, 1, -1.5) and moved to (3, 3, 1.5).
  const physx::PxTransform actor(physx::PxVec3(1, 2, 3),
                                 physx::PxQuat(static_cast<float>(kPi / 2), physx::PxVec3(0, 1, 0)));
  // Given a position alone, the transform has no rotation, so only the actor turns the box.
  const physx::PxTransform shape(physx::PxVec3(1, 0, 0));
  const MMatrix m = throng::boxShapeWorldMatrix(actor, shape, physx::PxVec3(0.5f, 1.0f, 2.0f));
  const MPoint corner = MPoint(0.5, 0.5, 0.5) * m;
  EXPECT_NEAR(corner.x, 3.0, 1e-5);
  EXPECT_NEAR(corner.y, 3.0, 1e-5);
  EXPECT_NEAR(corner.z, 1.5, 1e-5);
  // The cube's centre is the shape's origin: (1, 0, 0) turns to (0, 0, -1) and moves to (1, 2, 2).
  const MPoint centre = MPoint(0, 0, 0) * m;
  EXPECT_NEAR(centre.x, 1.0, 1e-5);
  EXPECT_NEAR(centre.z, 2.0, 1e-5);

  // A shape that is no box has no extents: everything lands on the shape's origin.
  const MMatrix flat = throng::boxShapeWorldMatrix(actor, shape, physx::PxVec3(0, 0, 0));
  const MPoint anywhere = MPoint(0.3, -0.2, 0.4) * flat;
  EXPECT_NEAR(anywhere.x, 1.0, 1e-5);
  EXPECT_NEAR(anywhere.y, 2.0, 1e-5);
  EXPECT_NEAR(anywhere.z, 2.0, 1e-5);
}

}  // namespace
