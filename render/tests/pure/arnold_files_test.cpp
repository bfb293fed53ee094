// The Arnold export's files, host-free: the asset binaries byte for byte with their text twins,
// the pose texts and the 33 lines of a scene file's block. Expected bytes and texts are written
// out by hand from the file layouts.

#include "render/ArnoldAssetFiles.h"
#include "render/ArnoldSceneText.h"
#include "render/PoseStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace throng;

// The float of four little-endian bytes at float offset `i`.
float arnoldFloatAt(const std::string& bytes, std::size_t i) {
  std::uint32_t bits = 0;
  // Starting at the highest byte puts the first byte of the file lowest whatever the byte order of
  // the machine. The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended
  // over the bits gathered so far.
  for (int b = 3; b >= 0; --b) bits = (bits << 8) | static_cast<unsigned char>(bytes[i * 4 + static_cast<std::size_t>(b)]);
  float value = 0;
  // Copying the bits gives the float without reading an integer through a float pointer, which the
  // language leaves undefined.
  std::memcpy(&value, &bits, 4);
  return value;
}

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The size follows from one float for the bone count and twelve for each inverse matrix: 1 + 2 x
// 12 = 25 floats of 4 bytes, or 100 bytes. The bone names reach the text twin only.
TEST(ArnoldAssetFiles, TwoBonesGiveAHundredByteSkeletonAndItsText) {
  ArnoldSkeleton skeleton;
  skeleton.treeLines = {"hips", " spine"};
  // Each number differs from the others, so a swapped or shifted entry shows. The last one is 23 x
  // 0.5 = 11.5, expected at float offset 24 because the count takes offset 0.
  for (int i = 0; i < 24; ++i) skeleton.inverseRows.push_back(i == 0 ? -1.0 : i * 0.5);
  const std::string bytes = littleEndianBytes(agentMainBinary(skeleton));
  ASSERT_EQ(bytes.size(), 100u);
  // 2 + 0.1 in single precision: 0x40066666, low byte first.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x66\x66\x06\x40", 4));
  // The 0.1 added to a stored integer is lost again when a reader truncates, so 2.1 comes back as
  // 2.
  EXPECT_EQ(static_cast<int>(arnoldFloatAt(bytes, 0)), 2);
  EXPECT_EQ(arnoldFloatAt(bytes, 1), -1.0f);
  EXPECT_EQ(arnoldFloatAt(bytes, 24), 11.5f);
  EXPECT_EQ(agentMainText(skeleton),
            "Bone Number:\n2\n\nBone Tree:\nhips\n spine\n\nBone Inverse Matrices:\n"
            "-1.000000 0.500000 1.000000 1.500000 2.000000 2.500000 3.000000 3.500000 4.000000 4.500000 "
            "5.000000 5.500000 \n"
            "6.000000 6.500000 7.000000 7.500000 8.000000 8.500000 9.000000 9.500000 10.000000 10.500000 "
            "11.000000 11.500000 \n\n");
}

