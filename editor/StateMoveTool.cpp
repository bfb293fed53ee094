/*
 * Turns mouse events in the transition map's view into node moves, links and selection. A press
 * projects the pixel into the map, tests the state and shell nodes of the active agent group
 * against that point, and records the hit node and its followers with their start positions. Drag
 * events then place those nodes from the recorded starts, so a press has to come before a drag.
 * Ctrl and Shift clicks work in pairs, and the first click of a pair is remembered as a mark on
 * the node itself, not in the tool.
 */
#include "editor/StateMoveTool.h"

#include "core/PlugValues.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "editor/EditorView.h"
#include "editor/MapLayout.h"
#include "editor/StateMoveRules.h"
#include "editor/TransitionMap.h"

#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MObjectHandle.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <cmath>
#include <new>
#include <vector>

namespace throng {
namespace {

const char* const kStateToolHelp = "Click with left button and drag. Press \"q\" for exit";
const char* const kStateToolWrongView =
    "Please switch to \"Cam_Transition_Map\" viewport. Or press \"q\" to quit tool.";
// Elements 0 to this of `entryAction` and `blends` are tried in turn.
constexpr unsigned kStateToolLastElement = 101;

bool toolNodeAlive(const MObject& node) {
  return MObjectHandle(node).isAlive();
}

MPlug toolPlug(const MObject& node, const char* name) {
  return MFnDependencyNode(node).findPlug(name, false);
}

// A node without the attribute is passed over quietly, so both marks can be cleared on a node
// whatever it carries.
void setToolMark(const MObject& node, const char* mark, bool on) {
  MStatus status;
  MPlug plug = MFnDependencyNode(node).findPlug(mark, false, &status);
  if (status && !plug.isNull()) plug.setValue(on);
}

// The world x and y under a pixel of the view, to a millionth of a unit: the view's unprojection
// leaves rounding noise far below a pixel, which would otherwise decide a press on a node's edge.
bool toolViewPoint(const M3dView& view, short x, short y, double* wx, double* wy) {
  MPoint at;
  MVector towards;
  // On failure the outputs stay unwritten, so the caller's earlier values remain in place.
  if (!view.viewToWorld(x, y, at, towards)) return false;
  *wx = std::round(at.x * 1e6) / 1e6;
  *wy = std::round(at.y * 1e6) / 1e6;
  return true;
}

// The first DAG node of the active agent group whose `mark` is on.
MObject findMarkedNode(const char* mark) {
  for (MItDag it; !it.isDone(); it.next()) {
    const MObject node = it.currentItem();
    if (plugBool(node, mark) && isInActiveAgentGroup(node)) return node;
  }
  return MObject();
}

// The plugs of a plug-level walk from `root` (depth first, DAG nodes), the root's own step left
// out, with the plug each was reached from.
struct WalkedPlug {
  MPlug plug;
  MPlug from;
};
// The root is taken by value because the iterator's constructor wants a non-const reference. A
// walk that cannot start gives an empty list, which callers treat as having no links.
std::vector<WalkedPlug> walkedPlugs(MPlug root, bool downstream) {
  std::vector<WalkedPlug> out;
  MStatus status;
  MItDependencyGraph it(root, MFn::kDagNode,
                        downstream ? MItDependencyGraph::kDownstream : MItDependencyGraph::kUpstream,
                        MItDependencyGraph::kDepthFirst, MItDependencyGraph::kPlugLevel, &status);
  if (!status) return out;
  for (bool first = true; !it.isDone(); it.next(), first = false) {
    if (first) continue;
    const MPlug plug = it.thisPlug();
    if (!plug.isNull()) out.push_back({plug, it.previousPlug()});
  }
  return out;
}

void disconnectToolLink(const MPlug& source, const MPlug& destination) {
  MDGModifier modifier;
  modifier.disconnect(source, destination);
  modifier.doIt();
}

// Connects `source` to element 0 of `arrayName` on `node`, else to the next element that takes
// it, up to element 101; a success past element 0 says "connected.".
void connectToFreeElement(const MPlug& source, const MObject& node, const char* arrayName) {
  const MPlug array = toolPlug(node, arrayName);
  // Each try uses a fresh modifier, so a refused connection is not carried into the next one. With
  // elements 0 and 1 taken, the link lands on element 2 and the message appears; if none up to the
  // last accepts it, nothing is connected or printed.
  for (unsigned i = 0; i <= kStateToolLastElement; ++i) {
    MDGModifier modifier;
    modifier.connect(source, array.elementByLogicalIndex(i));
    if (!modifier.doIt()) continue;
    if (i > 0) MGlobal::displayInfo("connected.");
    return;
  }
}

}  // namespace

// ---- connecting and breaking ----

void connectStateNodes(const MObject& first, const MObject& second) {
  if (!toolNodeAlive(first) || !toolNodeAlive(second)) return;
  if (isMapStateNode(first) && isMapShellNode(second)) {
    melPrint("connect state -> action.", true);
    MPlug input = toolPlug(second, "input");
    const std::vector<WalkedPlug> feeding = walkedPlugs(input, false);
    // An input plug holds one source and the modifier does not force a connection, so the old
    // source has to go before the new one can connect. Only the first walked plug matters, as
    // later ones lie further upstream.
    if (!feeding.empty()) disconnectToolLink(feeding.front().plug, input);
    MDGModifier modifier;
    modifier.connect(toolPlug(first, "exitAction"), input);
    melPrint(modifier.doIt() ? "connect." : "failed.", true);
    return;
  }
  if (isMapShellNode(first) && isMapStateNode(second)) {
    melPrint("connect state -> action.", true);
    MPlug output = toolPlug(first, "output");
    // The plugs are collected before the first disconnect, so the graph does not change under a
    // running walk. They are not filtered by node kind here, unlike in the shell to shell case
    // below.
    for (const WalkedPlug& w : walkedPlugs(output, true)) disconnectToolLink(output, w.plug);
    connectToFreeElement(output, second, "entryAction");
    return;
  }
  if (isMapShellNode(first) && isMapShellNode(second)) {
    if (editorNodeName(first) == editorNodeName(second)) {
      MGlobal::displayError("Cannot connect to self");
      return;
    }
    melPrint("connect action -> action.", true);
    MPlug output = toolPlug(first, "output");
    for (const WalkedPlug& w : walkedPlugs(output, true)) {
      // Only links into states are cut, so the shell keeps the blends it already has with other
      // shells.
      if (isMapStateNode(w.plug.node())) disconnectToolLink(output, w.plug);
    }
    connectToFreeElement(output, second, "blends");
  }
}

void breakStateLink(const MObject& first, const MObject& second) {
  melPrint("break it.", true);
  if (!toolNodeAlive(first) || !toolNodeAlive(second)) return;
  const std::string target = editorNodeName(second);
  MObject root = first;
  MStatus status;
  MItDependencyGraph it(root, MFn::kDagNode, MItDependencyGraph::kDownstream, MItDependencyGraph::kDepthFirst,
                        MItDependencyGraph::kPlugLevel, &status);
  if (!status) return;
  std::vector<WalkedPlug> links;
  for (; !it.isDone(); it.next()) {
    const MPlug plug = it.thisPlug();
    const MPlug from = it.previousPlug();
    // The walk runs on past the direct neighbours, so only steps whose source plug sits on the
    // first node count as its links.
    if (plug.isNull() || from.isNull() || from.node() != first) continue;
    if (editorNodeName(plug.node()) == target) links.push_back({plug, from});
  }
  // Disconnecting waits until the iterator is done, since it would otherwise alter the connections
  // being walked.
  for (const WalkedPlug& link : links) disconnectToolLink(link.from, link.plug);
}

// ---- the tool ----

HrdStateContext::HrdStateContext() {
  setTitleString("State Move Tool");
}

HrdStateContext::~HrdStateContext() = default;

void HrdStateContext::toolOnSetup(MEvent&) {
  setHelpString(kStateToolHelp);
}

MStatus HrdStateContext::doEnterRegion(MEvent&) {
  return setHelpString(kStateToolHelp);
}

MStatus HrdStateContext::doRelease(MEvent&) {
  return MS::kSuccess;
}

MStatus HrdStateContext::doPress(MEvent& event) {
  picked_ = MObject();
  picking_ = false;
  linked_.clear();
  weights_.clear();
  starts_.clear();
  event.getPosition(pressX_, pressY_);
  view_ = M3dView::active3dView();
  // Zeroed first because a failed projection writes nothing, and the point of the previous press
  // would otherwise be used again.
  pressPointX_ = pressPointY_ = 0.0;
  toolViewPoint(view_, pressX_, pressY_, &pressPointX_, &pressPointY_);
  pickStateNode(event);
  if (picking_) collectLinkedNodes();
  return MS::kSuccess;
}

void HrdStateContext::collectLinkedNodes() {
  // The three arrays must grow together: entry i of the nodes and weights owns entries 2i and 2i +
  // 1 of the starts, so node 3 has its x at 6 and its y at 7.
  auto link = [this](const MObject& node, float weight) {
    double x = 0.0, y = 0.0;
    mapNodePosition(node, &x, &y);
    linked_.append(node);
    weights_.append(weight);
    starts_.append(float(x));
    starts_.append(float(y));
  };
  auto linkUpstreamShells = [&link](const MObject& from) {
    for (const MObject& node : walkedNodes(from, false))
      if (isMapShellNode(node)) link(node, 1.0f);
  };
  // A picked shell takes only its upstream shells along, at full weight; states linked to it stay
  // where they are.
  if (isMapShellNode(picked_)) {
    linkUpstreamShells(picked_);
    return;
  }
  std::vector<MObject> both;
  const auto linked = linkStateNeighbours(walkedNodes(picked_, false), walkedNodes(picked_, true), &both);
  for (const LinkedNode<MObject>& l : linked) link(l.node, l.weight);
  // This can list a node a second time with another weight. Both entries hold the same start, and
  // the drag writes them in order, so the later, full weight decides.
  for (const MObject& node : both) linkUpstreamShells(node);
}

void HrdStateContext::pickStateNode(MEvent& event) {
  const bool control = event.isModifierControl();
  const bool shift = event.isModifierShift();
  // The walk does not stop at a hit: where nodes overlap, the last one hit is the one a drag
  // moves.
  for (MItDag it; !it.isDone(); it.next()) {
    const MObject node = it.currentItem();
    if (!isMapStateNode(node) && !isMapShellNode(node)) continue;
    if (!isInActiveAgentGroup(node)) continue;
    double sx = 0.0, sy = 0.0;
    mapNodePosition(node, &sx, &sy);
    if (!mapNodeHit(sx, sy, pressPointX_, pressPointY_)) continue;
    picked_ = node;
    picking_ = true;
    startX_ = sx;
    startY_ = sy;
    // A modified click leaves the selection alone, but the node is already picked, so a drag with
    // the key held still moves it.
    if (control || shift) {
      const char* mark = control ? "ready" : "break";
      const MObject marked = findMarkedNode(mark);
      if (marked.isNull()) {
        setToolMark(node, mark, true);
        continue;
      }
      // Both marks are cleared whichever key was used, so the next modified click starts a new
      // pair even if this connection fails.
      setToolMark(marked, "break", false);
      setToolMark(marked, "ready", false);
      if (control)
        connectStateNodes(marked, node);
      else
        breakStateLink(marked, node);
      continue;
    }
    MDagPath path;
    MDagPath::getAPathTo(node, path);
    MGlobal::selectByName(path.fullPathName(), MGlobal::kReplaceList);
  }
  MDagPath camera;
  view_.getCamera(camera);
  if (std::string(camera.fullPathName().asChar()).find(kTransitionMapCameraName) == std::string::npos)
    MGlobal::displayWarning(kStateToolWrongView);
}

MStatus HrdStateContext::doDrag(MEvent& event) {
  if (!picking_) return MS::kSuccess;
  event.getPosition(dragX_, dragY_);
  // The view stored at the press is used, so both points are measured through the same view.
  if (!toolViewPoint(view_, dragX_, dragY_, &dragPointX_, &dragPointY_)) return MS::kSuccess;
  // The motion is counted from the press, not from the last event, so repeated events do not add
  // up rounding errors.
  const double dx = dragPointX_ - pressPointX_;
  const double dy = dragPointY_ - pressPointY_;
  // A node deleted since the press (by a script or an undo) is left out.
  if (toolNodeAlive(picked_)) setMapNodePosition(picked_, startX_ + dx, startY_ + dy);
  for (unsigned i = 0; i < linked_.length(); ++i) {
    if (!toolNodeAlive(linked_[i])) continue;
    // With a press at x 2 and the mouse now at 5, dx is 3: a follower of weight 0.5 that started
    // at 10 goes to 11.5, one of weight 1 to 13.
    setMapNodePosition(linked_[i], draggedCoordinate(starts_[2 * i], weights_[i], dx),
                       draggedCoordinate(starts_[2 * i + 1], weights_[i], dy));
  }
  return MS::kSuccess;
}

MPxContext* HrdStateContextCmd::makeObj() {
  return new (std::nothrow) HrdStateContext;
}

void* HrdStateContextCmd::creator() {
  return new (std::nothrow) HrdStateContextCmd;
}

}  // namespace throng
