// The RIB reader: forms other writers use, and problems reported with their place while the rest
// of the stream is still read.
#include "RiTestSupport.h"

#include <rihost/RibWriter.h>

#include <zlib.h>

using namespace ritest;

namespace {

TEST(RibReader, ReadsTheFormsWritersUse) {
  const std::string text =
      "##RenderMan RIB\r\n"
      "version 3.04\r\n"
      "# a comment [ with \"brackets\" ]\n"
      "Declare \"count\" \"uniform integer\"\n"
      "Projection \"perspective\" \"fov\" 40\n"
      "Surface \"paint\" \"texturename\" \"a\\\"b\\\\c\\101\\\n"
      "d\" \"count\" [ 2 ] \"specularcolor\" [-.5 2e2 1]\n"
      "PointsPolygons [3] [0 1 2] \"P\" [0 0 0 1 0 0 0 1 0]\n"
      "Attribute \"visibility\" \"transmission\" \"opaque\" \"int trace\" 1\n";
  std::vector<rihost::RibRequest> requests = parseRib(text);
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].name, "Declare");
  EXPECT_EQ(requests[1].param("fov")->value, rihost::RibValue::floatArray({40}));
  EXPECT_EQ(requests[2].param("texturename")->value.strings, std::vector<std::string>{"a\"b\\cAd"});
  EXPECT_EQ(requests[2].param("count")->value, rihost::RibValue::intArray({2}));
  EXPECT_EQ(requests[2].param("specularcolor")->value, rihost::RibValue::floatArray({-0.5f, 200, 1}));
  EXPECT_EQ(requests[3].args[0], rihost::RibValue::intArray({3}));
  EXPECT_EQ(requests[3].where.line, 8);
  EXPECT_EQ(requests[4].param("transmission")->value.strings, std::vector<std::string>{"opaque"});
  EXPECT_EQ(requests[4].param("trace")->value, rihost::RibValue::intArray({1}));
}

TEST(RibReader, ProblemsAreReportedWithTheirPlaceAndSkipped) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"Bogus [ 1 \"a\" ]\n", "f.rib:1:11: an array holds both numbers and strings"},
      {"ArchiveRecord \"comment\" \"x\"\n", "f.rib:1:1: unknown request ArchiveRecord"},
      {"Color 1 0\n", "f.rib:2:1: expected a number, found the word WorldBegin"},
      {"Sphere [ 1 -1 1 ]\n", "f.rib:1:1: Sphere: the array holds 3 values where 4 are needed"},
      {"Format 640 \"480\" 1\n", "f.rib:1:12: expected an integer, found a string"},
      {"Format 640.5 480 1\n", "f.rib:1:8: expected an integer, found the number 640.5"},
      {"PointsPolygons [ 3 ] [ 0 1 ]\n", "f.rib:1:1: PointsPolygons: vertices holds 2 values where 3 are needed"},
      {"PointsPolygons [ 3 ] [ 0 1 2 ] \"P\" [ 0 0 0 ]\n",
       "f.rib:1:32: PointsPolygons: parameter \"P\" holds 3 values where 9 are needed"},
      {"Sides 2 3\n", "f.rib:1:9: Sides: unexpected the number 3"},
      {"Surface \"matte\" \"Kd\" [ 1 \n", "f.rib:2:1: the array is not closed before the word WorldBegin"},
      {"Surface \"unterminated\n", "f.rib:1:9: expected a string, found a string that is not closed on its line"},
      {"\x80\x81 Sides 1\n", "f.rib:1:1: expected a request, found an unreadable byte"},
      {"Declare \"x\" \"wobbly\"\n", "f.rib:1:1: Declare: \"wobbly\" is no declaration"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rihost::RiRecorder recorder;
    rihost::RibReader reader(recorder);
    // A good request after the bad one is still read.
    EXPECT_FALSE(reader.parse(std::string(c.text) + "WorldBegin\n", "f.rib"));
    EXPECT_EQ(reader.errors().empty() ? std::string() : reader.errors().front(), c.error);
    EXPECT_EQ(recorder.calls().empty() ? std::string() : recorder.calls().back().name, "WorldBegin");
  }
}

