/*
 * Simulates agents' cloth with PhysX, keeping what it holds for each agent in one static map keyed
 * by the agent's address. gatherAgentCloth has to run first: it drops the old state and stores the
 * meshes and matrices that createAgentCloth then cooks into fabrics and turns into cloths in the
 * scene. Creation ends by running both update functions, which can later be called on the existing
 * cloths to pin particles and move collision spheres again. fillClothInfo copies the particles out
 * and derives normals. The per-cloth lists in the state and in the agent's buffers share one
 * index, and releaseAgentCloth clears both together.
 */
#include "physics/AgentCloth.h"

#include "agent/AgentNode.h"
#include "core/ClothBinding.h"
#include "core/ArraySearch.h"
#include "core/PlugValues.h"
#include "core/SceneLookups.h"
#include "physics/ActorTag.h"
#include "physics/AgentDynamics.h"
#include "physics/AgentRagdoll.h"
#include "physics/PhysicsManager.h"

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MMatrixArray.h>
#include <maya/MPointArray.h>
#include <maya/MTransformationMatrix.h>
#include <win32crt/CrtRandom.h>

#include <cmath>
#include <string>
#include <unordered_map>

namespace throng {
namespace {

constexpr const char* kClothOriginalAgentPrefix = "OriginalAgent_";
constexpr float kClothCookingSkinWidth = 0.1f;

// What the physics layer keeps of one agent's cloth between its messages.
struct AgentClothState {
  // Filled together by gatherAgentCloth; creation reads entry i of both as one cloth node and its
  // mesh.
  MObjectArray gatheredNodes;
  MObjectArray gatheredMeshes;
  // Both matrices are taken when the cloth is gathered, so an agent that moves before
  // createAgentCloth still gets its points at the gathered placement.
  MMatrix originalAgentInverse;
  MMatrix agentMatrix;
  // The cloths made, in gathering order; a failed cooking stops the list.
  std::vector<physx::PxCloth*> cloths;
  std::vector<physx::PxClothFabric*> fabrics;
  // This list, `clothMeshes` and `warnedAttachPoints` are indexed like `cloths`, not like the
  // gathered lists: a mesh that made no cloth has no entry here.
  MObjectArray clothNodes;
  MObjectArray clothMeshes;
  std::vector<bool> warnedAttachPoints;
  // Copied from the settings at creation; updateClothAttachPoints turns it into the inverse weight
  // of free particles, so a later change on the settings node waits for the next creation.
  float density = 1.0f;
  // Two spheres per collider body, body k owning 2k and 2k + 1. The size is fixed before the
  // cloths are made and must stay so while they live.
  std::vector<physx::PxClothCollisionSphere> spheres;
  std::vector<physx::PxU32> pairIndices;
};

// The key is a bare address, so an agent must be released before it is destroyed; otherwise its
// entry would outlive it.
std::unordered_map<const HrdAgent*, AgentClothState>& clothStates() {
  static std::unordered_map<const HrdAgent*, AgentClothState> states;
  return states;
}

AgentClothState* clothStateOf(const HrdAgent& agent) {
  auto found = clothStates().find(&agent);
  return found == clothStates().end() ? nullptr : &found->second;
}

// The agent group of the agent's type, or the null object.
MObject agentTypeGroup(const HrdAgent& agent) {
  // The two arrays are used as parallel: the position of the type id is taken as the position of
  // the group.
  const MObjectArray groups = collectOriginalAgents();
  const MIntArray typeIds = collectAgentGroupTypeIds();
  const short type = plugShort(agent.thisMObject(), "tempTypeId");
  // The signed plug value is widened through 16 unsigned bits, so a stored -1 is looked up as
  // 65535.
  const int at = indexOfInt(static_cast<std::uint16_t>(type), typeIds);
  if (at < 0 || static_cast<unsigned>(at) >= groups.length()) return MObject();
  return groups[static_cast<unsigned>(at)];
}

// The inverse world matrix of the last child of `group` whose name begins "OriginalAgent_".
MMatrix originalAgentInverseOf(const MObject& group) {
  MFnDagNode fn(group);
  MObject original;
  for (unsigned i = 0; i < fn.childCount(); ++i) {
    const MObject child = fn.child(i);
    const std::string name = MFnDependencyNode(child).name().asChar();
    // rfind with start 0 can match only at the beginning of the name. There is no break, so a
    // later matching child replaces an earlier one.
    if (name.rfind(kClothOriginalAgentPrefix, 0) == 0) original = child;
  }
  // With no original agent the identity is returned, and the mesh points are then carried by their
  // own world matrix and the agent's matrix alone.
  if (original.isNull()) return MMatrix();
  MDagPath path;
  if (!MDagPath::getAPathTo(original, path)) return MMatrix();
  return path.inclusiveMatrixInverse();
}

// The agent's world matrix with its scale multiplied by its `agentScale`, read from the plug now.
MMatrix scaledAgentMatrix(const HrdAgent& agent) {
  MDagPath path;
  if (!MDagPath::getAPathTo(agent.thisMObject(), path)) return MMatrix();
  MTransformationMatrix matrix(path.inclusiveMatrix());
  const double agentScale = plugDouble(agent.thisMObject(), "agentScale", 1.0);
  double scale[3] = {1.0, 1.0, 1.0};
  matrix.getScale(scale, MSpace::kTransform);
  for (double& s : scale) s *= agentScale;
  matrix.setScale(scale, MSpace::kTransform);
  return matrix.asMatrix();
}

// Cooks into a memory stream and builds the fabric from it. The caller must have checked the
// manager and owns the returned fabric; null means that cooking could not start or failed.
physx::PxClothFabric* cookFabric(const ClothMeshRecord& record) {
  PhysicsManager* manager = getPhysicsManager();
  physx::PxCookingParams params;
  params.targetPlatform = physx::PxPlatform::ePC;
  params.skinWidth = kClothCookingSkinWidth;
  params.suppressTriangleMeshRemapTable = true;
  physx::PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *manager->foundation(), params);
  if (cooking == nullptr) return nullptr;
  physx::PxClothMeshDesc desc;
  desc.points.count = record.vertexCount;
  desc.points.stride = sizeof(physx::PxVec3);
  desc.points.data = record.points.data();
  desc.triangles.count = record.triangleCount;
  desc.triangles.stride = 3 * sizeof(physx::PxU32);
  desc.triangles.data = record.triangles.empty() ? nullptr : record.triangles.data();
  physx::PxDefaultMemoryOutputStream out;
  // The cooker uses the gravity direction to tell vertical from horizontal fibres, which the
  // solver phases set in createAgentCloth then treat separately.
  const bool cooked = cooking->cookClothFabric(desc, physx::PxVec3(0.0f, -9.8f, 0.0f), out);
  // Released before the result is tested, so the failing path frees the cooking object too.
  cooking->release();
  if (!cooked) return nullptr;
  physx::PxDefaultMemoryInputData in(out.getData(), out.getSize());
  return manager->physics()->createClothFabric(in);
}

// Reads the phase's current configuration and writes it back, so that settings other than solver
// type and stiffness keep their values.
void setPhase(physx::PxCloth& cloth, physx::PxClothFabricPhaseType::Enum type,
              physx::PxClothPhaseSolverConfig::SolverType solver, float stiffness) {
  physx::PxClothPhaseSolverConfig config = cloth.getPhaseSolverConfig(type);
  config.solverType = solver;
  config.stiffness = stiffness;
  cloth.setPhaseSolverConfig(type, config);
}

// The bodies that collide with cloth, in collider order: the root's, then the slots'.
std::vector<physx::PxRigidDynamic*> clothColliderBodies(const HrdAgent& agent) {
  // The order matters: a body's position in this list selects its sphere pair, so allocation and
  // update must both go through this function.
  std::vector<physx::PxRigidDynamic*> bodies;
  const AgentPhysicsTables& tables = agent.physicsTables();
  const auto collides = [](physx::PxRigidDynamic* body) {
    const ActorTag* tag = body != nullptr ? firstShapeTag(body) : nullptr;
    return tag != nullptr && tag->collideCloth != 0;
  };
  auto* root = static_cast<physx::PxRigidDynamic*>(tables.rootBody);
  if (collides(root)) bodies.push_back(root);
  for (size_t slot = 0; slot < tables.boneBodies.size(); ++slot) {
    physx::PxRigidDynamic* body = slotBody(tables, static_cast<int>(slot));
    if (collides(body)) bodies.push_back(body);
  }
  return bodies;
}

// Null both when no lookup is installed and when the lookup knows no binding; the caller then
// leaves the cloth unpinned.
const ClothBinding* bindingOf(const MObject& clothNode) {
  const ClothBindingLookup lookup = clothBindingLookup();
  return lookup != nullptr ? lookup(clothNode) : nullptr;
}

}  // namespace

