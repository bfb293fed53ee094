#include "core/Numeric.h"
#include "core/PhysicsMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using physx::PxMat33;
using physx::PxMat44;
using physx::PxQuat;
using physx::PxTransform;
using physx::PxVec3;
using physx::PxVec4;

TEST(AngleFactors, AreTheFixedConstantsNotPi) {
  EXPECT_DOUBLE_EQ(90 * throng::kDegreesToRadians, 1.5705);
  EXPECT_DOUBLE_EQ(1.0 * throng::kRadiansToDegrees, 57.2958);
  EXPECT_NEAR(throng::kDegreesToRadians * throng::kRadiansToDegrees, 0.99981, 1e-5);
  // A float angle through both factors loses 0.019 %, as stored data expects.
  const float degrees = 90.0f;
  const float radians = static_cast<float>(degrees * throng::kDegreesToRadians);
  EXPECT_NEAR(radians * throng::kRadiansToDegrees, 89.98305, 1e-4);
}

TEST(NearlyEqual, UsesTheTenThousandthLimit) {
  EXPECT_TRUE(throng::nearlyEqual(1.0f, 1.00005f));
  EXPECT_FALSE(throng::nearlyEqual(1.0f, 1.0002f));
  EXPECT_TRUE(throng::nearlyEqual(-3.0f, -3.0f));
  EXPECT_FALSE(throng::nearlyEqual(0.0f, -0.0002f));
}

TEST(FoldAngle90, FoldsBySteps) {
  const float cases[][2] = {{-270, -90}, {270, 90}, {135, -45}, {-90, -90}, {90, 90}, {-135, 45}, {0, 0}, {450, 90}};
  for (const auto& c : cases) {
    float a = c[0];
    EXPECT_EQ(throng::foldAngle90(&a), c[1]) << c[0];
    EXPECT_EQ(a, c[1]);
  }
  float huge = 3.0e20f;
  const float folded = throng::foldAngle90(&huge);
  EXPECT_GE(folded, -90.0f);
  EXPECT_LE(folded, 90.0f);
  float inf = INFINITY;
  EXPECT_TRUE(std::isinf(throng::foldAngle90(&inf)));
}

TEST(SwapFloats, Exchanges) {
  float a = 1.5f, b = -2.0f;
  throng::swapFloats(&a, &b);
  EXPECT_EQ(a, -2.0f);
  EXPECT_EQ(b, 1.5f);
}

TEST(Lines2D, IntersectOrReportParallel) {
  bool found = false;
  const throng::Float3 xAxis = throng::lineThroughPoints2D({0, 0}, {1, 0});
  const throng::Float3 yAxis = throng::lineThroughPoints2D({0, 0}, {0, 1});
  EXPECT_EQ(xAxis, (throng::Float3{0, -1, 0}));
  EXPECT_EQ(throng::intersectLines2D(xAxis, yAxis, &found), (throng::Float2{0, 0}));
  EXPECT_TRUE(found);

  const throng::Float3 rising = throng::lineThroughPoints2D({0, 0}, {2, 2});
  const throng::Float3 falling = throng::lineThroughPoints2D({0, 2}, {2, 0});
  EXPECT_EQ(throng::intersectLines2D(rising, falling, &found), (throng::Float2{1, 1}));
  EXPECT_TRUE(found);

  const throng::Float3 parallel = throng::lineThroughPoints2D({0, 1}, {1, 1});
  EXPECT_EQ(throng::intersectLines2D(xAxis, parallel, &found), (throng::Float2{0, 0}));
  EXPECT_FALSE(found);
}

TEST(PlainTriples, ConvertComponentwise) {
  EXPECT_EQ(throng::makeFloat2(1, 2), (throng::Float2{1, 2}));
  EXPECT_EQ(throng::makeFloat3(1, 2, 3), (throng::Float3{1, 2, 3}));
  EXPECT_EQ(throng::doubleToFloat3(0.1, 1e40, -2), (throng::Float3{0.1f, INFINITY, -2.0f}));
}

void expectQuat(const PxQuat& q, float x, float y, float z, float w) {
  EXPECT_NEAR(q.x, x, 1e-6f);
  EXPECT_NEAR(q.y, y, 1e-6f);
  EXPECT_NEAR(q.z, z, 1e-6f);
  EXPECT_NEAR(q.w, w, 1e-6f);
}

TEST(MatToQuat, EachBranchByHand) {
  const float h = std::sqrt(0.5f);
  // Trace >= 0: 90 degrees about z (columns: x goes to y, y goes to -x).
  expectQuat(throng::matToQuat(PxMat33(PxVec3(0, 1, 0), PxVec3(-1, 0, 0), PxVec3(0, 0, 1))), 0, 0, h, h);
  // Half turns take the largest diagonal element.
  expectQuat(throng::matToQuat(PxMat33::createDiagonal(PxVec3(1, -1, -1))), 1, 0, 0, 0);
  expectQuat(throng::matToQuat(PxMat33::createDiagonal(PxVec3(-1, 1, -1))), 0, 1, 0, 0);
  expectQuat(throng::matToQuat(PxMat33::createDiagonal(PxVec3(-1, -1, 1))), 0, 0, 1, 0);
  // A tie keeps the lower index: x = sqrt(-0.5 + 1 + 1) / 2.
  expectQuat(throng::matToQuat(PxMat33::createDiagonal(PxVec3(-0.5f, -0.5f, -0.5f))), std::sqrt(1.5f) / 2, 0, 0, 0);
}

TEST(TransformToMat44, ByHand) {
  const float h = std::sqrt(0.5f);
  const PxMat44 m = throng::transformToMat44(PxTransform(PxVec3(1, 2, 3), PxQuat(0, 0, h, h)));
  const PxVec4 expected[4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
  for (unsigned int c = 0; c < 4; ++c) {
    for (unsigned int r = 0; r < 4; ++r) EXPECT_NEAR(m[c][r], expected[c][r], 1e-6f) << c << r;
  }
  const PxTransform back = throng::mat44ToTransform(m);
  expectQuat(back.q, 0, 0, h, h);
  EXPECT_EQ(back.p, PxVec3(1, 2, 3));
}

TEST(Mat44ToTransform, DoesNotNormalize) {
  const PxMat44 scaled(PxMat33::createDiagonal(PxVec3(2, 2, 2)), PxVec3(4, 5, 6));
  const PxTransform t = throng::mat44ToTransform(scaled);
  expectQuat(t.q, 0, 0, 0, std::sqrt(7.0f) / 2);
  EXPECT_EQ(t.p, PxVec3(4, 5, 6));
}

}  // namespace
