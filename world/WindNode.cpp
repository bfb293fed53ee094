#include "world/WindNode.h"

#include "world/WindArrow.h"
#include "world/WorldDrawing.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>

#include <GL/gl.h>

#include <new>

namespace throng {
namespace {

using T = AttrType;

const AttrRow kRows[] = {
    {"windMag", "wmg", T::Float, 30, kChannelBox},
    {"windNoise", "wns", T::Float, 30, kChannelBox | kMin, 0},
    {"windFreq", "fps", T::Float, 0.2, kChannelBox | kMin | kMax, 0, 3},
    {"windFreqNoise", "fpsn", T::Float, 0.5, kChannelBox | kMin | kMax, 0, 1},
    {"noiseResult", "nsrlt", T::Float, 0, kNotStored},
    {"jitterMag", "jtmg", T::Float, 300, kChannelBox | kMin, 0},
};

MObject gAttributes[6];

constexpr DrawColor kWindColor = {0.7f, 0.85f, 1.0f};

}  // namespace

const MTypeId HrdWind::kTypeId(HrdWind::kTypeIdValue);
const char* const HrdWind::kTypeName = "HrdWind";

HrdWind::~HrdWind() = default;

void* HrdWind::creator() {
  return new (std::nothrow) HrdWind;
}

MStatus HrdWind::initialize() {
  return createAttributes(kRows, gAttributes);
}

AttrTable HrdWind::attributeTable() {
  return AttrTable(kRows);
}

MBoundingBox HrdWind::boundingBox() const {
  return MBoundingBox(MPoint(-1.5, -1.5, -3.0), MPoint(1.5, 1.5, 3.0));
}

void HrdWind::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
  const float windMag = MFnDependencyNode(thisMObject()).findPlug(gAttributes[0], false).asFloat();
  GlDrawScope scope(view);
  glLineWidth(2.0f);
  setGlColor(kWindColor);
  drawLineStrip(windArrowStrip(windMag));
  glLineWidth(1.0f);
}

}  // namespace throng