// In the binary each section starts with its element count as a plain float, while the integers
// inside it carry the added 0.1. The count is of elements, not floats: the three points are
// announced by 3.0 and followed by nine coordinates, the three uvs by 3.0 and six numbers.
TEST(ArnoldAssetFiles, ATriangleGivesItsSevenSections) {
  ArnoldMesh mesh;
  mesh.polygonCounts = {3};
  mesh.vertexIndices = {0, 1, 2};
  mesh.normalIndices = {0, 0, 0};
  mesh.uvIndices = {0, 1, 2};
  mesh.points = {0, 0, 0, 1, 0, 0, 0, 0, 1.25};
  mesh.normals = {0, 1, 0};
  mesh.uvs = {0, 0, 1, 0, 0, 1};
  const std::vector<float> binary = geometryBinary(mesh);
  const std::vector<float> expected = {1.0f, 3.1f,                                  // nsides
                                       3.0f, 0.1f, 1.1f, 2.1f,                      // vidxs
                                       3.0f, 0.1f, 0.1f, 0.1f,                      // nidxs
                                       3.0f, 0.1f, 1.1f, 2.1f,                      // uvidxs
                                       3.0f, 0, 0, 0, 1, 0, 0, 0, 0, 1.25f,         // vlist
                                       1.0f, 0, 1, 0,                               // nlist
                                       3.0f, 0, 0, 1, 0, 0, 1};                     // uvlist
  EXPECT_EQ(binary, expected);
  EXPECT_EQ(littleEndianBytes(binary).size(), expected.size() * 4);
  // The text has the plain integers and no counts. Each section but the last closes with a line
  // end; the uv list stops after its last blank.
  EXPECT_EQ(geometryText(mesh),
            "nsides \n3 \nvidxs \n0 1 2 \nnidxs \n0 0 0 \nuvidxs \n0 1 2 \n"
            "vlist \n0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 0.000000 1.250000 \n"
            "nlist \n0.000000 1.000000 0.000000 \n"
            "uvlist \n0.000000 0.000000 1.000000 0.000000 0.000000 1.000000 ");
}

// A full line is ended as soon as its last element is written, and the end of the section adds a
// line end of its own. A list that exactly fills its line is therefore followed by a blank line.
TEST(ArnoldAssetFiles, LinesBreakAfterEvery41stIndexAnd21stPointAnd31stUv) {
  struct Case {
    int polygons;
    std::string nsidesSection;
  };
  const Case cases[] = {
      // 41 counts fill one line: a blank line follows before "vidxs ".
      {41, "nsides \n" + repeated("1 ", 41) + "\n\nvidxs \n"},
      // 42: one count on the next line, and "vidxs " right after it.
      {42, "nsides \n" + repeated("1 ", 41) + "\n1 \nvidxs \n"},
  };
  // Only the polygon counts are filled, and the comparison covers just the expected beginning, so
  // the empty sections after it play no part.
  for (const Case& c : cases) {
    ArnoldMesh mesh;
    mesh.polygonCounts.assign(static_cast<std::size_t>(c.polygons), 1);
    EXPECT_EQ(geometryText(mesh).substr(0, c.nsidesSection.size()), c.nsidesSection) << c.polygons;
  }
  // 22 points: 21 on the first line (63 numbers); no normals: a blank line. 31 uvs end with a line
  // end, 32 with the last blank.
  ArnoldMesh mesh;
  mesh.points.assign(22 * 3, 0.5);
  mesh.uvs.assign(31 * 2, 0.5f);
  const std::string text = geometryText(mesh);
  // The 22nd point stands alone on the second line, with 66 - 63 = 3 numbers. The empty normal
  // list still writes its heading and its closing line end.
  EXPECT_NE(text.find("vlist \n" + repeated("0.500000 ", 63) + "\n0.500000 0.500000 0.500000 \nnlist \n\nuvlist \n"),
            std::string::npos);
  // Twenty characters hold the last two numbers, their blanks and the line end that the 31st uv
  // brings.
  EXPECT_EQ(text.substr(text.size() - 20), " 0.500000 0.500000 \n");
  mesh.uvs.assign(32 * 2, 0.5f);
  const std::string longer = geometryText(mesh);
  // The 32nd uv opens a second line that nothing closes, so the text ends in a blank.
  EXPECT_EQ(longer.substr(longer.size() - 20), " \n0.500000 0.500000 ");
}

TEST(ArnoldAssetFiles, AMeshWithoutUvsEndsWithTheUvlistLine) {
  ArnoldMesh mesh;
  mesh.polygonCounts = {3};
  mesh.vertexIndices = {0, 1, 2};
  const std::string text = geometryText(mesh);
  // The empty point and normal lists each leave a blank line, but the uv list adds nothing after
  // its heading line.
  EXPECT_EQ(text.substr(text.size() - 18), "\n\nnlist \n\nuvlist \n");
  const std::vector<float> binary = geometryBinary(mesh);
  EXPECT_EQ(binary.back(), 0.0f);  // the uv count alone
}

