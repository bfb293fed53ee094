// Winds, the host's fields and fluids, collisions, emitter hits and bombs as an agent senses them.
#include "perception/ContactSensors.h"
#include "perception/ForceSensors.h"

#include "perception/tests/SensorFixture.h"

#include <maya/MFnField.h>
#include <maya/MFnFluid.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace throng {
namespace {

class ForceContactSensors : public sensorfixture::SensorSceneTest {
 protected:
  void SetUp() override {
    SensorSceneTest::SetUp();
    addAgent(1, MFloatPoint(0, 0, 0));  // agent 0 faces +Z
  }
  void addWind(const MFloatVector& direction, float strength, const MObject& space = MObject()) {
    context.windDirections.append(direction);
    context.windStrengths.append(strength);
    context.windSpaces.append(space);
  }
  /// A uniform field pushing along `direction` with `magnitude`.
  void addField(const MVector& direction, double magnitude, const MObject& space = MObject()) {
    const MObject field = MFnDagNode().create("uniformField");
    MFnField fn(field);
    fn.setMagnitude(magnitude);
    MFnDependencyNode node(field);
    node.findPlug("directionX", true).setDouble(direction.x);
    node.findPlug("directionY", true).setDouble(direction.y);
    node.findPlug("directionZ", true).setDouble(direction.z);
    context.fieldNodes.append(field);
    context.fieldSpaces.append(space);
  }
  std::vector<float> values(const std::string& keyword, size_t agent = 0) { return sense(keyword, agent).values; }
  /// The three members of a group, in this order, each from a fresh step.
  std::vector<float> members(const char* const keywords[3]) {
    std::vector<float> out;
    for (int i = 0; i < 3; ++i) {
      caches.assign(context.agentNodes.length(), AgentSenseCache());
      const std::vector<float> v = values(keywords[i]);
      EXPECT_EQ(v.size(), 1u) << keywords[i];
      out.push_back(v.empty() ? NAN : v[0]);
    }
    return out;
  }
};

TEST_F(ForceContactSensors, WindsSumInTheAgentsFrame) {
  EXPECT_EQ(values("wind.a"), std::vector<float>{0});  // no wind
  // Two equal winds blowing opposite ways cancel.
  addWind(MFloatVector(1, 0, 0), 3.0f);
  addWind(MFloatVector(-1, 0, 0), 3.0f);
  caches.clear();
  EXPECT_NEAR(values("wind.a")[0], 0.0f, 1e-6f);
  // A wind in another space is not felt.
  addWind(MFloatVector(0, 0, 1), 9.0f, group("elsewhere"));
  caches.clear();
  EXPECT_NEAR(values("wind.a")[0], 0.0f, 1e-6f);
  struct Case {
    MFloatVector direction;
    float ox;
  };
  const Case cases[] = {{MFloatVector(1, 0, 0), kPi / 2},  // towards the agent's +x side
                        {MFloatVector(0, 0, 1), 0.0f},     // along its facing
                        {MFloatVector(0, 0, -1), -kPi}};   // against it
  for (const Case& c : cases) {
    context.windDirections.clear();
    context.windStrengths.clear();
    context.windSpaces.clear();
    addWind(c.direction, 2.0f);
    caches.clear();
    EXPECT_NEAR(values("wind.ox")[0], c.ox, 1e-5f);
  }
}

TEST_F(ForceContactSensors, AScaledWindBlowsAsHardInAnyOrder) {
  // The wind transform scaled by 2 along z: its direction is twice as long.
  addWind(MFloatVector(0, 0.6f * 2, 0.8f * 2), 5.0f);
  const char* const orders[][3] = {{"wind.a", "wind.ox", "wind.oy"},
                                   {"wind.ox", "wind.oy", "wind.a"},
                                   {"wind.oy", "wind.a", "wind.ox"}};
  for (const auto& order : orders) {
    caches.assign(1, AgentSenseCache());
    std::vector<float> got;
    for (const char* keyword : order) {
      const std::vector<float> v = values(keyword);
      ASSERT_EQ(v.size(), 1u) << keyword;  // one entry a list, whichever member computed
      got.push_back(v[0]);
    }
    const float strength = got[order[0] == std::string("wind.a") ? 0 : order[1] == std::string("wind.a") ? 1 : 2];
    EXPECT_NEAR(strength, 5.0f, 1e-5f);
  }
  caches.assign(1, AgentSenseCache());
  EXPECT_NEAR(values("wind.oy")[0], std::atan2(0.6f, 0.8f), 1e-5f);
  // wind.oy alone raises the hit flag inside its plateau.
  caches.assign(1, AgentSenseCache());
  sensorfixture::Term plateau;
  plateau.maximum = true;
  plateau.k1 = 0.5f;
  plateau.k2 = 0.7f;
  EXPECT_TRUE(sense("wind.oy", 0, plateau).hit);
  EXPECT_FALSE(sense("wind.a", 0, plateau).hit);
}

TEST_F(ForceContactSensors, FieldsOfTheSpaceAddUp) {
  EXPECT_EQ(values("field.a"), std::vector<float>{0});  // no field
  addField(MVector(1, 0, 0), 3.0);
  addField(MVector(0, 0, 1), 4.0);
  addField(MVector(0, 1, 0), 50.0, group("elsewhere"));
  const char* const fieldMembers[3] = {"field.ox", "field.oy", "field.a"};
  const std::vector<float> got = members(fieldMembers);
  EXPECT_NEAR(got[0], std::atan2(3.0f, 4.0f), 1e-5f);
  EXPECT_NEAR(got[1], 0.0f, 1e-6f);
  EXPECT_NEAR(got[2], 5.0f, 1e-5f);
  // Under the geometry lock the queries give the same.
  context.geometryLock = std::make_unique<MMutexLock>();
  caches.clear();
  EXPECT_NEAR(values("field.a")[0], 5.0f, 1e-5f);
}

TEST_F(ForceContactSensors, AFluidPushesItsVelocity) {
  MFnFluid fn;
  const MObject transform = fn.create3D(1, 1, 1, 10, 10, 10);
  float *vx = nullptr, *vy = nullptr, *vz = nullptr;
  ASSERT_TRUE(fn.getVelocity(vx, vy, vz));
  vy[0] = vy[1] = 2.0f;  // rising
  context.fluidNodes.append(transform);
  context.fluidSpaces.append(MObject());
  EXPECT_NEAR(values("fluid.a")[0], 2.0f, 1e-5f);
  EXPECT_NEAR(values("fluid.oy")[0], kPi / 2, 1e-5f);
}

TEST_F(ForceContactSensors, CollisionsReadTheGatheredAnswers) {
  addAgent(1, MFloatPoint(5, 0, 0));
  gathered.collideAnyHits = {1, 0};
  gathered.collideAtNames = std::make_unique<std::vector<std::vector<std::string>>>(2);
  gathered.collideAtHits = std::make_unique<std::vector<std::vector<int32_t>>>(2);
  (*gathered.collideAtNames)[0] = {"wall", "car"};
  (*gathered.collideAtHits)[0] = {0, 1};
  gathered.collideByNames = std::make_unique<std::vector<std::vector<std::string>>>(2);
  gathered.collideByHits = std::make_unique<std::vector<std::vector<int32_t>>>(2);
  (*gathered.collideByNames)[0] = {"ball"};
  (*gathered.collideByHits)[0] = {1};
  gathered.rbdCollided = {3, 0};
  struct Case {
    const char* keyword;
    size_t agent;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"collide", 0, {999}},        {"riCollide", 0, {999}},     {"collideAny", 0, {999}},
      {"riCollideAny", 0, {999}},   {"collide", 1, {}},          {"collideAt:car", 0, {999}},
      {"riCollideAt:car", 0, {999}}, {"collideAt:wall", 0, {}},  {"collideAt:tree", 0, {}},
      {"collideBy:ball", 0, {999}}, {"riCollideBy:ball", 0, {999}}, {"collideBy:car", 0, {}},
      {"rbdCollide", 0, {999}},     {"rbdCollide", 1, {-1}}};
  for (const Case& c : cases) EXPECT_EQ(values(c.keyword, c.agent), c.expected) << c.keyword << " " << c.agent;
  // A muted agent senses no collision of any kind.
  context.agentMuteDynamic.set(1, 0);
  for (const char* keyword : {"collide", "collideAt:car", "collideBy:ball", "rbdCollide"}) {
    EXPECT_TRUE(values(keyword).empty()) << keyword;
  }
}

TEST_F(ForceContactSensors, ABombHoldsAgentsStrictlyInsideItsRadius) {
  addAgent(1, MFloatPoint(3, 0, 4));
  context.bombPositions.append(MFloatPoint(0, 0, 0));
  context.bombValues.append(5.0f);
  EXPECT_TRUE(values("bomb.in", 1).empty());  // exactly at the radius
  context.bombPositions.append(MFloatPoint(3, 0, 3));
  context.bombValues.append(2.0f);
  context.bombPositions.append(MFloatPoint(3, 0, 5));
  context.bombValues.append(2.0f);
  EXPECT_EQ(values("bomb.in", 1), std::vector<float>{999});  // two bombs, one answer
  EXPECT_EQ(values("bomb.in", 0), std::vector<float>{999});
}

}  // namespace
}  // namespace throng
