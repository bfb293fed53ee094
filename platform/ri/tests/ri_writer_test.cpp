// The ASCII RIB writer: every call once against a golden file, the layout the procedurals read,
// number and string texts, and gzip output.
#include "RiTestSupport.h"

#include <rihost/RibWriter.h>

#include <zlib.h>

#include <charconv>
#include <cstdlib>
#include <random>

using namespace ritest;

namespace {

RtString str(const char* s) { return const_cast<char*>(s); }

// Every call of the interface once, in an order a renderer accepts; the V forms stand beside the
// list forms where a caller may use either.
void emitEveryCall() {
  RtString shaderPath = str("/shaders:@");
  RiOption(str("searchpath"), str("shader"), &shaderPath, RI_NULL);
  RiDeclare(str("Km"), str("float"));
  RiFormat(640, 480, 1.0f);
  RiOrientation(str("rh"));
  RiPixelSamples(3, 3);
  RiPixelFilter(RiGaussianFilter, 2, 2);
  RtString midpoint = str("midpoint");
  RtInt zero = 0;
  RiHider(str("hidden"), str("depthfilter"), &midpoint, str("jitter"), &zero, RI_NULL);
  RiDisplay(str("beauty.0007.tif"), str("tiff"), str("rgba"), RI_NULL);
  RtToken displayTokens[] = {str("string compression")};
  RtString lzw = str("lzw");
  RtPointer displayValues[] = {&lzw};
  RiDisplayV(str("+normals.0007.tif"), str("tiff"), str("N"), 1, displayTokens, displayValues);
  RtFloat fov = 37.8493f;
  RiProjection(str("perspective"), str("fov"), &fov, RI_NULL);
  RiClipping(0.1f, 10000.0f);
  RiShutter(0.0f, 0.5f);
  RiFrameBegin(7);
  RtMatrix camera0 = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0.25f, -1.5f, 40, 1}};
  RtMatrix camera1 = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0.3f, -1.5f, 41, 1}};
  RiMotionBegin(2, 0.0, 0.5);
  RiTransform(camera0);
  RiTransform(camera1);
  RiMotionEnd();
  RiWorldBegin();
  RiAttribute(str("procedural"), str("reentrant"), &zero, RI_NULL);
  RtString opaque = str("opaque");
  RiAttribute(str("visibility"), str("transmission"), &opaque, RI_NULL);
  RiDeclare(str("decay"), str("float"));
  RtFloat intensity = 1.5f, coneAngle = 0.349066f, decay = 2, agentIndex = 3;
  RtColor lightColor = {1, 0.9f, 0.8f};
  RtPoint from = {0, 10, 0}, to = {0, 0, 0};
  RiLightSource(str("spotlight"), str("intensity"), &intensity, str("lightcolor"), lightColor, str("from"), from,
                str("to"), to, str("coneangle"), &coneAngle, str("decay"), &decay, RI_NULL);
  RtToken ambientTokens[] = {str("intensity")};
  RtPointer ambientValues[] = {&intensity};
  RiLightSourceV(str("ambientlight"), 1, ambientTokens, ambientValues);
  RiAttributeBegin();
  RiAttribute(str("identifier"), str("name"), &opaque, RI_NULL);
  RiAttribute(str("user"), str("uniform float Agent__Index"), &agentIndex, RI_NULL);
  RtToken userTokens[] = {str("uniform string tint")};
  RtString red = str("red \"dark\"");
  RtPointer userValues[] = {&red};
  RiAttributeV(str("user"), 1, userTokens, userValues);
  RiTransformBegin();
  RiIdentity();
  RtMatrix place = {{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.5f, 0}, {1e-5f, 123456.79f, -0.1f, 1}};
  RiConcatTransform(place);
  RiTransformEnd();
  RiShadingInterpolation(str("smooth"));
  RiSides(2);
  RiMatte(1);
  RtFloat ks = 0.5f;
  RtColor specular = {1, 1, 1};
  RiSurface(str("plastic"), str("Ks"), &ks, str("specularcolor"), specular, RI_NULL);
  RtToken surfaceTokens[] = {str("Kd")};
  RtPointer surfaceValues[] = {&ks};
  RiSurfaceV(str("matte"), 1, surfaceTokens, surfaceValues);
  RtFloat km = 0.25f;
  RiDisplacement(str("HrdBumpy"), str("Km"), &km, RI_NULL);
  RtToken dispTokens[] = {str("Km")};
  RtPointer dispValues[] = {&km};
  RiDisplacementV(str("HrdBumpy"), 1, dispTokens, dispValues);
  RiMotionBeginV(2, std::vector<RtFloat>{0.0f, 0.5f}.data());
  RtInt triangleCount[] = {3};
  RtInt triangle[] = {2, 1, 0};
  RtFloat p0[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  RtFloat p1[] = {0, 0, 1, 1, 0, 1, 0, 1, 1};
  RiPointsPolygons(1, triangleCount, triangle, str("P"), p0, RI_NULL);
  RtToken ppTokens[] = {str("P")};
  RtPointer ppValues[] = {p1};
  RiPointsPolygonsV(1, triangleCount, triangle, 1, ppTokens, ppValues);
  RiMotionEnd();
  RtInt loops[] = {1, 1};
  RtInt quadCounts[] = {4, 3};
  RtInt quads[] = {3, 2, 1, 0, 4, 2, 3};
  RtFloat points[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5f, 2, 0};
  RtFloat normals[21];
  for (int i = 0; i < 7; ++i) normals[3 * i] = 0, normals[3 * i + 1] = 0, normals[3 * i + 2] = 1;
  RtFloat st[] = {0, 1, 1, 1, 1, 0, 0, 0, 0.5f, 0.75f, 1, 0, 0, 0};
  RiPointsGeneralPolygons(2, loops, quadCounts, quads, str("vertex point P"), points, str("facevarying normal N"),
                          normals, str("facevarying float[2] st"), st, RI_NULL);
  RtToken pgpTokens[] = {str("P")};
  RtPointer pgpValues[] = {points};
  RiPointsGeneralPolygonsV(2, loops, quadCounts, quads, 1, pgpTokens, pgpValues);
  RtToken tag[] = {str("interpolateboundary")};
  RtInt tagCounts[] = {1, 0};
  RtInt boundary[] = {1};
  RiSubdivisionMesh(str("catmull-clark"), 2, quadCounts, quads, 1, tag, tagCounts, boundary, nullptr,
                    str("vertex point P"), points, str("facevarying float[2] st"), st, RI_NULL);
  RtToken subdTokens[] = {str("P")};
  RtPointer subdValues[] = {points};
  RiSubdivisionMeshV(str("catmull-clark"), 2, quadCounts, quads, 0, nullptr, nullptr, nullptr, nullptr, 1, subdTokens,
                     subdValues);
  RtToken hierTags[] = {str("creasemethod"), str("facevaryingpropagatecorners"), str("interpolateboundary")};
  RtInt hierCounts[] = {0, 0, 1, 1, 0, 0, 1, 0, 0};
  RtInt hierInts[] = {1, 1};
  RtToken hierStrings[] = {str("chaikin")};
  RiHierarchicalSubdivisionMesh(str("catmull-clark"), 2, quadCounts, quads, 3, hierTags, hierCounts, hierInts, nullptr,
                                hierStrings, str("vertex point P"), points, str("facevarying float[2] st"), st, RI_NULL);
  RiHierarchicalSubdivisionMeshV(str("catmull-clark"), 2, quadCounts, quads, 0, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, 1, subdTokens, subdValues);
  RtInt trimLoops[] = {1};
  RtInt trimOrder[] = {2};
  RtFloat trimKnots[] = {0, 0, 1, 2, 3, 3};
  RtFloat trimMin[] = {0}, trimMax[] = {3};
  RtInt trimCount[] = {4};
  RtFloat u[] = {0.1f, 0.9f, 0.9f, 0.1f}, v[] = {0.1f, 0.1f, 0.9f, 0.1f}, w[] = {1, 1, 1, 1};
  RiTrimCurve(1, trimLoops, trimOrder, trimKnots, trimMin, trimMax, trimCount, u, v, w);
  RtFloat knots[] = {0, 0, 1, 1};
  RtFloat pw[] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1};
  RiNuPatch(2, 2, knots, 0, 1, 2, 2, knots, 0, 1, str("Pw"), pw, RI_NULL);
  RtToken patchTokens[] = {str("Pw")};
  RtPointer patchValues[] = {pw};
  RiNuPatchV(2, 2, knots, 0, 1, 2, 2, knots, 0, 1, 1, patchTokens, patchValues);
  RtBound bound = {-1, 1, 0, 2, -1, 1};
  RiProcedural(stringBlock("/opt/throng/bin/HrdRunProgram", "ThrongSession: /out/ProcPrimAssets/ 3 0 0 0.000 0.500 * "),
               bound, RiProcRunProgram, FreeCounter::freeBlock);
  RiProcedural(stringBlock("/opt/throng/bin/HrdRManDSO", "ThrongSession: /out/ProcPrimAssets/ 3 1 0 0.000 0.500 * "),
               bound, RiProcDynamicLoad, FreeCounter::freeBlock);
  RtString archive[] = {str("agents.rib")};
  RiProcedural(archive, bound, RiProcDelayedReadArchive, nullptr);
  RiArchiveRecord(RI_COMMENT, str("agent %d of %s"), 3, "crowd");
  RiArchiveRecord(RI_STRUCTURE, str("Scene throng"));
  RiAttributeEnd();
  RiWorldEnd();
  RiFrameEnd();
}

