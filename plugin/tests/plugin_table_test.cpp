// The plug-in's registration table against the vocabulary it must hold: every node type with its
// id and kind, every command, the renderers, the tool and the callbacks, in load order, and the
// unload order.

#include "plugin/PluginTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using throng::HostEvent;
using throng::NodeKind;
using throng::Registration;
using throng::RowKind;
using Lines = std::vector<std::string>;

// An entry's position counts as much as its fields: ListsEveryRowInLoadOrder walks the array of
// these in step with the table's node rows, so a new node type goes in at its load position, not
// at the place its id suggests.
struct NodeTypeCase {
  const char* name;
  NodeKind kind;
  unsigned int typeId;
};

constexpr NodeKind kDep = NodeKind::kDependency;
constexpr NodeKind kLoc = NodeKind::kLocator;
constexpr NodeKind kXf = NodeKind::kTransform;

// In registration order; the last three come after the commands.
const NodeTypeCase kNodeTypes[] = {
    {"HrdGlobal", kDep, 1140864},
    {"HrdAgent", kLoc, 1140865},
    {"HrdAgentInfo", kDep, 1140866},
    {"HrdBakeGeo", kDep, 1140905},
    {"HrdBoundBox", kLoc, 1140867},
    {"HrdBound", kLoc, 1140868},
    {"HrdCrossroad", kLoc, 1140901},
    {"HrdRBDEmitter", kLoc, 1140895},
    {"HrdKinePrim", kLoc, 1140869},
    {"HrdPhyDebug", kLoc, 1140870},
    {"HrdPhyJoint", kLoc, 1140871},
    {"HrdPlace", kLoc, 1140872},
    {"HrdAction", kXf, 1140873},
    {"HrdActionProxy", kXf, 1140875},
    {"HrdStoryList", kXf, 1140893},
    {"HrdAgentDummy", kLoc, 1140894},
    {"HrdState", kXf, 1140876},
    {"HrdAgentGroup", kXf, 1140877},
    {"HrdVarGroup", kXf, 1140904},
    {"HrdVarHost", kXf, 1140907},
    {"HrdSpace", kXf, 1140878},
    {"HrdCloth", kXf, 1140879},
    {"HrdActionShell", kXf, 1140880},
    {"HrdSkin", kDep, 1140881},
    {"HrdAgentParticleEmitter", kDep, 1140896},
    {"HrdTerrain", kDep, 1140882},
    {"HrdMeshDrive", kDep, 1140899},
    {"HrdMeshDriveIM", kDep, 1140903},
    {"HrdRoad", kLoc, 1140883},
    {"HrdPath", kLoc, 1140906},
    {"HrdSpot", kLoc, 1140884},
    {"HrdWind", kLoc, 1140885},
    {"HrdZone", kLoc, 1140886},
    {"HrdFormation", kLoc, 1140900},
    {"HrdRMShader", kDep, 1140887},
    {"HrdRMDispMat", kDep, 1140888},
    {"HrdTexInfo", kDep, 1140889},
    {"HrdGeoVisInfo", kDep, 1140902},
    {"HrdDecision", kXf, 1140890},
    {"HrdBrain", kDep, 1140891},
    {"HrdBrainPost", kDep, 1140892},
};

