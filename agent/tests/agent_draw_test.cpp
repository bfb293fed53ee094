// The agent in the host's 3-D view: snapshots of a fixture agent (PNG pictures of the view, read
// back) checked for pixels where its bones, bound box, bodies, rings, lines and labels must be
// and for the background elsewhere; the palettes; the dummy and bound-box locators.

#include "agent/AgentDraw.h"
#include "agent/AgentNode.h"
#include "agent/CompanionNodes.h"
#include "core/GlDraw.h"
#include "core/Mailboxes.h"
#include "motion/ActionNode.h"
#include "plugin/PluginEntry.h"

#include <maya/M3dView.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MImage.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>
#include <maya/MUiMessage.h>
#include <mayahost/GlContext.h>
#include <mayahost/Host.h>
#include <mayahost/Image.h>
#include <mayahost/Scene.h>
#include <mayahost/Viewport.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using throng::AgentSkeleton;
using throng::BoneNode;
using throng::GlActor;
using throng::HrdAgent;

using Rgb = std::array<int, 3>;

int byteOf(float f) {
  return static_cast<int>(std::lround(f * 255.0f));
}
Rgb rgbOf(float r, float g, float b) {
  return {byteOf(r), byteOf(g), byteOf(b)};
}

const Rgb kBackground = rgbOf(mhost::kViewBackground[0], mhost::kViewBackground[1], mhost::kViewBackground[2]);
const Rgb kWhite = {255, 255, 255};
const Rgb kPaletteZero = rgbOf(1.0f, 0.7f, 0.7f);     // agent colour 0
const Rgb kRingFrequencyZero = rgbOf(0.2f, 1.0f, 0.2f);
const Rgb kLabelGreen = {0, 255, 0};
const Rgb kLabelRed = {255, 0, 0};
const Rgb kLabelBlue = {0, 0, 255};
const Rgb kMagenta = {255, 0, 255};
const Rgb kYellow = {255, 255, 0};

bool close(const Rgb& a, const Rgb& b, int tolerance = 3) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

// The picture the view shows, taken as the host program takes it: a PNG snapshot, read back.
struct Snapshot {
  mhost::Picture picture;

  Rgb pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= static_cast<int>(picture.width) || y >= static_cast<int>(picture.height))
      return {-1, -1, -1};
    const unsigned char* c = picture.at(static_cast<unsigned>(x), static_cast<unsigned>(y));
    return {c[0], c[1], c[2]};
  }
  static bool project(const MPoint& world, int* x, int* y) {
    short px = 0, py = 0;
    M3dView view = M3dView::active3dView();
    const bool inside = view.worldToView(world, px, py);
    *x = px;
    *y = py;
    return inside;
  }
  // Whether a pixel within `reach` pixels of the world point matches `colour` (any colour but the
  // background when `colour` is empty).
  bool near(const MPoint& world, const Rgb* colour = nullptr, int reach = 2) const {
    int x, y;
    if (!project(world, &x, &y)) return false;
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        const Rgb p = pixel(x + dx, y + dy);
        if (p[0] < 0) continue;
        if (colour ? close(p, *colour) : !close(p, kBackground, 1)) return true;
      }
    return false;
  }
  bool drawn(const MPoint& world, int reach = 2) const { return near(world, nullptr, reach); }
  bool shows(const MPoint& world, const Rgb& colour, int reach = 2) const { return near(world, &colour, reach); }
  Rgb at(const MPoint& world) const {
    int x, y;
    project(world, &x, &y);
    return pixel(x, y);
  }
  // Pixels of `colour` inside the world-space rectangle spanned by two corners.
  int count(const MPoint& a, const MPoint& b, const Rgb& colour) const {
    int x0, y0, x1, y1;
    project(a, &x0, &y0);
    project(b, &x1, &y1);
    int found = 0;
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) found += close(pixel(x, y), colour);
    return found;
  }
};

// Bodies of the fixture are the drawing's own records.
bool readTestBody(const void* body, GlActor* out) {
  *out = *static_cast<const GlActor*>(body);
  return true;
}

GlActor boxBody(float x, float y, float halfX, float halfY) {
  GlActor actor;
  actor.globalPose = physx::PxTransform(physx::PxVec3(x, y, 0.0f));
  throng::GlActorShape shape;
  shape.halfExtents = physx::PxVec3(halfX, halfY, 1.0f);
  actor.shapes.push_back(shape);
  return actor;
}

class AgentDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plugin_ = new MObject(mhost::makeInProcessPlugin("agentDrawTests"));
    MFnPlugin fn(*plugin_, "tests", "1", "Any");
    ASSERT_TRUE(fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, HrdAgent::creator, HrdAgent::initialize,
                                MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerNode(throng::HrdAgentDummy::kTypeName, throng::HrdAgentDummy::kTypeId,
                                throng::HrdAgentDummy::creator, throng::HrdAgentDummy::initialize,
                                MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerNode(throng::HrdBoundBox::kTypeName, throng::HrdBoundBox::kTypeId,
                                throng::HrdBoundBox::creator, throng::emptyInitialize, MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerTransform(throng::HrdAction::typeName, throng::HrdAction::id, throng::HrdAction::creator,
                                     throng::HrdAction::initialize, throng::HrdNodeMatrix::creator,
                                     throng::HrdNodeMatrix::id));
  }
  static void TearDownTestSuite() {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(*plugin_);
    delete plugin_;
  }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mhost::makeGlContextCurrent(&error)) << error;
    mhost::Scene::current().newScene();
    mhost::setNumberOf3dViews(1);
    mhost::resetView();
    restoreSwitches();
    throng::setGlActorReader(readTestBody);
    lookFrom("front", 10.0);
    makeAgent();
  }
  void TearDown() override {
    throng::detachCrowdDrawFromViews();
    MGlobal::clearSelectionList();
    mhost::Scene::current().newScene();
    mhost::resetView();
    throng::setGlActorReader(nullptr);
    restoreSwitches();
  }
  static void restoreSwitches() {
    const unsigned char initial[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) throng::drawSwitches[i] = initial[i];
  }

  static MObject named(const char* name) {
    MSelectionList list;
    MObject node;
    if (list.add(name)) list.getDependNode(0, node);
    return node;
  }
  static MPlug plug(const MObject& node, const char* attribute) {
    return MFnDependencyNode(node).findPlug(attribute, false);
  }
  static void set(const MObject& node, const char* attribute, double value) {
    ASSERT_TRUE(plug(node, attribute).setValue(value)) << attribute;
  }

  // An orthographic startup camera 60 cm across a 640 x 480 view; the front one raised so that
  // the view's centre is at height `centreHeight`.
  static void lookFrom(const char* camera, double centreHeight) {
    const std::string shape = std::string(camera) + "Shape";
    set(named(shape.c_str()), "filmFit", 1);
    set(named(shape.c_str()), "orthographicWidth", 60.0);
    if (std::string(camera) == "front") set(named(camera), "translateY", centreHeight);
    MSelectionList list;
    MDagPath path;
    ASSERT_TRUE(list.add(camera) && list.getDagPath(0, path));
    M3dView view = M3dView::active3dView();
    ASSERT_TRUE(view.setCamera(path));
  }

  static BoneNode* addBone(AgentSkeleton* skeleton, BoneNode* parent, const char* name, float x, float y,
                           float shapeX, float shapeY) {
    auto bone = std::make_unique<BoneNode>();
    bone->name = name;
    bone->translate[0] = bone->restTranslate[0] = x;
    bone->translate[1] = bone->restTranslate[1] = y;
    bone->shapeScale[0] = shapeX;
    bone->shapeScale[1] = shapeY;
    bone->shapeScale[2] = 2.0f;
    BoneNode* raw = bone.get();
    if (parent == nullptr) {
      skeleton->root = std::move(bone);
      return raw;
    }
    BoneNode** slot = &parent->firstChild;
    while (*slot != nullptr) slot = &(*slot)->nextSibling;
    *slot = raw;
    raw->parent = parent;
    skeleton->bones.push_back(std::move(bone));
    return raw;
  }

  // The fixture agent at the origin, its boxes (edge 2 unless said) centred on its bones:
  //   hips (root)      at (0, 10), 4 wide         drawn
  //   tail             at (6, 10), a leaf of the root: never drawn, though it asks
  //   spine            at (0, 14), has children   drawn
  //   hand             at (4, 14), a leaf asking for its end bone   drawn
  //   head             at (0, 18), a leaf         not drawn
  // Its type's bound box runs from (-5, 0, -3) to (5, 20, 3).
  void makeAgent() {
    transform_ = MFnDagNode().create(HrdAgent::kTypeName, "agentShape1");
    ASSERT_FALSE(transform_.isNull());
    shape_ = MFnDagNode(transform_).child(0);
    agent_ = static_cast<HrdAgent*>(MFnDependencyNode(shape_).userNode());
    ASSERT_NE(agent_, nullptr);
    AgentSkeleton& skeleton = agent_->skeleton();
    BoneNode* hips = addBone(&skeleton, nullptr, "hips", 0, 10, 4, 2);
    addBone(&skeleton, hips, "tail", 6, 0, 2, 2)->endBoneDraw = 1;
    BoneNode* spine = addBone(&skeleton, hips, "spine", 0, 4, 2, 2);
    addBone(&skeleton, spine, "hand", 4, 0, 2, 2)->endBoneDraw = 1;
    addBone(&skeleton, spine, "head", 0, 4, 2, 2);
    const float first[3] = {-5, 0, -3}, second[3] = {5, 20, 3};
    agent_->setTypeBounds(first, second);
    agent_->physicsTables().boneBodies.assign(skeleton.bones.size(), nullptr);
    agent_->physicsTables().sharedBodyFlags.assign(skeleton.bones.size(), 0);
    agent_->vitals().hitPoints = 20.0f;
    agent_->vitals().magicPoints = 7.5f;
    set(shape_, "soundRange", 8.0);
  }

  void select(bool on) {
    if (on) {
      ASSERT_TRUE(MGlobal::selectByName("agentShape1", MGlobal::kReplaceList));
    } else {
      MGlobal::clearSelectionList();
    }
  }
  static void setStyle(M3dView::DisplayStyle style) {
    M3dView view = M3dView::active3dView();
    ASSERT_TRUE(view.setDisplayStyle(style));
  }
  static Snapshot snapshot() {
    // One file per process: ctest runs the cases side by side.
    const std::string path = ::testing::TempDir() + "agent_draw_" + std::to_string(getpid()) + ".png";
    Snapshot shot;
    std::string error;
    EXPECT_TRUE(mhost::snapshotActiveView(path, 640, 480, &error)) << error;
    MImage image;
    const bool read = static_cast<bool>(image.readFromFile(path.c_str()));
    std::remove(path.c_str());
    EXPECT_TRUE(read);
    if (!read) return shot;
    image.getSize(shot.picture.width, shot.picture.height);
    shot.picture.rgba.assign(image.pixels(), image.pixels() + size_t(shot.picture.width) * shot.picture.height * 4);
    return shot;
  }
  void pull(const char* message) {
    plug(shape_, message).asBool();
  }

  // Where the drawn boxes' edges are, and the boxes that must not be there.
  static void expectSkeleton(const Snapshot& shot, const Rgb& edge, const char* what) {
    EXPECT_TRUE(shot.shows(MPoint(-2, 10, 0), edge)) << what << ": hips, left edge";
    EXPECT_TRUE(shot.shows(MPoint(0, 11, 0), edge)) << what << ": hips, top edge";
    EXPECT_TRUE(shot.shows(MPoint(1, 14, 0), edge)) << what << ": spine";
    EXPECT_TRUE(shot.shows(MPoint(5, 14, 0), edge)) << what << ": hand";
    EXPECT_FALSE(shot.drawn(MPoint(7, 10, 0))) << what << ": tail, a leaf of the root";
    EXPECT_FALSE(shot.drawn(MPoint(0, 19, 0))) << what << ": head, a leaf without its end bone";
  }
  static void expectNoSkeleton(const Snapshot& shot, const char* what) {
    for (const MPoint& p : {MPoint(-2, 10, 0), MPoint(1, 14, 0), MPoint(4, 15, 0)})
      EXPECT_FALSE(shot.drawn(p, 1)) << what << " at " << p.x << ", " << p.y;
  }
  // The sound ring of radius 8 lies flat at the agent's feet: seen from the front, a line.
  static bool showsSoundRing(const Snapshot& shot) { return shot.shows(MPoint(6, 0, 0), kRingFrequencyZero, 1); }
  // "HP: 20.000" in red above the bound box, "MP: 7.500" in blue at its top, the ids in green
  // below the agent's feet.
  static int hitPointPixels(const Snapshot& shot) { return shot.count(MPoint(0, 22, 0), MPoint(9, 23.4, 0), kLabelRed); }
  static int magicPointPixels(const Snapshot& shot) { return shot.count(MPoint(0, 20, 0), MPoint(9, 21.4, 0), kLabelBlue); }
  static int idPixels(const Snapshot& shot) { return shot.count(MPoint(0, -0.8, 0), MPoint(9, -0.1, 0), kLabelGreen); }
  // The vision pyramid's edges leave the agent's origin along (tan 50°, ±tan 25°) seen from the
  // front (visionX 100 and visionY 50 by default).
  static bool showsVisionPyramid(const Snapshot& shot) {
    const double a = std::tan(50 * 0.01745), b = std::tan(25 * 0.01745);
    return shot.shows(MPoint(8 * a, 8 * b, 0), kLabelGreen, 1) && shot.shows(MPoint(-8 * a, -8 * b, 0), kLabelGreen, 1);
  }

  static MObject* plugin_;
  MObject transform_, shape_;
  HrdAgent* agent_ = nullptr;
};
MObject* AgentDraw::plugin_ = nullptr;

