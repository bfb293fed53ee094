// Lights: the four kinds through their function sets, the attributes each kind has, a spot's
// light data read by a connected node through a light-data array, and lights back from a scene
// file.

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFloatVector.h>
#include <maya/MFnAmbientLight.h>
#include <maya/MFnDirectionalLight.h>
#include <maya/MFnLightDataAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnPointLight.h>
#include <maya/MFnSpotLight.h>
#include <maya/MPxNode.h>
#include <mayahost/SceneFile.h>

#include <cmath>

#include "MelTestSupport.h"

namespace {

using hosttest::node;

constexpr double kDegree = M_PI / 180.0;

// A shader in the host's manner: outColor sums, over its light-data array, the intensity of
// ambient lights and the intensity times max(0, direction . normal) of diffuse ones, with the
// normal +Y.
struct LitNode : public MPxNode {
  static MObject lights, direction, intensity, ambient, diffuse, specular, shadowFraction, preShadow, blind,
      outColor;
  static void* creator() { return new LitNode; }
  static MStatus initialize() {
    MFnNumericAttribute n;
    direction = n.create("lightDirection", "ld", MFnNumericData::k3Float);
    intensity = n.create("lightIntensity", "li", MFnNumericData::k3Float);
    ambient = n.create("lightAmbient", "la", MFnNumericData::kBoolean, 1.0);
    diffuse = n.create("lightDiffuse", "ldf", MFnNumericData::kBoolean, 1.0);
    specular = n.create("lightSpecular", "ls", MFnNumericData::kBoolean, 0.0);
    shadowFraction = n.create("lightShadowFraction", "lsf", MFnNumericData::kFloat, 1.0);
    preShadow = n.create("preShadowIntensity", "psi", MFnNumericData::kFloat, 1.0);
    blind = n.createAddr("lightBlindData", "lbld");
    MFnLightDataAttribute l;
    lights = l.create("lightDataArray", "ltd", direction, intensity, ambient, diffuse, specular,
                      shadowFraction, preShadow, blind);
    l.setArray(true);
    l.setStorable(false);
    outColor = n.createColor("outColor", "oc");
    n.setWritable(false);
    n.setStorable(false);
    addAttribute(lights);
    addAttribute(outColor);
    attributeAffects(lights, outColor);
    return MS::kSuccess;
  }
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    if (plug != outColor && plug.parent() != outColor) return MS::kUnknownParameter;
    MFloatVector sum(0, 0, 0);
    MArrayDataHandle each = block.inputArrayValue(lights);
    for (unsigned int i = 0; i < each.elementCount(); ++i, each.next()) {
      MDataHandle light = each.inputValue();
      const MFloatVector li = light.child(intensity).asFloatVector();
      const MFloatVector d = light.child(direction).asFloatVector();
      if (light.child(ambient).asBool()) sum += li;
      if (light.child(diffuse).asBool() && d.y > 0) sum += li * d.y;
    }
    block.outputValue(outColor).set3Float(sum.x, sum.y, sum.z);
    block.setClean(plug);
    return MS::kSuccess;
  }
};
MObject LitNode::lights, LitNode::direction, LitNode::intensity, LitNode::ambient, LitNode::diffuse,
    LitNode::specular, LitNode::shadowFraction, LitNode::preShadow, LitNode::blind, LitNode::outColor;

class LightsTest : public hosttest::MelFixture {
 protected:
  static void SetUpTestSuite() {
    plugin_ = hosttest::openSuitePlugin("lightTests");
    ASSERT_TRUE(MFnPlugin(*plugin_, "tests", "1", "Any")
                    .registerNode("LitNode", MTypeId(0x00072001), LitNode::creator, LitNode::initialize));
  }
  static void TearDownTestSuite() { hosttest::closeSuitePlugin(plugin_); }
  static MObject* plugin_;

  MFloatVector litColor(const char* name) {
    MPlug p = plug((std::string(name) + ".outColor").c_str());
    return MFloatVector(p.child(0).asFloat(), p.child(1).asFloat(), p.child(2).asFloat());
  }
};
MObject* LightsTest::plugin_ = nullptr;

