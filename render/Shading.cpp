/*
 * Turns the host's shading of a shape into RiSurface, RiDisplacement and RiMatte calls in the
 * current RenderMan context. emitObjectShading is the entry for a whole shape: it finds the
 * shading group, lets switches on the transform and the render pass override the surface, and
 * otherwise sends the surface and displacement nodes to a translation. Shader holder nodes are
 * written by the shader name and parameters in their description, and host materials are mapped
 * onto a few fixed shaders. Each way exists for scene objects, whose textures are renamed to
 * ".tex", and for agents, whose textures go through pickRandomTexture with the agent's seed.
 * ShadingParams holds the values of each parameter list until its call is made.
 */
#include "render/Shading.h"

#include "core/Numeric.h"
#include "core/Random.h"
#include "core/SceneGraph.h"
#include "core/Text.h"
#include "render/RenderFrame.h"
#include "render/ShaderInfo.h"
#include "render/ShaderNodes.h"

#include <maya/MFileObject.h>
#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MSelectionList.h>

#include <ri.h>

#include <deque>
#include <string>
#include <vector>

namespace throng {
namespace {

// At most this many sequences are compared per texture.
constexpr unsigned int kShadingMaxSequences = 150;

// A parameter list whose values stay valid until the call that takes it returns.
class ShadingParams {
 public:
  // A float uses the first of three slots; sharing the storage type with colours lets add() serve
  // both.
  void addFloat(const char* token, float v) { add(token, &floats_.emplace_back(Floats{{v, 0, 0}})); }
  void addColor(const char* token, const float c[3]) {
    add(token, &floats_.emplace_back(Floats{{c[0], c[1], c[2]}}));
  }
  // RenderMan takes a string value as the address of a char pointer, so both the text and the
  // pointer to it have to outlive this call. The pointer is taken after the text has reached its
  // final place, since moving a short string would change its address.
  void addString(const char* token, const std::string& value) {
    Text& t = texts_.emplace_back();
    t.text = value;
    t.pointer = const_cast<char*>(t.text.c_str());
    tokens_.push_back(keep(token));
    values_.push_back(&t.pointer);
  }
  // The shader name is kept like a token but not put into tokens_, so it does not count as a
  // parameter.
  void surface(const char* shader) {
    RiSurfaceV(keep(shader), count(), tokens_.data(), values_.data());
  }
  void displacement(const char* shader) {
    RiDisplacementV(keep(shader), count(), tokens_.data(), values_.data());
  }

 private:
  struct Floats {
    float v[3];
  };
  struct Text {
    std::string text;
    char* pointer = nullptr;
  };
  // Copies the token, so the caller's string may go away before the shader call.
  RtToken keep(const char* token) { return const_cast<char*>(names_.emplace_back(token).c_str()); }
  void add(const char* token, Floats* f) {
    tokens_.push_back(keep(token));
    values_.push_back(f->v);
  }
  RtInt count() const { return static_cast<RtInt>(tokens_.size()); }

