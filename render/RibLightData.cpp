/*
 * Reads a Maya light into plain fields and later writes it as one RiLightSourceV call, or none,
 * depending on the current pass. The constructor does all the reading of the light's settings;
 * `emit` looks up the mode in the process-wide context and passes the light to one of three
 * emitters. In the shadow pass that context also supplies the image path and the running map
 * number, which emission itself advances. Mode, path and starting number must therefore be set
 * before the first light of a pass is emitted.
 */
#include "render/RibLightData.h"

#include "core/PlugValues.h"
#include "core/Text.h"

#include <maya/MColor.h>
#include <maya/MFileObject.h>
#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnLight.h>
#include <maya/MFnSpotLight.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <ri.h>

#include <string>
#include <vector>

namespace throng {

namespace {

// The parameter list of one RiLightSourceV call.
class LightParameters {
 public:
  // Keeps the address, not the value: whatever is passed must stay alive and unchanged until
  // `emit` has run.
  void add(const char* token, const void* value) {
    tokens_.push_back(const_cast<RtToken>(token));
    values_.push_back(const_cast<RtPointer>(value));
  }
  void emit(const char* shader) {
    RiLightSourceV(const_cast<RtToken>(shader), static_cast<RtInt>(tokens_.size()), tokens_.data(), values_.data());
  }

