// A test plug-in (not part of the product): a node type to create from scripts, and a time-change
// callback that says in the script editor which frame it saw and how many of its nodes exist.

#include <maya/MDGMessage.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMessage.h>
#include <maya/MPxNode.h>
#include <maya/MTime.h>
#include <maya/MTypeId.h>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class FrameCounter : public MPxNode {
 public:
  static const MTypeId id;
  static void* creator() { return new FrameCounter; }
  static MStatus initialize() { return MS::kSuccess; }
};
const MTypeId FrameCounter::id(0x00070101);

MCallbackId timeCallback = 0;

void onTimeChange(MTime& time, void*) {
  int counters = 0;
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    if (MFnDependencyNode(it.thisNode()).typeName() == "FrameCounter") ++counters;
  }
  MGlobal::displayInfo(MString("frame ") + static_cast<int>(time.value()) + " with " + counters +
                       " counter(s)");
}

}  // namespace

PROBE_EXPORT MStatus initializePlugin(MObject object) {
  MFnPlugin plugin(object, "Throng tests", "1.0", "Any");
  MStatus s =
      plugin.registerNode("FrameCounter", FrameCounter::id, FrameCounter::creator, FrameCounter::initialize);
  if (!s) return s;
  timeCallback = MDGMessage::addTimeChangeCallback(onTimeChange, nullptr, &s);
  return s;
}

PROBE_EXPORT MStatus uninitializePlugin(MObject object) {
  MFnPlugin plugin(object);
  MMessage::removeCallback(timeCallback);
  return plugin.deregisterNode(FrameCounter::id);
}
