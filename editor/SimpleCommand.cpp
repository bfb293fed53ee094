/*
 * Runs one of a numbered set of small jobs for scripts: scene and selection queries, data fetches
 * from nodes, camera and mesh tools, and print or timing tests. parseArgs stores the flag values,
 * doIt hands the number to runCase, and runCase calls the job and sets its result, if any. Jobs
 * that need a node's own data lend it a record through a shared mailbox, pull a message plug and
 * read what was left there. The command reports success whatever the job found, so a script has to
 * look at the result or the warnings.
 */
#include "editor/SimpleCommand.h"

#include "agent/AgentRecords.h"
#include "core/HostMath.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeMatrices.h"
#include "core/NodeTypeIds.h"
#include "core/Numeric.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "editor/BrainView.h"
#include "editor/TransitionMap.h"
#include "motion/ActionNode.h"
#include "motion/ChannelInterface.h"

#include <maya/M3dView.h>
#include <maya/MArgDatabase.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFloatMatrix.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnField.h>
#include <maya/MFnFluid.h>
#include <maya/MFnLattice.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MVectorArray.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace throng {

const char* const kSimpleNullAnswer = "_NULL_";
const char* const kSelectAgentWarning = "Please select an agent.";
const char* const kSelectMeshWarning = "Please select a mesh.";
const char* const kConnectSyncWarning =
    "Select two actions: the second one's syncs take the first one's syncTo.";