TEST(RibWriter, EveryCallIsWrittenAsTheGoldenFile) {
  const std::string path = tempPath("every.rib");
  rihost::ErrorCapture errors;
  FreeCounter::reset();
  RiBegin(const_cast<char*>(path.c_str()));
  emitEveryCall();
  RiEnd();
  EXPECT_TRUE(errors.errors().empty()) << errors.errors().front().message;
  EXPECT_EQ(FreeCounter::calls(), 2);
  EXPECT_EQ(readFile(path), readFile(sourcePath("golden/every_call.rib")));
}

TEST(RibWriter, RecordedCallsMatchWhatTheWriterWrites) {
  // Recording and writing see the same requests: the written file reads back as the recording.
  const std::string path = tempPath("every.rib");
  rihost::RiRecorder recorder;
  FreeCounter::reset();
  ASSERT_TRUE(rihost::beginRecording(recorder));
  emitEveryCall();
  EXPECT_EQ(FreeCounter::calls(), 0);
  RiEnd();
  EXPECT_EQ(FreeCounter::calls(), 2);
  std::vector<rihost::RibRequest> recorded;
  for (const rihost::RibRequest& r : recorder.calls())
    if (r.name != "ArchiveRecord") recorded.push_back(r);
  std::vector<rihost::RibRequest> read = parseRib(readFile(sourcePath("golden/every_call.rib")));
  ASSERT_EQ(read.size(), recorded.size());
  for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], recorded[i]) << "request " << i << " " << read[i].name;
}