 private:
  std::vector<RtToken> tokens_;
  std::vector<RtPointer> values_;
};

// Intensity comes as a pointer so that the shadow-only light can put a constant in place of the
// light's own value.
void addLightColour(LightParameters* p, const RibLightData& light, const float* intensity) {
  p->add("intensity", intensity);
  p->add("lightcolor", light.lightcolor);
}

void addSpotCone(LightParameters* p, const RibLightData& light) {
  p->add("from", light.from);
  p->add("to", light.to);
  p->add("coneangle", &light.coneangle);
  p->add("conedeltaangle", &light.conedeltaangle);
  p->add("beamdistribution", &light.beamdistribution);
  p->add("decay", &light.decay);
}

// Modes 0 and 1 but the shadow-casting spot lights of mode 1.
void emitPlainLight(const RibLightData& light, bool shadowPass) {
  LightParameters p;
  addLightColour(&p, light, &light.intensity);
  switch (light.lightKind) {
    case kLightAmbient:
      p.add("decay", &light.decay);
      p.emit("ambientlight");
      break;
    case kLightDistant:
      p.add("from", light.from);
      p.add("to", light.to);
      if (shadowPass) p.add("decay", &light.decay);
      p.emit("distantlight");
      break;
    case kLightPoint:
      p.add("from", light.from);
      p.add("decay", &light.decay);
      p.emit("pointlight");
      break;
    case kLightSpot:
      addSpotCone(&p, light);
      p.emit("spotlight");
      break;
    default: break;
  }
}

void emitShadowPassLight(const RibLightData& light) {
  LightExportContext& context = lightExportContext();
  // The names are made before the index goes up, so this light uses the current number and the
  // next depth-map light the one after.
  const ShadowMapNames names = shadowMapFileNames(light.node, context.shadowPassImagePath, context.shadowMapIndex);
  // Every depth-map-shadowed light has its map in the shadow-map pass, so each one takes a number.
  if (light.shadowMode == kShadowDepthMap) ++context.shadowMapIndex;
  // A point or distant light with depth-map shadows has used a number above, yet is still written
  // as a plain light here.
  if (light.lightKind != kLightSpot || light.shadowMode == kShadowNone) {
    emitPlainLight(light, true);
    return;
  }
  if (light.shadowMode != kShadowDepthMap) return;
  static const float kShadowOnlyIntensity = 3.0f;
  // A string parameter is passed as the address of a char pointer, hence `&map` below. The text
  // belongs to `names`, which lives until the call is done.
  const char* map = names.mapFile.asChar();
  LightParameters p;
  addLightColour(&p, light, &kShadowOnlyIntensity);
  p.add("shadowmap", &map);
  addSpotCone(&p, light);
  p.emit("HrdSpotlightInv");
}

void emitRayTracedShadowLight(const RibLightData& light) {
  if (light.shadowMode != kShadowRayTraced) return;
  static const char* const kRayTrace = "raytrace";
  LightParameters p;
  addLightColour(&p, light, &light.intensity);
  p.add("shadowname", &kRayTrace);
  // An ambient light falls to the default case and writes nothing, even with ray-traced shadows
  // on.
  switch (light.lightKind) {
    case kLightDistant:
      p.add("from", light.from);
      p.add("to", light.to);
      p.add("samples", &light.samples);
      p.emit("shadowdistant");
      break;
    case kLightPoint:
      p.add("from", light.from);
      p.add("decay", &light.decay);
      p.emit("shadowpoint");
      break;
    case kLightSpot:
      addSpotCone(&p, light);
      p.emit("shadowspot");
      break;
    default: break;
  }
}

}  // namespace

LightExportContext& lightExportContext() {
  static LightExportContext context;
  return context;
}

ShadowMapNames shadowMapFileNames(const MObject& light, const MString& imagePath, int index) {
  // A null node gives an empty name, so the label is just the number. For a light "a:key" and
  // index 3 the label is "a_key3".
  const std::string name = light.isNull() ? std::string() : MFnDependencyNode(light).name().asChar();
  const std::string label = text::joinWithUnderscore(name + text::shortToString(index), ":");
  MFileObject file;
  file.setRawFullName(imagePath);
  ShadowMapNames names;
  names.baseName = file.resolvedPath() + "/" + MString(label.c_str()) + "_" + file.resolvedName();
  names.mapFile = names.baseName + ".shd";
  return names;
}

bool castsDepthMapShadows(const MObject& light) {
  return hasAttribute(light, "useDepthMapShadows") && plugBool(light, "useDepthMapShadows");
}

RibLightData::RibLightData(const MDagPath& path) {
  MDagPath light = path;
  // The path may name the transform; the light's attributes and function sets belong to the shape
  // below it.
  if (!light.node().hasFn(MFn::kLight)) light.extendToShape();
  node = light.node();
  // `decay` keeps its default of 0 for a light without this attribute.
  if (hasAttribute(node, "decayRate")) decay = plugFloat(node, "decayRate");
  // Depth-map shadows win when both shadow switches are on.
  if (castsDepthMapShadows(node)) shadowMode = kShadowDepthMap;
  else if (hasAttribute(node, "useRayTraceShadows") && plugBool(node, "useRayTraceShadows")) shadowMode = kShadowRayTraced;

  MFnLight fn(light);
  const MColor colour = fn.color();
  lightcolor[0] = colour.r;
  lightcolor[1] = colour.g;
  lightcolor[2] = colour.b;
  intensity = fn.intensity();

  const MMatrix world = light.inclusiveMatrix();
  const MPoint position = MPoint(0.0, 0.0, 0.0) * world;
  // A Maya light shines along its local negative z axis. The vector takes no translation from the
  // matrix but does take its scale, hence the normalizing. An unrotated light at (0, 5, 0) gets
  // `from` (0, 5, 0) and `to` (0, 5, -1).
  MVector direction = MVector(0.0, 0.0, -1.0) * world;
  direction.normalize();
  for (int i = 0; i < 3; ++i) {
    from[i] = static_cast<float>(position[i]);
    to[i] = static_cast<float>(position[i] + direction[i]);
  }

  // A light that matches none of the four tests keeps `kLightNotExported`, and `emit` passes over
  // it.
  if (node.hasFn(MFn::kAmbientLight)) {
    lightKind = kLightAmbient;
  } else if (node.hasFn(MFn::kDirectionalLight)) {
    lightKind = kLightDistant;
    samples = plugFloat(node, "shadowRays");
  } else if (node.hasFn(MFn::kPointLight)) {
    lightKind = kLightPoint;
  } else if (node.hasFn(MFn::kSpotLight)) {
    lightKind = kLightSpot;
    MFnSpotLight spot(node);
    // Maya gives the full angle of the cone in radians, while the RenderMan spotlight measures
    // from the axis to the edge. A 40 degree cone, about 0.698, becomes 0.349. The penumbra is
    // halved in the same way.
    coneangle = static_cast<float>(spot.coneAngle() * 0.5);
    conedeltaangle = static_cast<float>(spot.penumbraAngle() * 0.5);
    beamdistribution = static_cast<float>(spot.dropOff());
  }
}

void RibLightData::emit() const {
  if (lightKind == kLightNotExported) return;
  switch (lightExportContext().lightExportMode) {
    case 1: emitShadowPassLight(*this); break;
    case 2: emitRayTracedShadowLight(*this); break;
    default: emitPlainLight(*this, false); break;
  }
}

std::unique_ptr<RibData> makeRibLightData(const MDagPath& light) { return std::make_unique<RibLightData>(light); }

}  // namespace throng
