#include "physics/FieldSet.h"

#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/PluginNodeIndex.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "physics/ActorTag.h"
#include "physics/AgentRagdoll.h"
#include "physics/PhysicsManager.h"

#include <PxPhysicsAPI.h>
#include <maya/MAnimControl.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MTransformationMatrix.h>
#include <win32crt/CrtRandom.h>

#include <cmath>

namespace throng {
namespace {

constexpr float kFieldPushGain = 2.5f;
constexpr float kWindJitterLow = 0.33f;
constexpr float kWindJitterHigh = 1.33f;

MMatrix unitScaleWorldMatrix(const MObject& node) {
  MDagPath path;
  if (!MDagPath::getAPathTo(node, path)) return MMatrix();
  MTransformationMatrix matrix(path.inclusiveMatrix());
  const double one[3] = {1.0, 1.0, 1.0};
  matrix.setScale(one, MSpace::kTransform);
  return matrix.asMatrix();
}

float fieldCentreOffset(unsigned j, const FieldSet& set, const float p[3], float offset[3]) {
  const MMatrix& m = set.matrices[j];
  for (int a = 0; a < 3; ++a) offset[a] = p[a] - static_cast<float>(m(3, a));
  return std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]);
}

// Push (sign 1) or pull (sign -1); nothing at the centre, where there is no direction.
void radialForce(unsigned j, const FieldSet& set, const float p[3], float accumulator[3], float sign) {
  float offset[3];
  const float distance = fieldCentreOffset(j, set, p, offset);
  if (distance > set.radii[j] || distance <= 0.0f) return;
  const float gain = sign * set.magnitudes[j] * kFieldPushGain / distance;
  for (int a = 0; a < 3; ++a) accumulator[a] += offset[a] * gain;
}

void addFieldForce(unsigned j, const FieldSet& set, const float p[3], float accumulator[3],
                   std::vector<float>* jitters) {
  switch (set.kinds[j]) {
    case kFieldWind: windForce(j, set, p, accumulator, jitters); break;
    case kFieldPush: pushForce(j, set, p, accumulator); break;
    case kFieldPull: pullForce(j, set, p, accumulator); break;
    case kFieldVortex: vortexForce(j, set, p, accumulator); break;
    default: break;
  }
}

float crtFraction() {
  return static_cast<float>(crtRand()) / 32768.0f;
}

void applyWindToCloth(const FieldSet& set, physx::PxCloth& cloth, double time) {
  float accumulator[3] = {0.0f, 0.0f, 0.0f};
  const float origin[3] = {0.0f, 0.0f, 0.0f};
  std::vector<float> jitters;
  for (unsigned j = 0; j < set.count; ++j)
    if (set.kinds[j] == kFieldWind) windForce(j, set, origin, accumulator, &jitters);
  cloth.setExternalAcceleration(physx::PxVec3(accumulator[0], accumulator[1], accumulator[2]));
  float mean = 0.0f;
  for (float jitter : jitters) mean += jitter;
  if (!jitters.empty()) mean /= static_cast<float>(jitters.size());
  if (mean <= 1.0f || static_cast<long long>(time) % 2 != 0) return;
  std::vector<physx::PxVec4> accelerations(cloth.getNbParticles());
  for (physx::PxVec4& a : accelerations) {
    const float x = (crtFraction() - 0.5f) * mean;
    const float y = (crtFraction() - 0.5f) * mean;
    const float z = (crtFraction() - 0.5f) * mean;
    a = physx::PxVec4(x, y, z, 0.0f);
  }
  if (!accelerations.empty()) cloth.setParticleAccelerations(accelerations.data());
}

template <typename Actor>
std::vector<Actor*> sceneActors(physx::PxScene& scene, physx::PxActorTypeSelectionFlag::Enum kind) {
  std::vector<physx::PxActor*> actors(scene.getNbActors(kind));
  if (!actors.empty()) scene.getActors(kind, actors.data(), static_cast<physx::PxU32>(actors.size()));
  std::vector<Actor*> out;
  out.reserve(actors.size());
  for (physx::PxActor* actor : actors) {
    Actor* typed = nullptr;
    if constexpr (std::is_same_v<Actor, physx::PxCloth>) typed = actor->isCloth();
    else typed = actor->isRigidDynamic();
    if (typed != nullptr) out.push_back(typed);
  }
  return out;
}

}  // namespace

unsigned FieldSet::add(int kind, const MMatrix& matrix, const MObject& node) {
  kinds.push_back(kind);
  matrices.push_back(matrix);
  nodes.append(node);
  for (std::vector<float>* values :
       {&radii, &heights, &magnitudes, &noises, &frequencies, &phases, &jitters, &factors})
    values->push_back(0.0f);
  count = static_cast<unsigned short>(kinds.size());
  return count - 1u;
}

