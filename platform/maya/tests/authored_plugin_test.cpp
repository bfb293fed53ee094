// Plug-ins written as the host's plug-in authors write them (tests/plugins/authorKit, several
// source files, C++ entry points; exportProbe, entry points marked PLUGIN_EXPORT in a build that
// hides its symbols) load into the host unchanged and behave as they would in the host.

#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <mayahost/SceneFile.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <HostLookups.h>

#include "MelTestSupport.h"
#include "ViewTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

Lines printed() {
  return mhost::loggedTexts(mhost::MessageKind::Print);
}

bool contains(const Lines& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// Loads authorKit for each test and unloads it after.
class AuthoredPlugin : public hosttest::MelFixture {
 protected:
  void SetUp() override {
    MelFixture::SetUp();
    ASSERT_TRUE(mhost::setEmulatedApiVersion(201400)) << "a plug-in is still loaded";
    ASSERT_TRUE(mhost::loadPlugin(hosttest::testPlugin("authorKit"), &plugin_)) << mhost::scriptEditorText();
  }
  void TearDown() override {
    mhost::Scene::current().newScene();
    MGlobal::clearSelectionList();
    if (mhost::findPlugin("authorKit")) mhost::unloadPlugin("authorKit", true);
  }

  mhost::PluginRecord* plugin_ = nullptr;
};

TEST_F(AuthoredPlugin, LoadsWithTheHeadersVersionTextAndItsCppEntryPoints) {
  EXPECT_EQ(plugin_->apiVersionText, "201400");
  EXPECT_EQ(plugin_->vendor, "Autodesk") << "PLUGIN_COMPANY";
  EXPECT_EQ(plugin_->version, "1.0");
  EXPECT_EQ(plugin_->nodeTypes, Lines({"labelNode", "markerLocator", "tagNode"}));
  EXPECT_EQ(plugin_->commands, Lines({"walkScene"}));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Error), Lines());
  EXPECT_TRUE(contains(printed(), "authorKit menu added\n")) << "the registerUI creation procedure ran";

  mhost::clearLog();
  ASSERT_TRUE(mhost::unloadPlugin("authorKit"));
  EXPECT_EQ(printed(), Lines({"authorKit menu removed\n"})) << "the deletion procedure runs before the unload";
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Warning), Lines()) << "it deregistered everything itself";
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Error), Lines());

  // C++ entry points marked PLUGIN_EXPORT stay visible in a build that hides everything else.
  mhost::PluginRecord* exported = nullptr;
  ASSERT_TRUE(mhost::loadPlugin(hosttest::testPlugin("exportProbe2014"), &exported)) << mhost::scriptEditorText();
  EXPECT_EQ(exported->apiVersionText, "201400");
  EXPECT_EQ(text("exportProbeHello"), "hello");
  EXPECT_TRUE(mhost::unloadPlugin("exportProbe2014"));
}

TEST_F(AuthoredPlugin, ItsTypeIdWrittenAsAPlainNumberIsTheRegisteredOne) {
  // TagNode.cpp holds "MTypeId TagNode::id = 0x70001;".
  MFnDependencyNode made;
  MObject byId = made.create(MTypeId(0x70001));
  ASSERT_FALSE(byId.isNull());
  EXPECT_EQ(made.typeName(), MString("tagNode"));
  mel("createNode tagNode -n tag;");
  MFnDependencyNode byName(throngtest::named("tag"));
  EXPECT_EQ(byName.typeId().id(), 0x70001u);
}

TEST_F(AuthoredPlugin, ItsNodeComputesFromStringAndUnitAttributesAndDrivesATransform) {
  mel("createNode labelNode -n lab; createNode transform -n driver; createNode transform -n follower;");
  // Defaults given with the unit classes read back in the UI units.
  EXPECT_EQ(text("getAttr lab.label"), "item");
  EXPECT_DOUBLE_EQ(number("getAttr lab.spin"), 30.0);
  EXPECT_DOUBLE_EQ(number("getAttr lab.reach"), 200.0);
  EXPECT_DOUBLE_EQ(number("getAttr lab.delay"), 12.0);
  EXPECT_EQ(numbers("getAttr lab.tint"), std::vector<double>({1.0, 0.5, 0.25}));

  mel("setAttr -type \"string\" lab.label \"crowd\"; setAttr lab.count 4;");
  EXPECT_EQ(text("getAttr lab.text"), "crowd:4");

  // driver.translateX feeds the node's input; its turn output drives follower.rotateY.
  mel("connectAttr driver.translateX lab.input; connectAttr lab.turn follower.rotateY;"
      "setAttr driver.translateX 5;");
  EXPECT_DOUBLE_EQ(number("getAttr lab.output"), 10.0);
  EXPECT_DOUBLE_EQ(number("getAttr follower.rotateY"), 35.0);
  mel("setAttr lab.spin 90;");
  EXPECT_DOUBLE_EQ(number("getAttr follower.rotateY"), 95.0);
  EXPECT_EQ(strings("listConnections lab"), Lines({"driver", "follower"}));
}