ClothSettings readClothSettings(const MObject& global) {
  ClothSettings s;
  if (!global.isNull()) {
    // Each default is handed in as the fallback value of its own plug.
    s.density = plugFloat(global, "clothDen", s.density);
    s.verticalStiffness = plugFloat(global, "vStiff", s.verticalStiffness);
    s.horizontalStiffness = plugFloat(global, "hStiff", s.horizontalStiffness);
    s.shearStiffness = plugFloat(global, "sStiff", s.shearStiffness);
    s.bendStiffness = plugFloat(global, "bendStiff", s.bendStiffness);
    s.solverFrequency = plugFloat(global, "solverFreq", s.solverFrequency);
    s.damping = plugFloat(global, "stiffDamping", s.damping);
    s.drag = plugFloat(global, "dragCoef", s.drag);
    s.inertia = plugFloat(global, "inertia", s.inertia);
  }
  // Damping 0.2 with drag 0.3, for example, gives drag 0.2; the damping itself is never changed.
  if (s.damping < s.drag) s.drag = s.damping;
  return s;
}

bool buildClothMesh(const MObject& mesh, const MMatrix& originalAgentInverse, const MMatrix& agentMatrix,
                    ClothMeshRecord* record) {
  MStatus status;
  MFnMesh fn(mesh, &status);
  MDagPath path;
  if (!status || !MDagPath::getAPathTo(mesh, path)) return false;
  // Object space is needed because the path's world matrix is applied in `carry`; world-space
  // points would be transformed twice.
  MPointArray points;
  fn.getPoints(points, MSpace::kObject);
  MIntArray counts, vertices;
  fn.getTriangles(counts, vertices);
  // Maya multiplies points as row vectors, so the leftmost matrix acts first: mesh to world, world
  // to the original agent's space, then out to this agent.
  const MMatrix carry = path.inclusiveMatrix() * originalAgentInverse * agentMatrix;
  record->vertexCount = points.length();
  record->points.clear();
  for (unsigned i = 0; i < points.length(); ++i) {
    const MPoint p = points[i] * carry;
    record->points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
  }
  record->triangles.clear();
  for (unsigned i = 0; i < vertices.length(); ++i) record->triangles.push_back(static_cast<std::uint32_t>(vertices[i]));
  record->triangleCount = static_cast<std::uint32_t>(record->triangles.size() / 3);
  return true;
}

