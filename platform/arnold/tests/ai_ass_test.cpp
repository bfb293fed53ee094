// The scene-file reader: the procedural blocks of the export, with their declared parameters, and
// problems reported by line.
#include <ai.h>
#include <aihost/Ass.h>
#include <aihost/Universe.h>

#include <gtest/gtest.h>

namespace {

// One block as the export lays it out, and a block of another type from the shader file after it.
const char* kScene =
    "\n"
    "procedural\n"
    "{\n"
    " name bodyShape0\n"
    "\n"
    " min -1.234 0.000 -1.000\n"
    " max 1.000 2.000 1.000\n"
    "\n"
    " dso \"/procs/HrdArnoldDSO.dll\"\n"
    "\n"
    " declare G_assetsPath constant STRING\n"
    " declare G_middlePath constant STRING\n"
    " declare G_ppID constant INT\n"
    " declare G_agentID constant INT\n"
    " declare G_geoID constant INT\n"
    " declare G_poly0_subd1 constant INT\n"
    " declare G_motionBlur constant INT\n"
    " declare G_motionShutter constant FLOAT\n"
    " declare G_poseData constant STRING\n"
    "\n"
    " G_assetsPath \"/out/export one/ProcPrimAssets/\"\n"
    " G_middlePath \"/out/export one/ProcPrimAssets/\"\n"
    " G_ppID 0\n"
    " G_agentID 3\n"
    " G_geoID 1\n"
    " G_poly0_subd1 0\n"
    " G_motionBlur 1\n"
    " G_motionShutter 0.500\n"
    " G_poseData \"1.00000 0.00000 * 0.12345 \"\n"
    "\n"
    " shader  \n"
    "\n"
    "}\n"
    "standard\n"
    "{\n"
    " name skin # a comment\n"
    " Kd 0.7\n"
    "}\n";

class AiAss : public testing::Test {
 protected:
  void SetUp() override { AiBegin(); }
  void TearDown() override { AiEnd(); }
};

TEST_F(AiAss, ReadsTheExportsProceduralBlocks) {
  std::vector<std::string> errors;
  std::vector<aihost::AssBlock> blocks = aihost::readAss(kScene, "frame.ass", &errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].type, "procedural");
  EXPECT_EQ(blocks[0].line, 2);
  EXPECT_EQ(blocks[1].type, "standard");

  AtNode* node = aihost::makeNode(blocks[0], "frame.ass", &errors);
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_STREQ(AiNodeGetName(node), "bodyShape0");
  EXPECT_EQ(AiNodeGetPnt(node, "min").x, -1.234f);
  EXPECT_EQ(AiNodeGetPnt(node, "max").y, 2.0f);
  EXPECT_STREQ(AiNodeGetStr(node, "dso"), "/procs/HrdArnoldDSO.dll");
  EXPECT_STREQ(AiNodeGetStr(node, "G_assetsPath"), "/out/export one/ProcPrimAssets/");
  EXPECT_EQ(AiNodeGetInt(node, "G_agentID"), 3);
  EXPECT_EQ(AiNodeGetInt(node, "G_geoID"), 1);
  EXPECT_EQ(AiNodeGetInt(node, "G_motionBlur"), 1);
  EXPECT_EQ(AiNodeGetFlt(node, "G_motionShutter"), 0.5f);
  EXPECT_STREQ(AiNodeGetStr(node, "G_poseData"), "1.00000 0.00000 * 0.12345 ");
  ASSERT_NE(AiNodeGetArray(node, "shader"), nullptr);
  EXPECT_EQ(AiNodeGetArray(node, "shader")->nelements, 0u) << "no shader named";
  // A type this renderer does not know makes no node.
  EXPECT_EQ(aihost::makeNode(blocks[1], "frame.ass", &errors), nullptr);
  EXPECT_TRUE(errors.empty());
}

