// A test plug-in (not part of the product): viewport renderers registered the way a plug-in
// does it at load, one of them deliberately left registered at unload.

#include <maya/MFnPlugin.h>
#include <maya/MGLFunctionTable.h>
#include <maya/MHardwareRenderer.h>
#include <maya/MRenderingInfo.h>
#include <maya/MViewportRenderer.h>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class ProbeRenderer : public MViewportRenderer {
 public:
  explicit ProbeRenderer(const char* name) : MViewportRenderer(name) {
    fUIName = MString("Probe - ") + name;
    fRenderingOverride = kOverrideAllDrawing;
  }
  MStatus initialize() override {
    MHardwareRenderer* hw = MHardwareRenderer::theRenderer();
    if (hw) gl_ = hw->glFunctionTable();
    return gl_ ? MS::kSuccess : MS::kFailure;
  }
  MStatus uninitialize() override {
    gl_ = nullptr;
    return MS::kSuccess;
  }
  MStatus render(const MRenderingInfo& info) override {
    if (info.renderingAPI() != kOpenGL || !gl_) return MS::kSuccess;
    gl_->glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    gl_->glClear(MGL_COLOR_BUFFER_BIT | MGL_DEPTH_BUFFER_BIT);
    return MS::kSuccess;
  }
  bool nativelySupports(RenderingAPI api, float) override { return api == kOpenGL; }
  bool override(RenderingOverride value) override { return value == fRenderingOverride; }

 private:
  MGLFunctionTable* gl_ = nullptr;
};

// Static objects: their destructors run when the library is closed, after the host has
// dropped whatever the plug-in left registered.
ProbeRenderer kept("ViewProbeKept");
ProbeRenderer leftover("ViewProbeLeftover");

}  // namespace

PROBE_EXPORT MStatus initializePlugin(MObject object) {
  MFnPlugin plugin(object, "Throng tests", "1.0", "Any");
  if (!kept.registerRenderer()) MStatus(MS::kFailure).perror("Failed to register ViewProbeKept");
  if (!leftover.registerRenderer()) MStatus(MS::kFailure).perror("Failed to register ViewProbeLeftover");
  return MS::kSuccess;
}

PROBE_EXPORT MStatus uninitializePlugin(MObject object) {
  MFnPlugin plugin(object);
  return kept.deregisterRenderer();
}
