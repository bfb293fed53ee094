// Numbered texture sequences: HrdParseRandTexCmd records them into the texture-info node from
// file textures and shader holders' paths, and pickRandomTexture gives each agent its variant.

#include "core/Random.h"
#include "render/RandomTextureCmd.h"
#include "render/Shading.h"

#include "RenderFixture.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

using namespace rendertest;
namespace fs = std::filesystem;

// One entry of the texture-info node as a plain value, so that a whole recording can be compared
// with a literal list. The prefix keeps the folder and the separator: skin_3.tif with files up to
// skin_5.tif becomes ".../skin_", ".tif", 3, 5.
struct Recorded {
  std::string fullName, pre, ext;
  int start, end;
  bool operator==(const Recorded& o) const {
    return fullName == o.fullName && pre == o.pre && ext == o.ext && start == o.start && end == o.end;
  }
};
// GoogleTest finds this operator through the namespace of Recorded and uses it to print both lists
// when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Recorded& r) {
  return out << r.fullName << " " << r.pre << " " << r.ext << " " << r.start << ".." << r.end;
}

// Gives each test a folder of its own. Sequences are found by looking at the disk, so a numbered
// file left by another test could lengthen a range.
class RandomTextures : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    folder_ = throngtest::freshTempPath("", "textures");
    // Cleared before it is created, because a run that was aborted before TearDown may have left
    // files under the same path.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    RenderTest::TearDown();
  }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // next command looks for it.
  void touch(const std::string& name) const { std::ofstream(path(name)) << "image"; }
  // A lambert "<material>" whose `input` reads the file `name` through the file node "<node>".
  void textured(const std::string& material, const std::string& input, const std::string& node,
                const std::string& name) {
    // The material is created on first use only. Two calls with the same material therefore feed
    // two inputs of one lambert, such as its color and its transparency.
    if (named(material).isNull())
      mel("shadingNode -asShader lambert -n " + material + ";");
    mel("shadingNode -asTexture file -n " + node + "; setAttr -type \"string\" " + node + ".fileTextureName \"" +
        path(name) + "\"; connectAttr " + node + ".outColor " + material + "." + input + ";");
  }
  // Returns the first node of the type that the iterator meets, or a null object if there is none.
  // With several such nodes, a test has to address the one it means by name.
  static MObject textureInfo() {
    for (MItDependencyNodes it; !it.isDone(); it.next())
      if (MFnDependencyNode(it.thisNode()).typeName() == "HrdTexInfo") return it.thisNode();
    return MObject();
  }
  // The entries of the texture-info node up to its end marker (at most 20), and the marker's index.
  static std::vector<Recorded> recorded(int* endIndex = nullptr) {
    std::vector<Recorded> out;
    MFnDependencyNode info(textureInfo());
    // The bound ends the loop when no end marker was written. The caller's endIndex then keeps its
    // old value, which is why the tests preset it to -1.
    for (unsigned int i = 0; i < 20; ++i) {
      const std::string full = info.findPlug("orgFullName", false).elementByLogicalIndex(i).asString().asChar();
      if (full == "_NULL_") {
        if (endIndex) *endIndex = static_cast<int>(i);
        break;
      }
      // The columns are separate array attributes that belong together by logical index; the two
      // numbers are shorts in the node.
      out.push_back({full, info.findPlug("orgNamePre", false).elementByLogicalIndex(i).asString().asChar(),
                     info.findPlug("orgExt", false).elementByLogicalIndex(i).asString().asChar(),
                     info.findPlug("startID", false).elementByLogicalIndex(i).asShort(),
                     info.findPlug("endID", false).elementByLogicalIndex(i).asShort()});
    }
    return out;
  }
  // The texture path is passed in and out: pickRandomTexture replaces the string in place, and the
  // result is what it holds afterwards.
  std::string pick(const std::string& name, std::uint16_t seed, int* counter, bool byAgent = false) const {
    MString p = path(name).c_str();
    throng::pickRandomTexture(&p, seed, counter, byAgent);
    return p.asChar();
  }

  std::string folder_;
};

TEST_F(RandomTextures, ASequenceIsRecordedFromTheFileThatFeedsAColour) {
  for (const char* f : {"skin_3.tif", "skin_4.tif", "skin_5.tif"}) touch(f);
  textured("mat", "color", "skinTex", "skin_3.tif");
  mel("HrdParseRandTexCmd;");
  int end = -1;
  // The range starts at the number in the file node's own path, 3, and ends at the last file found
  // by counting up, 5.
  EXPECT_EQ(recorded(&end), (std::vector<Recorded>{{path("skin_3.tif"), path("skin_"), ".tif", 3, 5}}));
  EXPECT_EQ(end, 1);
  MFnDependencyNode info(textureInfo());
  EXPECT_FALSE(info.findPlug("isRenderAgent", false).asBool());
  EXPECT_EQ(info.findPlug("agentID", false).asInt(), 0);
  // Counted upward only.
  mel("setAttr -type \"string\" skinTex.fileTextureName \"" + path("skin_4.tif") + "\"; HrdParseRandTexCmd;");
  // skin_3.tif is still on disk, yet the range starts at 4. The single entry also shows that a new
  // run overwrites index 0 instead of appending.
  EXPECT_EQ(recorded(), (std::vector<Recorded>{{path("skin_4.tif"), path("skin_"), ".tif", 4, 5}}));
}

