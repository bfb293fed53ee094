/*
 * Builds a node type from a table of attribute rows and checks three things: that the created
 * attributes match the table, that an altered copy of the table is reported difference by
 * difference, and that a malformed table is caught without creating a node. A node type's
 * initializer takes no arguments, so the table reaches it through a file-level pointer, and the
 * handles and status come back the same way. The pointer therefore has to be set before the type
 * is registered, because registration runs the initializer.
 */
#include "core/AttributeTable.h"

#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using throng::AttrRow;
using throng::AttrType;
using Lines = std::vector<std::string>;

// Every kind of row a node type uses, nested compounds and a child added alone included.
const AttrRow kRows[] = {
    {"flag", "fl", AttrType::Bool, 1, throng::kNotStored | throng::kHidden},
    {"count", "cnt", AttrType::Short, 16384, throng::kMin, 1024},
    {"ratio", "rt", AttrType::Float, 0.1, throng::kMin | throng::kMax | throng::kChannelBox, 0.01, 1},
    {"big", "bg", AttrType::Int, -3, throng::kKeyable},
    {"offsetX", "ofx", AttrType::Float, 0, throng::kNotStored},
    {"offsetY", "ofy", AttrType::Float, -9.81},
    {"offsetZ", "ofz", AttrType::Float, 2},
    {"offset", "of", AttrType::Float3},
    {"mode", "md", AttrType::Enum, 1, throng::kChannelBox, 0, 0, "block:speed:jump=5:land"},
    {"label", "lb", AttrType::String, 0, 0, 0, 0, "Agent_"},
    {"names", "nms", AttrType::String, 0, throng::kArray},
    {"values", "vals", AttrType::Float, 1, throng::kArray | throng::kAddedAlone},
    {"weights", "wts", AttrType::Short, 2, throng::kArray},
    {"inner", "inr", AttrType::Compound, 0, throng::kArray, 0, 0, nullptr, 1},
    {"frames", "frm", AttrType::Compound, 0, throng::kArray | throng::kHidden, 0, 0, nullptr, 2},
    {"start", "sm", AttrType::Matrix, 0, throng::kArray},
    {"link", "lnk", AttrType::Message},
    {"when", "wn", AttrType::Time, 3},
    {"shape", "shp", AttrType::Mesh, 0, throng::kNotWritable},
    {"ids", "ids", AttrType::IntArrayData},
};

// Borrowed, and read only while the type is being registered. The second case passes a temporary
// table, which is gone once its node has been made.
const throng::AttrTable* gTable = nullptr;
// Sized by kRows, so a table with more rows than that must not be passed to nodeOf.
MObject gHandles[sizeof kRows / sizeof kRows[0]];
MStatus gCreateStatus;

struct TableNode : public MPxNode {
  static void* creator() { return new TableNode; }
  static MStatus initialize() {
    gCreateStatus = throng::createAttributes(*gTable, gHandles);
    // Success is returned whatever happened, so that a failed creation shows up in the case's
    // check of gCreateStatus and not as a failed registration.
    return MS::kSuccess;
  }
};

// Each case gets a new scene and its own plug-in, which lets the same type name and id be
// registered again with another table.
class AttributeTable : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("attributeTableTest");
  }
  void TearDown() override {
    // The nodes go before the plug-in that owns their type.
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
  }
  // Registers a type made from `table` and returns a new node of it.
  MObject nodeOf(const throng::AttrTable& table) {
    gTable = &table;
    MFnPlugin fn(plugin_);
    EXPECT_TRUE(fn.registerNode("TableNode", MTypeId(0x70101), TableNode::creator, TableNode::initialize));
    MFnDependencyNode node;
    return node.create("TableNode");
  }
  MObject plugin_;
};

