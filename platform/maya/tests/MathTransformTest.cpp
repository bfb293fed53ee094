// MTransformationMatrix: composition order, decomposition, and additions on components.

#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mathtest;

namespace {

// A transform with every component away from its default.
struct FullTransform {
  // Within each of the vectors and arrays below no two numbers are equal, so a build that swapped
  // two axes would change the expected matrix.
  MVector t{1, 2, 3};
  // Indexed by axis, not by turn order: r[0] is the x angle even though kYZX applies it last, as
  // rotation() spells out.
  double r[3] = {0.3, -0.5, 0.8};  // in kYZX
  double s[3] = {2, 0.5, 1.5};
  // In the order xy, xz, yz, matching the arguments of shear().
  double sh[3] = {0.2, -0.1, 0.3};
  MPoint sp{0.5, -1, 2};
  MVector st{0.1, 0.2, -0.3};
  MPoint rp{-1, 0.5, 0.25};
  MVector rt{0.4, -0.2, 0.6};
  MQuaternion ra = MEulerRotation(0.1, 0.2, -0.3).asQuaternion();

  // Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning
  // void, and this one returns the matrix.
  MTransformationMatrix build() const {
    MTransformationMatrix m;
    EXPECT_TRUE(m.setTranslation(t, MSpace::kTransform));
    EXPECT_TRUE(m.setRotation(r, MTransformationMatrix::kYZX));
    EXPECT_TRUE(m.setScale(s, MSpace::kTransform));
    EXPECT_TRUE(m.setShear(sh, MSpace::kTransform));
    // Balancing is off here and for the rotate pivot and orientation, so the matrix is free to
    // change and the components stay exactly those of the fields. The expected products in the
    // tests are built from the same fields and rely on this.
    EXPECT_TRUE(m.setScalePivot(sp, MSpace::kTransform, false));
    EXPECT_TRUE(m.setScalePivotTranslation(st, MSpace::kTransform));
    EXPECT_TRUE(m.setRotatePivot(rp, MSpace::kTransform, false));
    EXPECT_TRUE(m.setRotatePivotTranslation(rt, MSpace::kTransform));
    EXPECT_TRUE(m.setRotationOrientation(ra, false));
    return m;
  }
  // Points are row vectors, so the leftmost factor acts first: y, then z, then x, which is what
  // kYZX means.
  MMatrix rotation() const { return rotY(r[1]) * rotZ(r[2]) * rotX(r[0]); }
  // Scale acts before shear, so each shear row is multiplied by its own axis scale. Row 1 is 0.5 *
  // (0.2, 1, 0) = (0.1, 0.5, 0).
  MMatrix scaleShear() const { return scale(s[0], s[1], s[2]) * shear(sh[0], sh[1], sh[2]); }
};

// Drops w and gives a vector, so a pivot can be negated and handed to translate() for the inverse
// pivot step.
MVector pos(const MPoint& p) {
  return MVector(p.x, p.y, p.z);
}

TEST(TransformationMatrix, ComposesEveryComponentInTheDocumentedOrder) {
  const FullTransform f;
  const MTransformationMatrix m = f.build();
  // SP^-1 S SH SP ST RP^-1 RA R RP RT T, each factor built on its own.
  const MMatrix expected = translate(-pos(f.sp)) * f.scaleShear() * translate(pos(f.sp)) * translate(f.st) *
                           translate(-pos(f.rp)) * f.ra.asMatrix() * f.rotation() * translate(pos(f.rp)) *
                           translate(f.rt) * translate(f.t);
  // The factors come from the hand-written helpers, apart from the orientation, which goes through
  // MQuaternion::asMatrix. An ordering mistake in the composition therefore can't cancel itself
  // out.
  EXPECT_MATRIX_NEAR(m.asMatrix(), expected, 1e-12);
  // The scale matrix stops after the scale pivot is put back; ST is not part of it.
  EXPECT_MATRIX_NEAR(m.asScaleMatrix(), translate(-pos(f.sp)) * f.scaleShear() * translate(pos(f.sp)), 1e-12);
  // The rotate matrix likewise covers only the pivot pair with RA and R between them, leaving out
  // RT and T.
  EXPECT_MATRIX_NEAR(m.asRotateMatrix(),
                     translate(-pos(f.rp)) * f.ra.asMatrix() * f.rotation() * translate(pos(f.rp)), 1e-12);
  EXPECT_MATRIX_NEAR(m.asMatrix() * m.asMatrixInverse(), MMatrix::identity, 1e-12);
  // The argument is a fraction of the transform: 0 gives the identity and 1 the full matrix.
  EXPECT_MATRIX_NEAR(m.asMatrix(0.0), MMatrix::identity, 1e-15);
  EXPECT_MATRIX_NEAR(m.asMatrix(1.0), m.asMatrix(), 1e-12);
}

TEST(TransformationMatrix, DefaultIsTheIdentity) {
  // Exact equality is intended, since a default transform must not carry any rounding error.
  EXPECT_EQ(MTransformationMatrix().asMatrix(), MMatrix::identity);
  EXPECT_EQ(MTransformationMatrix::identity.asMatrix(), MMatrix::identity);
  EXPECT_EQ(MTransformationMatrix().rotationOrder(), MTransformationMatrix::kXYZ);
}

TEST(TransformationMatrix, DecomposesScaleShearRotationAndTranslation) {
  const MMatrix r = MEulerRotation(0.3, -0.5, 0.8).asMatrix();
  // The input is multiplied in the class's own S SH R T order with no pivots, so the decomposition
  // should return the very numbers that went in.
  const MTransformationMatrix m(scale(2, 0.5, 1.5) * shear(0.2, -0.1, 0.3) * r * translate(1, 2, 3));
  double s[3], sh[3], angles[3];
  MTransformationMatrix::RotationOrder order;
  m.getScale(s, MSpace::kTransform);
  m.getShear(sh, MSpace::kTransform);
  m.getRotation(angles, order);
  // A bare matrix holds no rotation order, so the constructor has to choose one, and kXYZ is what
  // callers can expect.
  EXPECT_EQ(order, MTransformationMatrix::kXYZ);
  const double expected[3][3] = {{2, 0.5, 1.5}, {0.2, -0.1, 0.3}, {0.3, -0.5, 0.8}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(s[i], expected[0][i], 1e-12) << i;
    EXPECT_NEAR(sh[i], expected[1][i], 1e-12) << i;
    EXPECT_NEAR(angles[i], expected[2][i], 1e-12) << i;
  }
  // Zero tolerance is fair because the translation is the last factor: its row meets only zeros
  // and ones in the product and picks up no rounding.
  EXPECT_TRUE(m.getTranslation(MSpace::kTransform).isEquivalent(MVector(1, 2, 3), 0.0));
}

TEST(TransformationMatrix, MirroredMatrixGetsANegativeZScale) {
  const MMatrix r = MEulerRotation(0.3, -0.5, 0.8).asMatrix();
  struct Case {
    MMatrix mirror;
    MMatrix expectedRotation;
  };
  // A mirror on any axis ends up on z; for an x mirror the rotation absorbs a half turn about y.
  const Case cases[] = {{scale(2, 3, -4), r}, {scale(-2, 3, 4), rotY(kPi) * r}};
  // Both inputs must give scale (2, 3, -4). For the x mirror, rotY(pi) is diag(-1, 1, -1), and
  // diag(2, 3, -4) times that is diag(-2, 3, 4), the original mirror.
  for (const Case& c : cases) {
    const MMatrix input = c.mirror * r * translate(5, 6, 7);
    const MTransformationMatrix m(input);
    double s[3];
    m.getScale(s, MSpace::kTransform);
    EXPECT_NEAR(s[0], 2, 1e-12);
    EXPECT_NEAR(s[1], 3, 1e-12);
    EXPECT_NEAR(s[2], -4, 1e-12);
    // Compared as matrices because different Euler triples can describe the same orientation.
    EXPECT_MATRIX_NEAR(m.eulerRotation().asMatrix(), c.expectedRotation, 1e-12);
    EXPECT_MATRIX_NEAR(m.asMatrix(), input, 1e-12);
  }
}

TEST(TransformationMatrix, DegenerateMatricesStillRebuild) {
  const MMatrix r = MEulerRotation(0.3, -0.5, 0.8).asMatrix();
  // One, two and three collapsed axes, then a mirrored matrix with shear ahead of scale, the
  // reverse of the stored order. There row 1 is (0.5, 2, 0), which in S SH form is a y scale of 2
  // with an xy shear of 0.25.
  const MMatrix inputs[] = {scale(0, 1, 1) * r * translate(1, 2, 3), scale(2, 0, 0) * r, scale(0, 0, 0) * r,
                            shear(0.5, 0.25, -1) * scale(1, 2, -3) * translate(-1, 0, 1)};
  // Only the rebuilt matrix is checked, because a collapsed axis leaves the scale, shear and
  // rotation without a unique answer.
  for (const MMatrix& input : inputs)
    EXPECT_MATRIX_NEAR(MTransformationMatrix(input).asMatrix(), input, 1e-12);
}

TEST(TransformationMatrix, ObjectSpaceTranslationFollowsScaleAndRotation) {
  // Scale (2, 1, 0.5), a quarter turn about y: object +x points to world -z, object +z to +x.
  MTransformationMatrix m;
  const double s[3] = {2, 1, 0.5};
  const double r[3] = {0, kPi / 2, 0};
  m.setScale(s, MSpace::kTransform);
  m.setRotation(r, MTransformationMatrix::kXYZ);
  m.setTranslation(MVector(1, 1, 1), MSpace::kTransform);

  // Taken before the addition, since the check below maps a point through the old transform.
  const MMatrix before = m.asMatrix();
  ASSERT_TRUE(m.addTranslation(MVector(1, 0, 0), MSpace::kObject));
  // The object step (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2), and added to (1, 1,
  // 1).
  EXPECT_TRUE(m.getTranslation(MSpace::kTransform).isEquivalent(MVector(1, 1, -1), 1e-15));
  // The new origin is where the old transform put the object-space point (1, 0, 0).
  EXPECT_TRUE(MPoint(m.getTranslation(MSpace::kTransform)).isEquivalent(MPoint(1, 0, 0) * before, 1e-15));

  ASSERT_TRUE(m.addTranslation(MVector(0, 0, 4), MSpace::kPreTransform));
  // Here z is scaled by 0.5, so 4 becomes 2, and the turn sends it to +x: 1 + 2 = 3.
  EXPECT_TRUE(m.getTranslation(MSpace::kTransform).isEquivalent(MVector(3, 1, -1), 1e-15));
  // Reading back in object space undoes the axes.
  m.setTranslation(MVector(4, -2, 6), MSpace::kPreTransform);
  // The stored translation is about (3, -2, -8), as 6 * 0.5 lands on x and 4 * 2 on -z. The getter
  // must undo the turn and divide by the scale to return the input.
  EXPECT_TRUE(m.getTranslation(MSpace::kPreTransform).isEquivalent(MVector(4, -2, 6), 1e-14));

  // Transform space, and the spaces that act as it on a standalone matrix, add as given.
  for (MSpace::Space space : {MSpace::kTransform, MSpace::kPostTransform, MSpace::kWorld}) {
    // Reset on each pass so that the additions don't accumulate from one space to the next.
    m.setTranslation(MVector(1, 1, 1), MSpace::kTransform);
    ASSERT_TRUE(m.addTranslation(MVector(1, 0, 4), space));
    EXPECT_TRUE(m.getTranslation(MSpace::kTransform).isEquivalent(MVector(2, 1, 5), 0.0)) << space;
  }
  EXPECT_EQ(m.addTranslation(MVector(1, 0, 0), MSpace::kInvalid), MS::kInvalidParameter);
}

TEST(TransformationMatrix, AddRotationTurnsAboutLocalOrParentAxes) {
  const double rx[3] = {0.3, 0, 0};
  const double ry[3] = {0, 0.5, 0};
  MTransformationMatrix pre;
  pre.setRotation(rx, MTransformationMatrix::kXYZ);
  // kPreTransform puts the new rotation on the left, so it acts before the stored one, about the
  // local axes.
  ASSERT_TRUE(pre.addRotation(ry, MTransformationMatrix::kXYZ, MSpace::kPreTransform));
  EXPECT_MATRIX_NEAR(pre.asMatrix(), rotY(0.5) * rotX(0.3), 1e-15);

  MTransformationMatrix post;
  post.setRotation(rx, MTransformationMatrix::kXYZ);
  // kTransform puts it on the right, so it acts after the stored one, about the parent axes.
  ASSERT_TRUE(post.addRotation(ry, MTransformationMatrix::kXYZ, MSpace::kTransform));
  EXPECT_MATRIX_NEAR(post.asMatrix(), rotX(0.3) * rotY(0.5), 1e-15);
  double angles[3];
  MTransformationMatrix::RotationOrder order;
  post.getRotation(angles, order);
  // rotX * rotY is already an xyz rotation with z at zero, so the two inputs can be read back
  // directly.
  EXPECT_NEAR(angles[0], 0.3, 1e-15);
  EXPECT_NEAR(angles[1], 0.5, 1e-15);
  EXPECT_NEAR(angles[2], 0.0, 1e-15);

  // The added rotation's order is its own; the stored order does not change.
  MTransformationMatrix zxy;
  zxy.setRotation(rx, MTransformationMatrix::kZXY);
  const double added[3] = {0.2, 0.4, -0.6};
  // kObject also goes on the left. The added angles are indexed by axis but applied z, y, x,
  // giving rotZ(-0.6) * rotY(0.4) * rotX(0.2).
  ASSERT_TRUE(zxy.addRotation(added, MTransformationMatrix::kZYX, MSpace::kObject));
  EXPECT_EQ(zxy.rotationOrder(), MTransformationMatrix::kZXY);
  EXPECT_MATRIX_NEAR(zxy.asMatrix(), rotZ(-0.6) * rotY(0.4) * rotX(0.2) * rotX(0.3), 1e-15);

  // The quaternion and Euler forms of the same addition agree.
  MTransformationMatrix viaQuaternion;
  viaQuaternion.setRotation(rx, MTransformationMatrix::kXYZ);
  viaQuaternion.rotateBy(MQuaternion(0.5, MVector::yAxis), MSpace::kPreTransform);
  EXPECT_MATRIX_NEAR(viaQuaternion.asMatrix(), pre.asMatrix(), 1e-15);
  EXPECT_EQ(pre.addRotation(ry, MTransformationMatrix::kInvalid, MSpace::kTransform), MS::kInvalidParameter);
}

TEST(TransformationMatrix, ObjectSpaceChainDiffersFromAMatrixProductUnderNonUniformScale) {
  // A parent with non-uniform scale, then a child's translation, rotation and scale added in
  // object space, as a bone is composed onto its parent.
  const MMatrix parentMatrix = scale(1, 2, 1) * rotZ(0.4) * translate(3, 0, 0);
  // The constructor splits the parent into scale (1, 2, 1), a z turn of 0.4 and translation (3, 0,
  // 0); the additions below work on those parts.
  MTransformationMatrix m(parentMatrix);
  const MVector childT(1, 0.5, 0);
  const double childR[3] = {0, 0, 0.7};
  const double childS[3] = {1, 1, 3};
  // The translation must come first, because kPreTransform maps it through the scale and rotation
  // held at that moment. Added after the rotation, it would also be turned by the child's 0.7.
  m.addTranslation(childT, MSpace::kPreTransform);
  m.addRotation(childR, MTransformationMatrix::kXYZ, MSpace::kPreTransform);
  m.addScale(childS, MSpace::kPreTransform);

  // Components: T' = T + t (S R), R' = Radd R, S' = S * s; recomposed in the fixed order.
  const MVector t = MVector(3, 0, 0) + childT * (scale(1, 2, 1) * rotZ(0.4));
  const MMatrix expected = scale(1, 2, 3) * rotZ(0.7) * rotZ(0.4) * translate(t);
  EXPECT_MATRIX_NEAR(m.asMatrix(), expected, 1e-12);
  // A plain product would shear the child by the parent's scale instead.
  const MMatrix product = scale(1, 1, 3) * rotZ(0.7) * translate(childT) * parentMatrix;
  // The origins agree, since both ways map childT through the parent. The difference lies in the
  // upper 3x3, where the plain product puts the parent's scale after the child's rotation.
  EXPECT_TRUE(MPoint(product[3][0], product[3][1], product[3][2]).isEquivalent(MPoint(t), 1e-12));
  EXPECT_FALSE(m.asMatrix().isEquivalent(product, 1e-3));
}

TEST(TransformationMatrix, AddScaleMultipliesAndSetScaleReplaces) {
  for (MSpace::Space space : {MSpace::kTransform, MSpace::kPreTransform}) {
    MTransformationMatrix m;
    const double first[3] = {2, 3, 4};
    const double second[3] = {0.5, 2, -1};
    m.setScale(first, space);
    m.addScale(second, space);
    double s[3];
    m.getScale(s, space);
    // The products 2 * 0.5, 3 * 2 and 4 * -1 are exact in binary, so no tolerance is needed.
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[1], 6);
    EXPECT_EQ(s[2], -4);
    m.setScale(second, space);
    m.getScale(s, MSpace::kTransform);
    // Replacing gives 2; multiplying again would have given 12.
    EXPECT_EQ(s[1], 2);
  }
}

