#include "world/CrossroadNode.h"

#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/SceneGraph.h"
#include "world/WorldDrawing.h"

#include <maya/MAnimControl.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

#include <GL/gl.h>

#include <cmath>
#include <new>

namespace throng {
namespace {

using T = AttrType;
constexpr unsigned kBox = kChannelBox;
constexpr unsigned kMessage = kHidden | kNotStored;

enum Row {
  kRadius,
  kCrosswalkRatio,
  kCarStopRatio,
  kRoadWidth,
  kSocketType,
  kLeftRight,
  kSocket0,
  kSocket1,
  kSocket2,
  kSocket3,
  kLightChangeFrame,
  kLightChangeOffset,
  kTrafficId,
  kEntry,
  kParseRoad,
  kTraffic,
  kRowCount
};

const AttrRow kRows[] = {
    {"radius", "rads", T::Float, 1.0, kBox | kMin, 0.01},
    {"crosswalkRatio", "crswk", T::Float, 0.5, kBox | kMin, 0.1},
    {"carStopRatio", "cstopr", T::Float, 0.2, kBox | kMin | kMax, 0.1, 0.5},
    {"roadWidth", "roadw", T::Float, 10.0, kBox | kMin, 1.0},
    {"socketType", "styp", T::Enum, 0, kBox, 0, 0, "XCross:TCross"},
    {"leftRight", "llrr", T::Enum, 0, kBox, 0, 0, "leftFree:rightFree"},
    {"socket0", "sok0", T::Float, 0, kBox | kMin | kMax, -45, 45},
    {"socket1", "sok1", T::Float, 90, kBox | kMin | kMax, 45, 135},
    {"socket2", "sok2", T::Float, 180, kBox | kMin | kMax, 135, 225},
    {"socket3", "sok3", T::Float, 270, kBox | kMin | kMax, 225, 315},
    {"lightChangeFrame", "lightcf", T::Short, 500, kBox | kMin, 20},
    {"lightChangeOffset", "lightco", T::Short, 0, kBox | kMin, 0},
    {"trafficID", "trfid", T::Short, 0, kBox | kMin, 0},
    {"_EntryMsg", "em", T::Bool, 0, kMessage},
    {"_ParseRoadMsg", "rpmsg", T::Bool, 0, kMessage},
    {"_TrafficMsg", "traffic", T::Bool, 0, kMessage},
};
static_assert(sizeof kRows / sizeof kRows[0] == kRowCount, "one row per attribute");
static_assert(HrdCrossroad::kTypeIdValue == kHrdCrossroadTypeId, "the scene look-ups' id");

MObject gAttributes[kRowCount];

constexpr DrawColor kGlyphColor = {1.2f, 1.0f, 0.2f};
constexpr DrawColor kStopColor = {0.8f, 0.3f, 0.3f};
constexpr DrawColor kWalkColor = {0.1f, 0.6f, 1.0f};
constexpr DrawColor kGreen = {0.0f, 1.0f, 0.0f};
constexpr DrawColor kRed = {1.0f, 0.0f, 0.0f};
constexpr DrawColor kGrey = {0.8f, 0.8f, 0.8f};

MPlug plugOf(const MObject& node, Row row) {
  return MFnDependencyNode(node).findPlug(gAttributes[row], false);
}

// A line along the angle from radius `from` to radius `to`.
void radialLine(float angle, float from, float to) {
  const float s = std::sin(angle), c = std::cos(angle);
  glVertex3f(s * from, 0.0f, c * from);
  glVertex3f(s * to, 0.0f, c * to);
}

void drawGlyph(float radius) {
  setGlColor(kGlyphColor);
  glPushMatrix();
  glScalef(radius / 5.0f, radius / 5.0f, radius / 5.0f);
  glTranslatef(0.0f, 0.0f, 0.5f);
  drawLoopXZ(0.25f, 12);
  glTranslatef(0.0f, 0.0f, -0.5f);
  const float lines[6][4] = {{0.5f, 0.2f, 0.5f, -0.2f},     {0.2f, -0.33f, -0.2f, -0.33f},
                             {0.2f, -0.66f, -0.2f, -0.66f}, {-0.25f, -0.2f, -0.25f, 0.2f},
                             {-0.5f, -0.2f, -0.5f, 0.2f},   {-0.75f, -0.2f, -0.75f, 0.2f}};
  glBegin(GL_LINES);
  for (const auto& l : lines) {
    glVertex3f(l[0], 0.0f, l[1]);
    glVertex3f(l[2], 0.0f, l[3]);
  }
  glEnd();
  glPopMatrix();
}

}  // namespace

const MTypeId HrdCrossroad::kTypeId(HrdCrossroad::kTypeIdValue);
const char* const HrdCrossroad::kTypeName = "HrdCrossroad";

HrdCrossroad::~HrdCrossroad() = default;

void* HrdCrossroad::creator() {
  return new (std::nothrow) HrdCrossroad;
}

MStatus HrdCrossroad::initialize() {
  MStatus status = createAttributes(kRows, gAttributes);
  if (!status) return status;
  return declareAffects(gAttributes[kEntry], gAttributes + kParseRoad, 2);
}

AttrTable HrdCrossroad::attributeTable() {
  return AttrTable(kRows);
}

CrossroadSettings HrdCrossroad::settings() const {
  const MObject node = thisMObject();
  CrossroadSettings s;
  s.radius = plugOf(node, kRadius).asFloat();
  s.crosswalkRatio = plugOf(node, kCrosswalkRatio).asFloat();
  s.carStopRatio = plugOf(node, kCarStopRatio).asFloat();
  s.roadWidth = plugOf(node, kRoadWidth).asFloat();
  s.socketType = plugOf(node, kSocketType).asShort() == 1 ? SocketType::kTCross : SocketType::kXCross;
  s.leftRight = plugOf(node, kLeftRight).asShort() == 1 ? FreeSide::kRightFree : FreeSide::kLeftFree;
  for (int i = 0; i < 4; ++i) s.socketDegrees[i] = plugOf(node, static_cast<Row>(kSocket0 + i)).asFloat();
  return s;
}

MStatus HrdCrossroad::compute(const MPlug& plug, MDataBlock&) {
  if (plug == gAttributes[kParseRoad]) {
    lanes_ = buildCrossroadLanes(settings());
  } else if (plug == gAttributes[kTraffic]) {
    MFloatPointArray* query = trafficQuery.get();
    if (!query) return MS::kSuccess;
    if (query->length() == 0) return MS::kSuccess;
    const MFloatPoint asked = (*query)[0];
    query->clear();
    Float3 p;
    if (trafficLanePoint(lanes_, asked.x, asked.y, asked.z, &p)) query->append(MFloatPoint(p[0], p[1], p[2]));
  }
  return MS::kSuccess;
}

void HrdCrossroad::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus status) {
  const MObject node = thisMObject();
  const CrossroadSettings s = settings();
  const CrossroadLayout layout = crossroadLayout(s);
  const int phase = crossroadLightPhase(MAnimControl::currentTime().value(), plugOf(node, kLightChangeFrame).asShort(),
                                        plugOf(node, kLightChangeOffset).asShort());
  setDrawColorFromIndex(drawColor_.data(), plugOf(node, kTrafficId).asShort());

  GlDrawScope scope(view);
  if (isSelectedStatus(status)) glLineWidth(2.0f);
  const float r = s.radius;
  setGlColor(drawColor_);
  glBegin(GL_LINE_LOOP);
  glVertex3f(0.0f, 0.0f, 0.0f);
  glVertex3f(0.0f, r, 0.0f);
  glVertex3f(0.0f, 0.75f * r, 0.33f * r);
  glVertex3f(0.0f, 0.75f * r, 0.0f);
  glEnd();
  drawGlyph(r);

  setGlColor(kGlyphColor);
  drawRingXZ(r);
  setGlColor(kStopColor);
  drawRingXZ(layout.stopRadius);
  setGlColor(kWalkColor);
  drawRingXZ(layout.outerRadius);

  const float outer = layout.outerRadius, c = layout.crosswalk, p = layout.laneSpacing;
  glBegin(GL_LINES);
  setGlColor(kWalkColor);
  for (int i = 0; i < layout.socketCount; ++i) radialLine(layout.sockets[i], outer, outer + c);
  const bool odd = isOddLightPhase(phase);
  for (int i = 0; i < layout.socketCount; ++i) {
    const float a = layout.sockets[i];
    // Sockets 0 and 2 have green in even phases, 1 and 3 in odd ones.
    setGlColor((i % 2 == 0) != odd ? kGreen : kRed);
    radialLine(a + p, outer, outer + 0.25f * c);
    radialLine(a + 2.0f * p, outer, outer + 0.25f * c);
    setGlColor(kGreen);
    radialLine(a + 3.0f * p, outer, outer + 0.25f * c);
  }
  setGlColor(kGrey);
  for (int i = 0; i < layout.socketCount; ++i) radialLine(layout.sockets[i] - 3.0f * p, outer, outer + 0.25f * c);
  glEnd();
  glLineWidth(1.0f);
}

bool queryTrafficLane(const MObject& crossroad, float socket, float lane, float t, MFloatPoint* point) {
  // Any other node would leave the question itself in the array, looking like an answer.
  if (!hasTypeId(crossroad, kHrdCrossroadTypeId)) return false;
  MFloatPointArray query;
  query.append(MFloatPoint(socket, lane, t));
  {
    MailboxScope<MFloatPointArray> scope(trafficQuery, &query);
    pullPlug(crossroad, "_TrafficMsg");
  }
  if (query.length() != 1) return false;
  *point = query[0];
  return true;
}

}  // namespace throng
