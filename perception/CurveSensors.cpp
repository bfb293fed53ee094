#include "perception/CurveSensors.h"

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/HostMath.h"
#include "perception/SensorGeometry.h"

#include <maya/MFnNurbsCurve.h>
#include <maya/MTransformationMatrix.h>

#include <cmath>

namespace throng {

namespace {

constexpr float kFullTurn = 6.28319f;
constexpr float kHalfTurn = 3.14159f;
constexpr double kFlowTolerance = 0.05;
constexpr double kLateralTolerance = 0.01;
constexpr double kPathTolerance = 0.01;
/// A tangent whose height component reaches this takes the leaning road frame.
constexpr double kSteepTangent = 0.5;
/// Below this flow edge the edge push is off.
constexpr float kSmallestFlowEdge = 0.05f;
/// Shorter directions give no frame.
constexpr double kShortestDirection = 1e-9;

// The closest point of a curve to a point of the agents' frame and the unit tangent there, both in
// the agents' frame; false when the curve gives no direction there.
struct CurveHit {
  MPoint point;
  MVector tangent;
};

// The closest point and the tangent there, in the curve's object space.
void closestOnCurve(const MObject& curve, const MPoint& query, double tolerance, MPoint* closest, MVector* tangent) {
  MFnNurbsCurve fn(curve);
  double param = 0.0;
  *closest = fn.closestPoint(query, &param, tolerance, MSpace::kObject);
  *tangent = fn.tangent(param, MSpace::kObject);
}

// Curve i of `curves`, queried on the agent's task's copy when the pass made copies, otherwise
// on the scene's curve under the geometry lock.
bool queryCurve(const SimulationContext& c, const MObjectArray& curves,
                const std::vector<std::vector<SimulationContext::TaskCurve>>& taskCopies, const MMatrixArray& inverses,
                unsigned int i, size_t agent, const MFloatPoint& position, double tolerance, CurveHit* hit) {
  const bool placed = i < inverses.length();
  const MMatrix toCurve = placed ? inverses[i] : MMatrix::identity;
  const MPoint query = MPoint(position.x, position.y, position.z) * toCurve;
  MPoint closest;
  MVector tangent;
  if (i < taskCopies.size() && !taskCopies[i].empty()) {
    const SimulationContext::TaskCurve& mine = taskCopies[i][agent % taskCopies[i].size()];
    mine.lock->lock();
    closestOnCurve(mine.curve, query, tolerance, &closest, &tangent);
    mine.lock->unlock();
  } else {
    const GeometryLockScope locked(c);
    closestOnCurve(curves[i], query, tolerance, &closest, &tangent);
  }
  if (placed) {
    const MMatrix fromCurve = toCurve.inverse();
    closest = closest * fromCurve;
    tangent = tangent * fromCurve;
  }
  const double length = tangent.length();
  if (!(length > kShortestDirection)) return false;
  hit->point = MPoint(closest.x, closest.y, closest.z);
  hit->tangent = tangent / length;
  return true;
}

// A frame with the rows x, y, z and the origin `at`.
MMatrix frameFromAxes(const MVector& x, const MVector& y, const MVector& z, const MPoint& at) {
  const double rows[4][4] = {{x.x, x.y, x.z, 0.0}, {y.x, y.y, y.z, 0.0}, {z.x, z.y, z.z, 0.0}, {at.x, at.y, at.z, 1.0}};
  return MMatrix(rows);
}

// The axis `reference` made perpendicular to the unit `tangent`, on its side; false when the two
// are parallel.
bool perpendicularOn(const MVector& tangent, const MVector& reference, MVector* out) {
  const MVector side = tangent ^ reference;
  MVector v = side ^ tangent;
  if (v * reference < 0.0) v = -v;
  const double length = v.length();
  if (!(length > kShortestDirection)) return false;
  *out = v / length;
  return true;
}

// The agent's matrix in a frame: agent x frame^-1, multiplied in single precision.
MMatrix agentInFrame(const SimulationContext& c, size_t agent, const MMatrix& frame) {
  const MMatrix a = agent < c.agentMatrices.length() ? c.agentMatrices[static_cast<unsigned int>(agent)]
                                                     : MMatrix::identity;
  const MFloatMatrix local = matrixToFloatMatrix(a) * matrixToFloatMatrix(frame.inverse());
  double widened[4][4];
  local.get(widened);
  return MMatrix(widened);
}

// The road's frame at the hit: turned about +Y to the heading of the tangent's horizontal part, or
// leaning with a steep tangent.
bool roadFrame(const CurveHit& hit, MMatrix* frame) {
  const MVector& t = hit.tangent;
  if (std::fabs(t.y) < kSteepTangent) {
    const MVector level(t.x, 0.0, t.z);
    double heading = level.angle(MVector(0.0, 0.0, 1.0));
    if (t.x < 0.0) heading = kFullTurn - heading;
    MTransformationMatrix turned;
    const double rotation[3] = {0.0, heading, 0.0};
    turned.setRotation(rotation, MTransformationMatrix::kXYZ);
    turned.setTranslation(MVector(hit.point), MSpace::kTransform);
    *frame = turned.asMatrix();
    return true;
  }
  MVector up;
  if (!perpendicularOn(t, MVector(0.0, 1.0, 0.0), &up)) return false;
  *frame = frameFromAxes((up ^ t).normal(), up, t, hit.point);
  return true;
}

struct RoadSense {
  bool flow;  ///< the flow family (flowVis, flowWidth) rather than the lateral one
  RoadDirection direction;
  int id;
};

struct RoadValues {
  float flow = 0.0f, x = 0.0f, ox = 0.0f;
};

bool measureRoad(const SimulationContext& c, unsigned int r, size_t agent, const RoadSense& sense,
                 RoadValues* out) {
  const MFloatPoint position = entryOr(c.agentPositions, agent, MFloatPoint());
  CurveHit hit;
  if (!queryCurve(c, c.roadCurves, c.roadTaskCurves, c.roadInverseMatrices, r, agent, position,
                  sense.flow ? kFlowTolerance : kLateralTolerance, &hit)) {
    return false;
  }
  const float reach = sense.flow ? entryOr(c.roadFlowWidths, r, 0.0f) : entryOr(c.roadWidths, r, 0.0f);
  if (!(distanceSquaredXZ(hit.point, MPoint(position)) < reach * reach)) return false;
  if (sense.direction == RoadDirection::kReverse) hit.tangent = -hit.tangent;
  MMatrix frame;
  if (!roadFrame(hit, &frame)) return false;
  const MMatrix local = agentInFrame(c, agent, frame);
  const float x = static_cast<float>(local[3][0]);
  const float heading = foldCurveAngle(static_cast<float>(matrixHeadingAngle(local)));
  out->ox = -heading;
  if (sense.flow) {
    const float edge = entryOr(c.roadFlowEdges, r, 0.0f);
    const float width = entryOr(c.roadFlowWidths, r, 0.0f);
    float push = 0.0f;
    if (edge >= kSmallestFlowEdge) {
      const float across = std::fabs(x);
      const float inner = (1.0f - edge) * width;
      if (across > inner) push = (across - inner) / (edge * width) * entryOr(c.roadFlowOrients, r, 0.0f);
    }
    out->flow = -foldCurveAngle(x > 0.0f ? heading - push : heading + push);
    return true;
  }
  // The look-ahead: `probe` units along the agent's own forward axis, as seen in the road frame.
  const float probe = entryOr(c.agentRoadProbes, agent, 0.0f);
  const double ahead = probe > 0.01f ? local[3][0] + probe * local[2][0] : local[3][0];
  out->x = static_cast<float>(ahead / entryOr(c.roadWidths, r, 0.0f));
  return true;
}

void copyCurveValues(const MFloatArray& list, SensorReading* reading) {
  for (unsigned int i = 0; i < list.length(); ++i) reading->values.push_back(list[i]);
}

void pushWithPlateau(float value, SensorReading* reading) {
  reading->values.push_back(value);
  plateauHit(value, reading->maximum, reading->k1, reading->k2, &reading->hit);
}

// The sense cache's lists of one direction.
struct RoadLists {
  MFloatArray* flow;
  MFloatArray* x;
  MFloatArray* ox;
};

RoadLists roadLists(AgentSenseCache* cache, RoadDirection direction) {
  if (direction == RoadDirection::kReverse) return {&cache->reverseRoadFlow, &cache->reverseRoadX, &cache->reverseRoadOx};
  return {&cache->roadFlow, &cache->roadX, &cache->roadOx};
}

MFloatArray* ownList(const RoadLists& lists, RoadMember member) {
  switch (member) {
    case RoadMember::kFlow:
      return lists.flow;
    case RoadMember::kX:
      return lists.x;
    default:
      return lists.ox;
  }
}

}  // namespace

float foldCurveAngle(float angle) {
  if (!std::isfinite(angle)) return angle;
  while (angle > kHalfTurn) angle -= kFullTurn;
  while (angle < -kHalfTurn) angle += kFullTurn;
  return angle;
}

void roadChannel(RoadMember member, RoadDirection direction, int id, const SimulationContext& context,
                 AgentSenseCache* cache, size_t agent, SensorReading* reading) {
  const RoadSense sense{member == RoadMember::kFlow, direction, id};
  const bool plain = id == kAnyCurveId;
  if (plain && !cache) return;
  RoadLists lists{nullptr, nullptr, nullptr};
  if (plain) {
    if (sense.flow ? cache->noFlowRoad : cache->noVisibleRoad) return;
    lists = roadLists(cache, direction);
    if (ownList(lists, member)->length() > 0) {
      copyCurveValues(*ownList(lists, member), reading);
      return;
    }
  }
  const MObject& space = objectAt(context.agentSpaces, agent);
  bool any = false;
  for (unsigned int r = 0; r < context.roadCurves.length(); ++r) {
    const int visible = sense.flow ? entryOr(context.roadFlowVisible, r, 0) : entryOr(context.roadVisible, r, 0);
    if (visible != 1 || !sameSpace(objectAt(context.roadSpaces, r), space)) continue;
    if (!plain && entryOr(context.roadIds, r, kAnyCurveId) != id) continue;
    RoadValues values;
    if (!measureRoad(context, r, agent, sense, &values)) continue;
    any = true;
    const float value = member == RoadMember::kFlow ? values.flow : member == RoadMember::kX ? values.x : values.ox;
    pushWithPlateau(value, reading);
    if (!plain) continue;
    if (sense.flow) {
      lists.flow->append(values.flow);
      break;
    }
    lists.x->append(values.x);
    lists.ox->append(values.ox);
  }
  if (plain && !any) (sense.flow ? cache->noFlowRoad : cache->noVisibleRoad) = true;
}

void pathChannel(PathMember member, int id, const SimulationContext& context, AgentSenseCache* cache, size_t agent,
                 SensorReading* reading) {
  const bool plain = id == kAnyCurveId;
  if (!cache || cache->noPath) return;
  MFloatArray& list = member == PathMember::kHeading ? cache->pathOx : cache->pathOy;
  if (plain && list.length() > 0) {
    copyCurveValues(list, reading);
    return;
  }
  const MMatrix a = agent < context.agentMatrices.length() ? context.agentMatrices[static_cast<unsigned int>(agent)]
                                                           : MMatrix::identity;
  const MFloatVector axis = matrixRow(a, member == PathMember::kHeading ? 1 : 0);
  const MVector reference(axis.x, axis.y, axis.z);
  const MFloatPoint position = entryOr(context.agentPositions, agent, MFloatPoint());
  const MObject& space = objectAt(context.agentSpaces, agent);
  bool any = false;
  for (unsigned int p = 0; p < context.pathCurves.length(); ++p) {
    if (!sameSpace(objectAt(context.pathSpaces, p), space)) continue;
    if (!plain && entryOr(context.pathIds, p, kAnyCurveId) != id) continue;
    CurveHit hit;
    if (!queryCurve(context, context.pathCurves, context.pathTaskCurves, context.pathInverseMatrices, p, agent,
                    position, kPathTolerance, &hit)) {
      continue;
    }
    const float reach = entryOr(context.pathFlowWidths, p, 0.0f);
    if (!(distanceSquared3D(hit.point, MPoint(position)) < reach * reach)) continue;
    MVector across;
    if (!perpendicularOn(hit.tangent, reference, &across)) continue;
    const MVector& t = hit.tangent;
    const MMatrix frame = member == PathMember::kHeading ? frameFromAxes((across ^ t).normal(), across, t, hit.point)
                                                         : frameFromAxes(across, (t ^ across).normal(), t, hit.point);
    const MMatrix local = agentInFrame(context, agent, frame);
    const double angle = member == PathMember::kHeading ? matrixHeadingAngle(local) : elevationAngle(local);
    const float value = -foldCurveAngle(static_cast<float>(angle));
    any = true;
    pushWithPlateau(value, reading);
    if (plain) list.append(value);
  }
  if (plain && !any) cache->noPath = true;
}

}  // namespace throng
