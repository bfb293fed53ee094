#pragma once
/// Directional, point and spot lights: depth-map shadows.

#include <maya/MFnNonAmbientLight.h>

class MFnNonExtendedLight : public MFnNonAmbientLight {
  MHOST_LIGHT_FUNCTION_SET(MFnNonExtendedLight, MFn::kNonExtendedLight)
  bool useDepthMapShadows(MStatus* status = nullptr) const;
  MStatus setUseDepthMapShadows(bool useDepthMapShadows);
  short depthMapResolution(MStatus* status = nullptr) const;
  MStatus setDepthMapResolution(short resolution);
};