TEST_F(AttributeTable, CreatesEveryRowAsTheTableSays) {
  const throng::AttrTable table(kRows);
  EXPECT_EQ(throng::tableProblems(table), Lines());
  MObject node = nodeOf(table);
  ASSERT_TRUE(gCreateStatus);
  EXPECT_EQ(throng::compareWithTable(node, table), Lines());

  // The handles are the type's attributes, in row order; the plugs read the defaults.
  MFnDependencyNode fn(node);
  // Handle index and row index are the same, so the row's position finds the handle, even for a
  // compound that stands after its children.
  EXPECT_EQ(MFnAttribute(gHandles[table.indexOf("offset")]).name(), MString("offset"));
  EXPECT_FLOAT_EQ(fn.findPlug("ofy", false).asFloat(), -9.81f);
  EXPECT_EQ(fn.findPlug("mode", false).asShort(), 1);
  EXPECT_EQ(fn.findPlug("lb", false).asString(), MString("Agent_"));
  // Element 4 was never written, so it reads the row's default of 2.
  EXPECT_EQ(fn.findPlug("weights", false).elementByLogicalIndex(4).asShort(), 2);
  EXPECT_TRUE(fn.findPlug("flag", false).asBool());
}

TEST_F(AttributeTable, ReportsHowANodeDiffersFromItsTable) {
  MObject node = nodeOf(throng::AttrTable(kRows));
  AttrRow changed[sizeof kRows / sizeof kRows[0]];
  // The node keeps the attributes made from kRows; only this copy, used for the comparison,
  // changes.
  for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i) changed[i] = kRows[i];
  // kHidden stays set, so storability is the one difference in this row.
  changed[0].flags = throng::kHidden;   // stored after all
  changed[1].minValue = 1000;           // another minimum
  changed[2].defaultValue = 0.2;        // another default
  changed[3].type = AttrType::Short;    // another number type
  // Field 0 is "block" in both, so field 1 is the first to differ. The two further fields that the
  // new text lacks add no lines of their own.
  changed[8].text = "block:run";        // another field name
  changed[9].shortName = "lbl";         // another short name
  // Rows 16 and 17 both move, but only the first position out of order is reported.
  std::swap(changed[16], changed[17]);  // another order
  EXPECT_EQ(throng::compareWithTable(node, throng::AttrTable(changed)),
            (Lines{
                "flag: not storable, table says storable",
                "count: minimum 1024, table 1000",
                "ratio: default 0.1, table 0.2",
                "big: not number type 4",
                "mode: field 1 is \"speed\", table \"run\"",
                "label: short name \"lb\", table \"lbl\"",
                "attribute 16 of the type is \"link\", table \"when\"",
            }));
}

// These checks read the table alone, so they need neither scene nor plug-in.
TEST(AttributeTableChecks, FindsNamesUsedTwiceAndCompoundsWithoutChildren) {
  // Long and short names share one set: beta clashes through its short name with alpha's long
  // name, gamma with alpha's short one. The Float3 row takes the three rows before it as children,
  // and posX is a Double among them.
  const AttrRow clash[] = {
      {"alpha", "a", AttrType::Bool},
      {"beta", "alpha", AttrType::Bool},
      {"gamma", "a", AttrType::Float},
      {"mode", "m", AttrType::Enum},
      {"lone", "l", AttrType::Float, 0, throng::kAddedAlone},
      {"posX", "px", AttrType::Double},
      {"posY", "py", AttrType::Float},
      {"posZ", "pz", AttrType::Float},
      {"pos", "p", AttrType::Float3},
  };
  EXPECT_EQ(throng::tableProblems(throng::AttrTable(clash)),
            (Lines{
                "name \"alpha\" of beta is taken by alpha",
                "name \"a\" of gamma is taken by alpha",
                "mode: an enumeration without fields",
                "lone: added alone but no compound's child",
                "posX: a child of pos of another number type",
            }));
  // The compound asks for two children, but only one row stands before it.
  const AttrRow orphan[] = {{"x", "x", AttrType::Float},
                            {"pair", "pr", AttrType::Compound, 0, 0, 0, 0, nullptr, 2}};
  EXPECT_EQ(throng::tableProblems(throng::AttrTable(orphan)),
            Lines{"a compound lacks the rows of its children"});
}

}  // namespace
