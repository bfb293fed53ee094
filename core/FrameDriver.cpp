#include "core/FrameDriver.h"

#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"

#include <maya/MFn.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

namespace throng {
namespace {

CharacterCacheDriver gCharacterCacheDriver = nullptr;

void setTimePlug(const MObject& node, const char* name, const MTime& time) {
  MPlug plug = namedPlug(node, name);
  if (!plug.isNull()) plug.setValue(time);
}

// The settings node when the solver may run; null when there is none or `solverRight` is on.
MObject settingsAllowingSolver() {
  const MObject global = findGlobalNode();
  if (global.isNull() || plugBool(global, "solverRight")) return MObject();
  return global;
}

// The brain when it is not paused; null otherwise.
MObject runningBrain() {
  const MObject brain = findBrainNode();
  if (brain.isNull() || plugBool(brain, "pause")) return MObject();
  return brain;
}

// The agent numbered `index` among the scene's agents, counted in locator order; null when the
// scene has fewer.
MObject agentNumbered(int index) {
  int count = 0;
  for (MItDependencyNodes it(MFn::kLocator); !it.isDone(); it.next()) {
    if (!hasTypeId(it.item(), kHrdAgentTypeId)) continue;
    if (count == index) return it.item();
    ++count;
  }
  return MObject();
}

}  // namespace

void onTimeChanged(const MTime& time) {
  // The mesh drive is looked for first, whatever the settings say.
  const MObject meshDrive = firstNodeOfType(kHrdMeshDriveTypeId, MFn::kInvalid);
  const MObject global = settingsAllowingSolver();
  if (global.isNull()) return;
  // The meshes follow the joint caches of this time before the crowd steps.
  if (!meshDrive.isNull() && !plugBool(global, "manualMeshDrive")) pullPlug(meshDrive, "_DriveMsg");

  const MObject brain = runningBrain();
  if (brain.isNull()) return;
  setTimePlug(brain, "inTime", time);
  pullPlug(brain, "outTime");

  const MObject post = firstNodeOfType(kHrdBrainPostTypeId, MFn::kDependencyNode);
  if (!post.isNull()) setTimePlug(post, "input", time);
}

void onForceUpdate() {
  const MObject global = settingsAllowingSolver();
  if (global.isNull()) return;
  const MObject brain = runningBrain();
  if (brain.isNull()) return;

  const short singleCacheId = plugShort(brain, "singleCacheId", -1);
  const bool characterMode = plugBool(brain, "enableChar");
  if (singleCacheId >= 0) {
    pullPlug(agentNumbered(singleCacheId), "_DriveOneMsg");
    return;
  }
  if (characterMode) {
    const short charId = plugShort(brain, "charId", -1);
    if (charId >= 0 && gCharacterCacheDriver) gCharacterCacheDriver(charId, global, brain);
    return;
  }
  pullPlug(firstNodeOfType(kHrdBrainPostTypeId, MFn::kDependencyNode), "output");
}

void setCharacterCacheDriver(CharacterCacheDriver driver) {
  gCharacterCacheDriver = driver;
}

}  // namespace throng
