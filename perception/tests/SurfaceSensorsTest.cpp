// Ground, slopes and geometry meshes under an agent, with terrain meshes placed in the scene.

#include "perception/GroundSensors.h"

#include "perception/SensorDispatch.h"
#include "perception/SensorGatherBuffers.h"
#include "perception/SensorKeyword.h"
#include "perception/SensorScans.h"
#include "perception/tests/SensorFixture.h"

#include <maya/MTransformationMatrix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace throng {
namespace {

class SurfaceSensors : public sensorfixture::SensorSceneTest {
 protected:
  // An agent at `at`, turned by `turn` (radians about x, y, z, in that order).
  void agentAt(const MVector& at, const MVector& turn = MVector()) {
    MTransformationMatrix m;
    m.setTranslation(at, MSpace::kTransform);
    const double angles[3] = {turn.x, turn.y, turn.z};
    m.setRotation(angles, MTransformationMatrix::kXYZ);
    addAgent(10, m.asMatrix());
    caches.assign(context.agentNodes.length(), AgentSenseCache());
  }

  SensorReading read(const std::string& keyword, size_t agent = 0, bool maximum = false, float k1 = -kOpen,
                     float k2 = kOpen) {
    return sense(keyword, agent, {-kOpen, kOpen, k1, k2, maximum});
  }
  float value(const std::string& keyword, size_t agent = 0) {
    const SensorReading r = read(keyword, agent);
    EXPECT_EQ(r.values.size(), 1u) << keyword;
    return r.values.empty() ? -12345.0f : r.values[0];
  }
  void fresh() { caches.assign(caches.size(), AgentSenseCache()); }

};

TEST_F(SurfaceSensors, AnUprightAgentOverFlatTerrain) {
  addTerrain(plane("terrain", 100, MVector(0, 0, 0)));
  agentAt(MVector(3, 0.5, -2));
  EXPECT_NEAR(value("ground"), 0.5f, 1e-5f);
  // 1.5708 is a little more than a right angle.
  EXPECT_NEAR(value("ground.dx"), 0.0f, 1e-5f);
  EXPECT_NEAR(value("ground.dz"), 0.0f, 1e-5f);
  // The first of the three computed all three: a later one copies, even after the agent moved.
  context.agentPositions.set(MFloatPoint(3, 7, -2), 0);
  EXPECT_NEAR(value("ground"), 0.5f, 1e-5f);
  // With max mode, a value inside the plateau is a hit; a copied value raises nothing.
  fresh();
  context.agentPositions.set(MFloatPoint(3, 0.5f, -2), 0);
  EXPECT_TRUE(read("ground", 0, true, 0.0f, 1.0f).hit);
  EXPECT_FALSE(read("ground", 0, true, 0.0f, 1.0f).hit);
  fresh();
  EXPECT_FALSE(read("ground", 0, true, 1.0f, 2.0f).hit);
}

TEST_F(SurfaceSensors, OfTwoTerrainsTheOneNearestInHeightWins) {
  addTerrain(plane("low", 100, MVector(0, 0, 0)));
  addTerrain(plane("high", 100, MVector(0, 5, 0)));
  addTerrain(plane("elsewhere", 100, MVector(0, 3.9, 0)), group("space"));  // another space: ignored
  agentAt(MVector(0, 4, 0));
  EXPECT_NEAR(value("ground"), -1.0f, 1e-5f);
}

TEST_F(SurfaceSensors, RampsRiseAlongTheAgentsAxes) {
  // A ramp rising by 0.3 radians along +z, and an agent on it facing +z, then facing +x.
  addTerrain(plane("ramp", 100, MVector(0, 0, 0), MVector(-0.3, 0, 0)));
  agentAt(MVector(0, 2, 0));
  agentAt(MVector(0, 2, 0), MVector(0, 1.5707963, 0));
  EXPECT_NEAR(value("ground.dz", 0), 0.3f, 1e-4f);
  EXPECT_NEAR(value("ground.dx", 0), 0.0f, 1e-4f);
  EXPECT_NEAR(value("ground.dx", 1), -0.3f, 1e-4f);  // its x axis points down the ramp
  EXPECT_NEAR(value("ground.adz", 0), 0.3f, 1e-4f);
  EXPECT_NEAR(value("ground", 0), 2.0f, 1e-4f);  // measured along the vertical
}

TEST_F(SurfaceSensors, WithoutTerrainThePlaneAtZeroStandsIn) {
  agentAt(MVector(1, 3, 1));
  agentAt(MVector(1, 3, 1), MVector(0, 0, 3.14159265));  // upside down
  EXPECT_NEAR(value("ground", 0), 3.0f, 1e-6f);
  EXPECT_NEAR(value("ground", 1), -3.0f, 1e-6f);
  // Terrain out of the ray's reach (it starts at -8888 and reaches 17500 up) is not found.
  addTerrain(plane("sky", 100, MVector(0, 8700, 0)));
  fresh();
  EXPECT_NEAR(value("ground", 0), 3.0f, 1e-6f);
}

TEST_F(SurfaceSensors, ARolledOrPitchedAgentChangesOnlyItsOwnSlopes) {
  addTerrain(plane("terrain", 100, MVector(0, 0, 0)));
  agentAt(MVector(0, 1, 0), MVector(0, 0, 0.2));  // x axis tilted up by 0.2
  agentAt(MVector(0, 1, 0), MVector(-0.2, 0, 0));  // z axis tilted up by 0.2
  EXPECT_NEAR(value("ground.dx", 0), -0.2f, 1e-4f);
  EXPECT_NEAR(value("ground.adx", 0), 0.0f, 1e-4f);
  EXPECT_NEAR(value("ground.dz", 1), -0.2f, 1e-4f);
  EXPECT_NEAR(value("ground.adz", 1), 0.0f, 1e-4f);
}

TEST_F(SurfaceSensors, MovedAndScaledTerrainIsAskedInItsOwnSpace) {
  // A 10-unit plane scaled by 4 and raised to 3: it covers 40 units, where its points alone
  // would cover 10.
  const MObject shape = plane("terrain", 10, MVector(0, 3, 0));
  const double scale[3] = {4, 1, 4};
  MFnTransform(MFnDagNode(shape).parent(0)).setScale(scale);
  addTerrain(shape);
  agentAt(MVector(15, 4, -12));
  EXPECT_NEAR(value("ground"), 1.0f, 1e-5f);
}

TEST_F(SurfaceSensors, GeometryHeightsInsideAndBeyondReach) {
  plane("floor", 100, MVector(0, 10, 0));
  MStringArray names;
  names.append("floorShape");
  loadGeoSensorMeshes(&context, names);
  agentAt(MVector(0, 12, 0));     // 2 above
  agentAt(MVector(0, 8, 0));      // 2 below: behind the surface
  agentAt(MVector(0, 9000, 0));   // out of reach
  agentAt(MVector(0, 12, 0), MVector(0.3, 0, 0));  // pitched
  EXPECT_NEAR(value("geo.hi:floorShape", 0), 2.0f, 1e-4f);
  EXPECT_NEAR(value("geo.hi:floorShape", 1), -2.0f, 1e-4f);
  EXPECT_NEAR(value("geo.hi:floorShape", 2), 9000.0f, 1e-2f);
  EXPECT_NEAR(value("geo.dz:floorShape", 3), 0.3f, 1e-4f);  // its z axis points down by 0.3
  EXPECT_NEAR(value("geo.dx:floorShape", 0), 0.0f, 1e-4f);
  EXPECT_TRUE(read("geo.hi:floorShape", 0, true, 1.0f, 3.0f).hit);
}

}  // namespace
}  // namespace throng