TEST(TransformationMatrix, ReorderRotationKeepsTheMatrix) {
  const MTransformationMatrix base = FullTransform().build();
  // Walks the enumerators by integer, so it depends on the orders from kXYZ to kZYX being
  // consecutive.
  for (int o = MTransformationMatrix::kXYZ; o <= MTransformationMatrix::kZYX; ++o) {
    const auto order = static_cast<MTransformationMatrix::RotationOrder>(o);
    // A fresh copy each time, so every reorder starts from kYZX rather than from the previous
    // result.
    MTransformationMatrix m = base;
    ASSERT_TRUE(m.reorderRotation(order));
    EXPECT_EQ(m.rotationOrder(), order);
    EXPECT_MATRIX_NEAR(m.asMatrix(), base.asMatrix(), 1e-12) << "order " << o;
  }
  // Thirty degrees on each axis, from xyz to xzy: the angles change, the orientation does not.
  MTransformationMatrix m;
  const double angles[3] = {0.5235, 0.5235, 0.5235};
  m.setRotation(angles, MTransformationMatrix::kXYZ);
  m.reorderRotation(MTransformationMatrix::kXZY);
  double out[3];
  MTransformationMatrix::RotationOrder order;
  m.getRotation(out, order);
  EXPECT_EQ(order, MTransformationMatrix::kXZY);
  // Guards against a reorder that changes only the label and leaves the angles alone.
  EXPECT_GT(std::fabs(out[1] - 0.5235), 0.01);
  // The output is still indexed by axis, so xzy order uses out[0], out[2], out[1].
  EXPECT_MATRIX_NEAR(rotX(out[0]) * rotZ(out[2]) * rotY(out[1]), rotX(0.5235) * rotY(0.5235) * rotZ(0.5235),
                     1e-12);
  EXPECT_EQ(m.reorderRotation(MTransformationMatrix::kInvalid), MS::kInvalidParameter);
  // A rejected order must leave the stored one in place.
  EXPECT_EQ(m.rotationOrder(), MTransformationMatrix::kXZY);
}

