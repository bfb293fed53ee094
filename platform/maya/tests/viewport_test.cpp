// The host's 3-D view: camera projection, viewport renderers, OpenGL and freeglut drawing,
// pictures of the view.

#include <maya/MImage.h>

#include <GL/freeglut.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "HostTestSupport.h"
#include "ViewTestSupport.h"

namespace {

using namespace viewtest;

// ---- camera projection ----

struct ProjectionCase {
  const char* name;
  int filmFit;
  int width, height;
  double cameraX, cameraY;  // at z = -10 in front of a camera at the origin
  double pixelX, pixelY;
};

class ProjectionTest : public ViewportTest, public ::testing::WithParamInterface<ProjectionCase> {};

// Film 1.417 x 0.945 inches, focal length 35 mm: at unit distance the film spans
// 0.514186 x 0.3429 half-widths.
TEST_P(ProjectionTest, PointsLandWhereTheFilmFitPutsThem) {
  const ProjectionCase& c = GetParam();
  mhost::ViewCamera camera;
  camera.filmFit = c.filmFit;
  mhost::setViewCamera(camera);
  ASSERT_TRUE(mhost::setViewSize(c.width, c.height));
  auto [x, y] = pixelOf(MPoint(c.cameraX, c.cameraY, -10.0));
  EXPECT_NEAR(x, c.pixelX, 1.0);
  EXPECT_NEAR(y, c.pixelY, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    FilmFits, ProjectionTest,
    ::testing::Values(ProjectionCase{"centre", 0, 640, 480, 0.0, 0.0, 320, 240},
                      // fill, film wider than the view: the film's height fits
                      ProjectionCase{"fillVertical", 0, 640, 480, 0.0, 0.3429 * 5, 320, 360},
                      ProjectionCase{"fillVerticalX", 0, 640, 480, 0.3429 * 4 / 3 * 5, 0.0, 480, 240},
                      // fill, view wider than the film: the film's width fits
                      ProjectionCase{"fillHorizontal", 0, 800, 400, 0.514186 * 5, 0.0, 600, 200},
                      ProjectionCase{"horizontal", 1, 640, 480, 0.514186 * 5, 0.0, 480, 240},
                      ProjectionCase{"vertical", 2, 640, 480, 0.0, -0.3429 * 5, 320, 120},
                      // overscan shows the whole film: the wider side fits
                      ProjectionCase{"overscan", 3, 640, 480, 0.514186 * 5, 0.0, 480, 240}),
    [](const ::testing::TestParamInfo<ProjectionCase>& info) { return std::string(info.param.name); });

TEST_F(ViewportTest, TheDefaultCameraLooksAtTheOrigin) {
  auto [x, y] = pixelOf(MPoint(0, 0, 0));
  EXPECT_NEAR(x, 320, 1);
  EXPECT_NEAR(y, 240, 1);
  short sx, sy;
  EXPECT_FALSE(view().worldToView(MPoint(50, 40, 50), sx, sy)) << "a point behind the camera is not in view";
}

TEST_F(ViewportTest, ViewToWorldInvertsTheOrthographicProjection) {
  mhost::setViewCamera(overheadCamera(30.0));  // 300 pixels for 30 cm: 10 pixels a centimetre
  ASSERT_TRUE(mhost::setViewSize(300, 300));
  MPoint point;
  MVector direction;
  ASSERT_TRUE(view().viewToWorld(180, 130, point, direction));
  EXPECT_NEAR(point.x, 3.0, 1e-9);
  EXPECT_NEAR(point.y, -2.0, 1e-9);
  EXPECT_NEAR(point.z, 10.0 - 0.1, 1e-6) << "on the near clipping plane";
  EXPECT_NEAR(direction.z, -1.0, 1e-12);
  auto [x, y] = pixelOf(MPoint(3.05, -1.95, 0.0));
  EXPECT_EQ(x, 180);
  EXPECT_EQ(y, 130);
}

TEST_F(ViewportTest, ViewToWorldGivesTheRayThroughAPerspectivePixel) {
  MPoint nearPt, farPt, point;
  MVector direction;
  ASSERT_TRUE(view().viewToWorld(100, 400, nearPt, farPt));
  ASSERT_TRUE(view().viewToWorld(100, 400, point, direction));
  EXPECT_TRUE(point.isEquivalent(nearPt, 1e-9));
  EXPECT_NEAR(direction.length(), 1.0, 1e-12);
  EXPECT_NEAR((farPt - nearPt).normal() * direction, 1.0, 1e-9);
  for (double along : {1.0, 40.0, 900.0}) {
    auto [x, y] = pixelOf(point + direction * along);
    EXPECT_NEAR(x, 100, 1) << along;
    EXPECT_NEAR(y, 400, 1) << along;
  }
}

// ---- drawing ----

TEST_F(ViewportTest, ARendererDrawsThroughTheFunctionTableWhereTheCameraPutsIt) {
  requireGl();
  ScriptedRenderer renderer("TestSquare", drawRedSquare);
  ASSERT_TRUE(renderer.registerRenderer());
  mhost::setViewCamera(overheadCamera(30.0));
  ASSERT_TRUE(mhost::setViewSize(300, 200));
  ASSERT_TRUE(mhost::setViewRenderer("TestSquare"));

  mhost::Picture picture;
  std::string error;
  ASSERT_TRUE(mhost::grabView(&picture, &error)) << error;
  EXPECT_EQ(renderer.lastWidth, 300u);
  EXPECT_EQ(renderer.lastHeight, 200u);
  auto [left, bottom] = pixelOf(MPoint(-5, -5, 0));
  auto [right, top] = pixelOf(MPoint(5, 5, 0));
  EXPECT_EQ(left, 100);
  EXPECT_EQ(top, 150);
  const Rgb red = {255, 0, 0}, white = {255, 255, 255};
  EXPECT_EQ(pixel(picture, (left + right) / 2, (bottom + top) / 2), red);
  EXPECT_EQ(pixel(picture, left + 2, bottom + 2), red);
  EXPECT_EQ(pixel(picture, right - 2, top - 2), red);
  EXPECT_EQ(pixel(picture, left - 2, bottom + 2), white);
  EXPECT_EQ(pixel(picture, right + 2, top - 2), white);
  EXPECT_EQ(pixel(picture, left + 2, top + 2), white);
  EXPECT_EQ(picture.at(0, 0)[3], 255) << "a picture of a view is opaque";

  ASSERT_TRUE(mhost::grabView(&picture, &error)) << error;
  EXPECT_EQ(renderer.initializeCalls, 1) << "initialised once for the view";
  EXPECT_EQ(renderer.renderCalls, 2);

  ASSERT_TRUE(mhost::setViewRenderer(""));
  EXPECT_EQ(renderer.uninitializeCalls, 1);
  ASSERT_TRUE(mhost::grabView(&picture, &error)) << error;
  EXPECT_EQ(pixel(picture, 150, 100), kBackground) << "the host's own drawing is back";
  EXPECT_EQ(renderer.renderCalls, 2);
}

TEST_F(ViewportTest, FreeglutStrokeTextAndSpheresDraw) {
  requireGl();
  ScriptedRenderer renderer("TestGlut", [](MGLFunctionTable& gl, const MRenderingInfo&) {
    gl.glClearColor(0, 0, 0, 0);
    gl.glClear(MGL_COLOR_BUFFER_BIT | MGL_DEPTH_BUFFER_BIT);
    gl.glColor3f(1, 1, 1);
    gl.glPushMatrix();
    glutStrokeCharacter(GLUT_STROKE_ROMAN, 'W');  // moves the matrix on by the glyph's advance
    gl.glPopMatrix();
    gl.glColor3f(0, 1, 0);
    gl.glPushMatrix();
    gl.glTranslatef(-50, -50, 0);
    glutSolidSphere(20.0, 16, 16);
    gl.glPopMatrix();
  });
  ASSERT_TRUE(renderer.registerRenderer());
  mhost::setViewCamera(overheadCamera(300.0));  // one unit a pixel, the origin at (150, 150)
  mhost::ViewCamera camera = mhost::viewCamera();
  camera.farClipPlane = 100.0;
  camera.worldMatrix[3][2] = 50.0;
  mhost::setViewCamera(camera);
  ASSERT_TRUE(mhost::setViewSize(300, 300));
  ASSERT_TRUE(mhost::setViewRenderer("TestGlut"));
  mhost::Picture picture;
  std::string error;
  ASSERT_TRUE(mhost::grabView(&picture, &error)) << error;

  // The Roman 'W' is about 120 units tall above its base line and starts at the origin.
  const Rgb white = {255, 255, 255}, green = {0, 255, 0};
  int inGlyph = 0, elsewhere = 0;
  const int glyphWidth = static_cast<int>(std::ceil(glutStrokeWidth(GLUT_STROKE_ROMAN, 'W')));
  ASSERT_GT(glyphWidth, 50);
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 300; ++x) {
      if (pixel(picture, x, y) != white) continue;
      bool inside = x >= 148 && x <= 152 + glyphWidth && y >= 145 && y <= 280;
      (inside ? inGlyph : elsewhere)++;
    }
  }
  EXPECT_GT(inGlyph, 100);
  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(pixel(picture, 100, 100), green);
  EXPECT_EQ(pixel(picture, 100 + 17, 100), green);
  EXPECT_EQ(pixel(picture, 100 + 23, 100), (Rgb{0, 0, 0}));
}

