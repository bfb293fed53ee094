// The node types around the agents: each against its attribute table, the values a new node
// shows, the limits the settings carry, and the boxes of the two locators.

#include "agent/AgentNode.h"
#include "agent/CompanionNodes.h"
#include "plugin/PluginEntry.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace throng;
using Lines = std::vector<std::string>;

// Registers the companion node types in a new scene for each fixture test, creates nodes of them
// and reads their plugs back. One list, kTypes, drives both the registration and the table check,
// so a type added there is covered by both. The fixture's create() hands back the node that
// carries the type's own attributes, and plug() reaches them by name. The last test works without
// the fixture, because it needs the state in which nothing is being registered.
enum class Kind { kDependency, kLocator, kTransform };

// The row count is written out by hand on purpose. Comparing a node with its table cannot notice a
// row removed from the table, as both would lose it together; the count does.
struct NodeType {
  const char* name;
  Kind kind;
  MTypeId id;  // from the numbers: the types' own MTypeId objects may not exist yet
  MCreatorFunction creator;
  MInitializeFunction initialize;
  AttrTable (*table)();  // null: no attributes of its own
  size_t rows;
};

// The table check calls the function of every type in the list, so a type without attributes needs
// one that answers an empty table. Its size of 0 then matches the expected row count.
AttrTable noRows() {
  return AttrTable(nullptr, 0);
}

// The kind has to fit the class behind the creator: it decides how the type is registered and how
// create() makes a node of it. The last value is the expected number of table rows.
const NodeType kTypes[] = {
    {HrdAgentGroup::kTypeName, Kind::kTransform, MTypeId(HrdAgentGroup::kTypeIdValue), HrdAgentGroup::creator,
     HrdAgentGroup::initialize, HrdAgentGroup::attributeTable, 26},
    {HrdVarGroup::kTypeName, Kind::kTransform, MTypeId(HrdVarGroup::kTypeIdValue), HrdVarGroup::creator,
     HrdVarGroup::initialize, HrdVarGroup::attributeTable, 5},
    {HrdVarHost::kTypeName, Kind::kTransform, MTypeId(HrdVarHost::kTypeIdValue), HrdVarHost::creator,
     HrdVarHost::initialize, HrdVarHost::attributeTable, 5},
    {HrdSpace::kTypeName, Kind::kTransform, MTypeId(HrdSpace::kTypeIdValue), HrdSpace::creator,
     HrdSpace::initialize, HrdSpace::attributeTable, 1},
    {HrdAgentDummy::kTypeName, Kind::kLocator, MTypeId(HrdAgentDummy::kTypeIdValue), HrdAgentDummy::creator,
     HrdAgentDummy::initialize, HrdAgentDummy::attributeTable, 2},
    {HrdBoundBox::kTypeName, Kind::kLocator, MTypeId(HrdBoundBox::kTypeIdValue), HrdBoundBox::creator,
     emptyInitialize, noRows, 0},
    {HrdSkin::kTypeName, Kind::kDependency, MTypeId(HrdSkin::kTypeIdValue), HrdSkin::creator, emptyInitialize,
     noRows, 0},
    {HrdGeoVisInfo::kTypeName, Kind::kDependency, MTypeId(HrdGeoVisInfo::kTypeIdValue),
     HrdGeoVisInfo::creator, HrdGeoVisInfo::initialize, HrdGeoVisInfo::attributeTable, 9},
};

class CompanionNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("companionNodesTest");
    MFnPlugin fn(plugin_);
    for (const NodeType& t : kTypes) {
      MStatus s;
      // A transform type is registered together with the matrix class it uses, so it needs a
      // different call from the other kinds.
      if (t.kind == Kind::kTransform) {
        s = fn.registerTransform(t.name, t.id, t.creator, t.initialize, HrdNodeMatrix::creator,
                                 HrdNodeMatrix::id);
      } else {
        s = fn.registerNode(t.name, t.id, t.creator, t.initialize,
                            t.kind == Kind::kLocator ? MPxNode::kLocatorNode : MPxNode::kDependNode);
      }
      // A fatal failure in SetUp keeps the test body from running, so no test works with a type
      // that is not registered. TearDown still runs.
      ASSERT_TRUE(s) << t.name;
    }
  }
  void TearDown() override {
    // The nodes go first, while the plugin that made them is still in place; only then is the
    // plugin retired.
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
  }
  // A new node of the type: the shape of a locator, not the transform made above it.
  static MObject create(const NodeType& t) {
    // A plain dependency node has no place in the DAG, so it is made through the general function
    // set. The other two kinds are made as DAG nodes.
    if (t.kind == Kind::kDependency) return MFnDependencyNode().create(t.name);
    MObject made = MFnDagNode().create(t.name);
    return t.kind == Kind::kLocator ? MFnDagNode(made).child(0) : made;
  }
  // Looks a type up by the text of its name. A name that is not in the list gives a null object.
  static MObject create(const char* name) {
    for (const NodeType& t : kTypes) {
      if (std::string(t.name) == name) return create(t);
    }
    return MObject();
  }
  static MPlug plug(const MObject& node, const char* name) {
    return MFnDependencyNode(node).findPlug(name, false);
  }
  MObject plugin_;
};

TEST_F(CompanionNodes, EachTypeHasEveryAttributeOfItsTable) {
  for (const NodeType& t : kTypes) {
    const MObject node = create(t);
    ASSERT_FALSE(node.isNull()) << t.name;
    EXPECT_EQ(MFnDependencyNode(node).typeName(), MString(t.name));
    EXPECT_EQ(MFnDependencyNode(node).typeId(), t.id) << t.name;
    const AttrTable table = t.table();
    EXPECT_EQ(table.size(), t.rows) << t.name;
    // The table is checked by itself before the node is compared with it, so a mistake in the rows
    // is told apart from a node that does not follow them.
    EXPECT_EQ(tableProblems(table), Lines()) << t.name;
    EXPECT_EQ(compareWithTable(node, table), Lines()) << t.name;
  }
}

TEST_F(CompanionNodes, ANewAgentGroupHoldsThePlacementDefaults) {
  const MObject group = create(HrdAgentGroup::kTypeName);
  EXPECT_FLOAT_EQ(plug(group, "scaleMin").asFloat(), 1.0f);
  EXPECT_FLOAT_EQ(plug(group, "scaleMax").asFloat(), 1.0f);
  EXPECT_FLOAT_EQ(plug(group, "smallestRRatio").asFloat(), 0.5f);
  EXPECT_EQ(plug(group, "visionX").asShort(), 100);
  EXPECT_EQ(plug(group, "visionY").asShort(), 50);
  EXPECT_EQ(plug(group, "soundFreq").asShort(), 1);
  EXPECT_FLOAT_EQ(plug(group, "density").asFloat(), 1.0f);
  for (const char* name : {"hpMin", "hpMax", "mpMin", "mpMax"})
    EXPECT_FLOAT_EQ(plug(group, name).asFloat(), 20.0f);
  // These lists start without elements. The check comes before any element is addressed, since the
  // write below adds one to avNames.
  for (const char* name : {"avActive", "avNames", "avMin", "avMax", "groupVar", "cdNames", "clothInfo"}) {
    EXPECT_EQ(plug(group, name).numElements(), 0u) << name;
  }
  // Values written to a list come back.
  plug(group, "avNames").elementByLogicalIndex(2).setValue(MString("mood"));
  // The index is logical: element 2 can be written although 0 and 1 do not exist, and it is read
  // back under the same index.
  EXPECT_EQ(plug(group, "avNames").elementByLogicalIndex(2).asString(), MString("mood"));
}

TEST_F(CompanionNodes, ANewVariationGroupListsNoPlacementByDefault) {
  const MObject varGroup = create(HrdVarGroup::kTypeName);
  // Neither element was ever written, so the reads give the attribute's default. That is -1 here,
  // where a short without a default of its own would read 0.
  EXPECT_EQ(plug(varGroup, "placeId").elementByLogicalIndex(0).asShort(), -1);
  EXPECT_EQ(plug(varGroup, "plid").elementByLogicalIndex(7).asShort(), -1);
  EXPECT_FALSE(plug(varGroup, "active").elementByLogicalIndex(0).asBool());
}

