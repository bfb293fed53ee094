// The pull rules that the mailbox protocol rests on, seen through a node type that takes messages
// the way the plug-in's node types do.

#include "core/Messages.h"
#include "core/AttributeTable.h"
#include "core/Mailboxes.h"

#include <maya/MDataBlock.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

namespace {

using throng::AttrRow;
using throng::AttrType;

constexpr unsigned kMessage = throng::kNotStored | throng::kHidden;
// The order must match the enum below, whose values index the attributes made from these rows.
const AttrRow kMessageRows[] = {
    {"_EntryMsg", "em", AttrType::Bool, 0, kMessage},
    {"_AppendMsg", "apm", AttrType::Bool, 0, kMessage},
    {"_UpdateMsg", "upm", AttrType::Bool, 0, kMessage},
    {"_RelayMsg", "rlm", AttrType::Bool, 0, kMessage},
};
// kEntry has to stay first and the messages together after it, because initialize passes them on
// as one run.
enum { kEntry, kAppend, kUpdate, kRelay, kRowCount };

// The request of _AppendMsg and _RelayMsg: the handler appends its count of runs.
throng::Mailbox<MDoubleArray> gAppendRequests;
// Shared by all nodes of the type, unlike appendRuns_, so the fixture resets it for each test.
int gUpdateRuns = 0;
MObject gRelayTarget;

// Its three messages differ in how they treat a pull: one answers into a mailbox and stays dirty,
// one marks itself clean, and one sends a message of its own while it is being handled.
struct MessageNode : public MPxNode {
  static void* creator() { return new MessageNode; }
  static MStatus initialize() {
    MStatus s = throng::createAttributes(kMessageRows, attributes);
    // Makes the entry affect the kRowCount - kAppend = 3 messages behind it, so that flipping the
    // entry dirties them all.
    if (s) s = throng::declareAffects(attributes[kEntry], attributes + kAppend, kRowCount - kAppend);
    return s;
  }
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    if (plug == attributes[kAppend]) {
      // The pointer leads to the sender's own record. It is null when no sender is waiting, and
      // the run is then not counted.
      MDoubleArray* request = gAppendRequests.get();
      if (!request) return MS::kSuccess;
      // Counts before appending, so a node's first answer is 1. The plug is not marked clean, and
      // the next pull gets here again.
      request->append(++appendRuns_);
    } else if (plug == attributes[kUpdate]) {
      ++gUpdateRuns;
      // With the plug clean, further pulls do not reach compute until the entry is flipped.
      block.setClean(plug);
    } else if (plug == attributes[kRelay]) {
      // A nested send of the same kind, then an answer of its own into the outer record.
      MDoubleArray inner;
      {
        // The inner record takes the mailbox over until the closing brace, which must come before
        // the outer record is asked for.
        throng::MailboxScope<MDoubleArray> scope(gAppendRequests, &inner);
        throng::pullPlug(gRelayTarget, "_AppendMsg");
      }
      // The outer record is in the mailbox again. It gets 100 plus the inner answer, or -1 if the
      // inner send did not bring exactly one.
      if (MDoubleArray* outer = gAppendRequests.get())
        outer->append(inner.length() == 1 ? 100 + inner[0] : -1);
    }
    return MS::kSuccess;
  }
  static MObject attributes[kRowCount];
  int appendRuns_ = 0;
};
MObject MessageNode::attributes[kRowCount];

class MessagePulls : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("messagesTest");
    MFnPlugin fn(plugin_);
    ASSERT_TRUE(
        fn.registerNode("MessageNode", MTypeId(0x70201), MessageNode::creator, MessageNode::initialize));
    node_ = MFnDependencyNode().create("MessageNode");
    // The counter is a global and would otherwise carry over from the test before.
    gUpdateRuns = 0;
  }
  void TearDown() override {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
  }
  // One send: the request, the pull, the answer.
  MDoubleArray send(const MObject& node, const char* message) {
    // Declared before the scope so that it outlives it: locals go in reverse order, and the
    // mailbox lets go of the record while it still exists.
    MDoubleArray request;
    throng::MailboxScope<MDoubleArray> scope(gAppendRequests, &request);
    throng::pullPlug(node, message);
    return request;
  }
  MObject plugin_, node_;
};

