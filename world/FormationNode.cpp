#include "world/FormationNode.h"

#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeMatrices.h"
#include "core/NodeTypeIds.h"
#include "world/EnvironmentScene.h"
#include "world/FormationTargets.h"
#include "world/WorldDrawing.h"

#include <maya/MFloatMatrix.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnLattice.h>
#include <maya/MFnMesh.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MPlug.h>

#include <GL/gl.h>

#include <new>
#include <string>

namespace throng {
namespace {

using T = AttrType;
constexpr unsigned kMessage = kHidden | kNotStored;

enum Row { kInEntity, kOutEntity, kShowDigi, kShowDir, kVisScale, kEntry, kGetData, kFetchData, kRowCount };

const AttrRow kRows[] = {
    {"inEntity", "enti", T::Bool, 0, kMessage},
    {"outEntity", "oenti", T::Bool, 0, kMessage},
    {"showDigi", "shdgi", T::Bool, 1, kChannelBox},
    {"showDir", "shdir", T::Bool, 0, kChannelBox},
    {"visScale", "visscl", T::Float, 1, kChannelBox | kMin, 0.001},
    {"_EntryMsg", "em", T::Bool, 0, kMessage},
    {"_GetDataMsg", "getd", T::Bool, 0, kMessage},
    {"_FetchDataMsg", "fetchd", T::Bool, 0, kMessage},
};
static_assert(sizeof kRows / sizeof kRows[0] == kRowCount, "one row per attribute");
static_assert(HrdFormation::kTypeIdValue == kHrdFormationTypeId, "the scene look-ups' id");

MObject gAttributes[kRowCount];

constexpr DrawColor kTargetColor = {0.5f, 0.9f, 1.0f};

enum class SourceKind { kNone, kLattice, kMesh, kCurve };

// The first DAG node upstream of inEntity that is a lattice, a mesh or a curve, tested in that
// order.
SourceKind findSource(const MObject& node, MObject* source) {
  const MPlug plug = MFnDependencyNode(node).findPlug(gAttributes[kInEntity], false);
  for (MItDependencyGraph it(plug, MFn::kDagNode, MItDependencyGraph::kUpstream, MItDependencyGraph::kDepthFirst,
                             MItDependencyGraph::kPlugLevel);
       !it.isDone(); it.next()) {
    const MObject item = it.currentItem();
    const SourceKind kind = item.hasFn(MFn::kLattice)       ? SourceKind::kLattice
                            : item.hasFn(MFn::kMesh)        ? SourceKind::kMesh
                            : item.hasFn(MFn::kNurbsCurve) ? SourceKind::kCurve
                                                            : SourceKind::kNone;
    if (kind != SourceKind::kNone) {
      *source = item;
      return kind;
    }
  }
  return SourceKind::kNone;
}

std::vector<Float3> sourcePoints(SourceKind kind, const MObject& source, const FloatMatrix44& world) {
  if (kind == SourceKind::kLattice) {
    MFnLattice lattice(source);
    unsigned int s = 0, t = 0, u = 0;
    if (!lattice.getDivisions(s, t, u)) return {};
    return latticeTargets(static_cast<int>(s), static_cast<int>(t), static_cast<int>(u),
                          [&](int i, int j, int k) {
                            const MPoint& p = lattice.point(static_cast<unsigned>(i), static_cast<unsigned>(j),
                                                            static_cast<unsigned>(k));
                            return doubleToFloat3(p.x, p.y, p.z);
                          },
                          world);
  }
  if (kind == SourceKind::kMesh) {
    MFloatPointArray vertices;
    MFnMesh(source).getPoints(vertices, MSpace::kObject);
    std::vector<Float3> points;
    points.reserve(vertices.length());
    for (unsigned int i = 0; i < vertices.length(); ++i) points.push_back({vertices[i].x, vertices[i].y, vertices[i].z});
    return meshTargets(points, world);
  }
  return {};
}

}  // namespace

const MTypeId HrdFormation::kTypeId(HrdFormation::kTypeIdValue);
const char* const HrdFormation::kTypeName = "HrdFormation";

HrdFormation::~HrdFormation() = default;

void* HrdFormation::creator() {
  return new (std::nothrow) HrdFormation;
}

MStatus HrdFormation::initialize() {
  MStatus status = createAttributes(kRows, gAttributes);
  if (!status) return status;
  return declareAffects(gAttributes[kEntry], gAttributes + kGetData, 2);
}

AttrTable HrdFormation::attributeTable() {
  return AttrTable(kRows);
}

bool HrdFormation::collectFormationTargets() {
  const MObject node = thisMObject();
  if (!MFnDependencyNode(node).findPlug(gAttributes[kInEntity], false).isConnected()) return false;
  MObject source;
  const SourceKind kind = findSource(node, &source);
  if (kind == SourceKind::kNone) return false;
  MFloatMatrix world;
  worldFloatMatrixOf(source, &world);
  const std::vector<Float3> points = sourcePoints(kind, source, toFloatMatrix44(world));
  targetPoints_.clear();
  for (const Float3& p : points) targetPoints_.append(MFloatPoint(p[0], p[1], p[2]));
  return true;
}

MStatus HrdFormation::compute(const MPlug& plug, MDataBlock&) {
  if (plug == gAttributes[kGetData]) {
    collectFormationTargets();
  } else if (plug == gAttributes[kFetchData]) {
    if (MFloatPointArray* out = formationPoints.get()) *out = targetPoints_;
  }
  return MS::kSuccess;
}

void HrdFormation::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
  const MFnDependencyNode node(thisMObject());
  const bool showDigi = node.findPlug(gAttributes[kShowDigi], false).asBool();
  const float visScale = node.findPlug(gAttributes[kVisScale], false).asFloat();
  if (!collectFormationTargets()) return;
  GlDrawScope scope(view);
  glPointSize(6.18f);
  setGlColor(kTargetColor);
  glBegin(GL_POINTS);
  for (unsigned int i = 0; i < targetPoints_.length(); ++i)
    glVertex3f(targetPoints_[i].x, targetPoints_[i].y, targetPoints_[i].z);
  glEnd();
  if (!showDigi) return;
  const float scale = visScale * 0.03f;
  for (unsigned int i = 0; i < targetPoints_.length(); ++i) {
    const std::string label = std::to_string(i);
    glPushMatrix();
    glTranslatef(targetPoints_[i].x, targetPoints_[i].y, targetPoints_[i].z);
    glScalef(scale, scale, scale);
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    drawCentredStrokeText(label);
    glPopMatrix();
  }
}

void readFormationTargets(const MObject& formation, MFloatPointArray* targets) {
  targets->clear();
  pullPlug(formation, "_GetDataMsg");
  MailboxScope<MFloatPointArray> scope(formationPoints, targets);
  pullPlug(formation, "_FetchDataMsg");
}

}  // namespace throng
