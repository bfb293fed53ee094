#include "motion/TerrainAdaptation.h"

#include "agent/BoneTransforms.h"
#include "motion/InverseKinematics.h"

#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MFnMesh.h>
#include <maya/MPoint.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <array>
#include <cmath>
#include <vector>

namespace throng {
namespace {

// Rays start this far below and reach this far (the terrain's working range).
constexpr float kRayStartHeight = -8888.0f;
constexpr float kRayReach = 17500.0f;
constexpr float kRayTolerance = 0.1f;

MVector terrainTranslationOf(const MMatrix& m) {
  return MVector(m(3, 0), m(3, 1), m(3, 2));
}

// The transformation of `bone` relative to the agent; the identity for no bone.
MMatrix relativeMatrix(const AgentSkeleton& skeleton, const BoneNode* bone) {
  MTransformationMatrix out;
  if (bone != nullptr) boneWorldTransform(skeleton, AgentMotionContext(), *bone, &out, true, false);
  return out.asMatrix();
}

struct TerrainHit {
  bool found = false;
  float height = 0.0f;  ///< hit y - foot y, world
  MPoint point;
  int mesh = -1;
};

// The hit nearest in height to `foot` among the terrain meshes of `space`.
TerrainHit nearestTerrainHit(SimulationContext* context, const MObject& space, const MPoint& foot) {
  TerrainHit best;
  float nearest = 999999.0f;
  for (unsigned int i = 0; i < context->terrainMeshes.length(); ++i) {
    const MObject meshSpace = i < context->terrainSpaces.length() ? context->terrainSpaces[i] : MObject();
    if (!(meshSpace == space)) continue;
    MDagPath path;
    if (!MDagPath::getAPathTo(context->terrainMeshes[i], path)) continue;
    MStatus status;
    MFnMesh mesh(path, &status);
    if (!status) continue;
    MMeshIsectAccelParams* accel =
        i < context->terrainAccelParams.size() ? &context->terrainAccelParams[i] : nullptr;
    MFloatPoint hit;
    float param = 0.0f, bary1 = 0.0f, bary2 = 0.0f;
    int face = 0, triangle = 0;
    // The host carries the world ray into the mesh's object space and the hit back.
    if (!mesh.anyIntersection(
            MFloatPoint(static_cast<float>(foot.x), kRayStartHeight, static_cast<float>(foot.z)),
            MFloatVector(0.0f, 1.0f, 0.0f), nullptr, nullptr, false, MSpace::kWorld, kRayReach, false, accel,
            hit, &param, &face, &triangle, &bary1, &bary2, kRayTolerance))
      continue;
    const float height = hit.y - static_cast<float>(foot.y);
    if (std::fabs(height) < nearest) {
      nearest = std::fabs(height);
      best.found = true;
      best.height = height;
      best.point = MPoint(hit.x, hit.y, hit.z);
      best.mesh = static_cast<int>(i);
    }
  }
  return best;
}

// The terrain's normal at the hit, in world space.
MVector terrainNormal(SimulationContext* context, const TerrainHit& hit) {
  MDagPath path;
  MVector normal(0.0, 1.0, 0.0);
  if (MDagPath::getAPathTo(context->terrainMeshes[static_cast<unsigned int>(hit.mesh)], path))
    MFnMesh(path).getClosestNormal(hit.point, normal, MSpace::kWorld);
  return normal;
}

// The rotations a leg adaptation may change, to put back when it has no solution.
class LegRotations {
 public:
  explicit LegRotations(const std::vector<BoneNode*>& bones) : bones_(bones) {
    for (BoneNode* b : bones_) saved_.push_back({b->rotate[0], b->rotate[1], b->rotate[2]});
  }
  void restore() const {
    for (size_t i = 0; i < bones_.size(); ++i)
      for (int a = 0; a < 3; ++a) bones_[i]->rotate[a] = saved_[i][static_cast<size_t>(a)];
  }
  bool finite() const {
    for (BoneNode* b : bones_)
      for (float v : b->rotate)
        if (!std::isfinite(v)) return false;
    return true;
  }