// Kept in load order, since the load test inserts this list into the expected names as it stands:
// 25 names between the 38th and the 39th node type.
const Lines kCommands = {
    "HrdThrongInfoCmd",      "HrdSimpleCommand",      "HrdPlacementCmd",    "HrdInvPlacementCmd",
    "HrdListPlaceAgentsCmd", "HrdCheckNodeActiveCmd", "HrdCreateActionCmd", "HrdSetAgentDataCmd",
    "HrdSetIKDataCmd",       "HrdFixAgentDataCmd",    "HrdCreateClothCmd",  "HrdCreateOAgentCmd",
    "HrdParseDecisionCmd",   "HrdDispatchRenderCmd",  "HrdAgentMatchCmd",   "HrdMakeCacheCmd",
    "HrdMakeJointCacheCmd",  "HrdRenderCmd",          "HrdRenderExportCmd", "HrdRMPPExportCmd",
    "HrdARPPExportCmd",      "HrdCharCacheCmd",       "HrdGenFootMapCmd",   "HrdGetRenderGeoCmd",
    "HrdParseRandTexCmd",
};
// The rows of these 11 commands must have hasSyntax set and those of the other 14 must have it
// clear, because the test compares the flag with membership in both directions. The order in here
// means nothing.
const std::set<std::string> kCommandsWithSyntax = {
    "HrdSimpleCommand",   "HrdPlacementCmd",  "HrdListPlaceAgentsCmd", "HrdSetIKDataCmd",
    "HrdFixAgentDataCmd", "HrdAgentMatchCmd", "HrdMakeJointCacheCmd",  "HrdRenderExportCmd",
    "HrdARPPExportCmd",   "HrdCharCacheCmd",  "HrdGetRenderGeoCmd",
};

// Copies the rows into a vector of their own, so that a test can reorder them without touching the
// table.
std::vector<Registration> tableRows() {
  const throng::RegistrationTable table = throng::throngRegistrations();
  return std::vector<Registration>(table.begin(), table.end());
}

// Keeps the order of the rows, so one comparison of two lists catches a missing, an extra and a
// swapped row alike.
Lines namesOf(const std::vector<Registration>& rows) {
  Lines names;
  for (const Registration& r : rows) names.push_back(r.name);
  return names;
}

// The names are compared first, as one list. Two passes then check the fields that belong to a
// kind of row: node kinds, ids and syntax flags in the first, callback events in the second.
TEST(PluginTable, ListsEveryRowInLoadOrder) {
  const std::vector<Registration> rows = tableRows();
  Lines expected;
  // Indices 0 to 37 run from HrdGlobal to HrdGeoVisInfo; 38 to 40 are HrdDecision, HrdBrain and
  // HrdBrainPost. A node type added before the commands shifts the bounds of both loops and the 41
  // checked further down.
  for (int i = 0; i < 38; ++i) expected.push_back(kNodeTypes[i].name);
  expected.insert(expected.end(), kCommands.begin(), kCommands.end());
  for (int i = 38; i < 41; ++i) expected.push_back(kNodeTypes[i].name);
  for (const char* name :
       {"HrdTransitionMap", "HrdBrainView", "HrdStateContextTool", "checkSaveWithMeshDrive",
        "showGroupsBeforeSave", "hideGroupsAfterSave", "onSelectionChanged", "onTimeChanged", "onForceUpdate",
        "onBeforeDuplicate", "onPlaybackCondition"}) {
    expected.push_back(name);
  }
  EXPECT_EQ(namesOf(rows), expected);

  size_t node = 0;
  for (const Registration& r : rows) {
    if (r.kind == RowKind::kNodeType) {
      // Ends the test if the table has more node rows than the array has entries, before
      // kNodeTypes[node] would read past the end.
      ASSERT_LT(node, std::size(kNodeTypes));
      EXPECT_EQ(r.nodeKind, kNodeTypes[node].kind) << r.name;
      EXPECT_EQ(r.typeId, kNodeTypes[node].typeId) << r.name;
      ++node;
    }
    if (r.kind == RowKind::kCommand) {
      EXPECT_EQ(r.hasSyntax, kCommandsWithSyntax.count(r.name) == 1) << r.name;
    }
  }
  // Covers the opposite case: if the last node rows were missing, the loop would finish without a
  // failed comparison of its own.
  EXPECT_EQ(node, 41u);

  // The eight callbacks listen to eight different events, in the order of HostEvent.
  int event = 0;
  for (const Registration& r : rows) {
    if (r.kind == RowKind::kCallback) {
      // The counter advances with each callback row, so checkSaveWithMeshDrive must carry event
      // value 0 and onPlaybackCondition value 7.
      EXPECT_EQ(static_cast<int>(r.event), event++) << r.name;
    }
  }
  EXPECT_EQ(event, throng::kHostEventCount);
}

