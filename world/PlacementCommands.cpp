/*
 * Turns the points of place nodes into agents, removes those agents again, rebuilds a place node
 * from selected agents, and lists agent groups. A placement makes its refusals before any agent
 * exists, numbers the types and place nodes, then pulls each place node up to date, reads its
 * records and hands them point by point to createPlacedAgent. The shared agentCreationTemplate
 * carries the run's settings and the current point's numbers, so it has to be set before each
 * creation. The cloth, variable, bone and hook steps need the finished agents and come after them.
 * The inverse command writes the same record and extra-value layout that the placement reads, so a
 * change to one side has to be made on the other.
 */
#include "world/PlacementCommands.h"

#include "core/AgentCreationTemplate.h"
#include "core/Messages.h"
#include "core/NodeMatrices.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "world/ClothBindingTable.h"
#include "world/PlaceNode.h"
#include "world/PlacedAgents.h"
#include "world/PostPlacementSteps.h"
#include "core/Numeric.h"

#include <maya/M3dView.h>
#include <maya/MArgDatabase.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnParticleSystem.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MItSelectionList.h>
#include <maya/MPlug.h>
#include <maya/MProgressWindow.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <deque>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace throng {
namespace {


// The names under which a place transform's parent does not become the agents' parent.
const char* const kNoParentMarkers[] = {"Throng_Contents", "Placement_Set", "world"};

std::string nameOf(const MObject& node) {
  return MFnDependencyNode(node).name().asChar();
}

// `filter` narrows the iteration to a broad API class such as locators; the type id then picks the
// wanted nodes out of it. Callers depend on the resulting order: place nodes get their `placeId`
// from it, and HrdListPlaceAgentsCmd reports group positions in it.
std::vector<MObject> nodesOfType(unsigned typeId, MFn::Type filter) {
  std::vector<MObject> nodes;
  for (MItDependencyNodes it(filter); !it.isDone(); it.next())
    if (hasTypeId(it.item(), typeId)) nodes.push_back(it.item());
  return nodes;
}

std::vector<MObject> sceneAgents() {
  return nodesOfType(kHrdAgentTypeId, MFn::kLocator);
}

// Disabled nodes drop out before the numbering in place(), so `placeId` counts enabled nodes only:
// of A, B (disabled) and C, A gets 0 and C gets 1.
std::vector<MObject> collectEnabledPlaceNodes() {
  std::vector<MObject> places;
  for (const MObject& place : nodesOfType(kHrdPlaceTypeId, MFn::kLocator))
    if (!plugBool(place, "disable")) places.push_back(place);
  return places;
}

std::vector<MObject> collectSelectedPlaceNodes() {
  std::vector<MObject> places;
  MSelectionList selection;
  MGlobal::getActiveSelectionList(selection);
  for (MItSelectionList it(selection, MFn::kDagNode); !it.isDone(); it.next()) {
    MObject selected;
    it.getDependNode(selected);
    // The walk includes the selected node itself, so selecting the place shape, its transform or a
    // group above it reaches the place node in each case.
    MItDag walk;
    walk.reset(selected, MItDag::kDepthFirst);
    for (; !walk.isDone(); walk.next())
      if (hasTypeId(walk.currentItem(), kHrdPlaceTypeId)) places.push_back(walk.currentItem());
  }
  return places;
}

// The first node of the type met on the depth-first walk of DAG nodes upstream of the place.
MObject firstUpstream(const MObject& place, unsigned typeId, MFn::Type kind) {
  // The iterator takes its root by non-const reference, hence the copy.
  MObject root = place;
  for (MItDependencyGraph it(root, MFn::kDagNode, MItDependencyGraph::kUpstream,
                             MItDependencyGraph::kDepthFirst, MItDependencyGraph::kNodeLevel);
       !it.isDone(); it.next()) {
    const MObject node = it.currentItem();
    // The iteration begins at its own root, which is not upstream of itself.
    if (node == place) continue;
    // A type id of 0 switches to the function-set test, which is how place() finds a particle
    // shape; formations are found by their type id.
    if (typeId != 0 ? hasTypeId(node, typeId) : node.hasFn(kind)) return node;
  }
  return MObject();
}

// The DAG node whose partial path name is `text`, or null.
MObject dagNodeByPartialName(const MString& text) {
  // Compares partial paths rather than plain node names, because that is the form
  // HrdInvPlacementCmd writes into `parentSet` and it tells apart nodes that share a short name.
  for (MItDag it(MItDag::kDepthFirst); !it.isDone(); it.next()) {
    MDagPath path;
    if (it.getPath(path) && path.partialPathName() == text) return it.currentItem();
  }
  return MObject();
}

// Element i of `parentSet` for i below count: "world" and unknown names give null, an empty text
// ends the list; padded with nulls to count entries. Each distinct text is looked up once.
std::vector<MObject> readPlacementParents(const MObject& place, int count) {
  std::vector<MObject> parents;
  std::map<std::string, MObject> resolved;
  const MPlug set = namedPlug(place, "parentSet");
  for (int i = 0; i < count && !set.isNull(); ++i) {
    const MString text = set.elementByLogicalIndex(static_cast<unsigned>(i)).asString();
    // With count 4 and the elements "grpA", "world", "", the list becomes grpA, null, null, null.
    if (text.length() == 0) break;
    if (text == "world") {
      parents.push_back(MObject());
      continue;
    }
    // A lookup walks the whole DAG, so results are kept by text. Failed lookups are kept too, as
    // null, and are not repeated for later points.
    auto found = resolved.find(text.asChar());
    if (found == resolved.end()) found = resolved.emplace(text.asChar(), dagNodeByPartialName(text)).first;
    parents.push_back(found->second);
  }
  // Padding to count lets place() index the list with any point index j below count without a
  // further check.
  parents.resize(static_cast<size_t>(std::max(count, 0)));
  return parents;
}

// Element 8 of `cmdMaster` is run as MEL and element 9 as Python. A non-empty MEL text wins, and
// the Python text is then not run. Both run without echo and without undo.
void runPlacementHook(const MObject& global) {
  if (global.isNull()) return;
  const MPlug hooks = namedPlug(global, "cmdMaster");
  if (hooks.isNull()) return;
  const MString mel = hooks.elementByLogicalIndex(8).asString();
  if (mel.length() > 0) {
    MGlobal::executeCommand(mel, false, false);
    return;
  }
  const MString python = hooks.elementByLogicalIndex(9).asString();
  if (python.length() > 0) MGlobal::executePythonCommand(python, false, false);
}

// The agent transform's subtree, breadth first (itself first).
std::vector<MObject> subtreeBreadthFirst(const MObject& root) {
  // Each parent comes before its children, and deplace() relies on this when it walks the list
  // backwards. For a root R with children A and B, and C below A, the result is R, A, B, C.
  std::vector<MObject> nodes;
  std::deque<MObject> queue = {root};
  while (!queue.empty()) {
    const MObject node = queue.front();
    queue.pop_front();
    nodes.push_back(node);
    MFnDagNode fn(node);
    for (unsigned i = 0; i < fn.childCount(); ++i) queue.push_back(fn.child(i));
  }
  return nodes;
}

}  // namespace