// ---- palettes ----

TEST(AgentPalettes, AgentColoursByIndex) {
  struct Row {
    int index;
    float r, g, b;
  } rows[] = {{0, 1.0f, 0.7f, 0.7f},      {1, 1.0f, 0.74f, 0.15f},  {2, 0.87f, 0.93f, 0.36f},
              {3, 0.6f, 0.88f, 0.4f},      {4, 0.356f, 0.923f, 0.411f}, {5, 0.16f, 0.92f, 0.6f},
              {6, 0.33f, 0.9f, 0.88f},     {7, 0.72f, 0.88f, 1.0f},  {8, 0.85f, 0.78f, 1.0f},
              {9, 0.99f, 0.85f, 0.9f},     {10, 1.0f, 0.53f, 0.96f}, {11, 1.0f, 0.84f, 0.935f},
              {12, 0.93f, 0.93f, 0.93f},   {13, 0.4f, 0.4f, 0.4f},   {14, 0.0f, 0.0f, 0.0f},
              {-1, 0.8f, 0.8f, 0.8f},      {15, 0.41f, 0.67f, 1.0f}, {-2, 0.41f, 0.67f, 1.0f},
              {999, 0.41f, 0.67f, 1.0f}};
  for (const Row& row : rows) {
    float rgb[3] = {-1, -1, -1};
    throng::agentPaletteColour(row.index, rgb);
    EXPECT_EQ(rgb[0], row.r) << row.index;
    EXPECT_EQ(rgb[1], row.g) << row.index;
    EXPECT_EQ(rgb[2], row.b) << row.index;
  }
}

TEST(AgentPalettes, SoundRingColoursByFrequency) {
  struct Row {
    int frequency;
    float r, g, b;
  } rows[] = {{0, 0.2f, 1.0f, 0.2f},   {2, 0.2f, 0.2f, 1.0f},    {3, 1.0f, 1.0f, 0.2f},  {4, 1.0f, 0.2f, 1.0f},
              {5, 0.2f, 1.0f, 1.0f},   {6, 0.2f, 0.5f, 1.0f},    {7, 0.5f, 0.2f, 1.0f},  {8, 1.0f, 0.5f, 0.2f},
              {10, 0.2f, 1.0f, 0.5f},  {11, 0.5f, 1.0f, 0.2f},   {12, 0.8f, 0.85f, 0.85f}, {13, 0.1f, 0.1f, 0.2f},
              {14, 0.5f, 0.5f, 0.5f},  {1, 1.0f, 0.2f, 0.2f},    {9, 1.0f, 0.2f, 0.2f},  {15, 1.0f, 0.2f, 0.2f},
              {-1, 1.0f, 0.2f, 0.2f}};
  for (const Row& row : rows) {
    float rgb[3] = {-1, -1, -1};
    throng::soundRingPaletteColour(row.frequency, rgb);
    EXPECT_EQ(rgb[0], row.r) << row.frequency;
    EXPECT_EQ(rgb[1], row.g) << row.frequency;
    EXPECT_EQ(rgb[2], row.b) << row.frequency;
  }
}

// ---- display styles ----

class AgentDrawStyle : public AgentDraw, public ::testing::WithParamInterface<M3dView::DisplayStyle> {};

// An unselected agent with the switches as they start shows its skeleton and nothing else: wire
// boxes in its palette colour, or in shaded views lit solid boxes.
TEST_P(AgentDrawStyle, AnUnselectedAgentShowsOnlyItsSkeleton) {
  const M3dView::DisplayStyle style = GetParam();
  const bool shaded = style == M3dView::kFlatShaded || style == M3dView::kGouraudShaded;
  setStyle(style);
  const Snapshot shot = snapshot();
  if (shaded) {
    // Lit from the viewer: the global ambient (0.2 x 0.2) plus the full diffuse colour.
    const Rgb lit = rgbOf(1.0f, std::min(1.0f, 0.74f), 0.74f);
    EXPECT_TRUE(close(shot.at(MPoint(-1, 10, 0)), lit)) << "inside the hips";
    EXPECT_TRUE(close(shot.at(MPoint(0, 14, 0)), lit)) << "inside the spine";
    expectSkeleton(shot, lit, "shaded");
  } else {
    expectSkeleton(shot, kPaletteZero, "wire");
    EXPECT_TRUE(close(shot.at(MPoint(-1, 10, 0)), kBackground, 1)) << "inside the hips";
  }
  EXPECT_FALSE(shot.drawn(MPoint(-5, 10, 0))) << "the bound box";
  EXPECT_FALSE(shot.drawn(MPoint(6, 0, 0))) << "the sound ring";
  EXPECT_EQ(hitPointPixels(shot) + magicPointPixels(shot) + idPixels(shot), 0);
  EXPECT_FALSE(shot.drawn(MPoint(-12, 25, 0))) << "a corner of the view";
}

INSTANTIATE_TEST_SUITE_P(EveryStyle, AgentDrawStyle,
                         ::testing::Values(M3dView::kWireFrame, M3dView::kPoints, M3dView::kBoundingBox,
                                           M3dView::kFlatShaded, M3dView::kGouraudShaded));

TEST_F(AgentDraw, ASelectedAgentShowsItsRingAndItsLabelsInWhiteOverItsBoxes) {
  select(true);
  for (const M3dView::DisplayStyle style : {M3dView::kWireFrame, M3dView::kGouraudShaded}) {
    setStyle(style);
    const Snapshot shot = snapshot();
    expectSkeleton(shot, kWhite, style == M3dView::kWireFrame ? "wire" : "shaded");
    EXPECT_TRUE(showsSoundRing(shot)) << style;
    EXPECT_GT(hitPointPixels(shot), 20) << style;
    EXPECT_GT(magicPointPixels(shot), 20) << style;
    EXPECT_GT(idPixels(shot), 20) << style;
    EXPECT_FALSE(showsVisionPyramid(shot)) << style;
  }
}

TEST_F(AgentDraw, TheDrawSwitchesChangeThePicture) {
  select(true);
  pull("_SwitchVisionVis");
  Snapshot shot = snapshot();
  EXPECT_TRUE(showsVisionPyramid(shot));
  EXPECT_GT(hitPointPixels(shot), 20);

  pull("_SwitchHPVis");
  pull("_SwitchVisionVis");
  shot = snapshot();
  EXPECT_FALSE(showsVisionPyramid(shot));
  EXPECT_EQ(hitPointPixels(shot) + magicPointPixels(shot) + idPixels(shot), 0);
  EXPECT_TRUE(showsSoundRing(shot)) << "a selected agent shows its ring whatever the sound switch";

  // Unselected: the sound switch alone brings the ring; the label switches change nothing.
  select(false);
  pull("_SwitchHPVis");
  pull("_SwitchVisionVis");
  shot = snapshot();
  EXPECT_FALSE(showsSoundRing(shot));
  EXPECT_FALSE(showsVisionPyramid(shot));
  EXPECT_EQ(hitPointPixels(shot), 0);
  pull("_SwitchSoundVis");
  shot = snapshot();
  EXPECT_TRUE(showsSoundRing(shot));
  expectSkeleton(shot, kPaletteZero, "with the ring");
}