TEST_F(AuthoredPlugin, ItsCommandTakesFlagsAndReportsWithItsStringResources) {
  mel("group -em -n crowd; createNode markerLocator -n markShape -p crowd; group -em -n empty;");
  EXPECT_EQ(strings("walkScene -type transform"), Lines({"persp", "top", "front", "side", "crowd", "empty"}));
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Info), Lines({"walkScene: 6 nodes."}));
  EXPECT_EQ(strings("walkScene -t markerLocator -long"), Lines({"|crowd|markShape"}));
  const Lines attributes = strings("walkScene -attributes markShape");
  ASSERT_GE(attributes.size(), 2u);
  EXPECT_EQ(Lines(attributes.end() - 4, attributes.end()),
            Lines({"markerColor", "markerColorR", "markerColorG", "markerColorB"}));
  EXPECT_EQ(failing("walkScene -a nothing"), "walkScene: no node matches nothing.");
  EXPECT_EQ(failing("walkScene -x"), "line 1: Invalid flag: -x");
}

TEST_F(AuthoredPlugin, ItsSceneCallbacksHearNewSaveAndOpen) {
  char folder[] = "/tmp/authored_plugin_testXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/watched.ma";
  mhost::clearLog();
  mel("file -new -f; createNode labelNode -n lab; setAttr -type \"string\" lab.note \"kept\";"
      "file -rename \"" + file + "\"; file -save; file -f -o \"" + file + "\";");
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Info),
            Lines({"sceneWatch: after new", "sceneWatch: before save", "sceneWatch: after open"}));

  // The note its postConstructor adds comes back with its value and is not added twice.
  const std::string saved = [&] {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  EXPECT_EQ(saved.find("addAttr"), std::string::npos) << saved;
  EXPECT_NE(saved.find("setAttr \"lab.note\" -type \"string\" \"kept\";"), std::string::npos) << saved;
  EXPECT_EQ(text("getAttr lab.note"), "kept");
  EXPECT_EQ(mhost::sceneFileName(), file) << "it opened without errors";
  std::remove(file.c_str());
  std::remove(folder);
}

// The locator draws with the host's colour table and answers its bounds.
class AuthoredLocator : public viewtest::ViewportTest {
 protected:
  void SetUp() override {
    ViewportTest::SetUp();
    hosttest::freshScene();
    ASSERT_TRUE(mhost::setEmulatedApiVersion(201400)) << "a plug-in is still loaded";
    ASSERT_TRUE(mhost::loadPlugin(hosttest::testPlugin("authorKit"))) << mhost::scriptEditorText();
  }
  void TearDown() override {
    mhost::Scene::current().newScene();
    MGlobal::clearSelectionList();
    mhost::unloadPlugin("authorKit", true);
    ViewportTest::TearDown();
  }
};

TEST_F(AuthoredLocator, DrawsInTheTableColoursOfItsStatusAndKnowsItsBounds) {
  requireGl();
  ASSERT_TRUE(mhost::runMelText("createNode markerLocator -n markShape; setAttr markShape.size 5;", false, nullptr));
  MSelectionList list;
  list.add("markShape");
  MDagPath shape;
  ASSERT_TRUE(list.getDagPath(0, shape));
  const MBoundingBox box = MFnDagNode(shape).boundingBox();
  EXPECT_EQ(box.min(), MPoint(-5, 0, -5));
  EXPECT_EQ(box.max(), MPoint(5, 10, 5));

  // From the top camera, 10 pixels a centimetre: the cross's x arm runs along row 150.
  MSelectionList top;
  top.add("top");
  MDagPath topPath;
  top.getDagPath(0, topPath);
  hosttest::plug(topPath.node(), "filmFit").setValue(1);
  ASSERT_TRUE(view().setCamera(topPath));
  ASSERT_TRUE(mhost::setViewSize(300, 300));
  struct Case {
    bool selected;
    viewtest::Rgb colour;
  } cases[] = {
      {false, {255, 0, 0}},      // its own markerColor
      {true, {100, 220, 255}},   // the lead: colour 18 of the active table, (0.392, 0.863, 1)
  };
  for (const Case& c : cases) {
    if (c.selected) {
      MGlobal::selectByName("markShape", MGlobal::kReplaceList);
    } else {
      MGlobal::clearSelectionList();  // createNode selected it
    }
    mhost::Picture picture;
    std::string error;
    ASSERT_TRUE(mhost::grabView(&picture, &error)) << error;
    EXPECT_EQ(viewtest::pixel(picture, 180, 150), c.colour) << c.selected;
    EXPECT_EQ(viewtest::pixel(picture, 180, 160), viewtest::kBackground) << c.selected;
  }
  EXPECT_EQ(M3dView::displayStatus(shape), M3dView::kLead);
}

}  // namespace
