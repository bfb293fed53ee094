#include "solver/PositionCorrections.h"

#include "agent/SimulationContext.h"
#include "core/HostMath.h"
#include "core/NodeMatrices.h"
#include "perception/NeighbourSearch.h"
#include "solver/OutputTargets.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPointOnMesh.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace throng {
namespace {

constexpr float kMinimumRepelDistance = 0.1f;
constexpr float kOnTheMesh = 0.005f;

}  // namespace

void repelFromZones(SimulationContext* context, size_t agent) {
  const unsigned int j = static_cast<unsigned int>(agent);
  if (j >= context->agentNodes.length() || j >= context->agentSpaces.length()) return;
  if (j < context->agentDynamic.length() && context->agentDynamic[j] == 1) return;
  const MObject transform = stepAgentTransform(*context, agent);
  if (transform.isNull()) return;
  const MMatrix local = localMatrixOf(context->agentNodes[j], true);
  const MFloatPoint place(static_cast<float>(local(3, 0)), static_cast<float>(local(3, 1)),
                          static_cast<float>(local(3, 2)));
  const MFnDependencyNode fn(transform);
  for (unsigned int i = 0; i < context->zoneMeshes.length(); ++i) {
    if (i >= context->zoneSpaces.length() || !(context->zoneSpaces[i] == context->agentSpaces[j])) continue;
    if (i >= context->zoneRepelDistances.length() || i >= context->zoneIntersectors.size() ||
        !context->zoneIntersectors[i] || i >= context->zoneMatrices.length() ||
        i >= context->zoneInverseMatrices.length())
      continue;
    const float repel = context->zoneRepelDistances[i];
    if (repel < kMinimumRepelDistance) continue;
    MFloatPoint q = place * matrixToFloatMatrix(context->zoneInverseMatrices[i]);
    q.y = 0.0f;
    MPointOnMesh onMesh;
    if (!context->zoneIntersectors[i]->getClosestPoint(MPoint(q.x, q.y, q.z), onMesh)) continue;
    MFloatPoint closest = onMesh.getPoint();
    closest.y = 0.0f;
    const MFloatVector d(q.x - closest.x, q.y - closest.y, q.z - closest.z);
    const float length = d.length();
    if (!(length > kOnTheMesh && length < repel)) continue;
    const MFloatVector out = d * (repel / length);
    const MFloatPoint pushed = MFloatPoint(closest.x + out.x, closest.y + out.y, closest.z + out.z) *
                               matrixToFloatMatrix(context->zoneMatrices[i]);
    fn.findPlug("tx", false).setValue(static_cast<double>(pushed.x));
    fn.findPlug("tz", false).setValue(static_cast<double>(pushed.z));
  }
}

namespace {

// The push of agent `i` in its own frame, from the positions at the start of the pass; false when no
// neighbour is close.
bool neighbourPushOf(const SimulationContext& context, size_t i, float strength, const std::vector<float>& agentScales,
                     bool onGround, MFloatVector* push) {
  const unsigned int a = static_cast<unsigned int>(i);
  if (a >= context.agentSoundRanges.length() || a >= context.agentInverseMatrices.length()) return false;
  const float range = context.agentSoundRanges[a] * (i < agentScales.size() ? agentScales[i] : 1.0f);
  const MFloatPoint& own = context.agentPositions[a];
  MFloatVector sum(0.0f, 0.0f, 0.0f);
  bool close = false;
  for (const int32_t j : context.agentNeighbours.list(i)) {
    if (j < 0 || static_cast<size_t>(j) == i || static_cast<unsigned int>(j) >= context.agentPositions.length())
      continue;
    const MFloatPoint& other = context.agentPositions[static_cast<unsigned int>(j)];
    const MFloatVector v(other.x - own.x, onGround ? 0.0f : other.y - own.y, other.z - own.z);
    const float squared = v * v;
    // A neighbour on the agent itself has no direction to be pushed away from.
    if (!(range * range > squared) || !(squared > 0.0f)) continue;
    const float length = std::sqrt(squared);
    sum += v * ((length - range) / length);
    close = true;
  }
  if (!close) return false;
  *push = (sum * strength) * matrixToFloatMatrix(context.agentInverseMatrices[a]);
  if (push->z < 0.0f) push->z = 0.0f;
  return true;
}

}  // namespace

void pushApartNeighbours(SimulationContext* context, float strength, const std::vector<float>& agentScales,
                         bool onGround, const NeighbourParallelRun& run) {
  const size_t count =
      std::min<size_t>(context->agentNeighbours.agentCount(), context->agentPositions.length());
  std::vector<MFloatVector> pushes(count);
  std::vector<uint8_t> pushed(count, 0);
  const auto pushesOf = [&](size_t first, size_t end) {
    for (size_t i = first; i < end; ++i)
      pushed[i] = neighbourPushOf(*context, i, strength, agentScales, onGround, &pushes[i]) ? 1 : 0;
  };
  constexpr size_t kPushTasks = 16;
  if (run && count > 0) {
    const size_t step = (count + kPushTasks - 1) / kPushTasks;
    run((count + step - 1) / step, [&](size_t task) { pushesOf(task * step, std::min(count, (task + 1) * step)); });
  } else {
    pushesOf(0, count);
  }
  for (size_t i = 0; i < count; ++i) {
    if (pushed[i] == 0) continue;
    const MObject transform = stepAgentTransform(*context, i);
    if (transform.isNull()) continue;
    const MFloatVector& push = pushes[i];
    MFnTransform(transform).translateBy(MVector(push.x, push.y, push.z), MSpace::kObject);
  }
}

}  // namespace throng
