/*
 * Holds the plug-in's list of everything it registers with Maya, and the helpers that build and
 * describe its rows. Small factory functions each fill the fields that one kind of row needs, and
 * throngRegistrations() lays the results out in a static array. The loader walks that array in
 * order, asks built() which rows to take and asks the two text functions what to print on failure.
 * Apart from the table, a static initialiser connects the cloth code to the bindings that
 * placement keeps.
 */
#include "plugin/PluginTable.h"

#include "agent/AgentMatchCmd.h"
#include "agent/AgentNode.h"
#include "agent/ClothCmd.h"
#include "agent/CompanionNodes.h"
#include "agent/OriginalAgentCmd.h"
#include "agent/SmallAgentCmds.h"
#include "cache/BakeGeoNode.h"
#include "cache/CharCacheCmd.h"
#include "cache/GetRenderGeoCmd.h"
#include "cache/JointCacheCmd.h"
#include "cache/MakeCacheCmd.h"
#include "cache/MeshDriveIMNode.h"
#include "cache/MeshDriveNode.h"
#include "core/FrameDriver.h"
#include "core/GlobalNode.h"
#include "core/SceneGuard.h"
#include "editor/BrainView.h"
#include "editor/SimpleCommand.h"
#include "editor/StateMoveTool.h"
#include "editor/TransitionMap.h"
#include "motion/ActionAuthoringCmds.h"
#include "motion/ActionNode.h"
#include "motion/ActionProxyNode.h"
#include "motion/ActionShellNode.h"
#include "motion/StateNode.h"
#include "motion/StoryListNode.h"
#include "perception/AgentInfoNode.h"
#include "perception/DecisionFormulaCmd.h"
#include "perception/DecisionNode.h"
#include "physics/AgentCloth.h"
#include "physics/AgentParticleEmitter.h"
#include "physics/ClothNode.h"
#include "physics/KinePrimNode.h"
#include "physics/PhyDebugNode.h"
#include "physics/PhyJointNode.h"
#include "physics/RigidBodyEmitter.h"
#include "plugin/PluginEntry.h"
#include "render/DispatchRenderCmd.h"
#include "render/ARPPExportCmd.h"
#include "render/RenderCmd.h"
#include "render/RMPPExportCmd.h"
#include "render/RenderExportCmd.h"
#include "render/RandomTextureCmd.h"
#include "render/ShaderNodes.h"
#include "solver/BrainNode.h"
#include "solver/BrainPostNode.h"
#include "world/BoundNode.h"
#include "world/ClothBindingTable.h"
#include "world/CrossroadNode.h"
#include "world/FootMapCommand.h"
#include "world/FormationNode.h"
#include "world/PathNode.h"
#include "world/PlaceNode.h"
#include "world/PlacementCommands.h"
#include "world/RoadNode.h"
#include "world/SpotNode.h"
#include "world/TerrainZoneNodes.h"
#include "world/WindNode.h"