// The standard requests in the layouts that other tools write, and requests of no standard read
// in the generic form, come back unchanged through the writer.
TEST(RibReader, ReadsEveryStandardRequestAndWritesItBackUnchanged) {
  struct Fixture {
    const char* file;
    std::vector<std::string> names;
  };
  const Fixture fixtures[] = {
      {"exporter_style.rib",
       {"Option", "Display", "Format", "PixelSamples", "PixelFilter", "ShadingRate", "Exposure", "Projection",
        "Clipping", "Shutter", "FrameBegin", "Scale", "Rotate", "Translate", "WorldBegin", "LightSource",
        "LightSource", "AttributeBegin", "Attribute", "Color", "Opacity", "Surface", "Polygon", "AttributeEnd",
        "AttributeBegin", "Attribute", "MotionBegin", "ConcatTransform", "ConcatTransform", "MotionEnd", "Sides",
        "ReverseOrientation", "Surface", "PointsPolygons", "AttributeEnd", "TransformBegin", "Translate", "Rotate",
        "Patch", "PatchMesh", "TransformEnd", "ObjectBegin", "SubdivisionMesh", "ObjectEnd", "AttributeBegin",
        "Illuminate", "ObjectInstance", "AttributeEnd", "WorldEnd", "FrameEnd"}},
      {"scripted_style.rib",
       {"Declare", "Declare", "Format", "ScreenWindow", "Projection", "WorldBegin", "Attribute", "TransformBegin",
        "Translate", "Sphere", "Sphere", "Cone", "Cylinder", "Disk", "Torus", "Hyperboloid", "Paraboloid",
        "TransformEnd", "Basis", "Curves", "Curves", "Points", "GeneralPolygon", "PointsGeneralPolygons", "Bxdf",
        "Pattern", "MyStudioHint", "Color", "Opacity", "Skew", "WorldEnd"}},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.file);
    std::vector<rihost::RibRequest> read = parseRib(readFile(sourcePath(std::string("fixtures/") + f.file)));
    rihost::RiRecorder names;
    for (const rihost::RibRequest& r : read) names.request(r);
    EXPECT_EQ(names.names(), f.names);

    std::string written;
    {
      rihost::RibWriter writer(rihost::stringSink(written));
      for (const rihost::RibRequest& r : read) writer.request(r);
    }
    EXPECT_EQ(parseRib(written, "written.rib"), read) << written;
  }

  // What the requests hold: the forms chosen, a continued line, spread parameters, generic parts.
  std::vector<rihost::RibRequest> exporter = parseRib(readFile(sourcePath("fixtures/exporter_style.rib")));
  EXPECT_EQ(exporter[15].args, (std::vector<rihost::RibValue>{rihost::RibValue::text("distantlight"), rihost::RibValue::integer(1)}));
  EXPECT_EQ(exporter[19].args, (std::vector<rihost::RibValue>{rihost::RibValue::floatArray({0.4f, 0.5f, 0.3f})}));
  EXPECT_EQ(exporter[20].args.size(), 3u);
  EXPECT_EQ(exporter[32].param("specularcolor")->value, rihost::RibValue::floatArray({1, 1, 1}));
  EXPECT_EQ(exporter[33].param("st")->value.floats.size(), 16u);
  EXPECT_EQ(exporter[42].args.size(), 7u) << "the subdivision mesh's tags";
  std::vector<rihost::RibRequest> scripted = parseRib(readFile(sourcePath("fixtures/scripted_style.rib")));
  EXPECT_EQ(scripted[10].args, (std::vector<rihost::RibValue>{rihost::RibValue::floatArray({0.5f, -0.5f, 0.5f, 180})}));
  EXPECT_EQ(scripted[18].args[0], rihost::RibValue::text("catmull-rom"));
  EXPECT_EQ(scripted[24].args, (std::vector<rihost::RibValue>{rihost::RibValue::text("PxrDiffuse"), rihost::RibValue::text("floor")}));
  const rihost::RibRequest& hint = scripted[26];
  EXPECT_TRUE(hint.args.empty());
  EXPECT_EQ(hint.param("lod")->value, rihost::RibValue::floatArray({2}));
  EXPECT_EQ(hint.param("tag")->value, rihost::RibValue::stringArray({"crowd"}));
}

