// The host-free halves of the RenderMan export: RenderMan's layout of host geometry, the agent
// procedural's request, pose text and data block, and the text of the procedural asset files.

#include "render/AssetText.h"
#include "render/ProceduralRequest.h"
#include "render/RibConversions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace throng;

// The result holds host face-vertex indices. Faces keep their order and only the vertices within
// each one are turned round, so the quad's 3 to 6 still follow the triangle's 0 to 2.
TEST(RibLayout, FacesAreStoredFromTheirLastFaceVertexToTheirFirst) {
  // A triangle (a, b, c) and a quad (d, e, f, g), host face-vertices 0 to 6.
  EXPECT_EQ(reversedFaceVertexOrder({3, 4}), (std::vector<int>{2, 1, 0, 6, 5, 4, 3}));
  // Counts of 0 and -2 use up no face-vertices, so the last face still starts at index 1 and gives
  // 2, 1.
  EXPECT_EQ(reversedFaceVertexOrder({0, 1, -2, 2}), (std::vector<int>{0, 2, 1}));
  EXPECT_TRUE(reversedFaceVertexOrder({}).empty());
}

// T becomes 1 - v while s stays u. Starting both at -1 makes an output that was never written fail
// the check.
TEST(RibLayout, TextureCoordinatesFlipT) {
  float s = -1, t = -1;
  stFromUv(0.25f, 0.25f, &s, &t);
  EXPECT_FLOAT_EQ(s, 0.25f);
  EXPECT_FLOAT_EQ(t, 0.75f);
  stFromUv(1.0f, 0.0f, &s, &t);
  EXPECT_FLOAT_EQ(s, 1.0f);
  EXPECT_FLOAT_EQ(t, 1.0f);
}

TEST(RibLayout, KnotVectorsRepeatTheirEndValuesOnceMore) {
  // Four CVs of degree 3: the host's six knots become RenderMan's eight.
  EXPECT_EQ(extendKnots({0, 0, 0, 1, 1, 1}), (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));
  // Inner knots stay as they are; only the first and last value are doubled, so n knots become n +
  // 2. An empty list has no end value to repeat and stays empty.
  EXPECT_EQ(extendKnots({0, 1, 2, 3}), (std::vector<float>{0, 0, 1, 2, 3, 3}));
  EXPECT_TRUE(extendKnots({}).empty());
}

// Both coordinates are multiplied by the weight after the swap: u = 0.75 x 2 = 1.5 and v = 0.25 x
// 2 = 0.5. Dividing by w gives the host's values back.
TEST(RibLayout, TrimVerticesSwapUAndVAndCarryTheirWeight) {
  const TrimVertex t = trimVertexFromHost(0.25, 0.75, 2.0);
  EXPECT_FLOAT_EQ(t.u, 1.5f);
  EXPECT_FLOAT_EQ(t.v, 0.5f);
  EXPECT_FLOAT_EQ(t.w, 2.0f);
}

// Each number is the second sample minus the first, so the second point gives 0, 0, 2. If the
// point counts differ, in either direction, the result is empty.
TEST(RibLayout, MotionVectorsOnlyBetweenSamplesOfAsManyPoints) {
  EXPECT_EQ(motionVectors({0, 0, 0, 1, 2, 3}, {1, 0, 0, 1, 2, 5}), (std::vector<float>{1, 0, 0, 0, 0, 2}));
  EXPECT_TRUE(motionVectors({0, 0, 0, 1, 2, 3}, {1, 0, 0}).empty());
  EXPECT_TRUE(motionVectors({0, 0, 0}, {1, 0, 0, 2, 0, 0}).empty());
}

TEST(RibLayout, SamplesMatchWithinATenThousandth) {
  EXPECT_TRUE(floatsNearlyEqual({1.0f, 2.0f}, {1.00005f, 2.0f}));
  EXPECT_FALSE(floatsNearlyEqual({1.0f, 2.0f}, {1.0002f, 2.0f}));
  EXPECT_FALSE(floatsNearlyEqual({1.0f, 2.0f}, {1.0f}));
}

// Cutting differs from rounding at 0.9999, which would otherwise become 1.000.
TEST(ProceduralRequest, ShutterTimesAreCutAfterTheThirdDecimal) {
  const std::pair<float, const char*> cases[] = {
      {0.5f, "0.500"}, {0.9999f, "0.999"}, {-0.25f, "-0.250"}, {1.0f, "1.000"}, {0.0005f, "0.000"}, {0.0f, "0.000"},
  };
  for (const auto& [time, text] : cases) EXPECT_EQ(shutterTimeText(time), text) << time;
}

// The numbers after the folder are agent type, geometry index, motion flag, shutter open and
// shutter close. The poses bring their own trailing space.
TEST(ProceduralRequest, FieldsInOrderWithOneOrTwoPoses) {
  ProceduralRequest r;
  r.assetsFolder = "/out/ProcPrimAssets/";
  r.agentType = 3;
  r.geometryIndex = 0;
  r.shutterOpen = 0.0f;
  r.shutterClose = 0.5f;
  r.pose = "P ";
  EXPECT_EQ(proceduralRequestString(r), "ThrongSession: /out/ProcPrimAssets/ 3 0 0 0.000 0.500 P ");
  // Deformation blur: the motion flag, then the first sample's pose before this one's.
  r.geometryIndex = 12;
  // Filling firstPose is what turns the motion flag to 1; no other field asks for it.
  r.firstPose = "P0 ";
  r.pose = "P1 ";
  EXPECT_EQ(proceduralRequestString(r), "ThrongSession: /out/ProcPrimAssets/ 3 12 1 0.000 0.500 P0 P1 ");
}

