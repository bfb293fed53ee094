#include "world/PathNode.h"

#include "core/NodeMatrices.h"
#include "core/NodeTypeIds.h"
#include "world/EnvironmentScene.h"
#include "world/WorldDrawing.h"

#include <maya/MDataBlock.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>

#include <GL/gl.h>

#include <new>

namespace throng {
namespace {

using T = AttrType;
constexpr unsigned kBox = kChannelBox;

enum Row { kInCurve, kFlowWidth, kFlowOrient, kFlowEdge, kFlowLen, kRoadId, kUpdateRoad, kRowCount };

const AttrRow kRows[] = {
    {"inCurve", "crv", T::NurbsCurve},
    {"flowWidth", "floww", T::Float, 5.0, kBox | kMin, 0.2},
    {"flowOrient", "flowo", T::Short, 0, kBox | kMin | kMax, -90, 90},
    {"flowEdge", "flwe", T::Float, 0.3, kBox | kMin | kMax, 0, 1},
    {"flowLen", "fln", T::Float, 1.0, kBox | kMin, 0.1},
    {"roadID", "rdid", T::Short, 0, kBox | kMin, 0},
    {"_UpdateRoadMsg", "urm", T::Bool, 0},
};
static_assert(sizeof kRows / sizeof kRows[0] == kRowCount, "one row per attribute");
static_assert(HrdPath::kTypeIdValue == kHrdPathTypeId, "the scene look-ups' id");

MObject gAttributes[kRowCount];

MPlug plugOf(const MObject& node, Row row) {
  return MFnDependencyNode(node).findPlug(gAttributes[row], false);
}

}  // namespace

const MTypeId HrdPath::kTypeId(HrdPath::kTypeIdValue);
const char* const HrdPath::kTypeName = "HrdPath";

HrdPath::~HrdPath() = default;

void* HrdPath::creator() {
  return new (std::nothrow) HrdPath;
}

MStatus HrdPath::initialize() {
  MStatus status = createAttributes(kRows, gAttributes);
  if (!status) return status;
  return declareAffects(gAttributes[kInCurve], &gAttributes[kUpdateRoad], 1);
}

AttrTable HrdPath::attributeTable() {
  return AttrTable(kRows);
}

MStatus HrdPath::compute(const MPlug& plug, MDataBlock& block) {
  geometryValid_ = false;
  // Reading the input leaves it clean, so that its next change reaches the message again.
  block.inputValue(gAttributes[kInCurve]);
  if (plug == gAttributes[kUpdateRoad]) block.setClean(plug);
  return MS::kSuccess;
}

void HrdPath::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus status) {
  const MObject node = thisMObject();
  plugOf(node, kUpdateRoad).asBool();
  if (!plugOf(node, kInCurve).isConnected()) return;
  const MObject curve = firstUpstreamOfKind(node, gAttributes[kInCurve], MFn::kNurbsCurve);
  if (curve.isNull()) return;
  if (!geometryValid_) {
    geometry_.clear();
    double u0 = 0.0, u1 = 0.0;
    if (curveKnotDomain(curve, &u0, &u1)) {
      MMatrix world;
      worldMatrixOf(curve, &world);
      samplePathCurve(u0, u1, pathCurveQuery(curve), toMatrix44(world), plugOf(node, kFlowWidth).asFloat(),
                      plugOf(node, kFlowEdge).asFloat(), plugOf(node, kFlowLen).asFloat(), &geometry_);
    }
    geometryValid_ = true;
  }

  setRoadColorFromIndex(&drawColor_, plugOf(node, kRoadId).asShort());
  GlDrawScope scope(view);
  setGlColor(drawColor_);
  glLineWidth(isSelectedStatus(status) ? 3.0f : 2.0f);
  glPointSize(1.0f);
  const std::vector<Vec3>& ring = geometry_.ringPoints;
  for (size_t first = 0; first + 12 <= ring.size(); first += 12) {
    glBegin(GL_LINE_LOOP);
    for (size_t j = first; j < first + 12; ++j) glVertex3d(ring[j].x, ring[j].y, ring[j].z);
    glEnd();
  }
  drawLines(geometry_.flowStartPoints, geometry_.flowEndPoints);
  glLineWidth(1.0f);
}

}  // namespace throng
