// Reading a cloth binding back from a cloth node written by hand, and skinning its attach points.

#include "core/ClothBinding.h"
#include "physics/ClothNode.h"
#include "plugin/PluginEntry.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MMatrix.h>
#include <maya/MMatrixArray.h>
#include <maya/MPlug.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using throng::ClothBinding;

// Each case starts with one cloth node in a new scene and writes the binding attributes itself, in
// the flat layout that readClothBinding expects.
class ClothBindingRead : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("clothBindingTest");
    MFnPlugin fn(plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerTransform(throng::HrdCloth::kTypeName, throng::HrdCloth::kTypeId,
                                     throng::HrdCloth::creator, throng::HrdCloth::initialize,
                                     throng::HrdNodeMatrix::creator, throng::HrdNodeMatrix::id));
    cloth_ = MFnDagNode().create(throng::HrdCloth::kTypeName, "cloth");
  }
  void TearDown() override {
    // The cloth node has to go before the plug-in that registered its type.
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
  }

  MPlug plug(const char* name) const { return MFnDependencyNode(cloth_).findPlug(name, false); }
  // Value i goes to logical index i, so the list is stored without gaps from 0.
  void setFloats(const char* name, const std::vector<float>& values) const {
    for (unsigned i = 0; i < values.size(); ++i) plug(name).elementByLogicalIndex(i).setValue(values[i]);
  }
  // One attach point: vertex, position, bone ids and weights.
  void setPoint(unsigned j, int vertex, const MPoint& at, const std::vector<int>& ids,
                const std::vector<float>& weights) const {
    plug("attachPoints").elementByLogicalIndex(j).setValue(vertex);
    // Positions lie in one flat list, three floats a point: point 2 fills elements 6 to 8.
    for (unsigned c = 0; c < 3; ++c) plug("points").elementByLogicalIndex(3 * j + c).setValue(static_cast<float>(at[c]));
    plug("nbInfList").elementByLogicalIndex(j).setValue(static_cast<int>(ids.size()));
    // Each element of the two outer arrays is a compound whose first child is the list for that
    // point. Id k and weight k belong together, so both lists are written at the same index.
    const MPlug idList = plug("boneIdsArray").elementByLogicalIndex(j).child(0);
    const MPlug weightList = plug("weightsArray").elementByLogicalIndex(j).child(0);
    // With no ids nothing is written below the compounds, and the count of 0 alone describes the
    // point.
    for (unsigned k = 0; k < ids.size(); ++k) {
      idList.elementByLogicalIndex(k).setValue(ids[k]);
      weightList.elementByLogicalIndex(k).setValue(weights[k]);
    }
  }

  MObject plugin_;
  MObject cloth_;
};

TEST_F(ClothBindingRead, PreMatricesAreTwelveValuesRowByRowWithAFixedLastColumn) {
  plug("nbMatrice").setValue(static_cast<short>(1));
  setFloats("binePreMats", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  const ClothBinding binding = throng::readClothBinding(cloth_);
  ASSERT_EQ(binding.preMatrices.length(), 1u);
  // Each three values fill one row, and the last column is supplied as 0, 0, 0, 1. The fourth row,
  // 10, 11, 12, is the translation.
  const double expected[4][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 1}};
  EXPECT_EQ(binding.preMatrices[0], MMatrix(expected));
  EXPECT_EQ(binding.matrixCount, 1);
  EXPECT_TRUE(binding.attachPoints.empty());  // no `nbPoints`: no attach points
}

TEST_F(ClothBindingRead, ANodeWithoutTheBindingAttributesGivesAnEmptyBinding) {
  // A plain transform has none of the attributes, so reading must cope with every look-up failing.
  const MObject plain = MFnDagNode().create("transform", "plain");
  const ClothBinding binding = throng::readClothBinding(plain);
  EXPECT_TRUE(binding.attachPoints.empty());
  EXPECT_EQ(binding.matrixCount, 0);
  EXPECT_EQ(binding.preMatrices.length(), 0u);
}

TEST_F(ClothBindingRead, AttachPointsSkinByTheirWeightedBonesAndTheZeroMatrixWithout) {
  // Bones 0 to 4 bound at the identity; bone 3 is now at (0, 10, 0), bone 4 turned about z.
  plug("nbMatrice").setValue(static_cast<short>(5));
  std::vector<float> identities;
  // Twelve values a bone, the identity without its last column, make 60 in all.
  for (int b = 0; b < 5; ++b) identities.insert(identities.end(), {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  setFloats("binePreMats", identities);
  plug("nbPoints").setValue(3);
  setPoint(0, 7, MPoint(1, 2, 3), {3, 4}, {0.25f, 0.75f});
  setPoint(1, 8, MPoint(4, 5, 6), {}, {});
  setPoint(2, 9, MPoint(1, 0, 0), {4, 9, -1}, {0.5f, 0.25f, 0.25f});  // 9 and -1 have no bind matrix
  const ClothBinding binding = throng::readClothBinding(cloth_);
  EXPECT_EQ(binding.attachPoints, (std::vector<int32_t>{7, 8, 9}));
  // Point 2 was written with three influences, but only bone 4 lies within the five bind matrices,
  // so its count drops to 1.
  EXPECT_EQ(binding.influenceCounts, (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(binding.boneIds[2], (std::vector<int32_t>{4}));
  // The remaining weight is scaled back to a sum of one: 0.5 / 0.5 = 1.
  EXPECT_EQ(binding.weights[2], (std::vector<float>{1.0f}));

  MMatrixArray bones(5, MMatrix());
  MMatrix up;
  // Row 3 holds the translation, as points are multiplied from the left; column 1 is y.
  up(3, 1) = 10;
  bones[3] = up;
  bones[4] = MEulerRotation(0, 0, M_PI / 2).asMatrix();
  // 0.25 of (1, 12, 3) and 0.75 of (1, 2, 3) turned a quarter about z, (-2, 1, 3).
  const MPoint first = throng::skinnedAttachPoint(binding, 0, bones);
  // This gives x = 0.25 - 1.5 = -1.25 and y = 3 + 0.75 = 3.75. The tolerance is for the rotation
  // matrix, as the cosine of M_PI / 2 is not exactly 0.
  EXPECT_NEAR(first.x, 0.25 * 1 + 0.75 * -2, 1e-9);
  EXPECT_NEAR(first.y, 0.25 * 12 + 0.75 * 1, 1e-9);
  EXPECT_NEAR(first.z, 3, 1e-9);
  // Without influences the summed matrix stays zero, so the point lands at the origin and not at
  // its bind position (4, 5, 6).
  EXPECT_EQ(throng::skinnedAttachPoint(binding, 1, bones), MPoint(0, 0, 0));
  const MPoint third = throng::skinnedAttachPoint(binding, 2, bones);
  // Bone 4 carries the full weight, and its quarter turn takes (1, 0, 0) to (0, 1, 0).
  EXPECT_NEAR(third.x, 0, 1e-9);
  EXPECT_NEAR(third.y, 1, 1e-9);
  // An agent with fewer bone matrices than the bind: the missing bone adds nothing.
  MMatrixArray fewer(4, MMatrix());
  // Four matrices cover bones 0 to 3, and bone 4 is the only influence point 2 has left.
  EXPECT_EQ(throng::skinnedAttachPoint(binding, 2, fewer), MPoint(0, 0, 0));
  // The binding has points 0 to 2, so index 3 is out of range and also gives the origin.
  EXPECT_EQ(throng::skinnedAttachPoint(binding, 3, bones), MPoint(0, 0, 0));
}

}  // namespace
