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
  EXPECT_STREQ(AiNodeGetStr(node, "shader"), "");
  // A type this renderer does not know makes no node.
  EXPECT_EQ(aihost::makeNode(blocks[1], "frame.ass", &errors), nullptr);
  EXPECT_TRUE(errors.empty());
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
