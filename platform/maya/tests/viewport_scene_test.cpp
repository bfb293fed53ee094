// The view in a scene: the startup cameras, camera nodes and MFnCamera, and locators drawing
// themselves where their DAG path and the view's camera put them.

#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MSelectionList.h>
#include <maya/MUiMessage.h>
#include <mayahost/Dag.h>

#include <GL/freeglut.h>

#include <cmath>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "ViewTestSupport.h"

namespace {

using namespace viewtest;

constexpr double kDegree = M_PI / 180.0;

MDagPath pathOf(const char* name) {
  MSelectionList list;
  MDagPath path;
  if (list.add(name)) list.getDagPath(0, path);
  return path;
}

void setPlug(const MObject& node, const char* attribute, double value) {
  ASSERT_TRUE(hosttest::plug(node, attribute).setValue(value)) << attribute;
}

// A locator that draws a solid cube from -1 to 1 in its own space, coloured by its status.
class BoxLocator : public MPxLocatorNode {
 public:
  static void* creator() { return new BoxLocator; }
  static MStatus initialize() { return MS::kSuccess; }

  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override {
    calls.push_back({path.fullPathName().asChar(), style, status});
    view.beginGL();
    if (status == M3dView::kLead) {
      glColor3f(1, 1, 0);
    } else if (status == M3dView::kActive) {
      glColor3f(1, 1, 1);
    } else {
      glColor3f(0, 0, 1);
    }
    glPushMatrix();
    glutSolidCube(2.0);
    glPopMatrix();
    view.endGL();
  }

  struct Call {
    std::string path;
    M3dView::DisplayStyle style;
    M3dView::DisplayStatus status;
  };
  static std::vector<Call> calls;
};
std::vector<BoxLocator::Call> BoxLocator::calls;

const Rgb kBlue = {0, 0, 255}, kYellow = {255, 255, 0}, kWhite = {255, 255, 255};

class ViewSceneTest : public ViewportTest {
 protected:
  void SetUp() override {
    ViewportTest::SetUp();
    hosttest::freshScene();
    plugin_ = mhost::makeInProcessPlugin("viewSceneTests");
    MFnPlugin fn(plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerNode("TestBoxLocator", MTypeId(0x00073001), BoxLocator::creator, BoxLocator::initialize,
                                MPxNode::kLocatorNode));
    BoxLocator::calls.clear();
  }
  void TearDown() override {
    mhost::Scene::current().newScene();
    mhost::retireInProcessPlugin(plugin_);
    MGlobal::clearSelectionList();
    ViewportTest::TearDown();
  }

  // A box locator under a transform at (x, 0, z) scaled by `scale`; returns the transform.
  static MObject makeBox(const char* shapeName, double x, double z, double scale) {
    MFnDagNode fn;
    MStatus s;
    MObject transform = fn.create("TestBoxLocator", shapeName, MObject::kNullObj, &s);
    EXPECT_TRUE(s);
    setPlug(transform, "translateX", x);
    setPlug(transform, "translateZ", z);
    for (const char* axis : {"scaleX", "scaleY", "scaleZ"}) setPlug(transform, axis, scale);
    return transform;
  }

  // The top camera, 10 pixels a centimetre over a 300 x 300 view: world (x, z) lands at pixel
  // (150 + 10 x, 150 - 10 z).
  static void lookFromTop() {
    setPlug(pathOf("topShape").node(), "filmFit", 1);
    ASSERT_TRUE(view().setCamera(pathOf("top")));
    ASSERT_TRUE(mhost::setViewSize(300, 300));
  }

  static mhost::Picture grab() {
    mhost::Picture picture;
    std::string error;
    EXPECT_TRUE(mhost::grabView(&picture, &error)) << error;
    return picture;
  }