namespace {

// newSyntax registers these names and parseArgs looks the flags up by the short ones, so both have
// to use the same constants.
constexpr const char* kSimpleExecuteShort = "-exe";
constexpr const char* kSimpleExecuteLong = "-execute";
constexpr const char* kSimpleStringShort = "-str";
constexpr const char* kSimpleStringLong = "-stringParam";

// How many elements of `syncs` case 34 tries before it gives up (as the state tool's links do).
constexpr unsigned int kSyncElementLimit = 102;

MString simpleNodeName(const MObject& node) {
  return node.isNull() ? MString(kSimpleNullAnswer) : MFnDependencyNode(node).name();
}

// Gives the shortest path that still identifies the node, and an empty string for a node that has
// no DAG path.
MString simplePartialPath(const MObject& node) {
  MDagPath path;
  if (!MDagPath::getAPathTo(node, path)) return MString();
  return path.partialPathName();
}

MObject simpleLastSelected() {
  MSelectionList list;
  MGlobal::getActiveSelectionList(list);
  MObject node;
  if (list.length() > 0) list.getDependNode(list.length() - 1, node);
  return node;
}

MObject simpleSelectedAt(unsigned int index) {
  MSelectionList list;
  MGlobal::getActiveSelectionList(list);
  MObject node;
  if (index < list.length()) list.getDependNode(index, node);
  return node;
}

// The nodes of a depth-first walk below `root`, the root first; none for a null or non-DAG root.
std::vector<MObject> simpleWalkBelow(const MObject& root) {
  std::vector<MObject> nodes;
  if (root.isNull() || !root.hasFn(MFn::kDagNode)) return nodes;
  MItDag it;
  // kInvalid sets no type filter, so callers get nodes of all kinds and pick out theirs with hasFn
  // or hasTypeId.
  if (!it.reset(root, MItDag::kDepthFirst, MFn::kInvalid)) return nodes;
  for (; !it.isDone(); it.next()) nodes.push_back(it.currentItem());
  return nodes;
}

// The object itself when it has the type id, else its first DAG child when that one has it.
MObject simpleSelfOrFirstChild(const MObject& object, unsigned int typeId) {
  if (object.isNull()) return MObject();
  // Lets the user select either the shape or the transform above it. Only the first child is
  // tried, so a shape further down the list is not found.
  if (hasTypeId(object, typeId)) return object;
  if (!object.hasFn(MFn::kDagNode)) return MObject();
  MFnDagNode dag(object);
  if (dag.childCount() == 0) return MObject();
  const MObject child = dag.child(0);
  return hasTypeId(child, typeId) ? child : MObject();
}

// The first selected mesh; warns kSelectMeshWarning without one.
MObject simpleSelectedMesh() {
  const MObject mesh = firstSelectedMeshShape();
  if (mesh.isNull()) MGlobal::displayWarning(kSelectMeshWarning);
  return mesh;
}

// ---- Cases ----

void selectGlobalNode() {
  const MObject global = firstNodeOfType(kHrdGlobalTypeId, MFn::kInvalid);
  // Without such a node the current selection is left as it was.
  if (global.isNull()) return;
  MSelectionList list;
  list.add(global);
  MGlobal::setActiveSelectionList(list, MGlobal::kReplaceList);
}

MStringArray listActionNames() {
  MStringArray names;
  // This starts from the last selected object, while the other walks in this command start from
  // the first.
  for (const MObject& node : simpleWalkBelow(simpleLastSelected()))
    if (hasTypeId(node, HrdAction::id.id())) names.append(MFnDependencyNode(node).name());
  return names;
}

// Cases 10, 11, 14, 15. False (after the warning) when the first selected object is no agent.
bool fetchChannelData(int code, unsigned char found, unsigned char extra, MStringArray* names,
                      MDoubleArray* values) {
  // The agent shape itself has to be selected here; its transform is not accepted, unlike in
  // currentActionPath.
  const MObject agent = firstSelectedObject();
  if (agent.isNull() || !hasTypeId(agent, kHrdAgentTypeId)) {
    MGlobal::displayWarning(kSelectAgentWarning);
    return false;
  }
  ChannelData record;
  // The record carries the request in and the answer out. code says whether names or values are
  // wanted, and the two flags tell the requests apart: cases 10 and 14 send 1 and 0, cases 11 and
  // 15 send 0 and 1.
  record.code = code;
  record.found = found;
  record.second = extra;
  {
    // The mailbox refers to the local record, so the pull has to happen inside this block, while
    // the record is on offer. The answer is read after the block has ended.
    MailboxScope<ChannelData> scope(channelDataMailbox, &record);
    pullPlug(agent, "_ChannelDataMsg");
  }
  // The name list replaces what the caller had, while the values are appended, so callers pass an
  // empty array.
  if (code == kChannelVariableNames) {
    *names = record.nameList;
  } else {
    for (unsigned int i = 0; i < record.floatListB.length(); ++i) values->append(record.floatListB[i]);
  }
  return true;
}

void testForceQuerySpeed() {
  MObjectArray fields, fluids;
  for (MItDependencyNodes it(MFn::kField); !it.isDone(); it.next()) fields.append(it.thisNode());
  for (MItDependencyNodes it(MFn::kFluid); !it.isDone(); it.next()) fluids.append(it.thisNode());
  // With nothing to query the test ends without its closing message.
  if (fields.length() == 0 && fluids.length() == 0) return;
  MVectorArray points, velocities, forces;
  points.append(MVector(0.0, 0.0, 0.0));
  velocities.append(MVector(0.0, 0.0, 0.0));
  MDoubleArray masses;
  masses.append(1.0);
  const double step = 1.0 / 24.0;
  // Repeats the same query for one point of mass 1 at rest at the origin, so the elapsed time is
  // spent on the calls themselves. The forces are not looked at.
  for (int round = 0; round < 10000; ++round) {
    for (unsigned int i = 0; i < fields.length(); ++i)
      MFnField(fields[i]).getForceAtPoint(points, velocities, masses, forces, step);
    for (unsigned int i = 0; i < fluids.length(); ++i)
      MFnFluid(fluids[i]).getForceAtPoint(points, velocities, masses, forces, step);
  }
  melPrint("done test speed of wrapper", true);
}

void testSortWithPartners() {
  MFloatArray values;
  MIntArray partners;
  const float given[5] = {53.1f, 53.8f, 53.00001f, 51.0f, 59.0f};
  for (int i = 0; i < 5; ++i) {
    values.append(given[i]);
    // Each partner starts as the index of its value, so the printed pairs show whether the
    // partners moved along: 51.0 has to come out with 3 wherever it lands.
    partners.append(i);
  }
  sortFloatsWithPartners(&values, &partners, 0, 4);
  for (unsigned int i = 0; i < values.length(); ++i) {
    printFloat(values[i], true);
    printInt(partners[i], true);
  }
}

void testObjectArrayLength() {
  MObjectArray objects;
  for (int i = 0; i < 3; ++i) objects.append(MObject());
  printInt(static_cast<int>(objects.length()), true);
}

void printVertexCount() {
  const MObject mesh = simpleSelectedMesh();
  if (mesh.isNull()) return;
  printInt(MFnMesh(mesh).numVertices(), true);
}

// Does nothing when a camera shape of exactly this name exists, so a repeated call neither adds a
// camera nor changes the view.
void createTransMapCamera() {
  const MString name = "HrdTransMapCamShape";
  for (MItDependencyNodes it(MFn::kCamera); !it.isDone(); it.next())
    if (MFnDependencyNode(it.thisNode()).name() == name) return;
  // The name is written out again inside the statement and has to stay equal to the one above, or
  // the search below will not find the new shape.
  MGlobal::executePythonCommand("maya.cmds.createNode('camera', name='HrdTransMapCamShape')", false, false);
  MObject camera;
  // The Python call hands no object back, so the new camera is looked up by name. When it is not
  // found, the view keeps its camera.
  for (MItDependencyNodes it(MFn::kCamera); !it.isDone(); it.next())
    if (MFnDependencyNode(it.thisNode()).name() == name) camera = it.thisNode();
  MDagPath path;
  if (camera.isNull() || !MDagPath::getAPathTo(camera, path)) return;
  printDagPathName(path, true);
  M3dView view = M3dView::active3dView();
  view.setCamera(path);
}

void printViewCount() {
  melPrint("Number of view: ", false);
  printInt(static_cast<int>(M3dView::numberOf3dViews()), true);
}

void printDynamicAttributes() {
  const MObject node = firstSelectedObject();
  if (node.isNull() || !node.hasFn(MFn::kDagNode)) return;
  MFnDependencyNode fn(node);
  for (unsigned int i = 0; i < fn.attributeCount(); ++i) {
    const MObject attribute = fn.attribute(i);
    // Keeps only attributes added to this one node, leaving out those its node type defines.
    if (fn.attributeClass(attribute) != MFnDependencyNode::kLocalDynamicAttr) continue;
    printFloat(MPlug(node, attribute).asFloat(), true);
  }
}

void testReorderRotation() {
  melPrint("-------------", true);
  // 0.5235 radians is about 29.99 degrees, so the first three printed lines read just under 30.
  // reorderRotation then changes the three angles in place, and the second three lines show the
  // outcome.
  double x = 0.5235, y = 0.5235, z = 0.5235;
  for (double v : {x, y, z}) printDouble(v * kRadiansToDegrees, true);
  reorderRotation(0, 3, &x, &y, &z);
  for (double v : {x, y, z}) printDouble(v * kRadiansToDegrees, true);
}

void printDagNodeNames() {
  for (MItDag it(MItDag::kDepthFirst); !it.isDone(); it.next()) printNodeName(it.currentItem(), true);
}

void printPolygonData() {
  // Printed before the mesh is looked up, so the heading appears even when nothing suitable is
  // selected.
  melPrint(" --- result ---", true);
  const MObject node = simpleSelectedMesh();
  if (node.isNull()) return;
  MFnMesh mesh(node);
  const int polygons = mesh.numPolygons();
  // At most the first three polygons are printed; the closing line of x marks belongs to the third
  // and is missing on a smaller mesh.
  for (int p = 0; p < 3 && p < polygons; ++p) {
    MIntArray vertices, normals;
    mesh.getPolygonVertices(p, vertices);
    printIntArray(vertices, true);
    mesh.getFaceNormalIds(p, normals);
    printIntArray(normals, true);
    // Only the corners the polygon has.
    for (int corner = 0; corner < 4 && corner < static_cast<int>(vertices.length()); ++corner) {
      int uv = -1;
      // A corner without a mapped UV makes the call fail and is passed over, so fewer UV lines
      // than vertices can appear.
      if (mesh.getPolygonUVid(p, corner, uv)) printInt(uv, true);
    }
    melPrint(p < 2 ? "----------------------" : "xxxxxxxxxxxxxxxxxxxxxxxxxx", true);
  }
  printInt(mesh.numNormals(), true);
}

void createMeshDriveNode() {
  MStatus status;
  MFnDependencyNode fn;
  fn.create("HrdMeshDrive", &status);
  // Keeps the node out of saved scene files, so it lasts only for the session.
  if (status) fn.setDoNotWrite(true);
}

MString currentActionPath() {
  // Works from the agent or from a parent whose first child is the agent.
  const MObject agent = simpleSelfOrFirstChild(firstSelectedObject(), kHrdAgentTypeId);
  if (agent.isNull()) return kSimpleNullAnswer;
  ChannelData record;
  record.code = kChannelActionName;
  {
    MailboxScope<ChannelData> scope(channelDataMailbox, &record);
    pullPlug(agent, "_ChannelDataMsg");
  }
  // A name of one character counts as no action, just as an empty one does; both give "_NULL_".
  return record.name.length() > 1 ? record.name : MString(kSimpleNullAnswer);
}

void connectSync() {
  const MObject from = simpleSelectedAt(0);
  const MObject to = simpleSelectedAt(1);
  MStatus fromStatus, toStatus;
  const MPlug syncTo = from.isNull() ? MPlug() : MFnDependencyNode(from).findPlug("syncTo", false, &fromStatus);
  const MPlug syncs = to.isNull() ? MPlug() : MFnDependencyNode(to).findPlug("syncs", false, &toStatus);
  // The null tests come first because the statuses say nothing about a node that was not there to
  // ask.
  if (from.isNull() || to.isNull() || !fromStatus || !toStatus || syncTo.isNull() || syncs.isNull()) {
    MGlobal::displayWarning(kConnectSyncWarning);
    return;
  }
  // Finds a free element by trying: a connection to an element that already has a source fails,
  // and the next index is tried, from 0 to 101. Each try gets its own modifier, so a failed one
  // leaves nothing queued for the next.
  for (unsigned int element = 0; element < kSyncElementLimit; ++element) {
    MDGModifier modifier;
    if (modifier.connect(syncTo, syncs.elementByLogicalIndex(element)) && modifier.doIt()) return;
  }
  MGlobal::displayWarning(kConnectSyncWarning);
}

// Cases 32 and 33: the last shape of the kind in the walk below the first selected object.
MObject simpleLastBelowSelection(MFn::Type kind) {
  // Later matches overwrite earlier ones, so with several shapes of the kind the deepest or last
  // listed in walk order is taken.
  MObject last;
  for (const MObject& node : simpleWalkBelow(firstSelectedObject()))
    if (node.hasFn(kind)) last = node;
  return last;
}

void appendWorldPoint(const MFloatPoint& p, const MFloatMatrix& world, MDoubleArray* out) {
  // The point is a row vector, so it stands left of the matrix. Point i ends up at values 3i to 3i
  // + 2 of a list that started empty.
  const MFloatPoint w = p * world;
  out->append(w.x);
  out->append(w.y);
  out->append(w.z);
}

bool meshWorldPoints(MDoubleArray* out) {
  const MObject mesh = simpleLastBelowSelection(MFn::kMesh);
  if (mesh.isNull()) return false;
  MFloatPointArray points;
  // The function set is attached to a node and not to a DAG path, so it can give object space
  // only; the world matrix is applied point by point below.
  MFnMesh(mesh).getPoints(points, MSpace::kObject);
  MFloatMatrix world;
  worldFloatMatrixOf(mesh, &world);
  for (unsigned int i = 0; i < points.length(); ++i) appendWorldPoint(points[i], world, out);
  return true;
}

bool latticeWorldPoints(MDoubleArray* out) {
  const MObject lattice = simpleLastBelowSelection(MFn::kLattice);
  if (lattice.isNull()) return false;
  MFnLattice fn(lattice);
  unsigned int s = 0, t = 0, u = 0;
  fn.getDivisions(s, t, u);
  MFloatMatrix world;
  worldFloatMatrixOf(lattice, &world);
  // s runs slowest and u fastest, so point (i, j, k) is number (i * t + j) * u + k. With divisions
  // 2, 3, 2 the point (1, 2, 0) is number 10 and its x is value 30.
  for (unsigned int i = 0; i < s; ++i)
    for (unsigned int j = 0; j < t; ++j)
      for (unsigned int k = 0; k < u; ++k) {
        const MPoint& p = fn.point(i, j, k);
        appendWorldPoint(MFloatPoint(float(p.x), float(p.y), float(p.z)), world, out);
      }
  return true;
}

bool fetchEmitterData(MDoubleArray* out) {
  const MObject emitter = simpleSelfOrFirstChild(firstSelectedObject(), kHrdRBDEmitterTypeId);
  if (emitter.isNull()) return false;
  // The caller's array itself is put in the mailbox, so the pull fills it directly and nothing is
  // copied afterwards. The scope lasts until the function returns.
  MailboxScope<MDoubleArray> scope(emitterDoubleArray, out);
  pullPlug(emitter, "_FetchDataMsg");
  return true;
}

void pullMeshDrive() {
  // Only the first drive node found is pulled; others in the scene are left alone.
  const MObject drive = firstNodeOfType(kHrdMeshDriveTypeId, MFn::kInvalid);
  if (!drive.isNull()) pullPlug(drive, "_DriveMsg");
}

void testAtofSpeed() {
  // volatile forces each result to be stored, so the compiler cannot drop the ten million
  // conversions being timed.
  volatile double sink = 0.0;
  for (int i = 0; i < 10000000; ++i) sink = std::atof("12.233312");
  (void)sink;
  melPrint("finished ", true);
}

void testUVAtPoint() {
  const MObject node = simpleSelectedMesh();
  if (node.isNull()) return;
  MFnMesh mesh(node);
  printInt(mesh.numPolygons(), true);
  float2 uv = {0.0f, 0.0f};
  // The point is given in the mesh's object space, so moving the transform does not change the
  // printed UV.
  mesh.getUVAtPoint(MPoint(8.875, 0.714, 1.507), uv, MSpace::kObject);
  printFloat(uv[0], true);
  printFloat(uv[1], true);
}

void testObjectType() {
  const MObject node = firstSelectedObject();
  // An empty selection takes the same branch as an object of another type and prints "not ".
  melPrint(!node.isNull() && node.hasFn(static_cast<MFn::Type>(990)) ? "ok" : "not ", true);
}

}  // namespace

