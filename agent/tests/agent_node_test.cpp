// The agent node type: its attributes against the table, its messages answering pulls, and the
// box the host sees for it.

#include "agent/AgentNode.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"

#include <maya/MBoundingBox.h>
#include <maya/MDGModifier.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <mayahost/Host.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/SceneFile.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using throng::AgentMessage;
using throng::AgentSetting;
using throng::HrdAgent;
using Lines = std::vector<std::string>;

// The bound of the loops below, which cast plain ints to AgentMessage. The table's 54 rows are 25
// settings, the messages and two placement ids, so there are 27 messages, at rows 25 to 51.
// Message 0 is the entry message, which is why the loops over requests start at 1.
constexpr int kMessageCount = static_cast<int>(AgentMessage::kCount);

// The real agent type, with the requests it answers written down.
class RecordingAgent : public HrdAgent {
 public:
  // Returns null when memory runs out instead of throwing, since the host calls this through a
  // function pointer.
  static void* creator() { return new (std::nothrow) RecordingAgent; }
  // Static because the host creates the nodes and a test holds no recorder of its own. All agents
  // write to this one list, and it outlives a test, so SetUp empties it.
  static std::vector<AgentMessage> answered;

 protected:
  // Notes the request first, then runs the real handler, so that tests of toggles, scale and reset
  // still see its effects.
  void answerMessage(AgentMessage message, MDataBlock& block) override {
    answered.push_back(message);
    HrdAgent::answerMessage(message, block);
  }
};
std::vector<AgentMessage> RecordingAgent::answered;

// Gives each test a fresh scene with one agent under its own transform. The type is registered
// under the real name and id but with the recorder's creator, so any agent made by name, also by
// opening a scene file, is a RecordingAgent.
class AgentNode : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("agentNodeTest");
    MFnPlugin fn(plugin_);
    // Must come before the first create, which looks the type up by name. ASSERT stops SetUp here
    // on failure, before a node of an unknown type is asked for.
    ASSERT_TRUE(fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, RecordingAgent::creator,
                                HrdAgent::initialize, MPxNode::kLocatorNode));
    // Creating a locator through MFnDagNode returns the new transform above it, so the agent
    // itself is that transform's first child.
    transform_ = MFnDagNode().create(HrdAgent::kTypeName);
    agent_ = MFnDagNode(transform_).child(0);
    RecordingAgent::answered.clear();
  }
  void TearDown() override {
    // The nodes go before their plugin, so that no agent outlives the registration of its type.
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
  }
  MPlug plug(const char* name) const { return MFnDependencyNode(agent_).findPlug(name, false); }
  HrdAgent* node() const { return static_cast<HrdAgent*>(MFnDependencyNode(agent_).userNode()); }
  MObject plugin_, transform_, agent_;
};

TEST_F(AgentNode, HasEveryAttributeOfItsTableAndStoresNone) {
  const throng::AttrTable table = HrdAgent::attributeTable();
  EXPECT_EQ(throng::tableProblems(table), Lines());
  EXPECT_EQ(throng::compareWithTable(agent_, table), Lines());
  ASSERT_EQ(table.size(), 54u);
  // Tests only the one bit, since settings may carry other flags such as kArray. The message rows
  // below must match their flags exactly.
  for (const throng::AttrRow& row : table) EXPECT_TRUE(row.flags & throng::kNotStored) << row.longName;
  // 25 settings, the messages, then the two placement ids.
  EXPECT_STREQ(table[24].longName, "masterOf");
  for (int m = 0; m < kMessageCount; ++m) {
    // Message m sits at row 25 + m, so the order of the enum and of the table must stay the same.
    // Inserting a setting moves every row after it and breaks this test and the pull test.
    const throng::AttrRow& row = table[25 + static_cast<size_t>(m)];
    EXPECT_STREQ(row.longName, HrdAgent::messageName(static_cast<AgentMessage>(m)));
    EXPECT_EQ(row.type, throng::AttrType::Bool) << row.longName;
    EXPECT_EQ(row.flags, throng::kNotStored | throng::kHidden) << row.longName;
  }
  EXPECT_STREQ(table[52].longName, "placeId");
  EXPECT_STREQ(table[53].longName, "placeAgentId");
  // The handles by which code reaches them.
  const std::pair<AgentSetting, const char*> settings[] = {{AgentSetting::kAgentId, "agentId"},
                                                           {AgentSetting::kAgentScale, "agentScale"},
                                                           {AgentSetting::kMasterOf, "masterOf"},
                                                           {AgentSetting::kPlaceId, "placeId"},
                                                           {AgentSetting::kPlaceAgentId, "placeAgentId"}};
  // Catches a handle assigned to the wrong attribute, which comparing the node with the table need
  // not show.
  for (const auto& s : settings)
    EXPECT_EQ(MFnAttribute(HrdAgent::attribute(s.first)).name(), MString(s.second));
  EXPECT_EQ(MFnAttribute(HrdAgent::attribute(AgentMessage::kFeedback)).name(), MString("_FeedbackMsg"));
}

