// Materials beside lambert (blinn, phong, displacementShader), the default shading of a new scene
// (initialShadingGroup and lambert1, which new primitives join), reassignment with
// sets -forceElement, materials back from a scene file, and MFileObject's resolution against the
// project folder.

#include <maya/MFileObject.h>
#include <maya/MFnDagNode.h>
#include <maya/MObjectArray.h>
#include <maya/MPlugArray.h>
#include <mayahost/Host.h>
#include <mayahost/SceneFile.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>

#include "MelTestSupport.h"

namespace {

using hosttest::node;

using Names = std::vector<std::string>;

// Builds small scenes with MEL and reads them back through function sets and getAttr, to check
// which shading group a shape belongs to and which plug feeds another. shadingGroupsOf and
// sourceOf turn memberships and connections into plain names that the tests compare. Two tests
// also write the scene as text, start a fresh scene and run the text again, so the text has to be
// taken before the scene is cleared. The file object tests at the end need only a temporary
// project folder.
Names shadingGroupsOf(const char* shape, bool renderableOnly) {
  MObjectArray sets, components;
  MFnDagNode(node(shape)).getConnectedSetsAndMembers(0, sets, components, renderableOnly);
  Names out;
  for (unsigned int i = 0; i < sets.length(); ++i) out.push_back(MFnDependencyNode(sets[i]).name().asChar());
  return out;
}

class MaterialsTest : public hosttest::MelFixture {
 protected:
  // Asks for the plugs feeding this one (true) and not for those it feeds (false). The answer is
  // an empty string unless there is exactly one source, so comparing it with a plug name also
  // fails for an unconnected plug.
  static std::string sourceOf(const char* plugName) {
    MPlugArray sources;
    plug(plugName).connectedTo(sources, true, false);
    return sources.length() == 1 ? std::string(sources[0].name().asChar()) : std::string();
  }
};

TEST_F(MaterialsTest, ANewSceneHasItsDefaultShadingAndFilesLeaveItOut) {
  EXPECT_TRUE(node("initialShadingGroup").hasFn(MFn::kShadingEngine));
  EXPECT_TRUE(node("lambert1").hasFn(MFn::kLambert));
  EXPECT_EQ(sourceOf("initialShadingGroup.surfaceShader"), "lambert1.outColor");
  const std::string text = mhost::sceneText();
  EXPECT_EQ(text.find("initialShadingGroup"), std::string::npos) << text;
  EXPECT_EQ(text.find("lambert1"), std::string::npos) << text;
  // Opening a file makes them again, once.
  hosttest::freshScene();
  ASSERT_TRUE(mhost::runMelText(text, "empty.ma"));
  // Exactly one name is expected: a copy made by the file beside the host's own would add a second
  // entry.
  EXPECT_EQ(strings("ls -type shadingEngine"), Names{"initialShadingGroup"});
  EXPECT_EQ(strings("ls -type lambert"), Names{"lambert1"});
}

TEST_F(MaterialsTest, NewPrimitivesJoinTheDefaultShadingGroupAndForceElementMovesThem) {
  mel("polyCube -n box; polyPlane -n ground; polySphere -n ball; createNode mesh -n bare;");
  for (const char* shape : {"boxShape", "groundShape", "ballShape"}) {
    EXPECT_EQ(shadingGroupsOf(shape, true), Names{"initialShadingGroup"}) << shape;
    // Asking for all sets, not just renderable ones, gives the same answer, so the new shapes are
    // in no other set.
    EXPECT_EQ(shadingGroupsOf(shape, false), Names{"initialShadingGroup"}) << shape;
  }
  // createNode makes a mesh without assigning it, so joining the default group is a step of the
  // primitive commands and not of the mesh type.
  EXPECT_EQ(shadingGroupsOf("bare", true), Names{});
  // -em makes the group empty instead of filling it from the selection, and -nss leaves its
  // surfaceShader input free for the connection that follows. The assignment names the transform
  // box, while the checks look at boxShape below it.
  mel("shadingNode -asShader blinn -n shiny; sets -r true -nss true -em -n shinySG;"
      "connectAttr shiny.outColor shinySG.surfaceShader; sets -e -forceElement shinySG box;");
  EXPECT_EQ(shadingGroupsOf("boxShape", true), Names{"shinySG"});
  // ground was not named in the command, so it must not move along with box.
  EXPECT_EQ(shadingGroupsOf("groundShape", true), Names{"initialShadingGroup"});
  // Without -forceElement a shaded shape stays where it is.
  EXPECT_NE(
      failing("sets -e -addElement shinySG ground;").find("already in the shading group initialShadingGroup"),
      std::string::npos);
  mel("sets -e -forceElement initialShadingGroup box;");
  EXPECT_EQ(shadingGroupsOf("boxShape", true), Names{"initialShadingGroup"});
}

TEST_F(MaterialsTest, BlinnPhongAndDisplacementHaveTheHostsAttributes) {
  mel("shadingNode -asShader blinn -n shiny; shadingNode -asShader phong -n glossy;"
      "shadingNode -asShader displacementShader -n bumps;");
  EXPECT_TRUE(node("shiny").hasFn(MFn::kBlinn));
  // blinn also answers to the lambert function set, because it derives from lambert in Maya's type
  // tree. phong sits beside blinn rather than under it, hence the kBlinn check that must fail
  // below.
  EXPECT_TRUE(node("shiny").hasFn(MFn::kLambert));
  EXPECT_TRUE(node("glossy").hasFn(MFn::kPhong));
  EXPECT_FALSE(node("glossy").hasFn(MFn::kBlinn));
  EXPECT_TRUE(node("bumps").hasFn(MFn::kDisplacementShader));
  struct Default {
    const char* plug;
    double value;
  };
  // Values such as 0.8 and 0.3 have no exact binary form, so the loop allows a difference of 1e-6.
  // It prints the plug's name on failure, to tell the rows apart.
  const Default defaults[] = {
      {"shiny.diffuse", 0.8},
      {"shiny.colorR", 0.5},
      {"shiny.eccentricity", 0.3},
      {"shiny.specularRollOff", 0.7},
      {"shiny.specularColorG", 0.5},
      {"shiny.reflectivity", 0.5},
      {"glossy.cosinePower", 20},
      {"glossy.specularColorB", 0.5},
      {"glossy.transparencyR", 0},
      {"bumps.displacement", 0},
      {"bumps.scale", 1},
  };
  for (const Default& d : defaults)
    EXPECT_NEAR(number(std::string("getAttr ") + d.plug), d.value, 1e-6) << d.plug;
  // A texture drives the displacement, which the shading group reads.
  mel("sets -r true -em -n bumpySG; shadingNode -asTexture file -n map;"
      "connectAttr map.outAlpha bumps.displacement; connectAttr bumps.displacement "
      "bumpySG.displacementShader;"
      "connectAttr glossy.outColor bumpySG.surfaceShader;");
  // The chain runs from map.outAlpha through bumps.displacement to the group. bumps.displacement
  // is fed and read at the same time, so it appears here as a source and in the next check as a
  // destination.
  EXPECT_EQ(sourceOf("bumpySG.displacementShader"), "bumps.displacement");
  EXPECT_EQ(sourceOf("bumps.displacement"), "map.outAlpha");
}

TEST_F(MaterialsTest, MaterialsAndAssignmentsComeBackFromASceneFile) {
  // The material values differ from the defaults checked in the test above: eccentricity 0.6
  // against 0.3, cosinePower 45 against 20, scale 2 against 1. A value missing from the file would
  // therefore come back wrong. crate is left unassigned, to follow a default membership through
  // the file as well.
  mel("polyCube -n box; polyCube -n crate;"
      "shadingNode -asShader blinn -n shiny; setAttr shiny.eccentricity 0.6; setAttr shiny.color 1 0 0;"
      "shadingNode -asShader phong -n glossy; setAttr glossy.cosinePower 45;"
      "shadingNode -asShader displacementShader -n bumps; setAttr bumps.scale 2;"
      "sets -r true -nss true -em -n shinySG; connectAttr shiny.outColor shinySG.surfaceShader;"
      "connectAttr bumps.displacement shinySG.displacementShader; sets -e -fe shinySG box;"
      "setAttr lambert1.diffuse 0.5;");
  const std::string text = mhost::sceneText();
  hosttest::freshScene();
  ASSERT_TRUE(mhost::runMelText(text, "materials.ma")) << mhost::scriptEditorText();
  EXPECT_EQ(shadingGroupsOf("boxShape", true), Names{"shinySG"});
  EXPECT_EQ(shadingGroupsOf("crateShape", true), Names{"initialShadingGroup"});
  EXPECT_NEAR(number("getAttr shiny.eccentricity"), 0.6, 1e-6);
  EXPECT_NEAR(number("getAttr shiny.colorG"), 0.0, 1e-6);
  EXPECT_NEAR(number("getAttr glossy.cosinePower"), 45, 1e-6);
  EXPECT_NEAR(number("getAttr bumps.scale"), 2, 1e-6);
  // The first test shows that an untouched lambert1 stays out of the text. Once changed, its new
  // value still has to be written, although the host makes the node itself.
  EXPECT_NEAR(number("getAttr lambert1.diffuse"), 0.5, 1e-6);
  EXPECT_EQ(sourceOf("shinySG.displacementShader"), "bumps.displacement");
  EXPECT_EQ(sourceOf("initialShadingGroup.surfaceShader"), "lambert1.outColor");
  // Writing the loaded scene again must give the same text to the character, so neither order nor
  // number format may depend on whether the scene was built by commands or read from a file.
  EXPECT_EQ(mhost::sceneText(), text);
}

// Gives each test a real project folder holding one texture. The host's project folder outlives a
// test, so the former one is kept in previous_ and put back afterwards.
class FileObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/throng-project-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    project_ = pattern;
    mkdir((project_ + "/tex").c_str(), 0755);
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the test looks for it.
    std::ofstream(project_ + "/tex/a.tif") << "texture";
    previous_ = mhost::projectFolder();
    // The folder is set with a slash at its end, yet the cases expect a single slash between
    // folder and name.
    mhost::setProjectFolder(project_ + "/");
  }
  void TearDown() override {
    mhost::setProjectFolder(previous_);
    // rmdir removes only empty folders, so the file goes first, then tex, then the project folder.
    std::remove((project_ + "/tex/a.tif").c_str());
    rmdir((project_ + "/tex").c_str());
    rmdir(project_.c_str());
  }
  std::string project_, previous_;
};

