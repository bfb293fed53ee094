// The agent's request messages beside its pose and channel requests: when the dynamics messages
// reach physics, what the resets put back, the rig matches and fetches with the agent group of the
// agent's type, the cache records, the mesh drive and the single-agent cache frames. Physics and
// caching are stood in for by recorders installed as the agent's services.

#include "agent/AgentMessages.h"
#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "agent/AgentRequests.h"
#include "agent/AgentServices.h"
#include "agent/CompanionNodes.h"
#include "core/AgentCreationTemplate.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "motion/tests/SkeletonFixtures.h"
#include "plugin/PluginEntry.h"

#include <maya/MAnimControl.h>
#include <maya/MDagModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MMatrixArray.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>
#include <maya/MVector.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Scene.h>
#include <mayahost/TimeControl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using throng::AgentMessage;
using throng::HrdAgent;
using Lines = std::vector<std::string>;

// What the recorders saw, in order.
Lines gCalls;
// A null object gets the text "null", so a recorder can log a call that was handed no group; the
// mesh drive test expects exactly that in "matchOriginalAgent null meshDrive".
std::string nameOf(const MObject& node) {
  return node.isNull() ? "null" : MFnDependencyNode(node).name().asChar();
}
std::string agentName(HrdAgent& agent) {
  return nameOf(agent.thisMObject());
}

// Each recorder appends one line to gCalls, and the tests compare the whole list, so an extra
// call, a dropped call or a changed order fails them. Where a call's arguments or a global flag
// matter, the recorder writes them into its line. Changing a text here means changing the expected
// lists too.
void installRecorders() {
  throng::AgentPhysicsServices& p = throng::agentPhysicsServices();
  p.checkTerrainContact = [](HrdAgent&, throng::DynamicsMessage& r) {
    gCalls.push_back("checkTerrainContact");
    r.contactFound = 1;
  };
  p.turnDynamicsOn = [](HrdAgent&, throng::DynamicsMessage&) { gCalls.push_back("turnDynamicsOn"); };
  p.turnBodyDynamicsOn = [](HrdAgent&) { gCalls.push_back("turnBodyDynamicsOn"); };
  // The bone name comes out of the sender's request, so the line "turnPartialDynamicsOn spine"
  // proves that the record posted in the mailbox reached the service.
  p.turnPartialDynamicsOn = [](HrdAgent&, throng::DynamicsMessage& r) {
    gCalls.push_back(std::string("turnPartialDynamicsOn ") + r.dynamicBoneName.asChar());
  };
  p.applyFieldForces = [](HrdAgent&) { gCalls.push_back("applyFieldForces"); };
  p.fillClothInfo = [](HrdAgent&) { gCalls.push_back("fillClothInfo"); };
  p.followRagdollRoot = [](HrdAgent&) { gCalls.push_back("followRagdollRoot"); };
  p.driveKinematicActors = [](HrdAgent&) { gCalls.push_back("driveKinematicActors"); };
  p.syncPartialKinematicActors = [](HrdAgent&) { gCalls.push_back("syncPartialKinematicActors"); };
  p.updateClothAttachPoints = [](HrdAgent&) { gCalls.push_back("updateClothAttachPoints"); };
  p.updateClothColliders = [](HrdAgent&) { gCalls.push_back("updateClothColliders"); };
  // The two flags are written as digits, bodies first: "releaseRagdoll 11" means that both the
  // bodies and the joints were to be released.
  p.releaseRagdoll = [](HrdAgent&, bool bodies, bool joints) {
    gCalls.push_back("releaseRagdoll " + std::to_string(bodies) + std::to_string(joints));
  };
  p.releaseBoneJoints = [](HrdAgent&) { gCalls.push_back("releaseBoneJoints"); };
  // The flag is read at the moment of the call, which lets a test see the value the agent built
  // with even if the flag is changed around the call.
  p.buildRagdoll = [](HrdAgent&) {
    gCalls.push_back("buildRagdoll all=" + std::to_string(throng::fullRagdollFlag));
  };
  p.resetRagdollPoses = [](HrdAgent&) { gCalls.push_back("resetRagdollPoses"); };
  p.createAgentCloth = [](HrdAgent&) { gCalls.push_back("createAgentCloth"); };
  // One identity matrix is appended through the pointer without a null check, so the joint test
  // must hand over an array.
  p.collectBoneWorldMatrices = [](HrdAgent&, MMatrixArray* m) {
    gCalls.push_back("collectBoneWorldMatrices");
    m->append(MMatrix());
  };
  throng::AgentCacheServices& c = throng::agentCacheServices();
  // The line holds the group's name, then " meshDrive" if the match was asked for by a mesh drive,
  // then " fetching" if the fetch flag was up during the call. A plain match leaves both endings
  // out.
  c.matchOriginalAgent = [](HrdAgent& agent, const MObject& group, bool meshDrive) {
    gCalls.push_back("matchOriginalAgent " + nameOf(group) + (meshDrive ? " meshDrive" : "") +
                     (throng::fetchActiveFlag ? " fetching" : ""));
    // The 0.5 stands for a fetched pose record. It goes into the shared array only when a sender
    // has posted one; the fetch test uses it to tell the match's output from the header.
    if (MDoubleArray* shared = throng::sharedDoubleArray.get()) shared->append(0.5);
    (void)agent;
  };
  c.matchOriginalAgentDynamic = [](HrdAgent&) { gCalls.push_back("matchOriginalAgentDynamic"); };
  c.syncAgentCacheRecord = [](HrdAgent&) { gCalls.push_back("syncAgentCacheRecord"); };
  // A record is its value count followed by the values.
  c.loadOneAgentCache = [](HrdAgent&, int* count, std::FILE* file) {
    // Reads the leading count and adds the length of the whole record to the caller's count: a
    // file position at 2.0 gives 1 + 2 = 3 floats. If the read fails, the count stays as it was.
    float values = 0.0f;
    if (std::fread(&values, sizeof values, 1, file) == 1) *count += 1 + static_cast<int>(values);
  };
  // Values are cut to whole numbers to keep the expected texts short, so frame index 2 with the
  // record (2, 21, 22) gives "agentA frame 2: 2 21 22". The leading count is part of the record.
  c.driveOneAgentFrame = [](HrdAgent& agent, short frame, const std::vector<float>& record) {
    std::string text = agentName(agent) + " frame " + std::to_string(frame) + ":";
    for (float v : record) text += " " + std::to_string(static_cast<int>(v));
    gCalls.push_back(text);
  };
  throng::agentBrainServices().evaluateFeedbackBrain = [](HrdAgent&) { gCalls.push_back("evaluateFeedbackBrain"); };
}

