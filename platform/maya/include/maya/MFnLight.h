#pragma once
/// Function sets over the host's lights. Given a transform (object or path) with a light shape
/// directly below, they work on that shape; each refuses a light of another kind (an MFnSpotLight
/// takes spot lights only). Angles in radians.
///
/// MFnLight: every light (colour, intensity, ray-traced shadows, the direction it shines).

#include <maya/MColor.h>
#include <maya/MFnDagNode.h>
#include <maya/MPlug.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

#define MHOST_LIGHT_FUNCTION_SET(Class, Kind)                        \
 public:                                                             \
  Class() = default;                                                 \
  explicit Class(const MObject& object, MStatus* status = nullptr) { \
    MStatus s = setObject(object);                                   \
    if (status) *status = s;                                         \
  }                                                                  \
  explicit Class(const MDagPath& path, MStatus* status = nullptr) {  \
    MStatus s = setObject(path.node());                              \
    if (status) *status = s;                                         \
  }                                                                  \
  MFn::Type type() const override {                                  \
    return Kind;                                                     \
  }

class MFnLight : public MFnDagNode {
  MHOST_LIGHT_FUNCTION_SET(MFnLight, MFn::kLight)
  MStatus setObject(const MObject& object) override;
  MStatus setObject(const MDagPath& path);

  MColor color(MStatus* status = nullptr) const;
  MStatus setColor(const MColor& color);
  float intensity(MStatus* status = nullptr) const;
  MStatus setIntensity(float intensity);
  bool useRayTraceShadows(MStatus* status = nullptr) const;
  MStatus setUseRayTraceShadows(bool useRayTraceShadows);
  /// The `shadowRays` attribute.
  short numShadowSamples(MStatus* status = nullptr) const;
  /// The direction the light shines (its -Z axis), in object or world space.
  MVector lightDirection(int instance = 0, MSpace::Space space = MSpace::kWorld,
                         MStatus* status = nullptr) const;

 protected:
  MPlug lightPlug(const char* name, MStatus* status) const;
};
