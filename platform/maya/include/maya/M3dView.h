#pragma once
/// A 3-D view of the host. Locators draw into it with OpenGL.

#include <maya/MStatus.h>

class MDagPath;

class M3dView {
 public:
  enum DisplayStyle { kBoundingBox, kFlatShaded, kGouraudShaded, kWireFrame, kPoints };
  enum DisplayStatus {
    kActive = 0,
    kLive,
    kDormant,
    kInvisible,
    kHilite,
    kTemplate,
    kActiveTemplate,
    kActiveComponent,
    kLead,
    kIntermediateObject,
    kActiveAffected,
    kNoStatus
  };
  M3dView() = default;
  virtual ~M3dView() = default;
};
