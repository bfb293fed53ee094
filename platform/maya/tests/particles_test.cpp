// Particle shapes as the plug-in reads them: particles emitted through the function set keep their
// positions and count, and a particle shape reached through its transform or made by MEL answers
// the same; positions and radii set by MEL answer as radii and come back from a saved scene.

#include <maya/MDoubleArray.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnParticleSystem.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MVectorArray.h>
#include <mayahost/SceneFile.h>

#include <HostLookups.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "HostTestSupport.h"

namespace {

class ParticlesTest : public ::testing::Test {
 protected:
  void SetUp() override { hosttest::freshScene(); }
};

using throngtest::named;

TEST_F(ParticlesTest, EmittedParticlesKeepTheirPositionsInOrder) {
  MFnParticleSystem particles;
  MStatus status;
  const MObject transform = particles.create(&status);
  ASSERT_TRUE(status);
  EXPECT_TRUE(transform.hasFn(MFn::kTransform));
  EXPECT_EQ(MFnDagNode(transform).name(), MString("particle1"));
  EXPECT_EQ(particles.name(), MString("particleShape1"));
  EXPECT_EQ(particles.count(), 0u);

  MPointArray points;
  points.append(MPoint(1, 2, 3));
  points.append(MPoint(-4, 0, 5));
  ASSERT_TRUE(particles.emit(points));
  ASSERT_TRUE(particles.emit(MPoint(0, 7, 0)));
  EXPECT_EQ(particles.count(), 3u);
  MVectorArray positions;
  particles.position(positions);
  ASSERT_EQ(positions.length(), 3u);
  EXPECT_EQ(positions[0], MVector(1, 2, 3));
  EXPECT_EQ(positions[1], MVector(-4, 0, 5));
  EXPECT_EQ(positions[2], MVector(0, 7, 0));
  EXPECT_EQ(MFnDependencyNode(particles.object()).findPlug("count", false).asInt(), 3);

  // The transform above the shape serves as well.
  MFnParticleSystem again(transform, &status);
  ASSERT_TRUE(status);
  EXPECT_EQ(again.count(), 3u);
  MFnParticleSystem notParticles(MFnDependencyNode().create("transform"), &status);
  EXPECT_FALSE(status);
  EXPECT_EQ(notParticles.count(), 0u);
}

TEST_F(ParticlesTest, AShapeMadeByMelStartsEmpty) {
  ASSERT_TRUE(MGlobal::executeCommand("createNode particle -n dust;"));
  EXPECT_TRUE(named("dust").hasFn(MFn::kParticle));
  MStatus status;
  MFnParticleSystem dust(named("dust"), &status);
  ASSERT_TRUE(status);
  EXPECT_EQ(dust.count(), 0u);
}

TEST_F(ParticlesTest, RadiiFromMelAndASavedScene) {
  ASSERT_TRUE(MGlobal::executeCommand(
      "createNode particle -n dust;"
      "setAttr dust.position -type vectorArray 3 0 0 0 4 0 0 0 0 -2.5;"
      "setAttr dust.radiusPP -type doubleArray 2 1 2;"));
  // The third particle has no radius of its own: the default 1.
  const std::vector<double> expected = {1, 2, 1};
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "as set" : "reopened");
    MStatus status;
    MFnParticleSystem dust(named("dust"), &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(dust.count(), 3u);
    MVectorArray positions;
    dust.position(positions);
    ASSERT_EQ(positions.length(), 3u);
    EXPECT_EQ(positions[2], MVector(0, 0, -2.5));
    MDoubleArray radii;
    dust.radius(radii);
    ASSERT_EQ(radii.length(), 3u);
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(radii[i], expected[i]) << i;
    if (pass == 0) {
      const std::string scene = ::testing::TempDir() + "particles_radii.ma";
      ASSERT_TRUE(mhost::saveSceneFile(scene));
      mhost::Scene::current().newScene();
      ASSERT_TRUE(named("dust").isNull());
      ASSERT_TRUE(mhost::openSceneFile(scene));
      std::remove(scene.c_str());
    }
  }
}

}  // namespace