// Gives each test an empty scene, the two registered node types and the recorders in place of the
// services. The services, the creation template and the message flags are process-wide globals, so
// what one test changes would reach the next one without the resets in SetUp and TearDown.
class AgentMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::resetTimeState();
    mhost::clearLog();
    plugin_ = mhost::makeInProcessPlugin("agentMessagesTest");
    MFnPlugin fn(plugin_);
    // The types must be registered before a test creates nodes of them. A failed assertion here
    // ends SetUp, and the test body is then not run.
    ASSERT_TRUE(fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, HrdAgent::creator, HrdAgent::initialize,
                                MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerTransform("HrdAgentGroup", MTypeId(throng::kHrdAgentGroupTypeId),
                                     throng::HrdAgentGroup::creator, throng::HrdAgentGroup::initialize,
                                     throng::HrdNodeMatrix::creator, throng::HrdNodeMatrix::id));
    // Starts from a blank creation template, so an agent takes template values only in a test that
    // fills and arms it.
    throng::resetAgentCreationTemplate();
    installRecorders();
    gCalls.clear();
    throng::fetchNoHeaderFlag = 0;
    throng::cacheSizingFlag = 0;
    throng::skipRigMatchFlag = 0;
    // Sizing counts up from -1: the first agent takes slot 0 and the second slot 1.
    throng::sharedDoubleIndex = -1;
  }
  void TearDown() override {
    // The scene is emptied before the plugin is retired, so no node outlives the registration of
    // its type. The recorders are still installed while the nodes go away.
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    throng::agentPhysicsServices() = throng::AgentPhysicsServices();
    throng::agentCacheServices() = throng::AgentCacheServices();
    throng::agentBrainServices() = throng::AgentBrainServices();
    throng::resetAgentCreationTemplate();
    // The result is ignored on purpose: a test may already have removed one of its own cache
    // files.
    for (const std::string& path : files_) std::remove(path.c_str());
    mhost::resetTimeState();
  }

  // An agent node (shape) called `name` under a transform `name` + "T".
  HrdAgent* makeAgent(const std::string& name, const MObject& parent = MObject::kNullObj) {
    // The transform is made first because the shape needs it as its parent. A null parent puts the
    // transform at the top of the scene.
    const MObject transform = MFnDagNode().create("transform", (name + "T").c_str(), parent);
    const MObject shape = MFnDagNode().create(HrdAgent::kTypeName, name.c_str(), transform);
    // The cast holds because the node was just created with the type name whose registered creator
    // is HrdAgent's.
    return static_cast<HrdAgent*>(MFnDependencyNode(shape).userNode());
  }
  static MPlug plug(const MObject& node, const char* name) { return MFnDependencyNode(node).findPlug(name, false); }
  static MPlug plug(HrdAgent* agent, const char* name) { return plug(agent->thisMObject(), name); }
  // Sends a message the way the scene does, by pulling the attribute that carries its name.
  // Whatever record the message needs must be in its mailbox before this call.
  static void pull(HrdAgent* agent, const char* message) { throng::pullPlug(agent->thisMObject(), message); }
  // Answers a null object when nothing has that name, since `found` is then left as constructed.
  static MObject named(const char* name) {
    MSelectionList list;
    MObject found;
    if (list.add(name)) list.getDependNode(0, found);
    return found;
  }
  // A transform standing for an agent group of the sender's list, with its `tid`.
  static MObject groupWithType(const char* name, short type) {
    // A plain transform has no type attribute, so `tid` is added first; only then can its plug be
    // found and set.
    const MObject group = MFnDagNode().create("transform", name);
    MFnNumericAttribute fn;
    MFnDependencyNode(group).addAttribute(fn.create("tid", "tid", MFnNumericData::kShort, 0));
    plug(group, "tid").setValue(type);
    return group;
  }
  static Lines warnings() { return mhost::loggedTexts(mhost::MessageKind::Warning); }

  MObject plugin_;
  // Paths of the cache files a test has written, removed again in TearDown.
  std::vector<std::string> files_;
};

// ---- Dynamics ----

// One message on an agent in one dynamics state, and what reaches physics.
struct DynamicsCase {
  const char* name;
  const char* message;
  // Set as wholeBodyDynamic and bodyDynamic before the message is sent.
  unsigned char ragdoll, body;
  // Whether the agent has a root body and a cloth object at all.
  bool rootBody, cloth;
  // The expected calls in order; an empty list means that the message must not reach physics in
  // this state.
  Lines calls;
};
// GoogleTest finds this overload through the type's namespace and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const DynamicsCase& c, std::ostream* os) {
  *os << c.name;
}

class DynamicsMessages : public AgentMessages, public ::testing::WithParamInterface<DynamicsCase> {};

// Puts the agent into the state of the case, pulls the message once with a request posted and once
// without, and compares what the recorders saw. The recorders change no dynamics flag themselves,
// so the second pull does not start from a state they altered.
TEST_P(DynamicsMessages, ReachPhysicsOnlyWhileTheAgentsDynamicsAllow) {
  const DynamicsCase& c = GetParam();
  HrdAgent* agent = makeAgent("agent1");
  // Only the address of this integer matters: it makes the root body pointer and the cloth list
  // non-empty, and the recorders do not look behind it.
  int body = 0;
  throng::AgentPhysicsTables& physics = agent->physicsTables();
  physics.wholeBodyDynamic = c.ragdoll;
  physics.bodyDynamic = c.body;
  physics.rootBody = c.rootBody ? &body : nullptr;
  if (c.cloth) agent->clothBuffers().clothObjects.push_back(&body);
  throng::DynamicsMessage request;
  request.dynamicBoneName = "spine";
  {
    // The request is in the mailbox for this block alone, which is why the pull after it finds
    // none.
    throng::MailboxScope<throng::DynamicsMessage> scope(throng::dynamicsMailbox, &request);
    pull(agent, c.message);
  }
  EXPECT_EQ(gCalls, c.calls);
  // A pull that no sender made finds no record and does nothing.
  gCalls.clear();
  pull(agent, c.message);
  const std::string m = c.message;
  // Only these three messages are held to doing nothing without a request. Others, such as
  // `_AddForceMsg`, carry no record in this test's expectations, so their second pull is not
  // judged.
  if (m == "_CheckCollideMsg" || m == "_DynOnMsg" || m == "_PartialDynOnMsg") {
    EXPECT_EQ(gCalls, Lines());
  }
  // The pointers to the local integer are taken out again before it goes out of scope, because the
  // agent lives on until TearDown clears the scene.
  physics.rootBody = nullptr;
  agent->clothBuffers().clothObjects.clear();
}