TEST(ArnoldAssetFiles, WeightsKeepTheThresholdAndOneRecordPerVertex) {
  // Indexed by influence, this gives the bone number to store, with -1 for an influence that is
  // not a bone. Influence 0 is thus written as bone 4.
  const int boneOf[] = {4, 0, 2, -1};
  ArnoldWeights weights;
  const auto addVertex = [&](const double* values, bool readable) {
    // All vertices share one influence list, so a vertex's count is how much the list grew. An
    // unreadable vertex adds nothing and gets the count 0, which keeps the counts in step with the
    // vertices.
    const std::size_t before = weights.influences.size();
    if (readable) keepSkinInfluences(values, boneOf, 4, &weights.influences);
    weights.counts.push_back(static_cast<int>(weights.influences.size() - before));
  };
  // Three influences kept, the fourth is no bone.
  const double three[] = {0.5, 0.25, 0.25, 0.9};
  addVertex(three, true);
  // 0.00001 is kept, 0.0000099 dropped.
  const double edge[] = {0.00001, 0.0000099, 0.9999901, 0};
  addVertex(edge, true);
  // A vertex whose weights could not be read, and one without any weight, still have a record.
  addVertex(three, false);
  const double none[] = {0, 0, 0, 0};
  addVertex(none, true);

  // The vertex count and each record's influence count carry the added 0.1, but the bone numbers
  // inside a record are plain floats. The second vertex reads 2.1, then bone 4 with 0.00001 and
  // bone 2 with 0.9999901.
  EXPECT_EQ(weightBinary(weights),
            (std::vector<float>{4.1f, 3.1f, 4.0f, 0.5f, 0.0f, 0.25f, 2.0f, 0.25f, 2.1f, 4.0f, 0.00001f, 2.0f,
                                0.9999901f, 0.1f, 0.1f}));
  // Each vertex has its own line, empty when it has no influences, and one more line end closes
  // the list. Here two empty vertices and the closing give the last three line ends.
  EXPECT_EQ(weightText(weights),
            "Weight List:\n4 0.500000 0 0.250000 2 0.250000 \n4 0.000010 2 0.999990 \n\n\n\n");
  // An unskinned mesh: V records 0.1.
  EXPECT_EQ(weightBinary(unskinnedWeights(3)), (std::vector<float>{3.1f, 0.1f, 0.1f, 0.1f}));
  EXPECT_EQ(weightText(unskinnedWeights(2)), "Weight List:\n\n\n\n");
}

// The first three functions take a root that already ends in a slash, whereas the scene file path
// adds its own. The frame number comes in as text, already padded.
TEST(ArnoldAssetFiles, PathsNameTheTypeAndGeometry) {
  EXPECT_EQ(arnoldAgentMainPath("/o/a/ProcPrimAssets/", 3), "/o/a/ProcPrimAssets/HrdAgentType3/HrdAgentMain");
  EXPECT_EQ(arnoldGeometryPath("r/", 0, 2), "r/HrdAgentType0/HrdGeoFiles/HrdGeo2");
  EXPECT_EQ(arnoldWeightPath("r/", 12, 0), "r/HrdAgentType12/HrdGeoFiles/HrdWeight0");
  EXPECT_EQ(arnoldSceneFilePath("/o/a", "0007"), "/o/a/assStandin/assStandinRaw.0007.ass");
}

TEST(ArnoldPoseStrings, TwelveValuesABoneCutAfterTheFifthDecimal) {
  std::vector<double> values(25, 0.0);
  // Rounding would give 0.12346, so this value tells cutting from rounding.
  values[0] = 0.1234567;
  values[11] = -1.2345;
  // A large value must come out in full digits, not with an exponent.
  values[12] = 1e6;
  const std::vector<std::string> texts = formatPoseStrings(values);
  ASSERT_EQ(texts.size(), 2u);  // the 25th value makes no text
  EXPECT_EQ(texts[0], "0.12345 " + repeated("0.00000 ", 10) + "-1.23450 ");
  EXPECT_EQ(texts[1], "1000000.00000 " + repeated("0.00000 ", 11));

  std::string pose;
  // A star stands for a bone without a pose text. Bone 0 is flagged off, bone 1 gets its text, and
  // bone 2 is flagged on but has no text in the list, so it also becomes a star.
  appendGeometryPose(texts, {false, true, true}, 3, &pose);
  EXPECT_EQ(pose, "* " + texts[1] + "* ");
}