// ---- HrdPlacementCmd ----

const char* const kRangeWithoutGlobalError =
    "Cannot place a range of agents (mode 4) without the HrdGlobal node: its placeAgent holds the range.";

void* HrdPlacementCmd::creator() {
  return new (std::nothrow) HrdPlacementCmd;
}

MSyntax HrdPlacementCmd::newSyntax() {
  MSyntax syntax;
  syntax.addFlag("-am", "-actionMode", MSyntax::kLong);
  syntax.addFlag("-ign", "-ignore", MSyntax::kLong);
  return syntax;
}

MStatus HrdPlacementCmd::parseArgs(const MArgList& args) {
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  if (!status) return MS::kSuccess;
  int value = 0;
  // The cast keeps the low 16 bits, so 65538 acts as mode 2.
  if (db.isFlagSet("-am") && db.getFlagArgument("-am", 0, value)) actionMode = static_cast<short>(value);
  if (db.isFlagSet("-ign") && db.getFlagArgument("-ign", 0, value)) ignore = static_cast<short>(value);
  return MS::kSuccess;
}

MStatus HrdPlacementCmd::doIt(const MArgList& args) {
  const MStatus status = parseArgs(args);
  // Armed for this run only: agents made later by other means get nothing from the template.
  AgentCreationArming arming;
  short mode = actionMode;
  const bool selectedOnly = mode == 2;
  bool noProgress = mode == 3;
  const bool rangeMode = mode == 4;
  // Modes 2, 3 and 4 are mode 0 with one flag set, so they fold into it once the flags are taken.
  // A value such as 5 neither places nor deletes, and only the message loop below runs.
  if (mode == 2 || mode == 3 || mode == 4) mode = 0;
  // Without a 3D view, as in batch mode, there is no interface to show a progress window in.
  if (M3dView::numberOf3dViews() == 0) {
    noProgress = true;
    melPrint("Turn off progress feedback automatically.", true);
  }
  if (mode == 0) {
    place(selectedOnly, noProgress, rangeMode);
  } else if (mode == 1) {
    deplace();
  }
  // The agents are collected afresh here, so after a placement this reaches the new ones and after
  // a deletion those that were kept.
  for (const MObject& agent : sceneAgents()) pullPlug(agent, "_PlaceInitMsg");
  return status;
}

