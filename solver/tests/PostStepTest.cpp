// The brain-post node on placed crowds: its states and what each pull of `output` does, the
// start-frame reset (the agents' type values and reset messages, the IK lock tables, the physics
// layer, winds and emitters), the frame step in order with the physics substeps, and the mesh
// drive with the restore of the original agents.

#include "solver/tests/PostStepFixture.h"

#include "agent/AgentRequests.h"
#include "core/Messages.h"
#include "core/SceneLookups.h"
#include "motion/InverseKinematics.h"
#include "physics/PhysicsManager.h"
#include "solver/PostStep.h"
#include "solver/StartFrameReset.h"

#include <PxPhysicsAPI.h>
#include <maya/MFnTransform.h>
#include <maya/MProgressWindow.h>
#include <maya/MVector.h>
#include <mayahost/Progress.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace posttest;

bool holds(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What one pull did, told from the physics calls it made.
std::string workOf(const Lines& lines) {
  if (holds(lines, "rebuildTerrainActors")) return "reset";
  if (holds(lines, "updateTerrain")) return "frame";
  return "copy";
}

struct StateCase {
  const char* name;
  std::vector<const char*> messages;  // sent to a new node before the first pull
  const char* firstPull;              // what the first pull does
  const char* secondPull;             // and the one after it
};

TEST_F(PostStepTest, TheMessagesSwitchWhatAPullOfOutputDoes) {
  buildCrowd(2, 0);
  const StateCase cases[] = {
      {"new node", {}, "copy", "copy"},
      {"entry message", {"_EntryMsg"}, "copy", "copy"},
      {"reset", {"_ResetMsg"}, "reset", "frame"},
      {"unbreak", {"_UnBreakMsg"}, "frame", "frame"},
      {"unbreak after reset", {"_ResetMsg", "_UnBreakMsg"}, "reset", "frame"},
      {"break after reset", {"_ResetMsg", "_BreakMsg"}, "copy", "copy"},
      {"reset after break", {"_BreakMsg", "_ResetMsg"}, "reset", "frame"},
      {"break after unbreak", {"_UnBreakMsg", "_BreakMsg"}, "copy", "copy"},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    post_ = MFnDependencyNode().create("HrdBrainPost");
    for (const char* m : c.messages) message(m);
    trace().clear();
    const float first = pull(5);
    EXPECT_EQ(workOf(trace()), c.firstPull);
    // The start-frame reset leaves `output` as it was.
    EXPECT_EQ(first, std::string(c.firstPull) == "reset" ? 0.0f : 5.0f);
    trace().clear();
    EXPECT_EQ(pull(6), 6.0f);
    EXPECT_EQ(workOf(trace()), c.secondPull);
  }
}

TEST_F(PostStepTest, ABreakPrintsAndLeavesAPendingResetForTheUnbreak) {
  buildCrowd(1, 0);
  message("_ResetMsg");
  mhost::clearLog();
  message("_BreakMsg");
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print), Lines({"simulation break\n"}));
  trace().clear();
  EXPECT_EQ(pull(3), 3.0f);
  EXPECT_EQ(workOf(trace()), "copy");
  message("_UnBreakMsg");
  EXPECT_EQ(pull(4), 3.0f);
  EXPECT_EQ(workOf(trace()), "reset");
}

