// Tool contexts and the view's renderer: a test plug-in's context made by its context command,
// made current with setToolTo and driven by scripted events through the host program; setToolTo
// of an unknown context; modelEditor -rendererName over the registered viewport renderers.

#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MViewportRenderer.h>
#include <mayahost/Host.h>
#include <mayahost/Tools.h>
#include <mayahost/Viewport.h>

#include <ProgramRuns.h>

#include "MelTestSupport.h"

namespace {

TEST(ToolProgramTest, AToolSetWithSetToolToGetsScriptedEventsAtTheRightWorldPoints) {
  const std::string script =
      "string $tool = `toolProbeContext`; print ($tool + \"\\n\");"
      "toolProbeContext probe2;"
      "setToolTo $tool; print (`currentCtx` + \"\\n\");"
      "setAttr topShape.filmFit 1; lookThru top;"
      "hostToolEvent -press 384 240 -ctrl;"
      "hostToolEvent -drag 320 304 -shift;"
      "hostToolEvent -release 192 240;"
      "hostToolEvent -enterRegion;"
      "setToolTo probe2; setToolTo selectSuperContext; hostToolEvent -press 1 1;";
  std::string out;
  ASSERT_EQ(throngtest::runCommand(throngtest::buildProgram("throng-host") + " -p " +
                                       hosttest::testPlugin("toolProbe2014") + " -c '" + script + "'",
                                   &out),
            0)
      << out;
  // The orthographic top view spans 30 cm across its 640 pixels: 64 pixels are 3 cm; up on the
  // screen is -Z, and the view looks down -Y.
  const char* lines[] = {
      "toolProbeContext1\n",
      "toolProbe: on Probe Tool",
      "toolProbeContext1\n",
      "toolProbe: press 384 240 ctrl 1 shift 0 at 3.000 0.000 towards 0.000 -1.000 0.000",
      "toolProbe: drag 320 304 ctrl 0 shift 1 at 0.000 -3.000 towards 0.000 -1.000 0.000",
      "toolProbe: release 192 240 ctrl 0 shift 0 at -6.000 0.000 towards 0.000 -1.000 0.000",
      "toolProbe: enter",
      "toolProbe: off",
      "toolProbe: on Probe Tool",
      "toolProbe: off",
  };
  size_t at = 0;
  for (const char* line : lines) {
    size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << out;
    at = found + 1;
  }
  // The host's own tool takes events and does nothing.
  EXPECT_EQ(out.find("toolProbe:", at), std::string::npos) << out;
}

class ToolsTest : public hosttest::MelFixture {};

TEST_F(ToolsTest, ToolCommandsCheckTheirArguments) {
  struct Case {
    const char* command;
    const char* error;
  };
  const Case cases[] = {
      {"setToolTo noSuchContext;", "setToolTo: Object 'noSuchContext' not found."},
      {"setToolTo;", ""},
      {"hostToolEvent;", "-press, -drag, -release, -hold or -enterRegion is needed"},
      {"hostToolEvent -press 1 2 -drag 3 4;", "one event at a time"},
      {"hostToolEvent -press 1.5 2;", "two whole pixel numbers"},
      {"hostToolEvent -press 1 2 -button 4;", "-button takes 1, 2 or 3"},
      {"hostToolEvent -wheel 1;", "Invalid flag"},
  };
  for (const Case& c : cases) EXPECT_NE(failing(c.command).find(c.error), std::string::npos) << c.command;
  EXPECT_EQ(text("currentCtx"), "selectSuperContext");
  mel("setToolTo selectSuperContext; hostToolEvent -hold 5 5 -button 3;");
}

// A renderer that draws nothing, for choosing.
class QuietRenderer : public MViewportRenderer {
 public:
  explicit QuietRenderer(const char* name) : MViewportRenderer(name) {}
  MStatus initialize() override { return MS::kSuccess; }
  MStatus uninitialize() override { return MS::kSuccess; }
  MStatus render(const MRenderingInfo&) override { return MS::kSuccess; }
  bool nativelySupports(MViewportRenderer::RenderingAPI, float) override { return true; }
  bool override(MViewportRenderer::RenderingOverride) override { return true; }
};

TEST_F(ToolsTest, ModelEditorChoosesARegisteredRendererAndRefusesOthers) {
  mhost::resetView();
  QuietRenderer renderer("QuietView");
  ASSERT_TRUE(renderer.registerRenderer());
  EXPECT_EQ(text("modelEditor -q -rendererName modelPanel4"), "base_OpenGL_Renderer");
  mel("modelEditor -e -rendererName QuietView modelPanel4;");
  EXPECT_EQ(mhost::viewRenderer(), "QuietView");
  EXPECT_EQ(text("modelEditor -q -rnm"), "QuietView");
  struct Case {
    const char* command;
    const char* error;
  };
  const Case cases[] = {
      {"modelEditor -e -rendererName NoSuchRenderer modelPanel4;", "no renderer named NoSuchRenderer"},
      {"modelEditor -e -rendererName QuietView modelPanel9;", "Object 'modelPanel9' not found"},
      {"modelEditor -rendererName QuietView;", "needs -edit or -query"},
      {"modelEditor -e modelPanel4;", "only -rendererName"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(failing(c.command).find(c.error), std::string::npos) << c.command;
    EXPECT_EQ(mhost::viewRenderer(), "QuietView") << c.command;
  }
  mel("modelEditor -e -rendererName base_OpenGL_Renderer;");
  EXPECT_EQ(mhost::viewRenderer(), "");
  renderer.deregisterRenderer();
}

}  // namespace