void HrdPlacementCmd::place(bool selectedOnly, bool noProgress, bool rangeMode) {
  // Puts agent-cloth points back; a scene without the command reports it and goes on.
  MGlobal::executeCommand("HrdAgentMatchCmd -mm 0;", false, false);
  if (!sceneAgents().empty()) {
    MGlobal::displayError("Already placed, please de-placement first.");
    setResult(false);
    return;
  }
  const MObject global = findGlobalNode();
  // The range in the tables defaults to {0, 0}, and running numbers start at 1, so a range run
  // without the node could match no point.
  if (rangeMode && global.isNull()) {
    MGlobal::displayError(kRangeWithoutGlobalError);
    setResult(false);
    return;
  }
  PlacementTypeTables tables = readPlacementTypeTables(global);
  fillTemplateSettings(global, &agentCreationTemplate);
  std::vector<MObject> places = collectEnabledPlaceNodes();
  if (places.empty() || tables.types.empty()) {
    MGlobal::displayError("Cannot find place node or original agents");
    setResult(false);
    return;
  }
  if (!tables.everyTypeHasBounds()) {
    MGlobal::displayError("Some original agents do not have bounding box. Please create it for them.");
    setResult(false);
    return;
  }
  numberAgentGroups(tables);
  for (size_t i = 0; i < places.size(); ++i) namedPlug(places[i], "placeId").setValue(static_cast<short>(i));
  // Narrowed only after the numbering, so a place node keeps the same `placeId` whether the whole
  // scene or just a selection is placed.
  if (selectedOnly) places = collectSelectedPlaceNodes();

  // One reservation for the whole run, before any agent exists: a busy window refuses the run
  // instead of leaving some place nodes' agents without their finishing steps.
  if (!noProgress && !MProgressWindow::reserve()) {
    MGlobal::displayError("Progress window already in use.");
    setResult(false);
    return;
  }

  bool unplaced = false;
  unsigned number = 1;
  for (const MObject& placeNode : places) {
    AgentCreationTemplate& tmpl = agentCreationTemplate;
    // Formation and particles are looked up anew for each place node, and the flag and handle are
    // written even when nothing is found. Otherwise the previous node's values would still be in
    // the template.
    const MObject formation = firstUpstream(placeNode, kHrdFormationTypeId, MFn::kInvalid);
    tmpl.formationUsed = formation.isNull() ? 0 : 1;
    tmpl.formation = formation;
    const MObject particles = firstUpstream(placeNode, 0, MFn::kParticle);
    tmpl.particlesUsed = particles.isNull() ? 0 : 1;
    tmpl.particles = particles;

    // The records as the node's current settings give them, whether or not a view drew it.
    pullPlug(placeNode, "_UpdatePlaceMsg");
    const int count = std::max(plugInt(placeNode, "numOfAgent"), 0);
    PlacementSource source;
    if (!particles.isNull()) {
      MDoubleArray radii;
      MFnParticleSystem(particles).radius(radii);
      source.particleRadii.assign(radii.length(), 0.0);
      for (unsigned i = 0; i < radii.length(); ++i) source.particleRadii[i] = radii[i];
    }
    source.ptRadiusFactor = plugFloat(placeNode, "ptRadiusFactor");
    source.boundMode = plugBool(placeNode, "boundMode");
    source.placeId = plugShort(placeNode, "placeId");
    const short placeType = plugShort(placeNode, "placeType");

    std::vector<MObject> perAgentParents;
    MObject commonParent;
    const MPlug parentSet = namedPlug(placeNode, "parentSet");
    // The first element decides whether a custom place uses its parent list: if it is empty, the
    // node takes the common-parent branch like the other place types.
    if (placeType == HrdPlace::kCustom && !parentSet.isNull() && parentSet.elementByLogicalIndex(0).asString().length() > 0) {
      perAgentParents = readPlacementParents(placeNode, count);
      source.perAgentParents = true;
    } else if (ignore == 1) {
      // With -ign 1, a place node without its own parent list is passed over whole, and its points
      // use up no running numbers.
      continue;
    } else {
      // The parent of the shape is the place transform, so the grandparent is the node holding
      // that transform. A marker counts anywhere in the name, so "Placement_Set1" also leaves the
      // agents at the world root.
      const MObject parent = grandparentOf(placeNode);
      bool none = parent.isNull() || parent.hasFn(MFn::kWorld);
      for (const char* marker : kNoParentMarkers)
        if (!none && nameOf(parent).find(marker) != std::string::npos) none = true;
      if (!none) commonParent = parent;
    }
    source.placeMatrix = localMatrixOf(placeNode, true);

    if (!noProgress) {
      MProgressWindow::setProgressRange(0, count);
      MProgressWindow::setTitle("Place Agents");
      MProgressWindow::setInterruptable(true);
      MProgressWindow::setProgress(0);
      MProgressWindow::startProgress();
    }
    const PlaceRecords records = readPlaceRecords(placeNode, count);
    for (int j = 0; j < count; ++j) {
      if (!noProgress) {
        if (j > 0 && MProgressWindow::isCancelled()) {
          MGlobal::displayInfo("Progress interrupted!");
          break;
        }
        MProgressWindow::setProgressStatus(MString("Placing: ") + std::to_string(j).c_str());
        MProgressWindow::advanceProgress(1);
      }
      // Taken before the tests below, so a point they skip still uses up its number and later
      // agents keep theirs. With place nodes of 3 and 5 points, point j = 1 of the second gets 3 +
      // 1 + 1 = 5.
      const unsigned n = number++;
      // Both ends belong to the range: {3, 5} lets 3, 4 and 5 through. The numbers run on across
      // place nodes, so one range can span several of them.
      if (rangeMode && (static_cast<int>(n) < tables.placeAgentRange[0] || static_cast<int>(n) > tables.placeAgentRange[1]))
        continue;
      // These have to be current before createPlacedAgent runs, since the template is armed.
      // Formation and particle share the index j: point j of the place goes with point j of each.
      tmpl.agentNumber = n;
      tmpl.formationPointIndex = j;
      tmpl.particlePointIndex = j;
      // Values 0 to 3 are scale, colour index, mute-dynamics flag and bound-mode flag, in the
      // order HrdInvPlacementCmd writes them. A non-zero value 4 leaves the point without an
      // agent.
      const std::vector<float> extra = readExtraPlace(placeNode, j, 5);
      if (extra[4] != 0.0f) continue;

      const PlaceRecord& r = records[static_cast<size_t>(j)];
      // The record stores the group position as a float; it is cut to a whole number and then to
      // 16 bits, so 2.0 gives position 2. The lookup turns that position into a type number, which
      // is what indexes the type tables.
      const int type = tables.typeOfGroupPosition(static_cast<int16_t>(static_cast<int32_t>(r[0])));
      if (type < 0) {
        // Only remembered here, so that a run with many such points ends in a single warning.
        unplaced = true;
        continue;
      }
      PlacementPoint point;
      point.index = j;
      point.number = n;
      point.type = type;
      // A record holds the type in 0, the position in 1 to 3 and the rotation in 4 to 6. Rotations
      // are stored in degrees while PlacementPoint takes radians, so 90 becomes about 1.5708.
      for (int a = 0; a < 3; ++a) {
        point.position[a] = r[1 + a];
        point.rotation[a] = r[4 + a] * kDegreesToRadiansF;
      }
      point.muteDynamics = extra[2] != 0.0f;
      point.boundMode = extra[3] != 0.0f;
      source.parent = source.perAgentParents ? perAgentParents[static_cast<size_t>(j)] : commonParent;
      createPlacedAgent(tables, source, point);
    }
    buildClothBindingTable();
  }
  // Ends the use of the window reserved before the loop, so that other operations can reserve it
  // again.
  if (!noProgress) MProgressWindow::endProgress();

  if (unplaced) MGlobal::displayWarning("Some agents cannot be placed, please set proportion first.");
  // The template outlives the run, so the variable lists are emptied here and not carried into the
  // next one.
  agentCreationTemplate.variableNames.clear();
  agentCreationTemplate.variableValues.clear();
  const ChannelSender send = channelDataSender();
  applyVariableHosts(send);
  markCustomDataBones(send);
  runPlacementHook(global);
  setResult(true);
}