TEST_F(AgentNode, ANewAgentHoldsTheDefaults) {
  EXPECT_EQ(plug("visionX").asShort(), 100);
  EXPECT_EQ(plug("vsny").asShort(), 50);
  EXPECT_FLOAT_EQ(plug("agentScale").asFloat(), 1.0f);
  EXPECT_FLOAT_EQ(plug("agentScaleOrg").asFloat(), 1.0f);
  EXPECT_FLOAT_EQ(plug("soundRange").asFloat(), 1.0f);
  EXPECT_FLOAT_EQ(plug("smRRatio").asFloat(), 0.5f);
  for (const char* name : {"agentId", "tempTypeId", "placeId", "placeAgentId", "colorIndex", "startGate"}) {
    EXPECT_EQ(plug(name).asInt(), 0) << name;
  }
  for (const char* name : {"dynamic", "bDynamic", "muteDynamic", "boundMode", "fMark", "masterOf"}) {
    EXPECT_FALSE(plug(name).asBool()) << name;
  }
  // An array attribute has no elements until one is asked for or set, so a new agent has none.
  EXPECT_EQ(plug("renderScheme").numElements(), 0u);
}

TEST_F(AgentNode, TheEntryMessageAffectsEveryOtherMessageAndNothingElse) {
  const mhost::NodeClass* type = mhost::Registry::instance().findClass(HrdAgent::kTypeName);
  ASSERT_NE(type, nullptr);
  std::vector<std::string> affected;
  // The lists `attributes` and `affects` run in parallel: entry i of the second holds the targets
  // of attribute i.
  for (int i = 0; i < type->attributeCount(); ++i) {
    const std::string source = type->attributes[static_cast<size_t>(i)]->longName;
    if (HrdAgent::attributeTable().indexOf(source) < 0) continue;  // the locator's own
    for (const mhost::Attribute* target : type->affects[static_cast<size_t>(i)]) {
      EXPECT_EQ(source, "_EntryMsg") << source << " affects " << target->longName;
      affected.push_back(target->longName);
    }
  }
  std::vector<std::string> expected;
  for (int m = 1; m < kMessageCount; ++m)
    expected.push_back(HrdAgent::messageName(static_cast<AgentMessage>(m)));
  // Compares order as well as content, so a target listed twice or out of enum order fails too.
  EXPECT_EQ(affected, expected);
}

TEST_F(AgentNode, EveryRequestMessageAnswersEachPullByLongOrShortName) {
  const throng::AttrTable table = HrdAgent::attributeTable();
  std::vector<AgentMessage> expected;
  for (int m = 1; m < kMessageCount; ++m) {
    const throng::AttrRow& row = table[25 + static_cast<size_t>(m)];
    throng::pullPlug(agent_, row.longName);
    throng::pullPlug(agent_, row.shortName);
    // Two answers per message, because both names lead to the same attribute. The second pull has
    // to answer although the first has just done so, so a value left over from the first is not
    // enough.
    expected.insert(expected.end(), 2, static_cast<AgentMessage>(m));
  }
  EXPECT_EQ(RecordingAgent::answered, expected);
}

TEST_F(AgentNode, TheEntryMessageAndTheSettingsAnswerNothing) {
  throng::pullPlug(agent_, "_EntryMsg");
  throng::pullPlug(agent_, "em");
  throng::pullPlug(agent_, "agentScale");
  // Changing the entry message affects the others, but no handler runs until one of them is read.
  throng::flipEntryMessage(agent_, "_EntryMsg");
  EXPECT_EQ(RecordingAgent::answered, std::vector<AgentMessage>());
  // A script reading a message without a sender reaches the handler too, and nothing breaks.
  EXPECT_FALSE(plug("_ChannelDataMsg").asBool());
  EXPECT_EQ(RecordingAgent::answered, std::vector<AgentMessage>({AgentMessage::kChannelData}));
}