// Columns after the message are ragdoll, body, root body, cloth. The kinematic rows show the
// precedence: with ragdoll and body both 1 the agent follows the ragdoll root, with body alone it
// drives the kinematic actors, and with neither it syncs the partial actors and then the cloth.
// Without a root body no physics is called.
const DynamicsCase kDynamicsCases[] = {
    {"ContactWithoutBodies", "_CheckCollideMsg", 0, 0, false, false, {}},
    {"ContactOnBodies", "_CheckCollideMsg", 0, 0, true, false, {"checkTerrainContact"}},
    {"ContactOfARagdoll", "_CheckCollideMsg", 1, 0, true, false, {}},
    {"DynamicsOn", "_DynOnMsg", 0, 1, false, false, {"turnDynamicsOn"}},
    {"DynamicsOnARagdoll", "_DynOnMsg", 1, 0, true, false, {}},
    {"BodyDynamicsOn", "_BodyDynOnMsg", 0, 0, false, false, {"turnBodyDynamicsOn"}},
    {"BodyDynamicsOnARagdoll", "_BodyDynOnMsg", 1, 0, true, false, {}},
    {"BodyDynamicsTwice", "_BodyDynOnMsg", 0, 1, true, false, {}},
    {"PartialDynamicsAlways", "_PartialDynOnMsg", 1, 1, true, false, {"turnPartialDynamicsOn spine"}},
    {"ForceOnARagdoll", "_AddForceMsg", 1, 0, true, false, {"applyFieldForces"}},
    {"ForceWithoutRagdoll", "_AddForceMsg", 0, 1, true, false, {}},
    {"KinematicWithoutBodies", "_KinematicDynMsg", 0, 0, false, false, {}},
    {"KinematicRagdoll", "_KinematicDynMsg", 1, 1, true, false, {"followRagdollRoot"}},
    {"KinematicBody", "_KinematicDynMsg", 0, 1, true, false, {"driveKinematicActors"}},
    {"KinematicPartial", "_KinematicDynMsg", 0, 0, true, true,
     {"syncPartialKinematicActors", "updateClothAttachPoints", "updateClothColliders"}},
    {"ClothInfo", "_FillClothInfo", 0, 0, false, false, {"fillClothInfo"}},
    {"Feedback", "_FeedbackMsg", 0, 0, false, false, {"evaluateFeedbackBrain"}},
};
// The case name becomes part of the test name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, DynamicsMessages, ::testing::ValuesIn(kDynamicsCases),
                         [](const ::testing::TestParamInfo<DynamicsCase>& info) { return info.param.name; });

// The first pull finds the agent at the origin, the second at (2, 0, 1), so the change is (2, 0,
// 1). Once the agent is a ragdoll, the move to (9, 0, 9) is not recorded and the last translation
// keeps its 2.
TEST_F(AgentMessages, KinematicStepsMeasureTheAgentsMovementUntilItBecomesARagdoll) {
  HrdAgent* agent = makeAgent("agent1");
  const MObject transform = named("agent1T");
  pull(agent, "_KinematicDynMsg");
  MFnTransform(transform).setTranslation(MVector(2, 0, 1), MSpace::kTransform);
  pull(agent, "_KinematicDynMsg");
  // Held by reference, so the check at the end sees what the third pull did to the same track.
  const throng::AgentMotionTrack& track = agent->motionTrack();
  EXPECT_TRUE(track.measured);
  EXPECT_EQ(track.motionChange[0], 2.0f);
  EXPECT_EQ(track.motionChange[2], 1.0f);
  agent->physicsTables().wholeBodyDynamic = 1;
  MFnTransform(transform).setTranslation(MVector(9, 0, 9), MSpace::kTransform);
  pull(agent, "_KinematicDynMsg");
  EXPECT_EQ(track.lastWorldTranslation[0], 2.0f);
}

// The sender may tell the agent's transform (the step's walk knows it): the tracking then composes
// the world translation under that transform, and only for the agent it was told for.
TEST_F(AgentMessages, KinematicTrackingTakesTheSendersTransformOnlyForItsAgent) {
  // Two agents at different x values, 1 and 7, make it visible which transform the tracking read:
  // the agent's own gives 1, the one it was told of gives 7.
  HrdAgent* agent = makeAgent("agent1");
  HrdAgent* other = makeAgent("agent2");
  MFnTransform(named("agent1T")).setTranslation(MVector(1, 0, 0), MSpace::kTransform);
  MFnTransform(named("agent2T")).setTranslation(MVector(7, 0, 3), MSpace::kTransform);
  struct Case {
    const char* name;
    const HrdAgent* toldFor;
    float wantX;
  };
  // Told for the agent: agent2T's translation stands for its transform's, which proves it was read.
  for (const Case& c : {Case{"told for the agent", agent, 7.0f}, Case{"told for another", other, 1.0f}}) {
    SCOPED_TRACE(c.name);
    // A fresh track for each round, so the 7 recorded in the first round cannot pass for a result
    // of the second.
    agent->motionTrack() = throng::AgentMotionTrack();
    // The record keeps a pointer to this object, so it must outlive the mailbox scope below.
    const MObject told = named("agent2T");
    throng::KnownAgentParent known;
    known.agent = c.toldFor;
    known.parent = &told;
    {
      const throng::MailboxScope<const throng::KnownAgentParent> scope(throng::knownAgentParentMailbox, &known);
      // The message is answered by a direct call here, with no plug pulled. If the assertion
      // fails, the scope still takes the record out of the mailbox on the way out.
      ASSERT_TRUE(throng::answerAgentMessageWithoutPull(agent->thisMObject(), throng::AgentMessage::kKinematicDyn));
    }
    EXPECT_EQ(agent->motionTrack().lastWorldTranslation[0], c.wantX);
  }
}
TEST_F(AgentMessages, TheActionQueryAnswersTheCurrentAction) {
  HrdAgent* agent = makeAgent("agent1");
  const MObject action = MFnDagNode().create("transform", "walk_action_1");
  // The action is put into the playback state directly, as the query only reports what is there
  // and nothing has to be playing.
  agent->playback().currentActionNode = action;
  throng::AgentActionState state;
  {
    throng::MailboxScope<throng::AgentActionState> scope(throng::actionStateMailbox, &state);
    pull(agent, "_ActionChannelMsg");
  }
  EXPECT_EQ(state.currentActionNode, action);
  pull(agent, "_ActionChannelMsg");  // no sender: nothing to answer into
}