 private:
  std::vector<BoneNode*> bones_;
  std::vector<std::array<float, 3>> saved_;
};

void setRotation(BoneNode* bone, const MVector& degrees) {
  for (unsigned a = 0; a < 3; ++a) bone->rotate[a] = static_cast<float>(degrees[a]);
}

// One foot: raises it onto the terrain when the terrain is above it.
void adaptFoot(AgentSkeleton* skeleton, BoneNode* foot, int level, int upMode, const MMatrix& agentMatrix,
               float agentScale, SimulationContext* context, const MObject& space) {
  if (level <= 0) return;
  std::vector<BoneNode*> chain(static_cast<size_t>(level));
  BoneNode* bone = foot;
  for (int j = 0; j < level; ++j) {
    if (bone == nullptr) return;  // the chain would pass the root
    chain[static_cast<size_t>(level - 1 - j)] = bone;
    bone = bone->parent;
  }
  BoneNode* base = bone;
  if (base == nullptr) return;

  const MTransformationMatrix footFrame(relativeMatrix(*skeleton, foot));
  const MVector p = footFrame.getTranslation(MSpace::kTransform);
  const MEulerRotation r = footFrame.eulerRotation();
  const MPoint worldFoot = MPoint(p * agentScale) * agentMatrix;
  const TerrainHit hit = nearestTerrainHit(context, space, worldFoot);
  if (!hit.found) return;
  const MVector up(agentMatrix(1, 0), agentMatrix(1, 1), agentMatrix(1, 2));
  float d = hit.height;
  if (terrainNormal(context, hit) * up < 0.0) d = -d;
  if (d <= 0.0f || agentScale == 0.0f) return;

  const MVector goal(p.x, p.y + d / agentScale, p.z);
  const MMatrix baseFrame = relativeMatrix(*skeleton, base);
  const MMatrix toBaseLocal = relativeMatrix(*skeleton, base->parent).inverse();
  std::vector<BoneNode*> changed = chain;
  changed.push_back(base);
  const LegRotations before(changed);

  assignBendAxes(chain.data(), level, -1);
  std::vector<ChainEntry> entries;
  for (BoneNode* b : chain) entries.push_back(boneChainEntry(b));
  MVector end;
  bendIKChain(entries.data(), chain.data(), level, baseFrame, goal, &end);
  MMatrix turn;
  const MVector swingUp = upMode == 1 ? MVector(0.0, 1.0, 0.0) : MVector(0.0, 0.0, 1.0);
  if (!ikSwingTurn(terrainTranslationOf(baseFrame), end, goal, swingUp, toBaseLocal, &turn)) {
    before.restore();
    return;
  }
  setRotation(base, eulerDegreesXyz(withoutTranslation(baseFrame) * turn));
  const MMatrix toFootParent = withoutTranslation(relativeMatrix(*skeleton, foot->parent)).inverse();
  setRotation(foot, eulerDegreesXyz(r.asMatrix() * toFootParent));
  if (!before.finite()) before.restore();
}

}  // namespace

void adaptToTerrain(AgentSkeleton* skeleton, const MMatrix& agentMatrix, float agentScale,
                    SimulationContext* context, int agentIndex) {
  if (skeleton == nullptr || !skeleton->root || context == nullptr || context->terrainMeshes.length() == 0)
    return;
  linkBoneParents(skeleton);
  const MObject space =
      agentIndex >= 0 && static_cast<unsigned int>(agentIndex) < context->agentSpaces.length()
          ? context->agentSpaces[static_cast<unsigned int>(agentIndex)]
          : MObject();
  for (size_t g = 0; g < skeleton->autoIkNames.size(); ++g) {
    BoneNode* foot = skeleton->findBone(skeleton->autoIkNames[g]);
    if (foot == nullptr) continue;
    const int level = g < skeleton->autoIkLevels.size() ? skeleton->autoIkLevels[g] : 0;
    const int upMode = g < skeleton->autoIkUp.size() ? skeleton->autoIkUp[g] : 0;
    adaptFoot(skeleton, foot, level, upMode, agentMatrix, agentScale, context, space);
  }
}

}  // namespace throng
