/*
 * Sends one frame's world to the RenderMan Interface as an ordered run of calls, where earlier
 * calls set the state that later ones inherit. writeWorld sets the pass's attributes and
 * declarations, then the lights, then walks the items and gives each exported object a block
 * holding its attributes, its shading and last its geometry. The transformation is split between
 * two steps: a static one is concatenated with the attributes, a moving one is written as a motion
 * block just before the geometry. The light export context is shared state and must be set before
 * the lights emit.
 */
#include "render/WorldBlock.h"

#include "core/PlugValues.h"
#include "core/Random.h"
#include "core/Text.h"
#include "render/RibLightData.h"
#include "render/Shading.h"

#include <maya/MFloatPointArray.h>
#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

#include <algorithm>
#include <cstdint>
#include <ri.h>

namespace throng {
namespace {

RtToken worldToken(const char* text) { return const_cast<RtToken>(text); }

void worldIntAttribute(const char* name, const char* token, RtInt value) {
  RiAttribute(worldToken(name), worldToken(token), &value, RI_NULL);
}

void worldFloatAttribute(const char* name, const char* token, RtFloat value) {
  RiAttribute(worldToken(name), worldToken(token), &value, RI_NULL);
}

void worldStringAttribute(const char* name, const std::string& token, const std::string& value) {
  RtString text = const_cast<RtString>(value.c_str());
  RiAttribute(worldToken(name), const_cast<RtToken>(token.c_str()), &text, RI_NULL);
}

// Both sides keep the translation in the fourth row, so the elements are copied without
// transposing; doubles narrow to single precision.
void worldMatrix(const MMatrix& m, RtMatrix out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = static_cast<RtFloat>(m(r, c));
}

// Both samples must exist; the caller tests that. RiTransform replaces the current transformation
// instead of adding to it, so the matrices have to be complete.
void worldTransformMotion(const RenderCommandState& state, const RibGeometryEntry& item) {
  RtMatrix first, second;
  worldMatrix(item.sample0->matrix, first);
  worldMatrix(item.sample1->matrix, second);
  RiMotionBegin(2, state.settings.shutterOpen, state.settings.shutterClose);
  RiTransform(first);
  RiTransform(second);
  RiMotionEnd();
}

bool worldLightPass(int pass) {
  return pass == kPassBeauty || pass == kPassShadow || pass == kPassLight || pass == kPassRtShadow ||
         pass == kPassRtShadowAgent || pass == kPassRtShadowTerrain;
}

bool worldIsLight(const RibGeometryEntry& item) { return item.sample0 && item.sample0->kind == kRibLight; }

// The transformation and geometry of one object (the steps after its attributes and shading).
void writeWorldObjectGeometry(const RenderCommandState& state, RibGeometryEntry& item, bool agent) {
  const RenderSettings& s = state.settings;
  const bool shadowMaps = state.currentPass == kPassShadowMap;
  const bool twoSamples = item.sample0 && item.sample1;
  if (!shadowMaps && twoSamples) {
    if (agent && !item.transformMoves && s.motionBlur && !s.deformBlur && item.sampleMatrices.length() > 1) {
      // The posed mesh stands still in the rig: its motion is the root joint's.
      const MMatrix root0 = item.sampleMatrices[0];
      const MMatrix root1 = item.sampleMatrices[1];
      item.sample1->matrix = item.sample0->matrix * (root1 * root0.inverse());
    }
    // The motion block reads sample 1's matrix, so the replacement above has to come first.
    if (agent ? (s.motionBlur && !s.procPrim) : (s.motionBlur && item.transformMoves))
      worldTransformMotion(state, item);
  }

  const bool deformed = s.deformBlur && item.geometryMoves && twoSamples;
  const bool deformedHere = !shadowMaps && deformed;
  // Sample 0 must receive the next points before it emits below. With switches 4 and 6 both on and
  // no procedural, sample 0 is then emitted once, with those points handed to it, and no
  // deformation motion block is opened.
  if (deformedHere && s.rmAttr[4]) {
    MFloatPointArray next;
    item.sample1->copyPoints(&next);
    item.sample0->setNextSamplePoints(next);
  }
  const bool bothSamples = deformedHere && (!s.rmAttr[4] || !s.rmAttr[6]);
  if (bothSamples && !s.procPrim) RiMotionBegin(2, 0.0f, static_cast<RtFloat>(state.samples[0].shutter));
  // A deforming procedural emits sample 1 alone. The test uses `deformed`, not `deformedHere`, so
  // this holds in the shadow map pass too.
  const bool skipFirst = deformed && s.procPrim;
  if (!skipFirst) item.sample0->emit();
  if (bothSamples || skipFirst) {
    // A deformed procedural carries both poses in its second request, which is never left out.
    item.sample1->emit();
    if (bothSamples && !s.procPrim) RiMotionEnd();
  }
}

}  // namespace

void declareRibTokens(const RenderCommandState& state) {
  struct Token {
    const char* name;
    const char* declaration;
    bool depthOnly;
  };
  static const Token kTokens[] = {
      {"depthfilter", "string", false},
      {"jitter", "integer", false},
      {"transmission", "string", false},
      {"motion_vector", "varying vector", false},
      {"P", "vertex point", false},
      {"st", "facevarying float[2]", false},
      {"decay", "float", false},
      {"mapname", "string", false},
      {"traname", "string", false},
      {"diffusecolor", "color", false},
      {"ambientcolor", "color", false},
      {"Km", "float", false},
      {"shadowmap", "string", false},
      {"shadowname", "string", false},
      {"samples", "float", false},
      {"focus", "float", true},
      {"outoffocus", "float", true},
      {"displacements", "integer", false},
      {"transmission", "integer", false},
      {"specular", "integer", false},
      {"transmissionhitmode", "string", false},
      {"specularhitmode", "string", false},
  };
  for (const Token& t : kTokens)
    if (!t.depthOnly || state.currentPass == kPassDepth)
      RiDeclare(const_cast<char*>(t.name), const_cast<char*>(t.declaration));
}

void emitObjectAttributes(const RenderCommandState& state, const MDagPath& path, const RibGeometryEntry& item,
                          bool agent) {
  const RenderSettings& s = state.settings;
  worldStringAttribute("identifier", "name", path.fullPathName().asChar());

  if (agent) {
    // Only the low 16 bits seed the draws, so agents 1 and 65537 get the same Agent__ID while
    // Agent__Index still tells them apart. The types stand inline in the tokens, so these names
    // need no declaration beforehand.
    const std::uint32_t seed = static_cast<std::uint32_t>(item.agentId) & 0xFFFFu;
    if (s.rmAttr[0]) worldFloatAttribute("user", "uniform float Agent__Index", static_cast<RtFloat>(item.agentId));
    if (s.rmAttr[1])
      worldFloatAttribute("user", "uniform float Body__Index", static_cast<RtFloat>(item.geometryIndex));
    if (s.rmAttr[2]) worldFloatAttribute("user", "uniform float Agent__ID", seededRandom(seed, 15.7191f, false));
    if (s.rmAttr[3]) {
      // Gives each mesh index its own draw position under the agent's seed: index 0 gives
      // 17.21797, index 2 gives 24.64257.
      const float x = static_cast<float>(item.geometryIndex) * 3.7123f + 17.21797f;
      worldFloatAttribute("user", "uniform float Body__ID", seededRandom(seed, x, false));
    }
  }

  MDagPath parentPath = path;
  // The user attributes and the bound are read from the node above the shape, so the last path
  // element is dropped first.
  parentPath.pop();
  const MObject parent = parentPath.length() > 0 ? parentPath.node() : MObject::kNullObj;
  if (!parent.isNull() && hasAttribute(parent, "HrdRMAttr")) {
    const std::string attrText = namedPlug(parent, "HrdRMAttr").asString().asChar();
    const std::vector<std::string> words = text::splitString(" ", attrText);
    if (words.size() > 1) {
      // Words are taken in pairs and an odd last one is dropped: the words a, 1, b write only a =
      // 1. A blank word ends the walk, with the earlier pairs already written.
      for (std::size_t k = 0; k + 1 < words.size(); k += 2) {
        const std::string& name = words[k];
        const std::string& value = words[k + 1];
        if (name.empty() || value.empty() || name == " " || value == " ") break;
        worldStringAttribute("user", "uniform string " + name, value);
      }
    }
  }
  const float bound =
      !parent.isNull() && hasAttribute(parent, "displacementBound") ? plugFloat(parent, "displacementBound") : 1.0f;
  worldFloatAttribute("displacementbound", "sphere", bound);

  if (!parent.isNull() && parent.hasFn(MFn::kTransform)) {
    const bool noBlur = !s.motionBlur && !s.deformBlur;
    const bool shadowMaps = state.currentPass == kPassShadowMap;
    // A scene object that does not move keeps this static matrix even under blur, since
    // writeWorldObjectGeometry writes a transform motion block only for those that move. The
    // shadow map pass takes it too, because that step writes no motion there.
    const bool concat = agent ? (noBlur || shadowMaps) : (noBlur || !item.transformMoves || shadowMaps);
    if (concat) {
      RtMatrix m;
      worldMatrix(path.inclusiveMatrix(), m);
      RiConcatTransform(m);
    }
  }
  RiShadingInterpolation(worldToken("smooth"));
}

bool writeWorld(RenderCommandState* state, std::vector<RibGeometryEntry>& items,
                const std::vector<MDagPath>& scenePaths, int agentGeometryCount,
                const std::vector<MDagPath>& agentGeometryPaths, const std::string& imageName) {
  const RenderSettings& s = state->settings;
  const int pass = state->currentPass;
  if (!s.archiveMode) RiWorldBegin();
  if (s.procPrim && s.useDynamicLoad) worldIntAttribute("procedural", "reentrant", 0);
  if (pass == kPassShadowMap || pass == kPassOcclusion || pass == kPassDepth)
    worldStringAttribute("visibility", "transmission", "opaque");
  declareRibTokens(*state);
  if (pass == kPassRtShadow || pass == kPassRtShadowAgent || pass == kPassRtShadowTerrain) {
    worldIntAttribute("visibility", "trace", 1);
    worldStringAttribute("shade", "transmissionhitmode", "primitive");
    worldIntAttribute("visibility", "int transmission", 1);
  }
  // Comes after the ray-traced shadow attributes, so with this switch on transmissionhitmode ends
  // as "shader" in those passes, not "primitive".
  if (s.rmAttr[7]) {
    worldIntAttribute("trace", "int displacements", 1);
    worldIntAttribute("visibility", "int transmission", 1);
    worldIntAttribute("visibility", "int specular", 1);
    worldStringAttribute("shade", "string transmissionhitmode", "shader");
    worldStringAttribute("shade", "string specularhitmode", "shader");
  }

  if (worldLightPass(pass)) {
    LightExportContext& lights = lightExportContext();
    if (pass == kPassShadow) {
      lights.lightExportMode = 1;
      lights.shadowMapIndex = 0;
    } else if (pass == kPassBeauty || pass == kPassLight) {
      lights.lightExportMode = 0;
    } else {
      // worldLightPass lets in six passes and three are handled above, so only the ray-traced
      // shadow passes reach this branch.
      lights.lightExportMode = 2;
    }
    // Lights go before the objects and outside any attribute block opened here: a RenderMan light
    // shines only on geometry given after it, and closing a block would drop it from the state
    // again.
    for (const RibGeometryEntry& item : items) {
      if (!worldIsLight(item)) continue;
      if (pass == kPassShadow) lights.shadowPassImagePath = imageName.c_str();
      if (!s.archiveMode) item.sample0->emit();
    }
  }

  const std::size_t sceneCount = scenePaths.size();
  // Keeps the walk within lists of unequal length: 3 scene paths, 4 agent meshes and 6 items give
  // 6, and item 5 then uses agent path 2.
  const std::size_t count = std::min(items.size(), sceneCount + static_cast<std::size_t>(agentGeometryCount));
  const ShadingSettings shading = shadingSettingsOf(*state);
  for (std::size_t i = 0; i < count; ++i) {
    RibGeometryEntry& item = items[i];
    if (item.hidden || !item.sample0 || worldIsLight(item)) continue;
    const bool agent = i >= sceneCount;
    if (agent && i - sceneCount >= agentGeometryPaths.size()) continue;
    const MDagPath& path = agent ? agentGeometryPaths[i - sceneCount] : scenePaths[i];
    RiAttributeBegin();
    emitObjectAttributes(*state, path, item, agent);
    // Shading must precede the geometry, which takes the state current when it is emitted; the
    // block's end then restores the state for the next object.
    emitObjectShading(path, agent, static_cast<std::uint16_t>(item.agentId & 0xFFFF), shading);
    writeWorldObjectGeometry(*state, item, agent);
    RiAttributeEnd();
  }
  if (!s.archiveMode) RiWorldEnd();
  return true;
}

}  // namespace throng
