#pragma once
/// Directional lights.

#include <maya/MFnNonExtendedLight.h>

class MFnDirectionalLight : public MFnNonExtendedLight {
  MHOST_LIGHT_FUNCTION_SET(MFnDirectionalLight, MFn::kDirectionalLight)
};