// Values that span lines, as scene files from other tools write them: a matrix as four rows, a
// list of nodes one a line after its header, motion keys of matrices, names listed over lines.
TEST_F(AiAss, ReadsValuesThatSpanLines) {
  const char* text =
      "procedural\n"
      "{\n"
      " name walker0\n"
      " dso \"/procs/walker.so\"\n"
      " matrix\n"
      "  1 0 0 0\n"
      "  0 1 0 0\n"
      "  0 0 1 0\n"
      "  2.5 0 -4 1\n"
      " shader 3 1 NODE\n"
      "  skin\n"
      "  \"cloth one\"\n"
      "  hair\n"
      " min -1 0 -1\n"
      " max 1 2 1\n"
      "}\n"
      "procedural\n"
      "{\n"
      " name walker1\n"
      " matrix 1 2 MATRIX\n"
      "  1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"
      "  1 0 0 0 0 1 0 0 0 0 1 0 3 0 0 1\n"
      " shader \"skin\"\n"
      "   \"hair\"\n"
      " declare G_ppID constant INT\n"
      " G_ppID 7\n"
      "}\n";
  std::vector<std::string> errors;
  std::vector<aihost::AssBlock> blocks = aihost::readAss(text, "spans.ass", &errors);
  ASSERT_EQ(blocks.size(), 2u);
  std::vector<std::string> names;
  for (const aihost::AssLine& l : blocks[0].lines) names.push_back(l.name);
  EXPECT_EQ(names, (std::vector<std::string>{"name", "dso", "matrix", "shader", "min", "max"}));

  AtNode* first = aihost::makeNode(blocks[0], "spans.ass", &errors);
  AtNode* second = aihost::makeNode(blocks[1], "spans.ass", &errors);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(errors.empty()) << errors.front();

  const AtArray* matrix = AiNodeGetArray(first, "matrix");
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix->nelements, 1u);
  EXPECT_EQ(matrix->nkeys, 1u);
  AtMatrix m;
  AiArrayGetMtx(matrix, 0, m);
  EXPECT_EQ(m[0][0], 1.0f);
  EXPECT_EQ(m[3][0], 2.5f);
  EXPECT_EQ(m[3][2], -4.0f);
  EXPECT_EQ(m[3][3], 1.0f);
  const AtArray* shaders = AiNodeGetArray(first, "shader");
  ASSERT_NE(shaders, nullptr);
  ASSERT_EQ(shaders->nelements, 3u);
  EXPECT_STREQ(AiArrayGetStr(shaders, 0), "skin");
  EXPECT_STREQ(AiArrayGetStr(shaders, 1), "cloth one");
  EXPECT_STREQ(AiArrayGetStr(shaders, 2), "hair");
  EXPECT_EQ(AiNodeGetPnt(first, "min").z, -1.0f);
  EXPECT_EQ(AiNodeGetPnt(first, "max").y, 2.0f);

  const AtArray* keys = AiNodeGetArray(second, "matrix");
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->nelements, 1u);
  EXPECT_EQ(keys->nkeys, 2u);
  AiArrayGetMtx(keys, 1, m);
  EXPECT_EQ(m[3][0], 3.0f);
  EXPECT_EQ(AiNodeGetArray(second, "shader")->nelements, 2u);
  EXPECT_EQ(AiNodeGetInt(second, "G_ppID"), 7);
  EXPECT_NE(aihost::dumpNode(first).find(" matrix ARRAY MATRIX 1 elements 1 key\n  key 0: 1 0 0 0 0 1 0 0 0 0 1 0 2.5 0 -4 1\n"),
            std::string::npos)
      << aihost::dumpNode(first);
}

TEST_F(AiAss, ProblemsAreReportedByLineAndPassedOver) {
  const char* text =
      "procedural\n"
      "{\n"
      " declare G_ppID constant INT\n"
      " G_ppID seven\n"
      " G_unknown 1\n"
      " min 1 2\n"
      " dso \"unclosed\n"
      " name kept\n"
      "}\n"
      "} stray\n"
      "polymesh {\n"
      " name open\n";
  std::vector<std::string> errors;
  std::vector<aihost::AssBlock> blocks = aihost::readAss(text, "bad.ass", &errors);
  ASSERT_EQ(blocks.size(), 1u);
  AtNode* node = aihost::makeNode(blocks[0], "bad.ass", &errors);
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(AiNodeGetName(node), "kept");
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "bad.ass:7: a string is not closed on its line",
                        "bad.ass:10: expected a node block, found \"}\"",
                        "bad.ass:11: the polymesh block is not closed",
                        "bad.ass:4: procedural parameter \"G_ppID\": the value does not fit its type INT",
                        "bad.ass:5: procedural parameter \"G_unknown\": is not a parameter of this node",
                        "bad.ass:6: procedural parameter \"min\": the value does not fit its type POINT",
                    }));
}

}  // namespace
