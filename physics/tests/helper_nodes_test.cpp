// The physics helper nodes: their attributes as documented, kept through a save and reopen, their
// bounds, and what they draw, read back from real snapshots of the view.

#include "physics/HelperDrawing.h"
#include "physics/KinePrimNode.h"
#include "physics/PhyDebugNode.h"
#include "physics/PhyJointNode.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>
#include <mayahost/Image.h>
#include <mayahost/SceneFile.h>
#include <mayahost/Strings.h>

#include <unistd.h>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "PhysicsSceneFixture.h"

namespace {

using namespace physicstest;

// ---- attributes ----

struct Row {
  const char* longName;
  const char* shortName;
  double defaultValue;
  bool channelBox;
  const char* minimum;  // nullptr: none
  const char* maximum;
};

const Row kKinePrimRows[] = {
    {"primType", "kpt", 0, true, nullptr, nullptr}, {"sFriction", "sfff", 0.5, true, "0", nullptr},
    {"dFriction", "dfff", 0.5, true, "0", nullptr}, {"restitution", "resti", 0.1, true, "0", "1"},
    {"inMesh", "inms", 0, false, nullptr, nullptr},
};
const Row kPhyJointRows[] = {
    {"jointType", "jt", 0, true, nullptr, nullptr}, {"swingUp", "su", 15, true, "2", "172"},
    {"swingDw", "ss", 15, true, "2", "172"},        {"twistUp", "tu", 15, true, "2", "172"},
    {"twistDw", "td", -15, true, "-172", "-2"},
};
const Row kPhyDebugRows[] = {
    {"colorIndex", "cid", 2, true, nullptr, nullptr},   {"showBody", "sbdy", 1, true, nullptr, nullptr},
    {"showTerrain", "sTrn", 1, true, nullptr, nullptr}, {"showJoint", "sjnt", 1, true, nullptr, nullptr},
    {"showCloth", "sclh", 1, true, nullptr, nullptr},
};

struct NodeType {
  const char* type;
  const Row* rows;
  size_t count;
};
const NodeType kTypes[] = {
    {"HrdKinePrim", kKinePrimRows, 5}, {"HrdPhyJoint", kPhyJointRows, 5}, {"HrdPhyDebug", kPhyDebugRows, 5}};

class HelperNodes : public PhysicsScene {
 protected:
  static MObject shape(const char* type, const std::string& name) {
    mel("createNode " + std::string(type) + " -n " + name + "Shape -p `createNode transform -n " + name +
        "`; select -cl;");
    return named(name + "Shape");
  }
};

TEST_F(HelperNodes, AttributesAreAsDocumented) {
  for (const NodeType& t : kTypes) {
    const MObject node = shape(t.type, std::string("n") + t.type);
    MFnDependencyNode fn(node);
    for (size_t i = 0; i < t.count; ++i) {
      const Row& r = t.rows[i];
      SCOPED_TRACE(std::string(t.type) + "." + r.longName);
      const MPlug plug = fn.findPlug(r.longName, false);
      ASSERT_FALSE(plug.isNull());
      MFnAttribute attribute(plug.attribute());
      EXPECT_STREQ(attribute.shortName().asChar(), r.shortName);
      EXPECT_NEAR(plug.asDouble(), r.defaultValue, 1e-6);
      EXPECT_EQ(attribute.isChannelBoxFlagSet(), r.channelBox);
      if (!plug.attribute().hasFn(MFn::kNumericAttribute)) continue;
      MFnNumericAttribute numeric(plug.attribute());
      double limit = 0.0;
      EXPECT_EQ(numeric.hasMin(), r.minimum != nullptr);
      if (r.minimum != nullptr && numeric.getMin(limit)) {
        EXPECT_EQ(limit, std::atof(r.minimum));
      }
      EXPECT_EQ(numeric.hasMax(), r.maximum != nullptr);
      if (r.maximum != nullptr && numeric.getMax(limit)) {
        EXPECT_EQ(limit, std::atof(r.maximum));
      }
    }
  }
  // The enumerations.
  MFnEnumAttribute kinds(MFnDependencyNode(named("nHrdKinePrimShape")).attribute("primType"));
  EXPECT_STREQ(kinds.fieldName(0).asChar(), "box");
  EXPECT_STREQ(kinds.fieldName(1).asChar(), "sphere");
  EXPECT_STREQ(kinds.fieldName(2).asChar(), "mesh");
  MFnEnumAttribute joints(MFnDependencyNode(named("nHrdPhyJointShape")).attribute("jointType"));
  EXPECT_STREQ(joints.fieldName(0).asChar(), "ball");
  EXPECT_STREQ(joints.fieldName(1).asChar(), "shoulder");
  EXPECT_STREQ(joints.fieldName(2).asChar(), "hinge");
  // Bounds: half a unit each way for all three; the debug viewer draws unbounded.
  for (const NodeType& t : kTypes) {
    auto* user = static_cast<MPxLocatorNode*>(
        MFnDependencyNode(named(std::string("n") + t.type + "Shape")).userNode());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->isBounded(), std::string(t.type) != "HrdPhyDebug") << t.type;
    EXPECT_EQ(user->boundingBox().min(), MPoint(-0.5, -0.5, -0.5));
    EXPECT_EQ(user->boundingBox().max(), MPoint(0.5, 0.5, 0.5));
  }
}