// Deletes agent by agent: one that cannot be removed is reported and kept whole, and the others
// still go. Cloth envelopes are restored at the end even when some agents were kept.
void HrdPlacementCmd::deplace() {
  std::vector<MObject> transforms;
  for (const MObject& agent : sceneAgents()) {
    const MObject transform = parentOf(agent);
    if (!transform.isNull() && !transform.hasFn(MFn::kWorld)) transforms.push_back(transform);
  }
  for (const MObject& transform : transforms) {
    const std::vector<MObject> nodes = subtreeBreadthFirst(transform);
    // The whole subtree is checked before anything is deleted, because one referenced or locked
    // node anywhere in it would otherwise leave a partly deleted agent.
    bool protectedNode = false;
    for (const MObject& node : nodes) {
      MFnDependencyNode fn(node);
      if (fn.isFromReferencedFile() || fn.isLocked()) protectedNode = true;
    }
    if (protectedNode) {
      MGlobal::displayWarning("Cannot remove agent because there is referenced or locked node in child of agent");
      continue;
    }
    MDagModifier modifier;
    // Going backwards through the breadth-first list puts children before their parents, so no
    // node has been taken away with its parent before its own turn comes.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) modifier.deleteNode(*it);
    modifier.doIt();
  }
  restoreClothEnvelopes();
}

