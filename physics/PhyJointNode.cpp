/*
 * Draws a joint's kind and, when the node is selected, its angle limits as coloured lines through
 * a Maya locator. Each draw reads the kind and four limits from the node's attributes, then
 * branches: a hinge is drawn straight along x, while a ball or shoulder is drawn after a quarter
 * turn that lays the helpers' y axis along the node's x. The helpers convert degrees to radians
 * and draw in whatever matrix is current, so they belong between beginGL() and endGL(), after that
 * turn.
 */
#include "physics/PhyJointNode.h"

#include "core/GlDraw.h"
#include "core/NodeTypeIds.h"
#include "physics/HelperDrawing.h"
#include "physics/KinePrimNode.h"

#include <maya/MFnDependencyNode.h>

#include <GL/freeglut.h>

#include <cmath>
#include <new>

namespace throng {
namespace {

using T = AttrType;

// The values must follow the order of the names in the `jointType` row, which Maya numbers from 0.
enum JointKind : short { kBall = 0, kShoulder = 1, kHinge = 2 };
// For rows that also carry a minimum and a maximum.
constexpr unsigned kLimited = kChannelBox | kMin | kMax;

// Long name, short name, type, default, settings, minimum, maximum: in creation order.
const AttrRow kPhyJointRows[] = {
    {"jointType", "jt", T::Enum, 0, kChannelBox, 0, 0, "ball:shoulder:hinge"},
    {"swingUp", "su", T::Int, 15, kLimited, 2, 172},
    {"swingDw", "ss", T::Int, 15, kLimited, 2, 172},
    {"twistUp", "tu", T::Int, 15, kLimited, 2, 172},
    {"twistDw", "td", T::Int, -15, kLimited, -172, -2},
};

}  // namespace

const MTypeId HrdPhyJoint::kTypeId(HrdPhyJoint::kTypeIdValue);
const char* const HrdPhyJoint::kTypeName = kHrdPhyJointTypeName;

HrdPhyJoint::~HrdPhyJoint() = default;

void* HrdPhyJoint::creator() {
  return new (std::nothrow) HrdPhyJoint;
}

MStatus HrdPhyJoint::initialize() {
  return createAttributes(kPhyJointRows, nullptr);
}

AttrTable HrdPhyJoint::attributeTable() {
  return AttrTable(kPhyJointRows);
}

MStatus HrdPhyJoint::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}

MBoundingBox HrdPhyJoint::boundingBox() const {
  return helperNodeBox();
}

namespace {

constexpr float kJointBlue[3] = {0.2f, 0.2f, 0.9f};
constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};

void vertex(float x, float y, float z) {
  glVertex3f(x, y, z);
}

// GL_LINES joins vertices in pairs, so the tip at height 0.55 is sent again for each of the four
// base corners; the line loop then closes the base.
void drawAxisArrow() {
  glColor3f(0.1f, 1.0f, 0.1f);
  const float base[4][3] = {
      {0.03f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.03f}, {-0.03f, 0.5f, 0.0f}, {0.0f, 0.5f, -0.03f}};
  glBegin(GL_LINES);
  vertex(0.0f, 0.0f, 0.0f);
  vertex(0.0f, 0.55f, 0.0f);
  for (const auto& b : base) {
    vertex(0.0f, 0.55f, 0.0f);
    vertex(b[0], b[1], b[2]);
  }
  glEnd();
  glBegin(GL_LINE_LOOP);
  for (const auto& b : base) vertex(b[0], b[1], b[2]);
  glEnd();
}

// A limit fan in the y-z plane (`inYZ`) or the x-y plane: the boundary line from the origin at
// `limit` radians and the dashed arc from 0 towards it, on the side `side` (+1 or -1) of the
// plane's second axis.
void drawFanSide(float radius, float limit, float side, bool inYZ) {
  // The angle is measured from the y axis. Radius 0.4 at 30 degrees on side +1 in the y-z plane
  // gives y = 0.346 and z = 0.2.
  const auto point = [&](float a) {
    const float across = side * radius * std::sin(a), up = radius * std::cos(a);
    if (inYZ) {
      vertex(0.0f, up, across);
    } else {
      vertex(across, up, 0.0f);
    }
  };
  glBegin(GL_LINES);
  vertex(0.0f, 0.0f, 0.0f);
  point(limit);
  const int dashes = arcPieceCount(limit);
  for (int k = 0; k < dashes; ++k) {
    // Dash 0 spans steps 0 to 1, dash 1 steps 2 to 3, dash 2 steps 4 to 5, so the gaps are as long
    // as the dashes.
    const float start = static_cast<float>(2 * k) * kDashStep;
    point(start);
    point(start + kDashStep);
  }
  glEnd();
}

void drawSwingFans(int swingUp, int swingDw) {
  const float su = static_cast<float>(swingUp) * kJointDegree;
  const float sd = static_cast<float>(swingDw) * kJointDegree;
  glColor3f(1.0f, 0.1f, 0.1f);
  drawFanSide(0.4f, su, 1.0f, true);
  drawFanSide(0.4f, su, -1.0f, true);
  glColor3f(0.1f, 0.1f, 1.0f);
  drawFanSide(0.34f, sd, 1.0f, false);
  drawFanSide(0.34f, sd, -1.0f, false);
}

