#pragma once
/// Spot lights: cone and penumbra angles (radians) and drop-off.

#include <maya/MFnNonExtendedLight.h>

class MFnSpotLight : public MFnNonExtendedLight {
  MHOST_LIGHT_FUNCTION_SET(MFnSpotLight, MFn::kSpotLight)
  double coneAngle(MStatus* status = nullptr) const;
  MStatus setConeAngle(double coneAngle);
  double penumbraAngle(MStatus* status = nullptr) const;
  MStatus setPenumbraAngle(double penumbraAngle);
  double dropOff(MStatus* status = nullptr) const;
  MStatus setDropOff(double dropOff);
};