void boxCapsuleEnds(const physx::PxVec3& h, const physx::PxTransform& pose, physx::PxVec3* endA,
                    physx::PxVec3* endB, float* radius) {
  // Strict comparisons keep the earlier axis on a tie. Half extents (1, 4, 2) give longest 1 and
  // shortest 0, so the ends lie at y = 4 and y = -4 before `pose` and the radius is h[2] = 2.
  int longest = 0;
  if (h.y > h.x) longest = 1;
  if (h.z > h[longest]) longest = 2;
  int shortest = 0;
  if (h.x > h.y) shortest = 1;
  if (h[shortest] > h.z) shortest = 2;
  // The two indices meet only for a cube, where 3 - longest - shortest would not name the
  // remaining axis. Otherwise the three axis indices sum to 3, which yields the third one.
  if (longest == shortest) {
    *radius = h[longest];
  } else {
    *radius = h[3 - longest - shortest];
  }
  physx::PxVec3 along(0.0f);
  // The ends sit at the full half extent, so the rounded caps reach beyond the box by the radius.
  along[longest] = h[longest];
  *endA = pose.transform(along);
  *endB = pose.transform(-along);
}

void clothVertexNormals(const std::vector<float>& positions, const std::vector<std::int32_t>& triangles,
                        std::vector<float>* normals) {
  const size_t points = positions.size() / 3;
  normals->assign(points * 3, 0.0f);
  const auto at = [&](std::int32_t i) {
    return physx::PxVec3(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
  };
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const std::int32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
    // A triangle with an index outside the point list is skipped whole, which keeps the reads and
    // the accumulation below in bounds.
    if (a < 0 || b < 0 || c < 0 || static_cast<size_t>(a) >= points || static_cast<size_t>(b) >= points ||
        static_cast<size_t>(c) >= points)
      continue;
    // The cross product's length is twice the triangle's area, which supplies the weighting.
    // Points (0,0,0), (1,0,0), (0,1,0) add (0, 0, 1/3) to each corner; the common factor of a
    // third drops out when the sum is normalized.
    const physx::PxVec3 n = (at(b) - at(a)).cross(at(c) - at(a)) * (1.0f / 3.0f);
    for (std::int32_t v : {a, b, c})
      for (int k = 0; k < 3; ++k) (*normals)[3 * v + k] += n[k];
  }
  for (size_t v = 0; v < points; ++v) {
    float* n = &(*normals)[3 * v];
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Skipping a zero sum avoids a division by zero and leaves the normal at 0.
    if (length <= 0.0f) continue;
    for (int k = 0; k < 3; ++k) n[k] /= length;
  }
}