TEST_F(LightsTest, TheFourKindsAnswerThroughTheirFunctionSets) {
  struct Case {
    const char* type;
    MFn::Type kind;
    bool nonAmbient, nonExtended, spot;
  };
  const Case cases[] = {
      {"ambientLight", MFn::kAmbientLight, false, false, false},
      {"directionalLight", MFn::kDirectionalLight, true, true, false},
      {"pointLight", MFn::kPointLight, true, true, false},
      {"spotLight", MFn::kSpotLight, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string shape = std::string(c.type) + "Shape";
    mel("createNode " + std::string(c.type) + " -n " + shape + ";");
    MObject o = node(shape.c_str());
    EXPECT_TRUE(o.hasFn(c.kind));
    EXPECT_TRUE(o.hasFn(MFn::kLight));
    EXPECT_EQ(o.hasFn(MFn::kNonAmbientLight), c.nonAmbient);
    MStatus s;
    MFnLight light(o, &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(light.color(), MColor(1, 1, 1));
    EXPECT_FLOAT_EQ(light.intensity(), 1.0f);
    mel("setAttr " + shape + ".color 0.2 0.4 0.6; setAttr " + shape +
        ".intensity 2.5;"
        "setAttr " +
        shape + ".useRayTraceShadows 1; setAttr " + shape + ".shadowRays 6;");
    EXPECT_EQ(light.color(), MColor(0.2f, 0.4f, 0.6f));
    EXPECT_FLOAT_EQ(light.intensity(), 2.5f);
    EXPECT_TRUE(light.useRayTraceShadows());
    EXPECT_EQ(light.numShadowSamples(), 6);
    // The transform above the shape stands for it.
    MFnLight viaTransform(light.parent(0), &s);
    EXPECT_TRUE(s);
    EXPECT_EQ(MFnAmbientLight(o, &s).object().isNull(), c.kind != MFn::kAmbientLight);
    MFnNonAmbientLight nonAmbient(o, &s);
    EXPECT_EQ(bool(s), c.nonAmbient);
    MFnNonExtendedLight nonExtended(o, &s);
    EXPECT_EQ(bool(s), c.nonExtended);
    MFnSpotLight spot(o, &s);
    EXPECT_EQ(bool(s), c.spot);
    // Attributes by kind, as the exporters test them by name.
    MFnDependencyNode fn(o);
    EXPECT_EQ(fn.hasAttribute("decayRate"), c.nonAmbient);
    EXPECT_EQ(fn.hasAttribute("useDepthMapShadows"), c.nonExtended);
    EXPECT_EQ(fn.hasAttribute("dmapResolution"), c.nonExtended);
    EXPECT_EQ(fn.hasAttribute("coneAngle"), c.spot);
    EXPECT_TRUE(fn.hasAttribute("useRayTraceShadows"));
    EXPECT_TRUE(fn.hasAttribute("shadowRays"));
    if (c.nonAmbient) {
      EXPECT_EQ(nonAmbient.decayRate(), 0);
      mel("setAttr " + shape + ".decayRate 2;");
      EXPECT_EQ(nonAmbient.decayRate(), 2);
    }
    if (c.nonExtended) {
      EXPECT_FALSE(nonExtended.useDepthMapShadows());
      EXPECT_EQ(nonExtended.depthMapResolution(), 512);
      mel("setAttr " + shape + ".useDepthMapShadows 1; setAttr " + shape + ".dmapResolution 1024;");
      EXPECT_TRUE(nonExtended.useDepthMapShadows());
      EXPECT_EQ(nonExtended.depthMapResolution(), 1024);
    }
  }
  EXPECT_NE(failing("createNode light;").find("light"), std::string::npos);
}

TEST_F(LightsTest, ASpotHasItsConePenumbraAndDropOffInRadians) {
  mel("createNode spotLight -n spotShape;");
  MFnSpotLight spot(node("spotShape"));
  EXPECT_NEAR(spot.coneAngle(), 40 * kDegree, 1e-12);
  EXPECT_EQ(spot.penumbraAngle(), 0.0);
  EXPECT_EQ(spot.dropOff(), 0.0);
  mel("setAttr spotShape.coneAngle 60; setAttr spotShape.penumbraAngle 10; setAttr spotShape.dropoff 2;");
  EXPECT_NEAR(spot.coneAngle(), 60 * kDegree, 1e-12);
  EXPECT_NEAR(spot.penumbraAngle(), 10 * kDegree, 1e-12);
  EXPECT_EQ(spot.dropOff(), 2.0);
  ASSERT_TRUE(spot.setConeAngle(0.5));
  EXPECT_NEAR(number("getAttr spotShape.coneAngle"), 0.5 / kDegree, 1e-9);
  // It shines along its -Z axis: turned -90 degrees about X it shines down.
  mel("setAttr transform1.rotateX -90;");
  MVector d = spot.lightDirection(0, MSpace::kWorld);
  EXPECT_NEAR(d.x, 0, 1e-12);
  EXPECT_NEAR(d.y, -1, 1e-12);
  EXPECT_NEAR(d.z, 0, 1e-12);
}

TEST_F(LightsTest, AConnectedNodeReadsTheLightDataOfASpotAndAnAmbientLight) {
  mel("createNode spotLight -n spotShape; setAttr transform1.rotateX -90;"
      "setAttr spotShape.color 0.5 1 1; setAttr spotShape.intensity 2;"
      "createNode ambientLight -n fillShape; setAttr fillShape.intensity 0.25;"
      "createNode LitNode -n lit;"
      "connectAttr spotShape.lightData lit.lightDataArray[0];");
  MFloatVector c = litColor("lit");
  EXPECT_NEAR(c.x, 1.0, 1e-6);  // (0.5, 1, 1) x 2, straight down onto a +Y normal
  EXPECT_NEAR(c.y, 2.0, 1e-6);
  EXPECT_NEAR(c.z, 2.0, 1e-6);
  // The light data follows the light: tilted 60 degrees from the vertical it gives half.
  mel("setAttr transform1.rotateX -30;");
  c = litColor("lit");
  EXPECT_NEAR(c.y, 1.0, 1e-6);
  // The ambient light adds its intensity whatever its direction.
  mel("connectAttr fillShape.lightData lit.lightDataArray[1];");
  c = litColor("lit");
  EXPECT_NEAR(c.x, 0.75, 1e-6);
  EXPECT_NEAR(c.y, 1.25, 1e-6);
  // Each child of the light data, read on the light itself.
  struct Child {
    const char* plug;
    double value;
  };
  const Child children[] = {
      {"spotShape.lightAmbient", 0},      {"spotShape.lightDiffuse", 1}, {"spotShape.lightSpecular", 1},
      {"spotShape.lightIntensityG", 2},   {"fillShape.lightAmbient", 1}, {"fillShape.lightDiffuse", 0},
      {"spotShape.lightDirectionY", 0.5},
  };
  for (const Child& ch : children)
    EXPECT_NEAR(number(std::string("getAttr ") + ch.plug), ch.value, 1e-6) << ch.plug;
  // An emitDiffuse switched off leaves only the ambient term.
  mel("setAttr spotShape.emitDiffuse 0;");
  c = litColor("lit");
  EXPECT_NEAR(c.y, 0.25, 1e-6);
}

TEST_F(LightsTest, LightsAndTheirConnectionsComeBackFromASceneFile) {
  mel("createNode spotLight -n spotShape; setAttr spotShape.coneAngle 55; setAttr spotShape.penumbraAngle 5;"
      "setAttr spotShape.dropoff 3; setAttr spotShape.useDepthMapShadows 1; setAttr spotShape.color 1 0.5 "
      "0.25;"
      "createNode directionalLight -n sunShape; setAttr sunShape.shadowRays 9; setAttr "
      "sunShape.useRayTraceShadows 1;"
      "createNode pointLight -n bulbShape; setAttr bulbShape.decayRate 2; setAttr bulbShape.intensity 3;"
      "createNode ambientLight -n fillShape; setAttr fillShape.ambientShade 0.8;"
      "createNode LitNode -n lit; connectAttr spotShape.lightData lit.lightDataArray[0];");
  const MFloatVector before = litColor("lit");
  const std::string text = mhost::sceneText();
  hosttest::freshScene();
  ASSERT_TRUE(mhost::runMelText(text, "lights.ma")) << mhost::scriptEditorText();
  MFnSpotLight spot(node("spotShape"));
  EXPECT_NEAR(spot.coneAngle(), 55 * kDegree, 1e-12);
  EXPECT_NEAR(spot.penumbraAngle(), 5 * kDegree, 1e-12);
  EXPECT_EQ(spot.dropOff(), 3.0);
  EXPECT_TRUE(spot.useDepthMapShadows());
  EXPECT_EQ(spot.color(), MColor(1, 0.5f, 0.25f));
  MFnDirectionalLight sun(node("sunShape"));
  EXPECT_EQ(sun.numShadowSamples(), 9);
  EXPECT_TRUE(sun.useRayTraceShadows());
  MFnPointLight bulb(node("bulbShape"));
  EXPECT_EQ(bulb.decayRate(), 2);
  EXPECT_FLOAT_EQ(bulb.intensity(), 3.0f);
  EXPECT_FLOAT_EQ(MFnAmbientLight(node("fillShape")).ambientShade(), 0.8f);
  EXPECT_EQ(litColor("lit"), before);
  EXPECT_EQ(mhost::sceneText(), text);
}

}  // namespace