TEST_F(AgentDraw, ScaleAndColourComeFromTheAttributesAtEachDraw) {
  set(shape_, "colorIndex", 14);
  set(shape_, "agentScale", 1.5);
  set(shape_, "soundFreq", 3);
  Snapshot shot = snapshot();
  const Rgb black = {0, 0, 0};
  EXPECT_TRUE(shot.shows(MPoint(-3, 15, 0), black)) << "hips, scaled 1.5";
  EXPECT_TRUE(shot.shows(MPoint(1.5, 21, 0), black)) << "spine, scaled 1.5";
  EXPECT_FALSE(shot.drawn(MPoint(-2, 10, 0), 1));
  EXPECT_FLOAT_EQ(agent_->scale(), 1.5f);
  EXPECT_FLOAT_EQ(agent_->drawValues().soundRadius, 12.0f);
  EXPECT_EQ(agent_->drawValues().soundFrequency, 3);
  EXPECT_FLOAT_EQ(agent_->drawValues().visionHalfAngles[0], 50.0f);
  EXPECT_FLOAT_EQ(agent_->drawValues().visionHalfAngles[1], 25.0f);

  // The ring takes the frequency's colour and the scaled radius.
  select(true);
  shot = snapshot();
  EXPECT_TRUE(shot.shows(MPoint(11, 0, 0), rgbOf(1.0f, 1.0f, 0.2f), 1));
}

// ---- bound mode ----

TEST_F(AgentDraw, BoundModeShowsOnlyTheBoundBoxWhateverElseHolds) {
  set(shape_, "boundMode", 1);
  GlActor body = boxBody(12, 10, 1, 1);
  agent_->physicsTables().rootBody = &body;
  agent_->physicsTables().wholeBodyDynamic = 1;
  throng::drawSwitches[throng::kDrawSoundRange] = 1;
  for (const bool selected : {false, true}) {
    select(selected);
    for (const M3dView::DisplayStyle style : {M3dView::kWireFrame, M3dView::kGouraudShaded}) {
      setStyle(style);
      const Snapshot shot = snapshot();
      const Rgb edge = selected ? kWhite : kPaletteZero;
      EXPECT_TRUE(shot.shows(MPoint(-5, 10, 0), edge)) << style;
      EXPECT_TRUE(shot.shows(MPoint(5, 4, 0), edge)) << style;
      EXPECT_TRUE(shot.shows(MPoint(0, 20, 0), edge)) << style;
      EXPECT_TRUE(shot.shows(MPoint(2, 0, 0), edge)) << style;
      expectNoSkeleton(shot, "bound mode");
      EXPECT_FALSE(shot.drawn(MPoint(13, 10, 0))) << "the body";
      EXPECT_FALSE(showsSoundRing(shot));
      EXPECT_EQ(hitPointPixels(shot), 0);
    }
  }
  agent_->physicsTables().rootBody = nullptr;
}

// The box turns with the agent as the agent's own axes turn: every edge of the box, carried by the
// agent's world matrix, is where the picture shows one.
TEST_F(AgentDraw, TheBoundBoxTurnsWithTheAgent) {
  set(shape_, "boundMode", 1);
  set(transform_, "translateX", 2.0);
  set(transform_, "rotateX", 30.0 * M_PI / 180.0);
  set(transform_, "rotateY", 40.0 * M_PI / 180.0);
  set(transform_, "rotateZ", -15.0 * M_PI / 180.0);
  MDagPath path;
  ASSERT_TRUE(MDagPath::getAPathTo(shape_, path));
  const MMatrix world = path.inclusiveMatrix();
  const Snapshot shot = snapshot();
  // Midpoints of the twelve edges: two of the three coordinates at a corner, the third halfway.
  const double lo[3] = {-5, 0, -3}, hi[3] = {5, 20, 3};
  int edges = 0;
  for (int axis = 0; axis < 3; ++axis)
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) {
        double c[3];
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        c[axis] = (lo[axis] + hi[axis]) / 2;
        c[u] = a ? hi[u] : lo[u];
        c[v] = b ? hi[v] : lo[v];
        const MPoint midpoint = MPoint(c[0], c[1], c[2]) * world;
        EXPECT_TRUE(shot.shows(midpoint, kPaletteZero)) << "edge along " << axis << " " << a << b;
        ++edges;
      }
  EXPECT_EQ(edges, 12);

  // The same camera given by its values rather than a camera node: the box is where it was.
  mhost::setViewCamera(mhost::viewCamera());
  MDagPath none;
  ASSERT_FALSE(M3dView::active3dView().getCamera(none));
  EXPECT_EQ(snapshot().picture.rgba, shot.picture.rgba);
}

// ---- dynamics and cloth ----