MObject firstSelectedMeshShape() {
  const MObject selected = firstSelectedObject();
  if (selected.isNull()) return MObject();
  if (selected.hasFn(MFn::kMesh)) return selected;
  if (!selected.hasFn(MFn::kDagNode)) return MObject();
  // Only direct children are searched, in their order under the transform; a mesh deeper in the
  // hierarchy is not found.
  MFnDagNode dag(selected);
  for (unsigned int i = 0; i < dag.childCount(); ++i)
    if (dag.child(i).hasFn(MFn::kMesh)) return dag.child(i);
  return MObject();
}

int16_t simpleCommandValue(long long flagValue) {
  // Keeps the low 16 bits and reads them as signed: 65540 becomes 4 and runs case 4, and -1 stays
  // -1, which matches no case. Going through unsigned types keeps the masking well defined for
  // negative values.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long long>(flagValue) & 0xFFFFu));
}

// A failed allocation gives the host a null pointer instead of throwing through it.
void* HrdSimpleCommand::creator() { return new (std::nothrow) HrdSimpleCommand; }

MSyntax HrdSimpleCommand::newSyntax() {
  MSyntax syntax;
  syntax.addFlag(kSimpleExecuteShort, kSimpleExecuteLong, MSyntax::kLong);
  syntax.addFlag(kSimpleStringShort, kSimpleStringLong, MSyntax::kString);
  return syntax;
}