TEST_F(RandomTextures, WhatIsNoSequenceIsNotWritten) {
  touch("solo_3.tif");    // a single file
  touch("pad_007.tif");   // zero-padded: pad_7.tif does not exist
  touch("plain.tif");     // no number
  for (const char* f : {"twice_1.tif", "twice_2.tif"}) touch(f);
  textured("mat", "color", "soloTex", "solo_3.tif");
  textured("mat", "transparency", "padTex", "pad_007.tif");
  textured("other", "color", "plainTex", "plain.tif");
  textured("third", "color", "twiceA", "twice_1.tif");
  textured("fourth", "color", "twiceB", "twice_1.tif");  // the same file again: kept once
  // A file that feeds nothing of a colour, displacement or transparency is not scanned.
  for (const char* f : {"glow_1.tif", "glow_2.tif"}) touch(f);
  // The two glow files would make a valid sequence 1..2, so it is the ambientColor input alone
  // that keeps them out.
  mel("shadingNode -asTexture file -n glowTex; setAttr -type \"string\" glowTex.fileTextureName \"" + path("glow_1.tif") +
      "\"; connectAttr glowTex.outColor other.ambientColor;");
  mel("HrdParseRandTexCmd;");
  int end = -1;
  EXPECT_EQ(recorded(&end), (std::vector<Recorded>{{path("twice_1.tif"), path("twice_"), ".tif", 1, 2}}));
  EXPECT_EQ(end, 1);
}

TEST_F(RandomTextures, ASecondRunLeavesNoStaleEntry) {
  for (const char* f : {"a_1.tif", "a_2.tif", "b_1.tif", "b_2.tif", "c_1.tif", "c_2.tif"}) touch(f);
  textured("m1", "color", "aTex", "a_1.tif");
  textured("m2", "color", "bTex", "b_1.tif");
  textured("m3", "color", "cTex", "c_1.tif");
  mel("HrdParseRandTexCmd;");
  int end = -1;
  EXPECT_EQ(recorded(&end).size(), 3u);
  EXPECT_EQ(end, 3);
  // Without a_, the entry of b_ moves to index 0 and that of c_ to index 1, so the end marker
  // lands on index 2, where c_ was stored before.
  mel("delete aTex; HrdParseRandTexCmd;");
  EXPECT_EQ(recorded(&end), (std::vector<Recorded>{{path("b_1.tif"), path("b_"), ".tif", 1, 2},
                                                   {path("c_1.tif"), path("c_"), ".tif", 1, 2}}));
  EXPECT_EQ(end, 2);
  MFnDependencyNode info(textureInfo());
  // recorded() stops at the marker and cannot see what lies under it, so the prefix at index 2 is
  // read directly: the old "c_" must be gone.
  EXPECT_EQ(info.findPlug("orgNamePre", false).elementByLogicalIndex(2).asString(), MString());
  // With several texture-info nodes the command writes into the last one.
  mel("createNode HrdTexInfo -n later; HrdParseRandTexCmd;");
  EXPECT_EQ(MFnDependencyNode(named("later")).findPlug("orgFullName", false).elementByLogicalIndex(2).asString(),
            MString("_NULL_"));
}

