#include "solver/PinFollowOutputs.h"

#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/ArraySearch.h"
#include "core/NodeMatrices.h"
#include "motion/ChannelInterface.h"
#include "perception/SensorRequests.h"
#include "solver/OutputTargets.h"
#include "solver/OutputWords.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <algorithm>
#include <limits>

namespace throng {
namespace {

constexpr float kPinThreshold = 0.95f;
constexpr float kNoValue = -std::numeric_limits<float>::infinity();

float largestValue(const std::vector<float>& values) {
  float largest = kNoValue;
  for (float v : values) largest = std::max(largest, v);
  return largest;
}

// The point of the mesh nearest to `at` (mesh object space), its face and its UV there.
void closestUv(const MFnMesh& mesh, const MPoint& at, float uv[2], int* face) {
  MPoint closest;
  *face = -1;
  mesh.getClosestPoint(at, closest, MSpace::kObject, face);
  float2 found = {0.0f, 0.0f};
  mesh.getUVAtPoint(closest, found, MSpace::kObject);
  uv[0] = found[0];
  uv[1] = found[1];
}

// The agent's formation target: false when it was placed from no formation of the step, or its
// point index lies outside that formation's targets.
bool formationTargetOf(const SimulationContext& context, size_t agent, MVector* target) {
  ChannelData request;
  request.code = kChannelFormationTarget;
  sendChannelData(stepAgentNode(context, agent), &request);
  const int formation =
      request.objectA.isNull() ? -1 : indexOfObject(request.objectA, context.formationNodes);
  if (formation < 0 || static_cast<size_t>(formation) >= context.formationTargets.size()) return false;
  const MFloatPointArray& targets = context.formationTargets[static_cast<size_t>(formation)];
  if (request.intA < 0 || static_cast<unsigned int>(request.intA) >= targets.length()) return false;
  const MFloatPoint& t = targets[static_cast<unsigned int>(request.intA)];
  *target = MVector(t.x, t.y, t.z);
  return true;
}

// The position of the agent's particle: false when it was placed from no particle shape of the
// step, or its particle index lies outside the shape's positions.
bool particleOf(const SimulationContext& context, size_t agent, MVector* target) {
  ChannelData request;
  request.code = kChannelFollowTarget;
  sendChannelData(stepAgentNode(context, agent), &request);
  if (request.found == 0) return false;
  const int shape = request.objectA.isNull() ? -1 : indexOfObject(request.objectA, context.particleShapes);
  if (shape < 0 || static_cast<size_t>(shape) >= context.particlePositions.size()) return false;
  const MVectorArray& positions = context.particlePositions[static_cast<size_t>(shape)];
  if (request.intB >= positions.length()) return false;
  *target = positions[request.intB];
  return true;
}

// Turns the transform from its rotation toward `direction` (not null) by `fraction` of the way,
// along the shortest arc of their quaternions; the look-at frame keeps the world's up. A direction
// straight up or down gives no frame, and the rotation stays.
void turnToward(MFnTransform& transform, MVector direction, float fraction) {
  direction.normalize();
  const MVector up(0.0, 1.0, 0.0);
  const MVector side = direction ^ up;
  if (side.length() < 1e-6) return;
  MVector y = side ^ direction;
  if (up * y < 0.0) y = -y;
  y.normalize();
  MVector x = y ^ direction;
  x.normalize();
  const double rows[4][4] = {{x.x, x.y, x.z, 0.0},
                             {y.x, y.y, y.z, 0.0},
                             {direction.x, direction.y, direction.z, 0.0},
                             {0.0, 0.0, 0.0, 1.0}};
  MEulerRotation target = MTransformationMatrix(MMatrix(rows)).eulerRotation();
  target.reorderIt(MEulerRotation::kXYZ);
  MEulerRotation current;
  transform.getRotation(current);
  current.reorderIt(MEulerRotation::kXYZ);
  MEulerRotation turned = slerp(current.asQuaternion(), target.asQuaternion(), fraction).asEulerRotation();
  turned.reorderIt(MEulerRotation::kXYZ);
  transform.setRotation(turned);
}

// What a particle follow needs: the agent's particle, the largest value (from 0.001 on) and the
// agent's transform; false when any is missing.
bool particleStep(const SimulationContext& context, size_t agent, const std::vector<float>& values,
                  MVector* target, float* largest, MObject* transform) {
  if (!particleOf(context, agent, target)) return false;
  *largest = largestValue(values);
  if (*largest < 0.001f) return false;
  *transform = stepAgentTransform(context, agent);
  return !transform->isNull();
}

}  // namespace

void pinToMeshUv(const MObject& agentTransform, const MObject& agentNode, const MObject& mesh, float value) {
  if (!(value > kPinThreshold) || agentTransform.isNull() || !mesh.hasFn(MFn::kMesh)) return;
  MMatrix agentWorld, meshWorld;
  worldMatrixOf(agentTransform, &agentWorld);
  worldMatrixOf(mesh, &meshWorld);
  const MMatrix toMesh = meshWorld.inverse();
  const MPoint place(agentWorld(3, 0), agentWorld(3, 1), agentWorld(3, 2));
  const MVector facing(agentWorld(2, 0), agentWorld(2, 1), agentWorld(2, 2));
  const MFnMesh fn(mesh);
  float uv0[2], uv1[2];
  int face0 = -1, face1 = -1;
  closestUv(fn, place * toMesh, uv0, &face0);
  closestUv(fn, (place + 0.1 * facing) * toMesh, uv1, &face1);
  ChannelData request;
  request.code = kChannelSetUvPin;
  request.objectA = mesh;
  for (float f : {uv0[0], uv0[1], uv1[0], uv1[1]}) request.floatListB.append(f);
  request.intList.append(face0);
  request.intList.append(face1);
  sendChannelData(agentNode, &request);
}

void pinAgentToNamedMesh(SimulationContext* context, size_t agent, const std::string& meshName, float value) {
  const MObject target = cachedDagNodeNamed(meshName, &context->pinTargetNames, &context->pinTargetNodes);
  if (!target.hasFn(MFn::kMesh)) return;
  pinToMeshUv(stepAgentTransform(*context, agent), stepAgentNode(*context, agent), target, value);
}

void applyUvPinOutputs(SimulationContext* context, size_t agent, const std::vector<std::string>& words,
                       const std::vector<float>& values) {
  int best = -1;
  float bestValue = 0.0f;
  for (size_t i = 0; i < words.size() && i < values.size(); ++i) {
    if (values[i] > bestValue) {
      bestValue = values[i];
      best = static_cast<int>(i);
    }
  }
  if (best < 0 || bestValue < 0.5f || words[static_cast<size_t>(best)] == "uvpin:0") return;
  std::string meshName;
  if (!wordPiece(words[static_cast<size_t>(best)], "pin:", 1, &meshName)) return;
  pinAgentToNamedMesh(context, agent, meshName, bestValue);
}

void followFormationTarget(SimulationContext* context, size_t agent, const std::vector<float>& values) {
  const float a = std::max(0.0f, largestValue(values));
  MVector target;
  if (!formationTargetOf(*context, agent, &target)) return;
  const MObject transformNode = stepAgentTransform(*context, agent);
  if (transformNode.isNull()) return;
  MFnTransform transform(transformNode);
  MVector place = transform.getTranslation(MSpace::kTransform);
  if (a > 0.01f && a < 1.0f)
    place += static_cast<double>(a) * (target - place);
  else if (a >= 1.0f)
    place = target;
  else
    return;
  transform.setTranslation(place, MSpace::kTransform);
}

void faceFormationTarget(SimulationContext* context, size_t agent, const std::vector<float>& values) {
  const float c = largestValue(values);
  if (c < 0.001f) return;
  MVector target;
  if (!formationTargetOf(*context, agent, &target)) return;
  const MObject transformNode = stepAgentTransform(*context, agent);
  if (transformNode.isNull()) return;
  MFnTransform transform(transformNode);
  const MVector direction = target - transform.getTranslation(MSpace::kTransform);
  if (direction.length() < 0.001) return;
  turnToward(transform, direction, c);
}

void followParticle(SimulationContext* context, size_t agent, const std::vector<float>& values, bool planar) {
  MVector target;
  float c = 0.0f;
  MObject transformNode;
  if (!particleStep(*context, agent, values, &target, &c, &transformNode)) return;
  MFnTransform transform(transformNode);
  const MVector place = transform.getTranslation(MSpace::kTransform);
  MVector next = place + static_cast<double>(std::min(c, 1.0f)) * (target - place);
  if (planar) next.y = place.y;
  transform.setTranslation(next, MSpace::kTransform);
}

void faceParticle(SimulationContext* context, size_t agent, const std::vector<float>& values, bool planar) {
  MVector target;
  float c = 0.0f;
  MObject transformNode;
  if (!particleStep(*context, agent, values, &target, &c, &transformNode)) return;
  MFnTransform transform(transformNode);
  MVector direction = target - transform.getTranslation(MSpace::kTransform);
  if (planar) direction.y = 0.0;
  if (direction.length() < 0.001) return;
  turnToward(transform, direction, std::min(c, 1.0f));
}

}  // namespace throng