void HrdSimpleCommand::parseArgs(const MArgList& args) {
  MStatus status;
  MArgDatabase database(syntax(), args, &status);
  // When the arguments do not parse, both members keep the values they had, and doIt still runs
  // the case that execute_ holds.
  if (!status) return;
  if (database.isFlagSet(kSimpleExecuteShort)) {
    int value = 1;
    // The starting 1 never gets through by itself: execute_ changes only when the argument was
    // read.
    if (database.getFlagArgument(kSimpleExecuteShort, 0, value)) execute_ = simpleCommandValue(value);
  }
  if (database.isFlagSet(kSimpleStringShort)) database.getFlagArgument(kSimpleStringShort, 0, stringParam_);
}

MStatus HrdSimpleCommand::doIt(const MArgList& args) {
  parseArgs(args);
  runCase(execute_);
  return MS::kSuccess;
}

// The case numbers are what scripts pass, so renumbering one changes what existing calls do.
// Number 37 has no case and falls to the default. The two arrays start empty on each call and are
// shared by the cases that return lists.
void HrdSimpleCommand::runCase(int value) {
  MStringArray names;
  MDoubleArray values;
  switch (value) {
    case 1: selectGlobalNode(); break;
    case 2: setResult(simpleNodeName(firstNodeOfType(kHrdGlobalTypeId, MFn::kInvalid))); break;
    case 3: setResult(simpleNodeName(firstNodeOfType(kHrdBrainTypeId, MFn::kInvalid))); break;
    case 4: setResult(bakeSelectedMesh()); break;
    case 5: setResult(simpleNodeName(firstNodeOfType(kHrdAgentInfoTypeId, MFn::kInvalid))); break;
    case 6: ensureTransitionMapCamera(); break;
    case 7: ensureBrainViewCamera(); break;
    case 8: setResult(readAgentCacheFrame()); break;
    case 9: setResult(listActionNames()); break;
    case 10:
      // When the fetch fails no result is set, so the script can tell that from a fetch that gave
      // an empty list.
      if (fetchChannelData(kChannelVariableNames, 1, 0, &names, &values)) setResult(names);
      break;
    case 11:
      if (fetchChannelData(kChannelVariableNames, 0, 1, &names, &values)) setResult(names);
      break;
    case 12: testForceQuerySpeed(); break;
    case 13: testSortWithPartners(); break;
    case 14:
      if (fetchChannelData(kChannelVariableValues, 1, 0, &names, &values)) setResult(values);
      break;
    case 15:
      if (fetchChannelData(kChannelVariableValues, 0, 1, &names, &values)) setResult(values);
      break;
    case 16: testObjectArrayLength(); break;
    case 17: printVertexCount(); break;
    case 18: createTransMapCamera(); break;
    case 19: fixThumbOrientation(); break;
    case 20: printViewCount(); break;
    case 21: printDynamicAttributes(); break;
    case 22: testReorderRotation(); break;
    case 23: printDagNodeNames(); break;
    case 24: printPolygonData(); break;
    case 25: createMeshDriveNode(); break;
    case 26: registerUpdater(); break;
    case 27: setResult(currentActionPath()); break;
    case 28: {
      const MObject root = firstSelectedObject();
      // No selection leaves the command without a result, while a selected node outside the DAG
      // gives an empty list.
      if (root.isNull()) break;
      for (const MObject& node : simpleWalkBelow(root)) names.append(simplePartialPath(node));
      setResult(names);
      break;
    }
    case 29: mergeAgentCacheParts(); break;
    case 30: {
      const MObject root = firstSelectedObject();
      if (root.isNull()) break;
      MString joint;
      // The walk is depth-first from the root, so the first joint met is the selected object
      // itself if it is one. Without a joint the result is an empty string.
      for (const MObject& node : simpleWalkBelow(root)) {
        if (node.hasFn(MFn::kJoint)) {
          joint = simplePartialPath(node);
          break;
        }
      }
      setResult(joint);
      break;
    }
    case 31: {
      const MObject root = firstSelectedObject();
      if (root.isNull()) break;
      for (const MObject& node : simpleWalkBelow(root))
        if (node.hasFn(MFn::kJoint)) names.append(simplePartialPath(node));
      // Unlike case 28, an empty list is not returned: a hierarchy without joints sets no result.
      if (names.length() > 0) setResult(names);
      break;
    }
    case 32:
      if (meshWorldPoints(&values)) setResult(values);
      break;
    case 33:
      if (latticeWorldPoints(&values)) setResult(values);
      break;
    case 34: connectSync(); break;
    case 35:
      if (fetchEmitterData(&values)) setResult(values);
      break;
    case 36: pullMeshDrive(); break;
    case 38: testAtofSpeed(); break;
    case 39: testUVAtPoint(); break;
    case 40: testObjectType(); break;
    // An unknown number does nothing, and doIt still reports success.
    default: break;
  }
}

}  // namespace throng