TEST_F(AgentNode, TheDrawSwitchMessagesToggleTheSwitchesOfEveryAgent) {
  // Two switches start off and two on, so both directions of the toggle are tested. The array is
  // global and outlives a test, so its start is written here and not assumed.
  const unsigned char before[4] = {0, 0, 1, 1};
  std::memcpy(throng::drawSwitches, before, sizeof before);
  const char* messages[] = {"_SwitchSoundVis", "visionSwitch", "_SwitchHPVis", "actSwitch"};
  for (int i = 0; i < 4; ++i) {
    throng::pullPlug(agent_, messages[i]);
    // Message i must toggle switch i: 0 becomes 1 and 1 becomes 0.
    EXPECT_EQ(throng::drawSwitches[i], before[i] ? 0 : 1) << messages[i];
  }
  MObject other = MFnDagNode(MFnDagNode().create(HrdAgent::kTypeName)).child(0);
  for (const char* message : messages) throng::pullPlug(other, message);
  // The second agent toggles the same four switches back to 0, 0, 1, 1. Had each agent its own,
  // the array would still hold 1, 1, 0, 0.
  EXPECT_EQ(std::memcmp(throng::drawSwitches, before, sizeof before), 0);
}

TEST_F(AgentNode, TheBoxIsTheTypeBoxAtTheScaleTheAgentLastRead) {
  const float first[3] = {-1.0f, 0.0f, -0.5f};
  const float second[3] = {1.0f, 3.0f, 0.5f};
  node()->setTypeBounds(first, second);
  // Scales all three axes about the origin. At scale 2 the corners (-1, 0, -0.5) and (1, 3, 0.5)
  // become (-2, 0, -1) and (2, 6, 1).
  auto expectBox = [&](float scale) {
    const MBoundingBox box = MFnDagNode(agent_).boundingBox();
    EXPECT_EQ(box.min(), MPoint(-scale, 0.0, -0.5 * scale));
    EXPECT_EQ(box.max(), MPoint(scale, 3.0 * scale, 0.5 * scale));
  };
  expectBox(1.0f);
  plug("agentScale").setValue(2.0f);
  // Setting the attribute does not move the box yet: the agent takes up a new scale only when it
  // answers a message that reads it.
  expectBox(1.0f);
  throng::pullPlug(agent_, "_PlaceInitMsg");
  expectBox(2.0f);
  EXPECT_FLOAT_EQ(node()->scale(), 2.0f);
  plug("agentScale").setValue(3.0f);
  expectBox(2.0f);
  // The transform above covers its agent.
  const MBoundingBox outer = MFnDagNode(transform_).boundingBox();
  // Nothing has moved the transform, so its box equals the agent's at scale 2, not at the 3 that
  // was set but not read.
  EXPECT_EQ(outer.max(), MPoint(2.0, 6.0, 1.0));
}

TEST_F(AgentNode, AnAgentWithoutATypeHasAPointBox) {
  const MBoundingBox box = MFnDagNode(agent_).boundingBox();
  // A box holding the single point at the origin differs from one holding nothing, so the corners
  // alone would not settle it.
  EXPECT_FALSE(box.isEmpty());
  EXPECT_EQ(box.min(), MPoint(0.0, 0.0, 0.0));
  EXPECT_EQ(box.max(), MPoint(0.0, 0.0, 0.0));
}

// Every settings attribute away from its default, as placement and the solver leave an agent.
void setEverySetting(const MObject& agent) {
  MFnDependencyNode fn(agent);
  for (const throng::AttrRow& row : HrdAgent::attributeTable()) {
    if (row.longName[0] == '_') continue;  // a message's value means nothing
    MPlug p = fn.findPlug(row.longName, false);
    // The array plug itself takes no value. Asking for logical index 1 yields an element that can
    // be set.
    if (row.flags & throng::kArray) p = p.elementByLogicalIndex(1);
    switch (row.type) {
      case throng::AttrType::Bool:
        p.setValue(true);
        break;
      case throng::AttrType::Short:
        // The cast selects the short overload of setValue; a bare 7 is an int.
        p.setValue(static_cast<short>(7));
        break;
      case throng::AttrType::Int:
        p.setValue(7);
        break;
      default:
        p.setValue(7.5f);
        break;
    }
  }
}

