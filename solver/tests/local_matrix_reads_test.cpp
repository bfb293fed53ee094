// The local matrices of a crowd's transforms read in the host's pool: the same matrices and
// translations, bit for bit, as the host's read on the main thread, for transforms read for the
// first time there, moved since their last read, rotated in every order, sheared, with a rotate
// axis or pivots; transforms a connection feeds, and those not asked for, are left to the caller,
// and the work that follows a read runs for the read ones alone.
// Also built on its own under ThreadSanitizer (solver_reads_tsan_tests).

#include "solver/LocalMatrixReads.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MThreadPool.h>
#include <maya/MTransformationMatrix.h>

#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using throng::StepNodes;

class LocalMatrixReads : public ::testing::Test {
 protected:
  // The pool held throughout, as a playing brain holds it: its workers wait for the reads' tasks
  // instead of starting with them.
  void SetUp() override {
    mhost::Scene::current().newScene();
    MThreadPool::init();
  }
  void TearDown() override {
    MThreadPool::release();
    mhost::Scene::current().newScene();
  }

  static void set(const MObject& node, const char* attribute, double value) {
    ASSERT_TRUE(MFnDependencyNode(node).findPlug(attribute, false).setValue(value)) << attribute;
  }

  // Transform k of a crowd, its components varied with k.
  static MObject makeTransform(int k) {
    const MObject t = MFnDagNode().create("transform", ("t" + std::to_string(k)).c_str());
    set(t, "translateX", 0.5 * k);
    set(t, "translateY", -0.125 * (k % 9));
    set(t, "translateZ", 1.0 / (k + 1));
    set(t, "rotateX", 0.37 * k);
    set(t, "rotateY", -0.11 * k);
    set(t, "rotateZ", 0.05 * (k % 13));
    set(t, "rotateOrder", k % 6);
    if (k % 3 != 0) set(t, "scaleY", 1.0 + 0.1 * (k % 4));
    if (k % 5 == 0) set(t, "shearXY", 0.2);
    if (k % 7 == 0) set(t, "rotateAxisY", 0.3);
    if (k % 11 == 0) set(t, "rotatePivotX", 2.0);
    return t;
  }
};

TEST_F(LocalMatrixReads, ReadsInThePoolAreTheHostsReadsAndLeaveFedAndUnaskedTransformsAlone) {
  // More than the pool's least crowd, so that the reads run in its tasks.
  constexpr int kCount = 3000;
  StepNodes transforms;
  std::vector<uint8_t> wanted(kCount, 1);
  std::vector<bool> fed(kCount, false);
  const MObject source = MFnDagNode().create("transform", "source");
  MDGModifier connections;
  for (int k = 0; k < kCount; ++k) {
    const MObject t = makeTransform(k);
    transforms.append(t);
    if (k % 2 == 0) {
      // Read once, then moved: its next read finds the move only in what the transform keeps.
      (void)MFnTransform(t).transformation();
      MFnTransform(t).setTranslation(MVector(k, 0.25, -k), MSpace::kTransform);
    }
    if (k % 13 == 0) {
      fed[static_cast<size_t>(k)] = true;
      connections.connect(MFnDependencyNode(source).findPlug("translateX", false),
                          MFnDependencyNode(t).findPlug("translateY", false));
    }
    if (k % 17 == 0) wanted[static_cast<size_t>(k)] = 0;
  }
  ASSERT_TRUE(connections.doIt());

  for (const bool parallel : {true, false}) {
    SCOPED_TRACE(parallel ? "in the pool" : "in one loop");
    MMatrixArray matrices;
    matrices.setLength(kCount);
    for (unsigned int i = 0; i < kCount; ++i) matrices[i](3, 3) = -7.0;  // marks a matrix not written
    std::vector<MVector> translations(kCount, MVector(-7, -7, -7));
    std::vector<uint8_t> read, followed(kCount, 0);
    throng::readLocalMatricesInPool(transforms, wanted, &matrices, &translations, &read, parallel,
                                    [&followed](size_t i) { ++followed[i]; });
    ASSERT_EQ(read.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(followed, read);  // once after each read, and for no other
    for (int k = 0; k < kCount; ++k) {
      const size_t i = static_cast<size_t>(k);
      const bool expected = wanted[i] != 0 && !fed[i];
      ASSERT_EQ(read[i] != 0, expected) << k;
      if (!expected) {
        EXPECT_EQ(matrices[static_cast<unsigned int>(k)](3, 3), -7.0) << k;
        EXPECT_EQ(translations[i].x, -7.0) << k;
        continue;
      }
      const MTransformationMatrix host = MFnTransform(transforms[static_cast<unsigned int>(k)]).transformation();
      const MMatrix m = host.asMatrix();
      const MVector t = host.getTranslation(MSpace::kTransform);
      EXPECT_EQ(std::memcmp(&matrices[static_cast<unsigned int>(k)], &m, sizeof(MMatrix)), 0) << k;
      EXPECT_EQ(std::memcmp(&translations[i], &t, sizeof(MVector)), 0) << k;
    }
  }
}

TEST_F(LocalMatrixReads, OnlyPlainTransformsNamedOnceArePoolReadable) {
  const MObject plain = MFnDagNode().create("transform", "plain");
  const MObject joint = MFnDagNode().create("joint", "joint");
  const MObject locator = MFnDagNode().create("locator", "locatorShape", plain);
  EXPECT_TRUE(throng::isPoolReadableTransform(plain));
  EXPECT_FALSE(throng::isPoolReadableTransform(joint));
  EXPECT_FALSE(throng::isPoolReadableTransform(locator));
  EXPECT_FALSE(throng::isPoolReadableTransform(MObject()));

  const MObject other = MFnDagNode().create("transform", "other");
  const MObject third = MFnDagNode().create("transform", "third");
  MObjectArray transforms;
  for (const MObject* t : {&plain, &other, &plain, &third, &other, &joint}) transforms.append(*t);
  std::vector<uint8_t> once;
  throng::markTransformsNamedOnce(transforms, &once);
  EXPECT_EQ(once, (std::vector<uint8_t>{0, 0, 0, 1, 0, 1}));
}

}  // namespace
