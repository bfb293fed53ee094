// A test plug-in (not part of the product) whose entry points are C++ functions marked with the
// host's PLUGIN_EXPORT, built with hidden symbols: the host finds them by their C++ names.

#include <maya/MFnPlugin.h>
#include <maya/MPxCommand.h>

class ExportProbeHello : public MPxCommand {
 public:
  static void* creator() { return new ExportProbeHello; }
  MStatus doIt(const MArgList&) override {
    setResult("hello");
    return MS::kSuccess;
  }
};

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
  MFnPlugin plugin(obj, PLUGIN_COMPANY, "1.0");
  return plugin.registerCommand("exportProbeHello", ExportProbeHello::creator);
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
  MFnPlugin plugin(obj);
  return plugin.deregisterCommand("exportProbeHello");
}
