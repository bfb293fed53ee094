#include "world/RoadNode.h"

#include "core/NodeTypeIds.h"
#include "core/SceneGraph.h"
#include "world/EnvironmentScene.h"
#include "world/WorldDrawing.h"

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MFnDagNode.h>
#include <maya/MDataBlock.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>

#include <GL/gl.h>

#include <new>

namespace throng {
namespace {

using T = AttrType;
constexpr unsigned kBox = kChannelBox;

enum Row {
  kInCurve,
  kOutCurve,
  kInTerrain,
  kFlowVis,
  kRoadVis,
  kFlowWidth,
  kFlowOrient,
  kFlowEdge,
  kFlowLen,
  kRoadWidth,
  kRoadId,
  kUpdateRoad,
  kRowCount
};

const AttrRow kRows[] = {
    {"inCurve", "crv", T::NurbsCurve},
    {"outCurve", "ocrv", T::NurbsCurve},
    {"inTerrain", "tan", T::Mesh},
    {"flowVis", "flwv", T::Bool, 1, kHidden},
    {"roadVis", "rodv", T::Bool, 0, kHidden},
    {"flowWidth", "floww", T::Float, 5.0, kBox | kMin, 0.2},
    {"flowOrient", "flowo", T::Short, 0, kBox | kMin | kMax, -90, 90},
    {"flowEdge", "flwe", T::Float, 0.3, kBox | kMin | kMax, 0, 1},
    {"flowLen", "fln", T::Float, 1.0, kBox | kMin, 0.1},
    {"roadWidth", "roadw", T::Float, 2.0, kBox | kMin, 0.1},
    {"roadID", "rdid", T::Short, 0, kBox | kMin, 0},
    {"_UpdateRoadMsg", "urm", T::Bool, 0},
};
static_assert(sizeof kRows / sizeof kRows[0] == kRowCount, "one row per attribute");
static_assert(HrdRoad::kTypeIdValue == kHrdRoadTypeId, "the scene look-ups' id");

MObject gAttributes[kRowCount];

MPlug plugOf(const MObject& node, Row row) {
  return MFnDependencyNode(node).findPlug(gAttributes[row], false);
}

MMatrix localMatrixAttribute(const MObject& transform) {
  const MObject data = MFnDependencyNode(transform).findPlug("matrix", false).asMObject();
  MStatus status;
  MFnMatrixData fn(data, &status);
  return status ? fn.matrix() : MMatrix();
}

// Puts the transform last under `parent` unless it is already there, then zeroes its translate
// and rotate.
void settleUnder(MObject transform, const MObject& parent) {
  if (transform.isNull() || parent.isNull()) return;
  if (parentOf(transform) != parent) MFnDagNode(parent).addChild(transform, MFnDagNode::kNextPos, false);
  MFnDependencyNode fn(transform);
  for (const char* name : {"tx", "ty", "tz", "rx", "ry", "rz"}) fn.findPlug(name, false).setValue(0.0);
}

// The output curve takes the new vertices; when it has another number of them than the input
// curve, it takes the input curve's knots, degree and form as well.
void writeOutputCurve(const MObject& outputCurve, const MObject& inputData, const MPointArray& cvs) {
  MFnNurbsCurve output(outputCurve);
  if (output.numCVs() == static_cast<int>(cvs.length())) {
    output.setCVs(cvs, MSpace::kObject);
    output.updateCurve();
    return;
  }
  MFnNurbsCurve input(inputData);
  MDoubleArray knots;
  input.getKnots(knots);
  MFnNurbsCurveData dataFn;
  MObject data = dataFn.create();
  MStatus status;
  MFnNurbsCurve().create(cvs, knots, static_cast<unsigned int>(input.degree()), input.form(), false, true, data,
                         &status);
  if (status) MFnDependencyNode(outputCurve).findPlug("create", false).setValue(data);
}

}  // namespace

const MTypeId HrdRoad::kTypeId(HrdRoad::kTypeIdValue);
const char* const HrdRoad::kTypeName = "HrdRoad";

HrdRoad::~HrdRoad() = default;

void* HrdRoad::creator() {
  return new (std::nothrow) HrdRoad;
}

MStatus HrdRoad::initialize() {
  MStatus status = createAttributes(kRows, gAttributes);
  if (!status) return status;
  status = declareAffects(gAttributes[kInCurve], &gAttributes[kUpdateRoad], 1);
  if (!status) return status;
  return declareAffects(gAttributes[kInTerrain], &gAttributes[kUpdateRoad], 1);
}

AttrTable HrdRoad::attributeTable() {
  return AttrTable(kRows);
}

MStatus HrdRoad::compute(const MPlug& plug, MDataBlock& block) {
  geometryValid_ = false;
  // Reading the inputs leaves them clean, so that their next change reaches the message again.
  block.inputValue(gAttributes[kInCurve]);
  block.inputValue(gAttributes[kInTerrain]);
  if (plug == gAttributes[kUpdateRoad]) block.setClean(plug);
  return MS::kSuccess;
}

Vec3 projectPointOntoTerrain(const MObject& terrainData, MMeshIsectAccelParams* accel, const Vec3& point) {
  MStatus status;
  MFnMesh mesh(terrainData, &status);
  if (!status) return point;
  MFloatPoint hit;
  const bool found = mesh.anyIntersection(MFloatPoint(static_cast<float>(point.x), 0.0f, static_cast<float>(point.z)),
                                          MFloatVector(0.0f, 1.0f, 0.0f), nullptr, nullptr, false, MSpace::kObject,
                                          8888.0f, true, accel, hit, nullptr, nullptr, nullptr, nullptr, nullptr, 0.1f);
  return found ? Vec3{hit.x, hit.y, hit.z} : point;
}

void HrdRoad::rebuild(const MObject& inputCurve, const MObject& outputCurve, const MObject& terrain) {
  const MObject node = thisMObject();
  geometry_.clear();
  const MObject inputTransform = parentOf(inputCurve);
  const MObject inputParent = parentOf(inputTransform);
  const Matrix44 local = toMatrix44(localMatrixAttribute(inputTransform));
  MDagPath inputPath;
  MDagPath::getAPathTo(inputTransform, inputPath);
  const Matrix44 parentWorld = toMatrix44(inputPath.exclusiveMatrix());

  settleUnder(parentOf(outputCurve), inputParent);
  settleUnder(parentOf(node), inputParent);
  // Taken after the move, so that the output curve lands on the flattened input at once.
  MDagPath outputPath;
  MDagPath::getAPathTo(outputCurve, outputPath);
  const Matrix44 outputInverse = toMatrix44(outputPath.inclusiveMatrixInverse());

  if (hasTerrain_) terrainAccelParams_ = MFnMesh::autoUniformGridParams();
  const TerrainProjection onTerrain = [&](const Vec3& p) {
    return projectPointOntoTerrain(terrain, &terrainAccelParams_, p);
  };

  const MObject inputData = plugOf(node, kInCurve).asMObject();
  MPointArray inputCvs;
  MFnNurbsCurve(inputData).getCVs(inputCvs, MSpace::kObject);
  std::vector<Vec3> cvs;
  for (unsigned int i = 0; i < inputCvs.length(); ++i) cvs.push_back(toVec3(inputCvs[i]));
  const std::vector<Vec3> placed =
      roadOutputVertices(cvs, local, parentWorld, outputInverse, hasTerrain_ ? &onTerrain : nullptr);
  MPointArray outputCvs;
  for (size_t i = 0; i < placed.size(); ++i)
    outputCvs.append(MPoint(placed[i].x, placed[i].y, placed[i].z, inputCvs[static_cast<unsigned>(i)].w));
  if (outputCvs.length() > 0) writeOutputCurve(outputCurve, inputData, outputCvs);

  RoadSettings s;
  s.roadWidth = plugOf(node, kRoadWidth).asFloat();
  s.flowWidth = plugOf(node, kFlowWidth).asFloat();
  s.flowOrientDegrees = plugOf(node, kFlowOrient).asFloat();
  s.flowEdge = plugOf(node, kFlowEdge).asFloat();
  s.flowLen = plugOf(node, kFlowLen).asFloat();
  s.flowVis = plugOf(node, kFlowVis).asBool();
  s.roadVis = plugOf(node, kRoadVis).asBool();
  double u0 = 0.0, u1 = 0.0;
  if (curveKnotDomain(outputCurve, &u0, &u1)) {
    if (hasTerrain_) {
      projectRoadOntoTerrain(u0, u1, roadCurveQuery(outputCurve), s, onTerrain, &geometry_);
    } else {
      sampleRoadCurve(u0, u1, roadCurveQuery(outputCurve), s, &geometry_);
    }
  }
  geometryValid_ = true;
}

void HrdRoad::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus status) {
  const MObject node = thisMObject();
  plugOf(node, kUpdateRoad).asBool();
  const MPlug inCurve = plugOf(node, kInCurve), outCurve = plugOf(node, kOutCurve);
  if (!inCurve.isConnected() || !outCurve.isConnected()) return;
  const MObject inputCurve = firstUpstreamOfKind(node, gAttributes[kInCurve], MFn::kNurbsCurve);
  const MObject outputCurve = firstUpstreamOfKind(node, gAttributes[kOutCurve], MFn::kNurbsCurve);
  if (inputCurve.isNull() || outputCurve.isNull()) return;
  const MPlug inTerrain = plugOf(node, kInTerrain);
  hasTerrain_ = inTerrain.isConnected();
  const MObject terrain = hasTerrain_ ? inTerrain.asMObject() : MObject();
  const bool flowVis = plugOf(node, kFlowVis).asBool();
  const bool roadVis = plugOf(node, kRoadVis).asBool();
  if (!geometryValid_) rebuild(inputCurve, outputCurve, terrain);

  setRoadColorFromIndex(&drawColor_, plugOf(node, kRoadId).asShort());
  GlDrawScope scope(view);
  setGlColor(drawColor_);
  glLineWidth(isSelectedStatus(status) ? 3.0f : 2.0f);
  const std::vector<Vec3>& centre = geometry_.centerPoints;
  if (roadVis || flowVis) {
    glPointSize(6.0f);
    for (size_t k = 0; 2 * k + 1 < centre.size(); ++k) {
      drawPoints({centre[2 * k]});
      drawLines({centre[2 * k]}, {centre[2 * k + 1]});
    }
  }
  if (roadVis) {
    drawLineStrip(geometry_.leftEdgePoints);
    drawLineStrip(geometry_.rightEdgePoints);
  }
  if (flowVis) {
    glPointSize(3.0f);
    drawPoints(geometry_.flowStartPoints);
    glLineWidth(1.0f);
    drawLines(geometry_.flowStartPoints, geometry_.flowEndPoints);
  }
  glLineWidth(1.0f);
}

}  // namespace throng
