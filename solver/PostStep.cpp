#include "solver/PostStep.h"

#include "agent/AgentMessages.h"
#include "agent/AgentNode.h"
#include "agent/AgentRequests.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/PluginNodeIndex.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "physics/PhysicsManager.h"
#include "physics/PostStepPhysics.h"
#include "solver/BrainNode.h"
#include "solver/SceneIkLocks.h"
#include "solver/StartFrameReset.h"
#include "solver/TexturePins.h"

#include <PxScene.h>
#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MProgressWindow.h>

#include <algorithm>

namespace throng {
namespace {

constexpr const char* kProgressBusyError = "Progress window already in use.";
constexpr const char* kMeshDriveTitle = "Updating:";

// Calls an installed physics function; an absent one does nothing.
template <class Function, class... Args>
void callPhysics(Function function, Args&&... args) {
  if (function != nullptr) function(std::forward<Args>(args)...);
}

void setBool(const MObject& node, const char* name, bool value) {
  MPlug plug = namedPlug(node, name);
  if (!plug.isNull()) plug.setValue(value);
}

MObjectArray sceneAgents() {
  MObjectArray agents;
  for (MItDependencyNodes it(MFn::kLocator); !it.isDone(); it.next())
    if (hasTypeId(it.item(), kHrdAgentTypeId)) agents.append(it.item());
  return agents;
}

void resetAgents() {
  const AgentTypeSettings settings = buildAgentTypeSettings();
  ResetChoice choice(scanCollisionInputs());
  const MObjectArray agents = sceneAgents();
  for (unsigned i = 0; i < agents.length(); ++i) {
    const MObject& agent = agents[i];
    applyTypeSettingsToAgent(agent, settings);
    MPlug gate = namedPlug(agent, "startGate");
    if (!gate.isNull()) gate.setValue(plugShort(agent, "startDelay"));
    setBool(agent, "muteVision", false);
    setBool(agent, "muteSound", false);
    pullPlug(agent, choice.withDynamics(agent) ? "_ResetWithDynMsg" : "_ResetMsg");
  }
}

void resetWindsAndEmitters() {
  for (MItDependencyNodes it(MFn::kLocator); !it.isDone(); it.next()) {
    const MObject node = it.item();
    if (hasTypeId(node, kHrdWindTypeId)) {
      MPlug noise = namedPlug(node, "noiseResult");
      if (!noise.isNull()) noise.setValue(0.0f);
    } else if (hasTypeId(node, kHrdRBDEmitterTypeId)) {
      pullPlug(node, "_ResetMsg");
    }
  }
}

// The first mesh of the depth-first upstream walk from `node` that `taken` does not hold yet.
MObject firstNewMeshUpstream(const MObject& node, const MObjectArray& taken) {
  MStatus status;
  MObject root = node;
  MItDependencyGraph it(root, MFn::kMesh, MItDependencyGraph::kUpstream, MItDependencyGraph::kDepthFirst,
                        MItDependencyGraph::kNodeLevel, &status);
  if (!status) return MObject();
  for (; !it.isDone(); it.next()) {
    const MObject mesh = it.currentItem();
    bool seen = false;
    for (unsigned i = 0; i < taken.length() && !seen; ++i) seen = taken[i] == mesh;
    if (!seen) return mesh;
  }
  return MObject();
}

void copyFloatAttribute(MFnDependencyNode& node, const char* from, const char* to) {
  MPlug source = node.findPlug(from, false);
  MPlug target = node.findPlug(to, false);
  if (!source.isNull() && !target.isNull()) target.setValue(source.asFloat());
}

void zeroFloatAttribute(MFnDependencyNode& node, const char* name) {
  MPlug plug = node.findPlug(name, false);
  if (!plug.isNull()) plug.setValue(0.0f);
}

// Pulls `_MeshDriveMsg` on the agents from position `first` to `last` of the list; with the progress
// window, each advances it and a cancel by the user ends the drive.
void driveRange(const MObjectArray& agents, int first, int last, bool withProgress) {
  for (unsigned i = 0; i < agents.length(); ++i) {
    const int at = static_cast<int>(i);
    if (at < first) continue;
    if (at > last) break;
    pullPlug(agents[i], "_MeshDriveMsg");
    if (!withProgress) continue;
    MProgressWindow::advanceProgress(1);
    if (MProgressWindow::isCancelled()) break;
  }
}

}  // namespace

void runStartFrameReset() {
  resetAgents();
  computeActionIkLocks();
  const PostStepPhysics& physics = postStepPhysics();
  const int terrains = physics.rebuildTerrainActors != nullptr ? physics.rebuildTerrainActors() : 0;
  if (terrains == 0) callPhysics(physics.resetGroundPlane);
  callPhysics(physics.rebuildKinematicPrimitives);
  resetWindsAndEmitters();
}

namespace {

// What the post step's walk gathers: the agents and particle emitters in the scene's order, and
// whether the scene has cloth.
struct PostWalk {
  MObjectArray agents, particleEmitters;
  bool hasCloth = false;
};

void visitPostNode(const MObject& node, unsigned id, bool cacheOn, PostWalk* walk) {
  if (id == kHrdAgentTypeId) {
    pullPlug(node, "_KinematicDynMsg");
    walk->agents.append(node);
  } else if (id == kHrdClothTypeId) {
    walk->hasCloth = true;
  } else if (id == kHrdRBDEmitterTypeId) {
    // A cached run replays the emitters' bodies instead of emitting them.
    if (!cacheOn) pullPlug(node, "_EmitMsg");
  } else if (id == kHrdAgentParticleEmitterTypeId) {
    walk->particleEmitters.append(node);
  }
}

// The agents of the brain's last step as its kept walk holds them (solver/StepSceneCache.h): their
// nodes, objects and transforms, in the scene's order as the post step meets them. Read only while
// the walk is current, which no node added or deleted and no parent changed since.
class PostStepKeptAgents {
 public:
  PostStepKeptAgents() {
    for (const PluginNodeEntry& entry : scenePluginNodes()) {
      if (entry.typeId != kHrdBrainTypeId) continue;
      // The first brain in the scene's order is the one the frame steps.
      const MFnDependencyNode fn(entry.node);
      if (fn.typeId() == HrdBrain::kTypeId) brain_ = static_cast<HrdBrain*>(fn.userNode());
      break;
    }
  }

