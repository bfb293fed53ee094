#pragma once
/// A host light as a RenderMan light source. It is read once when its RibObj is built and emitted
/// by pass: the frame writer announces the pass through the light export context before it emits
/// the lights of a pass.
///
/// - mode 0 (beauty and light passes, and any mode but 1 and 2): "ambientlight", "distantlight",
///   "pointlight", "spotlight";
/// - mode 1 (shadow pass): the same, the distant light with "decay" too, except that a spot light
///   with depth-map shadows becomes the shadow-only "HrdSpotlightInv" (intensity 3) reading its
///   shadow map, and a spot light with ray-traced shadows is left out;
/// - mode 2 (ray-traced shadow passes): only the lights with ray-traced shadows, as
///   "shadowdistant", "shadowpoint", "shadowspot" with "shadowname" "raytrace".
///
/// Shadow maps are numbered in one sequence per shadow pass: `shadowMapIndex` counts every light
/// that casts depth-map shadows (castsDepthMapShadows), whatever its kind, in the order of
/// emission, so the shadow-map pass that renders the maps must walk the lights in that same order
/// and number them alike. The parameters "decay", "shadowmap", "shadowname" and "samples" must be
/// declared before the world block.
///
/// Main thread only: the context is process-wide.

#include "render/RibObj.h"

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MString.h>

namespace throng {

/// What the frame writer announces before it emits the lights of a pass.
struct LightExportContext {
  int lightExportMode = 0;        ///< 0 plain lights, 1 shadow pass, 2 ray-traced shadow passes
  int shadowMapIndex = 0;         ///< the next depth-map-shadowed light's map number
  MString shadowPassImagePath;    ///< the shadow pass's image: its folder and file name
};

/// The process's light export context.
LightExportContext& lightExportContext();

/// The two names of a light's shadow map: the base name folder + "/" + label + "_" + file, where
/// label is the node's name followed by `index` (as a 16-bit number) with every ":" made "_", and
/// folder and file are the resolved parts of `imagePath`; the map file is the base name + ".shd".
struct ShadowMapNames {
  MString baseName;
  MString mapFile;
};
ShadowMapNames shadowMapFileNames(const MObject& light, const MString& imagePath, int index);

/// True when the light's `useDepthMapShadows` is on.
bool castsDepthMapShadows(const MObject& light);

enum LightKind : int { kLightNotExported = 0, kLightAmbient = 1, kLightDistant = 2, kLightPoint = 3, kLightSpot = 4 };
enum LightShadowMode : int { kShadowNone = 0, kShadowDepthMap = 1, kShadowRayTraced = 2 };

class RibLightData : public RibData {
 public:
  explicit RibLightData(const MDagPath& light);

  void emit() const override;
  void copyPoints(MFloatPointArray*) const override {}
  void setNextSamplePoints(const MFloatPointArray&) override {}
  bool matchesSample(const RibData&) const override { return true; }
  int dataKind() const override { return kRibLight; }

  MObject node;
  int lightKind = kLightNotExported;
  float lightcolor[3] = {0.0f, 0.0f, 0.0f};
  float intensity = 0.0f;
  float coneangle = 0.0f, conedeltaangle = 0.0f, beamdistribution = 0.0f;  ///< spot lights only
  float decay = 0.0f;  ///< `decayRate` (0 to 3), 0 without it
  float from[3] = {0.0f, 0.0f, 0.0f};  ///< world position
  float to[3] = {0.0f, 0.0f, 0.0f};    ///< one unit along the light's direction
  float samples = 4.0f;                ///< `shadowRays` of a directional light
  int shadowMode = kShadowNone;
};

}  // namespace throng