TEST_F(HelperNodes, ASavedSceneKeepsTheirSettings) {
  shape("HrdKinePrim", "prim");
  shape("HrdPhyJoint", "joint");
  shape("HrdPhyDebug", "viewer");
  const std::string settings =
      "setAttr primShape.primType 1; setAttr primShape.sFriction 0.8; setAttr primShape.dFriction 0.25;"
      "setAttr primShape.restitution 0.6; setAttr primShape.inMesh 1;"
      "setAttr jointShape.jointType 2; setAttr jointShape.swingUp 40; setAttr jointShape.swingDw 3;"
      "setAttr jointShape.twistUp 100; setAttr jointShape.twistDw -50;"
      "setAttr viewerShape.colorIndex 7; setAttr viewerShape.showBody 0; setAttr viewerShape.showTerrain 0;"
      "setAttr viewerShape.showJoint 0; setAttr viewerShape.showCloth 0;";
  mel(settings);
  saveAndReopen("helpers.ma");
  if (HasFatalFailure()) return;
  struct Value {
    const char* node;
    const char* attribute;
    double value;
  };
  const Value values[] = {
      {"primShape", "primType", 1},       {"primShape", "sFriction", 0.8f}, {"primShape", "dFriction", 0.25},
      {"primShape", "restitution", 0.6f}, {"primShape", "inMesh", 1},       {"jointShape", "jointType", 2},
      {"jointShape", "swingUp", 40},      {"jointShape", "swingDw", 3},     {"jointShape", "twistUp", 100},
      {"jointShape", "twistDw", -50},     {"viewerShape", "colorIndex", 7}, {"viewerShape", "showBody", 0},
      {"viewerShape", "showTerrain", 0},  {"viewerShape", "showJoint", 0},  {"viewerShape", "showCloth", 0},
  };
  for (const Value& v : values)
    EXPECT_EQ(plugOf(v.node, v.attribute).asDouble(), v.value) << v.node << "." << v.attribute;
  EXPECT_STREQ(MFnDependencyNode(named("primShape")).typeName().asChar(), "HrdKinePrim");
}

TEST(HelperDrawingNumbers, ArcsCountTheirPiecesAsDocumented) {
  struct Case {
    int degrees;
    int pieces;
  };
  // Dashes start every 6 degrees while they start within the limit, at most 30.
  for (const Case& c :
       {Case{2, 1}, Case{4, 1}, Case{6, 2}, Case{15, 3}, Case{18, 4}, Case{172, 29}, Case{400, 30}})
    EXPECT_EQ(throng::arcPieceCount(static_cast<float>(c.degrees) * throng::kJointDegree), c.pieces)
        << c.degrees;
  EXPECT_EQ(throng::phyDebugColor(20), (std::array<float, 3>{{0.41f, 0.67f, 1.0f}}));
  EXPECT_EQ(throng::phyDebugColor(-1), (std::array<float, 3>{{0.41f, 0.67f, 1.0f}}));
  EXPECT_EQ(throng::phyDebugColor(0), (std::array<float, 3>{{1.0f, 0.7f, 0.7f}}));
  EXPECT_EQ(throng::phyDebugColor(4), (std::array<float, 3>{{0.356f, 0.923f, 0.411f}}));
  EXPECT_EQ(throng::phyDebugColor(14), (std::array<float, 3>{{0.0f, 0.0f, 0.0f}}));
}