// ---- HrdInvPlacementCmd ----

void* HrdInvPlacementCmd::creator() {
  return new (std::nothrow) HrdInvPlacementCmd;
}

float averagePlaceScale() {
  const std::vector<MObject> places = nodesOfType(kHrdPlaceTypeId, MFn::kLocator);
  // The early return also keeps the division below from dividing by zero. Disabled place nodes
  // count towards the mean: scales of 1 and 3 give 2.
  if (places.empty()) return 1.0f;
  float sum = 0.0f;
  for (const MObject& place : places) sum += plugFloat(place, "scale");
  return sum / static_cast<float>(places.size());
}

MStatus HrdInvPlacementCmd::doIt(const MArgList&) {
  std::vector<MDagPath> agents;
  MSelectionList selection;
  MGlobal::getActiveSelectionList(selection);
  for (MItSelectionList it(selection, MFn::kDagNode); !it.isDone(); it.next()) {
    MDagPath path;
    // Only a transform whose first child is an agent shape is accepted. The child count has to be
    // tested first, since child(0) needs a child to exist.
    if (!it.getDagPath(path) || path.childCount() == 0) continue;
    if (hasTypeId(path.child(0), kHrdAgentTypeId)) agents.push_back(path);
  }
  if (agents.empty()) {
    MGlobal::displayError("Abort: you should select some agents firstly.");
    return MS::kSuccess;
  }
  // The mean and the node count are both taken before the new place node is created. Later, its
  // own default scale would enter the mean, and the number in its name would be one higher.
  const float scale = averagePlaceScale();
  const int existing = countNodesOfTypeId(kHrdPlaceTypeId);
  const std::string name = "HrdPlace" + std::to_string(existing);
  const MObject transform = MFnDagNode().create("transform", name.c_str());
  const MObject place = MFnDagNode().create("HrdPlace", (name + "Shape").c_str(), transform);
  const MObject group = findNodeByName("Placement_Set", kDagNodesOnly);
  if (!group.isNull()) {
    MDagModifier modifier;
    if (modifier.reparentNode(transform, group)) modifier.doIt();
  }
  // The path is taken after the reparenting, so the result names the node where it ends up,
  // including any change Maya made to its name.
  MDagPath placePath;
  MDagPath::getAPathTo(transform, placePath);
  const MString result = placePath.partialPathName();

  // The custom type is needed for the parents written below to count, since place() reads
  // `parentSet` for that type only.
  namedPlug(place, "placeType").setValue(static_cast<short>(HrdPlace::kCustom));
  namedPlug(place, "numOfAgent").setValue(static_cast<int>(agents.size()));
  namedPlug(place, "scale").setValue(scale);

  // Points name their types by the position of the type's group among all agent groups, as the
  // placement reads them; an agent carries its type number.
  const std::vector<AgentTypeEntry> types = collectAgentTypes();
  PlaceRecords records(agents.size(), PlaceRecord{});
  const MPlug extra = namedPlug(place, "extraPlacement");
  const MPlug parents = namedPlug(place, "parentSet");
  for (size_t i = 0; i < agents.size(); ++i) {
    const MObject shape = agents[i].child(0);
    // Converts a type number to a group position. If the groups at positions 0 and 2 are types and
    // the one at 1 is not, type number 1 becomes position 2. A number outside the type list is
    // written unchanged.
    const int typeNumber = static_cast<int16_t>(static_cast<int32_t>(plugFloat(shape, "tempTypeId")));
    const float type = typeNumber >= 0 && static_cast<size_t>(typeNumber) < types.size()
                           ? static_cast<float>(types[static_cast<size_t>(typeNumber)].groupPosition)
                           : static_cast<float>(typeNumber);
    double t[3], r[3];
    worldTranslationOfPath(agents[i], t);
    worldRotationOfPath(agents[i], r);
    // The angles go from radians to degrees, the reverse of the conversion in place(). The type
    // fills both the first and the last slot; place() takes it from the first.
    records[i] = {type,
                  static_cast<float>(t[0]),
                  static_cast<float>(t[1]),
                  static_cast<float>(t[2]),
                  static_cast<float>(r[0] * kRadiansToDegrees),
                  static_cast<float>(r[1] * kRadiansToDegrees),
                  static_cast<float>(r[2] * kRadiansToDegrees),
                  type};
    const float values[4] = {plugFloat(shape, "agentScale"),
                             static_cast<float>(static_cast<int16_t>(static_cast<int32_t>(plugFloat(shape, "colorIndex")))),
                             plugBool(shape, "muteDynamic") ? 1.0f : 0.0f, plugBool(shape, "boundMode") ? 1.0f : 0.0f};
    const MPlug element = extra.elementByLogicalIndex(static_cast<unsigned>(i)).child(0);
    for (unsigned k = 0; k < 4; ++k) element.elementByLogicalIndex(k).setValue(values[k]);
    MDagPath parentPath = agents[i];
    parentPath.pop();
    const bool atRoot = parentPath.length() == 0;
    // The world root has to be written as "world", because readPlacementParents takes an empty
    // text as the end of the list, and the agents after it would lose their parents.
    parents.elementByLogicalIndex(static_cast<unsigned>(i)).setValue(atRoot ? MString("world") : parentPath.partialPathName());
  }
  writePlaceRecords(place, records, static_cast<int>(records.size()));
  setResult(result);
  return MS::kSuccess;
}

