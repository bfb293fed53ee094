/*
 * Redraws the whole diagram each frame from a fresh walk of the scene. drawFrame lends the GL
 * table to the drawing methods through gl_ and runs drawTransitionMap, which gathers the nodes,
 * reads the traced agent and then draws node by node. Transitions are drawn from the shell's side
 * only: lines from its upstream nodes and one to its first downstream state. The drawing methods
 * share colour_, a copy of the colour last set. Depth testing, not drawing order, decides what
 * covers what, so the small z offsets matter.
 */
#include "editor/TransitionMap.h"

#include "core/GlDraw.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "core/Text.h"
#include "editor/MapLayout.h"
#include "motion/ActionNode.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MItDag.h>

#include <GL/freeglut.h>

#include <algorithm>
#include <new>
#include <vector>

namespace throng {
namespace {

MGLFunctionTable* gTransitionMapGl = nullptr;

constexpr const char* kMapStateMarker = "_state_";
constexpr const char* kMapShellMarker = "_actionShell_";
constexpr Float3 kMapBlack = {0.0f, 0.0f, 0.0f};

// The diagram position of a state or shell, at z 0.
Float3 mapDrawPosition(const MObject& node) {
  double x = 0.0, y = 0.0;
  mapNodePosition(node, &x, &y);
  return {float(x), float(y), 0.0f};
}

// The nodes of the map: the states and shells, and the actions, of every qualifying agent group.
void collectMapNodes(const std::string& active, std::vector<MObject>* drawn, std::vector<MObject>* actions) {
  // The outer walk looks for groups in the whole DAG, the inner one stays within a qualifying
  // group's subtree. The walk order fixes the drawing order and, through collectMapGroups, the
  // group colours.
  for (MItDag it; !it.isDone(); it.next()) {
    const MObject group = it.currentItem();
    if (!hasTypeId(group, kHrdAgentGroupTypeId) || !mapGroupQualifies(editorNodeName(group), active))
      continue;
    MItDag below;
    below.reset(group);
    for (; !below.isDone(); below.next()) {
      const MObject node = below.currentItem();
      if (isMapStateNode(node) || isMapShellNode(node))
        drawn->push_back(node);
      else if (hasTypeId(node, HrdAction::id.id()))
        actions->push_back(node);
    }
  }
}

int mapListIndex(const std::vector<std::string>& list, const std::string& item) {
  const auto found = std::find(list.begin(), list.end(), item);
  return found == list.end() ? -1 : int(found - list.begin());
}

// The `group` texts of the shells of the draw list, each once, in draw-list order.
void collectMapGroups(const std::vector<MObject>& drawn, std::vector<std::string>* groups) {
  // The position in this list becomes the palette index of the group's label: shells with groups
  // a, b, a give {a, b} and the indices 0, 1, 0. An empty group text takes a place too and shifts
  // those after it.
  for (const MObject& node : drawn) {
    if (!isMapShellNode(node)) continue;
    const std::string group = readText(node, "group");
    if (mapListIndex(*groups, group) < 0) groups->push_back(group);
  }
}

// What the frame knows of the traced agent.
struct TracedAgent {
  bool inTransition = false;
  float phase = 0.0f;
  std::string current, next, target;
  std::vector<std::string> blendNames;
  std::vector<float> blendWeights;
};

TracedAgent readTracedAgent() {
  TracedAgent t;
  const MObject info = findAgentInfoNode();
  if (info.isNull()) return t;
  t.inTransition = plugBool(info, "inTrans");
  t.phase = plugFloat(info, "phase");
  t.current = readText(info, "currentA");
  t.next = readText(info, "nextA");
  t.target = readText(info, "targetA");
  // blendNames and blendWeights are parallel: an index found in the first is used directly on the
  // second, so they must stay equally long.
  collectBlendWeights(plugShort(info, "nbBlend"), readTextList(info, "blendA"),
                      readFloatList(info, "blendAct"), &t.blendNames, &t.blendWeights);
  return t;
}

}  // namespace

void ensureTransitionMapCamera() {
  ensureEditorCamera(kTransitionMapCameraName, {{"tz", 10.0}});
}

HrdTransitionMap::HrdTransitionMap() : EditorViewRenderer("HrdTransitionMap", "Throng - Transition Map") {}

HrdTransitionMap::~HrdTransitionMap() {
  gTransitionMapGl = nullptr;
}

MViewportRenderer* HrdTransitionMap::make() {
  return new (std::nothrow) HrdTransitionMap;
}

MGLFunctionTable*& HrdTransitionMap::glTable() const {
  return gTransitionMapGl;
}

void HrdTransitionMap::drawFrame(MGLFunctionTable& gl) {
  // gl_ is set only between these two assignments. The drawing methods dereference it without a
  // test, so they must be called from within a frame.
  gl_ = &gl;
  drawTransitionMap();
  gl_ = nullptr;
}

void HrdTransitionMap::setColour(const Float3& rgb) {
  // glPopAttrib restores GL's colour but not this copy, so a method that pops the attributes also
  // has to put colour_ back itself.
  colour_ = rgb;
  gl_->glColor3f(rgb[0], rgb[1], rgb[2]);
}

void HrdTransitionMap::setMapPaletteColour(int16_t index) {
  setColour(mapPaletteColour(index));
}

bool HrdTransitionMap::drawTransitionMap() {
  const MObject selected = firstSelectedObject();
  ensureTransitionMapCamera();
  clearSelectionCallback();
  const MObject global = findGlobalNode();
  const std::string active = readText(global, "activeAgentName");
  const bool simpleTransitions = plugBool(global, "smpTrans");

  std::vector<MObject> drawn, actions;
  collectMapNodes(active, &drawn, &actions);
  std::vector<std::string> groups;
  collectMapGroups(drawn, &groups);
  std::vector<std::string> actionNames;
  for (const MObject& action : actions)
    actionNames.push_back(text::nodeBaseName(editorNodeName(action), "_action_"));

  // GL_ENABLE_BIT covers the stipple switch used below, but no bit here covers the line width, so
  // the loop sets that back to 1 itself.
  GlAttributeScope saved(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT);
  gl_->glClearColor(kMapBackground[0], kMapBackground[1], kMapBackground[2], 0.0f);
  gl_->glClear(MGL_COLOR_BUFFER_BIT | MGL_DEPTH_BUFFER_BIT);
  gl_->glDisable(MGL_LIGHTING);
  gl_->glEnable(MGL_DEPTH_TEST);
  if (simpleTransitions) drawSimpleTransitionWatermark();

  const TracedAgent traced = readTracedAgent();
  for (const MObject& node : drawn) {
    const bool isSelected = !selected.isNull() && node == selected;
    const Float3 at = mapDrawPosition(node);
    const std::string name = editorNodeName(node);
    if (isMapStateNode(node)) {
      // Must precede drawStateBox, which has no colour parameter and fills the box with the
      // current colour_.
      setMapPaletteColour(plugShort(node, "colorId"));
      drawStateBox(at[0], at[1], mapNodeLabel(name, kMapStateMarker), plugBool(node, "ready"),
                   plugBool(node, "break"), isSelected);
      continue;
    }
    ActionShellLook look;
    look.x = at[0];
    look.y = at[1];
    look.actionName = mapNodeLabel(name, kMapShellMarker);
    look.group = readText(node, "group");
    look.blendGroup = readText(node, "bgroup");
    look.showBlendGroup = !look.blendGroup.empty();
    look.weight = plugShort(node, "weight");
    look.showGroup = text::isValidName(look.group);
    look.groupColour = int16_t(mapListIndex(groups, look.group));
    look.ready = plugBool(node, "ready");
    look.brk = plugBool(node, "break");
    look.hasAction = mapListIndex(actionNames, look.actionName) >= 0;
    look.code = actionStateCode(look.actionName, traced.current, traced.next, traced.target);
    look.selected = isSelected;
    const int blend = mapListIndex(traced.blendNames, look.actionName);
    look.blended = blend >= 0;
    look.blendWeight = look.blended ? traced.blendWeights[size_t(blend)] : 0.0f;
    drawActionShell(look);

    // The shell's transitions.
    gl_->glLineWidth(2.0f);
    const std::vector<MObject> upstream = walkedNodes(node, false);
    for (const MObject& from : upstream) {
      const Float3 fromAt = mapDrawPosition(from);
      if (isMapStateNode(from)) {
        const Float3 colour = transitionColour(mapPaletteColour(plugShort(from, "colorId")), look.code);
        // During a transition the marker is drawn on the lines into a shell of code 2; outside
        // one, on the line out of a shell of code 1, further down. The two tests of inTransition
        // exclude each other.
        if (look.code == 2 && traced.inTransition) drawPhaseMarker(fromAt, at, colour, traced.phase);
        drawTransitionLine(fromAt, at, colour);
      } else if (isMapShellNode(from)) {
        gl_->glEnable(MGL_LINE_STIPPLE);
        gl_->glLineStipple(1, 0x00FF);
        drawTransitionLine(fromAt, at, kMapBlack);
        gl_->glDisable(MGL_LINE_STIPPLE);
        drawArrowHead(fromAt, at, kMapBlack);
      }
    }
    const std::vector<MObject> downstream = walkedNodes(node, true);
    // Only the first downstream node counts; if it is not a state, no outgoing line is drawn.
    if (!downstream.empty() && isMapStateNode(downstream.front())) {
      // The outgoing line takes the colour of the first upstream state: with a shell, a state of
      // colorId 4 and a state of colorId 7 upstream, in that order, base becomes 4. Without an
      // upstream state it stays kMapPaletteBlack.
      int16_t base = kMapPaletteBlack;
      for (const MObject& from : upstream) {
        if (!isMapStateNode(from)) continue;
        base = plugShort(from, "colorId");
        break;
      }
      const Float3 colour = transitionColour(mapPaletteColour(base), look.code);
      const Float3 toAt = mapDrawPosition(downstream.front());
      if (look.code == 1 && !traced.inTransition) drawPhaseMarker(at, toAt, colour, traced.phase);
      drawTransitionLine(at, toAt, colour);
      drawArrowHead(at, toAt, colour);
    }
    gl_->glLineWidth(1.0f);
  }
  return true;
}

void HrdTransitionMap::drawStateBox(float x, float y, const std::string& label, bool ready, bool brk,
                                    bool selected) {
  const Float3 body = colour_;
  gl_->glPushAttrib(MGL_CURRENT_BIT);
  gl_->glPushMatrix();
  gl_->glTranslatef(x, y, 0.0f);
  // The z steps below are scaled as well: 0.5 back is only 0.005 units, yet enough for the larger
  // cube to show just as a border around the body.
  gl_->glScalef(4.0f, 2.0f, 0.01f);
  setColour(body);
  drawSolidCube(2.0f);
  Float3 frame;
  if (stateFrameColour(ready, brk, &frame)) {
    gl_->glTranslatef(0.0f, 0.0f, -0.5f);
    setColour(frame);
    drawSolidCube(2.2f);
  }
  if (selected) {
    gl_->glTranslatef(0.0f, 0.0f, -0.5f);
    setColour(kMapBlack);
    drawSolidCube(2.2f);
  }
  gl_->glTranslatef(0.0f, 0.0f, 2.0f);
  setColour(kMapBlack);
  gl_->glScalef(0.003f, 0.005f, 1.0f);
  drawCentredLabel(0.0f, -35.0f, label);
  gl_->glPopMatrix();
  gl_->glPopAttrib();
  colour_ = body;
}

void HrdTransitionMap::drawActionShell(const ActionShellLook& look) {
  const Float3 saved = colour_;
  gl_->glPushAttrib(MGL_CURRENT_BIT);
  gl_->glPushMatrix();
  gl_->glTranslatef(look.x, look.y, 0.0f);
  gl_->glScalef(4.0f, 2.0f, 0.01f);
  const Float3 body = shellBodyColour(look.blended, look.blendWeight);
  setColour(body);
  // With two stacks the sphere is a double cone whose outline, scaled by 4 and 2, is the ellipse.
  // The 1.1 cone behind it shows only as a rim.
  glutSolidSphere(1.0, 35, 2);
  Float3 ring;
  if (shellRingColour(look.ready, look.brk, look.code, &ring)) {
    gl_->glTranslatef(0.0f, 0.0f, -0.5f);
    setColour(ring);
    glutSolidSphere(1.1, 35, 2);
  }
  if (look.selected) {
    gl_->glTranslatef(0.0f, 0.0f, -0.5f);
    setColour(kMapBlack);
    glutSolidSphere(1.1, 35, 2);
  }
  gl_->glTranslatef(0.0f, 0.0f, 2.0f);
  setColour(kMapBlack);
  gl_->glScalef(0.003f, 0.005f, 1.0f);
  setColour(look.hasAction ? kMapBlack : kMapNoActionLabelColour);
  drawCentredLabel(0.0f, -35.0f, look.actionName);
  if (look.showGroup) {
    setMapPaletteColour(look.groupColour);
    gl_->glPushMatrix();
    gl_->glScalef(0.5f, 0.5f, 1.0f);
    // With all scales applied, -500 puts the group 2.5 units below the centre, under the ellipse,
    // and 728 puts the weight about 4.4 to the right, past the edge at 4.
    drawCentredLabel(0.0f, -500.0f, look.group);
    drawCentredLabel(728.0f, -35.0f, text::intToString(look.weight));
    gl_->glPopMatrix();
  }
  if (look.blended) {
    // l is the empty share of the bar. Shifting the shrunken cube left by 25 * l keeps its left
    // end fixed: a fill of 0.4 gives l 0.6, a shift of -15 and a half width of 10, so it spans -25
    // to -5.
    const float l = 1.0f - blendBarFill(look.blendWeight);
    setColour(body);
    gl_->glPushMatrix();
    gl_->glTranslatef(0.0f, -250.0f, -50.0f);
    gl_->glScalef(10.0f, 1.0f, 0.1f);
    gl_->glPushMatrix();
    gl_->glTranslatef(-25.0f * l, 0.0f, 0.0f);
    gl_->glScalef(1.0f - l, 1.0f, 1.0f);
    drawSolidCube(50.0f);
    gl_->glPopMatrix();
    gl_->glTranslatef(0.0f, 0.0f, -100.0f);
    setColour(kMapBlack);
    drawSolidCube(50.0f);
    gl_->glPopMatrix();
  }
  if (look.showBlendGroup) {
    setColour({1.0f, 1.0f, 1.0f});
    gl_->glPushMatrix();
    gl_->glScalef(0.5f, 0.5f, 1.0f);
    drawCentredLabel(0.0f, 460.0f, look.blendGroup);
    gl_->glPopMatrix();
  }
  gl_->glPopMatrix();
  gl_->glPopAttrib();
  colour_ = saved;
}

void HrdTransitionMap::drawTransitionLine(const Float3& from, const Float3& to, const Float3& colour) {
  setColour(colour);
  gl_->glBegin(MGL_LINES);
  // Slightly behind z 0, so the node bodies hide the line ends that run to their centres.
  gl_->glVertex3f(from[0], from[1], -0.1f);
  gl_->glVertex3f(to[0], to[1], -0.1f);
  gl_->glEnd();
}

void HrdTransitionMap::drawArrowHead(const Float3& from, const Float3& to, const Float3& colour) {
  const ArrowPlacement p = arrowHeadPlacement(from[0], from[1], to[0], to[1]);
  setColour(colour);
  gl_->glPushMatrix();
  // The tip is the local origin, so it lands exactly on the computed point, and the rotation
  // swings the barbs, which lie along local +x, around it.
  gl_->glTranslatef(p.tipX, p.tipY, to[2]);
  gl_->glRotatef(p.degrees, 0.0f, 0.0f, 1.0f);
  gl_->glBegin(MGL_QUADS);
  gl_->glVertex3f(0.0f, 0.0f, 0.0f);
  gl_->glVertex3f(2.2f, -1.0f, 0.0f);
  gl_->glVertex3f(1.6f, 0.0f, 0.0f);
  gl_->glVertex3f(2.2f, 1.0f, 0.0f);
  gl_->glEnd();
  gl_->glPopMatrix();
}

void HrdTransitionMap::drawPhaseMarker(const Float3& from, const Float3& to, const Float3& colour,
                                       float phase) {
  const Float2 at = phaseMarkerPoint(from[0], from[1], to[0], to[1], phase);
  setColour(colour);
  gl_->glPushMatrix();
  gl_->glTranslatef(at[0], at[1], -1.0f);
  gl_->glScalef(1.0f, 1.0f, 0.1f);
  glutSolidSphere(0.5, 10, 10);
  gl_->glPopMatrix();
}

void HrdTransitionMap::drawSimpleTransitionWatermark() {
  gl_->glPushMatrix();
  gl_->glScalef(0.02f, 0.02f, 0.02f);
  // The scale applies to this step too, so the text lies 40 units back, behind the diagram, and
  // the steps of 2500 below are 50 units each.
  gl_->glTranslatef(0.0f, 0.0f, -2000.0f);
  setColour({0.55f, 0.55f, 0.55f});
  gl_->glTranslatef(-12500.0f, -12500.0f, 0.0f);
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 10; ++column) {
      drawCentredLabel(0.0f, 0.0f, "Simple Transition");
      gl_->glTranslatef(2500.0f, 0.0f, 0.0f);
    }
    // Ten columns have moved the origin 25000 to the right; this undoes that and climbs one row.
    gl_->glTranslatef(-25000.0f, 2500.0f, 0.0f);
  }
  gl_->glPopMatrix();
}

}  // namespace throng
