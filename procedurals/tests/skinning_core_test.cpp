// The skinning core: matrices, the token and block readers, the three asset readers, the pose, the
// checks and the skinning formula, against values written out from the asset and request formats.

#include "procedurals/common/Skinning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace throng;

// Turns literals into owned strings, the same line vectors that splitTextLines gives, so a test
// can hand an asset text straight to a reader.
std::vector<std::string> coreLines(std::initializer_list<const char*> lines) {
  return std::vector<std::string>(lines.begin(), lines.end());
}

// splitBlankTerminated yields views into `text`; copying them into strings lets them be compared
// with plain literals. `start` is a character offset, not a token number.
std::vector<std::string> coreTokenTexts(std::string_view text, std::size_t start = 0) {
  std::vector<std::string> out;
  for (std::string_view t : splitBlankTerminated(text, start)) out.emplace_back(t);
  return out;
}

// Points are row vectors, so the translation sits in row 3: (1, 2, 3) plus (10, 20, 30) gives (11,
// 22, 33). With a fourth component of 0 the translation drops out, yet the result still carries 1
// there, because the output's last entry is set and not computed.
TEST(SkinMatrixMaths, TransformPointAlwaysEndsWithOne) {
  // A default SkinMatrix is the identity, so only the translation needs filling in.
  SkinMatrix m;
  m.at(3, 0) = 10;
  m.at(3, 1) = 20;
  m.at(3, 2) = 30;
  EXPECT_EQ(SkinMatrix::transformPoint({1, 2, 3, 1}, m), (std::array<float, 4>{11, 22, 33, 1}));
  EXPECT_EQ(SkinMatrix::transformPoint({1, 2, 3, 0}, m), (std::array<float, 4>{1, 2, 3, 1}));
}

// The first vector is about 0.007 long and must come back unchanged, as must the zero vector,
// which would otherwise be divided by its length of 0. (0, 3, 4) has length 5 and becomes (0, 0.6,
// 0.8).
TEST(SkinMatrixMaths, NormaliseLeavesShortVectors) {
  const struct {
    std::array<float, 3> in, out;
  } cases[] = {
      {{0.005f, 0.005f, 0}, {0.005f, 0.005f, 0}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 3, 4}, {0, 0.6f, 0.8f}},
  };
  for (const auto& c : cases) {
    const std::array<float, 3> got = normaliseVector(c.in);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(got[i], c.out[i]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
  }
}

// The twelve values are four rows of three. The fourth column is supplied as 0, 0, 0, 1, so values
// 10 to 12 land in the translation row.
TEST(SkinMatrixMaths, MatrixFromTwelveAndProducts) {
  const float twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const SkinMatrix m = matrixFromTwelve(twelve);
  EXPECT_EQ(m.m, (std::array<float, 16>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1}));
  // Translation by (1, 0, 0) then by (0, 2, 0): rows compose left to right.
  SkinMatrix a, b;
  a.at(3, 0) = 1;
  b.at(3, 1) = 2;
  // The scale on x makes the order visible. Taking a first moves (1, 1, 1) to (2, 1, 1), and b
  // then gives (6, 3, 1); the other order would end at x = 4, since 1 is tripled before 1 is
  // added.
  b.at(0, 0) = 3;
  const SkinMatrix c = SkinMatrix::multiply(a, b);
  EXPECT_EQ(SkinMatrix::transformPoint({1, 1, 1, 1}, c), (std::array<float, 4>{6, 3, 1, 1}));
  // Scaling and adding work on all sixteen entries, the fourth column included, so weights that
  // sum to 1 give back the matrix itself. zero() differs from a default matrix, which is the
  // identity.
  EXPECT_EQ(SkinMatrix::add(SkinMatrix::scale(a, 0.5f), SkinMatrix::scale(a, 0.5f)).m, a.m);
  EXPECT_EQ(SkinMatrix::zero().m, (std::array<float, 16>{}));
}

