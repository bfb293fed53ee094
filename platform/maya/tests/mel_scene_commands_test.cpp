// The host's commands on nodes, attributes, connections, the DAG and the selection, run as MEL.

#include "MelTestSupport.h"

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayahost/Dag.h>
#include <mayahost/DataTypes.h>
#include <mayahost/Mel.h>
#include <mayahost/Selection.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using MelCommands = hosttest::MelFixture;

TEST_F(MelCommands, CreateNodeNamesSelectsAndGivesShapesATransform) {
  EXPECT_EQ(text("createNode transform -n \"holder\""), "holder");
  EXPECT_EQ(strings("ls -sl"), std::vector<std::string>{"holder"});
  EXPECT_EQ(text("createNode locator -n \"probeShape\" -p holder"), "probeShape");
  EXPECT_EQ(strings("listRelatives -f holder"), std::vector<std::string>{"|holder|probeShape"});
  // A shape without a parent gets a transform of its own.
  EXPECT_EQ(text("createNode locator -n \"looseShape\" -ss"), "looseShape");
  EXPECT_EQ(strings("listRelatives -p looseShape"), std::vector<std::string>{"transform1"});
  EXPECT_EQ(strings("ls -sl"), std::vector<std::string>{"probeShape"});
  // Clash rule.
  EXPECT_EQ(text("createNode transform -n \"holder\""), "holder1");
  EXPECT_EQ(failing("createNode noSuchType;"), "line 1: Unknown object type: noSuchType");
  EXPECT_EQ(failing("createNode time -p holder;"), "line 1: Only DAG nodes can have a parent: time");
}

TEST_F(MelCommands, SetAttrAndGetAttrInTheHostsUnits) {
  mel("createNode transform -n t;\n"
      "setAttr t.translate 1 2 3;\n"
      "setAttr t.rx 90;\n"
      "setAttr \"t.visibility\" off;\n"
      "setAttr -type double3 t.s 2 2 2;");
  EXPECT_EQ(numbers("getAttr t.t"), (std::vector<double>{1, 2, 3}));
  EXPECT_NEAR(plug("t.rx").asDouble(), M_PI / 2, 1e-12);  // the API holds radians
  EXPECT_DOUBLE_EQ(number("getAttr t.rx"), 90.0);         // MEL shows degrees
  EXPECT_EQ(number("getAttr t.v"), 0.0);
  EXPECT_EQ(numbers("getAttr t.s"), (std::vector<double>{2, 2, 2}));
  EXPECT_EQ(text("getAttr -type t.rx"), "doubleAngle");
  EXPECT_EQ(failing("setAttr t.t 1 2;"), "line 1: Error while parsing arguments.");
  EXPECT_EQ(failing("setAttr t.tx abc;"), "line 1: Error while parsing arguments.");
  EXPECT_EQ(failing("setAttr t.nothing 1;"), "line 1: No object matches name: t.nothing");
}