TEST_F(AgentDraw, ADynamicAgentShowsItsOwnBodiesAndClothOnly) {
  GlActor root = boxBody(0, 10, 3, 1);
  GlActor shared = boxBody(10, 10, 1, 1);
  GlActor own = boxBody(-10, 10, 1, 1);
  throng::AgentPhysicsTables& physics = agent_->physicsTables();
  physics.rootBody = &root;
  physics.boneBodies[0] = &shared;
  physics.sharedBodyFlags[0] = 1;
  physics.boneBodies[1] = &own;
  // A cloth triangle in world space, and a mesh whose indices name points it has not.
  throng::AgentClothBuffers& cloth = agent_->clothBuffers();
  cloth.meshPoints = {{10, -4, 0, 16, -4, 0, 10, 2, 0}, {0, 0, 0, 1, 0, 0, 0, 1, 0}};
  cloth.meshNormals = {{0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1, 0, 0, 1}};
  cloth.meshIndices = {{0, 1, 2}, {0, 1, 7}};
  cloth.meshTriangleCounts = {1, 1};
  cloth.meshPointCounts = {3, 3};
  throng::drawSwitches[throng::kDrawSoundRange] = 1;

  // Dynamics off: bodies exist but the skeleton shows, and the cloth.
  Snapshot shot = snapshot();
  expectSkeleton(shot, kPaletteZero, "dynamics off");
  EXPECT_FALSE(shot.drawn(MPoint(-11, 10, 0))) << "own body, dynamics off";
  EXPECT_TRUE(shot.shows(MPoint(10, -1, 0), kPaletteZero)) << "cloth";
  set(shape_, "agentScale", 2.0);  // not read while dynamic

  for (unsigned char throng::AgentPhysicsTables::*flag :
       {&throng::AgentPhysicsTables::wholeBodyDynamic, &throng::AgentPhysicsTables::bodyDynamic,
        &throng::AgentPhysicsTables::partialDynamic}) {
    physics.*flag = 1;
    select(false);
    setStyle(M3dView::kWireFrame);
    shot = snapshot();
    EXPECT_TRUE(shot.shows(MPoint(-3.075, 10, 0), kPaletteZero)) << "root body, 2.5 % out";
    EXPECT_TRUE(shot.shows(MPoint(-11.025, 10, 0), kPaletteZero)) << "own bone body";
    EXPECT_FALSE(shot.drawn(MPoint(11.025, 10, 0))) << "a shared body";
    EXPECT_TRUE(shot.shows(MPoint(10, -1, 0), kPaletteZero)) << "cloth edge";
    EXPECT_FALSE(shot.drawn(MPoint(11.5, -2.5, 0), 0)) << "cloth inside, wire";
    EXPECT_FALSE(shot.drawn(MPoint(5, 14, 0))) << "the hand";
    EXPECT_FALSE(shot.drawn(MPoint(0, 19, 0)));
    EXPECT_FALSE(showsSoundRing(shot));

    select(true);
    shot = snapshot();
    EXPECT_TRUE(shot.shows(MPoint(-11.025, 10, 0), kWhite)) << "selected bodies are white";
    EXPECT_FALSE(showsSoundRing(shot));
    EXPECT_EQ(hitPointPixels(shot), 0);

    // Shaded: lit solid bodies and cloth, white wire over them when selected.
    setStyle(M3dView::kFlatShaded);
    shot = snapshot();
    const Rgb lit = rgbOf(1.0f, 0.74f, 0.74f);
    EXPECT_TRUE(close(shot.at(MPoint(-10, 10, 0)), lit)) << "inside a body";
    EXPECT_TRUE(close(shot.at(MPoint(11.5, -2.5, 0)), lit)) << "inside the cloth";
    EXPECT_TRUE(shot.shows(MPoint(-11.025, 10, 0), kWhite));
    physics.*flag = 0;
  }
  // The scale was not read while dynamic; it is once the agent leaves dynamics.
  EXPECT_FLOAT_EQ(agent_->scale(), 1.0f);
  EXPECT_FLOAT_EQ(agent_->drawValues().soundRadius, 8.0f);
  snapshot();
  EXPECT_FLOAT_EQ(agent_->scale(), 2.0f);
  EXPECT_FLOAT_EQ(agent_->drawValues().soundRadius, 16.0f);
  physics.rootBody = nullptr;
  physics.boneBodies.assign(physics.boneBodies.size(), nullptr);
}

// ---- connection lines and locked bones ----

TEST_F(AgentDraw, ConnectionLinesRunToTheLocatorsDownstreamOfASelectedAgent) {
  const MObject target = MFnDagNode().create("locator", "targetShape");
  set(target, "translateX", 10.0);
  set(target, "translateY", 16.0);
  const MPoint midpoint(5, 8, 0);

  select(true);
  EXPECT_FALSE(snapshot().shows(midpoint, kMagenta)) << "nothing connected yet";

  MDGModifier modifier;
  ASSERT_TRUE(modifier.connect(plug(shape_, "soundRange"), plug(named("targetShape"), "localScaleX")));
  ASSERT_TRUE(modifier.doIt());
  Snapshot shot = snapshot();
  EXPECT_TRUE(shot.shows(midpoint, kMagenta));
  EXPECT_TRUE(shot.shows(MPoint(8, 12.8, 0), kMagenta));

  select(false);
  EXPECT_FALSE(snapshot().shows(midpoint, kMagenta)) << "unselected, sound switch off";
  throng::drawSwitches[throng::kDrawSoundRange] = 1;
  EXPECT_TRUE(snapshot().shows(midpoint, kMagenta)) << "unselected, sound switch on";
}

TEST_F(AgentDraw, LockedBonesCarryThreeRedRingsInTheAgentsScale) {
  set(shape_, "agentScale", 1.5);
  agent_->skeleton().lockedBoneNames = {"nobody", "spine"};
  const Snapshot shot = snapshot();
  // The spine at (0, 14) in the agent's space, scaled 1.5: rings of radius 3 round (0, 21).
  EXPECT_TRUE(shot.shows(MPoint(0, 24, 0), kLabelRed)) << "top of the upright ring";
  EXPECT_TRUE(shot.shows(MPoint(-3 * std::sin(M_PI / 4), 21 + 3 * std::cos(M_PI / 4), 0), kLabelRed));
  EXPECT_TRUE(shot.shows(MPoint(-2.5, 21, 0), kLabelRed)) << "the flat ring, edge-on";
  EXPECT_FALSE(shot.drawn(MPoint(-1.0, 23.3, 0), 1)) << "inside the upright ring";

  agent_->skeleton().lockedBoneNames = {"nobody"};
  EXPECT_EQ(snapshot().count(MPoint(-4, 17, 0), MPoint(4, 25, 0), kLabelRed), 0);
}

// ---- action label ----

class AgentDrawActionLabel : public AgentDraw {
 protected:
  void SetUp() override {
    AgentDraw::SetUp();
    lookFrom("top", 0.0);
    walk_ = MFnDependencyNode().create("HrdAction", "walk_action_1");
    run_ = MFnDependencyNode().create("HrdAction", "run_action_1");
    ASSERT_FALSE(walk_.isNull());
    set(walk_, "length", 30);
    set(run_, "length", 20);
    agent_->playback().currentActionNode = walk_;
    agent_->playback().actionFrame = 15.0f;
    set(shape_, "soundRange", 1.0);
    select(true);
  }
  // Seen from the top: the bars lie at the bound box's front (z from 5.76 to 6.24, and the
  // target's from 6.24 to 6.72); the names and percentages in front of them, nearer z = 5.
  static bool bar(const Snapshot& shot, double x, double z, const Rgb& colour) {
    return shot.shows(MPoint(x, 0, z), colour, 1);
  }
  static int nameWhite(const Snapshot& shot) { return shot.count(MPoint(-13, 0, 1.5), MPoint(-1, 0, 5), kWhite); }
  static int percentWhite(const Snapshot& shot) {
    return shot.count(MPoint(13, 0, 1.5), MPoint(27, 0, 5), kWhite);
  }
  MObject walk_, run_;
};

