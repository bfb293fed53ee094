#pragma once
/// Light data attributes: a compound describing one light as a shader sees it (direction,
/// intensity, whether it lights the ambient, diffuse and specular terms, shadow fraction,
/// pre-shadow intensity and blind data). The children are made first and handed to create(), in
/// that order; the compound's kind is kLightDataAttribute.

#include <maya/MFnAttribute.h>

class MFnLightDataAttribute : public MFnAttribute {
 public:
  MFnLightDataAttribute() = default;
  explicit MFnLightDataAttribute(const MObject& object, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kLightDataAttribute; }
  MStatus setObject(const MObject& object) override;

  MObject create(const MString& fullName, const MString& briefName, const MObject& direction,
                 const MObject& intensity, const MObject& ambient, const MObject& diffuse,
                 const MObject& specular, const MObject& shadowFraction, const MObject& preShadowIntensity,
                 const MObject& blindData, MStatus* status = nullptr);
  MObject child(unsigned int index, MStatus* status = nullptr) const;
  MStatus getDefault(float& directionX, float& directionY, float& directionZ, float& intensityR,
                     float& intensityG, float& intensityB, bool& ambient, bool& diffuse, bool& specular,
                     float& shadowFraction, float& preShadowIntensity, void*& blindData);
  MStatus setDefault(float directionX, float directionY, float directionZ, float intensityR, float intensityG,
                     float intensityB, bool ambient, bool diffuse, bool specular, float shadowFraction,
                     float preShadowIntensity, void* blindData);
};
