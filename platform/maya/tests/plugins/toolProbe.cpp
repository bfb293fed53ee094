// A test plug-in (not part of the product): a tool context that reports every event it gets,
// with the world point and direction under the mouse, so tests can drive it with scripted events.
//  toolProbeContext   the context command; its contexts print one line per event:
//                     "toolProbe: press 384 240 ctrl 1 shift 0 at 3.000 -0.000 towards 0.000 -1.000 0.000"
//                     (x and z of the world point, then the direction).

#include <maya/M3dView.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPoint.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MVector.h>

#include <cmath>
#include <cstdio>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A coordinate as printed: to a thousandth, with no "-0.000".
double shown(double v) {
  return std::round(v * 1000.0) / 1000.0 + 0.0;
}

class ProbeContext : public MPxContext {
 public:
  ProbeContext() { setTitleString("Probe Tool"); }
  void toolOnSetup(MEvent&) override {
    setHelpString("Click to probe");
    MString text("toolProbe: on ");
    text += titleString();
    MGlobal::displayInfo(text);
  }
  void toolOffCleanup() override { MGlobal::displayInfo("toolProbe: off"); }
  MStatus doPress(MEvent& event) override { return report("press", event); }
  MStatus doDrag(MEvent& event) override { return report("drag", event); }
  MStatus doRelease(MEvent& event) override { return report("release", event); }
  MStatus doEnterRegion(MEvent&) override {
    MGlobal::displayInfo("toolProbe: enter");
    return MS::kSuccess;
  }

 private:
  MStatus report(const char* what, MEvent& event) {
    short x = 0, y = 0;
    event.getPosition(x, y);
    MStatus s;
    M3dView view = M3dView::active3dView(&s);
    if (!s) return s;
    MPoint at;
    MVector towards;
    s = view.viewToWorld(x, y, at, towards);
    if (!s) return s;
    char line[256];
    std::snprintf(line, sizeof line,
                  "toolProbe: %s %d %d ctrl %d shift %d at %.3f %.3f towards %.3f %.3f %.3f", what, x, y,
                  event.isModifierControl() ? 1 : 0, event.isModifierShift() ? 1 : 0, shown(at.x),
                  shown(at.z), shown(towards.x), shown(towards.y), shown(towards.z));
    MGlobal::displayInfo(line);
    return MS::kSuccess;
  }
};

class ProbeContextCmd : public MPxContextCommand {
 public:
  static void* creator() { return new ProbeContextCmd; }
  MPxContext* makeObj() override { return new ProbeContext; }
};

}  // namespace

PROBE_EXPORT MStatus initializePlugin(MObject obj) {
  MFnPlugin plugin(obj, "Throng tests", "1.0", "Any");
  return plugin.registerContextCommand("toolProbeContext", ProbeContextCmd::creator);
}

PROBE_EXPORT MStatus uninitializePlugin(MObject obj) {
  MFnPlugin plugin(obj);
  return plugin.deregisterContextCommand("toolProbeContext");
}