  // These have to be deques: growing at the end leaves existing elements where they are, so the
  // pointers held in tokens_ and values_ stay valid. With vectors, a later add could leave them
  // dangling.
  std::deque<std::string> names_;
  std::deque<Floats> floats_;
  std::deque<Text> texts_;
  // Parallel arrays: entry i of values_ belongs to entry i of tokens_, so each add function
  // appends to both. They may reallocate, because their own addresses are taken only when the
  // shader call is made.
  std::vector<RtToken> tokens_;
  std::vector<RtPointer> values_;
};

// Gives a null plug when the node lacks the attribute, which callers use to tell optional and
// dynamic attributes apart from set ones.
MPlug shadingPlug(const MObject& node, const char* name) {
  MStatus status;
  MPlug plug = MFnDependencyNode(node).findPlug(name, false, &status);
  return status ? plug : MPlug();
}

// Leaves `out` untouched when it returns false, so callers can fill in a default first and ignore
// the result.
bool readShadingColor(const MPlug& plug, float out[3]) {
  if (plug.isNull() || plug.numChildren() < 3) return false;
  for (unsigned int i = 0; i < 3; ++i) out[i] = plug.child(i).asFloat();
  return true;
}

bool shadingNodeIs(const MObject& node, const MTypeId& id) {
  return !node.isNull() && MFnDependencyNode(node).typeId() == id;
}

// The first "file" node upstream of the node's plug, or null.
MObject firstFileUpstream(const MObject& node, const char* plugName) {
  MObjectArray files;
  collectConnectedNodesOfType(node, plugName, false, "file", &files);
  return files.length() > 0 ? files[0] : MObject();
}

MString fileTextureNameOf(const MObject& file) {
  return shadingPlug(file, "fileTextureName").asString();
}

std::string texNamed(const MString& name) {
  std::string renamed = name.asChar();
  text::replaceExtensionWithTex(&renamed);
  return renamed;
}

// A node without the attribute counts as off.
bool readsByAgent(const MObject& node) {
  const MPlug plug = shadingPlug(node, "texRandByAgent");
  return !plug.isNull() && plug.asBool();
}

// The material's values that both translations read, colour and textures aside.
struct MaterialValues {
  // These values stand when the material has no matching attribute.
  float ks = 1, kd = 0.5f, ka = 1, opacity = 1, roughness = 0.1f;
  float diffuse[3] = {1, 1, 1};
  float specular[3] = {1, 1, 1};
  std::string mapname, traname;
};

// Absent attributes leave the defaults in place, except for the specular colour: a material
// without one, such as a Lambert, gets Ks 0 and black highlights.
void readMaterialValues(const MObject& material, MaterialValues* v) {
  const MPlug diffuse = shadingPlug(material, "diffuse");
  if (!diffuse.isNull()) v->kd = diffuse.asFloat();
  float transparency[3];
  // Opacity comes from the red component alone: a transparency of (0.25, 0.5, 0.5) gives 0.75.
  if (readShadingColor(shadingPlug(material, "transparency"), transparency)) v->opacity = 1.0f - transparency[0];
  const MPlug rollOff = shadingPlug(material, "specularRollOff");
  if (!rollOff.isNull()) {
    // A roll-off of 0.7 gives a roughness of 0.3; a roll-off above 1 would turn it negative and is
    // held at 0.
    v->roughness = 1.0f - rollOff.asFloat();
    if (v->roughness < 0.0f) v->roughness = 0.0f;
  }
  if (!readShadingColor(shadingPlug(material, "specularColor"), v->specular)) {
    v->ks = 0.0f;
    v->specular[0] = v->specular[1] = v->specular[2] = 0.0f;
  }
}

// The plastic and constant calls that both translations choose from by variant or style.
enum class MaterialCall { kFull, kConstantWithMap, kPlasticDiffuse, kPlasticNoMaps, kConstantDiffuse, kNone };

void emitMaterialCall(const MaterialValues& v, MaterialCall call) {
  ShadingParams p;
  switch (call) {
    // Both cases send the same weights and colours; only kFull adds the two texture names.
    case MaterialCall::kFull:
    case MaterialCall::kPlasticNoMaps:
      p.addFloat("Ks", v.ks);
      p.addFloat("Kd", v.kd);
      p.addFloat("Ka", v.ka);
      p.addFloat("uniform float opacity", v.opacity);
      p.addFloat("roughness", v.roughness);
      p.addColor("uniform color diffusecolor", v.diffuse);
      p.addColor("specularcolor", v.specular);
      if (call == MaterialCall::kFull) {
        p.addString("uniform string mapname", v.mapname);
        p.addString("uniform string traname", v.traname);
      }
      p.surface("HrdTxtPlastic");
      return;
    case MaterialCall::kConstantWithMap:
      p.addColor("uniform color diffusecolor", v.diffuse);
      p.addString("uniform string mapname", v.mapname);
      p.surface("HrdConstant");
      return;
    // Sends the colour only, so the weights, roughness and opacity are the shader's own defaults.
    case MaterialCall::kPlasticDiffuse:
      p.addColor("uniform color diffusecolor", v.diffuse);
      p.surface("HrdTxtPlastic");
      return;
    case MaterialCall::kConstantDiffuse:
      p.addColor("uniform color diffusecolor", v.diffuse);
      p.surface("HrdConstant");
      return;
    case MaterialCall::kNone:
      return;
  }
}

void emitBumpy(float km, const std::string& texture) {
  ShadingParams p;
  p.addFloat("uniform float Km", km);
  // A name of one or two characters counts as no texture; the displacement call is still made with
  // Km alone.
  if (texture.size() > 2) p.addString("texturename", texture);
  p.displacement("HrdBumpy");
}

// The shader holders' parameters that differ from their defaults; `agentSeed` null for scene
// objects (".tex" renaming), else the agents' random variants.
void emitHolder(const MObject& holder, int mode, const std::uint16_t* agentSeed) {
  const ShaderDescription d = parseShaderInfo(shadingPlug(holder, "shaderInfo").asString().asChar());
  const bool byAgent = agentSeed && readsByAgent(holder);
  // Shared by all string parameters of this holder, so that the first texture found in a sequence
  // sets the random offset for the ones after it.
  int counter = 0;
  ShadingParams p;
  for (const ShaderParameter& param : d.parameters) {
    // Parameter Kd is read from the attribute rman_Kd; a parameter without its attribute is left
    // to the shader's default.
    const MPlug plug = shadingPlug(holder, ("rman_" + param.name).c_str());
    if (plug.isNull()) continue;
    const char* name = param.name.c_str();
    if (param.type == "string") {
      MString value = plug.asString();
      const std::string firstDefault = param.defaults.empty() ? std::string() : param.defaults[0];
      if (firstDefault == value.asChar()) continue;
      // The list uses bare parameter names, so RenderMan has to learn the type before the shader
      // call at the end. Parameters equal to their defaults are skipped above and need no
      // declaration.
      RiDeclare(const_cast<char*>(name), const_cast<char*>(param.type.c_str()));
      if (agentSeed) {
        pickRandomTexture(&value, *agentSeed, &counter, byAgent);
        p.addString(name, value.asChar());
      } else {
        std::string renamed = value.asChar();
        // Scene objects keep a value that already contains ".tex" anywhere in it; others are
        // renamed.
        if (renamed.find(".tex") == std::string::npos) text::replaceExtensionWithTex(&renamed);
        p.addString(name, renamed);
      }
    } else if (param.defaults.size() == 1) {
      const float value = plug.asFloat();
      if (nearlyEqual(value, text::parseFloat(param.defaults[0]))) continue;
      RiDeclare(const_cast<char*>(name), const_cast<char*>(param.type.c_str()));
      p.addFloat(name, value);
    } else if (param.defaults.size() == 3) {
      float value[3];
      if (!readShadingColor(plug, value)) continue;
      bool same = true;
      for (int i = 0; i < 3; ++i) same = same && nearlyEqual(value[i], text::parseFloat(param.defaults[i]));
      if (same) continue;
      RiDeclare(const_cast<char*>(name), const_cast<char*>(param.type.c_str()));
      p.addColor(name, value);
    }
  }
  // The shader is written even when no parameter differs from its default. Modes other than 0 and
  // 2 write no shader.
  if (mode == 0) p.surface(d.shader.c_str());
  if (mode == 2) p.displacement(d.shader.c_str());
}

// The first HrdTexInfo node of the scene, or null. The walk keeps the plug-in's dependency nodes
// only, in the scene's order.
MObject firstTextureInfo() {
  for (MItDependencyNodes it(MFn::kPluginDependNode); !it.isDone(); it.next()) {
    const MObject node = it.thisNode();
    if (shadingNodeIs(node, HrdTexInfo::kTypeId)) return node;
  }
  return MObject();
}

}  // namespace

ShadingSettings shadingSettingsOf(const RenderCommandState& state) {
  ShadingSettings settings;
  settings.pass = state.currentPass;
  settings.occlusionSamples = state.settings.occlusionSamples;
  settings.cameraNear = state.cameraNear;
  settings.cameraFar = state.cameraFar;
  return settings;
}

// The result is an index into kSceneCalls and kAgentCalls, so the numbers and the order of both
// tables belong together. Passes without an entry give -1, for which both translations write no
// surface; emitObjectShading handles the shadow, occlusion and depth passes before it asks.
int shadingVariantOfPass(int pass) {
  switch (pass) {
    case kPassBeauty:
      return 0;
    case kPassLight:
      return 3;
    case kPassRtShadow:
      return 2;
    case kPassColor:
      return 1;
    case kPassRtShadowAgent:
      return 4;
    case kPassRtShadowTerrain:
      return 5;
    default:
      return -1;
  }
}

// A shape with several shading groups, for instance with materials per face, is shaded as a whole
// by the first one. Other sets that contain the shape are passed over.
MObject firstShadingGroup(const MDagPath& shape) {
  MSelectionList list;
  if (!list.add(shape)) return MObject();
  MObjectArray sets;
  if (!MGlobal::getAssociatedSets(list, sets)) return MObject();
  // Only shading groups are restricted to renderable members.
  for (unsigned int i = 0; i < sets.length(); ++i)
    if (sets[i].hasFn(MFn::kShadingEngine)) return sets[i];
  return MObject();
}

MObject findDisplacementShader(const MObject& shadingGroup) {
  if (shadingGroup.isNull()) return MObject();
  const MPlug plug = shadingPlug(shadingGroup, "displacementShader");
  if (plug.isNull()) return MObject();
  MPlugArray sources;
  // Asks for the incoming side only: the node that drives this plug, not those it drives.
  plug.connectedTo(sources, true, false);
  return sources.length() == 1 ? sources[0].node() : MObject();
}

void emitMayaMaterial(const MObject& material, int variant) {
  MaterialValues v;
  const MObject colorFile = firstFileUpstream(material, "color");
  if (!colorFile.isNull()) v.mapname = texNamed(fileTextureNameOf(colorFile));
  const MObject transparencyFile = firstFileUpstream(material, "transparency");
  if (!transparencyFile.isNull()) v.traname = texNamed(fileTextureNameOf(transparencyFile));
  readMaterialValues(material, &v);
  // Indexed by the variant. Entries 4 and 5 are the reverse of those in kAgentCalls: in the agent
  // shadow pass scene objects get the constant shader and agents the plastic one, and in the
  // terrain shadow pass it is the other way round.
  static const MaterialCall kSceneCalls[] = {MaterialCall::kFull,          MaterialCall::kConstantWithMap,
                                             MaterialCall::kPlasticDiffuse, MaterialCall::kPlasticNoMaps,
                                             MaterialCall::kConstantDiffuse, MaterialCall::kPlasticNoMaps};
  emitMaterialCall(v, variant >= 0 && variant <= 5 ? kSceneCalls[variant] : MaterialCall::kNone);
}

// The strength is the file's alphaGain. Without a file upstream, the shader is still written, with
// Km 1 and no texture.
void emitBumpDisplacement(const MObject& displacementNode) {
  if (displacementNode.isNull()) return;
  float km = 1.0f;
  std::string texture;
  const MObject file = firstFileUpstream(displacementNode, "displacement");
  if (!file.isNull()) {
    texture = texNamed(fileTextureNameOf(file));
    km = shadingPlug(file, "alphaGain").asFloat();
  }
  emitBumpy(km, texture);
}

void emitShaderInfo(const MObject& holder, int mode) { emitHolder(holder, mode, nullptr); }

void emitHostMaterialSurface(const MObject& material, std::uint16_t seed, int style) {
  static const MaterialCall kAgentCalls[] = {MaterialCall::kFull,          MaterialCall::kConstantWithMap,
                                             MaterialCall::kPlasticDiffuse, MaterialCall::kPlasticNoMaps,
                                             MaterialCall::kPlasticNoMaps,  MaterialCall::kConstantDiffuse};
  if (style < 0 || style > 5) return;
  MaterialValues v;
  const bool byAgent = readsByAgent(material);
  // One counter for both textures: the colour file is handled first, so its sequence sets the
  // offset and the transparency file reuses it. Changing the order would change which variants an
  // agent gets.
  int counter = 0;
  const MObject colorFile = firstFileUpstream(material, "color");
  if (!colorFile.isNull()) {
    MString name = fileTextureNameOf(colorFile);
    pickRandomTexture(&name, seed, &counter, byAgent);
    v.mapname = name.asChar();
  }
  const MObject transparencyFile = firstFileUpstream(material, "transparency");
  if (!transparencyFile.isNull()) {
    MString name = fileTextureNameOf(transparencyFile);
    pickRandomTexture(&name, seed, &counter, byAgent);
    v.traname = name.asChar();
  }
  // The plain colour is read only for styles 0 and 1, and only when no file drives it; otherwise
  // the diffuse colour stays white.
  if ((style == 0 || style == 1) && colorFile.isNull()) readShadingColor(shadingPlug(material, "color"), v.diffuse);
  readMaterialValues(material, &v);
  emitMaterialCall(v, kAgentCalls[style]);
}

void emitHostDisplacement(const MObject& node, std::uint16_t seed) {
  if (node.isNull()) return;
  float km = 1.0f;
  std::string texture;
  // Starts afresh, so the displacement's offset does not depend on the sequences found for the
  // surface.
  int counter = 0;
  const MObject file = firstFileUpstream(node, "displacement");
  if (!file.isNull()) {
    MString name = fileTextureNameOf(file);
    pickRandomTexture(&name, seed, &counter, readsByAgent(node));
    texture = name.asChar();
    km = shadingPlug(file, "alphaGain").asFloat();
  }
  emitBumpy(km, texture);
}

void emitShaderNode(const MObject& holder, int mode, std::uint16_t seed) {
  // Checked before emitHolder, so that an unsupported mode issues no declarations either.
  if (mode != 0 && mode != 2) return;
  emitHolder(holder, mode, &seed);
}

// Replaces the path by one member of its numbered sequence, chosen from the seed, or by its ".tex"
// name when it belongs to no known sequence. A path whose file does not exist is left as it is.
// `counter` has to be 0 before the first texture of a shader and is then passed on unchanged by
// the caller.
void pickRandomTexture(MString* path, std::uint16_t seed, int* counter, bool byAgent) {
  MFileObject file;
  file.setRawFullName(*path);
  if (!file.exists()) return;
  *path = file.resolvedFullName();
  const MObject info = firstTextureInfo();
  const MPlug fullNames = info.isNull() ? MPlug() : shadingPlug(info, "orgFullName");
  // The limit itself means "not found", since valid matches end one below it.
  unsigned int match = kShadingMaxSequences;
  if (!fullNames.isNull()) {
    for (unsigned int i = 0; i < kShadingMaxSequences; ++i) {
      const MString entry = fullNames.elementByLogicalIndex(i).asString();
      // This marker ends the list; entries after it are not looked at.
      if (entry == "_NULL_") break;
      if (entry == *path) {
        match = i;
        break;
      }
    }
  }
  if (match == kShadingMaxSequences) {
    std::string renamed = path->asChar();
    text::replaceExtensionWithTex(&renamed);
    *path = renamed.c_str();
    return;
  }
  // The first match sets the counter to its index plus 1, because 0 means "not set yet". Later
  // textures of the same shader keep that value even when they match another sequence.
  if (*counter == 0) *counter = static_cast<int>(match) + 1;
  // Index 2 gives counter 3 and the offset 3 * 0.77 + 17.7563 = 20.0663. By agent, the offset is
  // the same constant for every shader, so it no longer depends on which sequence matched first.
  const float s = byAgent ? 17.7563f : static_cast<float>(*counter * 0.77 + 17.7563);
  const int start = shadingPlug(info, "startID").elementByLogicalIndex(match).asShort();
  const int end = shadingPlug(info, "endID").elementByLogicalIndex(match).asShort();
  float lower = static_cast<float>(start);
  // One past the end, because the cast below drops the fraction: for 1 to 4 the range is 1 to 5,
  // and a draw of 4.6 gives 4. The clamps keep a draw of exactly 5 inside the sequence.
  float upper = static_cast<float>(end + 1);
  int v = static_cast<int>(seededRandomInRange(seed, s, &lower, &upper));
  if (v < start) v = start;
  if (v > end) v = end;
  // The number is appended without leading zeros: the prefix "leaf_" and 3 give "leaf_3.tex".
  const MString prefix = shadingPlug(info, "orgNamePre").elementByLogicalIndex(match).asString();
  *path = prefix + std::to_string(v).c_str() + ".tex";
}

// The surface follows a fixed priority: matte switch, shader named on the transform, shader of the
// pass, shader holder, host material. The first that applies wins. `seed` matters for agents only.
void emitObjectShading(const MDagPath& shape, bool isAgent, std::uint16_t seed, const ShadingSettings& settings) {
  if (settings.pass == kPassShadowMap) return;
  const MObject group = firstShadingGroup(shape);
  if (group.isNull()) return;
  const MObject surface = findSurfaceShader(group);
  if (!surface.isNull()) {
    // The switches are attributes of the transform directly above the shape, so they are looked up
    // one node higher on a copy of the path.
    MDagPath parentPath = shape;
    parentPath.pop();
    const MObject parent = parentPath.node();
    const MPlug matte = shadingPlug(parent, "matte");
    const MPlug hull = shadingPlug(parent, "shaderHull");
    const std::string hullText = hull.isNull() ? std::string() : hull.asString().asChar();
    if (!matte.isNull() && matte.asBool()) {
      // RiMatte stays in force in the current attribute state and is not reset here, so the
      // caller's attribute block has to bound it.
      RiMatte(RI_TRUE);
      RiSurface(const_cast<char*>("matte"), RI_NULL);
    } else if (hullText.size() > 1) {
      RiSurface(const_cast<char*>(hullText.c_str()), RI_NULL);
    } else if (settings.pass == kPassShadow) {
      RiSurface(const_cast<char*>("matte"), RI_NULL);
    } else if (settings.pass == kPassOcclusion) {
      ShadingParams p;
      p.addFloat("uniform float samples", settings.occlusionSamples);
      p.surface("HrdGatherAO");
    } else if (settings.pass == kPassDepth) {
      ShadingParams p;
      // The camera's near and far distances become the two ends of the depth shader's range.
      p.addFloat("uniform float focus", settings.cameraNear);
      p.addFloat("uniform float outoffocus", settings.cameraFar);
      p.surface("HrdDOF");
    } else if (shadingNodeIs(surface, HrdRMShader::kTypeId)) {
      if (isAgent) {
        emitShaderNode(surface, 0, seed);
      } else {
        emitShaderInfo(surface, 0);
      }
    } else {
      const int variant = shadingVariantOfPass(settings.pass);
      if (isAgent) {
        emitHostMaterialSurface(surface, seed, variant);
      } else {
        emitMayaMaterial(surface, variant);
      }
    }
  }
  // Handled apart from the surface, and so also when a matte switch or a pass replaced it:
  // displacement moves the geometry and has to agree between passes.
  const MObject displacement = findDisplacementShader(group);
  if (displacement.isNull()) return;
  if (shadingNodeIs(displacement, HrdRMDispMat::kTypeId)) {
    if (isAgent) {
      emitShaderNode(displacement, 2, seed);
    } else {
      emitShaderInfo(displacement, 2);
    }
  } else if (isAgent) {
    emitHostDisplacement(displacement, seed);
  } else {
    emitBumpDisplacement(displacement);
  }
}

}  // namespace throng