TEST_F(MelCommands, DynamicAttributesOfEveryKind) {
  mel("createNode transform -n n;\n"
      "addAttr -ln label -dt \"string\" n;\n"
      "addAttr -ln names -dt stringArray n;\n"
      "addAttr -ln weights -dt doubleArray n;\n"
      "addAttr -ln ids -dt Int32Array n;\n"
      "addAttr -ln xf -at matrix n;\n"
      "addAttr -ln mode -at enum -en \"walk:run=4:fly\" n;\n"
      "addAttr -ln speed -sn spd -at double -dv 1.5 -min 0 -max 10 -k true n;\n"
      "addAttr -ln turn -at doubleAngle n;\n"
      "addAttr -ln items -at long -m n;\n"
      "addAttr -ln offset -at double3 n;\n"
      "addAttr -ln offsetX -at double -p offset n;\n"
      "addAttr -ln offsetY -at double -p offset n;\n"
      "addAttr -ln offsetZ -at double -p offset n;\n"
      "addAttr -ln info -at compound -nc 2 n;\n"
      "addAttr -ln infoName -dt \"string\" -p info n;\n"
      "addAttr -ln infoCount -at long -p info n;\n"
      "setAttr -type \"string\" n.label \"a \\\"quoted\\\" text\";\n"
      "setAttr -type stringArray n.names 3 \"a\" \"b\" \"c\";\n"
      "setAttr -type doubleArray n.weights 2 0.5 0.25;\n"
      "setAttr -type Int32Array n.ids 3 7 8 9;\n"
      "setAttr -type matrix n.xf 1 0 0 0 0 1 0 0 0 0 1 0 5 6 7 1;\n"
      "setAttr n.mode run;\n"
      "setAttr n.turn 180;\n"
      "setAttr n.items[0:2] 10 11 12;\n"
      "setAttr n.offset 1 2 3;\n"
      "setAttr -type \"string\" n.info.infoName \"inside\";\n"
      "setAttr n.infoCount 4;");
  EXPECT_EQ(text("getAttr n.label"), "a \"quoted\" text");
  EXPECT_EQ(strings("getAttr n.names"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(numbers("getAttr n.weights"), (std::vector<double>{0.5, 0.25}));
  MIntArray ids;
  ASSERT_TRUE(MGlobal::executeCommand("getAttr n.ids", ids));
  ASSERT_EQ(ids.length(), 3u);
  EXPECT_EQ(ids[2], 9);
  std::vector<double> xf = numbers("getAttr n.xf");
  ASSERT_EQ(xf.size(), 16u);
  EXPECT_EQ(xf[12], 5.0);
  EXPECT_EQ(number("getAttr n.mode"), 4.0);
  EXPECT_EQ(text("getAttr -asString n.mode"), "run");
  EXPECT_DOUBLE_EQ(number("getAttr n.spd"), 1.5);
  EXPECT_TRUE(plug("n.speed").isKeyable());
  EXPECT_NEAR(plug("n.turn").asDouble(), M_PI, 1e-12);
  EXPECT_EQ(numbers("getAttr n.items"), (std::vector<double>{10, 11, 12}));
  EXPECT_EQ(number("getAttr -size n.items"), 3.0);
  EXPECT_EQ(numbers("getAttr n.offset"), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(text("getAttr n.infoName"), "inside");
  EXPECT_EQ(number("getAttr n.info.infoCount"), 4.0);
  EXPECT_EQ(failing("setAttr -type stringArray n.names 2 \"a\";"), "line 1: Error while parsing arguments.");
  EXPECT_EQ(failing("addAttr -ln label -dt \"string\" n;"),
            "line 1: addAttr: Found an attribute named label on n.");
  EXPECT_EQ(failing("setAttr -type doubleArray n.label 1 2;"),
            "line 1: setAttr: The data type of 'n.label' is not doubleArray.");
}

TEST_F(MelCommands, ACompoundWaitsForItsChildrenAndGoesWithItsNode) {
  mel("createNode transform -n w; addAttr -ln pair -at compound -nc 2 w; addAttr -ln first -at double -p "
      "pair w;");
  EXPECT_EQ(number("objExists w.pair"), 0.0);  // not on the node until its last child comes
  mel("delete w; createNode transform -n w;");
  EXPECT_EQ(failing("addAttr -ln second -at double -p pair w;"),
            "line 1: addAttr: the parent attribute pair of second is not a compound waiting for children.");
  mel("addAttr -ln pair -at compound -nc 2 w; addAttr -ln a -at double -p pair w; addAttr -ln b -at bool -p "
      "pair w;");
  EXPECT_EQ(number("objExists w.pair.b"), 1.0);
}

TEST_F(MelCommands, RelativeNamesFollowTheLastCreatedNode) {
  mel("createNode transform -n first;\n"
      "  setAttr \".tx\" 3;\n"
      "  addAttr -ci true -sn \"tag\" -ln \"tag\" -dt \"string\";\n"
      "  setAttr \".tag\" -type \"string\" \"mine\";\n"
      "createNode transform -n second;\n"
      "  setAttr \".ty\" 4;\n"
      "select -ne first;\n"
      "  setAttr \".tz\" 5;");
  EXPECT_EQ(numbers("getAttr first.t"), (std::vector<double>{3, 0, 5}));
  EXPECT_EQ(numbers("getAttr second.t"), (std::vector<double>{0, 4, 0}));
  EXPECT_EQ(text("getAttr first.tag"), "mine");
}

TEST_F(MelCommands, ConnectionsWithForceAndNextAvailable) {
  mel("createNode transform -n a; createNode transform -n b; createNode transform -n c;\n"
      "addAttr -ln ins -at double -m c;\n"
      "setAttr a.tx 7; setAttr b.tx 8;\n"
      "connectAttr a.tx c.tx;");
  EXPECT_EQ(number("getAttr c.tx"), 7.0);
  EXPECT_EQ(failing("connectAttr b.tx c.tx;"),
            "line 1: connectAttr: 'c.translateX' already has an incoming connection from 'a.translateX'.");
  mel("connectAttr -f b.tx c.tx;");
  EXPECT_EQ(number("getAttr c.tx"), 8.0);
  mel("connectAttr -na a.tx c.ins; connectAttr -na b.tx c.ins;");
  EXPECT_EQ(numbers("getAttr c.ins"), (std::vector<double>{7, 8}));
  mel("disconnectAttr b.tx c.tx; setAttr c.tx 1;");
  EXPECT_EQ(number("getAttr c.tx"), 1.0);
  EXPECT_EQ(
      failing("disconnectAttr b.tx c.tx;"),
      "line 1: disconnectAttr: There is no connection from 'b.translateX' to 'c.translateX' to disconnect.");
  EXPECT_EQ(failing("connectAttr a.tx b.tx; setAttr b.tx 3;"),
            "line 1: setAttr: The attribute 'b.translateX' is locked or connected and cannot be modified.");
}

TEST_F(MelCommands, ParentKeepsTheWorldPlacementUnlessRelative) {
  mel("createNode transform -n p; setAttr p.t 10 0 0; setAttr p.s 2 2 2;\n"
      "createNode transform -n kid; setAttr kid.t 4 0 0;\n"
      "createNode transform -n rel; setAttr rel.t 4 0 0;\n"
      "parent kid p; parent -r rel p;");
  EXPECT_EQ(strings("listRelatives -c p"), (std::vector<std::string>{"kid", "rel"}));
  EXPECT_EQ(numbers("getAttr kid.t"), (std::vector<double>{-3, 0, 0}));
  EXPECT_NEAR(mhost::worldMatrixOf(mhost::findDagNodeByPath("kid"))[3][0], 4.0, 1e-12);
  EXPECT_EQ(numbers("getAttr rel.t"), (std::vector<double>{4, 0, 0}));
  EXPECT_NEAR(mhost::worldMatrixOf(mhost::findDagNodeByPath("rel"))[3][0], 18.0, 1e-12);
  mel("parent -w kid;");
  EXPECT_NEAR(number("getAttr kid.tx"), 4.0, 1e-12);
  EXPECT_TRUE(strings("listRelatives -p kid").empty());
  EXPECT_EQ(failing("parent p rel;"), "line 1: Cannot parent p under rel.");
}

TEST_F(MelCommands, JointChainsBelowTheSelectedJointAtWorldOrRelativePositions) {
  mel("select -cl; joint -n hip -p 0 10 0 -o 0 0 90 -roo yzx;\n"
      "joint -n knee -p 0 5 0;\n"
      "joint -r -n foot -p 2 0 0;");
  EXPECT_EQ(strings("listRelatives -c hip"), std::vector<std::string>{"knee"});
  EXPECT_EQ(strings("listRelatives -c knee"), std::vector<std::string>{"foot"});
  EXPECT_EQ(strings("ls -sl"), std::vector<std::string>{"foot"});
  EXPECT_EQ(number("getAttr hip.rotateOrder"), 1.0);
  EXPECT_NEAR(number("getAttr hip.jointOrientZ"), 90.0, 1e-9);
  // The knee's world position (0, 5, 0) seen from the hip, which is turned a quarter about z.
  const std::vector<double> knee = numbers("getAttr knee.t");
  ASSERT_EQ(knee.size(), 3u);
  EXPECT_NEAR(knee[0], -5.0, 1e-9);
  EXPECT_NEAR(knee[1], 0.0, 1e-9);
  EXPECT_NEAR(knee[2], 0.0, 1e-9);
  const MMatrix kneeWorld = mhost::worldMatrixOf(mhost::findDagNodeByPath("knee"));
  EXPECT_NEAR(kneeWorld[3][0], 0.0, 1e-9);
  EXPECT_NEAR(kneeWorld[3][1], 5.0, 1e-9);
  EXPECT_EQ(numbers("getAttr foot.t"), (std::vector<double>{2, 0, 0}));
  MPlugArray sources;
  plug("knee.inverseScale").connectedTo(sources, true, false);
  ASSERT_EQ(sources.length(), 1u);
  EXPECT_EQ(sources[0].name().str(), "hip.scale");

  // A selected node that is no joint does not become the parent.
  mel("createNode transform -n box; joint -n loose;");
  EXPECT_TRUE(strings("listRelatives -p loose").empty());
  EXPECT_EQ(failing("joint -roo abc;"), "line 1: joint: Invalid rotation order: abc");
}

TEST_F(MelCommands, SelectModes) {
  mel("createNode transform -n a -ss; createNode transform -n b -ss; createNode transform -n c -ss;");
  mel("select a b;");
  EXPECT_EQ(strings("ls -sl"), (std::vector<std::string>{"a", "b"}));
  mel("select -add c; select -d a;");
  EXPECT_EQ(strings("ls -sl"), (std::vector<std::string>{"b", "c"}));
  mel("select -tgl b a;");
  EXPECT_EQ(strings("ls -sl"), (std::vector<std::string>{"c", "a"}));
  mel("select -r \"?\";");
  EXPECT_EQ(strings("ls -sl"), (std::vector<std::string>{"a", "b", "c"}));
  mel("select -cl;");
  EXPECT_TRUE(strings("ls -sl").empty());
  EXPECT_EQ(failing("select nothing;"), "line 1: No object matches name: nothing");
}

TEST_F(MelCommands, GroupDuplicateDeleteRename) {
  mel("createNode transform -n a; setAttr a.tx 2;\n"
      "addAttr -ln note -dt \"string\" a; setAttr -type \"string\" a.note \"kept\";\n"
      "createNode locator -n aShape -p a;\n"
      "group -n g a;");
  EXPECT_EQ(strings("ls -sl"), std::vector<std::string>{"g"});
  mel("group -em -n empty -p g;");
  EXPECT_EQ(strings("listRelatives -ad -f g"), (std::vector<std::string>{"|g|a", "|g|a|aShape", "|g|empty"}));
  EXPECT_EQ(strings("duplicate a"), std::vector<std::string>{"a1"});
  EXPECT_EQ(number("getAttr a1.tx"), 2.0);
  EXPECT_EQ(text("getAttr a1.note"), "kept");
  mel("setAttr -type \"string\" a1.note \"changed\";");
  EXPECT_EQ(text("getAttr a.note"), "kept");
  EXPECT_EQ(strings("listRelatives -s a1"), std::vector<std::string>{"aShape1"});
  EXPECT_EQ(strings("listRelatives -p a1"), std::vector<std::string>{"g"});
  EXPECT_EQ(text("rename a1 copy"), "copy");
  EXPECT_EQ(text("rename copy a"), "a2");
  EXPECT_EQ(failing("rename a \"bad name\";"),
            "line 1: rename: New name has no legitimate characters: bad name");
  mel("delete g;");
  EXPECT_EQ(number("objExists a"), 0.0);
  EXPECT_EQ(number("objExists aShape"), 0.0);
  EXPECT_EQ(number("objExists a2.tx"), 0.0);
  EXPECT_EQ(failing("delete g;"), "line 1: No object matches name: g");
}

TEST_F(MelCommands, LsAndListRelativesFilters) {
  mel("createNode transform -n root; createNode joint -n j1 -p root; createNode joint -n j2 -p j1;\n"
      "createNode locator -n locShape -p root; createNode time -n extraTime;");
  EXPECT_EQ(strings("ls -type joint"), (std::vector<std::string>{"j1", "j2"}));
  EXPECT_EQ(strings("ls -type joint -type locator"), (std::vector<std::string>{"j1", "j2", "locShape"}));
  EXPECT_EQ(strings("ls -l \"j*\""), (std::vector<std::string>{"|root|j1", "|root|j1|j2"}));
  EXPECT_EQ(strings("ls -tr \"r*\""), std::vector<std::string>{"root"});
  EXPECT_EQ(strings("listRelatives -ad -type joint root"), (std::vector<std::string>{"j1", "j2"}));
  EXPECT_EQ(strings("listRelatives -s root"), std::vector<std::string>{"locShape"});
  EXPECT_EQ(text("nodeType j2"), "joint");
  EXPECT_EQ(strings("nodeType -i j2").back(), "joint");
  EXPECT_EQ(number("objExists extraTime"), 1.0);
  EXPECT_EQ(number("objExists j1.jointOrientX"), 1.0);
  EXPECT_EQ(number("objExists j1.nothing"), 0.0);
}

}  // namespace