// ---- drawings ----

using Rgb = std::array<int, 3>;

Rgb bytes(float r, float g, float b) {
  return {static_cast<int>(std::lround(r * 255)), static_cast<int>(std::lround(g * 255)),
          static_cast<int>(std::lround(b * 255))};
}

class HelperDrawings : public HelperNodes {
 protected:
  /// An orthographic view `width` units across, `pixels` square, looking down -y (world x right,
  /// world -z up the screen) or, with `front`, down -z.
  static void look(double width, int pixels, bool front = false) {
    mhost::setViewSize(pixels, pixels);
    mhost::ViewCamera c;
    c.orthographic = true;
    c.orthographicWidth = width;
    c.filmFit = 1;
    const double down[4][4] = {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 500, 0, 1}};
    const double ahead[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 500, 1}};
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) c.worldMatrix.matrix[r][k] = front ? ahead[r][k] : down[r][k];
    c.nearClipPlane = 0.1;
    c.farClipPlane = 2000.0;
    mhost::setViewCamera(c);
  }
  static mhost::Picture grab() {
    mhost::Picture p;
    std::string error;
    EXPECT_TRUE(mhost::grabView(&p, &error)) << error;
    return p;
  }
  /// True when a pixel within `radius` of the world point has the colour (within 3 a channel).
  static bool colourNear(const mhost::Picture& p, const MPoint& world, const Rgb& colour, int radius = 1) {
    short x = -1, y = -1;
    M3dView::active3dView().worldToView(world, x, y);
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= static_cast<int>(p.width) || py >= static_cast<int>(p.height)) continue;
        const unsigned char* c = p.at(static_cast<unsigned>(px), static_cast<unsigned>(py));
        if (std::abs(c[0] - colour[0]) <= 3 && std::abs(c[1] - colour[1]) <= 3 &&
            std::abs(c[2] - colour[2]) <= 3)
          return true;
      }
    return false;
  }
  static int pixelsOf(const mhost::Picture& p, const Rgb& colour) {
    int n = 0;
    for (size_t i = 0; i + 3 < p.rgba.size(); i += 4)
      n += std::abs(p.rgba[i] - colour[0]) <= 3 && std::abs(p.rgba[i + 1] - colour[1]) <= 3 &&
           std::abs(p.rgba[i + 2] - colour[2]) <= 3;
    return n;
  }
  static int drawnPixels(const mhost::Picture& p) {
    const Rgb background =
        bytes(mhost::kViewBackground[0], mhost::kViewBackground[1], mhost::kViewBackground[2]);
    return static_cast<int>(p.rgba.size() / 4) - pixelsOf(p, background);
  }
  static void select(const std::string& name) {
    MSelectionList list;
    list.add(name.c_str());
    MGlobal::setActiveSelectionList(list);
  }
};

