// The output phase's edit of an agent's transform against the host's own object-space
// MFnTransform::translateBy and rotateBy, made one by one on a twin transform: after the edit's
// write the two transforms hold the same components to the bit, in every rotate order, with
// scale, shear, rotate axis and pivots set. The edit writes nothing before its flush, reads again
// after it, and hands a joint's moves to the host at once.

#include "motion/AgentTransformEdit.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnIkJoint.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPxTransform.h>
#include <maya/MVector.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <random>

namespace {

using throng::AgentTransformEdit;

struct TransformEditParts {
  double translation[3], rotation[3], scale[3], shear[3], axis[3];
  int order;
};

void setParts(const MObject& node, const TransformEditParts& p) {
  MFnTransform fn(node);
  fn.setTranslation(MVector(p.translation[0], p.translation[1], p.translation[2]), MSpace::kTransform);
  fn.setRotation(p.rotation, static_cast<MTransformationMatrix::RotationOrder>(p.order + 1));
  fn.setScale(p.scale);
  fn.setShear(p.shear);
  MPlug(node, MPxTransform::rotateAxisX).setValue(p.axis[0]);
  MPlug(node, MPxTransform::rotateAxisY).setValue(p.axis[1]);
  MPlug(node, MPxTransform::rotateAxisZ).setValue(p.axis[2]);
  MPlug(node, MPxTransform::rotatePivotX).setValue(0.7);
  MPlug(node, MPxTransform::scalePivotZ).setValue(-1.3);
}

// Translation and rotation as stored, with the rotate order.
std::vector<double> storedMoves(const MObject& node) {
  MFnTransform fn(node);
  const MVector t = fn.getTranslation(MSpace::kTransform);
  double r[3];
  MTransformationMatrix::RotationOrder order;
  fn.getRotation(r, order);
  return {t.x, t.y, t.z, r[0], r[1], r[2], static_cast<double>(order)};
}

TEST(AgentTransformEdit, MovesAsTheHostsCallsOneByOneToTheBitInEveryRotateOrder) {
  mhost::Scene::current().newScene();
  std::mt19937 random(1618u);
  std::uniform_real_distribution<double> angle(-3.0, 3.0);
  std::uniform_real_distribution<double> span(-10.0, 10.0);
  std::uniform_real_distribution<double> size(0.5, 2.0);
  std::uniform_real_distribution<double> slant(-0.3, 0.3);
  for (int order = 0; order < 6; ++order) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE("order " + std::to_string(order) + ", round " + std::to_string(round));
      TransformEditParts parts{{span(random), span(random), span(random)},
                               {angle(random), angle(random), angle(random)},
                               {size(random), size(random), size(random)},
                               {slant(random), slant(random), slant(random)},
                               {angle(random), angle(random), angle(random)},
                               order};
      const MObject edited = MFnTransform().create();
      const MObject twin = MFnTransform().create();
      setParts(edited, parts);
      setParts(twin, parts);
      const std::vector<double> before = storedMoves(edited);
      {
        AgentTransformEdit edit(&edited);
        MFnTransform host(twin);
        // Moves and turns about each axis in turn, a zero turn among them (it still rewrites the
        // angles through the quaternion).
        for (int word = 0; word < 9; ++word) {
          double by[3] = {0.0, 0.0, 0.0};
          by[word % 3] = word == 4 ? 0.0 : (word % 2 == 0 ? span(random) : 0.3 * angle(random));
          if (word % 2 == 0) {
            edit.translateBy(by);
            host.translateBy(MVector(by[0], by[1], by[2]), MSpace::kObject);
          } else {
            edit.rotateBy(by);
            host.rotateBy(MEulerRotation(by[0], by[1], by[2]), MSpace::kObject);
          }
        }
        EXPECT_EQ(storedMoves(edited), before) << "nothing is written before the flush";
      }
      EXPECT_EQ(storedMoves(edited), storedMoves(twin));
    }
  }
}

TEST(AgentTransformEdit, ReadsAgainAfterAFlushAndKeepsWhatTheCallerChanged) {
  mhost::Scene::current().newScene();
  const MObject node = MFnTransform().create();
  const MObject twin = MFnTransform().create();
  MFnTransform(node).setRotation(MEulerRotation(0.0, 1.5707963267948966 / 3.0, 0.0));
  MFnTransform(twin).setRotation(MEulerRotation(0.0, 1.5707963267948966 / 3.0, 0.0));
  AgentTransformEdit edit(&node);
  const double step[3] = {1.0, 0.0, 0.0};
  edit.translateBy(step);
  edit.flush();
  // Someone else moves the transform between two of the edit's moves.
  MFnTransform(node).setTranslation(MVector(5, 0, 0), MSpace::kTransform);
  MFnTransform(twin).setTranslation(MVector(5, 0, 0), MSpace::kTransform);
  edit.translateBy(step);
  MFnTransform(twin).translateBy(MVector(1, 0, 0), MSpace::kObject);
  // A caller's own change of the components (the root motion) is written with the moves.
  throng::TransformComponents* c = edit.components();
  ASSERT_NE(c, nullptr);
  c->translation[1] = 2.5;
  edit.changed(true, false);
  edit.flush();
  const MVector want = MFnTransform(twin).getTranslation(MSpace::kTransform);
  EXPECT_EQ(MFnTransform(node).getTranslation(MSpace::kTransform), MVector(want.x, 2.5, want.z));
}

TEST(AgentTransformEdit, AJointOrNoTransformGoesToTheHostAtOnce) {
  mhost::Scene::current().newScene();
  const MObject joint = MFnIkJoint().create();
  const MObject twin = MFnIkJoint().create();
  MFnIkJoint(joint).setOrientation(MEulerRotation(0.0, 0.0, 0.5));
  MFnIkJoint(twin).setOrientation(MEulerRotation(0.0, 0.0, 0.5));
  AgentTransformEdit edit(&joint);
  EXPECT_EQ(edit.components(), nullptr);
  const double move[3] = {1.0, 2.0, 0.0};
  const double turn[3] = {0.0, 0.4, 0.0};
  edit.translateBy(move);
  edit.rotateBy(turn);
  MFnTransform(twin).translateBy(MVector(1, 2, 0), MSpace::kObject);
  MFnTransform(twin).rotateBy(MEulerRotation(0.0, 0.4, 0.0), MSpace::kObject);
  EXPECT_EQ(storedMoves(joint), storedMoves(twin)) << "moved before any flush";

  const MObject none;
  AgentTransformEdit nothing(&none);
  EXPECT_EQ(nothing.components(), nullptr);
  nothing.translateBy(move);  // no transform: nothing to move, and no failure
  nothing.flush();
}

}  // namespace