TEST_F(ViewportTest, SnapshotSavesTheActiveViewAsPng) {
  requireGl();
  ScriptedRenderer renderer("TestSquare", drawRedSquare);
  ASSERT_TRUE(renderer.registerRenderer());
  mhost::setViewCamera(overheadCamera(30.0));
  ASSERT_TRUE(mhost::setViewRenderer("TestSquare"));
  std::string path = ::testing::TempDir() + "throng_viewport_snapshot.png";
  std::string error;
  ASSERT_TRUE(mhost::snapshotActiveView(path, 120, 80, &error)) << error;
  EXPECT_EQ(view().portWidth(), 640) << "the view keeps its size";

  mhost::Picture saved = takeSavedPicture(path);
  ASSERT_EQ(saved.width, 120u);
  ASSERT_EQ(saved.height, 80u);
  ASSERT_TRUE(mhost::setViewSize(120, 80));
  mhost::Picture grabbed;
  ASSERT_TRUE(mhost::grabView(&grabbed, &error)) << error;
  EXPECT_EQ(saved.rgba, grabbed.rgba);
  EXPECT_EQ(pixel(grabbed, 60, 40), (Rgb{255, 0, 0}));

  EXPECT_FALSE(mhost::snapshotActiveView(::testing::TempDir() + "no/such/folder/x.png", 10, 10, &error));
  EXPECT_FALSE(mhost::snapshotActiveView(path, 0, 10, &error));
  EXPECT_EQ(error, "not a picture size: 0x10");
}