// The red swing dashes of a selected ball joint, seen from above: after the joint's quarter turn
// about z its fan lies in the x-z plane, dash k from 6k to 6k + 3 degrees on both sides of x.
TEST_F(HelperDrawings, ASelectedJointDashesItsSwingLimitEverySixDegrees) {
  shape("HrdPhyJoint", "joint");
  select("joint");
  look(1.2, 600);
  const Rgb red = bytes(1.0f, 0.1f, 0.1f);
  const auto onArc = [](double degrees, double side, double radius = 0.4) {
    const double a = degrees * M_PI / 180.0;
    return MPoint(radius * std::cos(a), 0.0, -side * radius * std::sin(a));
  };
  struct Case {
    int swingUp;
    int dashes;
  };
  for (const Case& c : {Case{4, 1}, Case{172, 29}}) {
    SCOPED_TRACE(c.swingUp);
    plugOf("jointShape", "swingUp").setValue(c.swingUp);
    const mhost::Picture p = grab();
    for (double side : {1.0, -1.0}) {
      for (int k = 1; k < c.dashes; ++k) EXPECT_TRUE(colourNear(p, onArc(6 * k + 1.5, side), red)) << k;
      // Between the dashes and past the last one: no red at the radius of the arc.
      for (int k = 1; k < c.dashes; ++k) EXPECT_FALSE(colourNear(p, onArc(6 * k - 1.5, side), red, 0)) << k;
      EXPECT_FALSE(colourNear(p, onArc(6 * c.dashes + 1.5, side), red, 0));
      // The boundary line reaches the limit.
      EXPECT_TRUE(colourNear(p, onArc(c.swingUp, side, 0.3), red));
    }
  }
  // Not selected: a blue ball of radius 0.5 and no limits.
  MGlobal::clearSelectionList();
  const mhost::Picture plain = grab();
  EXPECT_EQ(pixelsOf(plain, red), 0);
  EXPECT_GT(pixelsOf(plain, bytes(0.2f, 0.2f, 0.9f)), 0);
}

TEST_F(HelperDrawings, ATwistArcEndsAtTheFirstStepBeyondItsLimit) {
  shape("HrdPhyJoint", "joint");
  select("joint");
  // Seen from the front the ball's twist arcs, at height 0.289 turned to x = 0.289, run along y.
  look(1.2, 600, true);
  const Rgb magenta = bytes(1.0f, 0.0f, 1.0f);
  const mhost::Picture p = grab();
  // twistUp 15: steps to 18 degrees; the arc is (0.289, 0.15 sin a, 0.15 cos a) after the turn.
  const auto at = [](double degrees) {
    const double a = degrees * M_PI / 180.0;
    return MPoint(0.289, 0.15 * std::sin(a), 0.15 * std::cos(a));
  };
  EXPECT_TRUE(colourNear(p, at(15), magenta));
  EXPECT_FALSE(colourNear(p, at(28), magenta, 0));
}

// A hinge is not turned: its red fan (swingUp) lies on the +z side of the y-z plane only, its blue
// one (swingDw) on the -z side.
TEST_F(HelperDrawings, ASelectedHingeFansItsTwoLimitsOnOppositeSides) {
  shape("HrdPhyJoint", "hinge");
  mel("setAttr hingeShape.jointType 2; setAttr hingeShape.swingUp 40; setAttr hingeShape.swingDw 20;");
  select("hinge");
  // Looking along -x: world -z to the right of the screen, y up.
  mhost::setViewSize(600, 600);
  mhost::ViewCamera c;
  c.orthographic = true;
  c.orthographicWidth = 1.2;
  c.filmFit = 1;
  const double rows[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {500, 0, 0, 1}};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) c.worldMatrix.matrix[r][k] = rows[r][k];
  c.nearClipPlane = 0.1;
  c.farClipPlane = 2000.0;
  mhost::setViewCamera(c);
  const mhost::Picture p = grab();
  const Rgb red = bytes(1.0f, 0.1f, 0.1f), blue = bytes(0.1f, 0.1f, 1.0f);
  const auto at = [](double degrees, double side) {
    const double a = degrees * M_PI / 180.0;
    return MPoint(0.0, 0.4 * std::cos(a), side * 0.4 * std::sin(a));
  };
  EXPECT_TRUE(colourNear(p, at(31.5, 1.0), red));  // dash 5 of 7 up to 40 degrees
  EXPECT_FALSE(colourNear(p, at(31.5, -1.0), red, 0));
  EXPECT_TRUE(colourNear(p, at(13.5, -1.0), blue));  // dash 2 of 4 up to 20 degrees
  EXPECT_FALSE(colourNear(p, at(25.5, -1.0), blue, 0));
  EXPECT_FALSE(colourNear(p, at(13.5, 1.0), blue, 0));
}

