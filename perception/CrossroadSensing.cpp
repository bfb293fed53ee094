#include "perception/CrossroadSensing.h"

#include "agent/SimulationContext.h"
#include "core/HostMath.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "perception/CrossroadLaneMath.h"
#include "perception/GatherFamilies.h"
#include "perception/SensorGeometry.h"
#include "perception/SensorRequests.h"

#include <maya/MFloatPointArray.h>

#include <cmath>

namespace throng {

namespace {

constexpr int kAttachmentCode = 21;
enum AttachmentRequest : int32_t { kAskAttachment = 0, kAttach = 1, kDetach = 2 };

// One crossroad of the context's tables.
struct Crossroad {
  MObject node;
  MFloatPoint centre;
  MFloatMatrix toLocal;  // world point to crossroad space
  float radius[5] = {0, 0, 0, 0, 0};  // r, outer b, b squared, car-stop c, c squared
  int socketCount = 4;
  int side = 0;
  float sockets[4] = {0, 0, 0, 0};
  float laneWidth = 0.0f;
  int lightPhase = 0;
};

// Crossroad i of the context; false when its tables are incomplete.
bool readCrossroad(const SimulationContext& c, unsigned int i, Crossroad* out) {
  if (i >= c.crossroadNodes.length() || i >= c.crossroadPositions.length() ||
      i >= c.crossroadInverseMatrices.length() || 5 * i + 4 >= c.crossroadRadii.length() ||
      2 * i + 1 >= c.crossroadSocketModes.length() || 5 * i + 4 >= c.crossroadSockets.length()) {
    return false;
  }
  out->node = c.crossroadNodes[i];
  out->centre = c.crossroadPositions[i];
  out->toLocal = matrixToFloatMatrix(c.crossroadInverseMatrices[i]);
  for (unsigned int k = 0; k < 5; ++k) out->radius[k] = c.crossroadRadii[5 * i + k];
  out->socketCount = c.crossroadSocketModes[2 * i];
  out->side = c.crossroadSocketModes[2 * i + 1];
  for (unsigned int k = 0; k < 4; ++k) out->sockets[k] = c.crossroadSockets[5 * i + k];
  out->laneWidth = c.crossroadSockets[5 * i + 4];
  out->lightPhase = entryOr(c.crossroadLightPhases, i, 0);
  return true;
}

float squaredGroundDistance(const MFloatPoint& a, const MFloatPoint& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

int crossroadIndex(const SimulationContext& c, const MObject& node) {
  for (unsigned int i = 0; i < c.crossroadNodes.length(); ++i) {
    if (c.crossroadNodes[i] == node) return static_cast<int>(i);
  }
  return -1;
}

MFloatVector onCircle(float angle, float radius) {
  return MFloatVector(std::sin(angle) * radius, 0.0f, std::cos(angle) * radius);
}

// The lane an attached agent drives on, seen from the agent's point L in crossroad space.
struct LaneFrame {
  bool valid = false;     // the lane is longer than 0.1
  float t = -1.0f;        // fraction of the lane already driven; -1 for a lane of 0.1 or less
  MFloatVector travel;    // F: from the entry towards the exit direction as t grows
  MFloatVector side;      // (0, 1, 0) x F
};

LaneFrame laneFrame(const Crossroad& x, int socket, int lane, const MFloatPoint& local) {
  LaneFrame frame;
  const int exit = crossroadExitSocket(socket, lane, x.socketCount, x.side);
  if (exit < 0) return frame;
  const float as = x.sockets[socket], ae = x.sockets[exit];
  const float o = (static_cast<float>(lane) + 0.5f) * x.laneWidth;
  const float entryAngle = x.side == 1 ? as - o : as + o;
  const float exitAngle = x.side == 1 ? ae + o : ae - o;
  const MFloatVector in = onCircle(entryAngle, x.radius[1]);
  const MFloatVector v = onCircle(exitAngle, x.radius[1]) - in;
  const float length = v.length();
  const MFloatVector u = MFloatVector(local) - in;
  frame.valid = length > 0.1f;
  frame.t = frame.valid ? (u * v / length) / length : -1.0f;
  const MFloatVector ds = onCircle(as, 1.0f), e = onCircle(ae, 1.0f);
  frame.travel = e * frame.t - ds * (1.0f - frame.t);
  frame.side = MFloatVector(0.0f, 1.0f, 0.0f) ^ frame.travel;
  return frame;
}

bool inLaneRange(float t) {
  return t > -0.01f && t < 1.01f;
}

// "traffic.x": the agent's offset along the lane's side axis from the lane point at t, which the
// crossroad answers.
bool laneOffset(const Crossroad& x, int socket, int lane, const MFloatPoint& local, float* value) {
  if (crossroadExitSocket(socket, lane, x.socketCount, x.side) < 0) return false;
  const LaneFrame f = laneFrame(x, socket, lane, local);
  MFloatPointArray query;
  query.append(MFloatPoint(static_cast<float>(socket), static_cast<float>(lane), f.t, 1.0f));
  {
    MailboxScope<MFloatPointArray> scope(trafficQuery, &query);
    pullPlug(x.node, "_TrafficMsg");
  }
  if (!inLaneRange(f.t) || query.length() != 1) return false;
  if (f.travel.length() <= 0.0f || f.side.length() <= 0.0f) return false;
  const MFloatVector side = f.side.normal(), travel = f.travel.normal();
  const MFloatPoint q = query[0];
  const float rows[4][4] = {{side.x, side.y, side.z, 0.0f},
                            {0.0f, 1.0f, 0.0f, 0.0f},
                            {travel.x, travel.y, travel.z, 0.0f},
                            {q.x, q.y, q.z, 1.0f}};
  *value = (local * MFloatMatrix(rows).inverse()).x;
  return true;
}

// "traffic.ox": the signed angle between the lane direction and the agent's facing.
bool laneAngle(const Crossroad& x, int socket, int lane, const MFloatPoint& local, const MMatrix& agentMatrix,
               float* value) {
  const LaneFrame f = laneFrame(x, socket, lane, local);
  if (!f.valid || !inLaneRange(f.t)) return false;
  const MFloatMatrix product = matrixToFloatMatrix(agentMatrix) * x.toLocal;
  const MFloatVector g(product[2][0], 0.0f, product[2][2]);
  const float a = f.travel.angle(g);
  *value = f.side * g > 0.0f ? -a : a;
  return true;
}

bool inCrosswalkRing(const Crossroad& x, const MFloatPoint& local) {
  const float rho2 = local.x * local.x + local.z * local.z;
  return x.radius[4] < rho2 && rho2 < x.radius[2];
}

// The value of `family` for an agent attached to socket `socket`, lane `lane`.
bool laneValue(int family, const Crossroad& x, int socket, int lane, const MFloatPoint& position,
               const MMatrix& agentMatrix, float* value) {
  const MFloatPoint local = pointInFrame(position, x.toLocal);
  switch (family) {
    case kGatherTrafficX:
      return laneOffset(x, socket, lane, local, value);
    case kGatherTrafficOX:
      return laneAngle(x, socket, lane, local, agentMatrix, value);
    case kGatherTrafficGreen: {
      if (!inCrosswalkRing(x, local)) return false;
      const bool evenSocket = socket == 0 || socket == 2;
      if (evenSocket != (x.lightPhase == 1)) return false;
      *value = kSensorTrue;
      return true;
    }
    case kGatherTrafficEnter: {
      if (!inCrosswalkRing(x, local)) return false;
      const MFloatVector facing(static_cast<float>(agentMatrix[2][0]), 0.0f, static_cast<float>(agentMatrix[2][2]));
      const MFloatVector g = directionInFrame(facing, x.toLocal);
      if (g * MFloatVector(local.x, 0.0f, local.z) > 0.0f) return false;
      *value = kSensorTrue;
      return true;
    }
    default:
      return false;
  }
}

void sendAttachment(const MObject& agent, ChannelData* record, int32_t request) {
  record->code = kAttachmentCode;
  record->index = request;
  sendChannelData(agent, record);
}

}  // namespace

void senseCrossroadLane(int family, size_t agent, const SimulationContext& context, float* value) {
  const MObject node = entryOr(context.agentNodes, agent, MObject());
  const MFloatPoint position = entryOr(context.agentPositions, agent, MFloatPoint());
  const MMatrix matrix = agent < context.agentMatrices.length()
                             ? context.agentMatrices[static_cast<unsigned int>(agent)]
                             : MMatrix::identity;
  ChannelData record;
  sendAttachment(node, &record, kAskAttachment);
  Crossroad x;
  if (record.found) {
    const int q = crossroadIndex(context, record.objectA);
    if (q < 0 || !readCrossroad(context, static_cast<unsigned int>(q), &x)) {
      // Its crossroad is gone from the step: nothing to measure the lane against.
      sendAttachment(node, &record, kDetach);
      return;
    }
    const int socket = static_cast<int32_t>(record.intB);
    const int lane = record.intA;
    float sensed = 0.0f;
    if (socket >= 0 && laneValue(family, x, socket, lane, position, matrix, &sensed)) *value = sensed;
    if (squaredGroundDistance(position, x.centre) > x.radius[2]) sendAttachment(node, &record, kDetach);
    return;
  }
  for (unsigned int i = 0; i < context.crossroadNodes.length(); ++i) {
    if (!readCrossroad(context, i, &x) || !(squaredGroundDistance(position, x.centre) < x.radius[2])) continue;
    const MFloatPoint local = pointInFrame(position, x.toLocal);
    const float bearing = static_cast<float>(headingAngle(MVector(local.x, local.y, local.z)));
    const CrossroadLane lane = chooseCrossroadLane(bearing, x.sockets, x.socketCount, x.side, x.laneWidth);
    record.objectA = x.node;
    record.intB = static_cast<uint32_t>(lane.socket);
    record.intA = lane.lane;
    sendAttachment(node, &record, kAttach);
    return;
  }
}

}  // namespace throng
