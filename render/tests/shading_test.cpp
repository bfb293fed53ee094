// The shading calls of exported objects against the recorder: host materials as scene objects
// and as agents, pass by pass; bump displacement; shader holders' descriptions with their
// non-default parameters; the pass shaders and what beats them.

#include "render/RenderFrame.h"
#include "render/Shading.h"

#include "RenderFixture.h"

#include <maya/MFnDependencyNode.h>

namespace {

using namespace rendertest;
using rihost::RibRequest;
using throng::ShadingSettings;

// Returns the single value -99 when the parameter is missing, which no test expects, so an absent
// parameter cannot pass for an empty or zero one. It returns by value and may therefore be used on
// a temporary request.
std::vector<float> floatsOf(const RibRequest& r, const char* param) {
  const rihost::RibParam* p = r.param(param);
  return p ? p->value.floats : std::vector<float>{-99};
}
std::string textOf(const RibRequest& r, const char* param) {
  const rihost::RibParam* p = r.param(param);
  return p && !p->value.strings.empty() ? p->value.strings[0] : "<none>";
}
// Keeps the order in which the parameters were sent, so comparing against a list also checks that
// order.
Lines paramNames(const RibRequest& r) {
  Lines names;
  for (const rihost::RibParam& p : r.params) names.emplace_back(p.name());
  return names;
}
// The shader's name is the first string of the first argument. A request without arguments gives
// an empty name, which then fails the comparison.
std::string shaderOf(const RibRequest& r) { return r.args.empty() ? "" : r.args[0].strings.at(0); }

class Shading : public RenderTest {
 protected:
  // A plane "obj" in the shading group "objSG" of the material `type` "mat".
  void shadedPlane(const std::string& type) {
    // The group is made and connected to the material before the plane is forced into it. The
    // names "obj", "objSG" and "mat" are fixed, because the other helpers and the tests refer to
    // them.
    mel("polyPlane -n obj; sets -r true -nss true -em -n objSG; shadingNode -asShader " + type +
        " -n mat; connectAttr mat.outColor objSG.surfaceShader; sets -e -fe objSG obj;");
  }
  // A file node "<name>" reading `path` into `destination`.
  void fileInto(const std::string& name, const std::string& path, const std::string& destination) {
    mel("shadingNode -asTexture file -n " + name + "; setAttr -type \"string\" " + name + ".fileTextureName \"" + path +
        "\"; connectAttr " + name + ".outColor " + destination + ";");
  }
  // The pass shaders' settings as a render's state gives them.
  std::vector<RibRequest> shade(bool agent, int pass, std::uint16_t seed = 7) {
    // The three values set here come back in the pass shaders: 32 as the occlusion shader's
    // "samples", 0.5 as "focus" and 900 as "outoffocus" of the depth shader. Going through
    // `shadingSettingsOf` tests that hand-over as well.
    throng::RenderCommandState state;
    state.currentPass = pass;
    state.settings.occlusionSamples = 32;
    state.cameraNear = 0.5f;
    state.cameraFar = 900;
    const ShadingSettings settings = throng::shadingSettingsOf(state);
    // Shades "objShape", the shape below the plane's transform. The seed is fixed, so an agent's
    // variant pick is the same on every run.
    return recordCalls([&] { throng::emitObjectShading(pathOf("objShape"), agent, seed, settings); });
  }
  RibRequest onlySurface(bool agent, int pass) {
    // For tests whose plane has no displacement. If another call turns up the count fails, and if
    // there is none an empty request is returned rather than reading an empty vector.
    const std::vector<RibRequest> calls = shade(agent, pass);
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? RibRequest() : calls[0];
  }
};

TEST_F(Shading, ALambertInTheBeautyPass) {
  shadedPlane("lambert");
  // The transparency has different components on purpose. The expected opacity 0.75 is 1 - 0.25,
  // the first component; a mean of the three would give about 0.58.
  mel("setAttr mat.diffuse 0.6; setAttr mat.transparency 0.25 0.5 0.5; setAttr mat.color 0.2 0.3 0.4;");
  const RibRequest scene = onlySurface(false, throng::kPassBeauty);
  EXPECT_EQ(scene.name, "Surface");
  EXPECT_EQ(shaderOf(scene), "HrdTxtPlastic");
  EXPECT_EQ(paramNames(scene), (Lines{"Ks", "Kd", "Ka", "opacity", "roughness", "diffusecolor", "specularcolor",
                                      "mapname", "traname"}));
  // A lambert has no highlight, so Ks and the specular colour are zero. The roughness is still
  // sent, with the fixed value 0.1, because the list of parameters is the same for each material
  // in this pass.
  EXPECT_EQ(floatsOf(scene, "Ks"), std::vector<float>{0});
  EXPECT_EQ(floatsOf(scene, "Kd"), std::vector<float>{0.6f});
  EXPECT_EQ(floatsOf(scene, "Ka"), std::vector<float>{1});
  EXPECT_EQ(floatsOf(scene, "opacity"), std::vector<float>{0.75f});
  EXPECT_EQ(floatsOf(scene, "roughness"), std::vector<float>{0.1f});
  EXPECT_EQ(floatsOf(scene, "specularcolor"), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(floatsOf(scene, "diffusecolor"), (std::vector<float>{1, 1, 1}));  // never the material's colour
  EXPECT_EQ(textOf(scene, "mapname"), "");
  EXPECT_EQ(textOf(scene, "traname"), "");
  // As an agent in style 0 the colour is sent.
  const RibRequest agent = onlySurface(true, throng::kPassBeauty);
  // The one difference from the scene object with these settings: white is replaced by the
  // material's own colour, since an agent without a texture would otherwise lose it.
  EXPECT_EQ(floatsOf(agent, "diffusecolor"), (std::vector<float>{0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(floatsOf(agent, "Kd"), std::vector<float>{0.6f});
}

TEST_F(Shading, ABlinnSendsItsSpecularAndClampsTheRoughness) {
  shadedPlane("blinn");
  // Roughness is 1 - roll-off. The value 1.3 would give -0.3 and is raised to 0, while 0.3 further
  // down gives 0.7.
  mel("setAttr mat.specularRollOff 1.3; setAttr mat.specularColor 0.1 0.2 0.3;");
  for (bool agent : {false, true}) {
    const RibRequest r = onlySurface(agent, throng::kPassBeauty);
    EXPECT_EQ(floatsOf(r, "roughness"), std::vector<float>{0}) << agent;
    EXPECT_EQ(floatsOf(r, "Ks"), std::vector<float>{1}) << agent;
    EXPECT_EQ(floatsOf(r, "specularcolor"), (std::vector<float>{0.1f, 0.2f, 0.3f})) << agent;
  }
  mel("setAttr mat.specularRollOff 0.3;");
  EXPECT_NEAR(floatsOf(onlySurface(false, throng::kPassBeauty), "roughness").at(0), 0.7f, 1e-6);
}

TEST_F(Shading, TextureFilesAreRenamedToTex) {
  shadedPlane("lambert");
  fileInto("colorTex", "skin.png", "mat.color");
  mel("shadingNode -asTexture file -n alphaTex; setAttr -type \"string\" alphaTex.fileTextureName \"fog.tga\";"
      "connectAttr alphaTex.outColor mat.transparency;");
  const RibRequest scene = onlySurface(false, throng::kPassBeauty);
  // The extension is replaced whatever it was, for the colour and the transparency map alike:
  // "skin.png" becomes "skin.tex" and "fog.tga" becomes "fog.tex".
  EXPECT_EQ(textOf(scene, "mapname"), "skin.tex");
  EXPECT_EQ(textOf(scene, "traname"), "fog.tex");
  // An agent's textures go through the variant pick: a file that does not exist stays as it is,
  // and a texture leaves the diffuse colour white.
  const RibRequest agent = onlySurface(true, throng::kPassBeauty);
  EXPECT_EQ(textOf(agent, "mapname"), "skin.png");
  // Although "mat" is an agent's material here and its colour counts, a connected texture takes
  // over, and a tint on top of it would darken the map.
  EXPECT_EQ(floatsOf(agent, "diffusecolor"), (std::vector<float>{1, 1, 1}));
}

TEST_F(Shading, EachPassTakesItsVariant) {
  shadedPlane("lambert");
  mel("setAttr mat.color 0.2 0.3 0.4;");
  struct Case {
    int pass;
    bool agent;
    const char* shader;
    Lines params;
  };
  const Lines full = {"Ks", "Kd", "Ka", "opacity", "roughness", "diffusecolor", "specularcolor", "mapname", "traname"};
  const Lines noMaps = {"Ks", "Kd", "Ka", "opacity", "roughness", "diffusecolor", "specularcolor"};
  // Scene objects and agents change places in the last two passes. In the agent pass the scene
  // object gets the bare constant shader and the agent the full one without maps; in the terrain
  // pass it is the other way round.
  const Case cases[] = {
      {throng::kPassBeauty, false, "HrdTxtPlastic", full},
      {throng::kPassColor, false, "HrdConstant", {"diffusecolor", "mapname"}},
      {throng::kPassRtShadow, false, "HrdTxtPlastic", {"diffusecolor"}},
      {throng::kPassLight, false, "HrdTxtPlastic", noMaps},
      {throng::kPassRtShadowAgent, false, "HrdConstant", {"diffusecolor"}},
      {throng::kPassRtShadowTerrain, false, "HrdTxtPlastic", noMaps},
      {throng::kPassBeauty, true, "HrdTxtPlastic", full},
      {throng::kPassColor, true, "HrdConstant", {"diffusecolor", "mapname"}},
      {throng::kPassRtShadow, true, "HrdTxtPlastic", {"diffusecolor"}},
      {throng::kPassLight, true, "HrdTxtPlastic", noMaps},
      {throng::kPassRtShadowAgent, true, "HrdTxtPlastic", noMaps},
      {throng::kPassRtShadowTerrain, true, "HrdConstant", {"diffusecolor"}},
  };
  for (const Case& c : cases) {
    const RibRequest r = onlySurface(c.agent, c.pass);
    EXPECT_EQ(shaderOf(r), c.shader) << c.pass << " " << c.agent;
    // The whole list is compared, so a parameter that is sent but not wanted in a pass fails just
    // like a missing one.
    EXPECT_EQ(paramNames(r), c.params) << c.pass << " " << c.agent;
  }
  // The colour pass's agents send their colour; the ray-traced shadow's do not.
  EXPECT_EQ(floatsOf(onlySurface(true, throng::kPassColor), "diffusecolor"), (std::vector<float>{0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(floatsOf(onlySurface(true, throng::kPassRtShadow), "diffusecolor"), (std::vector<float>{1, 1, 1}));
}

// Builds up the order of precedence on one object: first the pass's own shader, then a hull shader
// that replaces it, then matte, which replaces both.
TEST_F(Shading, PassShadersMatteAndHull) {
  shadedPlane("lambert");
  mel("shadingNode -asShader displacementShader -n bump; connectAttr bump.displacement objSG.displacementShader;");
  // The shadow-map pass sends nothing at all.
  EXPECT_TRUE(shade(false, throng::kPassShadowMap).empty());
  std::vector<RibRequest> calls = shade(false, throng::kPassShadow);
  // The shadow pass changes the surface to "matte" but keeps the displacement, since a displaced
  // shape also casts a displaced shadow.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(shaderOf(calls[0]), "matte");
  EXPECT_EQ(calls[1].name, "Displacement");
  calls = shade(true, throng::kPassOcclusion);
  EXPECT_EQ(shaderOf(calls.at(0)), "HrdGatherAO");
  EXPECT_EQ(floatsOf(calls[0], "samples"), std::vector<float>{32});
  calls = shade(false, throng::kPassDepth);
  EXPECT_EQ(shaderOf(calls.at(0)), "HrdDOF");
  EXPECT_EQ(floatsOf(calls[0], "focus"), std::vector<float>{0.5f});
  EXPECT_EQ(floatsOf(calls[0], "outoffocus"), std::vector<float>{900});
  // A hull shader of one character is ignored; a longer one wins over the pass shaders.
  mel("addAttr -ln shaderHull -dt \"string\" obj; setAttr -type \"string\" obj.shaderHull \"h\";");
  // The text "h" is too short to count as a shader name, so the depth pass keeps its own shader.
  EXPECT_EQ(shaderOf(shade(false, throng::kPassDepth).at(0)), "HrdDOF");
  mel("setAttr -type \"string\" obj.shaderHull \"hullGlow\";");
  for (int pass : {throng::kPassBeauty, throng::kPassDepth, throng::kPassOcclusion}) {
    calls = shade(false, pass);
    EXPECT_EQ(shaderOf(calls.at(0)), "hullGlow");
    // The hull shader goes out by name alone; neither the material's nor the pass's parameters are
    // added to it.
    EXPECT_TRUE(calls[0].params.empty());
  }
  // Matte wins over both.
  mel("addAttr -ln matte -at bool obj; setAttr obj.matte 1;");
  calls = shade(true, throng::kPassOcclusion);
  // Two calls are the least to expect, the Matte attribute and then the surface. The displacement
  // is still connected, so more may follow.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "Matte");
  EXPECT_EQ(calls[0].args.at(0).ints, std::vector<int>{1});
  EXPECT_EQ(shaderOf(calls[1]), "matte");
}

TEST_F(Shading, BumpDisplacementSendsItsTextureAndGain) {
  shadedPlane("lambert");
  mel("shadingNode -asShader displacementShader -n bump; connectAttr bump.displacement objSG.displacementShader;");
  // Without a file: Km 1 alone.
  RibRequest r = shade(false, throng::kPassBeauty).at(1);
  EXPECT_EQ(shaderOf(r), "HrdBumpy");
  EXPECT_EQ(paramNames(r), Lines{"Km"});
  EXPECT_EQ(floatsOf(r, "Km"), std::vector<float>{1});
  mel("shadingNode -asTexture file -n bumpTex; setAttr -type \"string\" bumpTex.fileTextureName \"bumps.tif\";"
      "setAttr bumpTex.alphaGain 0.4; connectAttr bumpTex.outAlpha bump.displacement;");
  for (bool agent : {false, true}) {
    r = shade(agent, throng::kPassBeauty).at(1);
    EXPECT_EQ(paramNames(r), (Lines{"Km", "texturename"}));
    EXPECT_EQ(floatsOf(r, "Km"), std::vector<float>{0.4f});
    // A scene object's file is renamed to .tex without looking at the disk. An agent's name goes
    // through the variant pick and stays as it is, because there is no such file.
    EXPECT_EQ(textOf(r, "texturename"), agent ? "bumps.tif" : "bumps.tex");
  }
  // A name of two characters is not sent; Km still is the file's gain.
  mel("setAttr -type \"string\" bumpTex.fileTextureName \"ab\";");
  for (bool agent : {false, true}) {
    r = shade(agent, throng::kPassBeauty).at(1);
    EXPECT_EQ(paramNames(r), Lines{"Km"});
    EXPECT_EQ(floatsOf(r, "Km"), std::vector<float>{0.4f});
  }
}

class ShaderHolders : public Shading {
 protected:
  // A plane shaded by an HrdRMShader "holder" described by `info`, with float "rman_Kd", colour
  // "rman_tint" and string "rman_map".
  void shadedByHolder(const std::string& info) {
    // The attribute for a described parameter is its name with "rman_" in front, so "Kd" is read
    // from `rman_Kd`. `rman_tint` can be set only once its three components have been added. The
    // values chosen equal the defaults in `kHolderInfo`.
    mel("polyPlane -n obj; sets -r true -nss true -em -n objSG; createNode HrdRMShader -n holder;"
        "connectAttr holder.outColor objSG.surfaceShader; sets -e -fe objSG obj;"
        "setAttr -type \"string\" holder.shaderInfo \"" + info + "\";"
        "addAttr -ln rman_Kd -at \"float\" holder; setAttr holder.rman_Kd 0.5;"
        "addAttr -ln rman_tint -at float3 holder; addAttr -ln rman_tintR -at \"float\" -p rman_tint holder;"
        "addAttr -ln rman_tintG -at \"float\" -p rman_tint holder;"
        "addAttr -ln rman_tintB -at \"float\" -p rman_tint holder; setAttr holder.rman_tint 1 1 1;"
        "addAttr -ln rman_map -dt \"string\" holder; setAttr -type \"string\" holder.rman_map \"none\";");
  }
};

// The parts are separated by "||": the shader's name, a second item, the number of parameters and
// then the parameters. In each of these the first item is the name, the fourth the type and the
// seventh the default. "gone" has no matching attribute on the holder, so it is never sent.
const char* const kHolderInfo =
    "HrdSkin||skin.sl||4||Kd,x,x,float,x,x,0.5||tint,x,x,color,x,x,1 1 1||map,x,x,string,x,x,none"
    "||gone,x,x,float,x,x,2";

TEST_F(ShaderHolders, OnlyParametersAwayFromTheirDefaultsAreSent) {
  shadedByHolder(kHolderInfo);
  for (bool agent : {false, true}) {
    std::vector<RibRequest> calls = shade(agent, throng::kPassBeauty);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(shaderOf(calls[0]), "HrdSkin");
    EXPECT_TRUE(calls[0].params.empty());
  }
  // Within 0.0001 of the default still counts as the default.
  mel("setAttr holder.rman_Kd 0.50005;");
  // 0.50005 is 0.00005 away from the default 0.5 and still counts as equal. Without such a margin,
  // rounding alone could send a parameter nobody changed.
  EXPECT_TRUE(shade(false, throng::kPassBeauty).at(0).params.empty());
  mel("setAttr holder.rman_Kd 0.7; setAttr holder.rman_tint 1 0.5 1; setAttr -type \"string\" holder.rman_map \"map.tif\";");
  std::vector<RibRequest> calls = shade(false, throng::kPassBeauty);
  // Three parameters now differ, and the surface comes after the declarations, as the fourth call.
  // "gone" adds neither a declaration nor a value.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].name, "Declare");
  const RibRequest& r = calls[3];
  EXPECT_EQ(paramNames(r), (Lines{"Kd", "tint", "map"}));
  EXPECT_NEAR(floatsOf(r, "Kd").at(0), 0.7f, 1e-6);
  // Only the green component differs from the default, but a colour is sent whole.
  EXPECT_EQ(floatsOf(r, "tint"), (std::vector<float>{1, 0.5f, 1}));
  EXPECT_EQ(textOf(r, "map"), "map.tex");
  mel("setAttr -type \"string\" holder.rman_map \"map.tex.tif\";");
  // The name already contains ".tex", so it is passed on unchanged, whereas "map.tif" above became
  // "map.tex".
  EXPECT_EQ(textOf(shade(false, throng::kPassBeauty).back(), "map"), "map.tex.tif");
  // Agents pass the text through the variant pick: a missing file stays as it is.
  EXPECT_EQ(textOf(shade(true, throng::kPassBeauty).back(), "map"), "map.tex.tif");
}

TEST_F(ShaderHolders, ADescriptionCutShortSendsWhatCameBefore) {
  // Five announced, three complete, then one with too few items.
  shadedByHolder("HrdSkin||skin.sl||5||Kd,x,x,float,x,x,0||tint,x,x,color,x,x,0 0 0||map,x,x");
  for (bool agent : {false, true}) {
    // The surface is the last call, after the declarations of its parameters, so `back` finds it
    // however many of those there are.
    const RibRequest r = shade(agent, throng::kPassBeauty).back();
    EXPECT_EQ(shaderOf(r), "HrdSkin");
    // The defaults in this description are zero while the holder has 0.5 and 1 1 1, so the two
    // complete parameters are both sent. The incomplete "map" ends the reading, and what was read
    // before it is kept.
    EXPECT_EQ(paramNames(r), (Lines{"Kd", "tint"})) << agent;
  }
  // No count at all: the shader alone.
  mel("setAttr -type \"string\" holder.shaderInfo \"HrdBare\";");
  const RibRequest r = shade(false, throng::kPassBeauty).back();
  EXPECT_EQ(shaderOf(r), "HrdBare");
  EXPECT_TRUE(r.params.empty());
}

TEST_F(ShaderHolders, ADisplacementHolderSendsADisplacement) {
  // A count of 0 keeps the surface free of parameters, so the "amp" checked below can only come
  // from the displacement holder.
  shadedByHolder("HrdSkin||x||0");
  mel("createNode HrdRMDispMat -n dispHolder; connectAttr dispHolder.displacement objSG.displacementShader;"
      "setAttr -type \"string\" dispHolder.shaderInfo \"HrdRipple||x||1||amp,x,x,float,x,x,1\";"
      "addAttr -ln rman_amp -at \"float\" dispHolder; setAttr dispHolder.rman_amp 3;");
  for (bool agent : {false, true}) {
    // The displacement follows the surface, so it is the last call. Its amplitude 3 differs from
    // the described default 1 and is therefore sent, for scene objects and agents alike.
    const RibRequest r = shade(agent, throng::kPassBeauty).back();
    EXPECT_EQ(r.name, "Displacement");
    EXPECT_EQ(shaderOf(r), "HrdRipple");
    EXPECT_EQ(floatsOf(r, "amp"), std::vector<float>{3});
  }
}

}  // namespace
