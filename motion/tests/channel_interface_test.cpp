// The agent's channel interface through real pulls of `_ChannelDataMsg`: one table over every
// request code on a fixture agent, the custom-data keys handed from one agent to the next, and the
// switches that a scope turns on and off.

#include "motion/ChannelInterface.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/SimulationContext.h"
#include "core/AgentCreationTemplate.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "motion/ActionNode.h"

#include "AgentTestPlugin.h"
#include "SkeletonFixtures.h"

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MPxTransformationMatrix.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace throng;
using namespace throng::testing;

// Pelvis (root) -> hip -> knee -> foot -> toe; hip and toe mark foot prints; custom values on the
// pelvis (1), the hip (2) and the foot (1).
std::vector<BoneSpec> toeLegSpecs() {
  std::vector<BoneSpec> specs = legSpecs();
  specs.push_back({"toe", 3, MVector(0, -0.5, 1), MVector(0, 0, 0)});
  return specs;
}

void setUpBones(AgentSkeleton* skeleton) {
  skeleton->root->customData.assign(1, 0.0f);
  skeleton->findBone("hip")->customData.assign(2, 0.0f);
  skeleton->findBone("foot")->customData.assign(1, 0.0f);
  skeleton->findBone("hip")->footMap = 1;
  skeleton->findBone("toe")->footMap = 1;
}

// The scene of one test: an agent placed at (3, 0, 0) from a filled template, with vitals, motion
// channels, noise, two actions, and a formation and a particle source.
class Channels : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    plugin_ = new AgentTestPlugin("channelInterfaceTests", AgentTestPlugin::kAgentAndAction);
  }
  static void TearDownTestSuite() { delete plugin_; }
  void SetUp() override {
    mhost::Scene::current().newScene();
    fetchNoHeaderFlag = cacheSizingFlag = fetchAltFormatFlag = skipRigMatchFlag = cacheScaleFlag = 0;
    sharedDoubleIndex = 5;
    formation = MFnDagNode().create("transform", "formation1");
    particles = MFnDagNode().create("transform", "particles1");
    walk = MFnDependencyNode().create(HrdAction::typeName, "walk_action_1");
    plugOf(walk, "length").setValue(short{30});
    plugOf(walk, "cycleFilter").setValue(0.5f);
    run = MFnDependencyNode().create(HrdAction::typeName, "run_action_1");
    AgentCreationTemplate& t = agentCreationTemplate;
    t.formationUsed = 1;
    t.formation = formation;
    t.formationPointIndex = 4;
    t.particlesUsed = 1;
    t.particles = particles;
    t.particlePointIndex = 9;
    t.variableNames = MStringArray();
    t.variableNames.append("energy");
    t.variableNames.append("mood");
    t.variableValues = {3.0f, 4.0f};
    agent = makeAgent(&agentNode);
  }
  void TearDown() override {
    resetAgentCreationTemplate();
    hitBodyRecord = nullptr;
    fetchNoHeaderFlag = cacheSizingFlag = fetchAltFormatFlag = skipRigMatchFlag = cacheScaleFlag = 0;
  }

  HrdAgent* makeAgent(MObject* shape) {
    agentCreationTemplate.agentNumber = 11;
    AgentCreationArming arming;
    const MObject transform = MFnDagNode().create(HrdAgent::kTypeName);
    MFnTransform(transform).setTranslation(MVector(3, 0, 0), MSpace::kTransform);
    *shape = MFnDagNode(transform).child(0);
    HrdAgent* made = static_cast<HrdAgent*>(MFnDependencyNode(*shape).userNode());
    made->skeleton() = buildSkeleton(toeLegSpecs());
    setUpBones(&made->skeleton());
    made->vitals().hitPoints = 50.0f;
    made->vitals().magicPoints = 20.0f;
    for (int i = 0; i < 6; ++i) made->vitals().motionChannels[i] = static_cast<float>(i + 1);
    made->vitals().noise = 0.2f;
    AgentPlayback& p = made->playback();
    p.currentActionNode = walk;
    p.nextActionNode = run;
    p.actionFrame = 12.0f;
    p.actionProgress = 0.4f;
    return made;
  }

  void send(ChannelData* request) { send(agentNode, request); }
  static void send(const MObject& node, ChannelData* request) {
    MailboxScope<ChannelData> scope(channelDataMailbox, request);
    pullPlug(node, "_ChannelDataMsg");
  }
  BoneNode* bone(const char* name) const {
    return std::string(name) == "pelvis" ? agent->skeleton().root.get() : agent->skeleton().findBone(name);
  }
  // The world position of a bone, composed from the fixture's values (the agent at (3, 0, 0)).
  MVector worldOf(const char* name) const {
    MMatrix m;
    for (const BoneNode* b = bone(name); b != nullptr;) {
      m = m * localMatrix(MVector(b->translate[0], b->translate[1], b->translate[2]),
                          MVector(b->rotate[0], b->rotate[1], b->rotate[2]));
      const std::string n = b->name;
      b = n == "toe"    ? bone("foot")
          : n == "foot" ? bone("knee")
          : n == "knee" ? bone("hip")
          : n == "hip"  ? bone("pelvis")
                        : nullptr;
    }
    return rowOf(m * translation(3, 0, 0), 3);
  }

  static AgentTestPlugin* plugin_;
  MObject formation, particles, walk, run, agentNode;
  HrdAgent* agent = nullptr;
};
AgentTestPlugin* Channels::plugin_ = nullptr;

