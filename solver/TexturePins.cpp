#include "solver/TexturePins.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "core/Messages.h"
#include "core/NodeMatrices.h"
#include "motion/ChannelInterface.h"
#include "solver/PinFrame.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <cmath>

namespace throng {
namespace {

// A point this close to the origin in every coordinate counts as a failed look-up: the host gives
// the origin back when the texture position misses the face.
constexpr double kOriginTolerance = 0.0001;
// How far a failed look-up is nudged in u and then in v.
constexpr float kNudge = 0.00001f;

struct TexturePin {
  MObject mesh;
  float uv[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // u1, v1, u2, v2
  int faces[2] = {0, 0};
};

bool askPin(const MObject& agent, TexturePin* pin) {
  ChannelData request;
  request.code = kChannelGetUvPin;
  {
    MailboxScope<ChannelData> scope(channelDataMailbox, &request);
    // Every agent is asked every frame: answered without the host's evaluation where it can be.
    if (!answerAgentMessageWithoutPull(agent, AgentMessage::kChannelData)) pullPlug(agent, "_ChannelDataMsg");
  }
  if (request.found == 0 || request.objectA.isNull() || !request.objectA.hasFn(MFn::kMesh)) return false;
  pin->mesh = request.objectA;
  for (unsigned i = 0; i < 4; ++i)
    pin->uv[i] = i < request.floatListB.length() ? request.floatListB[i] : 0.0f;
  for (unsigned i = 0; i < 2; ++i) pin->faces[i] = i < request.intList.length() ? request.intList[i] : 0;
  return true;
}

bool atOrigin(const MPoint& p) {
  return std::fabs(p.x) < kOriginTolerance && std::fabs(p.y) < kOriginTolerance &&
         std::fabs(p.z) < kOriginTolerance;
}

// One try at the point of `face` at (u, v); false when it failed.
bool pointAt(MFnMesh& mesh, int face, float u, float v, MPoint* point) {
  float2 uv = {u, v};
  *point = MPoint(0.0, 0.0, 0.0);
  const MStatus status = mesh.getPointAtUV(face, *point, uv, MSpace::kObject, nullptr, 0.0f);
  return status && !atOrigin(*point);
}

// The point at (u, v), or, when that misses, at the first of four nudged positions that hits;
// the last try's point when all miss.
MPoint pinPoint(MFnMesh& mesh, int face, float u, float v) {
  MPoint point;
  if (pointAt(mesh, face, u, v, &point)) return point;
  const float nudges[4][2] = {{kNudge, 0.0f}, {-kNudge, 0.0f}, {0.0f, kNudge}, {0.0f, -kNudge}};
  for (const auto& nudge : nudges)
    if (pointAt(mesh, face, u + nudge[0], v + nudge[1], &point)) break;
  return point;
}

Float3 toFloat3(const MPoint& p) {
  return doubleToFloat3(p.x, p.y, p.z);
}
Float3 toFloat3(const MVector& v) {
  return doubleToFloat3(v.x, v.y, v.z);
}

// The frame's matrix: rows x, up, z and the origin.
MMatrix frameMatrix(const PinFrame& frame) {
  const Float3* rows[4] = {&frame.x, &frame.up, &frame.z, &frame.origin};
  MMatrix m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = (*rows[r])[static_cast<size_t>(c)];
  return m;
}

void pinAgent(const MObject& agent, const TexturePin& pin) {
  const MObject transform = MFnDagNode(agent).parent(0);
  if (transform.isNull() || !transform.hasFn(MFn::kTransform)) return;
  MStatus status;
  MFnMesh mesh(pin.mesh, &status);
  if (!status) return;
  const MPoint first = pinPoint(mesh, pin.faces[0], pin.uv[0], pin.uv[1]);
  const MPoint second = pinPoint(mesh, pin.faces[1], pin.uv[2], pin.uv[3]);
  MVector normal;
  mesh.getClosestNormal(first, normal, MSpace::kObject);

  // Into world space: points by the mesh's matrix, the normal by its inverse transpose.
  MMatrix meshWorld;
  worldMatrixOf(pin.mesh, &meshWorld);
  const MVector worldNormal = normal * meshWorld.inverse().transpose();
  const PinFrame frame =
      texturePinFrame(toFloat3(first * meshWorld), toFloat3(second * meshWorld), toFloat3(worldNormal));

  MMatrix aboveInverse;
  exclusiveInverseMatrixOf(transform, false, &aboveInverse);
  const MTransformationMatrix local(frameMatrix(frame) * aboveInverse);
  MFnTransform fn(transform);
  fn.setTranslation(local.getTranslation(MSpace::kTransform), MSpace::kTransform);
  MEulerRotation rotation = local.eulerRotation();
  fn.setRotation(rotation.reorder(MEulerRotation::kXYZ));
}

}  // namespace

void applyTexturePins(const MObjectArray& agents) {
  // Each agent is asked for itself: whether one agent holds a pin says nothing of the others.
  for (unsigned i = 0; i < agents.length(); ++i) {
    TexturePin pin;
    if (askPin(agents[i], &pin)) pinAgent(agents[i], pin);
  }
}

}  // namespace throng
