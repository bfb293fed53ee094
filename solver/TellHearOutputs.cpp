#include "solver/TellHearOutputs.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/HostMath.h"
#include "core/Numeric.h"
#include "motion/ChannelInterface.h"
#include "perception/NeighbourSearch.h"
#include "perception/SensorRequests.h"

#include <maya/MAnimControl.h>
#include <maya/MFloatMatrix.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <cmath>

namespace throng {
namespace {

constexpr double kTellThreshold = 0.8;
constexpr double kHearingHalfAngle = 15.0;  // degrees
constexpr float kTellLifetime = 1.5f;       // time units

float currentTimeValue() {
  return static_cast<float>(MAnimControl::currentTime().value());
}

int typeIdOf(const MObject& agent) {
  return MFnDependencyNode(agent).findPlug("tid", false).asShort();
}

}  // namespace

void sendTell(const MObject& agentNode, float value, int channel) {
  if (!(static_cast<double>(value) >= kTellThreshold)) return;
  ChannelData request;
  request.code = kChannelTell;
  request.valueC = currentTimeValue();
  request.index = channel;
  sendChannelData(agentNode, &request);
}

void hearNearestTeller(const SimulationContext& context, size_t hearer, float value, int channel) {
  if (!(static_cast<double>(value) >= kTellThreshold)) return;
  if (hearer >= context.agentNeighbours.agentCount() || hearer >= context.agentNodes.length() ||
      hearer >= context.agentInverseMatrices.length())
    return;
  const NeighbourLists::List neighbours = context.agentNeighbours.list(hearer);
  if (neighbours.size() < 2) return;
  const MObject hearerNode = context.agentNodes[static_cast<unsigned int>(hearer)];
  const int hearerType = typeIdOf(hearerNode);
  const float now = currentTimeValue();
  const MFloatMatrix toHearer =
      matrixToFloatMatrix(context.agentInverseMatrices[static_cast<unsigned int>(hearer)]);

  MObject best;
  float bestDistance = 9999999.0f;
  for (const int32_t f : neighbours) {
    if (f < 0 || static_cast<size_t>(f) == hearer ||
        static_cast<unsigned int>(f) >= context.agentNodes.length() ||
        static_cast<unsigned int>(f) >= context.agentPositions.length())
      continue;
    const MObject teller = context.agentNodes[static_cast<unsigned int>(f)];
    if (typeIdOf(teller) == hearerType) continue;
    const MFloatPoint p = context.agentPositions[static_cast<unsigned int>(f)] * toHearer;
    const float d = p.z * p.z + p.x * p.x;
    if (!(d > 0.0f)) continue;  // on the hearer: no direction to hear it from
    const double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, p.z / std::sqrt(static_cast<double>(d))))) *
                         kRadiansToDegrees;
    if (angle > kHearingHalfAngle) continue;
    if (d < bestDistance) {
      best = teller;
      bestDistance = d;
    }
  }
  if (best.isNull()) return;
  ChannelData request;
  request.code = kChannelGetTell;
  sendChannelData(best, &request);
  if (request.index != channel) return;
  if (now > request.valueC + kTellLifetime) return;
  if (request.objectA.isNull() || request.objectB.isNull()) return;
  request.code = kChannelHear;
  sendChannelData(hearerNode, &request);
}

}  // namespace throng
