// Vectors, points and plain matrices.

#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFloatVector.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mathtest;

namespace {

TEST(Vector, CrossIsRightHandedAndDotIsStar) {
  EXPECT_EQ(MVector::xAxis ^ MVector::yAxis, MVector::zAxis);
  EXPECT_EQ(MVector::yAxis ^ MVector::zAxis, MVector::xAxis);
  EXPECT_EQ(MVector::zAxis ^ MVector::xAxis, MVector::yAxis);
  EXPECT_EQ(MVector(1, 2, 3) * MVector(4, -5, 6), 12.0);
  EXPECT_EQ(2 * MVector(1, 2, 3), MVector(2, 4, 6));
  EXPECT_EQ(0.5f * MFloatVector(2, 4, 6), MFloatVector(1, 2, 3));
  EXPECT_EQ(MVector(2, 4, 6) / 2.0, MVector(1, 2, 3));
  EXPECT_EQ(-MVector(1, -2, 3), MVector(-1, 2, -3));
}

TEST(Vector, AngleIsUnsignedAndAccurateAtTheEnds) {
  struct Case {
    MVector a, b;
    double expected;
  };
  const Case cases[] = {
      {MVector(0, 0, 1), MVector(1, 0, 1), kPi / 4},
      {MVector(0, 0, 1), MVector(-1, 0, 0), kPi / 2},
      {MVector(0, 0, 1), MVector(-1, 0, -1), 3 * kPi / 4},  // behind and to the left: still positive
      {MVector(0, 0, 1), MVector(0, 0, -5), kPi},
      {MVector(0, 0, 1), MVector(1e-9, 0, 1), 1e-9},  // acos of the dot would give 0 here
      {MVector(0, 0, 0), MVector(1, 0, 0), 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.a.angle(c.b), c.expected, 1e-15) << c.a << " " << c.b;
    EXPECT_NEAR(MFloatVector(c.a).angle(MFloatVector(c.b)), c.expected, 1e-6) << c.a << " " << c.b;
  }
}

TEST(Vector, RotateByAxisFollowsTheRightHandRule) {
  struct Case {
    MVector::Axis axis;
    MVector in, out;
  };
  // A quarter turn about each axis takes the next axis to the one after.
  const Case cases[] = {
      {MVector::kXaxis, MVector::yAxis, MVector::zAxis},
      {MVector::kYaxis, MVector::zAxis, MVector::xAxis},
      {MVector::kZaxis, MVector::xAxis, MVector::yAxis},
      {MVector::kXaxis, MVector(1, 0, 0), MVector(1, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.in.rotateBy(c.axis, kPi / 2).isEquivalent(c.out, 1e-15)) << c.axis;
    EXPECT_TRUE(MFloatVector(c.in).rotateBy(MFloatVector::Axis(c.axis), kPi / 2).isEquivalent(c.out, 1e-6f));
  }
  const MVector v(1, 2, 3);
  EXPECT_TRUE(v.rotateBy(MVector::kYaxis, 0.7).isEquivalent(v * rotY(0.7), 1e-15));
  EXPECT_TRUE(v.rotateBy(MQuaternion(0.7, MVector::yAxis)).isEquivalent(v * rotY(0.7), 1e-15));
}

TEST(Vector, LengthsAndDirections) {
  EXPECT_EQ(MVector(3, 4, 0).length(), 5.0);
  EXPECT_EQ(MVector(3, 4, 0).normal(), MVector(0.6, 0.8, 0));
  MVector zero;
  EXPECT_EQ(zero.normalize(), MS::kFailure);
  EXPECT_EQ(zero, MVector::zero);
  EXPECT_TRUE(MVector(1, 2, 3).isParallel(MVector(-2, -4, -6)));
  EXPECT_FALSE(MVector(1, 2, 3).isParallel(MVector(1, 2, 3.001)));
  EXPECT_TRUE(MVector(1, 2, 3).isEquivalent(MVector(1, 2, 3 + 1e-11)));
  EXPECT_FALSE(MVector(1, 2, 3) == MVector(1, 2, 3 + 1e-11));
  double d[3];
  MVector(7, 8, 9).get(d);
  EXPECT_EQ(d[2], 9.0);
  EXPECT_EQ(MVector(7, 8, 9)[1], 8.0);
}

TEST(Vector, DirectionsIgnoreTranslationAndPointsKeepW) {
  const MMatrix m = scale(2, 3, 4) * rotZ(kPi / 2) * translate(10, 20, 30);
  EXPECT_TRUE((MVector(1, 1, 1) * m).isEquivalent(MVector(-3, 2, 4), 1e-14));
  EXPECT_TRUE((MPoint(1, 1, 1) * m).isEquivalent(MPoint(7, 22, 34), 1e-14));
  EXPECT_EQ((MPoint(1, 1, 1, 2) * m).w, 2.0);

  // A projective column: w comes out as computed, cartesianize divides it away.
  MMatrix projective;
  projective[0][3] = 1.0;
  MPoint p = MPoint(2, 4, 6) * projective;
  EXPECT_EQ(p.w, 3.0);
  p.cartesianize();
  EXPECT_TRUE(p.isEquivalent(MPoint(2.0 / 3, 4.0 / 3, 2.0), 1e-15));
  EXPECT_EQ(p.w, 1.0);

  // Normals stay perpendicular to transformed tangents under non-uniform scale.
  const MVector tangent(1, -1, 0);
  const MVector normal(1, 1, 0);
  const MMatrix squash = scale(4, 1, 1) * rotX(0.3);
  const MVector n = normal.transformAsNormal(squash);
  EXPECT_NEAR(n * (tangent * squash), 0.0, 1e-15);
  EXPECT_NEAR(n.length(), 1.0, 1e-15);
}

TEST(Point, ArithmeticAndConversions) {
  const MPoint a(1, 2, 3);
  const MPoint b(4, 6, 3);
  const MVector d = b - a;
  EXPECT_EQ(d, MVector(3, 4, 0));
  EXPECT_EQ(a + d, b);
  EXPECT_EQ(b - d, a);
  EXPECT_EQ(a.distanceTo(b), 5.0);
  EXPECT_EQ(MPoint(2, 4, 6, 2).distanceTo(MPoint::origin), std::sqrt(14.0));
  EXPECT_EQ(MPoint().w, 1.0);
  EXPECT_EQ(MPoint(d).w, 1.0);

  // Float points widen exactly and narrow by rounding.
  const MFloatPoint f(0.1f, 0.2f, 0.3f);
  const MPoint widened = f;
  EXPECT_EQ(widened.x, static_cast<double>(0.1f));
  MFloatPoint narrowed;
  narrowed.setCast(MPoint(0.1, 0.2, 0.3));
  EXPECT_EQ(narrowed, f);
  EXPECT_EQ(MFloatVector(MVector(0.1, 0.2, 0.3)), MFloatVector(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(MFloatPoint(1, 2, 3) - MFloatPoint(0, 0, 1), MFloatVector(1, 2, 2));
  // Mixed precision picks one overload: point - point is an offset, point - vector a point.
  EXPECT_EQ(MPoint(1, 2, 3) - MFloatPoint(0, 0, 1), MVector(1, 2, 2));
  EXPECT_EQ(MPoint(1, 2, 3) - MFloatVector(0, 0, 1), MPoint(1, 2, 2));
  EXPECT_EQ(MPoint(1, 2, 3) + MFloatVector(0, 0, 1), MPoint(1, 2, 4));
}

TEST(Matrix, ProductAppliesTheLeftFactorFirst) {
  const MMatrix moveThenTurn = translate(1, 0, 0) * rotZ(kPi / 2);
  const MMatrix turnThenMove = rotZ(kPi / 2) * translate(1, 0, 0);
  EXPECT_TRUE((MPoint::origin * moveThenTurn).isEquivalent(MPoint(0, 1, 0), 1e-15));
  EXPECT_TRUE((MPoint::origin * turnThenMove).isEquivalent(MPoint(1, 0, 0), 1e-15));
  MMatrix product;
  product.setToProduct(translate(1, 0, 0), rotZ(kPi / 2));
  EXPECT_EQ(product, moveThenTurn);
}

TEST(Matrix, InverseAdjointAndDeterminant) {
  const MMatrix m = scale(2, -3, 0.5) * shear(0.3, 0.1, -0.2) * rotX(0.4) * rotY(-1.1) * translate(5, -6, 7);
  EXPECT_MATRIX_NEAR(m * m.inverse(), MMatrix::identity, 1e-14);
  EXPECT_MATRIX_NEAR(m.inverse() * m, MMatrix::identity, 1e-14);
  EXPECT_NEAR(m.det4x4(), -3.0, 1e-14);
  EXPECT_NEAR(m.det3x3(), -3.0, 1e-14);
  EXPECT_MATRIX_NEAR(m.adjoint(), m.inverse() * m.det4x4(), 1e-13);
  EXPECT_FALSE(m.isSingular());

  const MMatrix flat = scale(1, 0, 1) * translate(1, 2, 3);
  EXPECT_TRUE(flat.isSingular());
  EXPECT_EQ(flat.inverse(), MMatrix::identity);
  EXPECT_EQ(m.transpose().transpose(), m);
}

TEST(Matrix, ExactEqualityComparesAllSixteenElements) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      MMatrix m;
      m[i][j] += 1e-15;
      EXPECT_NE(m, MMatrix::identity) << i << j;
      EXPECT_TRUE(m.isEquivalent(MMatrix::identity));
      MFloatMatrix f;
      f(i, j) += 1e-6f;
      EXPECT_NE(f, MFloatMatrix::identity) << i << j;
      EXPECT_TRUE(f.isEquivalent(MFloatMatrix::identity));
    }
  }
}

TEST(FloatMatrix, MatchesTheDoubleMatrixInSinglePrecision) {
  const MMatrix m = scale(2, 3, 0.5) * rotY(0.6) * translate(1, -2, 3);
  float values[4][4];
  m.get(values);
  const MFloatMatrix f(values);
  const MFloatPoint p = MFloatPoint(1, 2, 3) * f;
  const MPoint expected = MPoint(1, 2, 3) * m;
  EXPECT_NEAR(p.x, expected.x, 1e-5);
  EXPECT_NEAR(p.y, expected.y, 1e-5);
  EXPECT_NEAR(p.z, expected.z, 1e-5);
  EXPECT_TRUE((MFloatVector(1, 0, 0) * f).isEquivalent(MFloatVector(MVector(1, 0, 0) * m)));
  EXPECT_TRUE((f * f.inverse()).isEquivalent(MFloatMatrix::identity));
  EXPECT_TRUE((f * f).isEquivalent(MFloatMatrix((m * m).matrix), 1e-4f));
}

TEST(PointArrays, CopiesAreIndependentValues) {
  MPointArray a(2);
  EXPECT_EQ(a[1], MPoint::origin);
  a[0] = MPoint(1, 2, 3);
  MPointArray b = a;
  b[0].x = 9;
  b.append(MPoint(4, 5, 6));
  EXPECT_EQ(a[0].x, 1.0);
  EXPECT_EQ(a.length(), 2u);
  EXPECT_EQ(b.length(), 3u);
  MFloatPointArray f;
  f.append(MFloatPoint(1, 2, 3));
  EXPECT_EQ(f[0].w, 1.0f);
}

}  // namespace