TEST(TransformationMatrix, ProductsOfRotationsAnswerTheirAnglesInTheStoredOrder) {
  MTransformationMatrix m;
  const double zero[3] = {0, 0, 0};
  // The zero rotation serves only to store kYZX, which the two additions below must not change
  // despite bringing orders of their own.
  m.setRotation(zero, MTransformationMatrix::kYZX);
  const double a[3] = {0.3, -1.1, 0.7};
  const double b[3] = {2.0, 0.4, -0.9};
  ASSERT_TRUE(m.addRotation(a, MTransformationMatrix::kXYZ, MSpace::kPreTransform));
  ASSERT_TRUE(m.addRotation(b, MTransformationMatrix::kZYX, MSpace::kTransform));
  // a was added in pre-transform space and stands on the left, b in transform space and stands on
  // the right, each expanded in its own order.
  const MMatrix expected = rotX(0.3) * rotY(-1.1) * rotZ(0.7) * (rotZ(-0.9) * rotY(0.4) * rotX(2.0));
  EXPECT_MATRIX_NEAR(m.asMatrix(), expected, 1e-15);
  const MEulerRotation angles = m.eulerRotation();
  EXPECT_EQ(angles.order, MEulerRotation::kYZX);
  EXPECT_MATRIX_NEAR(angles.asMatrix(), expected, 1e-14);
  double out[3];
  MTransformationMatrix::RotationOrder order;
  m.getRotation(out, order);
  EXPECT_EQ(order, MTransformationMatrix::kYZX);
  // Both getters must give the same triple, not merely equivalent angles.
  EXPECT_EQ(MVector(out[0], out[1], out[2]), MVector(angles.x, angles.y, angles.z));

  // Copies and a new order keep the orientation; the angles follow the order.
  const MTransformationMatrix copy = m;
  EXPECT_TRUE(copy == m);
  ASSERT_TRUE(m.reorderRotation(MTransformationMatrix::kZXY));
  EXPECT_MATRIX_NEAR(m.asMatrix(), expected, 1e-15);
  EXPECT_EQ(m.eulerRotation().order, MEulerRotation::kZXY);
  EXPECT_MATRIX_NEAR(m.eulerRotation().asMatrix(), expected, 1e-14);
  // The copy was taken before the reorder and must not be affected by it.
  EXPECT_MATRIX_NEAR(copy.asMatrix(), expected, 1e-15);
}