// The lines of a scene text that set a value of the node.
std::vector<std::string> valueLinesOf(const std::string& text, const std::string& node) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The dot after the name keeps out nodes whose names merely begin the same: with node "a", a
    // line setting "a1.x" does not match.
    if (line.find("setAttr \"" + node + ".") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST_F(AgentNode, ASavedSceneHoldsTheAgentButNoneOfItsValues) {
  setEverySetting(agent_);
  // Has the agent answer a message as well, so the saved text is tested after a handler has run
  // and not only after plain sets.
  throng::pullPlug(agent_, "_PlaceInitMsg");
  MFnDependencyNode(transform_).findPlug("translateX", false).setValue(4.0);
  const std::string name = MFnDependencyNode(agent_).name().asChar();
  const std::string text = mhost::sceneText();
  EXPECT_NE(text.find("createNode HrdAgent -n \"" + name + "\""), std::string::npos) << text;
  EXPECT_EQ(valueLinesOf(text, name), Lines()) << text;
  // The transform above the agent keeps its values.
  EXPECT_EQ(valueLinesOf(text, MFnDependencyNode(transform_).name().asChar()).size(), 1u) << text;
}

TEST_F(AgentNode, AReopenedSceneGivesItsAgentsTheDefaults) {
  setEverySetting(agent_);
  const std::string name = MFnDependencyNode(agent_).name().asChar();
  // A writable array, because mkdtemp replaces the six X characters in place.
  char folder[] = "/tmp/agent_scene_testXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/agents.ma";
  ASSERT_TRUE(mhost::saveSceneFile(file));
  // The status is kept and tested only after the file and folder are removed, since a failing
  // ASSERT leaves the test at once and would skip the removal.
  const MStatus opened = mhost::openSceneFile(file);
  std::remove(file.c_str());
  std::remove(folder);
  ASSERT_TRUE(opened);

  // Opening a file replaces the scene, so agent_ no longer stands for the agent in it. The new
  // node is found by the name it was saved under.
  mhost::Node* found = mhost::Scene::current().findNode(name);
  ASSERT_NE(found, nullptr);
  const MObject reopened = mhost::objectHandle(found->shared_from_this());
  EXPECT_EQ(throng::compareWithTable(reopened, HrdAgent::attributeTable()), Lines());
  MFnDependencyNode fn(reopened);
  for (const throng::AttrRow& row : HrdAgent::attributeTable()) {
    const MPlug p = fn.findPlug(row.longName, false);
    if (row.flags & throng::kArray) {
      EXPECT_EQ(p.numElements(), 0u) << row.longName;
    } else {
      // Reading as double lets one comparison serve bool, short, int and float rows. The loop
      // covers the message rows too, so reading those runs their handlers.
      EXPECT_EQ(p.asDouble(), row.defaultValue) << row.longName;
    }
  }
}

}  // namespace

// The step settings are kept between steps: every way a setting can change must reach them.
TEST_F(AgentNode, KeptStepSettingsFollowEveryChange) {
  HrdAgent* agent = node();
  // These first reads fill the kept settings with defaults, so each later check fails if a change
  // does not renew them.
  EXPECT_EQ(agent->stepSettings().visionX, 100);
  EXPECT_FLOAT_EQ(agent->stepSettings().soundRange, 1.0f);
  EXPECT_FALSE(agent->stepSettings().dynamic);
  EXPECT_FLOAT_EQ(agent->stepSettings().smRRatio, 0.5f);

  // A set value.
  ASSERT_TRUE(plug("visionX").setValue(short{40}));
  ASSERT_TRUE(plug("fMark").setValue(true));
  EXPECT_EQ(agent->stepSettings().visionX, 40);
  EXPECT_TRUE(agent->stepSettings().fMark);
  ASSERT_TRUE(plug("smRRatio").setValue(0.25f));
  EXPECT_FLOAT_EQ(agent->stepSettings().smRRatio, 0.25f);

  // A connection, and its source changing later.
  const MObject source = MFnDagNode().create("transform");
  MPlug sourceX = MFnDependencyNode(source).findPlug("translateX", false);
  ASSERT_TRUE(sourceX.setValue(7.0));
  MDGModifier modifier;
  ASSERT_TRUE(modifier.connect(sourceX, plug("soundRange")));
  // The modifier only queues the connection; doIt makes it.
  ASSERT_TRUE(modifier.doIt());
  EXPECT_FLOAT_EQ(agent->stepSettings().soundRange, 7.0f);
  // Only the source changes here. The agent's own plug is not set, so the news has to arrive
  // through the connection.
  ASSERT_TRUE(sourceX.setValue(9.0));
  EXPECT_FLOAT_EQ(agent->stepSettings().soundRange, 9.0f);

  // The reset writes `dynamic` through the data block, past the dirty propagation.
  ASSERT_TRUE(plug("dynamic").setValue(true));
  // Reading before the reset matters: it puts true into the kept settings, so a reset that failed
  // to reach them would show below.
  EXPECT_TRUE(agent->stepSettings().dynamic);
  throng::pullPlug(agent_, "_ResetMsg");
  EXPECT_FALSE(plug("dynamic").asBool());
  EXPECT_FALSE(agent->stepSettings().dynamic);
}