TEST_F(CompanionNodes, SettingsCarryTheirLimits) {
  struct Limit {
    const char* type;
    const char* attribute;
    double min, max;
  };
  const Limit limits[] = {
      {HrdAgentGroup::kTypeName, "colorId", 0, 15},
      {HrdAgentGroup::kTypeName, "visionX", 0, 360},
      {HrdAgentDummy::kTypeName, "typeID", 0, 999},
      {HrdAgentDummy::kTypeName, "agentID", 0, 999},
  };
  for (const Limit& l : limits) {
    const MObject node = create(l.type);
    MFnNumericAttribute fn(plug(node, l.attribute).attribute());
    // Starts at -1, which matches none of the expected limits, so a getMin or getMax that wrote
    // nothing fails the comparisons.
    double min = -1, max = -1;
    EXPECT_TRUE(fn.hasMin() && fn.hasMax()) << l.attribute;
    fn.getMin(min);
    fn.getMax(max);
    EXPECT_EQ(min, l.min) << l.attribute;
    EXPECT_EQ(max, l.max) << l.attribute;
  }
}

TEST_F(CompanionNodes, TheGeometryVisibilityInfoKeepsRangesPerAgent) {
  const MObject info = create(HrdGeoVisInfo::kTypeName);
  // Two array levels: element 3 of the outer array is a compound, and its first child is an array
  // of its own. The partial name checked next spells out that path.
  MPlug starts = plug(info, "startFrameMaster").elementByLogicalIndex(3).child(0);
  EXPECT_EQ(starts.partialName(), MString("sttfm[3].sttfs"));
  // The cast selects the short overload of setValue, matching the type that asShort reads back.
  starts.elementByLogicalIndex(1).setValue(static_cast<short>(12));
  plug(info, "rangeCount").elementByLogicalIndex(3).setValue(static_cast<short>(2));
  // Reads through a plug found afresh instead of the one used for writing, so the value has to
  // come from the node.
  EXPECT_EQ(
      plug(info, "startFrameMaster").elementByLogicalIndex(3).child(0).elementByLogicalIndex(1).asShort(),
      12);
  EXPECT_EQ(plug(info, "rangeCount").elementByLogicalIndex(3).asShort(), 2);
}

TEST_F(CompanionNodes, TheLocatorsBoundWhatTheyDraw) {
  // The dummy's box stands on the ground plane, 2 wide, 2 deep and 4 high. The other locator's box
  // is a unit cube centred on its origin.
  const MBoundingBox dummy = MFnDagNode(create(HrdAgentDummy::kTypeName)).boundingBox();
  EXPECT_EQ(dummy.min(), MPoint(-1, 0, -1));
  EXPECT_EQ(dummy.max(), MPoint(1, 4, 1));
  const MBoundingBox bound = MFnDagNode(create(HrdBoundBox::kTypeName)).boundingBox();
  EXPECT_EQ(bound.min(), MPoint(-0.5, -0.5, -0.5));
  EXPECT_EQ(bound.max(), MPoint(0.5, 0.5, 0.5));
}

// Each initialize must pass on the status of a failed attribute. If it answered success
// regardless, a type could be registered with attributes absent, and the error would surface only
// when a plug is looked up.
TEST(NodeTypeInitialize, AnswersTheFailureOfAnAttributeItCouldNotAdd) {
  // Outside a registration no attribute can be added.
  for (MInitializeFunction initialize :
       {HrdAgent::initialize, HrdAgentGroup::initialize, HrdVarGroup::initialize, HrdVarHost::initialize,
        HrdSpace::initialize, HrdAgentDummy::initialize, HrdGeoVisInfo::initialize}) {
    EXPECT_FALSE(initialize());
  }
}

}  // namespace