  /// The kept agent object (null where the step knew none) and transform of `node` when it is the
  /// walk's next agent; otherwise nothing, and the host is asked. A match moves on to the next.
  bool next(const MObject& node, HrdAgent** agent, const MObject** parent) {
    if (brain_ == nullptr || !brain_->sceneCache.current()) return false;
    const StepSceneCache& cache = brain_->sceneCache;
    const unsigned int k = static_cast<unsigned int>(at_);
    if (k >= cache.scene.agents.length() || k >= cache.places.transforms.length() || cache.scene.agents[k] != node)
      return false;
    ++at_;
    *agent = k < brain_->keptAgents.size() && brain_->keptAgentNodes[k] == node ? brain_->keptAgents[k] : nullptr;
    *parent = &cache.places.transforms[k];
    return true;
  }

 private:
  HrdBrain* brain_ = nullptr;
  size_t at_ = 0;
};

// Visits the post step's nodes in the scene's order, from the index of the plug-in's nodes. A pull
// that adds or deletes nodes ends the use of the list: the rest is walked in the scene, past the
// nodes already visited (which, alive, come in the same order), so that every node is visited
// once as one walk of the scene would.
void visitPostNodes(bool cacheOn, PostWalk* walk) {
  PostStepKeptAgents kept;
  const std::vector<PluginNodeEntry> listed = scenePluginNodesOf(
      {kHrdAgentTypeId, kHrdClothTypeId, kHrdRBDEmitterTypeId, kHrdAgentParticleEmitterTypeId});
  const uint64_t changes = pluginNodeChanges();
  size_t visited = 0;
  for (; visited < listed.size() && pluginNodeChanges() == changes; ++visited) {
    const PluginNodeEntry& entry = listed[visited];
    // Agents are nearly the whole list: their pull is answered without the host's evaluation, and
    // with the transform the brain's walk found.
    if (entry.typeId == kHrdAgentTypeId) {
      HrdAgent* agent = nullptr;
      KnownAgentParent known;
      if (kept.next(entry.node, &agent, &known.parent)) known.agent = agent;
      bool answered = false;
      {
        // Told only to the answer without a pull: a pull may run what deletes the brain's walk.
        const MailboxScope<const KnownAgentParent> told(knownAgentParentMailbox, &known);
        answered = answerAgentMessageWithoutPull(agent, entry.node, AgentMessage::kKinematicDyn);
      }
      if (!answered) pullPlug(entry.node, "_KinematicDynMsg");
      walk->agents.append(entry.node);
      continue;
    }
    visitPostNode(entry.node, entry.typeId, cacheOn, walk);
  }
  if (visited == listed.size() && pluginNodeChanges() == changes) return;
  size_t next = 0;
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    const MObject node = it.item();
    const unsigned id = MFnDependencyNode(node).typeId().id();
    if (id != kHrdAgentTypeId && id != kHrdClothTypeId && id != kHrdRBDEmitterTypeId &&
        id != kHrdAgentParticleEmitterTypeId)
      continue;
    while (next < visited && listed[next].node.isNull()) ++next;
    if (next < visited && listed[next].node == node) {
      ++next;
      continue;
    }
    visitPostNode(node, id, cacheOn, walk);
  }
}

}  // namespace