unsigned gatherAgentCloth(HrdAgent& agent) {
  // Comes before any early return, so an agent whose type has no group still loses its old cloth
  // and buffers.
  releaseAgentCloth(agent);
  const MObject group = agentTypeGroup(agent);
  if (group.isNull()) return 0;
  AgentClothState& state = clothStates()[&agent];
  collectAgentTypeCloth(group, &state.gatheredNodes, &state.gatheredMeshes);
  state.originalAgentInverse = originalAgentInverseOf(group);
  state.agentMatrix = scaledAgentMatrix(agent);
  const unsigned count = state.gatheredMeshes.length();
  // An agent without meshes keeps no entry, which makes createAgentCloth and the updates return at
  // once for it.
  if (count == 0) clothStates().erase(&agent);
  return count;
}

void allocateClothColliders(HrdAgent& agent) {
  AgentClothState& state = clothStates()[&agent];
  const size_t bodies = clothColliderBodies(agent).size();
  state.spheres.assign(2 * bodies, physx::PxClothCollisionSphere());
  state.pairIndices.resize(2 * bodies);
  // Consecutive indices join each body's two spheres into one capsule: three bodies give 0 to 5,
  // that is the pairs (0,1), (2,3) and (4,5).
  for (size_t i = 0; i < state.pairIndices.size(); ++i) state.pairIndices[i] = static_cast<physx::PxU32>(i);
  AgentClothBuffers& buffers = agent.clothBuffers();
  // Four floats per sphere: position x, y, z, then radius.
  buffers.collisionSpheres.assign(state.spheres.size() * 4, 0.0f);
  buffers.capsulePairs.assign(state.pairIndices.begin(), state.pairIndices.end());
}