TEST_F(AgentDrawActionLabel, TheBarShowsHowFarTheActionHasPlayed) {
  Snapshot shot = snapshot();
  EXPECT_TRUE(bar(shot, -4.5, 6, kLabelRed));
  EXPECT_TRUE(bar(shot, -0.5, 6, kLabelRed)) << "half of the 10-wide box";
  EXPECT_FALSE(bar(shot, 0.5, 6, kLabelRed));
  EXPECT_GT(nameWhite(shot), 20);
  EXPECT_GT(percentWhite(shot), 20);

  // The switch, the frame and the length each hide it.
  throng::drawSwitches[throng::kDrawActionName] = 0;
  shot = snapshot();
  EXPECT_FALSE(bar(shot, -2.5, 6, kLabelRed));
  EXPECT_EQ(nameWhite(shot), 0);
  throng::drawSwitches[throng::kDrawActionName] = 1;
  agent_->playback().actionFrame = 0.1f;
  EXPECT_FALSE(bar(snapshot(), -2.5, 6, kLabelRed));
  agent_->playback().actionFrame = 15.0f;
  set(walk_, "length", 1);
  shot = snapshot();
  EXPECT_FALSE(bar(shot, -2.5, 6, kLabelRed));
  EXPECT_EQ(nameWhite(shot) + percentWhite(shot), 0);
}

TEST_F(AgentDrawActionLabel, InATransitionBothActionsShowTheirProgress) {
  agent_->playback().inTransition = 1;
  agent_->playback().transitionFromFrame = 10.0f;
  agent_->playback().actionFrame = 5.0f;
  agent_->playback().nextActionNode = run_;
  Snapshot shot = snapshot();
  // Current: (5 + 10) / 30 = half; target: 5 / 20 = a quarter, in yellow behind it.
  EXPECT_TRUE(bar(shot, -0.5, 5.9, kLabelRed));
  EXPECT_FALSE(bar(shot, 0.5, 5.9, kLabelRed));
  EXPECT_TRUE(bar(shot, -4.5, 6.6, kYellow));
  EXPECT_TRUE(bar(shot, -3.0, 6.6, kYellow));
  EXPECT_FALSE(bar(shot, -1.5, 6.6, kYellow));

  set(run_, "length", 1);
  shot = snapshot();
  EXPECT_TRUE(bar(shot, -0.5, 5.9, kLabelRed));
  EXPECT_FALSE(bar(shot, -4.5, 6.6, kYellow));
}

// ---- companion locators ----

TEST_F(AgentDraw, DummiesAndBoundBoxesDrawTheirWireBoxes) {
  const MObject dummy = MFnDagNode().create(throng::HrdAgentDummy::kTypeName, "dummyShape");
  set(dummy, "translateX", -14.0);
  set(named("dummyShape"), "typeID", 3);
  const MObject box = MFnDagNode().create(throng::HrdBoundBox::kTypeName, "boxShape");
  set(box, "translateX", 14.0);
  set(box, "translateY", 5.0);
  for (const char* axis : {"scaleX", "scaleY", "scaleZ"}) set(box, axis, 4.0);

  Snapshot shot = snapshot();
  const Rgb yellow = rgbOf(1.0f, 1.0f, 0.2f);  // locator palette 3
  const Rgb green = rgbOf(0.6f, 0.9f, 0.4f);
  EXPECT_TRUE(shot.shows(MPoint(-15, 2, 0), yellow)) << "dummy, left edge";
  EXPECT_TRUE(shot.shows(MPoint(-14, 4, 0), yellow)) << "dummy, top";
  EXPECT_TRUE(shot.shows(MPoint(-13, 0.5, 0), yellow)) << "dummy, right edge";
  EXPECT_FALSE(shot.drawn(MPoint(-14, 4.6, 0), 1)) << "above the dummy";
  EXPECT_FALSE(shot.drawn(MPoint(-14, 2, 0), 1)) << "inside the dummy";
  EXPECT_TRUE(shot.shows(MPoint(12, 5, 0), green)) << "bound box, left edge";
  EXPECT_TRUE(shot.shows(MPoint(14, 7, 0), green)) << "bound box, top";
  EXPECT_FALSE(shot.drawn(MPoint(14, 5, 0), 1)) << "inside the bound box";

  ASSERT_TRUE(MGlobal::selectByName("dummyShape", MGlobal::kReplaceList));
  ASSERT_TRUE(MGlobal::selectByName("boxShape", MGlobal::kAddToList));
  shot = snapshot();
  EXPECT_TRUE(shot.shows(MPoint(-15, 2, 0), kWhite));
  EXPECT_TRUE(shot.shows(MPoint(12, 5, 0), kWhite));

  set(named("dummyShape"), "typeID", 0);
  MGlobal::clearSelectionList();
  EXPECT_TRUE(snapshot().shows(MPoint(-15, 2, 0), rgbOf(0.5f, 0.8f, 1.0f)));
}

// ---- the skeleton from vertex buffers ----

// A crowd of unselected agents (and one selected, which keeps the immediate path) seen at an
// angle through the perspective camera, drawn with the boxes from vertex buffers (one an agent,
// and the crowd's at the end of the refresh) and the immediate way.
class AgentDrawBuffers : public AgentDraw, public ::testing::WithParamInterface<M3dView::DisplayStyle> {
 protected:
  void TearDown() override {
    throng::setBoneBoxDrawing(throng::BoneBoxDrawing::kCrowdBuffer);
    throng::setCrowdViewCulling(true);
    AgentDraw::TearDown();
  }

