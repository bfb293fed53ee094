#include "world/SpotNode.h"

#include "core/NodeMatrices.h"
#include "world/WorldDrawing.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MTransformationMatrix.h>

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <new>

namespace throng {
namespace {

using T = AttrType;

enum Row { kSpotId, kFeelMode, kFieldType, kMagnitude, kBoundRadius, kBoundHeight, kFactor, kRowCount };

const AttrRow kRows[] = {
    {"spotID", "sptid", T::Short, 0, kChannelBox | kMin, 0},
    {"feelMode", "fmode", T::Enum, 0, kChannelBox, 0, 0, "both:onlySpot:onlyField"},
    {"fieldType", "ftype", T::Enum, 0, kChannelBox, 0, 0, "push:pull:vortex"},
    {"magnitude", "magn", T::Float, 10, kKeyable},
    {"boundRadius", "bndr", T::Float, 20, kKeyable | kMin, 0.01},
    {"boundHeight", "bndh", T::Float, 20, kKeyable | kMin, 0.01},
    {"factor", "ftcr", T::Float, 5, kKeyable},
};
static_assert(sizeof kRows / sizeof kRows[0] == kRowCount, "one row per attribute");

MObject gAttributes[kRowCount];

MPlug plugOf(const MObject& node, Row row) {
  return MFnDependencyNode(node).findPlug(gAttributes[row], false);
}

void drawFieldVolume(short fieldType, float radius, float height) {
  if (fieldType != HrdSpot::kVortex) {
    drawThreeRings(radius);
    return;
  }
  glTranslatef(0.0f, -height / 2.0f, 0.0f);
  drawRingXZ(radius);
  glTranslatef(0.0f, height, 0.0f);
  drawRingXZ(radius);
  const float feet[4][2] = {{radius, 0.0f}, {-radius, 0.0f}, {0.0f, radius}, {0.0f, -radius}};
  glBegin(GL_LINES);
  for (const auto& f : feet) {
    glVertex3f(f[0], 0.0f, f[1]);
    glVertex3f(f[0], -height, f[1]);
  }
  glEnd();
}

}  // namespace

void setSpotColorFromIndex(float rgb[3], int16_t index) {
  if (index >= 3 && index <= 14) {
    setDrawColorFromIndex(rgb, index);
    return;
  }
  const float own[3][3] = {{0.2f, 1.0f, 0.2f}, {1.0f, 0.2f, 0.2f}, {0.2f, 0.2f, 1.0f}};
  const float* row = own[index == 1 || index == 2 ? index : 0];
  for (int i = 0; i < 3; ++i) rgb[i] = row[i];
}

const MTypeId HrdSpot::kTypeId(HrdSpot::kTypeIdValue);
const char* const HrdSpot::kTypeName = "HrdSpot";

HrdSpot::~HrdSpot() = default;

void* HrdSpot::creator() {
  return new (std::nothrow) HrdSpot;
}

MStatus HrdSpot::initialize() {
  return createAttributes(kRows, gAttributes);
}

AttrTable HrdSpot::attributeTable() {
  return AttrTable(kRows);
}

MBoundingBox HrdSpot::boundingBox() const {
  const MObject node = thisMObject();
  const double c = std::max(plugOf(node, kBoundRadius).asFloat(), plugOf(node, kBoundHeight).asFloat());
  return MBoundingBox(MPoint(-c, -c, -c), MPoint(c, c, c));
}

void HrdSpot::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle style, M3dView::DisplayStatus status) {
  const MObject node = thisMObject();
  const short feelMode = plugOf(node, kFeelMode).asShort();
  const short spotId = plugOf(node, kSpotId).asShort();
  const short fieldType = plugOf(node, kFieldType).asShort();
  const float radius = plugOf(node, kBoundRadius).asFloat();
  const float height = plugOf(node, kBoundHeight).asFloat();
  if (isSelectedStatus(status)) {
    drawColor_ = kSelectedSpotColor;
  } else {
    setSpotColorFromIndex(drawColor_.data(), spotId);
  }
  MMatrix world;
  worldMatrixOf(node, &world);
  double scale[3] = {1.0, 1.0, 1.0};
  MTransformationMatrix(world).getScale(scale, MSpace::kTransform);

  GlDrawScope scope(view, true);
  const bool spot = feelMode == kBoth || feelMode == kOnlySpot;
  const bool field = feelMode == kBoth || feelMode == kOnlyField;
  if (style == M3dView::kFlatShaded || style == M3dView::kGouraudShaded) {
    if (spot) {
      glEnable(GL_LIGHTING);
      glEnable(GL_LIGHT0);
      const GLfloat diffuse[4] = {drawColor_[0], drawColor_[1], drawColor_[2], 1.0f};
      glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
      glutSolidSphere(1.0, 16, 16);
      glDisable(GL_LIGHTING);
    }
  } else if (spot) {
    setGlColor(drawColor_);
    drawThreeRings(1.0f);
  }
  // A transform that flattens an axis to nothing leaves no world size to undo.
  if (field && scale[0] != 0.0 && scale[1] != 0.0 && scale[2] != 0.0) {
    glScaled(1.0 / scale[0], 1.0 / scale[1], 1.0 / scale[2]);
    setGlColor(drawColor_);
    drawFieldVolume(fieldType, radius, height);
  }
}

}  // namespace throng