TEST_F(ViewportTest, ABatchHostHasNoViewAndNoHardwareRenderer) {
  mhost::setNumberOf3dViews(0);
  EXPECT_EQ(M3dView::numberOf3dViews(), 0u);
  MStatus s;
  M3dView v = M3dView::active3dView(&s);
  EXPECT_FALSE(s);
  EXPECT_FALSE(v.beginGL());
  EXPECT_EQ(v.portWidth(&s), 0);
  EXPECT_FALSE(s);
  EXPECT_EQ(MHardwareRenderer::theRenderer(), nullptr);
  std::string error;
  EXPECT_FALSE(mhost::drawView(&error));
  EXPECT_EQ(error, "the host runs without 3-D views");
  EXPECT_FALSE(mhost::snapshotActiveView(::testing::TempDir() + "batch.png", 10, 10, &error));
  requireGl();
  ASSERT_NE(MHardwareRenderer::theRenderer(true), nullptr);
  EXPECT_NE(MHardwareRenderer::theRenderer(true)->glFunctionTable(), nullptr);
}

TEST_F(ViewportTest, RegistrationKeepsNamesUniqueAndForgetsDeletedRenderers) {
  ScriptedRenderer first("Shared", drawRedSquare);
  ScriptedRenderer second("Shared", drawRedSquare);
  EXPECT_TRUE(first.registerRenderer());
  EXPECT_FALSE(first.registerRenderer());
  EXPECT_FALSE(second.registerRenderer()) << "one renderer a name";
  EXPECT_FALSE(second.deregisterRenderer());
  EXPECT_EQ(mhost::setViewRenderer("Nobody"), MS::kNotFound);
  ASSERT_TRUE(mhost::setViewRenderer("Shared"));
  {
    auto doomed = std::make_unique<ScriptedRenderer>("Doomed", drawRedSquare);
    ASSERT_TRUE(doomed->registerRenderer());
    EXPECT_EQ(mhost::viewportRenderers().size(), 2u);
  }
  EXPECT_EQ(mhost::viewportRenderers().size(), 1u) << "a deleted renderer leaves the list";
  EXPECT_TRUE(first.deregisterRenderer());
  EXPECT_EQ(mhost::viewRenderer(), "") << "the view drops a renderer that left";
  EXPECT_TRUE(mhost::viewportRenderers().empty());
}