TEST(PluginTable, TypeIdsComeFromTheBlockOnceEach) {
  std::set<unsigned int> ids;
  for (const Registration& r : tableRows()) {
    if (r.kind != RowKind::kNodeType) continue;
    EXPECT_GE(r.typeId, 1140864u) << r.name;
    EXPECT_LE(r.typeId, 1140907u) << r.name;
    // The second member is false when the set already holds the id, so a repeat is reported under
    // the name of the later row.
    EXPECT_TRUE(ids.insert(r.typeId).second) << r.name << " shares its id";
  }
  // The matrix class holds one id of the block; the two after 1140896 are not used.
  for (unsigned int unused : {throng::kNodeMatrixTypeId, 1140897u, 1140898u})
    EXPECT_EQ(ids.count(unused), 0u);
  // The block spans 1140907 - 1140864 + 1 = 44 ids: 41 distinct ones in the table plus the 3
  // unused. An id that is neither taken nor counted as unused breaks the sum.
  EXPECT_EQ(ids.size() + 3, 1140907u - 1140864u + 1);
}

TEST(PluginTable, UnloadsInItsOwnOrder) {
  std::vector<Registration> rows = tableRows();
  // The sort is stable, so rows with equal unloadOrder would stay in load order and could still
  // match the list below; that is why uniqueness gets its own check at the end.
  std::stable_sort(rows.begin(), rows.end(), [](const Registration& a, const Registration& b) {
    return a.unloadOrder < b.unloadOrder;
  });
  // This is not the load order reversed. HrdAgentGroup, HrdVarGroup, HrdVarHost and HrdSpace move
  // up behind HrdBakeGeo, HrdCloth moves down behind HrdMeshDriveIM, and some commands change
  // places too, such as HrdAgentMatchCmd, which goes last among them.
  const Lines expected = {
      "HrdGlobal", "HrdAgent", "HrdAgentInfo", "HrdBakeGeo", "HrdAgentGroup", "HrdVarGroup", "HrdVarHost",
      "HrdSpace", "HrdBoundBox", "HrdBound", "HrdCrossroad", "HrdRBDEmitter", "HrdKinePrim", "HrdPhyDebug",
      "HrdPhyJoint", "HrdPlace", "HrdAction", "HrdActionProxy", "HrdStoryList", "HrdAgentDummy", "HrdState",
      "HrdActionShell", "HrdSkin", "HrdAgentParticleEmitter", "HrdTerrain", "HrdMeshDrive", "HrdMeshDriveIM",
      "HrdCloth", "HrdRoad", "HrdPath", "HrdSpot", "HrdWind", "HrdZone", "HrdFormation", "HrdRMShader",
      "HrdRMDispMat", "HrdTexInfo", "HrdGeoVisInfo",
      // Commands.
      "HrdThrongInfoCmd", "HrdSimpleCommand", "HrdPlacementCmd", "HrdInvPlacementCmd",
      "HrdListPlaceAgentsCmd", "HrdCheckNodeActiveCmd", "HrdCreateActionCmd", "HrdSetAgentDataCmd",
      "HrdSetIKDataCmd", "HrdFixAgentDataCmd", "HrdCreateOAgentCmd", "HrdCreateClothCmd",
      "HrdParseDecisionCmd", "HrdParseRandTexCmd", "HrdDispatchRenderCmd", "HrdRenderCmd",
      "HrdRenderExportCmd", "HrdRMPPExportCmd", "HrdARPPExportCmd", "HrdCharCacheCmd", "HrdGenFootMapCmd",
      "HrdGetRenderGeoCmd", "HrdMakeCacheCmd", "HrdMakeJointCacheCmd", "HrdAgentMatchCmd",
      // The brain's types, renderers, the tool, the callbacks.
      "HrdDecision", "HrdBrain", "HrdBrainPost", "HrdTransitionMap", "HrdBrainView", "HrdStateContextTool",
      "checkSaveWithMeshDrive", "showGroupsBeforeSave", "hideGroupsAfterSave", "onSelectionChanged",
      "onTimeChanged", "onForceUpdate", "onBeforeDuplicate", "onPlaybackCondition"};
  EXPECT_EQ(namesOf(rows), expected);
  std::set<int> orders;
  for (const Registration& r : rows) EXPECT_TRUE(orders.insert(r.unloadOrder).second) << r.name;
}