// Needs a preceding gatherAgentCloth. The lists are appended to and not cleared here, so each
// creation has to start from a fresh gathering.
void createAgentCloth(HrdAgent& agent) {
  AgentClothState* found = clothStateOf(agent);
  PhysicsManager* manager = getPhysicsManager();
  if (found == nullptr || manager == nullptr || manager->physics() == nullptr || manager->scene() == nullptr) return;
  // Must come before the collision data is filled in, because that data points straight into the
  // sphere and index vectors sized here.
  allocateClothColliders(agent);
  AgentClothState& state = *found;
  const ClothSettings settings = readClothSettings(findGlobalNode());
  state.density = settings.density;
  AgentClothBuffers& buffers = agent.clothBuffers();
  physx::PxClothCollisionData collision;
  collision.numSpheres = static_cast<physx::PxU32>(state.spheres.size());
  collision.spheres = state.spheres.empty() ? nullptr : state.spheres.data();
  collision.numPairs = static_cast<physx::PxU32>(state.pairIndices.size() / 2);
  collision.pairIndexBuffer = state.pairIndices.empty() ? nullptr : state.pairIndices.data();

  for (unsigned i = 0; i < state.gatheredMeshes.length(); ++i) {
    ClothMeshRecord record;
    // A mesh that cannot be cooked makes no cloth; the others are made all the same.
    if (!buildClothMesh(state.gatheredMeshes[i], state.originalAgentInverse, state.agentMatrix, &record)) continue;
    physx::PxClothFabric* fabric = record.triangleCount > 0 ? cookFabric(record) : nullptr;
    if (fabric == nullptr) continue;
    std::vector<physx::PxClothParticle> particles;
    particles.reserve(record.vertexCount);
    // Takes one crtRand draw per point for the starting inverse weight: 0 gives 2, and 16384 gives
    // 2 / 1.5, about 1.33. updateClothAttachPoints replaces these weights for a cloth with a
    // binding; without one they stay.
    for (const physx::PxVec3& p : record.points)
      particles.emplace_back(p, 2.0f / (static_cast<float>(crtRand()) / 32768.0f + 1.0f));
    physx::PxCloth* cloth = manager->physics()->createCloth(physx::PxTransform(), *fabric,
                                                            particles.data(), collision, physx::PxClothFlags());
    if (cloth == nullptr) {
      // The fabric is not yet in the state's list, so releaseAgentCloth would not find it.
      fabric->release();
      continue;
    }
    cloth->setSolverFrequency(settings.solverFrequency);
    cloth->setDampingCoefficient(settings.damping);
    cloth->setDragCoefficient(settings.drag);
    cloth->setInertiaScale(settings.inertia);
    using Phase = physx::PxClothFabricPhaseType;
    using Solver = physx::PxClothPhaseSolverConfig;
    setPhase(*cloth, Phase::eSTRETCHING, Solver::eSTIFF, settings.verticalStiffness);
    setPhase(*cloth, Phase::eSTRETCHING_HORIZONTAL, Solver::eFAST, settings.horizontalStiffness);
    setPhase(*cloth, Phase::eSHEARING, Solver::eFAST, settings.shearStiffness);
    setPhase(*cloth, Phase::eBENDING, Solver::eBENDING, settings.bendStiffness);
    manager->scene()->addActor(*cloth);

    // From here to the end of the loop body every per-cloth list gets exactly one entry, which
    // keeps a cloth's index the same in the state and in the buffers.
    state.cloths.push_back(cloth);
    state.fabrics.push_back(fabric);
    state.clothNodes.append(i < state.gatheredNodes.length() ? state.gatheredNodes[i] : MObject());
    state.clothMeshes.append(state.gatheredMeshes[i]);
    state.warnedAttachPoints.push_back(false);
    buffers.clothObjects.push_back(cloth);
    buffers.meshIndices.emplace_back(record.triangles.begin(), record.triangles.end());
    std::vector<float> points;
    for (const physx::PxVec3& p : record.points) points.insert(points.end(), {p.x, p.y, p.z});
    buffers.meshPoints.push_back(points);
    // The normals stay zero until the first fillClothInfo.
    buffers.meshNormals.emplace_back(points.size(), 0.0f);
    buffers.meshPointCounts.push_back(static_cast<std::int32_t>(record.vertexCount));
    buffers.meshTriangleCounts.push_back(static_cast<std::int32_t>(record.triangleCount));
  }
  if (state.cloths.empty()) {
    // Erasing ends the life of `state`, so nothing may use it after this line.
    clothStates().erase(&agent);
    return;
  }
  updateClothAttachPoints(agent);
  updateClothColliders(agent);
}