// A blank ends a token, so text cut off before its last blank loses that token: "a b c" gives only
// a and b. Two blanks in a row give an empty token between them, which shifts the position of
// everything after it.
TEST(SkinTextTokens, OnlyTokensFollowedByABlankAreTaken) {
  const struct {
    const char* text;
    std::size_t start;
    std::vector<std::string> tokens;
  } cases[] = {
      {"a b c ", 0, {"a", "b", "c"}},
      {"a b c", 0, {"a", "b"}},
      {"a  b ", 0, {"a", "", "b"}},
      {"abc", 0, {}},
      {"x ThrongSession: 1 ", 2, {"ThrongSession:", "1"}},
      {"a b c", 4, {}},
      {"", 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(coreTokenTexts(c.text, c.start), c.tokens) << "[" << c.text << "]";
}

// Reading skips leading blanks and stops at the first character that is no part of a number;
// without digits the value is 0. Integers go through the double, so "2e2" is 200 and "-2.5" is cut
// towards zero to -2. Values beyond the range of int stop at its limits, where a plain cast would
// be undefined.
TEST(SkinTextTokens, NumbersReadAsTheCLibraryDoes) {
  const struct {
    const char* text;
    double value;
    int integer;
  } cases[] = {
      {"2.9", 2.9, 2},  {"-2.5", -2.5, -2}, {"  7x", 7, 7},          {"abc", 0, 0},
      {"2e2", 200, 200}, {"", 0, 0},         {"1e30", 1e30, 2147483647}, {"-1e30", -1e30, -2147483647 - 1},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(cLocaleAtof(c.text), c.value) << c.text;
    EXPECT_EQ(truncatedInt(c.text), c.integer) << c.text;
  }
  // NaN stands outside the table because it equals nothing, itself included, so the comparison of
  // doubles in the loop could not pass for it.
  EXPECT_EQ(truncatedInt("nan"), 0);
}

TEST(SkinTextBlocks, MatrixLinesAndBlockLines) {
  // The parsers append to the vector they are given, which is how a block spread over several
  // lines grows into one array.
  std::vector<SkinMatrix> matrices;
  parseMatrixLine(matrices, "1 2 3 4 5 6 7 8 9 10 11 12 ");
  parseMatrixLine(matrices, "1 2 3 4 5 6 7 8 9 10 11 12");
  ASSERT_EQ(matrices.size(), 2u);
  EXPECT_EQ(matrices[0].at(3, 2), 12.0f);
  // Without the last blank only eleven values are taken; the twelfth entry is 0.
  EXPECT_EQ(matrices[1].at(3, 1), 11.0f);
  EXPECT_EQ(matrices[1].at(3, 2), 0.0f);

  // `opens` makes the reading start after the first "[", `closes` makes it stop at the first "]"
  // from there, so "[ 4 4 ] [ 9 9 ]" gives only 4 4. A line with neither flag is read from end to
  // end. Unlike matrix values, the last number needs no blank after it, as "[ 5 6" shows, and 8.9
  // is cut to 8.
  const struct {
    const char* line;
    bool opens, closes;
    std::vector<int> ints;
  } intCases[] = {
      {"[1 2 3]", true, true, {1, 2, 3}},
      {"[ 1 2 3 ]", true, true, {1, 2, 3}},
      {"PointsGeneralPolygons [ 1 1 ]", true, true, {1, 1}},
      {"[ 4 4 ] [ 9 9 ]", true, true, {4, 4}},
      {"[ 5 6", true, false, {5, 6}},
      {"7 8.9 ", false, false, {7, 8}},
      {"10 ] \"P\"", false, true, {10}},
  };
  for (const auto& c : intCases) {
    std::vector<int> got;
    parseIntBlock(got, c.line, c.opens, c.closes);
    EXPECT_EQ(got, c.ints) << c.line;
  }
  std::vector<float> floats;
  // The quoted declaration before the bracket contributes no values.
  parseFloatBlock(floats, "\"vertex point P\" [ 0.5 -1.25 2e2 ]", true, true);
  EXPECT_EQ(floats, (std::vector<float>{0.5f, -1.25f, 200.0f}));
}

// The count is truncated like other integers, so "2.9" means two bones, and that count then limits
// how many matrix lines are taken.
TEST(SkinAssetReaders, SkeletonCountAndInverseMatrices) {
  const char* identity = "1 0 0 0 1 0 0 0 1 0 0 0 ";
  const char* shifted = "1 0 0 0 1 0 0 0 1 -1 -2 -3 ";
  const ProcSkeleton two = readSkeletonText(coreLines({"Bone Number:", "2.9", "", "Bone Tree:", "hips", " spine", "",
                                                        "Bone Inverse Matrices:", identity, shifted, shifted}));
  EXPECT_FALSE(two.refused);
  EXPECT_EQ(two.boneCount, 2);
  ASSERT_EQ(two.boneInverse.size(), 2u);  // the third matrix line is not read
  EXPECT_EQ(two.boneInverse[1].at(3, 2), -3.0f);

  // A count of 1 marks the skeleton as refused, and its matrices are not read at all.
  const ProcSkeleton one = readSkeletonText(coreLines({"Bone Number:", "1", "Bone Inverse Matrices:", identity}));
  EXPECT_TRUE(one.refused);
  EXPECT_TRUE(one.boneInverse.empty());

  // An empty text is not refused: the count stays at -1, which no pose can match, so checkBones is
  // what turns it away.
  const ProcSkeleton none = readSkeletonText({});
  EXPECT_EQ(none.boneCount, -1);
  EXPECT_FALSE(none.refused);

  // When the text ends early the count stays as declared and the inverses fall short. The reader
  // reports nothing; checkBones compares the two and answers InversesMissing.
  const ProcSkeleton early = readSkeletonText(coreLines({"Bone Number:", "3", "Bone Inverse Matrices:", identity}));
  EXPECT_EQ(early.boneCount, 3);
  EXPECT_EQ(early.boneInverse.size(), 1u);
}

// Each vertex line holds pairs of bone and weight. What is left over without a complete pair is
// dropped: the 7 after "3 0.50000" has no blank behind it, and the 3 in "0 0.75000 3 " has no
// weight. A weight of 0 still counts as an influence.
TEST(SkinAssetReaders, WeightLines) {
  const WeightTable table = readWeightText(coreLines({"head", "0 9 ", "Weight List:", "0 1 ", "", "3 0.50000 7",
                                                      "0 0.75000 3 0.25000 ", "0 0.75000 3 ", "0 0.00000 "}));
  // "0 1 " (four characters) and "" are no vertex; lines before the header are not read.
  ASSERT_EQ(table.vertexCount, 4);
  EXPECT_EQ(table.influenceCounts, (std::vector<int>{1, 2, 1, 1}));
  EXPECT_EQ(table.boneIndices[0], (std::vector<int>{3}));
  EXPECT_EQ(table.weights[0], (std::vector<float>{0.5f}));
  EXPECT_EQ(table.boneIndices[1], (std::vector<int>{0, 3}));
  EXPECT_EQ(table.weights[1], (std::vector<float>{0.75f, 0.25f}));
  EXPECT_EQ(table.boneIndices[2], (std::vector<int>{0}));
  EXPECT_EQ(table.weights[3], (std::vector<float>{0.0f}));
  // Without the "Weight List:" header no line is taken as a vertex.
  EXPECT_EQ(readWeightText(coreLines({"0 0.75000 "})).vertexCount, 0);
}

// The last argument picks the arrays whose numbers are kept. Blocks are recorded whether or not
// they are picked, each with its first and last line, both counted from 0 and inclusive. Bracketed
// lines before the request line are passed over.
TEST(SkinAssetReaders, GeometryBlocksOfBothKinds) {
  const MeshGeometry polygons = readGeometryText(
      coreLines({"##RenderMan RIB", "[ not a block ]", "PointsGeneralPolygons [ 1 1 ]", "[ 4 4 ]",
                 "[ 3 4 1 0 4 5 2 1 ]", "\"vertex point P\" [ -1 0 1 0 0 1", "1 0 1 -1 0 -1 0 0 -1 1 0 -1 ]",
                 "\"facevarying normal N\" [ 0 1 0 ] [ 5 5 5 ]", "\"facevarying st\" [ 0 0 0.5 0 ]"}),
      kLoopCounts | kVertexIndices | kPoints | kNormals | kSt);
  EXPECT_EQ(polygons.kind, MeshKind::Polygons);
  ASSERT_EQ(polygons.blocks.size(), 6u);
  EXPECT_EQ(polygons.blocks[0].first, 2u);
  EXPECT_EQ(polygons.blocks[3].first, 5u);
  EXPECT_EQ(polygons.blocks[3].last, 6u);
  EXPECT_EQ(polygons.loopCounts, (std::vector<int>{1, 1}));
  EXPECT_TRUE(polygons.vertexCounts.empty());  // not wanted
  EXPECT_EQ(polygons.vertexIndices, (std::vector<int>{3, 4, 1, 0, 4, 5, 2, 1}));
  EXPECT_EQ(polygons.points.size(), 18u);
  EXPECT_EQ(polygons.points[3], 0.0f);
  EXPECT_EQ(polygons.points[17], -1.0f);
  EXPECT_EQ(polygons.normals, (std::vector<float>{0, 1, 0}));  // the second array of the line is not read
  EXPECT_EQ(polygons.st, (std::vector<float>{0, 0, 0.5f, 0}));

  // A subdivision mesh has five blocks here: vertex counts, indices, the tag line, points and st.
  // The tag line holds four bracket pairs and still counts as one block, otherwise the points
  // would be looked for in the wrong place.
  const MeshGeometry subdivision = readGeometryText(
      coreLines({"HierarchicalSubdivisionMesh \"catmull-clark\" [ 4 ]", "[ 2 3 1 0 ]",
                 "[ \"interpolateboundary\" ] [ 1 0 ] [ 1 ] [ ]", "\"vertex point P\" [ -0.5 0 0.5 ]", "\"st\" [ 0 1 ]"}),
      kPoints);
  EXPECT_EQ(subdivision.kind, MeshKind::Subdivision);
  EXPECT_EQ(subdivision.blocks.size(), 5u);
  EXPECT_EQ(subdivision.points, (std::vector<float>{-0.5f, 0, 0.5f}));
  EXPECT_TRUE(subdivision.st.empty());

  // The "[2]" of a declaration is no bracket of a block: st is the array after it, on one line or
  // across lines.
  const struct {
    std::vector<std::string> stLines;
    std::vector<float> st;
  } declaredStCases[] = {
      {{"\"facevarying float[2] st\" [ 0 0 1 0 ]"}, {0, 0, 1, 0}},
      {{"\"facevarying float[2] st\" [ 0 0.5", "1 0 ]"}, {0, 0.5f, 1, 0}},
      {{"\"facevarying float[2] st\" [ ]"}, {}},
  };
  for (const auto& c : declaredStCases) {
    std::vector<std::string> lines{"PointsGeneralPolygons [ 1 ]", "[ 3 ]", "[ 0 1 2 ]",
                                   "\"vertex point P\" [ 0 0 0 1 0 0 0 1 0 ]", "\"facevarying normal N\" [ ]"};
    lines.insert(lines.end(), c.stLines.begin(), c.stLines.end());
    const MeshGeometry declared = readGeometryText(lines, kSt | kPoints);
    ASSERT_EQ(declared.blocks.size(), 6u) << c.stLines[0];
    EXPECT_EQ(declared.blocks[5].last, lines.size() - 1) << c.stLines[0];
    EXPECT_EQ(declared.st, c.st) << c.stLines[0];
    EXPECT_EQ(declared.points.size(), 9u);
  }

  // A block still open when the text ends is no block; a text without a request has none.
  EXPECT_EQ(readGeometryText(coreLines({"PointsGeneralPolygons [ 1 ]", "[ 4"}), kPoints).blocks.size(), 1u);
  EXPECT_TRUE(readGeometryText(coreLines({"[ 1 2 ]"}), kPoints).blocks.empty());
}

// A carriage return before the line end is removed, blank lines inside the text are kept, and a
// final newline adds no empty line.
TEST(SkinAssetReaders, TextLinesAndCachedPaths) {
  EXPECT_EQ(splitTextLines("a\r\nb\n\nc"), coreLines({"a", "b", "", "c"}));
  EXPECT_EQ(splitTextLines("a\n"), coreLines({"a"}));
  // Paths are compared as plain text: a doubled slash or a different case makes another path even
  // where the file system would find the same file. The result is an index into the list, or -1.
  const std::vector<std::string> paths = {"/a//b", "/a/b", "/A/b"};
  EXPECT_EQ(findCachedPath("/a/b", paths), 1);
  EXPECT_EQ(findCachedPath("/a//b", paths), 0);
  EXPECT_EQ(findCachedPath("/a/B", paths), -1);
}

TEST(SkinPose, StarsAndMotionSamples) {
  const std::vector<std::string> text = {"*", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
  // These are views into `text`, which has to outlive them.
  const std::vector<std::string_view> tokens(text.begin(), text.end());
  const std::vector<float> values = readPoseValues(tokens);
  // The single star takes up twelve entries, one bone's worth, so 13 tokens give 24 values and the
  // "1" after it lands at index 12.
  ASSERT_EQ(values.size(), 24u);
  EXPECT_EQ(values[11], 0.0f);
  EXPECT_EQ(values[12], 1.0f);

  // With blur the values are cut in half; of an odd number the spare one goes to the second
  // sample, so 49 splits into 24 and 25 while poseCount stays 24. Without blur everything belongs
  // to the first sample.
  const struct {
    std::size_t n;
    bool blur;
    std::size_t pose0, pose1;
    int poseCount;
  } cases[] = {{48, true, 24, 24, 24}, {49, true, 24, 25, 24}, {49, false, 49, 0, 49}, {0, true, 0, 0, 0}};
  for (const auto& c : cases) {
    std::vector<float> v(c.n);
    // Each value equals its index, so the first value of pose1 tells where the cut was made.
    for (std::size_t i = 0; i < c.n; ++i) v[i] = static_cast<float>(i);
    const PoseSamples s = splitPoseSamples(v, c.blur);
    EXPECT_EQ(s.pose0.size(), c.pose0) << c.n;
    EXPECT_EQ(s.pose1.size(), c.pose1) << c.n;
    EXPECT_EQ(s.poseCount, c.poseCount) << c.n;
    // Calling front() on an empty vector is undefined, hence the guard for the cases without a
    // second sample.
    if (c.pose1 > 0) {
      EXPECT_EQ(s.pose1.front(), static_cast<float>(c.pose0));
    }
  }
}

// A skeleton of `bones` identity inverses.
ProcSkeleton coreIdentitySkeleton(int bones) {
  ProcSkeleton s;
  s.boneCount = bones;
  s.boneInverse.assign(static_cast<std::size_t>(bones), SkinMatrix());
  return s;
}

// One inner list per vertex, as (bone, weight) pairs. The counts, the two nested arrays and
// vertexCount have to stay in step, since the skinning code reads them side by side; an empty list
// makes a vertex without influences.
WeightTable coreWeightTable(const std::vector<std::vector<std::pair<int, float>>>& vertices) {
  WeightTable t;
  for (const auto& pairs : vertices) {
    t.influenceCounts.push_back(static_cast<int>(pairs.size()));
    t.boneIndices.emplace_back();
    t.weights.emplace_back();
    for (const auto& [b, w] : pairs) {
      t.boneIndices.back().push_back(b);
      t.weights.back().push_back(w);
    }
    ++t.vertexCount;
  }
  return t;
}

TEST(SkinChecks, InTheirOrder) {
  // Two points, and one triangle with the indices 0, 1, 1. There are three normals, one for each
  // index and not one for each point.
  MeshGeometry mesh = readGeometryText(coreLines({"PointsGeneralPolygons [ 1 ]", "[ 3 ]", "[ 0 1 1 ]",
                                                  "\"P\" [ 0 0 0 1 0 0 ]", "\"N\" [ 0 1 0 0 1 0 0 1 0 ]"}),
                                       kVertexIndices | kPoints | kNormals);
  const WeightTable good = coreWeightTable({{{0, 1.0f}}, {{1, 1.0f}}});
  // One bone and twelve pose values would agree, so only the refused flag can fail this case.
  ProcSkeleton refused;
  refused.refused = true;
  refused.boneCount = 1;
  // The count still says 2 while one inverse is left.
  ProcSkeleton short2 = coreIdentitySkeleton(2);
  short2.boneInverse.pop_back();
  // Each bone needs twelve pose values: 24 serve two bones, 23 do not, and the eleven extra ones
  // of 35 are ignored.
  const struct {
    const char* what;
    ProcSkeleton skeleton;
    int poseCount;
    SkinCheck bones;
  } boneCases[] = {
      {"passes", coreIdentitySkeleton(2), 24, SkinCheck::Passed},
      {"values past 12 B are not used", coreIdentitySkeleton(2), 35, SkinCheck::Passed},
      {"refused", refused, 12, SkinCheck::SkeletonRefused},
      {"no count line", ProcSkeleton(), 0, SkinCheck::BonesDiffer},
      {"one bone short", coreIdentitySkeleton(2), 23, SkinCheck::BonesDiffer},
      {"fewer inverses than bones", short2, 24, SkinCheck::InversesMissing},
  };
  for (const auto& c : boneCases) EXPECT_EQ(checkBones(c.skeleton, c.poseCount), c.bones) << c.what;

  // The first call sets the baseline; each later one changes a single thing, so the result names
  // that change. Bone indices run from 0 to 1 here, which puts both 2 and -1 outside.
  const ProcSkeleton two = coreIdentitySkeleton(2);
  EXPECT_EQ(checkMesh(two, good, mesh, true), SkinCheck::Passed);
  EXPECT_EQ(checkMesh(two, coreWeightTable({{{0, 1.0f}}}), mesh, true), SkinCheck::VerticesDiffer);
  EXPECT_EQ(checkMesh(two, coreWeightTable({{{0, 1.0f}}, {{2, 1.0f}}}), mesh, true), SkinCheck::BoneIndexOutside);
  EXPECT_EQ(checkMesh(two, coreWeightTable({{{-1, 1.0f}}, {{1, 1.0f}}}), mesh, true), SkinCheck::BoneIndexOutside);
  MeshGeometry badIndex = mesh;
  // With two points, 2 is the first index outside. The last argument switches the index check on;
  // without it the same mesh passes.
  badIndex.vertexIndices[2] = 2;
  EXPECT_EQ(checkMesh(two, good, badIndex, true), SkinCheck::VertexIndexOutside);
  EXPECT_EQ(checkMesh(two, good, badIndex, false), SkinCheck::Passed);
  MeshGeometry fewIndices = mesh;
  // Two indices for three normals leave the last normal without a vertex to follow, which gives
  // the same result as a bad index.
  fewIndices.vertexIndices.pop_back();
  EXPECT_EQ(checkMesh(two, good, fewIndices, true), SkinCheck::VertexIndexOutside);
  MeshGeometry fewBlocks = mesh;
  fewBlocks.blocks.pop_back();
  EXPECT_EQ(checkMesh(two, good, fewBlocks, true), SkinCheck::BlocksMissing);
}

// Weights are not rescaled to sum to 1. A lone 0.5 halves (2, 4, 6) to (1, 2, 3), twice 0.75 makes
// it (3, 6, 9), and a vertex without influences collapses to the origin because its blend stays
// the zero matrix.
TEST(SkinFormula, WeightsAreUsedAsRead) {
  const ProcSkeleton two = coreIdentitySkeleton(2);
  const std::vector<float> identityPose = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const std::vector<SkinMatrix> pose = poseMatrices(identityPose, 2);
  const WeightTable weights = coreWeightTable({{{0, 0.5f}}, {{0, 0.75f}, {1, 0.75f}}, {}});
  const std::vector<SkinMatrix> blends = blendMatrices(two, pose, weights);
  const std::vector<float> points = skinPoints({2, 4, 6, 2, 4, 6, 2, 4, 6}, blends);
  EXPECT_EQ(points, (std::vector<float>{1, 2, 3, 3, 6, 9, 0, 0, 0}));
}

// For (1, 1, 0) the inverse comes first and gives (1, 0, 0), the quarter turn makes that (0, 1,
// 0), and the move ends at (5, 1, 0). Posing first and applying the inverse afterwards would give
// (4, 0, 0).
TEST(SkinFormula, InverseStandsLeftAndNormalsFollowTheirVertex) {
  // Bone 0 rests at (0, 1, 0) and is posed turned a quarter about z (x goes to y) and moved to
  // (5, 0, 0); bone 1 stays at the origin.
  ProcSkeleton skeleton = coreIdentitySkeleton(2);
  skeleton.boneInverse[0].at(3, 1) = -1;
  const std::vector<float> values = {0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const std::vector<SkinMatrix> pose = poseMatrices(values, 2);
  const WeightTable weights = coreWeightTable({{{0, 1.0f}}, {{1, 1.0f}}, {{0, 0.5f}, {1, 0.5f}}});
  const std::vector<SkinMatrix> blends = blendMatrices(skeleton, pose, weights);
  // The one-vertex function and the whole-mesh function must agree exactly, the vertex with two
  // influences included.
  for (int v = 0; v < 3; ++v) EXPECT_EQ(blends[static_cast<std::size_t>(v)].m, blendMatrix(skeleton, pose, weights, v).m);

  const std::vector<float> points = skinPoints({1, 1, 0, 1, 1, 0, 1, 1, 0}, blends);
  EXPECT_EQ(std::vector<float>(points.begin(), points.begin() + 6), (std::vector<float>{5, 1, 0, 1, 1, 0}));
  // The second argument gives each normal the vertex whose blend it takes. The first normal turns
  // from x to y but is not moved by bone 0's 5 along x; the second follows bone 1 and stays.
  const std::vector<float> normals = skinNormals({1, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 2}, blends);
  EXPECT_EQ(std::vector<float>(normals.begin(), normals.begin() + 6), (std::vector<float>{0, 1, 0, 1, 0, 0}));
  // A turn about z leaves the z axis alone, so the even mix of both bones keeps this normal at
  // length 1, apart from rounding.
  EXPECT_FLOAT_EQ(normals[8], 1.0f);
}

}  // namespace