void FieldSet::gather() {
  // The emitters' bombs are asked for by a pull, which makes and deletes no node.
  for (const PluginNodeEntry& entry :
       scenePluginNodesOf({kHrdWindTypeId, kHrdSpotTypeId, kHrdRBDEmitterTypeId})) {
    const MObject& node = entry.node;
    if (entry.typeId == kHrdWindTypeId) {
      const unsigned j = add(kFieldWind, unitScaleWorldMatrix(node), node);
      magnitudes[j] = plugFloat(node, "windMag");
      noises[j] = plugFloat(node, "windNoise");
      frequencies[j] = plugFloat(node, "windFreq");
      phases[j] = plugFloat(node, "noiseResult");
      jitters[j] = plugFloat(node, "jitterMag");
    } else if (entry.typeId == kHrdSpotTypeId) {
      const int kind = plugShort(node, "fieldType");
      if (kind < kFieldPush || kind > kFieldVortex) continue;
      const unsigned j = add(kind, unitScaleWorldMatrix(node), node);
      radii[j] = plugFloat(node, "boundRadius");
      magnitudes[j] = plugFloat(node, "magnitude");
      if (kind == kFieldVortex) {
        heights[j] = plugFloat(node, "boundHeight");
        factors[j] = plugFloat(node, "factor");
      }
    } else {
      MDoubleArray bombs;
      {
        MailboxScope<MDoubleArray> scope(emitterDoubleArray, &bombs);
        pullPlug(node, "_GetBombInfo");
      }
      if (bombs.length() <= 3) continue;
      const float force = plugFloat(node, "bombForce");
      for (unsigned b = 0; b + 3 < bombs.length(); b += 4) {
        MMatrix at;
        at(3, 0) = bombs[b];
        at(3, 1) = bombs[b + 1];
        at(3, 2) = bombs[b + 2];
        const unsigned j = add(kFieldPush, at, node);
        radii[j] = static_cast<float>(bombs[b + 3]);
        magnitudes[j] = force;
      }
    }
  }
}

void windForce(unsigned j, const FieldSet& set, const float /*p*/[3], float accumulator[3],
               std::vector<float>* jitters) {
  const MMatrix& m = set.matrices[j];
  const float magnitude = set.magnitudes[j];
  const float strength = magnitude + set.noises[j] * std::sin(set.phases[j]);
  for (int a = 0; a < 3; ++a) accumulator[a] += static_cast<float>(m(2, a)) * strength;
  MPlug phase = set.nodes[j].isNull() ? MPlug() : namedPlug(set.nodes[j], "noiseResult");
  if (!phase.isNull()) phase.setValue(set.phases[j] + crtFraction() * set.frequencies[j]);
  if (jitters == nullptr) return;
  if (std::fabs(magnitude) < 1.0f) {
    jitters->push_back(set.jitters[j]);
    return;
  }
  // The wind's direction is a unit row, so its force is as long as |strength|.
  double ratio = std::fabs(strength) / std::fabs(magnitude);
  if (ratio > static_cast<double>(kWindJitterHigh)) ratio = kWindJitterHigh;
  if (ratio < static_cast<double>(kWindJitterLow)) ratio = kWindJitterLow;
  jitters->push_back(static_cast<float>(ratio) * set.jitters[j]);
}

void pushForce(unsigned j, const FieldSet& set, const float p[3], float accumulator[3]) {
  radialForce(j, set, p, accumulator, 1.0f);
}

void pullForce(unsigned j, const FieldSet& set, const float p[3], float accumulator[3]) {
  radialForce(j, set, p, accumulator, -1.0f);
}

void vortexForce(unsigned j, const FieldSet& set, const float p[3], float accumulator[3]) {
  const MFloatMatrix inverse(set.matrices[j].inverse().matrix);
  const MFloatPoint l = MFloatPoint(p[0], p[1], p[2]) * inverse;
  const float r = std::sqrt(l.x * l.x + l.z * l.z);
  if (std::fabs(l.y) > set.heights[j] * 0.5f || r > set.radii[j] || r <= 0.0f) return;
  // The swirl tangent l x (0, 1, 0) and the way to the centre, both of unit length.
  const float tangent[3] = {-l.z / r, 0.0f, l.x / r};
  const float length = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
  const float inward[3] = {-l.x / length, -l.y / length, -l.z / length};
  const float local[3] = {tangent[0] + inward[0], tangent[1] + inward[1], tangent[2] + inward[2]};
  const float gain = set.magnitudes[j] * 2.0f + r * r * set.factors[j];
  const MMatrix& m = set.matrices[j];
  for (int a = 0; a < 3; ++a) {
    const float world = local[0] * static_cast<float>(m(0, a)) + local[1] * static_cast<float>(m(1, a)) +
                        local[2] * static_cast<float>(m(2, a));
    accumulator[a] += world * gain;
  }
}

void FieldSet::applyToBodies(physx::PxScene& scene, float maxSpeed, double time) {
  const std::vector<physx::PxRigidDynamic*> bodies =
      sceneActors<physx::PxRigidDynamic>(scene, physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC);
  if (bodies.empty()) return;
  for (physx::PxRigidDynamic* body : bodies) {
    if (body->getRigidDynamicFlags() & physx::PxRigidDynamicFlag::eKINEMATIC) continue;
    const ActorTag* tag = firstShapeTag(body);
    if (tag == nullptr || tag->fieldFeel == 0) continue;
    const physx::PxVec3 at = body->getGlobalPose().p;
    const float p[3] = {at.x, at.y, at.z};
    float accumulator[3] = {0.0f, 0.0f, 0.0f};
    for (unsigned j = 0; j < count; ++j) addFieldForce(j, *this, p, accumulator, nullptr);
    if (maxSpeed > body->getLinearVelocity().magnitude())
      body->addForce(physx::PxVec3(accumulator[0], accumulator[1], accumulator[2]), physx::PxForceMode::eFORCE, true);
  }
  for (physx::PxCloth* cloth : sceneActors<physx::PxCloth>(scene, physx::PxActorTypeSelectionFlag::eCLOTH))
    applyWindToCloth(*this, *cloth, time);
}

void applySceneFieldForces() {
  PhysicsManager* manager = getPhysicsManager();
  if (manager == nullptr || manager->scene() == nullptr) return;
  FieldSet set;
  set.gather();
  const MObject global = findGlobalNode();
  const float maxSpeed = global.isNull() ? kDefaultFieldMaxSpeed : plugFloat(global, "maxSpeed", kDefaultFieldMaxSpeed);
  set.applyToBodies(*manager->scene(), maxSpeed, MAnimControl::currentTime().value());
}

}  // namespace throng