TEST_F(RandomTextures, ShaderHoldersPathsAreScannedButNotPointClouds) {
  for (const char* f : {"hair_1.tif", "hair_2.tif", "cloud_1.ptc", "cloud_2.ptc"}) touch(f);
  // The same hair path sits in a dynamic attribute and in fileName but is expected once. The cloud
  // files are numbered like a sequence too, so their extension is what excludes them.
  mel("createNode HrdRMShader -n holder;"
      "addAttr -ln rman_map -dt \"string\" holder; setAttr -type \"string\" holder.rman_map \"" + path("hair_1.tif") + "\";"
      "addAttr -ln rman_cloud -dt \"string\" holder; setAttr -type \"string\" holder.rman_cloud \"" + path("cloud_1.ptc") + "\";"
      "setAttr -type \"string\" holder.fileName \"" + path("hair_1.tif") + "\";");
  mel("HrdParseRandTexCmd;");
  EXPECT_EQ(recorded(), (std::vector<Recorded>{{path("hair_1.tif"), path("hair_"), ".tif", 1, 2}}));
  struct Case {
    const char* text;
    bool scanned;
  };
  // A bare file name, or one with just a leading backslash, does not count as a path, while a
  // relative path with a folder does.
  const Case cases[] = {
      {"C:\\textures\\skin_1.tif", true}, {"/textures/skin_1.tif", true}, {"tex/skin_1.tif", true},
      {"/textures/cloud_1.ptc", false},   {"\\skin_1.tif", false},        {"skin_1.tif", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(throng::looksLikeTexturePath(c.text), c.scanned) << c.text;
}

TEST_F(RandomTextures, EachAgentKeepsOneVariantOfTheSequence) {
  for (const char* f : {"coat_1.tif", "coat_2.tif", "coat_3.tif", "coat_4.tif"}) touch(f);
  textured("mat", "color", "coatTex", "coat_1.tif");
  mel("HrdParseRandTexCmd;");
  std::set<std::string> seen;
  for (std::uint16_t seed = 0; seed < 200; ++seed) {
    // The counter enters the draw, so it starts at 0 for both picks; a match on the first entry
    // raises it to 1.
    int counter = 0;
    const std::string first = pick("coat_1.tif", seed, &counter);
    EXPECT_EQ(counter, 1);
    // The same agent gets the same variant in every frame.
    int again = 0;
    EXPECT_EQ(pick("coat_1.tif", seed, &again), first);
    seen.insert(first);
  }
  // Comparing the whole set shows that both ends of 1..4 are reached and that nothing outside is
  // drawn, such as coat_0 or coat_5. The names end in .tex although the files on disk are .tif.
  EXPECT_EQ(seen, (std::set<std::string>{path("coat_1.tex"), path("coat_2.tex"), path("coat_3.tex"),
                                         path("coat_4.tex")}));
}

TEST_F(RandomTextures, OneMaterialsTexturesShareTheFirstMatchsDraw) {
  // Sequence 0 feeds the transparency, 1 another material, 2 the colour.
  for (int i = 1; i <= 9; ++i) touch("veil_" + std::to_string(i) + ".tif");
  for (int i = 1; i <= 2; ++i) touch("other_" + std::to_string(i) + ".tif");
  for (int i = 1; i <= 6; ++i) touch("dye_" + std::to_string(i) + ".tif");
  textured("mat", "transparency", "veilTex", "veil_1.tif");
  textured("spare", "color", "otherTex", "other_1.tif");
  textured("mat", "color", "dyeTex", "dye_1.tif");
  mel("HrdParseRandTexCmd;");
  ASSERT_EQ(recorded().size(), 3u);
  // Repeats the draw to get the expected name. The upper bound is end + 1 because the result is
  // truncated: for dye_ the bounds are 1 and 7, and a draw of 6.4 gives dye_6.tex. With 6 as the
  // bound, the last variant would hardly ever come up.
  auto expected = [&](const char* pre, int start, int end, std::uint16_t seed, float s) {
    float lo = static_cast<float>(start), hi = static_cast<float>(end + 1);
    int v = static_cast<int>(throng::seededRandomInRange(seed, s, &lo, &hi));
    return path(pre) + std::to_string(v) + ".tex";
  };
  mel("polyPlane -n obj; sets -r true -nss true -em -n objSG; connectAttr mat.outColor objSG.surfaceShader;"
      "sets -e -fe objSG obj;");
  // 3 * 0.77 + 17.7563 = 20.0663, where 3 is one more than the index of the colour's sequence. The
  // transparency is expected to use the same value although its own sequence has index 0.
  const float byCounter = static_cast<float>(3 * 0.77 + 17.7563);
  for (std::uint16_t seed : {1, 77, 4242}) {
    const std::vector<rihost::RibRequest> calls =
        recordCalls([&] { throng::emitHostMaterialSurface(named("mat"), seed, 0); });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].param("mapname")->value.strings.at(0), expected("dye_", 1, 6, seed, byCounter));
    EXPECT_EQ(calls[0].param("traname")->value.strings.at(0), expected("veil_", 1, 9, seed, byCounter));
  }
  // By agent: one draw for every material.
  mel("addAttr -ln texRandByAgent -at bool mat; setAttr mat.texRandByAgent 1;");
  const std::vector<rihost::RibRequest> calls = recordCalls([&] { throng::emitHostMaterialSurface(named("mat"), 9, 0); });
  // With texRandByAgent set, the counter's share drops out and 17.7563 alone goes into the draw,
  // so the position of the sequence no longer matters.
  EXPECT_EQ(calls.at(0).param("mapname")->value.strings.at(0), expected("dye_", 1, 6, 9, 17.7563f));
}

TEST_F(RandomTextures, TexturesOutsideAnySequenceAreRenamedOrLeftAlone) {
  touch("lone.tif");
  int counter = 0;
  // No texture-info node: the ".tex" name.
  EXPECT_EQ(pick("lone.tif", 3, &counter), path("lone.tex"));
  // A missing file stays as it was.
  EXPECT_EQ(pick("missing_1.tif", 3, &counter), path("missing_1.tif"));
  // A node that records nothing, or no match.
  mel("HrdParseRandTexCmd;");
  EXPECT_EQ(pick("lone.tif", 3, &counter), path("lone.tex"));
  for (const char* f : {"coat_1.tif", "coat_2.tif"}) touch(f);
  textured("mat", "color", "coatTex", "coat_1.tif");
  mel("HrdParseRandTexCmd;");
  // Now the node does hold an entry, for coat_, but lone.tif does not match it and gets the plain
  // .tex name as before.
  EXPECT_EQ(pick("lone.tif", 3, &counter), path("lone.tex"));
  // One counter went through all the picks above; it is still 0 because none of them matched a
  // recorded sequence.
  EXPECT_EQ(counter, 0);
}

}  // namespace
