// The root motion's host-free moves against the host's own object-space MFnTransform::translateBy
// and rotateBy, on transforms with every part that enters the moves (translation, rotation, scale,
// shear, rotate axis) set at random. Translations agree within 1e-9 (values of order 10), rotation
// matrices within 1e-12 per element, and the xyz angles within 1e-9 radians away from gimbal lock.

#include "motion/RootMotion.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnTransform.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPxTransform.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace throng;

TEST(RootMotionAgainstTheHost, MovesAsTheHostsObjectSpaceTranslateAndRotate) {
  mhost::Scene::current().newScene();
  std::mt19937 random(2718u);
  std::uniform_real_distribution<double> angle(-3.0, 3.0);
  std::uniform_real_distribution<double> span(-10.0, 10.0);
  std::uniform_real_distribution<double> size(0.5, 2.0);
  std::uniform_real_distribution<double> slant(-0.3, 0.3);
  for (int round = 0; round < 40; ++round) {
    MFnTransform fn;
    const MObject node = fn.create();
    const double translation[3] = {span(random), span(random), span(random)};
    double rotation[3] = {angle(random), angle(random), angle(random)};
    if (round == 0) rotation[1] = 1.5707963267948966;  // starts at gimbal lock
    const double scale[3] = {size(random), size(random), size(random)};
    const double shear[3] = {slant(random), slant(random), slant(random)};
    const double axisAngles[3] = {angle(random), angle(random), angle(random)};
    fn.setTranslation(MVector(translation[0], translation[1], translation[2]), MSpace::kTransform);
    fn.setRotation(MEulerRotation(rotation[0], rotation[1], rotation[2]));
    fn.setScale(scale);
    fn.setShear(shear);
    MPlug(node, MPxTransform::rotateAxisX).setValue(axisAngles[0]);
    MPlug(node, MPxTransform::rotateAxisY).setValue(axisAngles[1]);
    MPlug(node, MPxTransform::rotateAxisZ).setValue(axisAngles[2]);
    const MQuaternion axis = MEulerRotation(axisAngles[0], axisAngles[1], axisAngles[2]).asQuaternion();
    const double rotateAxis[4] = {axis.x, axis.y, axis.z, axis.w};

    RootMotionMoves moves(translation, rotation, scale, shear, rotateAxis);
    for (int step = 0; step < 4; ++step) {
      const double move[3] = {span(random), span(random), span(random)};
      const double turn[3] = {0.2 * angle(random), 0.2 * angle(random), 0.2 * angle(random)};
      moves.translateBy(move);
      fn.translateBy(MVector(move[0], move[1], move[2]), MSpace::kObject);
      moves.rotateBy(turn);
      fn.rotateBy(MEulerRotation(turn[0], turn[1], turn[2]), MSpace::kObject);
    }

    const MVector hostTranslation = fn.getTranslation(MSpace::kTransform);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(moves.translation()[i], hostTranslation[i], 1e-9) << round;
    MEulerRotation host;
    fn.getRotation(host);
    double ours[3];
    moves.rotation(ours);
    const MMatrix a = MEulerRotation(ours[0], ours[1], ours[2]).asMatrix();
    const MMatrix b = host.asMatrix();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(a(r, c), b(r, c), 1e-12) << round;
    if (std::fabs(host.y) < 1.55) {
      EXPECT_NEAR(ours[0], host.x, 1e-9) << round;
      EXPECT_NEAR(ours[1], host.y, 1e-9) << round;
      EXPECT_NEAR(ours[2], host.z, 1e-9) << round;
    }
  }
}

}  // namespace
