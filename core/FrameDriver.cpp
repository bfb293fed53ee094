#include "core/FrameDriver.h"

#include "core/Mailboxes.h"

#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/PluginNodeIndex.h"
#include "core/SceneGraph.h"

#include <maya/MFn.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

namespace throng {
namespace {

CharacterCacheDriver gCharacterCacheDriver = nullptr;

void setTimePlug(const MObject& node, const char* name, const MTime& time) {
  MPlug plug = namedPlug(node, name);
  MTime value = time;
  if (!plug.isNull()) plug.setValue(value);
}

// The first node of each kind the driver reaches, in the scene's node order. The plug-in's node
// index lists them in that order, so these are the nodes a walk of the scene (or separate look-ups)
// would find, without walking the crowd's tens of thousands of host nodes twice a frame. They are
// read before the driver pulls anything, as a walk would.
struct DriverNodes {
  MObject meshDrive, global, brain, post;
};

DriverNodes findDriverNodes() {
  DriverNodes found;
  int missing = 4;
  for (const PluginNodeEntry& entry : scenePluginNodes()) {
    if (missing == 0) break;
    MObject* slot = nullptr;
    switch (entry.typeId) {
      case kHrdMeshDriveTypeId:
        slot = &found.meshDrive;
        break;
      case kHrdGlobalTypeId:
        slot = &found.global;
        break;
      case kHrdBrainTypeId:
        slot = &found.brain;
        break;
      case kHrdBrainPostTypeId:
        slot = &found.post;
        break;
      default:
        break;
    }
    if (slot != nullptr && slot->isNull()) {
      *slot = entry.node;
      --missing;
    }
  }
  return found;
}

// The driver may run: a settings node whose `solverRight` is off.
bool solverAllowed(const DriverNodes& nodes) {
  return !nodes.global.isNull() && !plugBool(nodes.global, "solverRight");
}

// A brain that is not paused.
bool brainRunning(const DriverNodes& nodes) {
  return !nodes.brain.isNull() && !plugBool(nodes.brain, "pause");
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
  const DriverNodes nodes = findDriverNodes();
  if (!solverAllowed(nodes)) return;
  // The meshes follow the joint caches of this time before the crowd steps.
  if (!nodes.meshDrive.isNull() && !plugBool(nodes.global, "manualMeshDrive")) pullPlug(nodes.meshDrive, "_DriveMsg");
  if (!brainRunning(nodes)) return;
  setTimePlug(nodes.brain, "inTime", time);
  pullPlug(nodes.brain, "outTime");
  if (!nodes.post.isNull()) setTimePlug(nodes.post, "input", time);
}

void onForceUpdate() {
  // A time set only to sample the scene moves neither the post step nor a single agent.
  if (liveStepHolds > 0) return;
  const DriverNodes nodes = findDriverNodes();
  if (!solverAllowed(nodes) || !brainRunning(nodes)) return;

  const short singleCacheId = plugShort(nodes.brain, "singleCacheId", -1);
  if (singleCacheId >= 0) {
    pullPlug(agentNumbered(singleCacheId), "_DriveOneMsg");
    return;
  }
  if (plugBool(nodes.brain, "enableChar")) {
    const short charId = plugShort(nodes.brain, "charId", -1);
    if (charId >= 0 && gCharacterCacheDriver) gCharacterCacheDriver(charId, nodes.global, nodes.brain);
    return;
  }
  pullPlug(nodes.post, "output");
}

void setCharacterCacheDriver(CharacterCacheDriver driver) {
  gCharacterCacheDriver = driver;
}

}  // namespace throng