// The numbers come out as if rounded to six decimals and then cut to five: 0.1234567 gives
// 0.12345, yet 0.9999996 gives 1.00000. The star holds an unused bone's place, so later bones keep
// their position in the list.
TEST(ProceduralRequest, PoseTextGivesTwelveNumbersOrAStarPerBone) {
  const double moved[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.1234567, -2, 0.9999996};
  std::string pose;
  appendBonePose(moved, &pose);
  appendUnusedBonePose(&pose);
  EXPECT_EQ(pose,
            "1.00000 0.00000 0.00000 0.00000 1.00000 0.00000 0.00000 0.00000 1.00000 0.12345 -2.00000 1.00000 * ");
}

// The match is case sensitive and covers the whole path, so a folder named HrdRunners counts as
// well.
TEST(ProceduralRequest, RunProgramWhenThePathHoldsHrdRun) {
  const std::pair<const char*, bool> cases[] = {
      {"/opt/throng/bin/HrdRunProgram", true}, {"/opt/throng/bin/HrdRManDSO", false},
      {"/HrdRunners/HrdRManDSO", true},        {"/opt/hrdrun/HrdRManDSO", false},
      {"", false},
  };
  for (const auto& [path, run] : cases) EXPECT_EQ(usesRunProgram(path), run) << path;
}

// The block starts with two string pointers, the program path and then the request. They belong to
// the block and must not be read after its release.
TEST(ProceduralRequest, TheDataBlockHoldsCopiesThatItsReleaseFrees) {
  void* block = newProceduralBlock("/bin/HrdRunProgram", "ThrongSession: x 0 0 0 0.000 0.000 * ");
  ASSERT_NE(block, nullptr);
  char** strings = static_cast<char**>(block);
  EXPECT_STREQ(strings[0], "/bin/HrdRunProgram");
  EXPECT_STREQ(strings[1], "ThrongSession: x 0 0 0 0.000 0.000 * ");
  // Both strings and the block go (the leak checker of the test build would tell otherwise).
  releaseProceduralBlock(block);
  releaseProceduralBlock(nullptr);
  // The routine handed to the renderer is this release until one is installed.
  EXPECT_EQ(proceduralFreeRoutine(), &releaseProceduralBlock);
  // Passing null selects the default release again.
  setProceduralFreeRoutine(nullptr);
  EXPECT_EQ(proceduralFreeRoutine(), &releaseProceduralBlock);
}

// The folder must end in a slash, because the agent type's folder name is appended directly.
TEST(AssetText, FilesOfAnAgentTypeLieInItsFolder) {
  EXPECT_EQ(skeletonFilePath("/out/ProcPrimAssets/", 3), "/out/ProcPrimAssets/HrdAgentType3/HrdAgentMain.txt");
  EXPECT_EQ(weightFilePath("/out/ProcPrimAssets/", 0, 12),
            "/out/ProcPrimAssets/HrdAgentType0/HrdGeoFiles/HrdWeight12.txt");
  EXPECT_EQ(geometryFilePath("/out/ProcPrimAssets/", 10, 2),
            "/out/ProcPrimAssets/HrdAgentType10/HrdGeoFiles/HrdGeo2.txt");
}

// Depth becomes one leading space per level, and a negative depth counts as 0.
TEST(AssetText, SkeletonTextListsTheTreeThenTheInverseMatrices) {
  const std::vector<std::string> tree = {boneTreeLine(0, "root"), boneTreeLine(1, "a"), boneTreeLine(2, "a1"),
                                         boneTreeLine(-3, "b")};
  std::vector<double> rows;
  for (int bone = 0; bone < 4; ++bone) {
    // Twelve numbers per bone: ones at 0, 4 and 8, and at 10 a value that tells the bones apart,
    // from -0.5 for bone 0 to -3.5 for bone 3.
    for (int i = 0; i < 12; ++i) rows.push_back(i % 4 == 0 ? 1.0 : (i == 10 ? -bone - 0.5 : 0.0));
  }
  const std::string identityRow = "1.00000 0.00000 0.00000 0.00000 1.00000 0.00000 0.00000 0.00000 1.00000 0.00000 ";
  EXPECT_EQ(skeletonText(tree, rows),
            "Bone Number:\n4\n\nBone Tree:\nroot\n a\n  a1\nb\n\nBone Inverse Matrices:\n" + identityRow +
                "-0.50000 0.00000 \n" + identityRow + "-1.50000 0.00000 \n" + identityRow + "-2.50000 0.00000 \n" +
                identityRow + "-3.50000 0.00000 ");
}

// The limit is inclusive, so 0.00001 stays and 0.0000099 goes. Bone -1 is dropped whatever its
// weight. The kept weights retain their order and are not scaled up to make good the lost 0.5.
TEST(AssetText, WeightLinesKeepBonesWeighingAtLeastAHundredThousandth) {
  const double weights[] = {0.75, 0.00001, 0.0000099, 0.5, 0.25};
  const int bones[] = {0, 2, 1, -1, 3};
  std::vector<SkinInfluence> kept;
  keepSkinInfluences(weights, bones, 5, &kept);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(vertexWeightLine(kept.data(), kept.size()), "0 0.75000 2 0.00001 3 0.25000 ");
  // A vertex that keeps nothing still has its line.
  EXPECT_EQ(vertexWeightLine(nullptr, 0), "0 0.00000 ");
  // Line breaks go before each vertex line, so the text ends without one.
  EXPECT_EQ(weightFileText({"0 1.00000 ", "0 0.00000 "}), "Weight List:\n0 1.00000 \n0 0.00000 ");
  EXPECT_EQ(weightFileText({}), "Weight List:");
}

}  // namespace