void runPostFrameStep() {
  const MObject global = findGlobalNode();
  const bool cacheOn = plugBool(global, "enableCache");
  PostWalk walk;
  visitPostNodes(cacheOn, &walk);
  const MObjectArray& agents = walk.agents;

  const PostStepPhysics& physics = postStepPhysics();
  callPhysics(physics.updateTerrain);
  callPhysics(physics.applyFieldForces);
  callPhysics(physics.updateKinematicPrimitives, plugBool(global, "updKPShape"));
  callPhysics(physics.sendFieldForcesToAgents);
  stepPhysicsWorld(global);
  callPhysics(physics.emitAgentParticles, agents, walk.particleEmitters);
  if (walk.hasCloth)
    for (unsigned i = 0; i < agents.length(); ++i) pullPlug(agents[i], "_FillClothInfo");
  applyTexturePins(agents);
  if (plugBool(global, "enableMeshDrv")) driveAgentMeshes(global, agents);
}

void stepPhysicsWorld(const MObject& global) {
  float gravity[3] = {0.0f, -9.81f, 0.0f};
  int substeps = 1;
  float stepTime = 0.1f;
  if (!global.isNull()) {
    gravity[0] = plugFloat(global, "gravityX");
    gravity[1] = plugFloat(global, "gravityY", -9.81f);
    gravity[2] = plugFloat(global, "gravityZ");
    substeps = plugShort(global, "substep", 3);
    stepTime = plugFloat(global, "stepTime", 0.1f);
  }
  const PostStepPhysics& physics = postStepPhysics();
  PhysicsManager* manager = getPhysicsManager();
  physx::PxScene* scene = manager != nullptr ? manager->scene() : nullptr;
  if (scene != nullptr) {
    const physx::PxVec3 wanted(gravity[0], gravity[1], gravity[2]);
    const physx::PxVec3 current = scene->getGravity();
    if (current.x != wanted.x || current.y != wanted.y || current.z != wanted.z) scene->setGravity(wanted);
    // No substep at all with `substep` 0 or less.
    const float dt = substeps > 0 ? stepTime / static_cast<float>(substeps) : 0.0f;
    const float share = substeps > 0 ? 1.0f / static_cast<float>(substeps) : 0.0f;
    for (int i = 0; i < substeps; ++i) {
      callPhysics(physics.interpolateKinematicBodies, static_cast<float>(i + 1) * share);
      manager->stepScene(dt);
    }
  }
  // The frame's registrations end here whether or not anything stepped.
  callPhysics(physics.clearKinematicBodies);
}

void driveAgentMeshes(const MObject& global, const MObjectArray& agents) {
  const int first = plugShort(global, "startAgent", 0);
  const int last = plugShort(global, "endAgent", 1000);
  const bool withProgress = plugBool(global, "meshDrvFB", true);
  MeshDriveRequest request;
  request.mode = 0;
  // The scope withdraws the request however this ends.
  MailboxScope<MeshDriveRequest> published(meshDriveRequest, &request);
  const int count = static_cast<int>(agents.length());
  if (first >= count) return;
  if (withProgress) {
    if (!MProgressWindow::reserve()) {
      MGlobal::displayError(kProgressBusyError);
      return;
    }
    MProgressWindow::setProgressRange(0, std::max(0, std::min(last, count - 1) - first + 1));
    MProgressWindow::setTitle(kMeshDriveTitle);
    MProgressWindow::setProgressStatus(kMeshDriveTitle);
    MProgressWindow::setInterruptable(true);
    MProgressWindow::setProgress(0);
    MProgressWindow::startProgress();
    driveRange(agents, first, last, true);
    MProgressWindow::endProgress();
  } else {
    driveRange(agents, first, last, false);
  }
  restoreOriginalAgents();
}

void restoreOriginalAgents() {
  for (MItDependencyNodes it(MFn::kJoint); !it.isDone(); it.next()) {
    MFnDependencyNode joint(it.item());
    if (!joint.hasAttribute("orgTranslateX")) continue;
    copyFloatAttribute(joint, "orgTranslateX", "translateX");
    copyFloatAttribute(joint, "orgTranslateY", "translateY");
    copyFloatAttribute(joint, "orgTranslateZ", "translateZ");
    zeroFloatAttribute(joint, "rx");
    zeroFloatAttribute(joint, "ry");
    zeroFloatAttribute(joint, "rz");
    copyFloatAttribute(joint, "orgScaleX", "scaleX");
    copyFloatAttribute(joint, "orgScaleY", "scaleY");
    copyFloatAttribute(joint, "orgScaleZ", "scaleZ");
  }
  MObjectArray clothMeshes;
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    if (!hasTypeId(it.item(), kHrdClothTypeId)) continue;
    const MObject mesh = firstNewMeshUpstream(it.item(), clothMeshes);
    if (!mesh.isNull()) clothMeshes.append(mesh);
  }
  for (unsigned m = 0; m < clothMeshes.length(); ++m) {
    const MObject& mesh = clothMeshes[m];
    const int vertices = MFnMesh(mesh).numVertices();
    const MPlug tweaks = MFnDependencyNode(mesh).findPlug("pnts", false);
    if (tweaks.isNull()) continue;
    for (int j = 0; j < vertices; ++j) {
      MPlug tweak = tweaks.elementByLogicalIndex(static_cast<unsigned>(j));
      for (unsigned c = 0; c < 3; ++c) tweak.child(c).setValue(0.0f);
    }
  }
}

}  // namespace throng