  // Agents on a 6 x 5 grid, each turned and scaled its own way, coloured two by two, with boxes of every
  // shape setting and the wire form's markers on some bones.
  void addCrowd() {
    int n = 0;
    for (int row = 0; row < 5; ++row) {
      for (int column = 0; column < 6; ++column, ++n) addCrowdAgent(-12.0 + 4.5 * column, 0.0, -10.0 + 4.5 * row, n);
    }
  }
  // Agent `n` of such a crowd, standing at (x, y, z).
  void addCrowdAgent(double x, double y, double z, int n) {
    const MObject transform = MFnDagNode().create(HrdAgent::kTypeName, "crowdShape");
    set(transform, "translateX", x);
    set(transform, "translateY", y);
    set(transform, "translateZ", z);
    set(transform, "rotateY", 0.37 * n);
    set(transform, "rotateX", 0.05 * (n % 3));
    const MObject shape = MFnDagNode(transform).child(0);
    set(shape, "colorIndex", n / 2 - 1);  // two by two
    set(shape, "agentScale", 0.25 + 0.01 * n);
    auto* agent = static_cast<HrdAgent*>(MFnDependencyNode(shape).userNode());
    AgentSkeleton& skeleton = agent->skeleton();
    BoneNode* hips = addBone(&skeleton, nullptr, "hips", 0, 10, 4, 2);
    BoneNode* spine = addBone(&skeleton, hips, "spine", 0, 4, 2, 2.5f);
    spine->rotate[2] = 10.0f + n;
    spine->shapeRotate[0] = 15.0f;
    spine->shapeTranslate[1] = 0.5f;
    spine->shapeScaleFactor[0] = 1.2f;
    BoneNode* hand = addBone(&skeleton, spine, "hand", 4, 0, 2, 1);
    hand->endBoneDraw = 1;
    hand->rotate[1] = 3.0f * n;
    addBone(&skeleton, spine, "head", 0, 4, 2, 2)->endBoneDraw = n % 2;
    hips->physicsPosed = n % 3 == 0;
    spine->collideFeel = n % 4 == 1;
    hand->rigidBodyTarget = n % 5 == 2;
  }
  static Rgb rgbAt(const mhost::Picture& picture, int x, int y) {
    if (x < 0 || y < 0 || x >= static_cast<int>(picture.width) || y >= static_cast<int>(picture.height))
      return {-1, -1, -1};
    const unsigned char* c = picture.at(static_cast<unsigned>(x), static_cast<unsigned>(y));
    return {c[0], c[1], c[2]};
  }
  // Whether (x, y) of the picture lies on an edge: a pixel next to it shows another colour.
  static bool onEdge(const mhost::Picture& picture, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (!(rgbAt(picture, x + dx, y + dy) == rgbAt(picture, x, y))) return true;
      }
    }
    return false;
  }
  // Wire boxes from the buffers give the same picture, pixel for pixel. Lit faces from the
  // crowd's buffer (their corners moved into world space beforehand, not by OpenGL's
  // model-view) may differ only on an edge of today's picture: now and then a pixel where two
  // faces meet takes the other face's shade (at an outline, the shade of a face seen edge on).
  static void expectSamePicture(const mhost::Picture& immediate, const mhost::Picture& other, const char* what,
                                bool facesMayRound) {
    ASSERT_EQ(other.rgba.size(), immediate.rgba.size()) << what;
    size_t drawn = 0, differing = 0, unexplained = 0;
    for (int y = 0; y < static_cast<int>(immediate.height); ++y) {
      for (int x = 0; x < static_cast<int>(immediate.width); ++x) {
        const Rgb a = rgbAt(immediate, x, y);
        drawn += !close(a, kBackground, 0);
        if (a == rgbAt(other, x, y)) continue;
        ++differing;
        unexplained += !onEdge(immediate, x, y);
      }
    }
    EXPECT_GT(drawn, 5000u) << "the crowd shows";
    if (!facesMayRound) {
      EXPECT_EQ(differing, 0u) << what << ": pixels that differ out of " << drawn << " drawn";
      return;
    }
    EXPECT_LE(differing * 2000, drawn) << what << ": " << differing << " pixels differ out of " << drawn;
    EXPECT_EQ(unexplained, 0u) << what << ": pixels that differ off the edges of the immediate picture";
  }
  static mhost::Picture grab(throng::BoneBoxDrawing drawing) {
    throng::setBoneBoxDrawing(drawing);
    mhost::Picture picture;
    std::string error;
    EXPECT_TRUE(mhost::grabView(&picture, &error)) << error;
    return picture;
  }
};

TEST_P(AgentDrawBuffers, TheCrowdLooksTheSameDrawnFromVertexBuffers) {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(version, nullptr);
  int major = 0, minor = 0;
  ASSERT_EQ(std::sscanf(version, "%d.%d", &major, &minor), 2);
  ASSERT_TRUE(major > 1 || minor >= 5) << "buffer objects need OpenGL 1.5; the context has " << version;

  addCrowd();
  set(shape_, "agentScale", 0.4);
  select(true);  // the fixture agent, among the crowd
  mhost::setViewCamera(mhost::defaultPerspectiveCamera());
  setStyle(GetParam());
  const bool wire = GetParam() == M3dView::kWireFrame;
  using throng::BoneBoxDrawing;
  const mhost::Picture immediate = grab(BoneBoxDrawing::kImmediate);
  ASSERT_FALSE(immediate.empty());
  expectSamePicture(immediate, grab(BoneBoxDrawing::kAgentBuffers), "a buffer an agent", false);
  // The crowd is gathered and drawn at the end of the refresh, a call for each run of one
  // colour: 15 pairs of agents, and in wire 10 runs of posed-bone points (agents 0, 3, 6 ...
  // each of another pair).
  expectSamePicture(immediate, grab(BoneBoxDrawing::kCrowdBuffer), "the crowd's buffer", !wire);
  EXPECT_EQ(throng::lastCrowdDrawCounts().agents, 30);
  EXPECT_EQ(throng::lastCrowdDrawCounts().boxes, 30 * 3 + 15) << "hips, spine, hand; head on every other";
  EXPECT_EQ(throng::lastCrowdDrawCounts().boxesOutside, 0);
  EXPECT_EQ(throng::lastCrowdDrawCounts().drawCalls, wire ? 25 : 15);
}

// The crowd drawn in chunks of three agents (room for four boxes each: a set of buffers a chunk,
// the sets taken by turns and refilled at the next refresh): the same picture as in one chunk,
// the pairs of one colour cut at chunk ends into more calls, and the same again at the next
// refresh.
TEST_P(AgentDrawBuffers, TheCrowdDrawnInManyChunksLooksTheSame) {
  addCrowd();
  set(shape_, "agentScale", 0.4);
  select(true);
  mhost::setViewCamera(mhost::defaultPerspectiveCamera());
  setStyle(GetParam());
  using throng::BoneBoxDrawing;
  const mhost::Picture whole = grab(BoneBoxDrawing::kCrowdBuffer);
  const int wholeCalls = throng::lastCrowdDrawCounts().drawCalls;
  struct ChunkSize {
    ChunkSize() { throng::setCrowdChunkBoxes(12); }
    ~ChunkSize() { throng::setCrowdChunkBoxes(size_t{1} << 16); }
  } chunks;
  for (const char* refresh : {"first refresh", "second refresh"}) {
    const mhost::Picture chunked = grab(BoneBoxDrawing::kCrowdBuffer);
    ASSERT_EQ(chunked.rgba.size(), whole.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < chunked.rgba.size(); ++i) differing += chunked.rgba[i] != whole.rgba[i];
    EXPECT_EQ(differing, 0u) << refresh;
    EXPECT_EQ(throng::lastCrowdDrawCounts().boxes, 30 * 3 + 15) << refresh;
    EXPECT_GT(throng::lastCrowdDrawCounts().drawCalls, wholeCalls) << refresh;
  }
}