void updateClothAttachPoints(HrdAgent& agent) {
  AgentClothState* state = clothStateOf(agent);
  if (state == nullptr) return;
  MMatrixArray bones;
  collectBoneWorldMatrices(agent, &bones);
  for (size_t i = 0; i < state->cloths.size(); ++i) {
    const ClothBinding* binding = bindingOf(state->clothNodes[static_cast<unsigned>(i)]);
    if (binding == nullptr) continue;
    physx::PxCloth& cloth = *state->cloths[i];
    const physx::PxU32 n = cloth.getNbParticles();
    // Maps each particle to its attach point, or -1 when free. If a vertex is listed twice, the
    // first attach point wins.
    std::vector<int> pinOf(n, -1);
    bool dropped = false;
    for (size_t f = 0; f < binding->attachPoints.size(); ++f) {
      const std::int32_t vertex = binding->attachPoints[f];
      if (vertex < 0 || static_cast<physx::PxU32>(vertex) >= n) {
        dropped = true;
        continue;
      }
      if (pinOf[vertex] < 0) pinOf[vertex] = static_cast<int>(f);
    }
    // Warns once per cloth; the flag lasts until the state is released, so repeated updates do not
    // flood the log.
    if (dropped && !state->warnedAttachPoints[i]) {
      state->warnedAttachPoints[i] = true;
      MGlobal::displayWarning(MFnDependencyNode(state->clothNodes[static_cast<unsigned>(i)]).name() +
                              ": attach points beyond the cloth mesh are ignored");
    }
    physx::PxClothParticleData* data = cloth.lockParticleData();
    if (data == nullptr) continue;
    // The particles are copied so that the lock can be given back before setParticles writes to
    // the same cloth.
    std::vector<physx::PxClothParticle> particles(data->particles, data->particles + n);
    data->unlock();
    // Density 4 gives an inverse weight of 0.25; a density of 0 falls back to 1 instead of
    // dividing by zero.
    const float freeWeight = state->density != 0.0f ? 1.0f / state->density : 1.0f;
    for (physx::PxU32 k = 0; k < n; ++k) {
      if (pinOf[k] < 0) {
        particles[k].invWeight = freeWeight;
        continue;
      }
      const MPoint pinned = skinnedAttachPoint(*binding, static_cast<unsigned>(pinOf[k]), bones);
      particles[k].pos = physx::PxVec3(static_cast<float>(pinned.x), static_cast<float>(pinned.y),
                                       static_cast<float>(pinned.z));
      // An inverse weight of 0 means infinite mass: the solver cannot move the particle, so it
      // stays where the bones put it until the next update.
      particles[k].invWeight = 0.0f;
    }
    // The same array serves as current and previous positions. The solver derives velocity from
    // their difference, so all particles lose their motion, pinned or free.
    cloth.setParticles(particles.data(), particles.data());
  }
}

void updateClothColliders(HrdAgent& agent) {
  AgentClothState* state = clothStateOf(agent);
  if (state == nullptr) return;
  const std::vector<physx::PxRigidDynamic*> bodies = clothColliderBodies(agent);
  AgentClothBuffers& buffers = agent.clothBuffers();
  // Bounded by the body list and by the spheres allocated at creation: surplus bodies are ignored,
  // and pairs without a body keep their last values.
  for (size_t k = 0; k < bodies.size() && 2 * k + 1 < state->spheres.size(); ++k) {
    physx::PxShape* shape = shapeOfActor(*bodies[k], 0);
    physx::PxBoxGeometry box;
    const ActorTag* tag = firstShapeTag(bodies[k]);
    // A body whose first shape is no box is skipped and its two spheres stay as they were.
    if (shape == nullptr || !shape->getBoxGeometry(box) || tag == nullptr) continue;
    // The pose comes from the tag, not from the actor, so the capsule follows whatever was last
    // stored there. The tag holds the rotation first, while PxTransform takes the position first.
    const std::array<float, 7>& o = tag->holdOffset;
    physx::PxTransform pose(physx::PxVec3(o[4], o[5], o[6]), physx::PxQuat(o[0], o[1], o[2], o[3]));
    if (!pose.q.isFinite() || pose.q.magnitudeSquared() < 1e-6f) pose.q = physx::PxQuat();
    pose.q.normalize();
    physx::PxVec3 a, b;
    float radius = 0.0f;
    boxCapsuleEnds(box.halfExtents, pose, &a, &b, &radius);
    state->spheres[2 * k] = physx::PxClothCollisionSphere(a, radius);
    state->spheres[2 * k + 1] = physx::PxClothCollisionSphere(b, radius);
  }
  for (size_t s = 0; s < state->spheres.size() && 4 * s + 3 < buffers.collisionSpheres.size(); ++s) {
    const physx::PxClothCollisionSphere& sphere = state->spheres[s];
    buffers.collisionSpheres[4 * s] = sphere.pos.x;
    buffers.collisionSpheres[4 * s + 1] = sphere.pos.y;
    buffers.collisionSpheres[4 * s + 2] = sphere.pos.z;
    buffers.collisionSpheres[4 * s + 3] = sphere.radius;
  }
  if (state->spheres.empty()) return;
  // The call passes no count: each cloth reads as many spheres as it was created with, hence the
  // fixed size of `spheres`.
  for (physx::PxCloth* cloth : state->cloths) cloth->setCollisionSpheres(state->spheres.data());
}