TEST_F(FileObjectTest, RelativeNamesResolveAgainstTheProjectFolder) {
  struct Case {
    std::string raw, fullName, path, name;
    bool exists;
  };
  const std::string p = "/tmp/elsewhere";
  // Relative names get the project folder in front, and nothing is searched for: a.tif resolves to
  // the project's root and does not exist, although tex/a.tif does. Absolute names, with a leading
  // slash or a drive letter, are not moved into the project.
  const Case cases[] = {
      {"tex/a.tif", project_ + "/tex/a.tif", project_ + "/tex", "a.tif", true},
      {"tex/b.tif", project_ + "/tex/b.tif", project_ + "/tex", "b.tif", false},
      {"a.tif", project_ + "/a.tif", project_, "a.tif", false},
      {project_ + "/tex/a.tif", project_ + "/tex/a.tif", project_ + "/tex", "a.tif", true},
      {p + "/b.tif", p + "/b.tif", p, "b.tif", false},
      {"C:/maps/a.tif", "C:/maps/a.tif", "C:/maps", "a.tif", false},
      {"C:\\maps\\a.tif", "C:\\maps/a.tif", "C:\\maps", "a.tif", false},
  };
  for (const Case& c : cases) {
    MFileObject f;
    ASSERT_TRUE(f.setRawFullName(mhost::toMString(c.raw)));
    // Only the backslash before the file name comes back as a slash: C:\maps\a.tif reads as
    // C:\maps/a.tif. A name without backslashes is returned as it was set.
    EXPECT_EQ(mhost::str(f.rawFullName()), c.raw.find('\\') == std::string::npos ? c.raw : "C:\\maps/a.tif");
    EXPECT_EQ(mhost::str(f.resolvedFullName()), c.fullName) << c.raw;
    EXPECT_EQ(mhost::str(f.resolvedPath()), c.path) << c.raw;
    EXPECT_EQ(mhost::str(f.resolvedName()), c.name) << c.raw;
    EXPECT_EQ(f.exists(), c.exists) << c.raw;
  }
  MFileObject unset;
  EXPECT_FALSE(unset.isSet());
  // An unset object resolves to an empty name, not to the project folder.
  EXPECT_EQ(unset.resolvedFullName(), MString());
  EXPECT_FALSE(unset.exists());
  EXPECT_TRUE(MFileObject::isAbsolutePath("/a/b"));
  EXPECT_TRUE(MFileObject::isAbsolutePath("D:\\a"));
  EXPECT_FALSE(MFileObject::isAbsolutePath("tex/a.tif"));
}

}  // namespace
