// The rigid-body emitter with agents: bodies thrown from the bones of agents that play a named
// action, and held or deleted bodies telling the agent whose part they touched.

#include "physics/RigidBodyEmitter.h"
#include "physics/tests/RagdollFixture.h"

#include <win32crt/CrtRandom.h>

#include <PxPhysicsAPI.h>

#include <cmath>

namespace physicstest {
namespace {

using throng::HrdRBDEmitter;

// The cast is unchecked, so the name has to belong to an HrdRBDEmitter. The scene owns the node,
// and the pointer is of no use after newScene.
HrdRBDEmitter* agentEmitter(const std::string& shape) {
  return static_cast<HrdRBDEmitter*>(MFnDependencyNode(named(shape)).userNode());
}

// root (box from 0.5 to 1.5 above the agent) - spine (1.5 to 2.5) - head.
std::vector<BoneSpec> emitterAgentSpecs() {
  // The number after the name is the index of the parent within this list, -1 for the root.
  return {{"root", -1, MVector(0, 1, 0), MVector()},
          {"spine", 0, MVector(0, 1, 0), MVector()},
          {"head", 1, MVector(0, 1, 0), MVector()}};
}

using EmitterWithAgents = RagdollScene;

TEST_F(EmitterWithAgents, AgentsPlayingTheActionThrowFromTheirBonesWithinTheFrames) {
  buildWorld(
      "createNode transform -n wave;"
      "createNode HrdRBDEmitter -n emShape -p `createNode transform -n em`;"
      "setAttr emShape.emitterType 2; setAttr emShape.frameSpeed 3;"
      "setAttr emShape.actionName[0] -type \"string\" wave; setAttr emShape.boneName[0] -type \"string\" spine;"
      "setAttr emShape.startFrame[0] 10.7; setAttr emShape.endFrame[0] 20.2;");
  HrdAgent* agents[2] = {makeAgent("a", emitterAgentSpecs()), makeAgent("b", emitterAgentSpecs(), MVector(5, 0, 0))};
  struct Case {
    float frame;
    size_t bodies;
  };
  // The rule's frames are cut to whole numbers: [10, 20).
  const Case cases[] = {{9.9f, 0}, {10.0f, 2}, {19.5f, 2}, {20.0f, 0}};
  for (const Case& c : cases) {
    // 10.0 lies before the set start of 10.7 and still throws, while 20.0 lies before the set end
    // of 20.2 and throws nothing. Those two cases pin the cutting to whole numbers.
    SCOPED_TRACE(c.frame);
    for (HrdAgent* agent : agents) {
      agent->playback().currentActionNode = named("wave");
      agent->playback().actionFrame = c.frame;
    }
    // The reset empties the slots of the case before. Without it the two bodies of frame 10.0
    // would be counted again at 19.5, giving 4.
    throng::pullPlug(named("emShape"), "_ResetMsg");
    throng::pullPlug(named("emShape"), "_EmitMsg");
    const auto& state = agentEmitter("emShape")->runtime();
    ASSERT_EQ(state.slotCount(), c.bodies);
    // With no slots there is no bodies[0] to look at.
    if (c.bodies == 0) continue;
    const physx::PxVec3 first = state.bodies[0]->getGlobalPose().p;
    const physx::PxVec3 second = state.bodies[1]->getGlobalPose().p;
    // One body per agent, in the order the agents were made: the second agent stands 5 along x
    // with the same skeleton, so x differs and height does not.
    EXPECT_NEAR(first.x, 0.0f, 1e-4);
    EXPECT_NEAR(second.x, 5.0f, 1e-4);
    EXPECT_NEAR(first.y, second.y, 1e-4);
    EXPECT_GT(first.y, 0.5f);
    // Along the bone's z axis (emitDirZ 1 by default) at frameSpeed.
    for (physx::PxRigidDynamic* body : state.bodies) {
      const physx::PxVec3 v = body->getLinearVelocity();
      EXPECT_NEAR(v.magnitude(), 3.0f, 1e-4);
    }
    EXPECT_NEAR((state.bodies[0]->getLinearVelocity() - state.bodies[1]->getLinearVelocity()).magnitude(), 0.0f, 1e-4);
  }
  // A different action: nobody answers.
  mel("rename wave jump;");
  throng::pullPlug(named("emShape"), "_ResetMsg");
  throng::pullPlug(named("emShape"), "_EmitMsg");
  EXPECT_EQ(agentEmitter("emShape")->runtime().slotCount(), 0u);
}

TEST_F(EmitterWithAgents, ABodyTouchingAFeelingPartTellsTheAgentAndOtherwisePassesOn) {
  for (const int event : {3, 1}) {  // delete, hold
    for (const unsigned char feel : {1, 0}) {
      SCOPED_TRACE("event " + std::to_string(event) + " collideFeel " + std::to_string(feel));
      // The four runs reuse the node names, so each starts from an empty scene with the generator
      // restarted. Node and body pointers of the run before are dead from here on.
      mhost::Scene::current().newScene();
      throng::crtSrand(1);
      // rotateX 180 turns the throwing axis downwards, and the scale of 0.01 keeps the start point
      // within 0.01 of the agent's axis. The box keeps its full size.
      buildWorld("setAttr throngGlobal.noTerrain 1;"
                 "createNode HrdRBDEmitter -n emShape -p `createNode transform -n em`;"
                 "setAttr em.translate 0 4 0; setAttr em.rotateX 180; setAttr em.scale 0.01 0.01 0.01;"
                 "setAttr emShape.frameSpeed 4; setAttr emShape.contactEvent " +
                 std::to_string(event) + ";");
      HrdAgent* agent = makeAgent("walker", emitterAgentSpecs());
      agent->skeleton().root->collideFeel = feel;
      startFrame();
      pull(agent, "_ResetWithDynMsg");
      void* rootBody = agent->physicsTables().rootBody;
      ASSERT_NE(rootBody, nullptr);
      frame(2);
      // Frame 2 threw one body. With the rate at 0 the slot count stays 1 while that body falls.
      mel("setAttr emShape.rate 0;");
      frames(3, 20);
      const auto& state = agentEmitter("emShape")->runtime();
      ASSERT_EQ(state.slotCount(), 1u);
      const throng::AgentRigidBodyHit& hit = agent->channelRecords().rigidBodyHit;
      if (feel == 0) {
        // It fell through the agent and on: nothing below stops it.
        EXPECT_EQ(hit.hit, 0);
        EXPECT_EQ(state.bodyAlive[0], 1);
        EXPECT_EQ(state.stuck[0], 0);
        EXPECT_LT(state.bodies[0]->getGlobalPose().p.y, -1.0f);
        continue;
      }
      EXPECT_EQ(hit.hit, 1);
      EXPECT_EQ(hit.body, rootBody);
      EXPECT_NEAR(hit.direction[1], -1.0f, 1e-3);
      // Thrown at 4, the body has gained speed in its fall by the time it hits.
      EXPECT_GT(hit.magnitude, 4.0f);
      if (event == 3) {
        // A deleted body keeps its slot with a null pointer, which is why the slot count above is
        // still 1.
        EXPECT_EQ(state.bodyAlive[0], 0);
        EXPECT_EQ(state.bodies[0], nullptr);
      } else {
        EXPECT_EQ(state.stuck[0], 1);
        EXPECT_EQ(state.attached[0], 1);
        EXPECT_GT(state.bodies[0]->getGlobalPose().p.y, 0.5f);
      }
    }
  }
}

}  // namespace
}  // namespace physicstest