TEST(ArnoldSceneText, ABlockHasItsThirtyThreeLines) {
  ArnoldSceneSettings settings;
  settings.outputRoot = "/out/shot";
  settings.procFolder = "/procs";
  ArnoldBlock block;
  block.agentType = 3;
  block.geometryIndex = 1;
  block.geometryName = "bodyShape";
  block.poseText = "* 1.00000 ";
  block.minCorner[0] = -1.2345;
  block.maxCorner[1] = 2.0;
  block.shaderName = "skinSG";
  const std::string expected =
      "\nprocedural\n{\n name bodyShape2\n\n min -1.234 0.000 0.000\n max 0.000 2.000 0.000\n\n"
      " dso \"/procs/HrdArnoldDSO.so\"\n\n"
      " declare G_assetsPath constant STRING\n declare G_middlePath constant STRING\n"
      " declare G_ppID constant INT\n declare G_agentID constant INT\n declare G_geoID constant INT\n"
      " declare G_poly0_subd1 constant INT\n declare G_motionBlur constant INT\n"
      " declare G_motionShutter constant FLOAT\n declare G_poseData constant STRING\n\n"
      " G_assetsPath \"/out/shot/ProcPrimAssets/\"\n G_middlePath \"/out/shot/ProcPrimAssets/\"\n"
      " G_ppID 2\n G_agentID 3\n G_geoID 1\n G_poly0_subd1 0\n G_motionBlur 0\n G_motionShutter 1.000\n"
      " G_poseData \"* 1.00000 \"\n\n shader skinSG\n\n}\n";
  std::string out;
  // The index 2 passed here goes into both the name suffix and G_ppID, while G_agentID takes the
  // agent type. The corners, motion blur and shutter left unset above show their defaults.
  appendArnoldBlock(settings, block, 2, &out);
  EXPECT_EQ(out, expected);
  int lines = 0;
  for (char c : out) lines += c == '\n';
  EXPECT_EQ(lines, 33);

  settings.motionBlur = true;
  settings.shutter = 0.5f;
  const std::string text = arnoldSceneText(settings, {block}, {"# shaders", "lambert {}"});
  EXPECT_NE(text.find(" G_motionBlur 1\n G_motionShutter 0.500\n"), std::string::npos);
  // The shader lines follow the last block directly, each with a line end added.
  EXPECT_EQ(text.substr(text.size() - 23), "}\n# shaders\nlambert {}\n");
  // Without blocks the text is the shader lines alone, with no heading.
  EXPECT_EQ(arnoldSceneText(settings, {}, {"only"}), "only\n");
}

// Each axis is widened by itself. The samples are mixed so that neither box holds the other: the
// lower y and the upper x come from the second sample, the other four bounds from the first.
TEST(ArnoldSceneText, BoundsWidenToBothSamples) {
  ArnoldBlock block;
  const double min0[3] = {-1, 0, 0}, max0[3] = {1, 2, 1};
  std::copy(min0, min0 + 3, block.minCorner);
  std::copy(max0, max0 + 3, block.maxCorner);
  const double min1[3] = {0, -1, 0.5}, max1[3] = {3, 1, 0.75};
  widenArnoldBounds(&block, min1, max1);
  EXPECT_EQ(std::vector<double>(block.minCorner, block.minCorner + 3), (std::vector<double>{-1, -1, 0}));
  EXPECT_EQ(std::vector<double>(block.maxCorner, block.maxCorner + 3), (std::vector<double>{3, 2, 1}));
}

}  // namespace
