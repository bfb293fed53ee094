// The transition map: a picture of the graph scene drawn by the host program through the map's
// own camera, the camera made once and again after it is deleted, and the settings node's
// selection switch cleared by every frame.

#include "editor/TransitionMap.h"

#include "EditorFixture.h"

#include <maya/MGlobal.h>
#include <maya/MViewportRenderer.h>

#include <sstream>

namespace editortest {
namespace {

// The lines of a text equal to `line`.
int countMatchingLines(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  int n = 0;
  // Whole lines are compared, so a name inside a longer line does not count. The comparison adds 0
  // or 1.
  for (std::string l; std::getline(in, l);) n += l == line;
  return n;
}

TEST(TransitionMapProgram, TheGraphThroughTheMapsCamera) {
  const std::string first = throngtest::freshTempPath("map_", "first.png");
  const std::string map = throngtest::freshTempPath("map_", "map.png");
  // The first frame (the playblast) makes the camera; the snapshot looks through it, 40 units across.
  std::string out;
  // The order of the commands matters: the renderer is chosen first, the playblast draws the frame
  // that makes the camera, and only then can its parent be listed and the view look through it.
  // The film fit goes by width, so the orthographic width of 40 covers the picture from side to
  // side.
  ASSERT_EQ(
      runHost("-o " + graphScene() +
                  " -c 'modelEditor -e -rendererName HrdTransitionMap modelPanel4'"
                  " -c 'playblast -fr 1 -fmt image -cf " +
                  first +
                  " -v 0'"
                  " -c 'string $p[] = `listRelatives -p Cam_Transition_MapShape`;"
                  " print (\"camera under \" + $p[0] + \"\\n\");"
                  " print (\"selection callback \" + `getAttr throngGlobal.selectionCallback` + \"\\n\");"
                  " lookThru Cam_Transition_MapShape; setAttr Cam_Transition_MapShape.filmFit 1;"
                  " setAttr Cam_Transition_MapShape.orthographicWidth 40'"
                  " --snapshot " +
                  map,
              &out),
      0)
      << out;
  const size_t under = out.find("camera under ");
  ASSERT_NE(under, std::string::npos) << out;
  // "camera under " is 13 characters long; the transform's name runs from there to the end of the
  // line.
  const std::string transform = out.substr(under + 13, out.find('\n', under) - under - 13);
  // The line "camera under ..." also holds the name but is not equal to it, so it does not disturb
  // the count.
  EXPECT_EQ(countMatchingLines(out, transform), 1) << "the camera's name is printed once, when it is made\n"
                                                   << out;
  EXPECT_NE(out.find("selection callback 0"), std::string::npos) << out;

  const mhost::Picture p = readPicture(map);
  ASSERT_FALSE(p.empty());
  const OrthoPixels at;
  // x and y are in the units of the map, not in pixels; they are converted when the picture is
  // read.
  struct Probe {
    const char* what;
    double x, y;
    Rgb colour;
  };
  // Each point is placed to hit one feature of the drawing, so moving a node in the graph scene
  // means moving its probe. The bar is probed near both ends, at x = -14.8 and -9.2, because one
  // point could not show that it is filled along its length.
  const Probe probes[] = {
      {"background", -19.0, -14.0, bytes(0.4f, 0.4f, 0.4f)},
      {"colorId 12: light grey", -12.0, 9.4, bytes(0.93f, 0.93f, 0.93f)},
      {"colorId 15: the default blue", 12.0, 9.4, bytes(0.41f, 0.67f, 1.0f)},
      {"colorId 3", 0.0, -8.6, bytes(0.6f, 0.88f, 0.4f)},
      {"the ready state's blue frame", 4.2, -9.5, bytes(0.2f, 0.2f, 1.0f)},
      {"the current action's body", 0.0, 9.4, bytes(1.0f, 1.0f, 1.0f)},
      {"red ring: current and next", 4.2, 8.5, bytes(1.0f, 0.2f, 0.2f)},
      {"green ring: target", 16.2, -9.5, bytes(0.6f, 1.0f, 0.1f)},
      {"blend weight 2: yellow body", -12.0, -0.6, bytes(1.0f, 1.0f, 0.0f)},
      {"full bar, left end", -14.8, -2.5, bytes(1.0f, 1.0f, 0.0f)},
      {"full bar, right end", -9.2, -2.5, bytes(1.0f, 1.0f, 0.0f)},
      {"phase 0.5 on the way out of the current action", 6.0, 8.3, bytes(1.0f, 0.2f, 0.2f)},
  };
  for (const Probe& probe : probes) {
    const Rgb got = pixelAt(p, at.x(probe.x), at.y(probe.y));
    EXPECT_TRUE(near(got, probe.colour)) << probe.what << ": " << got[0] << " " << got[1] << " " << got[2];
  }
  // A shell whose action no action node names is labelled red; the others black.
  const Rgb label = bytes(0.8f, 0.1f, 0.1f);
  // Letters are too thin for a single probe, so matching pixels are counted in a box around the
  // label. walk is checked both ways: no red, and enough black to show that its label is really
  // drawn.
  EXPECT_GT(countColour(p, at.x(9), at.y(-3), at.x(16), at.y(-0.5), label, 12), 10) << "fly";
  EXPECT_EQ(countColour(p, at.x(-3), at.y(7), at.x(3.5), at.y(9.5), label, 12), 0) << "walk";
  EXPECT_GT(countColour(p, at.x(-3), at.y(7), at.x(3.5), at.y(9.5), {0, 0, 0}, 12), 10) << "walk";
  std::remove(first.c_str());
  std::remove(map.c_str());
}

class TransitionMapTest : public EditorTest {};

// Draws three frames in one scene: without the camera, with it, and after its deletion. The
// camera's printed name serves as the sign that it was made.
TEST_F(TransitionMapTest, TheCameraIsMadeOnceAndAgainAfterItIsDeleted) {
  openGraph();
  mhost::clearLog();
  // Switched on by hand, so that finding it off after the drawing shows the frame has cleared it.
  mel("setAttr throngGlobal.selectionCallback 1;");
  drawWith("HrdTransitionMap");
  EXPECT_FALSE(plugOf("throngGlobal", "selectionCallback").asBool());
  const MObject camera = named(throng::kTransitionMapCameraName);
  ASSERT_FALSE(camera.isNull());
  // The constant names the camera's shape. Removing the last element of its path leads to the
  // transform, which holds the visibility and the position.
  MDagPath path;
  MDagPath::getAPathTo(camera, path);
  path.pop();
  const std::string transform = path.partialPathName().asChar();
  EXPECT_EQ(transform, "Cam_Transition_Map") << "the name the tool's warning gives";
  EXPECT_FALSE(plugOf(transform, "visibility").asBool());
  EXPECT_DOUBLE_EQ(plugOf(transform, "translateZ").asDouble(), 10.0);
  EXPECT_TRUE(plugOf(throng::kTransitionMapCameraName, "orthographic").asBool());
  EXPECT_FALSE(plugOf(throng::kTransitionMapCameraName, "renderable").asBool());
  // The whole list is compared, so the first frame may print the transform's name and nothing
  // more.
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print), Lines({transform + "\n"}));