// The wording follows no single pattern, so samples are spelled out in full: HrdGlobal has a
// sentence of its own, HrdAgent, HrdPhyDebug and HrdPhyJoint register with a bare "registerNode"
// but deregister with their name, and both renderers share one deregistration text.
TEST(PluginTable, FailureTexts) {
  struct Case {
    const char* name;
    const char* registration;
    const char* deregistration;
  };
  const Case cases[] = {
      {"HrdGlobal", "Error when registering HrdGlobal.", "deregisterNode HrdGlobal"},
      {"HrdAgent", "registerNode", "deregisterNode HrdAgent"},
      {"HrdAgentInfo", "registerNode HrdAgentInfo", "deregisterNode HrdAgentInfo"},
      {"HrdBound", "registerNode HrdBound", "deregisterNode HrdBound"},
      {"HrdPhyDebug", "registerNode", "deregisterNode HrdPhyDebug"},
      {"HrdPhyJoint", "registerNode", "deregisterNode HrdPhyJoint"},
      {"HrdBrainPost", "registerNode HrdBrainPost", "deregisterNode HrdBrainPost"},
      {"HrdThrongInfoCmd", "register HrdThrongInfoCmd", "deregisterCmd HrdThrongInfoCmd"},
      {"HrdAgentMatchCmd", "register HrdAgentMatchCmd", "deregisterCmd HrdAgentMatchCmd"},
      {"HrdTransitionMap", "Failed to register OpenGL transition map renderer properly.",
       "Failed to deregister OpenGL renderer properly."},
      {"HrdBrainView", "Failed to register OpenGL brain view renderer properly.",
       "Failed to deregister OpenGL renderer properly."},
  };
  const std::vector<Registration> rows = tableRows();
  for (const Case& c : cases) {
    auto row = std::find_if(rows.begin(), rows.end(),
                            [&](const Registration& r) { return std::string(r.name) == c.name; });
    // Must be fatal, because the two checks after it dereference the iterator.
    ASSERT_NE(row, rows.end()) << c.name;
    EXPECT_EQ(row->registrationFailureText(), MString(c.registration));
    EXPECT_EQ(row->deregistrationFailureText(), MString(c.deregistration));
  }
}

TEST(PluginTable, OnlyShaderNodesAreClassified) {
  for (const Registration& r : tableRows()) {
    if (r.kind != RowKind::kNodeType) continue;
    const std::string name = r.name;
    // A null classification counts as an empty one; building a std::string straight from a null
    // pointer would be undefined.
    const std::string classification = r.classification ? r.classification : "";
    if (name == "HrdRMShader") {
      EXPECT_EQ(classification, "shader/surface");
    } else if (name == "HrdRMDispMat") {
      EXPECT_EQ(classification, "shader/displacement");
    } else {
      EXPECT_EQ(classification, "") << name;
    }
  }
}

TEST(PluginTable, BuiltRowsAreComplete) {
  for (const Registration& r : tableRows()) {
    // Rows that are not built are skipped here, so their function pointers go unchecked, while
    // their names, ids and flags are still covered by the tests above.
    if (!r.built()) continue;
    if (r.kind == RowKind::kNodeType) {
      EXPECT_NE(r.initialize, nullptr) << r.name;
    }
    if (r.kind == RowKind::kCommand) {
      // Holds both ways: a command flagged hasSyntax needs a syntax function, and one without the
      // flag must not have one.
      EXPECT_EQ(r.syntax != nullptr, r.hasSyntax) << r.name;
    }
  }
}

}  // namespace
