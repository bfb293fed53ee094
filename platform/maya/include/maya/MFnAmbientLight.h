#pragma once
/// Ambient lights.

#include <maya/MFnLight.h>

class MFnAmbientLight : public MFnLight {
  MHOST_LIGHT_FUNCTION_SET(MFnAmbientLight, MFn::kAmbientLight)
  float ambientShade(MStatus* status = nullptr) const;
};
