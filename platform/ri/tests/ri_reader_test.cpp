// The RIB reader: forms other writers use, and problems reported with their place while the rest
// of the stream is still read.
#include "RiTestSupport.h"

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
      {"Bogus 1 2\n", "f.rib:1:1: unknown request Bogus"},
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