TEST_F(HelperDrawings, AKinePrimSphereIsDrawnRoundAtItsSmallestScale) {
  shape("HrdKinePrim", "prim");
  mel("setAttr primShape.primType 1; setAttr prim.scale 2 4 8;");
  look(10.0, 300);
  const Rgb green = bytes(0.6f, 0.9f, 0.4f);
  mhost::Picture p = grab();
  // Diameter 2: the outline crosses x = 1 and z = 1, not 2.
  EXPECT_TRUE(colourNear(p, MPoint(1.0, 0, 0), green, 2));
  EXPECT_TRUE(colourNear(p, MPoint(0, 0, 1.0), green, 2));
  EXPECT_FALSE(colourNear(p, MPoint(0, 0, 2.0), green, 2));
  // A box fills its scale: the cube of edge 1 stretched to 2 x 8 seen from above.
  mel("setAttr primShape.primType 0;");
  p = grab();
  EXPECT_TRUE(colourNear(p, MPoint(1.0, 0, 3.0), green, 2));
  EXPECT_TRUE(colourNear(p, MPoint(0.5, 0, 4.0), green, 2));
  // Selected, white.
  select("prim");
  EXPECT_TRUE(colourNear(grab(), MPoint(1.0, 0, 3.0), bytes(1.0f, 1.0f, 1.0f), 2));
  // Flat, it draws nothing.
  mel("setAttr prim.scaleY 0;");
  EXPECT_EQ(drawnPixels(grab()), 0);
}

TEST_F(HelperDrawings, TheDebugViewerDrawsSingleShapeBodiesInItsColour) {
  shape("HrdPhyDebug", "viewer");
  mel("setAttr viewerShape.colorIndex 20; setAttr viewer.translateX 50;");
  // A free box at (2, 0, 0) and an actor of two boxes at (-2, 0, 0).
  physx::PxRigidDynamic* single = dropBox(physx::PxVec3(2.0f, 0.0f, 0.0f), physx::PxVec3(0.5f));
  physx::PxRigidDynamic* pair =
      physics().createRigidDynamic(physx::PxTransform(physx::PxVec3(-2.0f, 0.0f, 0.0f)));
  physx::PxMaterial* material = physics().createMaterial(0.5f, 0.5f, 0.0f);
  pair->createShape(physx::PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
  pair->createShape(physx::PxBoxGeometry(0.5f, 0.5f, 0.5f), *material,
                    physx::PxTransform(physx::PxVec3(0, 0, 1)));
  material->release();
  scene().addActor(*pair);
  // And a ball of radius 0.5 at (0, 0, 2).
  physx::PxRigidDynamic* ball =
      physics().createRigidDynamic(physx::PxTransform(physx::PxVec3(0.0f, 0.0f, 2.0f)));
  physx::PxMaterial* ballMaterial = physics().createMaterial(0.5f, 0.5f, 0.0f);
  ball->createShape(physx::PxSphereGeometry(0.5f), *ballMaterial);
  ballMaterial->release();
  scene().addActor(*ball);
  look(8.0, 400);
  const Rgb blue = bytes(0.41f, 0.67f, 1.0f);
  const mhost::Picture p = grab();
  // The single box's wire outline, 2.5 % larger than the box, in world space (not at the node).
  EXPECT_TRUE(colourNear(p, MPoint(2.0 + 0.5125, 0, 0), blue, 2));
  EXPECT_FALSE(colourNear(p, MPoint(-2.0 + 0.5125, 0, 0), blue, 2));
  EXPECT_TRUE(colourNear(p, MPoint(0.5, 0, 2.0), blue, 2));
  EXPECT_FALSE(colourNear(p, MPoint(1.0, 0, 2.0), blue, 2));
  EXPECT_EQ(
      static_cast<throng::HrdPhyDebug*>(MFnDependencyNode(named("viewerShape")).userNode())->drawColor(),
      (std::array<float, 3>{{0.41f, 0.67f, 1.0f}}));
  mel("setAttr viewerShape.showBody 0;");
  EXPECT_EQ(pixelsOf(grab(), blue), 0);
  single->release();
  pair->release();
  ball->release();
}

}  // namespace
