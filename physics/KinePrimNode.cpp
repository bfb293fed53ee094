#include "physics/KinePrimNode.h"

#include "core/GlDraw.h"

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPoint.h>
#include <maya/MTransformationMatrix.h>

#include <GL/freeglut.h>

#include <algorithm>
#include <new>

namespace throng {
namespace {

using T = AttrType;

// Long name, short name, type, default, settings, minimum, maximum: in creation order.
const AttrRow kKinePrimRows[] = {
    {"primType", "kpt", T::Enum, 0, kChannelBox, 0, 0, "box:sphere:mesh"},
    {"sFriction", "sfff", T::Float, 0.5, kChannelBox | kMin, 0},
    {"dFriction", "dfff", T::Float, 0.5, kChannelBox | kMin, 0},
    {"restitution", "resti", T::Float, 0.1, kChannelBox | kMin | kMax, 0, 1},
    {"inMesh", "inms", T::Bool, 0},
};

constexpr float kPrimColor[3] = {0.6f, 0.9f, 0.4f};
constexpr float kMeshColor[3] = {0.2f, 0.4f, 0.2f};
constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};

bool shadedStyle(M3dView::DisplayStyle style) {
  return style == M3dView::kFlatShaded || style == M3dView::kGouraudShaded;
}

}  // namespace

const MTypeId HrdKinePrim::kTypeId(HrdKinePrim::kTypeIdValue);
const char* const HrdKinePrim::kTypeName = "HrdKinePrim";

HrdKinePrim::~HrdKinePrim() = default;

void* HrdKinePrim::creator() {
  return new (std::nothrow) HrdKinePrim;
}

MStatus HrdKinePrim::initialize() {
  return createAttributes(kKinePrimRows, nullptr);
}

AttrTable HrdKinePrim::attributeTable() {
  return AttrTable(kKinePrimRows);
}

MStatus HrdKinePrim::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}

void HrdKinePrim::draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                       M3dView::DisplayStatus status) {
  const short kind = MFnDependencyNode(thisMObject()).findPlug("primType", false).asShort();
  double scale[3] = {1.0, 1.0, 1.0};
  MTransformationMatrix(path.inclusiveMatrix()).getScale(scale, MSpace::kWorld);
  // A flat primitive has no body to show, and its round shapes could not be kept round.
  if (scale[0] == 0.0 || scale[1] == 0.0 || scale[2] == 0.0) return;
  const double e = std::min({scale[0], scale[1], scale[2]});
  const bool selected = isSelectedStatus(status);
  const bool box = kind == 0;
  const float* colour = kind == 2 ? kMeshColor : kPrimColor;

  view.beginGL();
  {
    GlAttributeScope attributes(kGlPrimitiveAttributes | GL_LINE_BIT);
    GlMatrixScope matrix;
    if (!box) glScaled(e / scale[0], e / scale[1], e / scale[2]);
    if (shadedStyle(style)) {
      beginShadedMaterial(colour);
      if (box) {
        drawSolidCube(1.0f);
      } else {
        glutSolidSphere(0.5, 16, 16);
      }
      if (selected) {
        glDisable(GL_LIGHTING);
        glColor3fv(kWhite);
        if (box) {
          drawWireCube(1.01f);
        } else {
          glutWireSphere(0.51, 16, 16);
        }
      }
      glDisable(GL_LIGHTING);
    } else {
      glDisable(GL_LIGHTING);
      glColor3fv(selected ? kWhite : colour);
      if (box) {
        drawWireCube(1.0f);
      } else {
        glutWireSphere(0.5, 16, 16);
      }
    }
  }
  view.endGL();
}

MBoundingBox HrdKinePrim::boundingBox() const {
  return helperNodeBox();
}

MBoundingBox helperNodeBox() {
  return MBoundingBox(MPoint(-0.5, -0.5, -0.5), MPoint(0.5, 0.5, 0.5));
}

}  // namespace throng
