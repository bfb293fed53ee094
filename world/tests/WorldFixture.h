#pragma once
// A fresh scene with the environment node types registered from the plug-in's table, small scene
// builders (curves, planes, lattices) and the view helpers of the drawing tests: a camera looking
// straight down, pictures grabbed from the real OpenGL view, and colour checks near a point.

#include "plugin/PluginEntry.h"
#include "plugin/PluginTable.h"
#include "world/Palettes.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Scene.h>
#include <mayahost/SceneFile.h>
#include <mayahost/Strings.h>
#include <mayahost/TimeControl.h>
#include <mayahost/Viewport.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace worldtest {

using Rgb = std::array<int, 3>;

inline Rgb bytesOf(const throng::DrawColor& c) {
  return {static_cast<int>(std::lround(c[0] * 255.0f)), static_cast<int>(std::lround(c[1] * 255.0f)),
          static_cast<int>(std::lround(c[2] * 255.0f))};
}

inline const Rgb kBackground = bytesOf({mhost::kViewBackground[0], mhost::kViewBackground[1],
                                         mhost::kViewBackground[2]});

/// The node types of the environment, as the plug-in registers them.
inline const std::set<std::string>& worldTypeNames() {
  static const std::set<std::string> names = {"HrdBound", "HrdCrossroad", "HrdTerrain", "HrdRoad", "HrdPath",
                                              "HrdSpot",  "HrdWind",      "HrdZone",    "HrdFormation",
                                              "HrdPlace"};
  return names;
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::clearLog();
    plugin_ = mhost::makeInProcessPlugin("worldTests");
    registerNodeTypes(worldTypeNames());
  }
  /// Registers the plug-in's node types of these names (from its table) in the test's plug-in.
  void registerNodeTypes(const std::set<std::string>& names) {
    MFnPlugin fn(plugin_);
    for (const throng::Registration& r : throng::throngRegistrations()) {
      if (r.kind != throng::RowKind::kNodeType || !names.count(r.name)) continue;
      ASSERT_TRUE(r.built()) << r.name;
      if (r.nodeKind == throng::NodeKind::kTransform) {
        ASSERT_TRUE(fn.registerTransform(r.name, MTypeId(r.typeId), r.creator, r.initialize,
                                         throng::HrdNodeMatrix::creator, throng::HrdNodeMatrix::id))
            << r.name;
        continue;
      }
      const MPxNode::Type kind =
          r.nodeKind == throng::NodeKind::kLocator ? MPxNode::kLocatorNode : MPxNode::kDependNode;
      ASSERT_TRUE(fn.registerNode(r.name, MTypeId(r.typeId), r.creator, r.initialize, kind)) << r.name;
    }
  }
  void TearDown() override {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    mhost::resetTimeState();
    mhost::resetView();
  }

  /// A new node of the type: for a locator the shape (under a new transform, or under `parent`).
  static MObject create(const char* type, const char* name = "", const MObject& parent = MObject::kNullObj) {
    MStatus status;
    MFnDependencyNode probe;
    if (std::string(type) == "HrdTerrain") {
      MObject node = probe.create(type, name, &status);
      EXPECT_TRUE(status) << type;
      return node;
    }
    MObject made = MFnDagNode().create(type, name, parent, &status);
    EXPECT_TRUE(status) << type;
    if (!parent.isNull()) return made;
    return MFnDagNode(made).child(0);
  }
  static MPlug plug(const MObject& node, const char* name) { return MFnDependencyNode(node).findPlug(name, false); }
  static MObject named(const char* name) {
    MSelectionList list;
    MObject found;
    if (list.add(name)) list.getDependNode(0, found);
    return found;
  }
  static MObject parentOf(const MObject& node) { return MFnDagNode(node).parent(0); }
  static void connect(const MObject& from, const char* fromPlug, const MObject& to, const char* toPlug) {
    const std::string cmd = "connectAttr " + mhost::str(MFnDependencyNode(from).name()) + "." + fromPlug +
                            " " + mhost::str(MFnDependencyNode(to).name()) + "." + toPlug + ";";
    ASSERT_TRUE(MGlobal::executeCommand(cmd.c_str())) << cmd;
  }
  static void mel(const std::string& text) { ASSERT_TRUE(MGlobal::executeCommand(text.c_str())) << text; }

  /// A curve shape of degree `degree` through host-style knots; its transform is `name`.
  static MObject curve(const char* name, const std::vector<MPoint>& cvs, const std::vector<double>& knots,
                       int degree = 1) {
    std::string error;
    mhost::NodePtr top = mhost::makeCurve(name, cvs, knots, degree, 1, &error);
    EXPECT_TRUE(top) << error;
    return top ? mhost::objectHandle(mhost::curveShapeOf(top.get())->shared_from_this()) : MObject();
  }

  // ---- the view ----

  /// An orthographic camera `width` units across a square view of `pixels`, placed by the rows of
  /// its world matrix (x: screen right, y: screen up, z: towards the viewer, then its position).
  static void lookThrough(const double (&rows)[4][4], double width, int pixels) {
    mhost::setViewSize(pixels, pixels);
    mhost::ViewCamera c;
    c.orthographic = true;
    c.orthographicWidth = width;
    c.filmFit = 1;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) c.worldMatrix.matrix[r][k] = rows[r][k];
    c.nearClipPlane = 0.1;
    c.farClipPlane = 2000.0;
    mhost::setViewCamera(c);
  }
  /// Looks straight down -Y from above the origin: world x to the right, world -z up the screen.
  static void lookDown(double width, int pixels = 200) {
    const double rows[4][4] = {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 500, 0, 1}};
    lookThrough(rows, width, pixels);
  }
  /// Looks along -Z at the X-Y plane.
  static void lookFront(double width, int pixels = 200) {
    const double rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 500, 1}};
    lookThrough(rows, width, pixels);
  }
  static mhost::Picture grab() {
    mhost::Picture p;
    std::string error;
    EXPECT_TRUE(mhost::grabView(&p, &error)) << error;
    return p;
  }
  static std::array<int, 2> pixelOf(const MPoint& world) {
    short x = -1, y = -1;
    M3dView::active3dView().worldToView(world, x, y);
    return {x, y};
  }
  static Rgb pixel(const mhost::Picture& p, int x, int y) {
    if (x < 0 || y < 0 || x >= static_cast<int>(p.width) || y >= static_cast<int>(p.height)) return {-1, -1, -1};
    const unsigned char* c = p.at(static_cast<unsigned>(x), static_cast<unsigned>(y));
    return {c[0], c[1], c[2]};
  }
  static bool close(const Rgb& a, const Rgb& b, int tolerance = 3) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
  }
  /// True when some pixel within `radius` pixels of the world point has the colour.
  static bool colourNear(const mhost::Picture& p, const MPoint& world, const Rgb& colour, int radius = 2) {
    const std::array<int, 2> at = pixelOf(world);
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx)
        if (close(pixel(p, at[0] + dx, at[1] + dy), colour)) return true;
    return false;
  }
  /// True when every pixel within `radius` of the world point is the background.
  static bool blankNear(const mhost::Picture& p, const MPoint& world, int radius = 2) {
    const std::array<int, 2> at = pixelOf(world);
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx)
        if (!close(pixel(p, at[0] + dx, at[1] + dy), kBackground)) return false;
    return true;
  }
  /// The number of pixels that are not the background.
  static int drawnPixels(const mhost::Picture& p) {
    int n = 0;
    for (unsigned y = 0; y < p.height; ++y)
      for (unsigned x = 0; x < p.width; ++x)
        if (!close(pixel(p, static_cast<int>(x), static_cast<int>(y)), kBackground)) ++n;
    return n;
  }
  static void select(const MObject& node) {
    MSelectionList list;
    list.add(MFnDependencyNode(node).name());
    MGlobal::setActiveSelectionList(list);
  }

  MObject plugin_;
};

}  // namespace worldtest