TEST_F(AgentMessages, TheJointTestPrintsTheJoint2BonesAndCollectsTheBoneMatrices) {
  HrdAgent* agent = makeAgent("agent1");
  agent->skeleton() = throng::testing::buildSkeleton(
      {{"root", -1, MVector(), MVector()}, {"joint2", 0, MVector(), MVector()}, {"joint3", 1, MVector(), MVector()}});
  // The root is not in `bones`, so index 0 is joint2. Its 15 is the one value printed after the
  // dashes; joint3 is not joint2 and adds no line.
  agent->skeleton().bones[0]->swingUp = 15.0f;
  pull(agent, "_JointTest");
  EXPECT_EQ(mhost::loggedTexts(mhost::MessageKind::Print), (Lines{"-----------\n", "15.000000\n"}));
  EXPECT_EQ(gCalls, (Lines{"collectBoneWorldMatrices"}));
}

// ---- Resets ----

class AgentResets : public AgentMessages {
 protected:
  // An agent placed at (1, 0, 2) turned 0.5 about y under "home", scaled 1.5 at placement (`agentScaleOrg`)
  // but read at 1 by `_PlaceInitMsg`, then moved, scaled and knocked about.
  HrdAgent* placedAgentKnockedAbout() {
    home_ = MFnDagNode().create("transform", "home");
    away_ = MFnDagNode().create("transform", "away");
    // The template is filled before it is armed, since the agent takes its number, hit point range
    // and placement from it while being created.
    throng::agentCreationTemplate.agentNumber = 7;
    throng::agentCreationTemplate.hitPointRange[0] = 40.0f;
    throng::agentCreationTemplate.hitPointRange[1] = 60.0f;
    const float position[3] = {1.0f, 0.0f, 2.0f};
    const float rotation[3] = {0.0f, 0.5f, 0.0f};
    for (int i = 0; i < 3; ++i) {
      throng::agentCreationTemplate.position[i] = position[i];
      throng::agentCreationTemplate.rotation[i] = rotation[i];
    }
    HrdAgent* agent = nullptr;
    {
      // Only an agent created while this object lives takes the template, so the scope closes
      // right after makeAgent.
      throng::AgentCreationArming arming;
      agent = makeAgent("agent1", home_);
    }
    transform_ = MFnDagNode(agent->thisMObject()).parent(0);
    pull(agent, "_InitPMsg");
    // Must come before `_PlaceInitMsg`: placement then reads a scale of 1 while the original scale
    // is 1.5, and that difference is what makes the reset put 1.5 back.
    plug(agent, "agentScaleOrg").setValue(1.5f);
    pull(agent, "_PlaceInitMsg");
    agent->skeleton() = throng::testing::buildSkeleton(throng::testing::legSpecs());

    // The reparenting is only queued until doIt. From here on each value is moved away from what
    // the reset must restore, so a field the reset forgets shows up in expectPutBack.
    MDagModifier move;
    move.reparentNode(transform_, away_);
    EXPECT_TRUE(move.doIt());
    MFnTransform(transform_).setTranslation(MVector(5, 5, 5), MSpace::kTransform);
    plug(agent, "agentScale").setValue(3.0f);
    // Unlike the other changes, this one is meant to survive: the reset reads the type anew, and
    // expectPutBack wants 2.
    plug(agent, "tempTypeId").setValue(short{2});
    plug(agent, "dynamic").setValue(true);
    plug(agent, "actionPhase").setValue(0.7f);
    agent->vitals().hitPoints = -3.0f;
    agent->vitals().motionChannels[4] = 9.0f;
    agent->vitals().noise = 1.0f;
    throng::AgentPhysicsTables& physics = agent->physicsTables();
    physics.wholeBodyDynamic = physics.bodyDynamic = physics.partialDynamic = 1;
    physics.partialBones.append("hip");
    physics.detachedBones.append("knee");
    physics.detachedJointBones.append(2);
    agent->clothBuffers().collisionSpheres.assign(8, 1.0f);
    throng::AgentSkeleton& skeleton = agent->skeleton();
    skeleton.bones[1]->rotate[0] = 80.0f;
    skeleton.bones[1]->additive[3] = 4.0f;
    // The name lists and their vectors or matrices run in parallel, so each gets one entry and the
    // reset has to empty them together.
    skeleton.namedVectorNames.push_back("goal");
    skeleton.namedVectorSet.emplace_back(1, 0, 0);
    skeleton.namedVectorAdded.emplace_back(1, 0, 0);
    skeleton.lockedBoneNames.push_back("foot");
    skeleton.lockedBoneMatrices.emplace_back();
    agent->playback().currentActionNode = home_;
    agent->playback().nextActionNode = away_;
    agent->playback().inTransition = 1;
    agent->playback().actionPlayCount = 3;
    agent->story().storyIndex = 1;
    const float here[3] = {1, 2, 3};
    // Recorded twice because a movement needs two positions; the reset then has a measured track
    // to undo.
    agent->motionTrack().recordWorldTranslation(here);
    agent->motionTrack().recordWorldTranslation(here);
    agent->channelRecords().brainVariables.names.append("fear");
    agent->channelRecords().brainVariables.values.append(0.5f);
    agent->channelRecords().uvPin.pinned = 1;
    agent->channelRecords().uvPin.values[1] = 0.25f;
    return agent;
  }