TEST(TransformationMatrix, SetRotationKeepsAnglesAsGiven) {
  MTransformationMatrix m;
  // 4.0 and -7.5 lie beyond half a turn, so angles recovered from a matrix or quaternion would
  // come back wrapped. The exact checks below require the given values to be kept.
  const double angles[3] = {4.0, -7.5, 0.25};
  ASSERT_TRUE(m.setRotation(angles, MTransformationMatrix::kZYX));
  double out[3];
  MTransformationMatrix::RotationOrder order;
  m.getRotation(out, order);
  EXPECT_EQ(order, MTransformationMatrix::kZYX);
  EXPECT_EQ(out[0], 4.0);
  EXPECT_EQ(out[1], -7.5);
  EXPECT_EQ(out[2], 0.25);
  EXPECT_EQ(m.eulerRotation().order, MEulerRotation::kZYX);
  EXPECT_EQ(m.setRotation(angles, MTransformationMatrix::kLast), MS::kInvalidParameter);

  // rotateTo with an Euler rotation takes its order; with a quaternion it keeps the current one.
  m.rotateTo(MEulerRotation(0.1, 0.2, 0.3, MEulerRotation::kYXZ));
  EXPECT_EQ(m.rotationOrder(), MTransformationMatrix::kYXZ);
  m.rotateTo(MQuaternion(0.3, MVector::xAxis));
  EXPECT_EQ(m.rotationOrder(), MTransformationMatrix::kYXZ);
  EXPECT_TRUE(m.rotation().isEquivalent(MQuaternion(0.3, MVector::xAxis), 1e-15));
}