struct ChannelCase {
  const char* name;
  int code;
  std::function<void(Channels&, ChannelData&)> before;
  std::function<void(Channels&, const ChannelData&)> after;
};

void PrintTo(const ChannelCase& c, std::ostream* os) {
  *os << "code " << c.code << ", " << c.name;
}

class EveryCode : public Channels, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(EveryCode, DoesWhatItsCodeSays) {
  const ChannelCase& c = GetParam();
  ChannelData request;
  request.code = c.code;
  if (c.before) c.before(*this, request);
  send(&request);
  c.after(*this, request);
}

auto nothing = [](Channels&, ChannelData&) {};

const ChannelCase kCases[] = {
    // 0: vitals.
    {"VitalsRead", 0, [](Channels&, ChannelData& r) { r.found = r.second = 1; },
     [](Channels&, const ChannelData& r) {
       EXPECT_EQ(r.valueA, 50.0f);
       EXPECT_EQ(r.valueB, 20.0f);
     }},
    {"VitalsReadNothingAsked", 0, nothing,
     [](Channels& f, const ChannelData& r) {
       EXPECT_EQ(r.valueA, 0.0f);
       EXPECT_EQ(r.valueB, 0.0f);
       EXPECT_EQ(f.agent->vitals().hitPoints, 50.0f);
     }},
    {"VitalsSetHitPoints", 0,
     [](Channels&, ChannelData& r) {
       r.write = r.found = 1;
       r.valueA = 70.0f;
       r.valueB = 99.0f;
     },
     [](Channels& f, const ChannelData&) {
       EXPECT_EQ(f.agent->vitals().hitPoints, 70.0f);
       EXPECT_EQ(f.agent->vitals().magicPoints, 20.0f);
     }},
    {"VitalsAddMagicPoints", 0,
     [](Channels&, ChannelData& r) {
       r.write = r.second = r.add = 1;
       r.valueB = 5.0f;
     },
     [](Channels& f, const ChannelData&) { EXPECT_EQ(f.agent->vitals().magicPoints, 25.0f); }},
    // 1: additive bone channels.
    {"BoneChannelOfTheRoot", 1,
     [](Channels&, ChannelData& r) {
       r.name = "pelvis";
       r.index = 1;
       r.valueC = 2.0f;
     },
     [](Channels& f, const ChannelData&) { EXPECT_EQ(f.bone("pelvis")->additive[1], 2.0f); }},
    {"BoneChannelBelowTheRoot", 1,
     [](Channels&, ChannelData& r) {
       r.name = "toe";
       r.index = 5;
       r.valueC = 30.0f;
     },
     [](Channels& f, const ChannelData&) { EXPECT_EQ(f.bone("toe")->additive[5], 30.0f); }},
    {"BoneChannelOutOfRange", 1,
     [](Channels&, ChannelData& r) {
       r.name = "knee";
       r.index = 6;
       r.valueC = 30.0f;
     },
     [](Channels& f, const ChannelData&) {
       for (float v : f.bone("knee")->additive) EXPECT_EQ(v, 0.0f);
     }},
    // 2: aim.
    {"AimTurnsTheNamedBone", 2,
     [](Channels&, ChannelData& r) {
       r.nameList.append("knee");
       r.matrixList.append(translation(3, 20, 20));
       r.floatListA.append(1.0f);
       r.floatListB.append(1.0f);
       r.intListB.append(1);
       r.intListC.append(2);
       r.intListD.append(0);
       r.intList.append(0);
       r.intA = 1;
     },
     [](Channels& f, const ChannelData& r) {
       EXPECT_EQ(r.intList[0], 1);
       EXPECT_EQ(r.intB, 1u);
       EXPECT_NE(MVector(f.bone("knee")->additive[3], f.bone("knee")->additive[4], f.bone("knee")->additive[5]),
                 MVector::zero);
     }},
    // 3: IK goal offsets.
    {"GoalOffsetSetAndAdded", 3,
     [](Channels&, ChannelData& r) {
       r.name = "foot";
       r.index = 1;
       r.valueC = 0.5f;
       r.add = 1;
     },
     [](Channels& f, const ChannelData&) {
       const AgentSkeleton& s = f.agent->skeleton();
       ASSERT_EQ(s.namedVectorNames, std::vector<std::string>{"foot"});
       EXPECT_EQ(s.namedVectorSet[0], MVector(0, 0.5, 0));
       EXPECT_EQ(s.namedVectorAdded[0], MVector(0, 0.5, 0));
     }},
    // 4: foot-map matrices, the last bone of the list never.
    {"FootMapMatricesButTheLastBone", 4, nothing,
     [](Channels&, const ChannelData& r) {
       ASSERT_EQ(r.matrixAnswerCount(), 1u);
       EXPECT_LT((rowOf(r.matrixAnswer(0), 3) - MVector(4, 10, 0)).length(), 1e-6);
     }},
    // 5, 6: motion channels.
    {"SetMotionChannel", 5,
     [](Channels&, ChannelData& r) {
       r.index = 2;
       r.valueC = 1.5f;
     },
     [](Channels& f, const ChannelData&) { EXPECT_EQ(f.agent->vitals().motionChannels[2], 1.5f); }},
    {"GetMotionChannelsBeforeAMovementWasMeasured", 6,
     [](Channels& f, ChannelData& r) {
       // A change worked out against the "none yet" translation is no measurement.
       for (float& c : f.agent->motionTrack().motionChange) c = 9999.0f;
       r.index = 4;
     },
     [](Channels&, const ChannelData& r) {
       EXPECT_EQ(r.valueC, 5.0f);
       ASSERT_EQ(r.floatListA.length(), 6u);
       EXPECT_EQ(r.floatListA[0], 0.0f) << "not the -9999 marker";
       EXPECT_EQ(r.floatListA[2], 0.0f);
       EXPECT_EQ(r.floatListA[3], 4.0f);
       EXPECT_EQ(r.floatListA[5], 6.0f);
     }},
    {"GetMotionChannelsWithTheStepsMovement", 6,
     [](Channels& f, ChannelData& r) {
       const float at[3] = {1, 2, 3}, then[3] = {1.5f, 2, 2};
       f.agent->motionTrack().recordWorldTranslation(at);
       f.agent->motionTrack().recordWorldTranslation(then);
       r.index = 0;
     },
     [](Channels&, const ChannelData& r) {
       EXPECT_EQ(r.valueC, 1.0f);
       EXPECT_EQ(r.floatListA[0], 0.5f);
       EXPECT_EQ(r.floatListA[2], -1.0f);
       EXPECT_EQ(r.floatListA[4], 5.0f);
     }},
    {"GetMotionChannelOutOfRange", 6, [](Channels&, ChannelData& r) { r.index = -1; },
     [](Channels&, const ChannelData& r) { EXPECT_EQ(r.floatListA.length(), 0u); }},
    // 7: noise.
    {"NoiseWithoutAmountAnswersTheStoredNoise", 7, [](Channels&, ChannelData& r) { r.valueB = 77.0f; },
     [](Channels& f, const ChannelData& r) {
       EXPECT_FLOAT_EQ(r.valueC, 0.2f);
       EXPECT_FLOAT_EQ(f.agent->vitals().noise, 0.2f);
     }},
    {"NoiseStaysWithinOne", 7,
     [](Channels&, ChannelData& r) {
       r.valueA = 1.0e6f;
       r.valueB = 3.0f;
     },
     [](Channels&, const ChannelData& r) { EXPECT_EQ(std::fabs(r.valueC), 1.0f); }},
    // 8: rigid-body hits.
    {"RigidBodyHitRecorded", 8,
     [](Channels&, ChannelData& r) {
       static const int body = 0;
       hitBodyRecord = &body;
       r.write = 1;
       for (float v : {3.0f, 0.0f, 4.0f}) r.floatListB.append(v);
     },
     [](Channels& f, const ChannelData&) {
       const AgentRigidBodyHit& hit = f.agent->channelRecords().rigidBodyHit;
       EXPECT_EQ(hit.hit, 1);
       EXPECT_EQ(hit.pending, 1);
       EXPECT_EQ(hit.body, hitBodyRecord);
       EXPECT_FLOAT_EQ(hit.magnitude, 5.0f);
       EXPECT_FLOAT_EQ(hit.direction[0], 0.6f);
       EXPECT_FLOAT_EQ(hit.direction[2], 0.8f);
     }},
    {"RigidBodyHitRead", 8, [](Channels& f, ChannelData&) { f.agent->channelRecords().rigidBodyHit.hit = 1; },
     [](Channels&, const ChannelData& r) { EXPECT_EQ(r.add, 1); }},
    // 9: a bone matrix while the action plays a frame window; the upper bound is exclusive.
    {"ActionBoneMatrixInTheWindow", 9,
     [](Channels&, ChannelData& r) {
       for (const char* n : {"walk", "any group", "hip"}) r.nameList.append(n);
       r.valueA = 10.0f;
       r.valueB = 13.0f;
     },
     [](Channels&, const ChannelData& r) {
       ASSERT_EQ(r.matrixAnswerCount(), 1u);
       EXPECT_LT((rowOf(r.matrixAnswer(0), 3) - MVector(4, 10, 0)).length(), 1e-6);
     }},
    {"ActionBoneMatrixAtTheWindowsEnd", 9,
     [](Channels&, ChannelData& r) {
       for (const char* n : {"walk", "", "hip"}) r.nameList.append(n);
       r.valueA = 10.0f;
       r.valueB = 12.0f;
     },
     [](Channels&, const ChannelData& r) { EXPECT_EQ(r.matrixAnswerCount(), 0u); }},
    {"ActionBoneMatrixOfAnotherAction", 9,
     [](Channels&, ChannelData& r) {
       for (const char* n : {"run", "", "hip"}) r.nameList.append(n);
       r.valueB = 20.0f;
     },
     [](Channels&, const ChannelData& r) { EXPECT_EQ(r.matrixAnswerCount(), 0u); }},
    // 10: a named bone's matrix; the root is not searched.
    {"BoneMatrix", 10, [](Channels&, ChannelData& r) { r.name = "toe"; },
     [](Channels& f, const ChannelData& r) {
       ASSERT_EQ(r.matrixAnswerCount(), 1u);
       EXPECT_LT((rowOf(r.matrixAnswer(0), 3) - f.worldOf("toe")).length(), 1e-4);
     }},
    {"BoneMatrixOfTheRoot", 10, [](Channels&, ChannelData& r) { r.name = "pelvis"; },
     [](Channels&, const ChannelData& r) { EXPECT_EQ(r.matrixAnswerCount(), 0u); }},
    // 11: the current action's name.
    {"ActionName", 11, nothing, [](Channels&, const ChannelData& r) { EXPECT_EQ(r.name, "walk_action_1"); }},
    {"ActionNameWithoutAction", 11, [](Channels& f, ChannelData&) { f.agent->playback().currentActionNode = MObject(); },
     [](Channels&, const ChannelData& r) { EXPECT_EQ(r.name, "0"); }},
    // 12, 13, 16, 35: switches, set from the found flag.
    {"FetchNoHeaderOn", 12, [](Channels&, ChannelData& r) { r.found = 1; },
     [](Channels&, const ChannelData&) { EXPECT_EQ(fetchNoHeaderFlag, 1); }},
    {"FetchNoHeaderOff", 12, [](Channels&, ChannelData&) { fetchNoHeaderFlag = 1; },
     [](Channels&, const ChannelData&) { EXPECT_EQ(fetchNoHeaderFlag, 0); }},
    {"CacheSizingOnRestartsTheIndex", 13, [](Channels&, ChannelData& r) { r.found = 1; },
     [](Channels&, const ChannelData&) {
       EXPECT_EQ(cacheSizingFlag, 1);
       EXPECT_EQ(sharedDoubleIndex, -1);
     }},
    {"CacheSizingOnThenOff", 13, [](Channels&, ChannelData& r) { r.found = 1; },
     [](Channels& f, const ChannelData&) {
       ChannelData off;
       off.code = 13;
       f.send(&off);
       EXPECT_EQ(cacheSizingFlag, 0);
       EXPECT_EQ(sharedDoubleIndex, -1);
     }},
    {"CacheSizingOffKeepsTheIndex", 13, [](Channels&, ChannelData&) { cacheSizingFlag = 1; },
     [](Channels&, const ChannelData&) {
       EXPECT_EQ(cacheSizingFlag, 0);
       EXPECT_EQ(sharedDoubleIndex, 5);
     }},
    {"AltFormatAndRigMatchTogether", 16, [](Channels&, ChannelData& r) { r.found = 1; },
     [](Channels&, const ChannelData&) {
       EXPECT_EQ(fetchAltFormatFlag, 1);
       EXPECT_EQ(skipRigMatchFlag, 1);
     }},
    {"CacheScale", 35, [](Channels&, ChannelData& r) { r.found = 1; },
     [](Channels&, const ChannelData&) { EXPECT_EQ(cacheScaleFlag, 1); }},
    // 14: terrain adaptation without terrain bones does nothing.
    {"TerrainWithoutTerrainBones", 14, nothing,
     [](Channels& f, const ChannelData&) { EXPECT_EQ(f.bone("knee")->rotate[0], -30.0f); }},
    // 15: foot-map positions into the shared array, the last bone of the list too.
    {"FootMapPositions", 15, nothing,
     [](Channels& f, const ChannelData&) {
       // Sent again with the shared array the command would hold.
       MDoubleArray out;
       {
         MailboxScope<MDoubleArray> array(sharedDoubleArray, &out);
         ChannelData again;
         again.code = 15;
         f.send(&again);
         f.agent->physicsTables().wholeBodyDynamic = 1;
         f.send(&again);
       }
       const MVector toe = f.worldOf("toe");
       const std::vector<double> expected = {1, 4, 10, 0, 1, toe.x, toe.y, toe.z, 0, 0, 0, 0, 0, 0, 0, 0};
       ASSERT_EQ(out.length(), expected.size());
       for (unsigned i = 0; i < out.length(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-4) << i;
     }},
    // 17, 28, 33: formation and follow-point targets.
    {"FormationTarget", 17, nothing,
     [](Channels& f, const ChannelData& r) {
       EXPECT_EQ(r.found, 1);
       EXPECT_EQ(r.objectA, f.formation);
       EXPECT_EQ(r.intB, 4u);
     }},
    {"FormationNodeAndIndex", 28, nothing,
     [](Channels& f, const ChannelData& r) {
       EXPECT_EQ(r.objectA, f.formation);
       EXPECT_EQ(r.intA, 4);
     }},
    {"FollowPointTarget", 33, nothing,
     [](Channels& f, const ChannelData& r) {
       EXPECT_EQ(r.found, 1);
       EXPECT_EQ(r.objectA, f.particles);
       EXPECT_EQ(r.intB, 9u);
     }},
    // 18 to 20: tell and hear.
    {"Tell", 18,
     [](Channels&, ChannelData& r) {
       r.valueC = 3.5f;
       r.index = 7;
     },
     [](Channels& f, const ChannelData&) {
       const AgentTellRecord& t = f.agent->tell();
       EXPECT_EQ(t.tellTime, 3.5f);
       EXPECT_EQ(t.tellId, 7);
       EXPECT_EQ(t.tellAction, f.walk) << "the walk starts at the current action itself";
       EXPECT_EQ(t.tellTarget, f.run);
     }},
    {"TellWithoutAction", 18,
     [](Channels& f, ChannelData&) {
       f.agent->playback().currentActionNode = MObject();
       f.agent->tell().tellAction = f.run;
       f.agent->tell().tellTarget = f.run;
     },
     [](Channels& f, const ChannelData&) {
       EXPECT_TRUE(f.agent->tell().tellAction.isNull());
       EXPECT_EQ(f.agent->tell().tellTarget, f.run);
     }},
    {"GetTell", 19,
     [](Channels& f, ChannelData&) {
       f.agent->tell().tellTime = 2.0f;
       f.agent->tell().tellId = 3;
       f.agent->tell().tellAction = f.walk;
       f.agent->tell().tellTarget = f.run;
     },
     [](Channels& f, const ChannelData& r) {
       EXPECT_EQ(r.valueC, 2.0f);
       EXPECT_EQ(r.index, 3);
       EXPECT_EQ(r.valueA, 12.0f);
       EXPECT_EQ(r.objectA, f.walk);
       EXPECT_EQ(r.objectB, f.run);
     }},
    {"Hear", 20,
     [](Channels& f, ChannelData& r) {
       r.objectA = f.run;
       r.objectB = f.walk;
       r.valueA = 8.0f;
     },
     [](Channels& f, const ChannelData&) {
       const AgentTellRecord& t = f.agent->tell();
       EXPECT_EQ(t.hearer, 1);
       EXPECT_EQ(t.tellAction, f.run);
       EXPECT_EQ(t.tellTarget, f.walk);
       EXPECT_EQ(t.heardFrame, 8.0f);
     }},
    // 21: crossroads.
    {"CrossroadQueryWhenAbsent", 21, [](Channels&, ChannelData& r) { r.index = 0; },
     [](Channels&, const ChannelData& r) { EXPECT_EQ(r.found, 0); }},
    {"CrossroadAttachedTwiceAnswersTheFirstPairUntilDetached", 21,
     [](Channels& f, ChannelData& r) {
       r.index = 1;
       r.objectA = f.formation;
       r.intB = 2;
       r.intA = 1;
     },
     [](Channels& f, const ChannelData&) {
       ChannelData again;
       again.code = 21;
       again.index = 1;
       again.objectA = f.particles;
       again.intB = 3;
       again.intA = 0;
       f.send(&again);
       ChannelData query;
       query.code = 21;
       f.send(&query);
       EXPECT_EQ(query.found, 1);
       EXPECT_EQ(query.objectA, f.particles);
       EXPECT_EQ(query.intB, 2u);
       EXPECT_EQ(query.intA, 1);
       ChannelData detach;
       detach.code = 21;
       detach.index = 2;
       f.send(&detach);
       ChannelData after;
       after.code = 21;
       f.send(&after);
       EXPECT_EQ(after.found, 0);
     }},
    // 22, 23, 32: current action, speed, phase.
    {"CurrentActionAndFrame", 22, nothing,
     [](Channels& f, const ChannelData& r) {
       EXPECT_EQ(r.objectA, f.walk);
       EXPECT_EQ(r.valueA, 12.0f);
     }},
    {"SpeedBeforeAMovementWasMeasured", 23,
     [](Channels& f, ChannelData&) {
       for (float& c : f.agent->motionTrack().motionChange) c = 9999.0f;
     },
     [](Channels&, const ChannelData& r) { EXPECT_EQ(r.valueA, 0.0f); }},
    {"SpeedOfTheLastStep", 23,
     [](Channels& f, ChannelData&) {
       const float at[3] = {0, 0, 0}, then[3] = {0.3f, 0, 0.4f};
       f.agent->motionTrack().recordWorldTranslation(at);
       f.agent->motionTrack().recordWorldTranslation(then);
     },
     [](Channels&, const ChannelData& r) { EXPECT_FLOAT_EQ(r.valueA, 12.0f); }},
    {"Phase", 32, nothing, [](Channels&, const ChannelData& r) { EXPECT_EQ(r.valueA, 0.4f); }},
    // 24, 25: brain variables.
    {"NewBrainVariableWithAdd", 24,
     [](Channels&, ChannelData& r) {
       r.name = "fear";
       r.valueA = 2.0f;
       r.add = 1;
     },
     [](Channels& f, const ChannelData&) {
       const AgentBrainVariables& b = f.agent->channelRecords().brainVariables;
       ASSERT_EQ(b.names.length(), 1u);
       EXPECT_EQ(b.names[0], "fear");
       EXPECT_EQ(b.values[0], 2.0f);
     }},
    {"BrainVariableAdded", 24,
     [](Channels& f, ChannelData& r) {
       f.agent->channelRecords().brainVariables.names.append("fear");
       f.agent->channelRecords().brainVariables.values.append(1.0f);
       r.name = "fear";
       r.valueA = 2.0f;
       r.add = 1;
     },
     [](Channels& f, const ChannelData&) { EXPECT_EQ(f.agent->channelRecords().brainVariables.values[0], 3.0f); }},
    {"BrainVariableAssigned", 24,
     [](Channels& f, ChannelData& r) {
       f.agent->channelRecords().brainVariables.names.append("fear");
       f.agent->channelRecords().brainVariables.values.append(1.0f);
       r.name = "fear";
       r.valueA = 2.0f;
     },
     [](Channels& f, const ChannelData&) { EXPECT_EQ(f.agent->channelRecords().brainVariables.values[0], 2.0f); }},
    {"GetBrainVariable", 25,
     [](Channels& f, ChannelData& r) {
       f.agent->channelRecords().brainVariables.names.append("fear");
       f.agent->channelRecords().brainVariables.values.append(1.5f);
       r.name = "fear";
     },
     [](Channels&, const ChannelData& r) {
       EXPECT_EQ(r.found, 1);
       EXPECT_EQ(r.valueA, 1.5f);
     }},
    {"GetMissingBrainVariable", 25, [](Channels&, ChannelData& r) { r.name = "calm"; },
     [](Channels&, const ChannelData& r) { EXPECT_EQ(r.found, 0); }},
    // 26, 36, 37: agent variables.
    {"GetAgentVariable", 26, [](Channels&, ChannelData& r) { r.name = "mood"; },
     [](Channels&, const ChannelData& r) {
       EXPECT_EQ(r.found, 1);
       EXPECT_EQ(r.valueA, 4.0f);
     }},
    {"PlacedVariablesAddWhatIsMissing", 36,
     [](Channels& f, ChannelData&) {
       f.agent->variables().values[0] = 8.0f;
       agentCreationTemplate.variableNames.append("speed");
       agentCreationTemplate.variableValues.push_back(6.0f);
     },
     [](Channels& f, const ChannelData&) {
       const AgentVariables& v = f.agent->variables();
       ASSERT_EQ(v.names.length(), 3u);
       EXPECT_EQ(v.names[2], "speed");
       EXPECT_EQ(v.values[0], 8.0f) << "a variable it holds keeps its value";
       EXPECT_EQ(v.values[2], 6.0f);
       EXPECT_EQ(v.placedValues[0], 8.0f);
     }},
    {"SetAgentVariables", 37,
     [](Channels&, ChannelData& r) {
       for (const char* n : {"mood", "nothing", "energy"}) r.nameList.append(n);
       for (float v : {1.0f, 2.0f, 3.5f}) r.floatListA.append(v);
     },
     [](Channels& f, const ChannelData&) {
       EXPECT_EQ(f.agent->variables().values[1], 1.0f);
       EXPECT_EQ(f.agent->variables().values[0], 3.5f);
       EXPECT_EQ(f.agent->variables().names.length(), 2u);
     }},
    // 27, 44 and unknown codes: nothing.
    {"AgentObjects", 27, nothing, [](Channels&, const ChannelData& r) { EXPECT_EQ(r.matrixAnswerCount(), 0u); }},
    {"CodeFortyFour", 44, [](Channels&, ChannelData& r) { r.found = 1; },
     [](Channels& f, const ChannelData& r) {
       EXPECT_EQ(r.found, 1);
       EXPECT_EQ(cacheScaleFlag, 0);
       EXPECT_EQ(f.agent->vitals().hitPoints, 50.0f);
     }},
    // 29 to 31: uv pins.
    {"PinAndAskWhetherPinned", 29,
     [](Channels& f, ChannelData& r) {
       r.objectA = f.formation;
       for (float v : {0.1f, 0.2f, 0.3f, 0.4f}) r.floatListB.append(v);
       r.intList.append(5);
       r.intList.append(6);
     },
     [](Channels& f, const ChannelData&) {
       ChannelData ask;
       ask.code = 30;
       f.send(&ask);
       EXPECT_EQ(ask.found, 1);
       ChannelData get;
       get.code = 31;
       f.send(&get);
       EXPECT_EQ(get.found, 1);
       EXPECT_EQ(get.objectA, f.formation);
       ASSERT_EQ(get.floatListB.length(), 4u);
       EXPECT_EQ(get.floatListB[3], 0.4f);
       ASSERT_EQ(get.intList.length(), 2u);
       EXPECT_EQ(get.intList[1], 6);
     }},
    {"NotPinned", 30, nothing, [](Channels&, const ChannelData& r) { EXPECT_EQ(r.found, 0); }},
    {"NoPinToGet", 31, [](Channels&, ChannelData& r) { r.found = 1; },
     [](Channels&, const ChannelData& r) { EXPECT_EQ(r.found, 0); }},
    // 34: the loop's cross-fade window (cycleFilter 0.5 counts as 0.33: 9 frames of 30).
    {"CycleEndOutsideTheWindow", 34, nothing,
     [](Channels& f, const ChannelData& r) {
       EXPECT_EQ(r.found, 1);
       EXPECT_EQ(r.second, 0);
       EXPECT_EQ(r.objectA, f.walk);
       EXPECT_EQ(r.valueA, 12.0f);
       EXPECT_EQ(r.valueB, 12.0f);
       EXPECT_EQ(r.floatListA.length(), 0u);
     }},
    {"CycleEndAtItsLastFrame", 34, [](Channels& f, ChannelData&) { f.agent->playback().actionFrame = 29.95f; },
     [](Channels&, const ChannelData& r) {
       EXPECT_EQ(r.second, 1);
       ASSERT_EQ(r.floatListA.length(), 2u);
       EXPECT_NEAR(r.floatListA[0], 0.05 / 9, 1e-5);
       EXPECT_NEAR(r.floatListA[1], 1 - 0.05 / 9, 1e-5);
     }},
    {"CycleEndInATransition", 34, [](Channels& f, ChannelData&) { f.agent->playback().inTransition = 1; },
     [](Channels&, const ChannelData& r) {
       EXPECT_EQ(r.found, 0);
       EXPECT_TRUE(r.objectA.isNull());
     }},
    // 38: custom value count (1 + 2 + 1).
    {"CustomCount", 38, nothing, [](Channels&, const ChannelData& r) { EXPECT_EQ(r.intB, 4u); }},
    // 39 to 43: custom-data keys (their flow across agents is the test below).
    {"MarkKeysInTreeOrder", 39,
     [](Channels&, ChannelData& r) {
       for (const char* n : {"rootKey", "hipA", "hipB", "footKey", "spare"}) r.nameList.append(n);
     },
     [](Channels& f, const ChannelData&) {
       EXPECT_EQ(f.bone("pelvis")->customDataNames, std::vector<std::string>{"rootKey"});
       EXPECT_EQ(f.bone("hip")->customDataNames, (std::vector<std::string>{"hipA", "hipB"}));
       EXPECT_TRUE(f.bone("knee")->customDataNames.empty());
       EXPECT_EQ(f.bone("knee")->customNamesAttached, 1);
       EXPECT_EQ(f.bone("foot")->customDataNames, std::vector<std::string>{"footKey"});
     }},
    {"CollectKeysForTheNextAgent", 40,
     [](Channels& f, ChannelData&) {
       f.bone("hip")->customNamesAttached = 1;
       f.bone("hip")->customDataNames = {"a", "b"};
     },
     [](Channels& f, const ChannelData&) {
       MObject next;
       HrdAgent* other = f.makeAgent(&next);
       ChannelData borrow;
       borrow.code = 41;
       f.send(next, &borrow);
       const BoneNode* hip = other->skeleton().findBone("hip");
       EXPECT_EQ(hip->hasKeySource, 1);
       EXPECT_EQ(hip->keySourceNames, (std::vector<std::string>{"a", "b"}));
       EXPECT_EQ(other->skeleton().findBone("knee")->hasKeySource, 0);
     }},
    {"BorrowKeysWithoutACollection", 41, nothing,
     [](Channels& f, const ChannelData&) { EXPECT_EQ(f.bone("hip")->hasKeySource, 0); }},
    {"SetCustomValueByKey", 43,
     [](Channels& f, ChannelData& r) {
       f.bone("hip")->customNamesAttached = 1;
       f.bone("hip")->customDataNames = {"a", "b", "c"};
       r.name = "hip.b";
       r.valueA = 2.0f;
     },
     [](Channels& f, const ChannelData&) {
       EXPECT_EQ(f.bone("hip")->customData, (std::vector<float>{0.0f, 2.0f}));
     }},
    {"CustomValueKeyPastTheBonesCount", 42,
     [](Channels& f, ChannelData& r) {
       f.bone("hip")->customNamesAttached = 1;
       f.bone("hip")->customDataNames = {"a", "b", "c"};
       r.name = "hip.c";
       r.found = 1;
     },
     [](Channels&, const ChannelData& r) { EXPECT_EQ(r.found, 0); }},
    // 42: keys of a bone with neither its own keys nor a source.
    {"CustomValueWithoutKeys", 42, [](Channels&, ChannelData& r) { r.name = "hip.speed"; },
     [](Channels&, const ChannelData& r) { EXPECT_EQ(r.found, 0); }},
    // 45, 46: variable names and values.
    {"AgentVariableNames", 45, nothing,
     [](Channels&, const ChannelData& r) {
       ASSERT_EQ(r.nameList.length(), 2u);
       EXPECT_EQ(r.nameList[0], "energy");
     }},
    {"BrainVariableValues", 46,
     [](Channels& f, ChannelData& r) {
       f.agent->channelRecords().brainVariables.names.append("fear");
       f.agent->channelRecords().brainVariables.values.append(1.5f);
       r.found = 1;
     },
     [](Channels&, const ChannelData& r) {
       ASSERT_EQ(r.floatListB.length(), 1u);
       EXPECT_EQ(r.floatListB[0], 1.5f);
     }},
    {"AgentVariableValuesWithBothSelectors", 46,
     [](Channels&, ChannelData& r) { r.found = r.second = 1; },
     [](Channels&, const ChannelData& r) {
       ASSERT_EQ(r.floatListB.length(), 2u);
       EXPECT_EQ(r.floatListB[1], 4.0f);
     }},
};

INSTANTIATE_TEST_SUITE_P(Codes, EveryCode, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ChannelCase>& info) {
                           return std::string(info.param.name);
                         });