TEST_F(MessagePulls, EveryPullRunsTheHandlerAgainByLongOrShortName) {
  EXPECT_EQ(mhost::itemsOf(send(node_, "_AppendMsg")), (std::vector<double>{1.0}));
  // The short name reaches the same handler on the same node, so the count goes on to 2.
  EXPECT_EQ(mhost::itemsOf(send(node_, "apm")), (std::vector<double>{2.0}));
  EXPECT_EQ(gAppendRequests.get(), nullptr) << "the sender's scope clears the mailbox";
}

TEST_F(MessagePulls, AMessageMarkedCleanRunsAgainOnlyAfterTheEntryFlips) {
  throng::pullPlug(node_, "_UpdateMsg");
  // This pull finds the plug clean, which keeps the count at 1.
  throng::pullPlug(node_, "_UpdateMsg");
  EXPECT_EQ(gUpdateRuns, 1);
  throng::flipEntryMessage(node_, "_EntryMsg");
  throng::pullPlug(node_, "upm");
  throng::pullPlug(node_, "upm");
  EXPECT_EQ(gUpdateRuns, 2);
  // The entry itself is no message: pulling it runs nothing.
  throng::pullPlug(node_, "_EntryMsg");
  throng::flipEntryMessage(node_, "_EntryMsg");
  throng::pullPlug(node_, "_UpdateMsg");
  EXPECT_EQ(gUpdateRuns, 3);
}

TEST_F(MessagePulls, UnknownNamesAndNullNodesDoNothing) {
  MObject plain = MFnDependencyNode().create("transform");
  // A misspelt name, a node without the attribute and a null node each leave the request empty.
  EXPECT_EQ(mhost::itemsOf(send(node_, "_AppendMesg")), std::vector<double>());
  EXPECT_EQ(mhost::itemsOf(send(plain, "_AppendMsg")), std::vector<double>());
  EXPECT_EQ(mhost::itemsOf(send(MObject(), "_AppendMsg")), std::vector<double>());
  throng::flipEntryMessage(MObject(), "_EntryMsg");
  throng::flipEntryMessage(node_, "_NoEntry");
  // An answer of 1 means this is the handler's first run, so the sends above did not reach it.
  EXPECT_EQ(mhost::itemsOf(send(node_, "_AppendMsg")), (std::vector<double>{1.0}))
      << "the handler ran for none of them";
}

TEST_F(MessagePulls, APullThatNoSenderMadeFindsNoRecord) {
  {
    // The braces end the scope, and so empty the mailbox, before the attribute is read below.
    MDoubleArray request;
    throng::MailboxScope<MDoubleArray> scope(gAppendRequests, &request);
    throng::pullPlug(node_, "_AppendMsg");
  }
  // A script reading the attribute: the handler finds the mailbox empty and answers nothing.
  MFnDependencyNode(node_).findPlug("_AppendMsg", false).asBool();
  // The send above was run 1 and the read did not count, so this one is run 2.
  EXPECT_EQ(mhost::itemsOf(send(node_, "_AppendMsg")), (std::vector<double>{2.0}));
}

TEST_F(MessagePulls, ANestedSendOfTheSameKindLeavesTheOuterRecordInPlace) {
  gRelayTarget = MFnDependencyNode().create("MessageNode");
  // Brings the target's own count to 1, so the nested send gets 2 and the relay answers 100 + 2 =
  // 102.
  send(gRelayTarget, "_AppendMsg");
  EXPECT_EQ(mhost::itemsOf(send(node_, "_RelayMsg")), (std::vector<double>{102.0}));
  // The global would otherwise keep a handle to a node that goes when the scene is cleared.
  gRelayTarget = MObject();
}

}  // namespace