// One geometry request and where the procedurals find its arrays.
struct LayoutCase {
  const char* name;
  void (*emit)();
  const char* kind;
  std::size_t blocks;
  std::size_t countBlock;
  std::size_t pointBlock;
  const char* tagLine;  // the block that holds the tag arrays, or null
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

RtInt kCounts[] = {4, 3};
RtInt kIndices[] = {3, 2, 1, 0, 4, 2, 3};
RtFloat kPoints[] = {0.1f, 0, 0, 1, 0, 0, 1, 1, 1e-7f, 0, 1, 0, 0.5f, 2, -3.25f};
RtFloat kSt[] = {0, 1, 1, 1, 1, 0, 0, 0, 0.5f, 0.75f, 1, 0, 0, 0};

void emitPolygons() {
  RtInt loops[] = {1, 1};
  RtFloat normals[21] = {};
  RiPointsGeneralPolygons(2, loops, kCounts, kIndices, const_cast<char*>("vertex point P"), kPoints,
                          const_cast<char*>("facevarying normal N"), normals,
                          const_cast<char*>("facevarying float[2] st"), kSt, RI_NULL);
}

void emitSubdivision() {
  RtToken tags[] = {const_cast<char*>("interpolateboundary")};
  RtInt counts[] = {1, 0};
  RtInt ints[] = {0};
  RiSubdivisionMesh(const_cast<char*>("catmull-clark"), 2, kCounts, kIndices, 1, tags, counts, ints, nullptr,
                    const_cast<char*>("vertex point P"), kPoints, const_cast<char*>("facevarying float[2] st"), kSt,
                    RI_NULL);
}

void emitHierarchical() {
  RtToken tags[] = {const_cast<char*>("creasemethod"), const_cast<char*>("facevaryingpropagatecorners"),
                    const_cast<char*>("interpolateboundary")};
  RtInt counts[] = {0, 0, 1, 1, 0, 0, 1, 0, 0};
  RtInt ints[] = {1, 1};
  RtToken strings[] = {const_cast<char*>("chaikin")};
  RiHierarchicalSubdivisionMesh(const_cast<char*>("catmull-clark"), 2, kCounts, kIndices, 3, tags, counts, ints,
                                nullptr, strings, const_cast<char*>("vertex point P"), kPoints,
                                const_cast<char*>("facevarying float[2] st"), kSt, RI_NULL);
}

class RibLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(RibLayout, TheProceduralsLineReaderFindsEveryArray) {
  const LayoutCase& c = GetParam();
  const std::string path = tempPath("geo.rib");
  RiBegin(const_cast<char*>(path.c_str()));
  c.emit();
  RiEnd();
  std::vector<std::string> text = lines(readFile(path));
  GeometryBlocks found = findGeometryBlocks(text);
  EXPECT_EQ(found.kind, c.kind);
  ASSERT_EQ(found.blocks.size(), c.blocks);
  // Each array of the request is a block of its own line (the tag arrays share one).
  for (const std::vector<std::string>& block : found.blocks) EXPECT_EQ(block.size(), 1u) << block.front();
  std::vector<double> counts = blockNumbers(found.blocks[c.countBlock].front());
  std::vector<double> indices = blockNumbers(found.blocks[c.countBlock + 1].front());
  EXPECT_EQ(counts, (std::vector<double>{4, 3}));
  EXPECT_EQ(indices, (std::vector<double>{3, 2, 1, 0, 4, 2, 3}));
  const std::string& pLine = found.blocks[c.pointBlock].front();
  EXPECT_EQ(pLine.rfind("\"vertex point P\" [ ", 0), 0u) << pLine;
  std::vector<double> p = blockNumbers(pLine);
  ASSERT_EQ(p.size(), 15u);
  for (std::size_t i = 0; i < p.size(); ++i) EXPECT_EQ(static_cast<float>(p[i]), kPoints[i]) << i;
  const std::string& stLine = found.blocks.back().front();
  EXPECT_EQ(stLine.rfind("\"facevarying float[2] st\" [ ", 0), 0u) << stLine;
  if (c.tagLine) {
    EXPECT_EQ(found.blocks[2].front(), c.tagLine);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RibLayout,
    testing::Values(LayoutCase{"PointsGeneralPolygons", emitPolygons, "polygons", 6, 1, 3, nullptr},
                    LayoutCase{"SubdivisionMesh", emitSubdivision, "subdivision", 5, 0, 3,
                               "[ \"interpolateboundary\" ] [ 1 0 ] [ 0 ] [ ]"},
                    LayoutCase{"HierarchicalSubdivisionMesh", emitHierarchical, "subdivision", 5, 0, 3,
                               "[ \"creasemethod\" \"facevaryingpropagatecorners\" \"interpolateboundary\" ] "
                               "[ 0 0 1 1 0 0 1 0 0 ] [ 1 1 ] [ ] [ \"chaikin\" ]"}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(RibWriter, FloatsAreTheShortestTextThatReadsBack) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {{0.1f, "0.1"},         {1.0f, "1"},           {-0.5f, "-0.5"},
                        {1e-5f, "1e-05"},      {123456.79f, "123456.79"}, {0.3f, "0.3"},
                        {16777216.0f, "16777216"}, {3.4028235e38f, "3.4028235e+38"}, {0.0f, "0"}};
  for (const Case& c : cases) EXPECT_EQ(rihost::floatText(c.value), c.text);
  // Whole numbers take a short way; it gives what the general shortest form gives.
  for (int i = -120000; i <= 120000; i += 7) {
    char text[32];
    const float value = static_cast<float>(i) * (i % 2 ? 1.0f : 10.0f);
    EXPECT_EQ(rihost::floatText(value), std::string(text, std::to_chars(text, text + 32, value).ptr)) << value;
  }
  EXPECT_EQ(rihost::floatText(-0.0f), "-0");
  std::mt19937 random(11);
  std::uniform_int_distribution<std::uint32_t> bits(0, 0x7f7fffffu);
  for (int i = 0; i < 20000; ++i) {
    std::uint32_t b = bits(random);
    float value;
    std::memcpy(&value, &b, sizeof value);
    std::string text = rihost::floatText(value);
    // Read back the way the procedurals read numbers: atof, narrowed to 32 bits.
    EXPECT_EQ(static_cast<float>(std::atof(text.c_str())), value) << text;
  }
}

TEST(RibWriter, StringsAreQuotedWithEscapes) {
  EXPECT_EQ(rihost::quotedText("plain"), "\"plain\"");
  EXPECT_EQ(rihost::quotedText("say \"hi\"\\now\n\ttab\x01"), "\"say \\\"hi\\\"\\\\now\\n\\ttab\\001\"");
}

TEST(RibWriter, GzipUnpacksToThePlainFilesBytes) {
  const std::string plain = tempPath("plain.rib");
  const std::string packed = tempPath("packed.rib.gz");
  const std::string after = tempPath("after.rib");
  RiBegin(const_cast<char*>(plain.c_str()));
  emitEveryCall();
  RiEnd();
  RtString gzip = const_cast<char*>("gzip");
  RiOption(const_cast<char*>("rib"), const_cast<char*>("compression"), &gzip, RI_NULL);
  RiBegin(const_cast<char*>(packed.c_str()));
  emitEveryCall();
  RiEnd();
  // The option served the one context that followed it.
  RiBegin(const_cast<char*>(after.c_str()));
  RiWorldBegin();
  RiWorldEnd();
  RiEnd();

  const std::string packedBytes = readFile(packed);
  ASSERT_GE(packedBytes.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(packedBytes[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(packedBytes[1]), 0x8b);
  EXPECT_LT(packedBytes.size(), readFile(plain).size());
  std::string unpacked;
  ASSERT_TRUE(rihost::readRibFileBytes(packed, &unpacked));
  EXPECT_EQ(unpacked, readFile(plain));
  EXPECT_EQ(readFile(after), "##RenderMan RIB\nversion 3.04\nWorldBegin\nWorldEnd\n");
}

}  // namespace
