#include "world/BoundNode.h"

#include "world/WorldDrawing.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>

#include <new>

namespace throng {
namespace {

using T = AttrType;

const AttrRow kRows[] = {
    {"boundType", "btyp", T::Enum, 0, kChannelBox, 0, 0, "box:sphere"},
    {"boundID", "bid", T::Short, 0, kChannelBox | kMin | kMax, 0, 999},
};

MObject gAttributes[2];

}  // namespace

const MTypeId HrdBound::kTypeId(HrdBound::kTypeIdValue);
const char* const HrdBound::kTypeName = "HrdBound";

HrdBound::~HrdBound() = default;

void* HrdBound::creator() {
  return new (std::nothrow) HrdBound;
}

MStatus HrdBound::initialize() {
  return createAttributes(kRows, gAttributes);
}

AttrTable HrdBound::attributeTable() {
  return AttrTable(kRows);
}

MStatus HrdBound::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}

MBoundingBox HrdBound::boundingBox() const {
  return MBoundingBox(MPoint(-1.0, -1.0, -1.0), MPoint(1.0, 1.0, 1.0));
}

void HrdBound::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus status) {
  const MFnDependencyNode node(thisMObject());
  const short type = node.findPlug(gAttributes[0], false).asShort();
  setDrawColorFromIndex(drawColor_.data(), node.findPlug(gAttributes[1], false).asShort());
  GlDrawScope scope(view);
  setGlColor(isSelectedStatus(status) ? kSelectedColor : drawColor_);
  if (type == kBox) {
    drawWireCube(2.0f);
  } else {
    drawThreeRings(1.0f);
  }
}

}  // namespace throng