// ---- HrdListPlaceAgentsCmd ----

void* HrdListPlaceAgentsCmd::creator() {
  return new (std::nothrow) HrdListPlaceAgentsCmd;
}

MSyntax HrdListPlaceAgentsCmd::newSyntax() {
  MSyntax syntax;
  syntax.addFlag("-all", "-allAgent", MSyntax::kLong);
  return syntax;
}

MStatus HrdListPlaceAgentsCmd::doIt(const MArgList& args) {
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  int mode = 0;
  // If the arguments do not parse, the mode stays 0 and the default list is returned.
  if (status && db.isFlagSet("-all")) db.getFlagArgument("-all", 0, mode);
  listMode = static_cast<short>(mode);

  MStringArray names;
  MIntArray positions;
  const std::vector<MObject> groups = nodesOfType(kHrdAgentGroupTypeId, MFn::kDagNode);
  for (size_t i = 0; i < groups.size(); ++i) {
    // The skeleton test of the agent types, wherever the group sits.
    bool skeleton = false;
    MFnDagNode fn(groups[i]);
    for (unsigned c = 0; c < fn.childCount(); ++c) {
      const MObject child = fn.child(c);
      // The first child whose name contains the marker decides for the group; the break below
      // keeps later children from being looked at.
      if (nameOf(child).find(kOriginalAgentMarker) == std::string::npos) continue;
      MItDag it;
      it.reset(child, MItDag::kDepthFirst, MFn::kJoint);
      // The walk is filtered to joints, so being done at the start means there is no joint at or
      // below this child.
      skeleton = !it.isDone();
      break;
    }
    if (listMode == 1 || (listMode == 0 && skeleton)) names.append(MFnDependencyNode(groups[i]).name());
    // Positions count every agent group, including those without a skeleton: if groups 0 and 2 of
    // three have one, the result is 0, 2.
    if (skeleton) positions.append(static_cast<int>(i));
  }
  if (listMode == 0 || listMode == 1) {
    setResult(names);
  } else {
    setResult(positions);
  }
  return MS::kSuccess;
}

}  // namespace throng