TEST_F(PostStepTest, TheStartFrameResetResetsAgentsThenLocksTerrainPrimitivesWindsAndEmitters) {
  buildCrowd(2, 2);
  giveTypeBCloth();
  mel("setAttr Agent_a.colorId 7; setAttr Agent_a.soundFreq 3; setAttr Agent_a.soundRange 12;\n"
      "createNode HrdWind -n wind; setAttr wind.noiseResult 0.5;\n"
      "createNode HrdRBDEmitter -n emitter;\n");
  for (const std::string& name : {std::string("HrdAgent1"), std::string("HrdAgent3")}) {
    plugOf(name + "Shape", "startDelay").setValue(static_cast<short>(4));
    plugOf(name + "Shape", "muteVision").setValue(true);
    plugOf(name + "Shape", "muteSound").setValue(true);
  }
  message("_ResetMsg");
  trace().clear();
  pull(1);
  // Type b wears cloth and is rebuilt with its physics; no decision senses collisions.
  EXPECT_EQ(trace(), Lines({"reset HrdAgent1", "reset HrdAgent2", "resetWithDyn HrdAgent3", "resetWithDyn HrdAgent4",
                            "rebuildTerrainActors", "resetGroundPlane", "rebuildKinematicPrimitives",
                            "emitter._ResetMsg"}));
  for (const std::string& name : {std::string("HrdAgent1"), std::string("HrdAgent3")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(plugOf(name + "Shape", "startGate").asShort(), 4);
    EXPECT_FALSE(plugOf(name + "Shape", "muteVision").asBool());
    EXPECT_FALSE(plugOf(name + "Shape", "muteSound").asBool());
  }
  EXPECT_EQ(plugOf("HrdAgent1Shape", "colorIndex").asShort(), 7);
  EXPECT_EQ(plugOf("HrdAgent1Shape", "soundFreq").asShort(), 3);
  EXPECT_EQ(plugOf("HrdAgent1Shape", "soundRange").asFloat(), 12.0f);
  EXPECT_EQ(plugOf("wind", "noiseResult").asFloat(), 0.0f);

  // With terrains found, no ground plane.
  terrainCount() = 2;
  message("_ResetMsg");
  trace().clear();
  pull(1);
  EXPECT_FALSE(holds(trace(), "resetGroundPlane"));
  terrainCount() = 0;
}

TEST_F(PostStepTest, InCollisionModeEachAgentsOwnMuteDecides) {
  buildCrowd(2, 2);
  giveTypeBCloth();
  mel("createNode HrdDecision -n senses;\n"
      "setAttr senses.active[0] 1; setAttr senses.active[1] 1;\n"
      "setAttr -type \"string\" senses.input[0] \"sound.d\";\n"
      "setAttr -type \"string\" senses.input[1] \"rbdCollide\";\n"
      "setAttr HrdAgent2Shape.muteDynamic 1; setAttr HrdAgent4Shape.muteDynamic 1;\n");
  message("_ResetMsg");
  trace().clear();
  pull(1);
  const Lines resets(trace().begin(), trace().begin() + 4);
  // Two agents of one type get different resets.
  EXPECT_EQ(resets, Lines({"resetWithDyn HrdAgent1", "reset HrdAgent2", "resetWithDyn HrdAgent3", "reset HrdAgent4"}));
}

TEST_F(PostStepTest, OnlyLeadingActiveInputsOfPlainDecisionsCountAsSensingCollisions) {
  buildTypes({});
  struct Case {
    const char* setup;
    bool collisionMode;
  };
  const Case cases[] = {
      {"setAttr d.active[0] 1; setAttr -type \"string\" d.input[0] \"collide\";", true},
      {"setAttr d.active[0] 1; setAttr -type \"string\" d.input[0] \"riCollide.x\";", true},
      {"setAttr d.default 1; setAttr d.active[0] 1; setAttr -type \"string\" d.input[0] \"collide\";", false},
      // The first input inactive: later active ones are not looked at.
      {"setAttr d.active[1] 1; setAttr -type \"string\" d.input[1] \"collide\";", false},
      // An inactive input ends the leading ones.
      {"setAttr d.active[0] 1; setAttr d.active[2] 1; setAttr -type \"string\" d.input[2] \"collide\";", false},
      {"setAttr d.active[0] 1; setAttr -type \"string\" d.input[0] \"sound.d\";", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    mel(std::string("createNode HrdDecision -n d;\n") + c.setup);
    EXPECT_EQ(throng::scanCollisionInputs(), c.collisionMode);
    mel("delete d;");
  }
}

TEST_F(PostStepTest, ATypeWithoutItsOwnSoundRangeHearsAsFarAsItsBoundBoxReaches) {
  buildCrowd(1, 1);
  mel("setAttr Agent_a.soundRange 0.005; setAttr bbox_a.scale 3 1 4;\n"
      "setAttr HrdAgent2Shape.tempTypeId 9; setAttr HrdAgent2Shape.soundRange 2.5;\n"
      "setAttr HrdAgent2Shape.colorIndex 6;\n");
  const throng::AgentTypeSettings settings = throng::buildAgentTypeSettings();
  ASSERT_EQ(settings.typeIds.length(), 2u);
  throng::applyTypeSettingsToAgent(named("HrdAgent1Shape"), settings);
  throng::applyTypeSettingsToAgent(named("HrdAgent2Shape"), settings);
  EXPECT_FLOAT_EQ(plugOf("HrdAgent1Shape", "soundRange").asFloat(), 5.0f);
  // An agent whose type has no entry keeps its values.
  EXPECT_EQ(plugOf("HrdAgent2Shape", "soundRange").asFloat(), 2.5f);
  EXPECT_EQ(plugOf("HrdAgent2Shape", "colorIndex").asShort(), 6);
}

TEST_F(PostStepTest, TheStartFrameResetRewritesTheIkLockTablesOfEveryAction) {
  buildCrowd(1, 0);
  mel("createNode HrdAction -n walk_action_1 -p Agent_a;\n"
      "setAttr walk_action_1.length 30;\n"
      "setAttr -type \"string\" walk_action_1.ikName[0] \"footL\";\n"
      "setAttr walk_action_1.IKLockIns1Root[0].IKLockIns1[0] 5;\n"
      "setAttr walk_action_1.IKLockIns2Root[0].IKLockIns2[0] 10;\n"
      "setAttr walk_action_1.IKLockOuts1Root[0].IKLockOuts1[0] 20;\n"
      "setAttr walk_action_1.IKLockOuts2Root[0].IKLockOuts2[0] 25;\n"
      // A key of frames below 0.1 ends the keys: the key after it is ignored.
      "setAttr walk_action_1.IKLockIns1Root[0].IKLockIns1[2] 1;\n"
      "setAttr walk_action_1.IKLockOuts2Root[0].IKLockOuts2[2] 29;\n"
      // Zones of an earlier, longer table.
      "setAttr walk_action_1.ikLZoneRoot[0].ikLZone[0] 1;  setAttr walk_action_1.ikLZoneRoot[0].ikLZone[1] 2;\n"
      "setAttr walk_action_1.ikLZoneRoot[0].ikLZone[2] 11; setAttr walk_action_1.ikLZoneRoot[0].ikLZone[3] 12;\n"
      "setAttr walk_action_1.ikLZoneRoot[0].ikLZone[4] 27; setAttr walk_action_1.ikLZoneRoot[0].ikLZone[5] 28;\n"
      "setAttr -type \"string\" walk_action_1.ikName[1] \"footR\";\n"
      "setAttr walk_action_1.IKLockOuts1Root[1].IKLockOuts1[0] 30;\n"
      "setAttr walk_action_1.IKLockOuts2Root[1].IKLockOuts2[0] 30;\n"
      // An empty name ends the locks.
      "setAttr -type \"string\" walk_action_1.ikName[3] \"late\";\n"
      "setAttr walk_action_1.IKLockOuts2Root[3].IKLockOuts2[0] 8;\n");
  message("_ResetMsg");
  pull(1);
  throng::ActionIkData data;
  ASSERT_TRUE(throng::readActionIkData(named("walk_action_1"), &data, -1));
  ASSERT_EQ(data.chains.size(), 2u);
  const std::vector<float>& left = data.chains[0].lockWeights;
  ASSERT_GE(left.size(), 30u);
  const float expected[] = {0, 0, 0, 0, 0, 0, 0.2f, 0.4f, 0.6f, 0.8f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                            0.8f, 0.6f, 0.4f, 0.2f, 0, 0, 0, 0, 0};
  for (int f = 0; f < 30; ++f) EXPECT_NEAR(left[f], expected[f], 1e-6f) << f;
  // The new zone, the pair that ends the list, and the old entries behind it.
  const std::vector<float>& zones = data.chains[0].lockZones;
  ASSERT_GE(zones.size(), 6u);
  EXPECT_EQ(std::vector<float>(zones.begin(), zones.begin() + 6), (std::vector<float>{6, 25, 0, 0, 27, 28}));
  EXPECT_EQ(std::vector<float>(data.chains[1].lockWeights.begin(), data.chains[1].lockWeights.begin() + 30),
            std::vector<float>(30, 1.0f));
  EXPECT_EQ(std::vector<float>(data.chains[1].lockZones.begin(), data.chains[1].lockZones.begin() + 4),
            (std::vector<float>{0, 29, 0, 0}));
  // The lock after the empty name keeps its (empty) tables.
  EXPECT_EQ(MFnDependencyNode(named("walk_action_1")).findPlug("ikLockRoot", false).numElements(), 2u);
}

TEST_F(PostStepTest, AFrameStepRunsThePhysicsLayerInOrderAndThenPinsAndMeshDrive) {
  buildCrowd(2, 1);
  giveTypeBCloth();
  mel("createNode HrdRBDEmitter -n emitter;\n"
      "createNode HrdAgentParticleEmitter -n particles;\n"
      "setAttr throngGlobal.substep 3; setAttr throngGlobal.updKPShape 1;\n"
      "setAttr throngGlobal.enableMeshDrv 1; setAttr throngGlobal.meshDrvFB 0;\n"
      "setAttr HrdAgent2.translate 4 0 7;\n");
  message("_UnBreakMsg");
  trace().clear();
  EXPECT_EQ(pull(12), 12.0f);
  EXPECT_EQ(trace(), Lines({"emitter._EmitMsg", "updateTerrain", "applyFieldForces", "updateKinematicPrimitives forced",
                            "sendFieldForcesToAgents", "interpolate 0.333", "interpolate 0.666", "interpolate 1.000",
                            "clearKinematicBodies", "emitAgentParticles 3 agents 1 emitters",
                            "fillClothInfo HrdAgent1", "fillClothInfo HrdAgent2", "fillClothInfo HrdAgent3",
                            "meshDrive HrdAgent1", "meshDrive HrdAgent2", "meshDrive HrdAgent3"}));
  // Every agent followed its pose with `_KinematicDynMsg`: its movement is tracked from here.
  const float* last = agent("HrdAgent2")->motionTrack().lastWorldTranslation;
  EXPECT_EQ(last[0], 4.0f);
  EXPECT_EQ(last[2], 7.0f);

  // A cached run replays the emitters instead of emitting; the agents still follow their poses.
  mel("setAttr throngGlobal.enableCache 1; setAttr throngGlobal.enableMeshDrv 0; setAttr HrdAgent2.translate 5 0 7;");
  trace().clear();
  pull(13);
  EXPECT_FALSE(holds(trace(), "emitter._EmitMsg"));
  EXPECT_EQ(agent("HrdAgent2")->motionTrack().motionChange[0], 1.0f);
  EXPECT_FALSE(holds(trace(), "meshDrive HrdAgent1"));
}

// A pull of the frame step may delete and make nodes (an emitter's script here): every node is
// still visited as one walk of the scene would visit it, once, in the scene's order, the deleted
// one not and the new one last.
TEST_F(PostStepTest, NodesMadeAndDeletedByAPullAreVisitedAsOneWalkWould) {
  buildCrowd(3, 0);
  mel("createNode HrdRBDEmitter -n first;\n"
      "createNode HrdRBDEmitter -n doomed;\n"
      "createNode HrdAgentParticleEmitter -n particles;\n"
      "createNode HrdRBDEmitter -n second;\n");
  message("_UnBreakMsg");
  pull(12);
  trace().clear();
  Emitter::scriptOnEmit = "delete doomed; delete HrdAgent1; createNode HrdRBDEmitter -n made;";
  pull(13);
  EXPECT_EQ(named("HrdAgent1").isNull(), true);
  // ("reset ": the deleted agent lets its ragdoll go.)
  EXPECT_EQ(trace(), Lines({"first._EmitMsg", "reset ", "second._EmitMsg", "made._EmitMsg", "updateTerrain",
                            "applyFieldForces", "updateKinematicPrimitives", "sendFieldForcesToAgents",
                            "interpolate 0.333", "interpolate 0.666", "interpolate 1.000",
                            "clearKinematicBodies", "emitAgentParticles 3 agents 1 emitters"}));
  // The kept index serves the next frame again, the deleted nodes gone from it.
  trace().clear();
  pull(14);
  EXPECT_EQ(trace().front(), "first._EmitMsg");
  EXPECT_EQ(trace()[1], "second._EmitMsg");
  EXPECT_EQ(trace()[2], "made._EmitMsg");
  EXPECT_EQ(trace()[11], "emitAgentParticles 2 agents 1 emitters");
}

TEST_F(PostStepTest, AFrameWithoutClothAgentsOrSettingsStillStepsThePhysics) {
  buildTypes({});
  post_ = MFnDependencyNode().create("HrdBrainPost", "post");
  mel("delete throngGlobal;");
  message("_UnBreakMsg");
  trace().clear();
  pull(2);
  // No settings node: one step of the fallback time.
  EXPECT_EQ(trace(), Lines({"updateTerrain", "applyFieldForces", "updateKinematicPrimitives", "sendFieldForcesToAgents",
                            "interpolate 1.000", "clearKinematicBodies", "emitAgentParticles 0 agents 0 emitters"}));
}

// A ball dropped in the plug-in's physics scene beside the same ball in a scene of its own,
// stepped by hand.
class DroppedBall {
 public:
  explicit DroppedBall(physx::PxScene* scene) : scene_(scene) {
    physx::PxPhysics* physics = throng::getPhysicsManager()->physics();
    material_ = physics->createMaterial(0.5f, 0.5f, 0.1f);
    ball_ = physics->createRigidDynamic(physx::PxTransform(physx::PxVec3(0.0f, 10.0f, 0.0f)));
    ball_->createShape(physx::PxSphereGeometry(0.5f), *material_);
    physx::PxRigidBodyExt::updateMassAndInertia(*ball_, 1.0f);
    scene_->addActor(*ball_);
  }
  ~DroppedBall() {
    ball_->release();
    material_->release();
  }
  DroppedBall(const DroppedBall&) = delete;
  DroppedBall& operator=(const DroppedBall&) = delete;
  physx::PxVec3 position() const { return ball_->getGlobalPose().p; }
  physx::PxVec3 velocity() const { return ball_->getLinearVelocity(); }

 private:
  physx::PxScene* scene_;
  physx::PxMaterial* material_ = nullptr;
  physx::PxRigidDynamic* ball_ = nullptr;
};

TEST_F(PostStepTest, ThePhysicsStepTakesItsGravitySubstepsAndStepTimeFromTheSettings) {
  buildTypes({});
  throng::PhysicsManager* manager = throng::getPhysicsManager();
  ASSERT_NE(manager->scene(), nullptr);
  physx::PxPhysics* physics = manager->physics();
  physx::PxDefaultCpuDispatcher* dispatcher = physx::PxDefaultCpuDispatcherCreate(1);
  physx::PxSceneDesc desc(physics->getTolerancesScale());
  desc.cpuDispatcher = dispatcher;
  desc.filterShader = physx::PxDefaultSimulationFilterShader;

  struct Case {
    const char* settings;
    physx::PxVec3 gravity;
    std::vector<float> steps;
  };
  const Case cases[] = {
      {"setAttr throngGlobal.substep 3; setAttr throngGlobal.stepTime 0.1;", {0, -9.81f, 0}, {0.1f / 3, 0.1f / 3, 0.1f / 3}},
      {"setAttr throngGlobal.substep 2; setAttr throngGlobal.stepTime 0.05; setAttr throngGlobal.gravityY -5;"
       "setAttr throngGlobal.gravityX 1;",
       {1, -5, 0},
       {0.025f, 0.025f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    mel(c.settings);
    desc.gravity = c.gravity;
    physx::PxScene* reference = physics->createScene(desc);
    ASSERT_NE(reference, nullptr);
    {
      DroppedBall ours(manager->scene());
      DroppedBall theirs(reference);
      trace().clear();
      throng::stepPhysicsWorld(throng::findGlobalNode());
      for (float dt : c.steps) {
        reference->simulate(dt);
        reference->fetchResults(true);
      }
      EXPECT_EQ(manager->scene()->getGravity(), c.gravity);
      EXPECT_EQ(ours.position(), theirs.position());
      EXPECT_EQ(ours.velocity(), theirs.velocity());
      EXPECT_LT(ours.position().y, 10.0f);
      EXPECT_EQ(std::count_if(trace().begin(), trace().end(),
                              [](const std::string& l) { return l.rfind("interpolate", 0) == 0; }),
                static_cast<long>(c.steps.size()));
    }
    reference->release();
  }
  dispatcher->release();
}

class MeshDriveTest : public PostStepTest {
 protected:
  void SetUp() override {
    PostStepTest::SetUp();
    buildCrowd(10, 0);
    mhost::resetProgressWindow();
  }
  // The first `count` agents.
  static MObjectArray firstAgents(unsigned count) {
    const MObjectArray all = agentShapes();
    MObjectArray some;
    for (unsigned i = 0; i < count && i < all.length(); ++i) some.append(all[i]);
    return some;
  }
  // Moves a joint of the original agent out of its rest pose; restored() tells whether it is back.
  static void disturbRig() {
    mel("setAttr hips_a_ogb_a.translateX 99; setAttr hips_a_ogb_a.rotateY 45; setAttr hips_a_ogb_a.scaleX 3;");
  }
  static bool restored() {
    return plugOf("hips_a_ogb_a", "translateX").asFloat() == plugOf("hips_a_ogb_a", "orgTranslateX").asFloat() &&
           plugOf("hips_a_ogb_a", "rotateY").asFloat() == 0.0f &&
           plugOf("hips_a_ogb_a", "scaleX").asFloat() == plugOf("hips_a_ogb_a", "orgScaleX").asFloat();
  }
  static Lines driven() {
    Lines out;
    for (const std::string& line : trace())
      if (line.rfind("meshDrive ", 0) == 0) out.push_back(line.substr(10));
    return out;
  }
};

TEST_F(MeshDriveTest, TheRangeOfAgentsIsDrivenAndTheRigsPutBack) {
  struct Case {
    int start, end;
    unsigned agents;
    Lines driven;
    bool restore;
  };
  const Case cases[] = {
      {2, 4, 10, {"HrdAgent3", "HrdAgent4", "HrdAgent5"}, true},
      {0, 1000, 5, {"HrdAgent1", "HrdAgent2", "HrdAgent3", "HrdAgent4", "HrdAgent5"}, true},
      {5, 1000, 5, {}, false},
      {3, 1, 5, {}, true},
  };
  for (bool progress : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end) + " of " + std::to_string(c.agents) +
                   (progress ? " with progress" : ""));
      mel("setAttr throngGlobal.startAgent " + std::to_string(c.start) + "; setAttr throngGlobal.endAgent " +
          std::to_string(c.end) + "; setAttr throngGlobal.meshDrvFB " + (progress ? "1" : "0") + ";");
      disturbRig();
      trace().clear();
      mhost::clearProgressRecord();
      throng::driveAgentMeshes(throng::findGlobalNode(), firstAgents(c.agents));
      EXPECT_EQ(driven(), c.driven);
      EXPECT_EQ(restored(), c.restore);
      EXPECT_EQ(throng::meshDriveRequest.get(), nullptr);
      const Lines record = mhost::progressRecord();
      if (progress && c.restore) {
        EXPECT_TRUE(holds(record, "setProgressRange 0 " + std::to_string(c.driven.size()))) << record.size();
        EXPECT_TRUE(holds(record, "setTitle Updating:"));
        EXPECT_TRUE(holds(record, "endProgress"));
      } else {
        EXPECT_FALSE(holds(record, "startProgress"));
      }
    }
  }
}

TEST_F(MeshDriveTest, ABusyProgressWindowSkipsTheDriveAndTheRestore) {
  mel("setAttr throngGlobal.enableMeshDrv 1;");
  disturbRig();
  ASSERT_TRUE(MProgressWindow::reserve());
  message("_UnBreakMsg");
  mhost::clearLog();
  trace().clear();
  EXPECT_EQ(pull(3), 3.0f);
  EXPECT_EQ(errors(), Lines({"Progress window already in use."}));
  EXPECT_TRUE(driven().empty());
  EXPECT_FALSE(restored());
  EXPECT_EQ(throng::meshDriveRequest.get(), nullptr);
  MProgressWindow::endProgress();
}

TEST_F(MeshDriveTest, CancellingTheProgressEndsTheDriveButNotTheRestore) {
  mel("setAttr throngGlobal.endAgent 5;");
  disturbRig();
  mhost::scriptProgressCancel(1);
  throng::driveAgentMeshes(throng::findGlobalNode(), agentShapes());
  EXPECT_EQ(driven(), Lines({"HrdAgent1", "HrdAgent2"}));
  EXPECT_TRUE(restored());
}

TEST_F(PostStepTest, TheRestoreZeroesTheTweaksOfTheClothMeshesOnce) {
  buildCrowd(1, 0);
  giveTypeBCloth();
  // A second cloth node on the same mesh, and one on a mesh of its own.
  mel("createNode HrdCloth -n cloth_twice; connectAttr clothMeshShape.outMesh cloth_twice.cloth;\n"
      "polyPlane -ch 0 -n otherMesh; createNode HrdCloth -n cloth_other;\n"
      "connectAttr otherMeshShape.outMesh cloth_other.cloth;\n"
      "setAttr clothMeshShape.pnts[3] 1 2 3; setAttr otherMeshShape.pnts[0] 0 4 0;\n"
      "polyPlane -ch 0 -n looseMesh; setAttr looseMeshShape.pnts[0] 0 5 0;\n");
  throng::restoreOriginalAgents();
  EXPECT_EQ(plugOf("clothMeshShape", "pnts").elementByLogicalIndex(3).child(1).asFloat(), 0.0f);
  EXPECT_EQ(plugOf("otherMeshShape", "pnts").elementByLogicalIndex(0).child(1).asFloat(), 0.0f);
  // Meshes that feed no cloth keep their tweaks.
  EXPECT_EQ(plugOf("looseMeshShape", "pnts").elementByLogicalIndex(0).child(1).asFloat(), 5.0f);
}

}  // namespace