// Here both limits share the y-z plane, one side each. Both attributes are positive, so the side
// argument supplies the direction: 15 and 15 show a range from 15 degrees towards +z to 15 degrees
// towards -z.
void drawHingeFans(int swingUp, int swingDw) {
  glColor3f(1.0f, 0.1f, 0.1f);
  drawFanSide(0.4f, static_cast<float>(swingUp) * kJointDegree, 1.0f, true);
  glColor3f(0.1f, 0.1f, 1.0f);
  drawFanSide(0.4f, static_cast<float>(swingDw) * kJointDegree, -1.0f, true);
}

// A twist arc at height 0.289, radius 0.15, in 6-degree steps up to the first beyond `limit`,
// on the side `side` of x, ending in an arrow head.
void drawTwistArc(float limit, float side) {
  const float step = 2.0f * kDashStep;
  const int steps = arcPieceCount(limit);
  const auto at = [&](float radius, float a) {
    // The arc runs around the y axis, starting at +z; side +1 turns towards -x and side -1 towards
    // +x.
    vertex(-side * radius * std::sin(a), 0.289f, radius * std::cos(a));
  };
  glBegin(GL_LINE_STRIP);
  // The end is inclusive: 3 steps send four points, at 0, 6, 12 and 18 degrees.
  for (int k = 0; k <= steps; ++k) at(0.15f, static_cast<float>(k) * step);
  glEnd();
  // The arrow head is two short lines that start one step back, at radii 0.14 and 0.16, and meet
  // at the end of the arc.
  const float last = static_cast<float>(steps) * step, previous = last - step;
  glBegin(GL_LINES);
  at(0.14f, previous);
  at(0.15f, last);
  at(0.16f, previous);
  at(0.15f, last);
  glEnd();
}

// `twistDw` lies between -172 and -2, so it is negated to give a positive arc length, and side -1
// turns it the other way: -15 becomes a 15-degree limit opposite to `twistUp`.
void drawTwistArcs(int twistUp, int twistDw) {
  glColor3f(1.0f, 0.0f, 1.0f);
  drawTwistArc(static_cast<float>(twistUp) * kJointDegree, 1.0f);
  glColor3f(1.0f, 1.0f, 0.1f);
  drawTwistArc(static_cast<float>(-twistDw) * kJointDegree, -1.0f);
}

}  // namespace

void HrdPhyJoint::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus status) {
  const MFnDependencyNode node(thisMObject());
  const short type = node.findPlug("jointType", false).asShort();
  swingUp_ = node.findPlug("swingUp", false).asInt();
  swingDw_ = node.findPlug("swingDw", false).asInt();
  twistUp_ = node.findPlug("twistUp", false).asInt();
  twistDw_ = node.findPlug("twistDw", false).asInt();
  const bool selected = isSelectedStatus(status);

  view.beginGL();
  {
    GlAttributeScope attributes(kGlPrimitiveAttributes | GL_LINE_BIT);
    GlMatrixScope matrix;
    glDisable(GL_LIGHTING);
    if (type == kHinge) {
      glLineWidth(3.0f);
      glColor3fv(selected ? kWhite : kJointBlue);
      glBegin(GL_LINES);
      vertex(-0.5f, 0.0f, 0.0f);
      vertex(0.5f, 0.0f, 0.0f);
      glEnd();
      if (selected) drawHingeFans(swingUp_, swingDw_);
      drawAxisArrow();
    } else {
      // Turns +y onto the node's +x, so the arrow, the cone and the middle of the swing fans all
      // point along x.
      glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
      glLineWidth(2.0f);
      glColor3fv(selected ? kWhite : kJointBlue);
      // The selected shape shrinks to 0.1 so that the fans, of radius 0.34 and 0.4, reach well
      // beyond it.
      const double size = selected ? 0.1 : 0.5;
      if (type == kShoulder) {
        // A scope of its own, so that the cone's placement does not carry over to the arrow and
        // fans drawn after it.
        GlMatrixScope cone;
        glTranslated(0.0, size, 0.0);
        // GLUT builds the cone with its base at z = 0 and its tip at z = height. This turn points
        // the tip down y, and the shift by the same height puts it at the origin with the base at
        // y = size.
        glRotated(90.0, 1.0, 0.0, 0.0);
        glutWireCone(size, size, 12, 4);
      } else {
        // A kind other than shoulder or hinge ends up here and is drawn as a ball.
        glutWireSphere(size, 12, 12);
      }
      if (type == kShoulder && selected) {
        drawSwingFans(swingUp_, swingDw_);
        drawAxisArrow();
      } else {
        drawAxisArrow();
        if (selected) {
          drawSwingFans(swingUp_, swingDw_);
          drawTwistArcs(twistUp_, twistDw_);
        }
      }
    }
    glLineWidth(1.0f);
  }
  view.endGL();
}

}  // namespace throng