  MObject plugin_;
};

// ---- cameras ----

TEST_F(ViewSceneTest, ANewSceneHasTheStartupCameras) {
  struct Startup {
    const char* name;
    bool ortho;
    bool renderable;
  } cameras[] = {{"persp", false, true}, {"top", true, false}, {"front", true, false}, {"side", true, false}};
  for (const Startup& c : cameras) {
    MDagPath path = pathOf((std::string(c.name) + "Shape").c_str());
    ASSERT_TRUE(path.isValid()) << c.name;
    EXPECT_EQ(path.fullPathName(), MString("|") + c.name + "|" + c.name + "Shape");
    MStatus s;
    MFnCamera camera(path, &s);
    ASSERT_TRUE(s) << c.name;
    EXPECT_EQ(camera.isOrtho(), c.ortho) << c.name;
    EXPECT_EQ(hosttest::plug(path.node(), "renderable").asBool(), c.renderable) << c.name;
    EXPECT_TRUE(MFnDependencyNode(path.node()).isDefaultNode()) << c.name;
  }
  MDagPath viewCamera;
  ASSERT_TRUE(view().getCamera(viewCamera));
  EXPECT_EQ(viewCamera.fullPathName(), "|persp|perspShape");
  EXPECT_TRUE(viewCamera.inclusiveMatrix().isEquivalent(mhost::defaultPerspectiveCamera().worldMatrix, 1e-9));
  // Each ortho camera looks at the origin along an axis.
  for (const char* name : {"top", "front", "side"}) {
    ASSERT_TRUE(view().setCamera(pathOf(name)));
    auto [x, y] = pixelOf(MPoint(0, 0, 0));
    EXPECT_NEAR(x, 320, 1) << name;
    EXPECT_NEAR(y, 240, 1) << name;
  }
}

TEST_F(ViewSceneTest, CameraFunctionSetReadsTheFilmBack) {
  MFnCamera camera(pathOf("perspShape"));
  EXPECT_DOUBLE_EQ(camera.focalLength(), 35.0);
  EXPECT_DOUBLE_EQ(camera.horizontalFilmAperture(), 1.417);
  EXPECT_DOUBLE_EQ(camera.verticalFilmAperture(), 0.945);
  EXPECT_NEAR(camera.aspectRatio(), 1.417 / 0.945, 1e-12);
  EXPECT_EQ(camera.filmFit(), MFnCamera::kFillFilmFit);
  EXPECT_NEAR(camera.horizontalFieldOfView(), 2 * std::atan(0.5 * 1.417 * 25.4 / 35), 1e-12);
  EXPECT_NEAR(camera.horizontalFieldOfView() / kDegree, 54.43, 0.01);
  EXPECT_NEAR(camera.verticalFieldOfView(), 2 * std::atan(0.5 * 0.945 * 25.4 / 35), 1e-12);
  EXPECT_NEAR(camera.shutterAngle(), 144 * kDegree, 1e-12);
  EXPECT_DOUBLE_EQ(camera.nearClippingPlane(), 0.1);
  EXPECT_DOUBLE_EQ(camera.farClippingPlane(), 10000.0);
  EXPECT_TRUE(camera.isClippingPlanes());
  EXPECT_FALSE(camera.isMotionBlur());

  double h, v, ho, vo;
  ASSERT_TRUE(camera.getFilmFrustum(10.0, h, v, ho, vo));
  EXPECT_NEAR(h, 10.0 * 1.417 * 25.4 / 35, 1e-9);
  EXPECT_NEAR(v, 10.0 * 0.945 * 25.4 / 35, 1e-9);
  setPlug(camera.object(), "cameraScale", 2.0);
  setPlug(camera.object(), "horizontalFilmOffset", 0.1);
  ASSERT_TRUE(camera.getFilmFrustum(10.0, h, v, ho, vo));
  EXPECT_NEAR(h, 20.0 * 1.417 * 25.4 / 35, 1e-9);
  EXPECT_NEAR(ho, 20.0 * 0.1 * 25.4 / 35, 1e-9);

  MFnCamera top(pathOf("topShape"));
  ASSERT_TRUE(top.getFilmFrustum(123.0, h, v, ho, vo));
  EXPECT_DOUBLE_EQ(h, 30.0);
  EXPECT_NEAR(v, 30.0 * 0.945 / 1.417, 1e-12);

  MStatus s;
  MFnCamera notACamera(hosttest::create("transform"), &s);
  EXPECT_EQ(s, MS::kInvalidParameter);
  EXPECT_EQ(notACamera.focalLength(&s), 0.0);
  EXPECT_FALSE(s);
}

TEST_F(ViewSceneTest, ANamedCameraShapeDrivesTheViewThroughItsTransform) {
  // What an editor view does: make a "camera" named for its shape, set it up through plugs on
  // the transform the creation answers with, and look through it.
  MFnDagNode fn;
  MObject transform = fn.create("camera", "Cam_Transition_MapShape");
  EXPECT_EQ(MFnDependencyNode(transform).name(), "transform1");
  MObject shape = MFnDagNode(transform).child(0);
  EXPECT_EQ(MFnDependencyNode(shape).name(), "Cam_Transition_MapShape");
  setPlug(transform, "tz", 10.0);
  setPlug(shape, "orthographic", 1.0);
  setPlug(shape, "filmFit", 1.0);
  MDagPath path;
  ASSERT_TRUE(MDagPath::getAPathTo(transform, path));
  ASSERT_TRUE(view().setCamera(path));
  ASSERT_TRUE(mhost::setViewSize(300, 300));  // 30 cm across: 10 pixels a centimetre

  MDagPath chosen;
  ASSERT_TRUE(view().getCamera(chosen));
  EXPECT_EQ(chosen.partialPathName(), "Cam_Transition_MapShape");
  MPoint point;
  MVector direction;
  ASSERT_TRUE(view().viewToWorld(190, 120, point, direction));
  EXPECT_NEAR(point.x, 4.0, 1e-9);
  EXPECT_NEAR(point.y, -3.0, 1e-9);
  EXPECT_TRUE(direction.isEquivalent(MVector(0, 0, -1), 1e-12));

  // The camera's values are read at each use.
  setPlug(shape, "orthographicWidth", 60.0);
  ASSERT_TRUE(view().viewToWorld(190, 120, point, direction));
  EXPECT_NEAR(point.x, 8.0, 1e-9);

  // A deleted camera leaves the view looking through the scene's perspective camera.
  MDagModifier remove;
  remove.deleteNode(transform);
  ASSERT_TRUE(remove.doIt());
  ASSERT_TRUE(view().getCamera(chosen));
  EXPECT_EQ(chosen.partialPathName(), "perspShape");
  EXPECT_EQ(view().setCamera(pathOf("persp")), MS::kSuccess);
  EXPECT_EQ(view().setCamera(MDagPath()), MS::kInvalidParameter);
}

TEST_F(ViewSceneTest, ARendererIsToldTheViewsCamera) {
  requireGl();
  MDagPath seen;
  ScriptedRenderer renderer("CameraProbe", [&](MGLFunctionTable&, const MRenderingInfo& info) {
    seen = info.cameraPath();
  });
  ASSERT_TRUE(renderer.registerRenderer());
  ASSERT_TRUE(mhost::setViewRenderer("CameraProbe"));
  ASSERT_TRUE(view().setCamera(pathOf("side")));
  grab();
  EXPECT_EQ(seen.fullPathName(), "|side|sideShape");
}

// ---- locators ----

TEST_F(ViewSceneTest, ALocatorDrawsWhereItsPathAndTheCameraPutIt) {
  requireGl();
  makeBox("boxShape", 3.0, 0.0, 2.0);  // the cube spans x 1..5, z -2..2
  lookFromTop();
  auto [cx, cy] = pixelOf(MPoint(3.05, 0, -0.05));  // inside the pixel, clear of its edges
  EXPECT_EQ(cx, 180);
  EXPECT_EQ(cy, 150);
  mhost::Picture picture = grab();
  EXPECT_EQ(pixel(picture, 180, 150), kBlue);
  EXPECT_EQ(pixel(picture, 162, 132), kBlue);
  EXPECT_EQ(pixel(picture, 197, 167), kBlue);
  EXPECT_EQ(pixel(picture, 157, 150), kBackground);
  EXPECT_EQ(pixel(picture, 203, 150), kBackground);
  EXPECT_EQ(pixel(picture, 180, 173), kBackground);
  EXPECT_EQ(pixel(picture, 150, 150), kBackground);
  ASSERT_EQ(BoxLocator::calls.size(), 1u);
  EXPECT_EQ(BoxLocator::calls[0].path, "|transform1|boxShape");
  EXPECT_EQ(BoxLocator::calls[0].style, M3dView::kWireFrame);
  EXPECT_EQ(BoxLocator::calls[0].status, M3dView::kDormant);

  // Through the perspective camera the box sits where the projection puts its centre.
  ASSERT_TRUE(view().setCamera(pathOf("persp")));
  ASSERT_TRUE(view().setDisplayStyle(M3dView::kGouraudShaded));
  auto [px, py] = pixelOf(MPoint(3, 0, 0));
  picture = grab();
  EXPECT_EQ(pixel(picture, px, py), kBlue);
  EXPECT_EQ(BoxLocator::calls.back().style, M3dView::kGouraudShaded);
}

TEST_F(ViewSceneTest, TheSelectionGivesTheDisplayStatus) {
  requireGl();
  MObject first = makeBox("firstShape", -5.0, 0.0, 1.0);
  MObject second = makeBox("secondShape", 5.0, 0.0, 1.0);
  lookFromTop();
  struct Case {
    std::vector<MObject> selected;
    Rgb firstColour, secondColour;
  } cases[] = {
      {{}, kBlue, kBlue},
      {{first}, kYellow, kBlue},
      {{first, second}, kWhite, kYellow},
      {{second, MFnDagNode(first).child(0)}, kYellow, kWhite},  // a shape selected itself
  };
  for (const Case& c : cases) {
    MSelectionList list;
    for (const MObject& o : c.selected) list.add(o);
    ASSERT_TRUE(MGlobal::setActiveSelectionList(list));
    mhost::Picture picture = grab();
    EXPECT_EQ(pixel(picture, 100, 150), c.firstColour) << c.selected.size();
    EXPECT_EQ(pixel(picture, 200, 150), c.secondColour) << c.selected.size();
  }
}

TEST_F(ViewSceneTest, HiddenAndIntermediateLocatorsDoNotDraw) {
  requireGl();
  MObject shown = makeBox("shownShape", -5.0, 0.0, 1.0);
  MObject hiddenParent = makeBox("hiddenShape", 5.0, 0.0, 1.0);
  MObject intermediate = makeBox("intermediateShape", 0.0, 5.0, 1.0);
  MObject overridden = makeBox("overriddenShape", 0.0, -5.0, 1.0);
  setPlug(hiddenParent, "visibility", 0.0);
  setPlug(MFnDagNode(intermediate).child(0), "intermediateObject", 1.0);
  setPlug(MFnDagNode(overridden).child(0), "overrideEnabled", 1.0);
  setPlug(MFnDagNode(overridden).child(0), "overrideVisibility", 0.0);
  lookFromTop();
  mhost::Picture picture = grab();
  EXPECT_EQ(pixel(picture, 100, 150), kBlue);
  EXPECT_EQ(pixel(picture, 200, 150), kBackground);
  EXPECT_EQ(pixel(picture, 150, 100), kBackground);
  EXPECT_EQ(pixel(picture, 150, 200), kBackground);
  ASSERT_EQ(BoxLocator::calls.size(), 1u);
  EXPECT_EQ(BoxLocator::calls[0].path, "|" + std::string(MFnDependencyNode(shown).name().asChar()) + "|shownShape");
}

// ---- view messages ----

// What the view callbacks saw: the panel, the client data, how many locators had drawn, and the
// matrices that were loaded.
struct ViewMessageSeen {
  std::string what;
  std::string panel;
  void* clientData;
  size_t locatorsDrawn;
  GLdouble modelView[16];
  GLdouble projection[16];
};
std::vector<ViewMessageSeen> viewMessagesSeen;

void recordViewMessage(const char* what, const MString& panel, void* clientData) {
  ViewMessageSeen seen{what, panel.asChar(), clientData, BoxLocator::calls.size(), {}, {}};
  glGetDoublev(GL_MODELVIEW_MATRIX, seen.modelView);
  glGetDoublev(GL_PROJECTION_MATRIX, seen.projection);
  viewMessagesSeen.push_back(seen);
}
void preRenderSeen(const MString& panel, void* clientData) { recordViewMessage("pre", panel, clientData); }
// Records, then leaves a yellow square round the origin, 2 cm a side, in world space, and a
// matrix that the host must not keep.
void postRenderDraws(const MString& panel, void* clientData) {
  recordViewMessage("post", panel, clientData);
  glDisable(GL_DEPTH_TEST);
  glColor3f(1, 1, 0);
  glBegin(GL_QUADS);
  glVertex3f(-1, 0, -1);
  glVertex3f(-1, 0, 1);
  glVertex3f(1, 0, 1);
  glVertex3f(1, 0, -1);
  glEnd();
  glLoadIdentity();
}

TEST_F(ViewSceneTest, ViewCallbacksAreRefusedWithoutTheirViewOrFunction) {
  struct Case {
    const char* panel;
    MMessage::MStringFunction function;
    int views;
    MStatus::MStatusCode expected;
  } cases[] = {
      {"modelPanel4", nullptr, 1, MStatus::kInvalidParameter},
      {"modelPanel1", preRenderSeen, 1, MStatus::kFailure},
      {"", preRenderSeen, 1, MStatus::kFailure},
      {"modelPanel4", preRenderSeen, 0, MStatus::kFailure},
  };
  for (const Case& c : cases) {
    mhost::setNumberOf3dViews(c.views);
    for (const auto add : {&MUiMessage::add3dViewPreRenderMsgCallback, &MUiMessage::add3dViewPostRenderMsgCallback}) {
      MStatus status;
      EXPECT_EQ(add(c.panel, c.function, nullptr, &status), 0u) << c.panel;
      EXPECT_TRUE(status == c.expected) << c.panel << " with " << c.views << " views";
    }
  }
  EXPECT_TRUE(mhost::CallbackRegistry::instance().all().empty());
}

// Each refresh runs the pre-render callbacks before any locator draws and the post-render ones
// once after all of them, with the view's matrices loaded; what the post-render callback draws
// shows in the picture over the locators, and what it changes stays in the refresh.
TEST_F(ViewSceneTest, TheViewCallbacksFrameEachRefresh) {
  requireGl();
  makeBox("leftShape", -3.0, 0.0, 1.0);
  makeBox("rightShape", 3.0, 0.0, 1.0);
  makeBox("middleShape", 0.0, 0.0, 1.0);  // under the square
  lookFromTop();
  viewMessagesSeen.clear();
  int data = 0;
  MStatus status;
  const MCallbackId pre = MUiMessage::add3dViewPreRenderMsgCallback("modelPanel4", preRenderSeen, &data, &status);
  ASSERT_TRUE(status);
  const MCallbackId post = MUiMessage::add3dViewPostRenderMsgCallback("modelPanel4", postRenderDraws, &data, &status);
  ASSERT_TRUE(status);

  const mhost::Picture picture = grab();
  ASSERT_EQ(viewMessagesSeen.size(), 2u);
  EXPECT_EQ(viewMessagesSeen[0].what, "pre");
  EXPECT_EQ(viewMessagesSeen[0].locatorsDrawn, 0u);
  EXPECT_EQ(viewMessagesSeen[1].what, "post");
  EXPECT_EQ(viewMessagesSeen[1].locatorsDrawn, 3u);
  const mhost::ViewCamera camera = mhost::viewCamera();
  const MMatrix worldToCamera = camera.worldMatrix.inverse();
  const MMatrix projection = mhost::cameraProjection(camera, 300, 300);
  // OpenGL keeps its matrices in single precision.
  for (const ViewMessageSeen& seen : viewMessagesSeen) {
    EXPECT_EQ(seen.panel, "modelPanel4");
    EXPECT_EQ(seen.clientData, &data);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(seen.modelView[i], static_cast<float>(worldToCamera.matrix[i / 4][i % 4])) << seen.what << " " << i;
      EXPECT_EQ(seen.projection[i], static_cast<float>(projection.matrix[i / 4][i % 4])) << seen.what << " " << i;
    }
  }
  EXPECT_EQ(pixel(picture, 150, 150), kYellow) << "the square over the middle box";
  EXPECT_EQ(pixel(picture, 120, 150), kBlue) << "the left box";
  EXPECT_EQ(pixel(picture, 180, 150), kBlue) << "the right box";
  EXPECT_EQ(pixel(picture, 150, 100), kBackground);

  // The next refresh starts from the host's own state, and M3dView::refresh sends the messages too.
  viewMessagesSeen.clear();
  ASSERT_TRUE(view().refresh());
  ASSERT_EQ(viewMessagesSeen.size(), 2u);
  EXPECT_EQ(viewMessagesSeen[0].modelView[14], static_cast<float>(worldToCamera.matrix[3][2]));

  // Removed, they run no more.
  ASSERT_TRUE(MMessage::removeCallback(pre));
  ASSERT_TRUE(MMessage::removeCallback(post));
  viewMessagesSeen.clear();
  EXPECT_EQ(pixel(grab(), 150, 150), kBlue);
  EXPECT_TRUE(viewMessagesSeen.empty());
}

}  // namespace
