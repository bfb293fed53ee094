#pragma once
/// Point lights.

#include <maya/MFnNonExtendedLight.h>

class MFnPointLight : public MFnNonExtendedLight {
  MHOST_LIGHT_FUNCTION_SET(MFnPointLight, MFn::kPointLight)
};