// Custom-data keys as placement hands them out: the first agent of a type receives the names
// (codes 38, 39), every further one borrows the first agent's lists (40 to it, 41 to the new one).
using Answer = std::pair<unsigned char, float>;  // found, valueA

TEST_F(Channels, CustomDataKeysPassFromTheFirstAgentToTheNextAndOutliveIt) {
  ChannelData count;
  count.code = 38;
  send(&count);
  ASSERT_EQ(count.intB, 4u);
  ChannelData mark;
  mark.code = 39;
  for (const char* name : {"rootKey", "hipA", "hipB", "footKey"}) mark.nameList.append(name);
  send(&mark);
  auto set = [](const MObject& node, const char* name, float value) {
    ChannelData r;
    r.code = 43;
    r.name = name;
    r.valueA = value;
    send(node, &r);
  };
  auto get = [](const MObject& node, const char* name) {
    ChannelData r;
    r.code = 42;
    r.name = name;
    send(node, &r);
    return Answer(r.found, r.valueA);
  };
  set(agentNode, "hip.hipB", 5.0f);
  EXPECT_EQ(bone("hip")->customData[1], 5.0f);
  EXPECT_EQ(get(agentNode, "hip.hipB"), Answer(1, 5.0f));
  EXPECT_EQ(get(agentNode, "pelvis.rootKey").first, 1);
  EXPECT_EQ(get(agentNode, "foot.footKey").first, 1);
  EXPECT_EQ(get(agentNode, "foot.hipA").first, 0) << "another bone's key";
  EXPECT_EQ(get(agentNode, "hip").first, 0) << "no key part";

  MObject secondNode;
  HrdAgent* second = makeAgent(&secondNode);
  ChannelData collect;
  collect.code = 40;
  send(&collect);
  ChannelData borrow;
  borrow.code = 41;
  send(secondNode, &borrow);
  // The first agent goes; the second keeps its keys.
  MDGModifier modifier;
  modifier.deleteNode(MFnDagNode(agentNode).parent(0));
  ASSERT_TRUE(modifier.doIt());
  agent = nullptr;
  set(secondNode, "hip.hipA", 7.0f);
  EXPECT_EQ(second->skeleton().findBone("hip")->customData[0], 7.0f);
  EXPECT_EQ(get(secondNode, "hip.hipA"), Answer(1, 7.0f));
  EXPECT_EQ(get(secondNode, "hip.hipB"), Answer(1, 0.0f));

  // A borrow without a fresh collection gives nothing.
  MObject thirdNode;
  makeAgent(&thirdNode);
  send(thirdNode, &borrow);
  EXPECT_EQ(get(thirdNode, "hip.hipA").first, 0);
}

TEST_F(Channels, ASwitchScopeTurnsItsSwitchOffHoweverItEnds) {
  try {
    ChannelSwitchScope sizing(agentNode, 13);
    EXPECT_EQ(cacheSizingFlag, 1);
    EXPECT_EQ(sharedDoubleIndex, -1);
    throw std::runtime_error("interrupted");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(cacheSizingFlag, 0);
  {
    ChannelSwitchScope rig(agentNode, 16);
    EXPECT_EQ(skipRigMatchFlag, 1);
  }
  EXPECT_EQ(skipRigMatchFlag, 0);
  EXPECT_EQ(fetchAltFormatFlag, 0);
}

}  // namespace