  // The checks shared by both resets. It needs placedAgentKnockedAbout to have run, which fills
  // home_ and transform_ and sets the values compared here. What differs between the resets, the
  // physics calls and the collision spheres, is left to the tests.
  void expectPutBack(HrdAgent* agent) {
    EXPECT_EQ(MFnDagNode(transform_).parent(0), home_);
    const MVector t = MFnTransform(transform_).getTranslation(MSpace::kTransform);
    EXPECT_EQ(t, MVector(1, 0, 2));
    MEulerRotation r;
    MFnTransform(transform_).getRotation(r);
    // The rotation is compared with a tolerance because the template holds it as a float and it
    // comes back from the transform as a double.
    EXPECT_NEAR(r.y, 0.5, 1e-6);
    EXPECT_FLOAT_EQ(plug(agent, "agentScale").asFloat(), 1.5f);
    EXPECT_EQ(agent->requests().typeIndex, 2);
    EXPECT_FALSE(plug(agent, "dynamic").asBool());
    EXPECT_EQ(plug(agent, "actionPhase").asFloat(), 0.0f);
    EXPECT_EQ(agent->vitals().hitPoints, agent->vitals().placedHitPoints);
    // Equality with the placed hit points alone would also hold if both were 0; the lower end of
    // the template's range, 40, rules that out.
    EXPECT_GE(agent->vitals().hitPoints, 40.0f);
    EXPECT_EQ(agent->vitals().motionChannels[4], 0.0f);
    EXPECT_EQ(agent->vitals().noise, 0.0f);
    const throng::AgentPhysicsTables& physics = agent->physicsTables();
    EXPECT_FALSE(physics.anyDynamic());
    // The lengths are unsigned, so a sum of 0 means that all three lists are empty.
    EXPECT_EQ(physics.partialBones.length() + physics.detachedBones.length() + physics.detachedJointBones.length(),
              0u);
    const throng::AgentSkeleton& skeleton = agent->skeleton();
    EXPECT_EQ(skeleton.bones[1]->rotate[0], skeleton.bones[1]->restRotate[0]);
    EXPECT_EQ(skeleton.bones[1]->additive[3], 0.0f);
    EXPECT_TRUE(skeleton.namedVectorNames.empty() && skeleton.namedVectorSet.empty());
    EXPECT_TRUE(skeleton.lockedBoneNames.empty() && skeleton.lockedBoneMatrices.empty());
    // The reference matrix is the agent's world matrix where the reset put it.
    EXPECT_NEAR(skeleton.storedAgentMatrix(3, 0), 1.0, 1e-9);
    // The translation sits in the last row of the matrix. "home" is at the origin, so the world
    // position equals the local (1, 0, 2).
    EXPECT_NEAR(skeleton.storedAgentMatrix(3, 2), 2.0, 1e-9);
    const throng::AgentPlayback& playback = agent->playback();
    EXPECT_TRUE(playback.currentActionNode.isNull());
    EXPECT_TRUE(playback.nextActionNode.isNull());
    EXPECT_EQ(playback.inTransition, 0);
    EXPECT_EQ(playback.actionPlayCount, 0);
    EXPECT_EQ(agent->story().storyIndex, -1);
    EXPECT_FALSE(agent->motionTrack().measured);
    // The marker for "no position yet", so the next movement is not measured from where the agent
    // stood before the reset.
    EXPECT_EQ(agent->motionTrack().lastWorldTranslation[0], throng::AgentMotionTrack::kNoTranslationYet);
    EXPECT_EQ(agent->channelRecords().brainVariables.names.length(), 0u);
    EXPECT_EQ(agent->channelRecords().uvPin.pinned, 0);
    EXPECT_EQ(agent->channelRecords().uvPin.values[1], 0.0f);
  }

  // Filled by placedAgentKnockedAbout and null before it.
  MObject home_, away_, transform_;
};

// The calls are cleared after the set-up, so the list shows only what the reset itself asked of
// physics: one release of bodies and joints, and no rebuilding.
TEST_F(AgentResets, AResetPutsTheAgentBackAsPlacedAndReleasesItsPhysics) {
  HrdAgent* agent = placedAgentKnockedAbout();
  gCalls.clear();
  pull(agent, "_ResetMsg");
  expectPutBack(agent);
  EXPECT_TRUE(agent->clothBuffers().collisionSpheres.empty());
  EXPECT_EQ(gCalls, (Lines{"releaseRagdoll 11"}));
}

// Placement reads 1.2 and the original scale is then set to 1.2 as well, so the two agree and the
// reset has nothing to undo. The later 2.0 stays, although it differs from both.
TEST_F(AgentResets, TheScaleIsPutBackOnlyWhenPlacementChangedIt) {
  HrdAgent* agent = makeAgent("agent1");
  plug(agent, "agentScale").setValue(1.2f);
  pull(agent, "_PlaceInitMsg");
  // Set after placement on purpose, the reverse of the order in placedAgentKnockedAbout; only its
  // value matters to the comparison made at the reset.
  plug(agent, "agentScaleOrg").setValue(1.2f);
  plug(agent, "agentScale").setValue(2.0f);
  pull(agent, "_ResetMsg");
  EXPECT_FLOAT_EQ(plug(agent, "agentScale").asFloat(), 2.0f);
}

// The physics rebuilt by the reset that keeps the ragdoll, by what the agent has.
struct PhysicsResetCase {
  const char* name;
  bool rootBody;
  // The number of cloth objects that the gathering service answers.
  unsigned cloth;
  Lines calls;
};
void PrintTo(const PhysicsResetCase& c, std::ostream* os) {
  *os << c.name;
}
class PhysicsResets : public AgentResets, public ::testing::WithParamInterface<PhysicsResetCase> {};

// Carries the case's cloth count to the gatherCloth recorder, which captures nothing.
unsigned gGatheredCloth = 0;

// Knocks the agent about, gives it the case's root body and cloth count, and checks both the
// restored state and the order of the physics calls. The cloth is gathered before the ragdoll is
// dealt with, since the count decides how that is done.
TEST_P(PhysicsResets, RebuildTheRagdollAroundTheRestPose) {
  HrdAgent* agent = placedAgentKnockedAbout();
  int body = 0;
  agent->physicsTables().rootBody = GetParam().rootBody ? &body : nullptr;
  gGatheredCloth = GetParam().cloth;
  // installRecorders sets no gatherCloth, so this test adds its own; TearDown drops it with the
  // rest of the table.
  throng::agentPhysicsServices().gatherCloth = [](HrdAgent&) {
    gCalls.push_back("gatherCloth");
    return gGatheredCloth;
  };
  // Raised beforehand so that "all=0" in the expected lines proves that the reset lowers the flag
  // before it builds.
  throng::fullRagdollFlag = 1;
  gCalls.clear();
  pull(agent, "_ResetWithDynMsg");
  expectPutBack(agent);
  EXPECT_EQ(gCalls, GetParam().calls);
  // The body is a local of this test, so the agent must let go of it before the test returns.
  agent->physicsTables().rootBody = nullptr;
}

