#include <foundation/PxMat44.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace physx;

namespace {

constexpr float kHalfPi = 1.57079632679f;
constexpr float kTol = 1e-5f;

void expectVec(const PxVec3& a, const PxVec3& b) {
  EXPECT_NEAR(a.x, b.x, kTol);
  EXPECT_NEAR(a.y, b.y, kTol);
  EXPECT_NEAR(a.z, b.z, kTol);
}

TEST(PxMath, QuaternionRotatesByTheRightHandRule) {
  const PxQuat aboutZ(kHalfPi, PxVec3(0, 0, 1));
  expectVec(aboutZ.rotate(PxVec3(1, 0, 0)), PxVec3(0, 1, 0));
  expectVec(aboutZ.rotateInv(PxVec3(0, 1, 0)), PxVec3(1, 0, 0));
  const PxQuat aboutX(kHalfPi, PxVec3(1, 0, 0));
  expectVec(aboutX.rotate(PxVec3(0, 1, 0)), PxVec3(0, 0, 1));
}

TEST(PxMath, ProductAppliesTheRightFactorFirst) {
  const PxQuat a(kHalfPi, PxVec3(0, 0, 1));
  const PxQuat b(kHalfPi, PxVec3(1, 0, 0));
  const PxVec3 v(0.3f, -1.2f, 2.0f);
  expectVec((a * b).rotate(v), a.rotate(b.rotate(v)));
  const PxQuat id = a * a.getConjugate();
  EXPECT_NEAR(id.w, 1.0f, kTol);
  EXPECT_NEAR(id.getImaginaryPart().magnitude(), 0.0f, kTol);
}

TEST(PxMath, MatrixAndQuaternionAgreeOnEveryBranch) {
  // Rotations of about 0, 180 degrees about x, y and z each take another branch of the matrix
  // conversion (positive trace, then the largest diagonal element).
  const PxQuat rotations[] = {
      PxQuat(0.4f, PxVec3(0, 1, 0)),
      PxQuat(3.0f, PxVec3(1, 0, 0)),
      PxQuat(3.0f, PxVec3(0, 1, 0)),
      PxQuat(3.0f, PxVec3(0, 0, 1)),
      PxQuat(2.5f, PxVec3(0.48f, 0.6f, 0.64f)),
  };
  const PxVec3 v(1.0f, 2.0f, -0.5f);
  for (const PxQuat& q : rotations) {
    const PxMat33 m(q);
    expectVec(m.transform(v), q.rotate(v));
    PxQuat back(m);
    if (back.dot(q) < 0) back = -back;
    EXPECT_NEAR(back.x, q.x, kTol);
    EXPECT_NEAR(back.y, q.y, kTol);
    EXPECT_NEAR(back.z, q.z, kTol);
    EXPECT_NEAR(back.w, q.w, kTol);
  }
}

TEST(PxMath, TransformsComposeAsRigidMotions) {
  const PxTransform a(PxVec3(1, 2, 3), PxQuat(kHalfPi, PxVec3(0, 0, 1)));
  const PxTransform b(PxVec3(-4, 0, 1), PxQuat(0.7f, PxVec3(0, 1, 0)));
  const PxVec3 v(0.5f, 0.25f, -2.0f);
  expectVec((a * b).transform(v), a.transform(b.transform(v)));
  expectVec(a.transformInv(a.transform(v)), v);
  expectVec(a.getInverse().transform(a.transform(v)), v);
  expectVec(a.transform(PxVec3(1, 0, 0)), PxVec3(1, 3, 3));
}

TEST(PxMath, Mat44HoldsThePositionInColumnThree) {
  const PxTransform t(PxVec3(5, 6, 7), PxQuat(0.9f, PxVec3(0.6f, 0.0f, 0.8f)));
  const PxMat44 m(t);
  EXPECT_EQ(m.column3, PxVec4(5, 6, 7, 1));
  EXPECT_EQ(m(1, 3), 6.0f);
  const PxVec3 v(1, -1, 2);
  expectVec(m.transform(v), t.transform(v));
  expectVec(m.rotate(v), t.rotate(v));
  const PxMat44 product = m * PxMat44(PxTransform(PxVec3(1, 0, 0)));
  expectVec(product.getPosition(), t.transform(PxVec3(1, 0, 0)));
  const PxTransform back(m);
  expectVec(back.p, t.p);
  EXPECT_NEAR(std::fabs(back.q.dot(t.q)), 1.0f, kTol);
  EXPECT_EQ(m.getTranspose().getTranspose(), m);
  EXPECT_EQ(m.front()[12], 5.0f);
}

TEST(PxMath, Mat33InverseUndoesTheMatrix) {
  const PxMat33 m(PxVec3(2, 0, 1), PxVec3(0, 3, 0), PxVec3(1, 1, 4));
  const PxVec3 v(0.5f, -2.0f, 1.5f);
  expectVec(m.getInverse().transform(m.transform(v)), v);
  EXPECT_EQ(PxMat33(PxVec3(1, 2, 3), PxVec3(2, 4, 6), PxVec3(0, 0, 1)).getInverse(), PxMat33());
  EXPECT_NEAR(m.getDeterminant(), 21.0f, kTol);
}

}  // namespace