TEST(TransformationMatrix, BalancedPivotChangesKeepTheMatrix) {
  const FullTransform f;
  MTransformationMatrix m = f.build();
  const MMatrix before = m.asMatrix();
  // With balancing on, other components must absorb each change so that the composed matrix stays
  // put.
  ASSERT_TRUE(m.setRotatePivot(MPoint(3, -2, 1), MSpace::kTransform, true));
  ASSERT_TRUE(m.setScalePivot(MPoint(-1, 4, 0.5), MSpace::kTransform, true));
  ASSERT_TRUE(m.setRotationOrientation(MQuaternion(0.7, MVector(1, 1, 0)), true));
  EXPECT_MATRIX_NEAR(m.asMatrix(), before, 1e-12);
  // The pivots themselves are stored exactly as given; the compensation goes elsewhere.
  EXPECT_TRUE(m.rotatePivot(MSpace::kTransform).isEquivalent(MPoint(3, -2, 1), 0.0));
  EXPECT_TRUE(m.scalePivot(MSpace::kTransform).isEquivalent(MPoint(-1, 4, 0.5), 0.0));

  // Without balancing nothing makes up for the move, so the rotation now turns about a different
  // point and the matrix changes.
  ASSERT_TRUE(m.setRotatePivot(MPoint(0, 0, 0), MSpace::kTransform, false));
  EXPECT_FALSE(m.asMatrix().isEquivalent(before, 1e-3));
}

}  // namespace
