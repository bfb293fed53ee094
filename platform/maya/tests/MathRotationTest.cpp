// Euler angles, quaternions and slerp against hand-built rotation matrices.

#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

using namespace mathtest;

namespace {

struct OrderCase {
  MEulerRotation::RotationOrder order;
  const char* name;
  int first;   // index (0 x, 1 y, 2 z) of the axis applied first
  int middle;  // the axis whose angle is limited to [-pi/2, pi/2]
  int last;
};

const OrderCase kOrders[] = {
    {MEulerRotation::kXYZ, "XYZ", 0, 1, 2}, {MEulerRotation::kYZX, "YZX", 1, 2, 0},
    {MEulerRotation::kZXY, "ZXY", 2, 0, 1}, {MEulerRotation::kXZY, "XZY", 0, 2, 1},
    {MEulerRotation::kYXZ, "YXZ", 1, 0, 2}, {MEulerRotation::kZYX, "ZYX", 2, 1, 0},
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.name;
}

MMatrix axisMatrix(int axis, double angle) {
  return axis == 0 ? rotX(angle) : (axis == 1 ? rotY(angle) : rotZ(angle));
}

// The three axis rotations multiplied in the order's sequence (first applied first).
MMatrix handComposed(const OrderCase& c, const double angles[3]) {
  return axisMatrix(c.first, angles[c.first]) * axisMatrix(c.middle, angles[c.middle]) *
         axisMatrix(c.last, angles[c.last]);
}

class EulerOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(EulerOrderTest, MatrixIsTheProductOfAxisRotationsInOrder) {
  const OrderCase& c = GetParam();
  const double angles[3] = {0.3, -0.7, 1.1};
  const MEulerRotation e(angles[0], angles[1], angles[2], c.order);
  EXPECT_MATRIX_NEAR(e.asMatrix(), handComposed(c, angles), 1e-15);
  EXPECT_MATRIX_NEAR(e.asQuaternion().asMatrix(), handComposed(c, angles), 1e-15);
}

// No turn (every angle +0.0) and turns of -0.0 give the product of the axis quaternions in the
// order's sequence, bit for bit: the sign of a zero angle carries into the quaternion.
TEST_P(EulerOrderTest, QuaternionsOfZeroAnglesAreTheProductOfTheAxisTurns) {
  const OrderCase& c = GetParam();
  const auto axisTurn = [](int axis, double angle) {
    MQuaternion q;
    if (axis == 0) q.setToXAxis(angle);
    if (axis == 1) q.setToYAxis(angle);
    if (axis == 2) q.setToZAxis(angle);
    return q;
  };
  const std::array<std::array<double, 3>, 3> cases = {{{0.0, 0.0, 0.0}, {-0.0, 0.0, 0.0}, {0.0, -0.0, -0.0}}};
  for (const std::array<double, 3>& angles : cases) {
    const MQuaternion expected = MQuaternion() * axisTurn(c.first, angles[static_cast<size_t>(c.first)]) *
                                 axisTurn(c.middle, angles[static_cast<size_t>(c.middle)]) *
                                 axisTurn(c.last, angles[static_cast<size_t>(c.last)]);
    for (int read = 0; read < 2; ++read) {
      const MQuaternion q = MEulerRotation(angles[0], angles[1], angles[2], c.order).asQuaternion();
      const double got[4] = {q.x, q.y, q.z, q.w}, want[4] = {expected.x, expected.y, expected.z, expected.w};
      EXPECT_EQ(std::memcmp(got, want, sizeof got), 0)
          << c.name << " " << angles[0] << " " << angles[1] << " " << angles[2] << " read " << read;
    }
  }
}

TEST_P(EulerOrderTest, EulerQuaternionMatrixEulerRoundTrip) {
  const OrderCase& c = GetParam();
  struct Triple {
    double first, middle, last, tolerance;
  };
  const Triple triples[] = {
      {0.3, -0.7, 1.1, 1e-12},
      {-2.9, 1.2, 3.0, 1e-12},
      {0.4, kPi / 2 - 1e-4, -0.2, 1e-9},  // near gimbal: first and last still separable
      {-1.0, -kPi / 2 + 1e-4, 2.5, 1e-9},
  };
  for (const Triple& t : triples) {
    double angles[3];
    angles[c.first] = t.first;
    angles[c.middle] = t.middle;
    angles[c.last] = t.last;
    const MEulerRotation e(angles[0], angles[1], angles[2], c.order);
    const MMatrix m = e.asQuaternion().asMatrix();
    const MEulerRotation back = MEulerRotation::decompose(m, c.order);
    EXPECT_TRUE(back.isEquivalent(e, t.tolerance)) << c.name << ": " << e << " came back as " << back;
    EXPECT_MATRIX_NEAR(back.asMatrix(), e.asMatrix(), 1e-12);
  }
}

TEST_P(EulerOrderTest, GimbalLockPinsTheFirstAngleToZero) {
  const OrderCase& c = GetParam();
  for (double middle : {kPi / 2, -kPi / 2}) {
    double angles[3];
    angles[c.first] = 0.4;
    angles[c.middle] = middle;
    angles[c.last] = -0.2;
    const MEulerRotation e(angles[0], angles[1], angles[2], c.order);
    const MEulerRotation back = MEulerRotation::decompose(e.asMatrix(), c.order);
    EXPECT_EQ(back[c.first], 0.0) << c.name;
    EXPECT_NEAR(back[c.middle], middle, 1e-7) << c.name;
    EXPECT_MATRIX_NEAR(back.asMatrix(), e.asMatrix(), 1e-12);
  }
}

TEST_P(EulerOrderTest, ReorderInverseAndAlternateKeepTheOrientation) {
  const OrderCase& c = GetParam();
  const MEulerRotation e(0.9, -0.4, 2.2, c.order);
  for (const OrderCase& target : kOrders) {
    const MEulerRotation r = e.reorder(target.order);
    EXPECT_EQ(r.order, target.order);
    EXPECT_MATRIX_NEAR(r.asMatrix(), e.asMatrix(), 1e-12) << c.name << " -> " << target.name;
  }
  EXPECT_MATRIX_NEAR(e.asMatrix() * e.inverse().asMatrix(), MMatrix::identity, 1e-12);
  const MEulerRotation alt = e.alternateSolution();
  EXPECT_FALSE(alt.isEquivalent(e, 1e-3));
  EXPECT_MATRIX_NEAR(alt.asMatrix(), e.asMatrix(), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(AllOrders, EulerOrderTest, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(EulerRotation, PublicWorkedExampleOfXyzOrder) {
  // 45 degrees about Y then 45 about Z: the X axis ends at (0.5, 0.5, -0.7071).
  const MMatrix m = MEulerRotation(0.0, deg(45), deg(45), MEulerRotation::kXYZ).asMatrix();
  EXPECT_NEAR(m[0][0], 0.5, 1e-12);
  EXPECT_NEAR(m[0][1], 0.5, 1e-12);
  EXPECT_NEAR(m[0][2], -std::sqrt(0.5), 1e-12);
  // Row 1 is the Y axis: Ry leaves it alone, then Rz(45) turns it towards -x.
  EXPECT_NEAR(m[1][0], -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(m[1][1], std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(m[1][2], 0.0, 1e-12);
}

TEST(EulerRotation, ExtractionKeepsTheMiddleAngleWithinAQuarterTurn) {
  // 100 degrees about Y alone reads back as (180, 80, 180): same orientation, middle in range.
  const MEulerRotation back = MEulerRotation::decompose(rotY(deg(100)), MEulerRotation::kXYZ);
  EXPECT_NEAR(std::fabs(back.x), kPi, 1e-12);
  EXPECT_NEAR(back.y, deg(80), 1e-12);
  EXPECT_NEAR(std::fabs(back.z), kPi, 1e-12);
  EXPECT_MATRIX_NEAR(back.asMatrix(), rotY(deg(100)), 1e-12);
}

TEST(EulerRotation, DecomposeIgnoresScaleAndMirroring) {
  const MEulerRotation e(0.2, 0.5, -1.0);
  const MEulerRotation fromScaled =
      MEulerRotation::decompose(scale(2, 3, 0.5) * e.asMatrix(), MEulerRotation::kXYZ);
  EXPECT_TRUE(fromScaled.isEquivalent(e, 1e-12)) << fromScaled;
  // A mirror in z is carried by the scale; what is left is the rotation with its z row flipped,
  // which still has determinant +1.
  const MEulerRotation fromMirror =
      MEulerRotation::decompose(scale(1, 1, -1) * e.asMatrix(), MEulerRotation::kXYZ);
  EXPECT_TRUE(fromMirror.isEquivalent(e, 1e-12)) << fromMirror;
}

TEST(EulerRotation, ClosestSolutionsFollowTheTarget) {
  // Whole turns: -179 degrees seen from 179 is 181.
  const MEulerRotation cut = MEulerRotation(0, 0, deg(-179)).closestSolution(MEulerRotation(0, 0, deg(179)));
  EXPECT_NEAR(cut.z, deg(181), 1e-12);
  // The alternate triple wins when it is the nearer one.
  const MEulerRotation dst(0.3, kPi - 0.2, -0.4);  // middle angle beyond a quarter turn
  const MEulerRotation canonical = MEulerRotation::decompose(dst.asMatrix(), MEulerRotation::kXYZ);
  EXPECT_FALSE(canonical.isEquivalent(dst, 1e-3));
  EXPECT_TRUE(canonical.closestSolution(dst).isEquivalent(dst, 1e-12)) << canonical.closestSolution(dst);

  MEulerRotation turning(0, 0, deg(170));
  turning.incrementalRotateBy(MVector::zAxis, deg(20));
  EXPECT_NEAR(turning.z, deg(190), 1e-12);

  const MEulerRotation wrapped = MEulerRotation(3 * kPi + 0.1, -2 * kPi - 0.2, 0.3).bound();
  EXPECT_NEAR(wrapped.x, -kPi + 0.1, 1e-12);
  EXPECT_NEAR(wrapped.y, -0.2, 1e-12);
  EXPECT_NEAR(wrapped.z, 0.3, 1e-15);
}

TEST(EulerRotation, ArithmeticAndComposition) {
  const MEulerRotation a(0.1, 0.2, 0.3);
  const MEulerRotation b(-0.3, 0.4, 0.2);
  EXPECT_TRUE((a + b).isEquivalent(MEulerRotation(-0.2, 0.6, 0.5), 1e-15));
  EXPECT_TRUE((a - b).isEquivalent(MEulerRotation(0.4, -0.2, 0.1), 1e-15));
  EXPECT_TRUE((a * 2.0).isEquivalent(MEulerRotation(0.2, 0.4, 0.6), 1e-15));
  EXPECT_TRUE((-a).isEquivalent(MEulerRotation(-0.1, -0.2, -0.3), 0.0));
  // Composition is the matrix product: a applies first.
  EXPECT_MATRIX_NEAR((a * b).asMatrix(), a.asMatrix() * b.asMatrix(), 1e-12);
  // Sums across orders bring the right operand into the left one's order first.
  const MEulerRotation bZyx = b.reorder(MEulerRotation::kZYX);
  EXPECT_TRUE((a + bZyx).isEquivalent(a + b, 1e-12));
}

TEST(Quaternion, ProductComposesLikeRowVectorMatrices) {
  const MQuaternion a = MEulerRotation(0.3, -0.2, 0.9).asQuaternion();
  const MQuaternion b(1.1, MVector(1, 2, -0.5));
  EXPECT_MATRIX_NEAR((a * b).asMatrix(), a.asMatrix() * b.asMatrix(), 1e-12);
  EXPECT_MATRIX_NEAR((b * a).asMatrix(), b.asMatrix() * a.asMatrix(), 1e-12);
  EXPECT_MATRIX_NEAR((a * a.inverse()).asMatrix(), MMatrix::identity, 1e-12);
  EXPECT_MATRIX_NEAR((a * a.conjugate()).asMatrix(), MMatrix::identity, 1e-12);
}

TEST(Quaternion, AxisAngleFollowsTheRightHandRule) {
  MQuaternion q;
  q.setAxisAngle(MVector(3, 0, 0), kPi / 2);  // axis need not be unit length
  EXPECT_TRUE((MVector::yAxis * q.asMatrix()).isEquivalent(MVector::zAxis, 1e-15));
  MVector axis;
  double angle = 0;
  ASSERT_TRUE(q.getAxisAngle(axis, angle));
  EXPECT_TRUE(axis.isEquivalent(MVector::xAxis, 1e-15));
  EXPECT_NEAR(angle, kPi / 2, 1e-15);
  EXPECT_FALSE(MQuaternion::identity.getAxisAngle(axis, angle));
  EXPECT_EQ(angle, 0.0);

  const MQuaternion back = q.log().exp();
  EXPECT_TRUE(back.isEquivalent(q, 1e-15));
}

TEST(Quaternion, FromMatrixHandlesHalfTurnsAndScale) {
  // Half turns have trace -1: the branch that divides by w must not be taken.
  const MMatrix rotations[] = {rotX(kPi), rotY(kPi), rotZ(kPi), MQuaternion(kPi, MVector(1, 1, 0)).asMatrix(),
                               MEulerRotation(2.0, -1.2, 0.4).asMatrix()};
  for (const MMatrix& r : rotations) {
    MQuaternion q;
    q = scale(2, 0.5, 3) * r;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-14);
    EXPECT_GE(q.w, 0.0);
    EXPECT_MATRIX_NEAR(q.asMatrix(), r, 1e-12);
  }
}

TEST(Quaternion, ShortestArcBetweenTwoDirections) {
  const MVector a(1, 2, 3);
  const MVector targets[] = {MVector(-2, 0.5, 1), MVector(2, 4, 6), MVector(-1, -2, -3), MVector(0, 0, -1)};
  for (const MVector& b : targets) {
    const MQuaternion q(a, b);
    EXPECT_TRUE((a * q.asMatrix()).normal().isEquivalent(b.normal(), 1e-12)) << b;
    EXPECT_TRUE(a.rotateTo(b).isEquivalent(q, 0.0));
  }
  // The rotation axis is perpendicular to both: the component along it stays put.
  const MQuaternion q(MVector::xAxis, MVector::yAxis);
  EXPECT_TRUE((MVector::zAxis * q.asMatrix()).isEquivalent(MVector::zAxis, 1e-15));
  // Half of the way.
  const MQuaternion half(MVector::xAxis, MVector::yAxis, 0.5);
  EXPECT_TRUE((MVector::xAxis * half.asMatrix()).isEquivalent(MVector(1, 1, 0).normal(), 1e-15));
}

TEST(Quaternion, SlerpTakesTheShortPathAndExtrapolates) {
  const MQuaternion p;
  const MQuaternion q(deg(90), MVector::zAxis);
  struct Case {
    MQuaternion to;
    double t;
    short spin;
    double expectedDegrees;  // rotation about +z
  };
  const Case cases[] = {
      {q, 0.0, 0, 0},   {q, 0.5, 0, 45},
      {q, 1.0, 0, 90},  {-q, 0.5, 0, 45},   // the same rotation with the other sign: still the short way
      {q, 1.5, 0, 135}, {q, -0.5, 0, -45},  // extrapolation along the same arc
      {q, 0.5, 1, 225}, {q, 1.0, 1, 90},    // one extra full turn on the way
  };
  for (const Case& c : cases) {
    const MQuaternion r = slerp(p, c.to, c.t, c.spin);
    EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w, 1.0, 1e-14);
    EXPECT_MATRIX_NEAR(r.asMatrix(), rotZ(deg(c.expectedDegrees)), 1e-12)
        << "t " << c.t << " spin " << c.spin << " to " << c.to;
  }
  // Nearly equal inputs do not divide by a vanishing sine.
  const MQuaternion nudged(deg(1e-8), MVector::zAxis);
  EXPECT_TRUE(slerp(p, nudged, 0.5).isEquivalent(MQuaternion(deg(0.5e-8), MVector::zAxis), 1e-15));
}

}  // namespace
