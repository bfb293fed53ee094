// MEL that scripts and plug-in users lean on: command substitution anywhere, ls with the
// selection's components, listAttr, listConnections, pluginInfo, and setAttr against an
// attribute's limits.

#include "MelTestSupport.h"

#include <mayahost/Host.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using MelQueries = hosttest::MelFixture;

TEST_F(MelQueries, CommandSubstitutionStandsWhereverAValueDoes) {
  mel("createNode transform -n a; createNode transform -n b; createNode joint -n j;");
  struct Case {
    const char* mel;
    const char* printed;
  } cases[] = {
      {"print `ls -type joint`;", "j\n"},                                  // an argument of a command
      {"print (`nodeType j` + \"\\n\");", "joint\n"},                      // in an expression
      {"select `ls a b`; print `ls -sl`;", "a\nb\n"},                     // several words from one
      {"createNode transform -p `ls -type joint` -n kid; print `listRelatives j`;", "kid\n"},  // a flag's value
      {"select -r `ls \"a\"` b; print (size(`ls -sl`) + \"\\n\");", "2\n"},  // beside plain words
      {"for ($n in `ls -type joint`) print ($n + \"!\\n\");", "j!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mel);
    mhost::clearLog();
    EXPECT_TRUE(mhost::runMelText(c.mel, false, nullptr)) << mhost::scriptEditorText();
    std::string out;
    for (const std::string& p : mhost::loggedTexts(mhost::MessageKind::Print)) out += p;
    EXPECT_EQ(out, c.printed);
  }
  EXPECT_EQ(failing("print `ls -sl;"), "line 1: Syntax error: '`' expected");
}

TEST_F(MelQueries, LsListsTheSelectionWithItsComponents) {
  mel("polyCube -n box; createNode transform -n other;"
      "select -r box.vtx[2:4] box.vtx[6] other box.f[1];");
  EXPECT_EQ(strings("ls -sl"), Lines({"box.vtx[2:4]", "box.vtx[6]", "other", "box.f[1]"}));
  EXPECT_EQ(strings("ls -sl -fl"),
            Lines({"box.vtx[2]", "box.vtx[3]", "box.vtx[4]", "box.vtx[6]", "other", "box.f[1]"}));
  EXPECT_EQ(strings("ls -sl -o"), Lines({"boxShape", "other"}));
  EXPECT_EQ(strings("ls -sl -l"), Lines({"|box.vtx[2:4]", "|box.vtx[6]", "|other", "|box.f[1]"}));
  EXPECT_EQ(strings("ls -sl -type transform"), Lines({"other"})) << "components are not nodes";
  EXPECT_EQ(strings("ls -sl box"), Lines({"box.vtx[2:4]", "box.vtx[6]", "box.f[1]"}));
  EXPECT_EQ(strings("ls -fl box.f[0:2]"), Lines({"box.f[0]", "box.f[1]", "box.f[2]"}));
  EXPECT_EQ(strings("ls -sl -st other"), Lines({"other", "transform"}));
  mel("createNode joint -n xj; createNode transform -n xt;");
  EXPECT_EQ(strings("ls -type transform \"x*\""), Lines({"xj", "xt"})) << "joints derive from transform";
  EXPECT_EQ(strings("ls -et transform \"x*\""), Lines({"xt"}));
}

TEST_F(MelQueries, ListAttrListsANodesAttributesInItsOrder) {
  mel("createNode transform -n t; addAttr -ln speed -at double -k true t;"
      "addAttr -ln tags -dt string -m t; setAttr -type \"string\" t.tags[3] \"x\";"
      "addAttr -ln pos -at double3 t; addAttr -ln posX -at double -p pos t;"
      "addAttr -ln posY -at double -p pos t; addAttr -ln posZ -at double -p pos t;");
  const Lines all = strings("listAttr t");
  ASSERT_GE(all.size(), 6u);
  EXPECT_EQ(all.front(), "message");
  EXPECT_EQ(Lines(all.end() - 6, all.end()), Lines({"speed", "tags", "pos", "posX", "posY", "posZ"}));
  struct Case {
    const char* mel;
    Lines expected;
  } cases[] = {
      {"listAttr -ud t", {"speed", "tags", "pos", "posX", "posY", "posZ"}},
      {"listAttr -ud -k t", {"speed"}},
      {"listAttr -ud -s t", {"speed", "posX", "posY", "posZ"}},
      {"listAttr -ud -m t", {"tags[3]"}},
      {"listAttr -ud -st \"pos?\" t", {"posX", "posY", "posZ"}},
      {"listAttr -st \"translate*\" t", {"translate", "translateX", "translateY", "translateZ"}},
      {"listAttr -sn -st \"t?\" t", {"tx", "ty", "tz"}},
      {"listAttr t.pos", {"pos", "posX", "posY", "posZ"}},
      {"listAttr -r -w -st \"worldMatrix\" t", {}},
      {"listAttr -ro -st \"worldMatrix\" t", {"worldMatrix"}},
  };
  for (const Case& c : cases) EXPECT_EQ(strings(c.mel), c.expected) << c.mel;
  mel("select -r t;");
  EXPECT_EQ(strings("listAttr -ud"), Lines({"speed", "tags", "pos", "posX", "posY", "posZ"}));
  EXPECT_EQ(failing("listAttr nothing"), "line 1: No object matches name: nothing");
}

TEST_F(MelQueries, ListConnectionsFollowsTheFlags) {
  mel("createNode transform -n a; createNode transform -n b; createNode transform -n c;"
      "createNode joint -n j; createNode locator -n lShape -p c;"
      "connectAttr a.tx b.tx; connectAttr a.ty c.ty; connectAttr b.rx a.rx; connectAttr j.tz a.tz;"
      "connectAttr a.sx lShape.localScaleX;");
  struct Case {
    const char* mel;
    Lines expected;
  } cases[] = {
      // In a's attribute order (translate, rotate, scale); each plug's in the order they were made.
      {"listConnections a", {"b", "c", "j", "b", "c"}},
      {"listConnections -s 0 a", {"b", "c", "c"}},
      {"listConnections -d off a", {"j", "b"}},
      {"listConnections -sh 1 -s 0 a", {"b", "c", "lShape"}},
      {"listConnections -p 1 -d 0 a", {"j.translateZ", "b.rotateX"}},
      {"listConnections -c 1 -p 1 -s 0 a.ty", {"a.translateY", "c.translateY"}},
      {"listConnections a.t", {"b", "c", "j"}},
      {"listConnections -t joint a", {"j"}},
      {"listConnections -t transform -et 1 a", {"b", "c", "b"}},
      {"listConnections j", {"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(strings(c.mel), c.expected) << c.mel;

  // A unit conversion between two plugs is skipped on request.
  mel("createNode time -n clock; connectAttr clock.outTime b.sz;");
  EXPECT_EQ(strings("listConnections -s 1 -d 0 b.sz"), Lines({"timeToUnitConversion1"}));
  EXPECT_EQ(strings("listConnections -s 1 -d 0 -scn 1 b.sz"), Lines({"clock"}));
}

TEST_F(MelQueries, PluginInfoAnswersQueriesAboutLoadedPlugIns) {
  ASSERT_TRUE(mhost::setEmulatedApiVersion(201400)) << "a plug-in is still loaded";
  const std::string path = hosttest::testPlugin("authorKit");
  EXPECT_EQ(number("pluginInfo -q -l authorKit"), 0.0);
  mel("loadPlugin \"" + path + "\";");
  struct Case {
    const char* mel;
    Lines expected;
  } cases[] = {
      {"pluginInfo -q -v authorKit", {"1.0"}},
      {"pluginInfo -q -vendor authorKit", {"Autodesk"}},
      {"pluginInfo -q -av authorKit", {"201400"}},
      {"pluginInfo -q -n authorKit", {"authorKit"}},
      {"pluginInfo -q -p authorKit", {path}},
      {"pluginInfo -q -c authorKit", {"walkScene"}},
      {"pluginInfo -q -dn authorKit", {"labelNode", "markerLocator", "tagNode"}},
      {"pluginInfo -q -ls", {"authorKit"}},
  };
  for (const Case& c : cases) EXPECT_EQ(strings(c.mel), c.expected) << c.mel;
  EXPECT_EQ(number("pluginInfo -q -l authorKit"), 1.0);
  EXPECT_EQ(number(("pluginInfo -query -loaded \"" + path + "\"").c_str()), 1.0) << "by its path too";
  EXPECT_EQ(number("pluginInfo -q -uo authorKit"), 1.0);
  mel("createNode labelNode;");
  EXPECT_EQ(number("pluginInfo -q -uo authorKit"), 0.0) << "a node of its type is in the scene";
  EXPECT_EQ(failing("pluginInfo -q -v nothing"), "line 1: pluginInfo: Plug-in \"nothing\" is not loaded.");
  EXPECT_EQ(failing("pluginInfo -v authorKit"), "line 1: pluginInfo: This host answers queries only (-query).");
  mel("file -new -f; unloadPlugin authorKit;");
  EXPECT_EQ(number("pluginInfo -q -l authorKit"), 0.0);
}

TEST_F(MelQueries, SetAttrKeepsToTheHardLimits) {
  mel("createNode transform -n t;"
      "addAttr -ln level -at long -min 0 -max 10 -smx 5 t;"
      "addAttr -ln lean -at doubleAngle -min -45 -max 45 t;"
      "addAttr -ln offset -at double3 t; addAttr -ln offsetX -at double -max 1 -p offset t;"
      "addAttr -ln offsetY -at double -p offset t; addAttr -ln offsetZ -at double -p offset t;"
      "setAttr t.level 4; setAttr t.lean 10;");
  struct Case {
    const char* mel;
    const char* error;  ///< "" when it succeeds
    const char* plug;
    double value;       ///< the plug's value after it
  } cases[] = {
      {"setAttr t.level 7", "", "t.level", 7},   // above the soft maximum: allowed
      {"setAttr t.level 12", "line 1: setAttr: 't.level' cannot be set to 12: its maximum is 10.", "t.level", 7},
      {"setAttr t.level -1", "line 1: setAttr: 't.level' cannot be set to -1: its minimum is 0.", "t.level", 7},
      {"setAttr -clamp t.level 12", "", "t.level", 10},
      {"setAttr -c t.level -3", "", "t.level", 0},
      {"setAttr t.level 10", "", "t.level", 10},  // the limit itself
      // Angles are limited in the UI unit the limit was given in.
      {"setAttr t.lean 50", "line 1: setAttr: 't.lean' cannot be set to 50: its maximum is 45.", "t.lean", 10},
      {"setAttr -clamp t.lean -90", "", "t.lean", -45},
      // A compound is set whole or not at all.
      {"setAttr t.offset 0.5 2 3", "", "t.offsetY", 2},
      {"setAttr t.offset 5 7 8", "line 1: setAttr: 't.offsetX' cannot be set to 5: its maximum is 1.", "t.offsetY",
       2},
      {"setAttr -type double3 t.offset 5 7 8", "line 1: setAttr: 't.offsetX' cannot be set to 5: its maximum is 1.",
       "t.offsetZ", 3},
      {"setAttr -clamp t.offset 5 7 8", "", "t.offsetX", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mel);
    if (*c.error) {
      EXPECT_EQ(failing(c.mel), c.error);
    } else {
      mel(c.mel);
    }
    EXPECT_DOUBLE_EQ(number(std::string("getAttr ") + c.plug), c.value);
  }
}

}  // namespace