TEST_F(ViewportTest, ARendererThatFailsToInitializeLeavesTheHostDrawing) {
  requireGl();
  ScriptedRenderer renderer("Broken", drawRedSquare);
  renderer.failInitialize = true;
  ASSERT_TRUE(renderer.registerRenderer());
  ASSERT_TRUE(mhost::setViewRenderer("Broken"));
  ASSERT_TRUE(mhost::setViewSize(40, 30));
  mhost::Picture picture;
  ASSERT_TRUE(mhost::grabView(&picture));
  EXPECT_EQ(pixel(picture, 20, 15), kBackground);
  EXPECT_EQ(renderer.renderCalls, 0);
  EXPECT_EQ(mhost::viewRenderer(), "");
  EXPECT_EQ(mhost::outputWindowText(),
            "Viewport renderer Broken failed to initialize; the view keeps the host's drawing\n");
}

TEST_F(ViewportTest, RenderersAPlugInLeavesBehindGoWhenItIsUnloaded) {
  requireGl();
  mhost::PluginRecord* plugin = nullptr;
  ASSERT_TRUE(mhost::loadPlugin(hosttest::testPlugin("viewProbe2014"), &plugin));
  MViewportRenderer* leftover = mhost::findViewportRenderer("ViewProbeLeftover");
  ASSERT_NE(leftover, nullptr);
  EXPECT_EQ(leftover->UIName(), "Probe - ViewProbeLeftover");
  EXPECT_EQ(leftover->renderingOverride(), MViewportRenderer::kOverrideAllDrawing);
  ASSERT_NE(mhost::findViewportRenderer("ViewProbeKept"), nullptr);
  ASSERT_TRUE(mhost::setViewRenderer("ViewProbeLeftover"));
  ASSERT_TRUE(mhost::setViewSize(20, 20));
  mhost::Picture picture;
  ASSERT_TRUE(mhost::grabView(&picture));
  EXPECT_EQ(pixel(picture, 10, 10), (Rgb{0, 0, 255}));

  ASSERT_TRUE(mhost::unloadPlugin("viewProbe2014"));
  EXPECT_TRUE(mhost::viewportRenderers().empty());
  EXPECT_EQ(mhost::viewRenderer(), "");
  std::vector<std::string> warnings = mhost::loggedTexts(mhost::MessageKind::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "Plug-in viewProbe2014 left viewport renderer ViewProbeLeftover registered after it was unloaded; "
            "the host removed it");
  ASSERT_TRUE(mhost::grabView(&picture));
  EXPECT_EQ(pixel(picture, 10, 10), kBackground);
}

}  // namespace