namespace throng {
namespace {

// The agents' cloth (physics) pins its points by the bindings that placement (world) keeps.
[[maybe_unused]] const bool kClothBindingSourceInstalled = [] {
  // Runs during static initialisation, before the host can call into the plug-in. The function
  // captures nothing and reads the table at each call, so bindings made long after this point are
  // found too.
  clothBindingLookup() = [](const MObject& clothNode) -> const ClothBinding* {
    // A reference, not a copy: the pointer returned below leads into the table's own records, and
    // would dangle if it led into a local copy. It is good only while that record stays where it
    // is.
    const ClothBindingTable& table = clothBindingTable;
    // The two lists run in parallel, record i belonging to node i. Stopping at the shorter one
    // keeps both indexings in range: with three nodes and two records the third node is not looked
    // at. If a node is listed twice, its first record is the one found.
    for (unsigned i = 0; i < table.clothNodes.length() && i < table.records.size(); ++i)
      if (table.clothNodes[i] == clothNode) return &table.records[i];
    // Null is the answer for a cloth node that has no binding, so a caller has to test for it.
    return nullptr;
  };
  // The value has no meaning of its own; the constant exists so that its initialisation runs the
  // function.
  return true;
}();

}  // namespace

// Decides whether load() offers the row to the host at all. Only what the row cannot work without
// is tested: HrdThrongInfoCmd has a null syntax function and still counts as built, because its
// creator is set.
bool Registration::built() const {
  switch (kind) {
    case RowKind::kNodeType:
    case RowKind::kCommand:
    case RowKind::kContextCommand:
      return creator != nullptr;
    case RowKind::kRenderer:
      return makeRenderer != nullptr;
    case RowKind::kCallback:
      // One handler of any type is enough, and whether it is the type that the event's forwarder
      // calls is not tested here. The factories below and the table have to get that pairing
      // right.
      return basicHandler || checkHandler || timeHandler || stateHandler;
  }
  // Reached only by a kind outside the enumeration, which is then skipped like a row that is not
  // built.
  return false;
}

// A row's own text wins over the general form, whatever its kind. So HrdAgent reports just
// "registerNode", while HrdAgentInfo, which has no text, reports "registerNode HrdAgentInfo", and
// HrdSimpleCommand reports "register HrdSimpleCommand".
MString Registration::registrationFailureText() const {
  if (failureText) return failureText;
  switch (kind) {
    case RowKind::kNodeType:
      // Starting from an MString makes the plus sign join text; two plain character pointers could
      // not be added.
      return MString("registerNode ") + name;
    case RowKind::kCommand:
      return MString("register ") + name;
    default:
      // Context commands and callbacks end here, as would a renderer without a text of its own,
      // which is why both renderer rows supply one. load() prints nothing for a context command,
      // so its empty text is not seen.
      return MString();
  }
}

// The row's own failure text is for registration only and is not consulted here: HrdGlobal, which
// has one, still gives "deregisterNode HrdGlobal". Renderers share one sentence that does not say
// which of them failed.
MString Registration::deregistrationFailureText() const {
  switch (kind) {
    case RowKind::kNodeType:
      return MString("deregisterNode ") + name;
    case RowKind::kCommand:
      return MString("deregisterCmd ") + name;
    case RowKind::kRenderer:
      return "Failed to deregister OpenGL renderer properly.";
    default:
      // unload() does not ask for the text of a context command or a callback, so empty is enough
      // for them.
      return MString();
  }
}

// The type id must be unique among the node types, and it must not change once scenes exist,
// because Maya's binary scene files identify a node's type by it. The number 1140874 is missing
// from the table because the transform nodes' matrix class uses it. For a transform row,
// registerRow() adds that matrix class itself, so nothing here mentions it.
Registration nodeTypeRow(const char* name, NodeKind kind, unsigned int typeId, int unloadOrder,
                         MCreatorFunction creator, MInitializeFunction initialize, const char* failureText,
                         const char* classification) {
  Registration r;
  r.kind = RowKind::kNodeType;
  r.name = name;
  r.nodeKind = kind;
  r.typeId = typeId;
  r.unloadOrder = unloadOrder;
  r.creator = creator;
  r.initialize = initialize;
  // Null selects the general text built from the name. The shader rows pass null explicitly, only
  // to reach the classification that follows it.
  r.failureText = failureText;
  // Kept as a pointer, so the text has to live as long as the row; the table passes string
  // literals.
  r.classification = classification;
  return r;
}

// `hasSyntax` does not give the command a syntax by itself: registerRow() hands the host only the
// `syntax` function. The two have to agree, as they do throughout the table, where true comes with
// a newSyntax function and false with null.
Registration commandRow(const char* name, bool hasSyntax, int unloadOrder, MCreatorFunction creator,
                        MCreateSyntaxFunction syntax) {
  Registration r;
  r.kind = RowKind::kCommand;
  r.name = name;
  r.hasSyntax = hasSyntax;
  r.unloadOrder = unloadOrder;
  r.creator = creator;
  r.syntax = syntax;
  return r;
}

// `make` is only stored here and is called when the row is registered, so building the table
// creates no renderer and every load gets a fresh one. The host is not given `name`, since
// registerRenderer() is called on the object without it.
Registration rendererRow(const char* name, int unloadOrder, RendererMaker make, const char* failureText) {
  Registration r;
  r.kind = RowKind::kRenderer;
  r.name = name;
  r.unloadOrder = unloadOrder;
  r.makeRenderer = make;
  r.failureText = failureText;
  return r;
}

// Takes no failure text, because load() returns the status of a failed context command without
// printing anything.
Registration contextCommandRow(const char* name, int unloadOrder, MCreatorFunction creator) {
  Registration r;
  r.kind = RowKind::kContextCommand;
  r.name = name;
  r.unloadOrder = unloadOrder;
  r.creator = creator;
  return r;
}

namespace {

// The part that all callback rows share. It sets no handler, so its result would count as not
// built until one of the four functions below adds exactly one. `handlerName` only labels the row;
// the host never receives it.
Registration callbackRow(const char* handlerName, HostEvent event, int unloadOrder) {
  Registration r;
  r.kind = RowKind::kCallback;
  r.name = handlerName;
  r.event = event;
  r.unloadOrder = unloadOrder;
  return r;
}

}  // namespace

// For the events whose forwarders call a handler without arguments: before save, after save,
// selection changed, force update and before duplicate. With another event the row would pass
// built(), but its forwarder would call a different handler field, which is null.
Registration basicCallbackRow(const char* handlerName, HostEvent event, int unloadOrder,
                              BasicHandler handler) {
  Registration r = callbackRow(handlerName, event, unloadOrder);
  r.basicHandler = handler;
  return r;
}

// Belongs with kBeforeSaveCheck alone. The handler receives the host's own result pointer, through
// which it can let the save go on or stop it.
Registration checkCallbackRow(const char* handlerName, HostEvent event, int unloadOrder,
                              CheckHandler handler) {
  Registration r = callbackRow(handlerName, event, unloadOrder);
  r.checkHandler = handler;
  return r;
}

// Belongs with kTimeChange alone. The forwarder passes the host's time on, and does not call the
// handler at all while frameDriverHolds is above zero.
Registration timeCallbackRow(const char* handlerName, HostEvent event, int unloadOrder, TimeHandler handler) {
  Registration r = callbackRow(handlerName, event, unloadOrder);
  r.timeHandler = handler;
  return r;
}

// Belongs with kPlaybackCondition alone. The handler gets the new state of Maya's "playingBack"
// condition, true when playback starts and false when it stops.
Registration stateCallbackRow(const char* handlerName, HostEvent event, int unloadOrder,
                              StateHandler handler) {
  Registration r = callbackRow(handlerName, event, unloadOrder);
  r.stateHandler = handler;
  return r;
}

// The place in the array sets the registration order, and the number in each row sets the unload
// order; the two differ on purpose-built rows such as HrdCloth, 22nd to register and 28th to go. A
// new row therefore needs both a place and an unused number. The array is static, so it is filled
// at the first call and then stays put, as it must: loaders and the callback slots hold pointers
// into it.
RegistrationTable throngRegistrations() {
  using K = NodeKind;
  using E = HostEvent;
  // Unload order: node types 1-38, commands 101-125, the three brain types 201-203, renderers
  // 301-302, the context command 401, callbacks 501-508. A null creator or handler: not built yet.
  static const Registration rows[] = {
      // Node types 1 to 38.
      nodeTypeRow("HrdGlobal", K::kDependency, 1140864, 1, HrdGlobal::creator, HrdGlobal::initialize,
                  "Error when registering HrdGlobal."),
      nodeTypeRow("HrdAgent", K::kLocator, 1140865, 2, HrdAgent::creator, HrdAgent::initialize,
                  "registerNode"),
      nodeTypeRow("HrdAgentInfo", K::kDependency, 1140866, 3, HrdAgentInfo::creator, HrdAgentInfo::initialize),
      nodeTypeRow("HrdBakeGeo", K::kDependency, 1140905, 4, HrdBakeGeo::creator, HrdBakeGeo::initialize),
      nodeTypeRow("HrdBoundBox", K::kLocator, 1140867, 9, HrdBoundBox::creator, emptyInitialize),
      nodeTypeRow("HrdBound", K::kLocator, 1140868, 10, HrdBound::creator, HrdBound::initialize),
      nodeTypeRow("HrdCrossroad", K::kLocator, 1140901, 11, HrdCrossroad::creator,
                  HrdCrossroad::initialize),
      nodeTypeRow("HrdRBDEmitter", K::kLocator, 1140895, 12, HrdRBDEmitter::creator,
                  HrdRBDEmitter::initialize),
      nodeTypeRow("HrdKinePrim", K::kLocator, 1140869, 13, HrdKinePrim::creator, HrdKinePrim::initialize),
      nodeTypeRow("HrdPhyDebug", K::kLocator, 1140870, 14, HrdPhyDebug::creator, HrdPhyDebug::initialize,
                  "registerNode"),
      nodeTypeRow("HrdPhyJoint", K::kLocator, 1140871, 15, HrdPhyJoint::creator, HrdPhyJoint::initialize,
                  "registerNode"),
      nodeTypeRow("HrdPlace", K::kLocator, 1140872, 16, HrdPlace::creator, HrdPlace::initialize),
      nodeTypeRow("HrdAction", K::kTransform, 1140873, 17, HrdAction::creator, HrdAction::initialize),
      nodeTypeRow("HrdActionProxy", K::kTransform, 1140875, 18, HrdActionProxy::creator,
                  HrdActionProxy::initialize),
      nodeTypeRow("HrdStoryList", K::kTransform, 1140893, 19, HrdStoryList::creator,
                  HrdStoryList::initialize),
      nodeTypeRow("HrdAgentDummy", K::kLocator, 1140894, 20, HrdAgentDummy::creator,
                  HrdAgentDummy::initialize),
      nodeTypeRow("HrdState", K::kTransform, 1140876, 21, HrdState::creator, HrdState::initialize),
      nodeTypeRow("HrdAgentGroup", K::kTransform, 1140877, 5, HrdAgentGroup::creator,
                  HrdAgentGroup::initialize),
      nodeTypeRow("HrdVarGroup", K::kTransform, 1140904, 6, HrdVarGroup::creator, HrdVarGroup::initialize),
      nodeTypeRow("HrdVarHost", K::kTransform, 1140907, 7, HrdVarHost::creator, HrdVarHost::initialize),
      nodeTypeRow("HrdSpace", K::kTransform, 1140878, 8, HrdSpace::creator, HrdSpace::initialize),
      nodeTypeRow("HrdCloth", K::kTransform, 1140879, 28, HrdCloth::creator, HrdCloth::initialize),
      nodeTypeRow("HrdActionShell", K::kTransform, 1140880, 22, HrdActionShell::creator,
                  HrdActionShell::initialize),
      nodeTypeRow("HrdSkin", K::kDependency, 1140881, 23, HrdSkin::creator, emptyInitialize),
      nodeTypeRow("HrdAgentParticleEmitter", K::kDependency, 1140896, 24, HrdAgentParticleEmitter::creator,
                  HrdAgentParticleEmitter::initialize),
      nodeTypeRow("HrdTerrain", K::kDependency, 1140882, 25, HrdTerrain::creator, HrdTerrain::initialize),
      nodeTypeRow("HrdMeshDrive", K::kDependency, 1140899, 26, HrdMeshDrive::creator, HrdMeshDrive::initialize),
      nodeTypeRow("HrdMeshDriveIM", K::kDependency, 1140903, 27, HrdMeshDriveIM::creator,
                  HrdMeshDriveIM::initialize),
      nodeTypeRow("HrdRoad", K::kLocator, 1140883, 29, HrdRoad::creator, HrdRoad::initialize),
      nodeTypeRow("HrdPath", K::kLocator, 1140906, 30, HrdPath::creator, HrdPath::initialize),
      nodeTypeRow("HrdSpot", K::kLocator, 1140884, 31, HrdSpot::creator, HrdSpot::initialize),
      nodeTypeRow("HrdWind", K::kLocator, 1140885, 32, HrdWind::creator, HrdWind::initialize),
      nodeTypeRow("HrdZone", K::kLocator, 1140886, 33, HrdZone::creator, HrdZone::initialize),
      nodeTypeRow("HrdFormation", K::kLocator, 1140900, 34, HrdFormation::creator,
                  HrdFormation::initialize),
      nodeTypeRow("HrdRMShader", K::kDependency, 1140887, 35, HrdRMShader::creator, HrdRMShader::initialize,
                  nullptr, "shader/surface"),
      nodeTypeRow("HrdRMDispMat", K::kDependency, 1140888, 36, HrdRMDispMat::creator, HrdRMDispMat::initialize,
                  nullptr, "shader/displacement"),
      nodeTypeRow("HrdTexInfo", K::kDependency, 1140889, 37, HrdTexInfo::creator, HrdTexInfo::initialize),
      nodeTypeRow("HrdGeoVisInfo", K::kDependency, 1140902, 38, HrdGeoVisInfo::creator,
                  HrdGeoVisInfo::initialize),
      // Commands 1 to 25.
      commandRow("HrdThrongInfoCmd", false, 101, HrdThrongInfoCmd::creator, nullptr),
      commandRow("HrdSimpleCommand", true, 102, HrdSimpleCommand::creator, HrdSimpleCommand::newSyntax),
      commandRow("HrdPlacementCmd", true, 103, HrdPlacementCmd::creator, HrdPlacementCmd::newSyntax),
      commandRow("HrdInvPlacementCmd", false, 104, HrdInvPlacementCmd::creator, nullptr),
      commandRow("HrdListPlaceAgentsCmd", true, 105, HrdListPlaceAgentsCmd::creator,
                 HrdListPlaceAgentsCmd::newSyntax),
      commandRow("HrdCheckNodeActiveCmd", false, 106, HrdCheckNodeActiveCmd::creator, nullptr),
      commandRow("HrdCreateActionCmd", false, 107, HrdCreateActionCmd::creator, nullptr),
      commandRow("HrdSetAgentDataCmd", false, 108, HrdSetAgentDataCmd::creator, nullptr),
      commandRow("HrdSetIKDataCmd", true, 109, HrdSetIKDataCmd::creator, HrdSetIKDataCmd::newSyntax),
      commandRow("HrdFixAgentDataCmd", true, 110, HrdFixAgentDataCmd::creator, HrdFixAgentDataCmd::newSyntax),
      commandRow("HrdCreateClothCmd", false, 112, HrdCreateClothCmd::creator, nullptr),
      commandRow("HrdCreateOAgentCmd", false, 111, HrdCreateOAgentCmd::creator, nullptr),
      commandRow("HrdParseDecisionCmd", false, 113, HrdParseDecisionCmd::creator, nullptr),
      commandRow("HrdDispatchRenderCmd", false, 115, HrdDispatchRenderCmd::creator, nullptr),
      commandRow("HrdAgentMatchCmd", true, 125, HrdAgentMatchCmd::creator, HrdAgentMatchCmd::newSyntax),
      commandRow("HrdMakeCacheCmd", false, 123, HrdMakeCacheCmd::creator, nullptr),
      commandRow("HrdMakeJointCacheCmd", true, 124, HrdMakeJointCacheCmd::creator,
                 HrdMakeJointCacheCmd::newSyntax),
      commandRow("HrdRenderCmd", false, 116, HrdRenderCmd::creator, nullptr),
      commandRow("HrdRenderExportCmd", true, 117, HrdRenderExportCmd::creator,
                 HrdRenderExportCmd::newSyntax),
      commandRow("HrdRMPPExportCmd", false, 118, HrdRMPPExportCmd::creator, nullptr),
      commandRow("HrdARPPExportCmd", true, 119, HrdARPPExportCmd::creator, HrdARPPExportCmd::newSyntax),
      commandRow("HrdCharCacheCmd", true, 120, HrdCharCacheCmd::creator, HrdCharCacheCmd::newSyntax),
      commandRow("HrdGenFootMapCmd", false, 121, HrdGenFootMapCmd::creator, nullptr),
      commandRow("HrdGetRenderGeoCmd", true, 122, HrdGetRenderGeoCmd::creator, HrdGetRenderGeoCmd::newSyntax),
      commandRow("HrdParseRandTexCmd", false, 114, HrdParseRandTexCmd::creator, nullptr),
      // Node types 39 to 41.
      nodeTypeRow("HrdDecision", K::kTransform, 1140890, 201, HrdDecision::creator, HrdDecision::initialize),
      nodeTypeRow("HrdBrain", K::kDependency, 1140891, 202, HrdBrain::creator, HrdBrain::initialize),
      nodeTypeRow("HrdBrainPost", K::kDependency, 1140892, 203, HrdBrainPost::creator,
                  HrdBrainPost::initialize),
      // Renderers, the tool, the callbacks.
      rendererRow("HrdTransitionMap", 301, HrdTransitionMap::make,
                  "Failed to register OpenGL transition map renderer properly."),
      rendererRow("HrdBrainView", 302, HrdBrainView::make, "Failed to register OpenGL brain view renderer properly."),
      contextCommandRow("HrdStateContextTool", 401, HrdStateContextCmd::creator),
      checkCallbackRow("checkSaveWithMeshDrive", E::kBeforeSaveCheck, 501, checkSaveWithMeshDrive),
      basicCallbackRow("showGroupsBeforeSave", E::kBeforeSave, 502, showGroupsBeforeSave),
      basicCallbackRow("hideGroupsAfterSave", E::kAfterSave, 503, hideGroupsAfterSave),
      basicCallbackRow("onSelectionChanged", E::kSelectionChanged, 504, onSelectionChanged),
      timeCallbackRow("onTimeChanged", E::kTimeChange, 505, onTimeChanged),
      basicCallbackRow("onForceUpdate", E::kForceUpdate, 506, onForceUpdate),
      basicCallbackRow("onBeforeDuplicate", E::kBeforeDuplicate, 507, onBeforeDuplicate),
      stateCallbackRow("onPlaybackCondition", E::kPlaybackCondition, 508, onPlaybackCondition),
  };
  // The size is worked out from the array, so adding a row needs no count changed. It now comes to
  // 38 + 25 + 3 + 2 + 1 + 8 = 77.
  return RegistrationTable{rows, sizeof rows / sizeof rows[0]};
}

}  // namespace throng