// A crowd reaching out of the view on every side: across its edges, behind the camera, across
// its near plane and beyond its far one. The boxes wholly outside are left out of the crowd's
// buffer and the picture is the same as with every box drawn; against the immediate way, a line
// cut by a plane may end a pixel apart (its corners moved into world space beforehand).
TEST_P(AgentDrawBuffers, BoxesOutsideTheViewAreLeftOutOfTheSamePicture) {
  mhost::ViewCamera camera = mhost::defaultPerspectiveCamera();
  camera.farClipPlane = 80.0;
  mhost::setViewCamera(camera);
  int n = 0;
  for (int row = 0; row < 9; ++row) {
    for (int column = 0; column < 9; ++column, ++n) addCrowdAgent(-40.0 + 9.0 * column, 0.0, -40.0 + 9.0 * row, n);
  }
  const MPoint eye(camera.worldMatrix(3, 0), camera.worldMatrix(3, 1), camera.worldMatrix(3, 2));
  addCrowdAgent(eye.x + 3.0, eye.y - 4.0, eye.z + 3.0, n++);  // behind the camera
  addCrowdAgent(eye.x - 1.0, eye.y - 4.0, eye.z - 1.0, n++);  // across the near plane
  addCrowdAgent(-60.0, 0.0, -60.0, n++);                      // beyond the far plane
  setStyle(GetParam());
  using throng::BoneBoxDrawing;
  const int boxes = 3 + 3 * n + n / 2;  // the fixture agent's 3 and the crowd's (head on every other)
  ASSERT_TRUE(throng::attachCrowdDrawToViews());  // added when the agents were made
  throng::setCrowdViewCulling(false);
  const mhost::Picture every = grab(BoneBoxDrawing::kCrowdBuffer);
  throng::setCrowdViewCulling(true);
  EXPECT_EQ(throng::lastCrowdDrawCounts().boxes, boxes);
  EXPECT_EQ(throng::lastCrowdDrawCounts().boxesOutside, 0);

  const mhost::Picture culled = grab(BoneBoxDrawing::kCrowdBuffer);
  ASSERT_EQ(culled.rgba.size(), every.rgba.size());
  size_t differing = 0;
  for (size_t i = 0; i < culled.rgba.size(); ++i) differing += culled.rgba[i] != every.rgba[i];
  EXPECT_EQ(differing, 0u) << "the picture with the boxes outside left out";
  const throng::CrowdDrawCounts counts = throng::lastCrowdDrawCounts();
  EXPECT_EQ(counts.agents, n + 1) << "the crowd and the fixture agent";
  EXPECT_EQ(counts.boxes + counts.boxesOutside, boxes) << "every box drawn or left out";
  EXPECT_GT(counts.boxesOutside, boxes / 2) << "most of the crowd is out of the view";
  EXPECT_GT(counts.boxes, 30);
  expectSamePicture(grab(BoneBoxDrawing::kImmediate), culled, "the crowd's buffer", true);
}

INSTANTIATE_TEST_SUITE_P(WireAndShaded, AgentDrawBuffers,
                         ::testing::Values(M3dView::kWireFrame, M3dView::kFlatShaded, M3dView::kGouraudShaded));

// The buffered boxes draw in an ordinary frame; picking draws in selection mode, and there (as
// when switched off) the agent keeps the immediate path.
TEST_F(AgentDraw, TheBufferedBoxesStandAsideWhileOpenGLPicks) {
  const float colour[3] = {1.0f, 0.0f, 0.0f};
  EXPECT_TRUE(throng::drawBoneBoxesBuffered(*agent_, colour));
  EXPECT_TRUE(throng::drawBoneBoxesBuffered(*agent_, nullptr));
  GLuint names[64];
  glSelectBuffer(64, names);
  glRenderMode(GL_SELECT);
  EXPECT_FALSE(throng::drawBoneBoxesBuffered(*agent_, colour));
  glRenderMode(GL_RENDER);
  throng::setBoneBoxDrawing(throng::BoneBoxDrawing::kImmediate);
  EXPECT_FALSE(throng::drawBoneBoxesBuffered(*agent_, colour));
  throng::setBoneBoxDrawing(throng::BoneBoxDrawing::kCrowdBuffer);
}

// The crowd's boxes are worked out at the end of the refresh: an agent deleted after its draw
// (here by a view callback that runs before the crowd's) is left out, not read.
TEST_F(AgentDraw, AnAgentDeletedDuringTheRefreshIsLeftOut) {
  struct Deleter {
    MObject node;
    static void run(const MString& /*panel*/, void* self) {
      MDGModifier modifier;
      modifier.deleteNode(static_cast<Deleter*>(self)->node);
      modifier.doIt();
    }
  };
  throng::detachCrowdDrawFromViews();
  Deleter deleter{shape_};
  const MCallbackId id = MUiMessage::add3dViewPostRenderMsgCallback(mhost::kViewPanelName, Deleter::run, &deleter);
  ASSERT_TRUE(throng::attachCrowdDrawToViews());
  expectNoSkeleton(snapshot(), "deleted during the refresh");
  MMessage::removeCallback(id);
  EXPECT_EQ(throng::lastCrowdDrawCounts().agents, 1);
  EXPECT_EQ(throng::lastCrowdDrawCounts().boxes, 0);
  EXPECT_EQ(throng::lastCrowdDrawCounts().drawCalls, 0);
}

// The crowd is gathered only inside a refresh of the view: an agent drawn outside one draws its
// boxes at once, and what a refresh gathered is drawn at its end, not carried into the next.
TEST_F(AgentDraw, OnlyARefreshGathersTheCrowd) {
  ASSERT_TRUE(throng::attachCrowdDrawToViews());
  ASSERT_TRUE(throng::attachCrowdDrawToViews()) << "a second call keeps the callbacks in place";
  Snapshot shot = snapshot();
  expectSkeleton(shot, kPaletteZero, "gathered");
  EXPECT_EQ(throng::lastCrowdDrawCounts().agents, 1);
  EXPECT_EQ(throng::lastCrowdDrawCounts().drawCalls, 1);

  // Drawn by hand outside a refresh: the boxes are in the picture at once, nothing waits.
  M3dView view = M3dView::active3dView();
  MDagPath path;
  ASSERT_TRUE(MDagPath::getAPathTo(shape_, path));
  ASSERT_TRUE(mhost::bindOffscreenTarget(640, 480));
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(0.05f, 0.05f, 0.05f);
  glTranslatef(0.0f, -10.0f, 0.0f);
  agent_->draw(view, path, M3dView::kWireFrame, M3dView::kDormant);
  std::vector<unsigned char> rgba;
  ASSERT_TRUE(mhost::readOffscreenPixels(640, 480, &rgba));
  size_t lit = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] != 0 || rgba[i + 1] != 0 || rgba[i + 2] != 0;
  EXPECT_GT(lit, 100u) << "the boxes drawn in the agent's own draw";

  // The next refresh draws only what it gathered itself: once hidden, the agent is gone.
  set(transform_, "visibility", 0.0);
  shot = snapshot();
  expectNoSkeleton(shot, "hidden");
  EXPECT_EQ(throng::lastCrowdDrawCounts().agents, 0);
  EXPECT_EQ(throng::lastCrowdDrawCounts().drawCalls, 0);

  // Removed, the callbacks no longer gather; the agent's draw adds them again.
  throng::detachCrowdDrawFromViews();
  set(transform_, "visibility", 1.0);
  expectSkeleton(snapshot(), kPaletteZero, "after the callbacks were removed");
  expectSkeleton(snapshot(), kPaletteZero, "gathered again");
  EXPECT_EQ(throng::lastCrowdDrawCounts().agents, 1);
}

}  // namespace
