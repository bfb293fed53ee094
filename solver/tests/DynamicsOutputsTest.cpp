// Dynamics and reparenting words on real agents: the thresholds and `muteDynamic`, what the agent's
// dynamics messages carry, and moves under other nodes that keep the agent's world place.

#include "solver/OutputInterpreter.h"

#include "agent/AgentServices.h"
#include "solver/tests/OutputFixture.h"

#include <maya/MFnDagNode.h>

namespace outputtest {
namespace {

using namespace throng;

// What the physics layer was asked for through the agent's dynamics messages.
struct Received {
  std::string message;
  int useForce;
  float force;
  int detach;
  std::string bone;
};
std::vector<Received> received;

class DynamicsOutputs : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    saved = agentPhysicsServices();
    received.clear();
    AgentPhysicsServices& physics = agentPhysicsServices();
    physics.turnDynamicsOn = [](HrdAgent&, DynamicsMessage& r) {
      received.push_back({"dynamics", r.useForce, r.force, r.detach, r.dynamicBoneName.asChar()});
    };
    physics.turnBodyDynamicsOn = [](HrdAgent&) { received.push_back({"body", 0, 0.0f, 0, ""}); };
    physics.turnPartialDynamicsOn = [](HrdAgent&, DynamicsMessage& r) {
      received.push_back({"partial", r.useForce, r.force, r.detach, r.dynamicBoneName.asChar()});
    };
    a = addAgent("walker", MVector(0, 0, 0));
  }
  void TearDown() override {
    agentPhysicsServices() = saved;
    OutputTest::TearDown();
  }
  void apply(const std::string& word, float value, size_t agentIndex) {
    applyOutputCommand(&context, agentIndex, word, value, 0, 0, 1.0f);
  }
  MMatrix world(size_t i) const {
    MMatrix m;
    worldMatrixOf(transform(i), &m);
    return m;
  }
  std::string parentName(size_t i) const {
    const MObject parent = MFnDagNode(transform(i)).parent(0);
    return parent.hasFn(MFn::kWorld) ? "world" : MFnDagNode(parent).name().asChar();
  }

  AgentPhysicsServices saved;
  size_t a = 0;
};

TEST_F(DynamicsOutputs, DynamicsWordsActAbove01AndCarryTheirFields) {
  struct Case {
    const char* word;
    float value;
    const char* message;  // "" for none
    int useForce;
    float force;
    int detach;
    const char* bone;
  };
  const Case cases[] = {
      {"dynamics.active", 0.1f, "", 0, 0, 0, ""},
      {"dynamics.active", 0.11f, "dynamics", 0, 0, 0, ""},
      {"dynamics.active.force", 0.5f, "dynamics", 1, 0.5f, 0, ""},
      {"bodyDynamics.active", 0.2f, "body", 0, 0, 0, ""},
      {"bodyDynamics.active", 0.05f, "", 0, 0, 0, ""},
      {"spine:dynamics.active", 1.0f, "partial", 0, 0, 0, "spine"},
      {"spine:dynamics.detach", 1.0f, "partial", 0, 0, 1, "spine"},
      {"spine:dynamics.detach", 0.1f, "", 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.value));
    received.clear();
    apply(c.word, c.value, a);
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(received.empty());
      continue;
    }
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, c.message);
    EXPECT_EQ(received[0].useForce, c.useForce);
    EXPECT_FLOAT_EQ(received[0].force, c.force);
    EXPECT_EQ(received[0].detach, c.detach);
    EXPECT_EQ(received[0].bone, c.bone);
  }
}

TEST_F(DynamicsOutputs, AnAgentThatMutesDynamicsIgnoresAllFiveWords) {
  context.agentMuteDynamic[static_cast<unsigned>(a)] = 1;
  for (const char* word : {"dynamics.active", "dynamics.active.force", "bodyDynamics.active",
                           "spine:dynamics.active", "spine:dynamics.detach"})
    apply(word, 1.0f, a);
  EXPECT_TRUE(received.empty());
}

TEST_F(DynamicsOutputs, UnparentingKeepsTheWorldPlaceAndHeading) {
  mel("group -em -n cart; setAttr cart.translate 5 2 -3; setAttr cart.rotateY 40; setAttr cart.scale 2 2 2;");
  const size_t rider = addAgent("rider", MVector(1, 0, 2), 30.0, 1, named("cart"));
  const MMatrix before = world(rider);
  apply("parent:0", 0.95f, rider);
  EXPECT_EQ(parentName(rider), "cart");
  apply("parent:0", 0.96f, rider);
  EXPECT_EQ(parentName(rider), "world");
  // Place and heading carry over; the cart's scale does not.
  const MMatrix after = world(rider);
  for (unsigned c = 0; c < 3; ++c) EXPECT_NEAR(after(3, c), before(3, c), 1e-9) << c;
  MVector forwardBefore(before(2, 0), before(2, 1), before(2, 2));
  const MVector forwardAfter(after(2, 0), after(2, 1), after(2, 2));
  EXPECT_TRUE(forwardAfter.isEquivalent(forwardBefore.normal(), 1e-9));
}

TEST_F(DynamicsOutputs, ReparentingFindsTargetsWhoseNamesBeginWithROrT) {
  mel("group -em -n rock; setAttr rock.translate 3 0 4; setAttr rock.rotateY 90;"
      "group -em -n tree;");
  const MVector before = worldTranslation(a);
  apply("parent:rock", 0.9f, a);  // looked up and cached, not moved
  EXPECT_EQ(parentName(a), "world");
  ASSERT_EQ(context.parentTargetNames.length(), 1u);
  EXPECT_EQ(context.parentTargetNames[0], "rock");
  apply("parent:rock", 1.0f, a);
  EXPECT_EQ(parentName(a), "rock");
  EXPECT_TRUE(worldTranslation(a).isEquivalent(before, 1e-9));
  apply("parent:tree", 1.0f, a);
  EXPECT_EQ(parentName(a), "tree");
  EXPECT_TRUE(worldTranslation(a).isEquivalent(before, 1e-9));
  apply("parent:nowhere", 1.0f, a);  // nothing, and not cached
  EXPECT_EQ(parentName(a), "tree");
  EXPECT_EQ(context.parentTargetNames.length(), 2u);
}

TEST_F(DynamicsOutputs, AReparentTheHostRefusesLeavesTheAgentWhereItWas) {
  mel("group -em -n cart; setAttr cart.translate 5 0 0;");
  MFnTransform(transform(a)).setTranslation(MVector(1, 2, 3), MSpace::kTransform);
  const size_t rider = addAgent("rider", MVector(0, 0, 1), 0.0, 1, transform(a));
  // A shape cannot take children, and the agent cannot go under its own child.
  for (const char* word : {"parent:walkerShape", "parent:rider"}) {
    SCOPED_TRACE(word);
    apply(word, 1.0f, a);
    EXPECT_EQ(parentName(a), "world");
    EXPECT_TRUE(translation(a).isEquivalent(MVector(1, 2, 3)));
  }
  EXPECT_EQ(parentName(rider), "walker");
}

}  // namespace
}  // namespace outputtest
