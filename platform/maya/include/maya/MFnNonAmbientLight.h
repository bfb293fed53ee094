#pragma once
/// Lights that are not ambient: the decay rate (0 none, 1 linear, 2 quadratic, 3 cubic).

#include <maya/MFnLight.h>

class MFnNonAmbientLight : public MFnLight {
  MHOST_LIGHT_FUNCTION_SET(MFnNonAmbientLight, MFn::kNonAmbientLight)
  short decayRate(MStatus* status = nullptr) const;
  MStatus setDecayRate(short decayRate);
};