  mhost::clearLog();
  mel("setAttr throngGlobal.selectionCallback 1;");
  drawWith("HrdTransitionMap");
  EXPECT_FALSE(plugOf("throngGlobal", "selectionCallback").asBool()) << "every frame clears it";
  EXPECT_TRUE(mhost::loggedTexts(mhost::MessageKind::Print).empty()) << "the camera is there";

  // Deleting the transform takes the shape with it, so the next frame finds no camera under the
  // name. The log was empty after the second frame, and the single print counted below therefore
  // belongs to the third.
  mel("delete " + transform + ";");
  drawWith("HrdTransitionMap");
  EXPECT_FALSE(named(throng::kTransitionMapCameraName).isNull()) << "made again";
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print).size(), 1u);
}

// Both registrations are checked in each direction: OpenGL is accepted and Direct3D refused, and
// the override that replaces all drawing is reported while the one followed by the standard
// drawing is not.
TEST_F(TransitionMapTest, BothViewsAreRegisteredAsOpenGlRenderersThatOverrideAllDrawing) {
  const char* names[][2] = {{"HrdTransitionMap", "Throng - Transition Map"},
                            {"HrdBrainView", "Throng - Brain Viewer"}};
  for (const auto& name : names) {
    MViewportRenderer* r = mhost::findViewportRenderer(name[0]);
    // The pointer is used in the lines below, so a missing renderer has to end the test here.
    ASSERT_NE(r, nullptr) << name[0];
    EXPECT_EQ(std::string(r->UIName().asChar()), name[1]);
    EXPECT_TRUE(r->nativelySupports(MViewportRenderer::kOpenGL, 1.0f));
    EXPECT_FALSE(r->nativelySupports(MViewportRenderer::kDirect3D, 2.0f));
    EXPECT_TRUE(r->override(MViewportRenderer::kOverrideAllDrawing));
    EXPECT_FALSE(r->override(MViewportRenderer::kOverrideThenStandard));
  }
}

TEST_F(TransitionMapTest, OnlyTheActiveTypesGraphIsDrawn) {
  openGraph();
  // No group of the scene may match the active name, so any name that the graph scene does not use
  // would serve.
  mel("setAttr -type \"string\" throngGlobal.activeAgentName \"nobody\"; setAttr throngGlobal.smpTrans 0;");
  const mhost::Picture p = drawWith("HrdTransitionMap");
  ASSERT_FALSE(p.empty());
  // The box covers the full picture; its far corner is inclusive, hence the -1. With every pixel
  // required to match the grey within 2, a single stray line or label would make the count fall
  // short of width times height.
  EXPECT_EQ(countColour(p, 0, 0, int(p.width) - 1, int(p.height) - 1, bytes(0.4f, 0.4f, 0.4f), 2),
            int(p.width * p.height))
      << "no group qualifies: the cleared background alone";
}

}  // namespace
}  // namespace editortest