// Two questions settle the calls. Without a root body a ragdoll is built; with one, cloth means
// that only the poses are reset, and no cloth means release and build anew. Cloth is created at
// the end whenever the count is above 0, so {true, 2} ends in resetRagdollPoses and
// createAgentCloth.
const PhysicsResetCase kPhysicsResetCases[] = {
    {"NoRagdollYet", false, 0, {"releaseBoneJoints", "gatherCloth", "buildRagdoll all=0"}},
    {"RagdollWithoutCloth",
     true,
     0,
     {"releaseBoneJoints", "gatherCloth", "releaseRagdoll 11", "buildRagdoll all=0"}},
    {"RagdollWithCloth", true, 2, {"releaseBoneJoints", "gatherCloth", "resetRagdollPoses", "createAgentCloth"}},
    {"ClothWithoutRagdoll",
     false,
     1,
     {"releaseBoneJoints", "gatherCloth", "buildRagdoll all=0", "createAgentCloth"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, PhysicsResets, ::testing::ValuesIn(kPhysicsResetCases),
                         [](const ::testing::TestParamInfo<PhysicsResetCase>& info) { return info.param.name; });

// ---- Rig matches, fetches, cache records ----

TEST_F(AgentMessages, FetchAppendsItsHeaderAndMatchesTheLastGroupOfItsType) {
  // The same fetch is run three ways: with a header, without one, and for a type that has no
  // group. In the last case the two header values are still written.
  HrdAgent* agent = makeAgent("agent1");
  plug(agent, "tempTypeId").setValue(short{1});
  MObjectArray groups;
  // typeA and typeC share type 1, so the expected "typeC" shows that a later group of the same
  // type wins over an earlier one.
  for (const auto& [name, type] : {std::pair<const char*, short>{"typeA", 1}, {"typeB", 0}, {"typeC", 1}})
    groups.append(groupWithType(name, type));
  MDoubleArray shared;
  throng::MailboxScope<MObjectArray> groupScope(throng::fetchedAgentNodes, &groups);
  throng::MailboxScope<MDoubleArray> sharedScope(throng::sharedDoubleArray, &shared);

  pull(agent, "_FetchMsg");
  EXPECT_EQ(gCalls, (Lines{"matchOriginalAgent typeC fetching"}));
  // The flag is up while the match runs, as " fetching" shows, and must be down again afterwards,
  // or a later plain match would count as a fetch.
  EXPECT_EQ(throng::fetchActiveFlag, 0);
  // Agent id (0: placed without a template), type, then what the match appended.
  ASSERT_EQ(shared.length(), 3u);
  EXPECT_EQ(shared[1], 1.0);
  EXPECT_EQ(shared[2], 0.5);

  throng::fetchNoHeaderFlag = 1;
  shared.clear();
  pull(agent, "_FetchMsg");
  ASSERT_EQ(shared.length(), 1u);
  EXPECT_EQ(shared[0], 0.5);

  // A type none of the groups has: nothing matched, only the header.
  throng::fetchNoHeaderFlag = 0;
  // No group has type 4, so the match is not called and its 0.5 does not appear.
  plug(agent, "tempTypeId").setValue(short{4});
  gCalls.clear();
  shared.clear();
  pull(agent, "_FetchMsg");
  EXPECT_EQ(gCalls, Lines());
  EXPECT_EQ(shared.length(), 2u);
}

// The agent's type is left at its default, 0, which is typeA's. The line carries no " fetching",
// since a match poses the rig instead of collecting values.
TEST_F(AgentMessages, MatchPosesTheRigOfItsTypeOnlyForAVisibleAgent) {
  HrdAgent* agent = makeAgent("agent1");
  MObjectArray groups;
  groups.append(groupWithType("typeA", 0));
  throng::MailboxScope<MObjectArray> scope(throng::fetchedAgentNodes, &groups);
  pull(agent, "_MatchMsg");
  EXPECT_EQ(gCalls, (Lines{"matchOriginalAgent typeA"}));
  gCalls.clear();
  // Hidden through the transform above the agent, not through the shape itself.
  plug(named("agent1T"), "visibility").setValue(false);
  pull(agent, "_MatchMsg");
  EXPECT_EQ(gCalls, Lines());
}

// While sizing, each pull moves the shared index on by one, from -1 to 0 to 1, and no pose is
// matched. With sizing off the index stays at 1 and the dynamic pose is matched before the record
// is synced.
TEST_F(AgentMessages, CacheRecordsCountSlotsWhileSizingAndMatchTheDynamicPoseOtherwise) {
  HrdAgent* first = makeAgent("agent1");
  HrdAgent* second = makeAgent("agent2");
  throng::cacheSizingFlag = 1;
  pull(first, "_MatchADMsg");
  pull(second, "_MatchADMsg");
  EXPECT_EQ(throng::sharedDoubleIndex, 1);
  EXPECT_EQ(gCalls, (Lines{"syncAgentCacheRecord", "syncAgentCacheRecord"}));
  throng::cacheSizingFlag = 0;
  gCalls.clear();
  pull(first, "_MatchADMsg");
  EXPECT_EQ(throng::sharedDoubleIndex, 1);
  EXPECT_EQ(gCalls, (Lines{"matchOriginalAgentDynamic", "syncAgentCacheRecord"}));
}

// ---- Mesh drive ----

class MeshDrive : public AgentMessages {
 protected:
  // The command answers the new transform's name first, and the mesh is that transform's first
  // child.
  static MObject meshShape(const char* command) {
    MStringArray made;
    EXPECT_TRUE(MGlobal::executeCommand(command, made));
    MFnDagNode transform(named(made[0].asChar()));
    return transform.child(0);
  }
  static void send(HrdAgent* agent, throng::MeshDriveRequest& request) {
    throng::MailboxScope<throng::MeshDriveRequest> scope(throng::meshDriveRequest, &request);
    pull(agent, "_MeshDriveMsg");
  }
  // Mode 1 hands the agent its driving node and its source meshes. The node "driver" must exist by
  // then, otherwise a null source is sent.
  static void pairSources(HrdAgent* agent, const std::vector<MObject>& meshes) {
    throng::MeshDriveRequest request;
    request.mode = 1;
    request.source = named("driver");
    for (const MObject& m : meshes) request.meshes.append(m);
    send(agent, request);
  }
  // Mode 0 copies the points between the lists paired before, so it comes after modes 1 and 2.
  static void drive(HrdAgent* agent) {
    throng::MeshDriveRequest request;
    request.mode = 0;
    send(agent, request);
  }
  // The mesh-drive group "MDGGrp_" + `agent`, holding one transform per command (each made by a
  // mesh command) and a transform without a shape; answers the mesh shapes in order, once the
  // agent has paired them as its targets.
  static std::vector<MObject> targetGroup(HrdAgent* agent, const std::vector<const char*>& commands) {
    // The agent finds its targets by this group name, which therefore has to hold the agent's own
    // node name.
    const MObject group = MFnDagNode().create("transform", ("MDGGrp_" + agentName(*agent)).c_str());
    MDagModifier move;
    std::vector<MObject> shapes;
    for (const char* command : commands) {
      shapes.push_back(meshShape(command));
      // The moves are collected and done in one go, in the order of the commands; the tests rely
      // on the targets coming out in that order.
      move.reparentNode(MFnDagNode(shapes.back()).parent(0), group);
    }
    EXPECT_TRUE(move.doIt());
    MFnDagNode().create("transform", "empty", group);
    // Mode 2 is sent last, when the group is complete, because the agent reads the group's
    // children at that moment.
    throng::MeshDriveRequest targets;
    targets.mode = 2;
    send(agent, targets);
    return shapes;
  }
  // Read in object space, so where the mesh's transform stands does not affect the comparison.
  static MPoint firstPoint(const MObject& mesh) {
    MPoint p;
    MFnMesh(mesh).getPoint(0, p, MSpace::kObject);
    return p;
  }
};

// Follows one drive from pairing to copied points. Targets are matched to sources by position:
// dstA takes its points from srcA and dstB from srcB.
TEST_F(MeshDrive, PairsItsSourcesAndTheShapesOfItsGroupAndCopiesThePoints) {
  HrdAgent* agent = makeAgent("agent7");
  MFnDagNode().create("transform", "driver");
  const MObject sourceA = meshShape("polyCube -n srcA");
  const MObject sourceB = meshShape("polyCube -n srcB");
  pairSources(agent, {sourceA, sourceB});
  // The group of the agent (two meshes and a child without a shape) and a group of another agent.
  const MObject otherGroup = MFnDagNode().create("transform", "MDGGrp_agent70");
  // "MDGGrp_agent70" begins with "MDGGrp_agent7", so a search by prefix alone would also pick up
  // dstOther, and the count of two targets below would fail.
  MDagModifier move;
  move.reparentNode(MFnDagNode(meshShape("polyCube -n dstOther")).parent(0), otherGroup);
  ASSERT_TRUE(move.doIt());
  targetGroup(agent, {"polyCube -n dstA", "polyCube -n dstB"});
  const throng::AgentRequestState& state = agent->requests();
  EXPECT_EQ(nameOf(state.meshDriveSource), "driver");
  ASSERT_EQ(state.sourceMeshes.length(), 2u);
  ASSERT_EQ(state.targetMeshes.length(), 2u);
  EXPECT_EQ(nameOf(state.targetMeshes[0]), "dstAShape");
  EXPECT_EQ(nameOf(state.targetMeshes[1]), "dstBShape");

  // Only srcB is altered, so (7, 8, 9) on the second target shows both that points are copied and
  // that the pairs are not swapped.
  MFnMesh(sourceB).setPoint(0, MPoint(7, 8, 9), MSpace::kObject);
  drive(agent);
  EXPECT_EQ(gCalls, (Lines{"matchOriginalAgent null meshDrive"}));
  EXPECT_EQ(firstPoint(state.targetMeshes[1]), MPoint(7, 8, 9));
  EXPECT_EQ(firstPoint(state.targetMeshes[0]), firstPoint(sourceA));
  EXPECT_EQ(warnings(), Lines());
}

TEST_F(MeshDrive, UnpairedListsWarnAndAPairOfUnequalMeshesIsSkipped) {
  HrdAgent* agent = makeAgent("agent1");
  MFnDagNode().create("transform", "driver");
  const MObject sources[] = {meshShape("polyCube -n s1"), meshShape("polyCube -n s2"), meshShape("polyCube -n s3")};
  // The 2 by 2 plane has 3 x 3 = 9 vertices against the cube's 8, so the second pair cannot be
  // copied point by point.
  const std::vector<MObject> targets = targetGroup(agent, {"polyCube -n t1", "polyPlane -sx 2 -sy 2 -n t2"});
  for (const MObject& s : sources) MFnMesh(s).setPoint(0, MPoint(5, 5, 5), MSpace::kObject);
  const MPoint planeBefore = firstPoint(targets[1]);

  // Three sources against two targets: the drive warns and stops before the rig match, and even
  // the pairs that would fit are left alone.
  pairSources(agent, {sources[0], sources[1], sources[2]});
  drive(agent);
  EXPECT_EQ(warnings(), (Lines{"need pairing"}));
  EXPECT_EQ(gCalls, Lines());
  EXPECT_NE(firstPoint(targets[0]), MPoint(5, 5, 5));

  // Two and two: the cube follows its source, the plane (another vertex count) is left with a warning.
  mhost::clearLog();
  // Pairing again replaces the earlier three sources; if it added to them, the lists would still
  // differ in length.
  pairSources(agent, {sources[0], sources[1]});
  drive(agent);
  EXPECT_EQ(firstPoint(targets[0]), MPoint(5, 5, 5));
  EXPECT_EQ(firstPoint(targets[1]), planeBefore);
  ASSERT_EQ(warnings().size(), 1u);
  // The warning has to name the mesh that was skipped; "tShape2" is the shape under the transform
  // t2.
  EXPECT_NE(warnings()[0].find("tShape2"), std::string::npos) << warnings()[0];
}

// ---- Single-agent cache ----

class SingleAgentCache : public AgentMessages {
 protected:
  // Frame file f holds agent A's record (2, 10f + 1, 10f + 2) then agent B's (1, 100f).
  std::vector<std::string> writeFrames(int count, const std::string& stem) {
    std::vector<std::string> paths;
    for (int f = 0; f < count; ++f) {
      const std::string path = ::testing::TempDir() + stem + std::to_string(f) + ".cache";
      // Frame 1, for example, holds 2, 11, 12, 1, 100. Agent A's record takes the first 3 floats
      // (12 bytes) and agent B's the next 2 (8 bytes).
      const float values[] = {2.0f, 10.0f * f + 1, 10.0f * f + 2, 1.0f, 100.0f * f};
      std::FILE* file = std::fopen(path.c_str(), "wb");
      EXPECT_NE(file, nullptr);
      std::fwrite(values, sizeof(float), 5, file);
      std::fclose(file);
      paths.push_back(path);
      files_.push_back(path);
    }
    return paths;
  }
  static throng::SingleAgentCacheList listOf(const std::vector<std::string>& paths) {
    throng::SingleAgentCacheList list;
    for (const std::string& p : paths) list.fileNames.append(p.c_str());
    // Both switches are on so that a test can see them arrive, as the agent's layout and as the
    // global scale flag.
    list.layoutSwitch = 1;
    list.scaleSwitch = 1;
    return list;
  }
  // Passed by reference because the load moves `offset` past the agent's record. The next agent
  // must be given the same list, in the order of the records in the files.
  static void load(HrdAgent* agent, throng::SingleAgentCacheList& list) {
    throng::MailboxScope<throng::SingleAgentCacheList> scope(throng::singleAgentCacheList, &list);
    pull(agent, "_SetOneMsg");
  }
  static void driveAt(HrdAgent* agent, double frame) {
    // The time has to change before the pull, since the agent picks its frame from the current
    // time.
    ASSERT_TRUE(mhost::changeTime(MTime(frame, MTime::uiUnit())));
    pull(agent, "_DriveOneMsg");
  }
};

// Loads two agents in turn from the same files, then plays them. The offset goes from 0 to 12 and
// then to 20, so agent B starts reading where agent A's record ended.
TEST_F(SingleAgentCache, EachAgentLoadsItsRecordOfEveryFrameAndPlaysTheFrameOfTheTime) {
  HrdAgent* a = makeAgent("agentA");
  HrdAgent* b = makeAgent("agentB");
  throng::SingleAgentCacheList list = listOf(writeFrames(3, "two"));
  load(a, list);
  EXPECT_EQ(list.offset, 12);
  load(b, list);
  EXPECT_EQ(list.offset, 20);
  EXPECT_EQ(a->requests().singleAgentFrames.size(), 3u);
  EXPECT_EQ(a->requests().singleAgentLayout, 1);
  EXPECT_EQ(throng::singleCacheScaleFlag, 1);

  // Playback starts at frame 1, so time 3 plays the third file.
  throng::skipRigMatchFlag = 1;
  // The rig match is switched off so that the list holds nothing but the played frames.
  driveAt(a, 3);
  driveAt(b, 1);
  // Frames outside the loaded ones leave the agent as it is.
  driveAt(a, 4);
  // Time 4 would be index 3 of three frames and time 0 index -1; neither adds a line to the
  // expected calls.
  driveAt(a, 0);
  EXPECT_EQ(gCalls, (Lines{"agentA frame 2: 2 21 22", "agentB frame 0: 1 0"}));

  // Freeing leaves the agent without frames; a drive then does nothing.
  gCalls.clear();
  // With the switch at 0, the same message frees the frames instead of loading them.
  list.loadSwitch = 0;
  load(a, list);
  EXPECT_TRUE(a->requests().singleAgentFrames.empty());
  driveAt(a, 2);
  EXPECT_EQ(gCalls, Lines());
}

// Three loads into one agent: one that breaks off at the third file, one that replaces its result,
// and one that fails at its first file and so changes nothing.
TEST_F(SingleAgentCache, ALoadKeepsTheFramesBeforeAMissingOrShortFileAndAReloadReplacesThem) {
  HrdAgent* a = makeAgent("agentA");
  std::vector<std::string> paths = writeFrames(4, "gap");
  // The third file is cut short inside agent A's record; the fourth is gone.
  std::FILE* cut = std::fopen(paths[2].c_str(), "wb");
  // The count promises two values that do not follow. Reading the count alone succeeds, so the
  // load has to notice the short record itself.
  const float two = 2.0f;
  std::fwrite(&two, sizeof two, 1, cut);
  std::fclose(cut);
  std::remove(paths[3].c_str());
  throng::SingleAgentCacheList list = listOf(paths);
  load(a, list);
  EXPECT_EQ(a->requests().singleAgentFrames.size(), 2u);

  // A new list starts at offset 0, so agent A's record is read again, this time from the second
  // file: 2, 11, 12.
  throng::SingleAgentCacheList shorter = listOf({paths[1]});
  load(a, shorter);
  ASSERT_EQ(a->requests().singleAgentFrames.size(), 1u);
  EXPECT_EQ(a->requests().singleAgentFrames[0], (std::vector<float>{2, 11, 12}));

  // A list whose first file cannot be opened loads nothing and keeps what the agent had.
  throng::SingleAgentCacheList missing = listOf({paths[3], paths[0]});
  // The second path in this list can be opened, but the load does not go on to it, and the offset
  // stays at 0.
  load(a, missing);
  EXPECT_EQ(missing.offset, 0);
  EXPECT_EQ(a->requests().singleAgentFrames.size(), 1u);
}

// Plays a frame with the rig match on. The agent is posed first and the rig after it, so that the
// rig is matched to the new pose.
TEST_F(SingleAgentCache, ADrivenAgentPosesTheOriginalRigOfItsTypeUnlessSkipped) {
  // Two agent types under the content group; the agent is of the second.
  const MObject contents = MFnDagNode().create("transform", "Throng_Contents");
  for (const auto& [group, type] : {std::pair<const char*, short>{"Agent_a", 0}, {"Agent_b", 1}}) {
    const MObject node = MFnDagNode().create("HrdAgentGroup", group, contents);
    plug(node, "tempTypeId").setValue(type);
    const MObject original = MFnDagNode().create("transform", (std::string("OriginalAgent_") + group).c_str(), node);
    MFnDagNode().create("joint", (std::string("root_") + group).c_str(), original);
  }
  HrdAgent* a = makeAgent("agentA");
  // Picks the second group, which shows that the rig is chosen by type and not by being first
  // under the content group.
  plug(a, "tempTypeId").setValue(short{1});
  throng::SingleAgentCacheList list = listOf(writeFrames(2, "rig"));
  load(a, list);
  driveAt(a, 2);
  // Time 2 is index 1, whose record is 2, 11, 12; the match is then handed the group Agent_b, not
  // the transform or joint under it.
  EXPECT_EQ(gCalls, (Lines{"agentA frame 1: 2 11 12", "matchOriginalAgent Agent_b"}));
  gCalls.clear();
  throng::skipRigMatchFlag = 1;
  driveAt(a, 1);
  EXPECT_EQ(gCalls, (Lines{"agentA frame 0: 2 1 2"}));
}

}  // namespace