void fillClothInfo(HrdAgent& agent) {
  AgentClothState* state = clothStateOf(agent);
  if (state == nullptr) return;
  AgentClothBuffers& buffers = agent.clothBuffers();
  for (size_t i = 0; i < state->cloths.size() && i < buffers.meshPoints.size(); ++i) {
    physx::PxCloth& cloth = *state->cloths[i];
    std::vector<float>& points = buffers.meshPoints[i];
    // The smaller of the two counts keeps both the buffer and the particle array in bounds.
    const size_t count = std::min<size_t>(points.size() / 3, cloth.getNbParticles());
    physx::PxClothParticleData* data = cloth.lockParticleData();
    if (data == nullptr) continue;
    for (size_t k = 0; k < count; ++k) {
      points[3 * k] = data->particles[k].pos.x;
      points[3 * k + 1] = data->particles[k].pos.y;
      points[3 * k + 2] = data->particles[k].pos.z;
    }
    data->unlock();
    // Works on the copied points, so the cloth is already unlocked while the normals are computed.
    clothVertexNormals(points, buffers.meshIndices[i], &buffers.meshNormals[i]);
  }
}

void releaseAgentCloth(HrdAgent& agent) {
  auto found = clothStates().find(&agent);
  if (found != clothStates().end()) {
    // Cloths go before the fabrics they were built on; releasing a cloth also takes it out of its
    // scene.
    for (physx::PxCloth* cloth : found->second.cloths) cloth->release();
    for (physx::PxClothFabric* fabric : found->second.fabrics) fabric->release();
    clothStates().erase(found);
  }
  AgentClothBuffers& buffers = agent.clothBuffers();
  // Runs even for an agent without state. It also drops the raw cloth pointers in `clothObjects`,
  // which would otherwise dangle.
  buffers = AgentClothBuffers();
}

void releaseAllAgentCloth() {
  // The agents are listed first because releaseAgentCloth erases from the map, which would
  // invalidate the iterator of a loop over it. Each agent must still be alive, since its buffers
  // are reset as well.
  std::vector<HrdAgent*> agents;
  for (auto& entry : clothStates()) agents.push_back(const_cast<HrdAgent*>(entry.first));
  for (HrdAgent* agent : agents) releaseAgentCloth(*agent);
}

// Returns a reference, so the same function serves to install the lookup and to read it.
ClothBindingLookup& clothBindingLookup() {
  static ClothBindingLookup lookup = nullptr;
  return lookup;
}

// Returns a copy of the list, but the pointers in it are valid only until the agent's cloth is
// released.
std::vector<physx::PxCloth*> agentCloths(const HrdAgent& agent) {
  const AgentClothState* state = clothStateOf(agent);
  return state != nullptr ? state->cloths : std::vector<physx::PxCloth*>();
}

}  // namespace throng