// The longest tail of (token, value) pairs is the parameter list; values before it are arguments.
TEST(RibReader, GenericRequestsKeepLeadingValuesAsArguments) {
  std::vector<rihost::RibRequest> r =
      parseRib("Studio 1 \"a\" [ 2 3 ] \"k\" \"v\"\nTag \"x\" \"int k\" [ 1 ]\nOther\n");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].args, std::vector<rihost::RibValue>{rihost::RibValue::real(1)});
  ASSERT_EQ(r[0].params.size(), 2u);
  EXPECT_EQ(r[0].params[0], (rihost::RibParam{"a", rihost::RibValue::floatArray({2, 3})}));
  EXPECT_EQ(r[0].params[1], (rihost::RibParam{"k", rihost::RibValue::stringArray({"v"})}));
  EXPECT_EQ(r[1].args, std::vector<rihost::RibValue>{rihost::RibValue::text("x")});
  EXPECT_EQ(r[1].params, (std::vector<rihost::RibParam>{{"int k", rihost::RibValue::intArray({1})}}));
  EXPECT_TRUE(r[2].args.empty() && r[2].params.empty());
}

TEST(RibReader, UnbalancedBlocksAreErrorsNamingTheirLine) {
  struct Case {
    const char* text;
    std::vector<std::string> errors;
    std::vector<std::string> names;  // what reaches the target
  };
  const Case cases[] = {
      {"WorldBegin\nMotionBegin [0 1]\nTranslate 1 0 0\nTranslate 2 0 0\n",
       {"f.rib:1:1: WorldBegin without its WorldEnd", "f.rib:2:1: MotionBegin without its MotionEnd"},
       {"WorldBegin", "MotionBegin", "Translate", "Translate"}},
      {"MotionBegin [0 1]\nTranslate 1 0 0\nTranslate 2 0 0\nTranslate 3 0 0\nMotionEnd\n",
       {"f.rib:1:1: the motion block of 2 times holds 3 requests"},
       {"MotionBegin", "Translate", "Translate", "Translate", "MotionEnd"}},
      {"MotionBegin [0 0.5 1]\nTranslate 1 0 0\nMotionEnd\n",
       {"f.rib:1:1: the motion block of 3 times holds 1 request"},
       {"MotionBegin", "Translate", "MotionEnd"}},
      {"MotionBegin [0 1]\nTranslate 1 0 0\nRotate 1 0 0 1\nMotionEnd\n",
       {"f.rib:1:1: the motion block holds both Translate and Rotate"},
       {"MotionBegin", "Translate", "Rotate", "MotionEnd"}},
      {"AttributeBegin\n  MotionBegin [0 1]\n  Translate 1 0 0\nAttributeEnd\n",
       {"f.rib:2:3: MotionBegin without its MotionEnd"},
       {"AttributeBegin", "MotionBegin", "Translate", "AttributeEnd"}},
      {"WorldBegin\nAttributeEnd\nWorldEnd\n",
       {"f.rib:2:1: AttributeEnd without its AttributeBegin; it is left out"},
       {"WorldBegin", "WorldEnd"}},
      {"WorldBegin\nAttributeBegin\nWorldEnd\nMotionEnd\n",
       {"f.rib:2:1: AttributeBegin without its AttributeEnd",
        "f.rib:4:1: MotionEnd without its MotionBegin; it is left out"},
       {"WorldBegin", "AttributeBegin", "WorldEnd"}},
      {"WorldBegin\nFrameBegin 1\nFrameEnd\nWorldEnd\n",
       {"f.rib:2:1: FrameBegin inside the WorldBegin block of f.rib:1:1"},
       {"WorldBegin", "FrameBegin", "FrameEnd", "WorldEnd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rihost::RiRecorder recorder;
    rihost::RibReader reader(recorder);
    EXPECT_FALSE(reader.parse(c.text, "f.rib"));
    EXPECT_EQ(reader.errors(), c.errors);
    EXPECT_EQ(recorder.names(), c.names);
  }
}

TEST(RibReader, ABackslashAtALineEndContinuesTheLine) {
  std::vector<rihost::RibRequest> r = parseRib("Surface \"plastic\" \\\n  \"Ks\" [0.5] \\  \r\n \"Kd\" 1\nSides 2\n");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].param("Kd")->value, rihost::RibValue::floatArray({1}));
  EXPECT_EQ(r[1].where.line, 4);
}

TEST(RibReader, ReadsGzipFilesAsPlainOnes) {
  const std::string path = tempPath("packed.rib.gz");
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  const std::string text = "WorldBegin\nSides 1\nWorldEnd\n";
  gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
  gzclose(file);
  rihost::RiRecorder recorder;
  rihost::RibReader reader(recorder);
  EXPECT_TRUE(reader.parseFile(path));
  EXPECT_EQ(recorder.names(), (std::vector<std::string>{"WorldBegin", "Sides", "WorldEnd"}));
  EXPECT_FALSE(reader.parseFile(tempPath("missing.rib")));
}

}  // namespace
