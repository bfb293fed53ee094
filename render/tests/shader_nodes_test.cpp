// The shader holder nodes and the texture-info node: their attributes against tables written out
// here from the nodes' documented layout, the previews they compute, the multithreading mark, and
// what a saved scene keeps of them.

#include "core/AttributeTable.h"
#include "render/ShaderNodes.h"

#include "RenderFixture.h"

#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Access.h>
#include <mayahost/SceneFile.h>

#include <algorithm>
#include <iterator>

namespace {

using namespace rendertest;
using throng::AttrRow;
using throng::AttrTable;
using T = throng::AttrType;
using throng::kArray;
using throng::kHidden;
using throng::kKeyable;
using throng::kNotStored;
using throng::kNotWritable;

// Each row gives long name, short name, type, default and flags. The three components come before
// the compound they belong to. The table is written out separately from the node's own, so a
// deliberate change to the node has to be repeated here.
const AttrRow kExpectedShaderRows[] = {
    {"fileName", "f", T::String},
    {"shaderInfo", "info", T::String, 0, kHidden},
    {"shaderString", "ss", T::String},
    {"colorR", "cr", T::Float, 0},
    {"colorG", "cg", T::Float, 0.444},
    {"colorB", "cb", T::Float, 0.644},
    {"color", "c", T::Float3, 0, kKeyable},
    {"transparencyR", "itr", T::Float},
    {"transparencyG", "itg", T::Float},
    {"transparencyB", "itb", T::Float},
    {"transparency", "it", T::Float3, 0, kKeyable},
    {"outColorR", "ocr", T::Float},
    {"outColorG", "ocg", T::Float},
    {"outColorB", "ocb", T::Float},
    {"outColor", "oc", T::Float3, 0, kNotWritable},
    {"outTransparencyR", "otr", T::Float},
    {"outTransparencyG", "otg", T::Float},
    {"outTransparencyB", "otb", T::Float},
    {"outTransparency", "ot", T::Float3, 0, kNotWritable},
    {"normalCameraX", "nx", T::Float, 1, kNotStored},
    {"normalCameraY", "ny", T::Float, 1, kNotStored},
    {"normalCameraZ", "nz", T::Float, 1, kNotStored},
    {"normalCamera", "n", T::Float3, 0, kNotStored | kHidden},
};

// Differs from the surface holder's table in more than the extra rows: the colour defaults to
// white, and both outputs are marked as not stored on top of not writable.
const AttrRow kExpectedDispMatRows[] = {
    {"fileName", "f", T::String},
    {"shaderInfo", "info", T::String, 0, kHidden},
    {"shaderString", "ss", T::String},
    {"colorR", "cr", T::Float, 1},
    {"colorG", "cg", T::Float, 1},
    {"colorB", "cb", T::Float, 1},
    {"color", "c", T::Float3, 0, kKeyable},
    {"factor", "fac", T::Float, 1, kKeyable},
    {"outColorR", "ocr", T::Float},
    {"outColorG", "ocg", T::Float},
    {"outColorB", "ocb", T::Float},
    {"outColor", "oc", T::Float3, 0, kNotStored | kNotWritable},
    {"outTransparencyR", "otr", T::Float},
    {"outTransparencyG", "otg", T::Float},
    {"outTransparencyB", "otb", T::Float},
    {"outTransparency", "ot", T::Float3, 0, kNotStored | kNotWritable},
    {"displacement", "od", T::Float, 0, kNotStored | kHidden},
};

// Every row is marked as not stored, so nothing here survives a save. `sgNodesNum` is the one row
// that is not hidden.
const AttrRow kExpectedTexInfoRows[] = {
    {"orgFullName", "ofn", T::String, 0, kArray | kHidden | kNotStored},
    {"orgNamePre", "onp", T::String, 0, kArray | kHidden | kNotStored},
    {"orgExt", "oex", T::String, 0, kArray | kHidden | kNotStored},
    {"startID", "sid", T::Short, 0, kArray | kHidden | kNotStored},
    {"endID", "eid", T::Short, 0, kArray | kHidden | kNotStored},
    {"isRenderAgent", "rndAgt", T::Bool, 0, kHidden | kNotStored},
    {"agentID", "aid", T::Int, 0, kHidden | kNotStored},
    {"sgNodesNum", "nbsgn", T::Short, 0, kNotStored},
    {"sgNamesOrg", "sgnorg", T::String, 0, kArray | kHidden | kNotStored},
    {"sgStartID", "sgsid", T::Short, 0, kArray | kHidden | kNotStored},
    {"sgEndID", "sgeid", T::Short, 0, kArray | kHidden | kNotStored},
    {"renderAgentID", "agtid", T::Int, 0, kHidden | kNotStored},
};

// Reads nodes through their plugs, so each check also triggers the computation behind an output.
class ShaderNodes : public RenderTest {
 protected:
  // Splits the name at the first dot, so "surf.outColorR" becomes node "surf" and attribute
  // "outColorR". The name must contain a dot, and asking for the float makes the node compute if
  // the plug is out of date.
  static float value(const std::string& plugName) {
    const std::size_t dot = plugName.find('.');
    return MFnDependencyNode(named(plugName.substr(0, dot))).findPlug(plugName.substr(dot + 1).c_str(), false).asFloat();
  }
  static void expectColor(const std::string& plugName, float r, float g, float b) {
    // Appends R, G and B, so it only fits colour attributes; `normalCamera`, whose components end
    // in X, Y and Z, cannot be checked this way.
    EXPECT_NEAR(value(plugName + "R"), r, 1e-5) << plugName;
    EXPECT_NEAR(value(plugName + "G"), g, 1e-5) << plugName;
    EXPECT_NEAR(value(plugName + "B"), b, 1e-5) << plugName;
  }
};

TEST_F(ShaderNodes, AttributesFollowTheirTables) {
  // Checks the tables of this test for consistency first. A slip in one of them would otherwise
  // look like a fault in the node it is compared with.
  for (const AttrTable table : {AttrTable(kExpectedShaderRows), AttrTable(kExpectedDispMatRows),
                                AttrTable(kExpectedTexInfoRows)})
    EXPECT_EQ(throng::tableProblems(table), Lines());
  EXPECT_EQ(throng::tableProblems(throng::HrdTexInfo::attributeTable()), Lines());
  EXPECT_EQ(throng::tableProblems(throng::HrdRMShader::attributeTable()), Lines());
  EXPECT_EQ(throng::tableProblems(throng::HrdRMDispMat::attributeTable()), Lines());
  mel("createNode HrdRMShader -n surf; createNode HrdRMDispMat -n disp; createNode HrdTexInfo -n info;");
  // The shader's light data array comes after the rows, so its order is checked by hand.
  Lines differences = throng::compareWithTable(named("surf"), kExpectedShaderRows);
  // Removes the messages that begin with "attribute ", since the extra array disturbs them. What
  // is left, such as a wrong type, default or flag, must still be empty.
  differences.erase(std::remove_if(differences.begin(), differences.end(),
                                   [](const std::string& d) { return d.rfind("attribute ", 0) == 0; }),
                    differences.end());
  EXPECT_EQ(differences, Lines());
  {
    MFnDependencyNode fn(named("surf"));
    Lines order;
    for (unsigned int i = 0; i < fn.attributeCount(); ++i) {
      const MFnAttribute a(fn.attribute(i));
      // Components are skipped, because only the order of whole attributes is of interest here.
      if (!a.parent().isNull()) continue;
      const std::string name = a.name().asChar();
      // The node also carries attributes that come from the host. Keeping just the table's names
      // and the light array means the comparison does not depend on how many of those there are or
      // where they stand.
      if (std::find_if(std::begin(kExpectedShaderRows), std::end(kExpectedShaderRows),
                       [&](const AttrRow& r) { return name == r.longName; }) != std::end(kExpectedShaderRows) ||
          name == "lightDataArray")
        order.push_back(name);
    }
    // The full order of the top-level attributes, with the light array last. The sorting out above
    // dropped every order message, so this is what catches a row that has moved.
    EXPECT_EQ(order, (Lines{"fileName", "shaderInfo", "shaderString", "color", "transparency", "outColor",
                            "outTransparency", "normalCamera", "lightDataArray"}));
  }
  EXPECT_EQ(throng::compareWithTable(named("disp"), kExpectedDispMatRows), Lines());
  EXPECT_EQ(throng::compareWithTable(named("info"), kExpectedTexInfoRows), Lines());
  // The light data array after the table's rows: an array, hidden, not saved.
  MFnDependencyNode surf(named("surf"));
  MFnAttribute lights(surf.attribute("lightDataArray"));
  EXPECT_EQ(lights.shortName(), MString("ltd"));
  EXPECT_TRUE(lights.isArray());
  EXPECT_TRUE(lights.isHidden());
  EXPECT_FALSE(lights.isStorable());
  // The children can be looked up on the node by name although they belong to the array. They
  // carry the flags themselves, so each one is checked instead of the parent alone.
  for (const char* child : {"lightDirection", "lightIntensity", "lightAmbient", "lightDiffuse", "lightSpecular",
                            "lightShadowFraction", "preShadowIntensity", "lightBlindData"}) {
    MFnAttribute a(surf.attribute(child));
    EXPECT_FALSE(a.isStorable()) << child;
    EXPECT_FALSE(a.isWritable()) << child;
    EXPECT_TRUE(a.isHidden()) << child;
  }
  // Both holders may be evaluated on several threads.
  for (const char* name : {"surf", "disp"})
    EXPECT_TRUE(static_cast<MPxNode*>(MFnDependencyNode(named(name)).userNode())->isMPSafe()) << name;
}

// Adds one light at a time to the same node and reads the output after each step. The result is
// the sum of the lights' contributions multiplied by the colour, component by component.
TEST_F(ShaderNodes, TheSurfacePreviewSumsItsLightsTimesTheColour) {
  mel("createNode HrdRMShader -n surf;");
  // The default colour is not black, so black here shows that colour alone gives nothing without a
  // light.
  expectColor("surf.outColor", 0, 0, 0);  // no light
  // One ambient light of intensity (1, 1, 1) on the default colour.
  mel("createNode ambientLight -n fill; connectAttr fill.lightData surf.lightDataArray[0];");
  // An intensity of 1 times the default colour (0, 0.444, 0.644) is that colour. The normal plays
  // no part for an ambient light.
  expectColor("surf.outColor", 0, 0.444f, 0.644f);
  // Ambient and diffuse along a unit normal add (2, 2, 2) before the colour.
  mel("setAttr surf.normalCamera 0 1 0; setAttr surf.color 1 0.5 0.25;"
      "createNode transform -n sunT; createNode directionalLight -n sun -p sunT; setAttr sunT.rotateX -90;"
      "connectAttr sun.lightData surf.lightDataArray[1];");
  // The sun shines along its own -z, and rotateX -90 points it straight down onto the normal (0,
  // 1, 0). That gives a full diffuse 1 on top of the ambient 1, and 2 * (1, 0.5, 0.25) = (2, 1,
  // 0.5). Nothing limits the result to 1.
  expectColor("surf.outColor", 2, 1, 0.5f);
  // A diffuse light across the normal, or from behind, adds nothing.
  mel("setAttr sunT.rotateX 0;");
  expectColor("surf.outColor", 1, 0.5f, 0.25f);
  mel("setAttr sunT.rotateX 90;");
  // With the light from below, the cosine is -1. Were it not cut off at zero, it would cancel the
  // ambient 1 and the output would be black.
  expectColor("surf.outColor", 1, 0.5f, 0.25f);
}

// Both flags sit on one array element here, which the two separate lights of the test above never
// produce, so a node that treated them as alternatives would fail only this test.
TEST_F(ShaderNodes, ALightBothAmbientAndDiffuseAddsBothTerms) {
  mel("createNode HrdRMShader -n surf; setAttr surf.normalCamera 0 0 1; setAttr surf.color 1 0.5 0.25;");
  // One element written through the API: direction along the normal, intensity (1, 1, 1), both flags.
  MFnDependencyNode surf(named("surf"));
  MPlug element = surf.findPlug("lightDataArray", false).elementByLogicalIndex(0);
  // Finds a child of the element by its name, so the test does not depend on the order of the
  // children in the compound. If the name is not there, the failure is reported and an empty plug
  // returned.
  auto child = [&](const char* name) {
    for (unsigned int i = 0; i < element.numChildren(); ++i) {
      const MPlug c = element.child(i);
      if (MFnAttribute(c.attribute()).name() == MString(name)) return c;
    }
    ADD_FAILURE() << name;
    return MPlug();
  };
  const MPlug direction = child("lightDirection");
  ASSERT_TRUE(direction.child(0).setFloat(0));
  ASSERT_TRUE(direction.child(1).setFloat(0));
  ASSERT_TRUE(direction.child(2).setFloat(1));
  const MPlug intensity = child("lightIntensity");
  for (unsigned int i = 0; i < 3; ++i) ASSERT_TRUE(intensity.child(i).setFloat(1));
  ASSERT_TRUE(child("lightAmbient").setBool(true));
  ASSERT_TRUE(child("lightDiffuse").setBool(true));
  // The ambient term gives 1 and the diffuse term 1 * 1, so the colour is doubled to (2, 1, 0.5).
  expectColor("surf.outColor", 2, 1, 0.5f);
  // Diffuse alone, pointing away: nothing.
  ASSERT_TRUE(child("lightAmbient").setBool(false));
  ASSERT_TRUE(direction.child(2).setFloat(-1));
  // With the ambient flag off and the direction opposite to the normal, the diffuse term is cut to
  // 0. A negative value would show here as a colour below zero.
  expectColor("surf.outColor", 0, 0, 0);
}

TEST_F(ShaderNodes, EachOutputIsComputedAlone) {
  mel("createNode HrdRMShader -n surf; setAttr surf.transparency 0.25 0.5 0.75;"
      "createNode ambientLight -n fill; connectAttr fill.lightData surf.lightDataArray[0];");
  MFnDependencyNode surf(named("surf"));
  // Looks at the plug's state without reading its value. Reading it would compute it, and the
  // question would always be answered with "clean".
  auto dirty = [&](const char* name) {
    return mhost::Scene::current().isDirty(mhost::plugRefOf(surf.findPlug(name, false)));
  };
  value("surf.outColorR");
  // Only the red component was asked for, yet the whole compound is now up to date, while the
  // other output has not been touched.
  EXPECT_FALSE(dirty("outColor"));
  EXPECT_TRUE(dirty("outTransparency"));
  expectColor("surf.outTransparency", 0.25f, 0.5f, 0.75f);
  mel("setAttr surf.transparency 0.5 0.5 0.5; setAttr surf.color 1 1 1;");
  // Both inputs have changed, so both outputs are out of date. Reading the transparency must
  // refresh that one alone and leave the colour waiting; clearing both would keep an old colour.
  value("surf.outTransparencyG");
  EXPECT_TRUE(dirty("outColor"));
  // The colour computed late must still use the new input: ambient 1 times white.
  expectColor("surf.outColor", 1, 1, 1);
}

TEST_F(ShaderNodes, TheDisplacementPreviewIsTheMeanColourTimesTheFactor) {
  mel("createNode HrdRMDispMat -n disp; setAttr disp.color 0.3 0.6 0.9; setAttr disp.factor 2;");
  // The mean of 0.3, 0.6 and 0.9 is 0.6, and the factor 2 makes it 1.2. The factor affects the
  // displacement only; `outColor` below is the colour unchanged.
  EXPECT_NEAR(value("disp.displacement"), 1.2f, 1e-6);
  expectColor("disp.outColor", 0.3f, 0.6f, 0.9f);
  expectColor("disp.outTransparency", 0, 0, 0);
  mel("setAttr disp.color 0 0 0; setAttr disp.factor 7;");
  // The factor scales and does not add, so black gives exactly 0 whatever the factor is.
  EXPECT_EQ(value("disp.displacement"), 0.0f);
}

TEST_F(ShaderNodes, ASavedSceneKeepsTheHoldersSettingsButNoTextureInfo) {
  mel("createNode HrdRMShader -n surf; setAttr surf.color 0.1 0.2 0.3;"
      "setAttr -type \"string\" surf.shaderInfo \"HrdSkin||x||0\";"
      "addAttr -ln rman_Kd -at \"float\" surf; setAttr surf.rman_Kd 0.7;"
      "createNode HrdRMDispMat -n disp; setAttr disp.factor 3;"
      "createNode HrdTexInfo -n info; setAttr info.agentID 9;"
      "setAttr -type \"string\" info.orgFullName[0] \"/t/skin_1.tif\";");
  // The scene text has to be taken before the new scene is opened. Running it as MEL afterwards
  // rebuilds the nodes from nothing but what was saved.
  const std::string text = mhost::sceneText();
  mhost::Scene::current().newScene();
  ASSERT_TRUE(mhost::runMelText(text, "shader scene")) << mhost::scriptEditorText();
  expectColor("surf.color", 0.1f, 0.2f, 0.3f);
  EXPECT_EQ(MFnDependencyNode(named("surf")).findPlug("shaderInfo", false).asString(), MString("HrdSkin||x||0"));
  // `rman_Kd` was added to the node later and is in no table, so this shows that the definition of
  // such an attribute is saved along with its value.
  EXPECT_NEAR(value("surf.rman_Kd"), 0.7f, 1e-6);
  EXPECT_EQ(value("disp.factor"), 3.0f);
  // The node itself does come back, which is why it can be looked up by name. Only its contents
  // are gone: the agent id set to 9 reads as the table's default 0.
  MFnDependencyNode info(named("info"));
  EXPECT_EQ(info.findPlug("agentID", false).asInt(), 0);
  EXPECT_EQ(info.findPlug("orgFullName", false).elementByLogicalIndex(0).asString(), MString());
}

}  // namespace
