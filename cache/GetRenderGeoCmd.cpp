/*
 * Builds the pairing between agents and the render meshes of their types, and returns it as a flat
 * string list. doIt picks the mode from the flag, selectRenderGeoAgents turns a position range
 * into nodes, and the pairing functions look up each type in a RenderTypeTable and gather its
 * meshes. Agents receive their data indirectly: a MeshDriveRequest is published in the
 * meshDriveRequest mailbox, then the agent's `_MeshDriveMsg` plug is pulled while that mailbox
 * scope is still open.
 */
#include "cache/GetRenderGeoCmd.h"

#include "agent/AgentRequests.h"
#include "cache/MeshDriveSetup.h"
#include "cache/RenderMeshes.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneLookups.h"

#include <maya/MArgDatabase.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MProgressWindow.h>

#include <new>

namespace throng {

namespace {

constexpr const char* kPairingTitle = "Pairing:";
constexpr int kEveryAgent = 100000;

MDagPath renderGeoPathOf(const MObject& node) {
  MDagPath path;
  MDagPath::getAPathTo(node, path);
  return path;
}

// Appends the meshes that agent `agentId` takes of the geometry node to the listing and, when
// given, to the request's meshes.
void collectAgentMeshes(const MObject& geometryNode, int agentId, MStringArray* listing, MeshDriveRequest* request) {
  // One pass fills both outputs, so the names in the listing and the nodes in the request come in
  // the same order.
  MDagPathArray meshes;
  collectGeometryMeshes(renderGeoPathOf(geometryNode), agentId, &meshes);
  for (unsigned int i = 0; i < meshes.length(); ++i) {
    listing->append(meshes[i].partialPathName());
    if (request != nullptr) request->meshes.append(meshes[i].node());
  }
}

// Each agent of the list collects the shapes of its "MDGGrp_" group, one progress step each.
// False, with the error, when the progress window is held elsewhere.
bool pairTargets(const MObjectArray& agents) {
  // The host has a single progress window, so it must be reserved before any other progress call;
  // endProgress gives it back below.
  if (!MProgressWindow::reserve()) {
    MGlobal::displayError(kMeshDriveProgressInUse);
    return false;
  }
  MProgressWindow::setProgressRange(0, static_cast<int>(agents.length()));
  MProgressWindow::setTitle(kPairingTitle);
  MProgressWindow::setProgressStatus(kPairingTitle);
  MProgressWindow::setInterruptable(true);
  MProgressWindow::setProgress(0);
  MProgressWindow::startProgress();
  // One request serves the whole loop: mode 2 carries no per-agent input, unlike mode 1, which
  // needs a fresh mesh list for each agent.
  MeshDriveRequest request;
  request.mode = 2;
  MailboxScope<MeshDriveRequest> published(meshDriveRequest, &request);
  for (unsigned int i = 0; i < agents.length(); ++i) {
    pullPlug(agents[i], "_MeshDriveMsg");
    MProgressWindow::advanceProgress(1);
  }
  MProgressWindow::endProgress();
  return true;
}

}  // namespace

// Positions count only nodes of the agent type, starting at 0, and advance for agents outside the
// range too. With first 2 and last 4 the third, fourth and fifth agents are returned; a first
// above last returns none.
MObjectArray selectRenderGeoAgents(int first, int last) {
  MObjectArray agents;
  int position = 0;
  for (MItDependencyNodes it(MFn::kPluginLocatorNode); !it.isDone(); it.next()) {
    const MObject node = it.item();
    if (MFnDependencyNode(node).typeId().id() != kHrdAgentTypeId) continue;
    if (position >= first && position <= last) agents.append(node);
    ++position;
  }
  return agents;
}

MStringArray pairAgentsWithGeometry(const MObjectArray& agents, bool handSources, const MString& separator) {
  const RenderTypeTable table = collectRenderTypeTable();
  MStringArray listing;
  for (unsigned int i = 0; i < agents.length(); ++i) {
    const int agentId = plugInt(agents[i], "agentId");
    const int entry = table.find(plugShort(agents[i], "tempTypeId"));
    // Skipping before anything is appended keeps the listing well formed: an unpaired agent leaves
    // neither a name nor a stray separator.
    if (entry < 0) continue;
    listing.append(MFnDependencyNode(agents[i]).name());
    MeshDriveRequest request;
    request.mode = 1;
    // The entry indexes `rigs` and `geometryNodes` alike, so the rig and the meshes belong to the
    // same type.
    request.source = table.rigs[static_cast<unsigned int>(entry)];
    collectAgentMeshes(table.geometryNodes[static_cast<unsigned int>(entry)], agentId, &listing, &request);
    // The separator is added even when no mesh was found, so a paired agent always forms one
    // group, such as name, mesh, mesh, "#" or just name, "#".
    listing.append(separator);
    if (!handSources) continue;
    // The request and its scope live for this iteration only, so the pull has to happen before the
    // loop body ends.
    MailboxScope<MeshDriveRequest> published(meshDriveRequest, &request);
    pullPlug(agents[i], "_MeshDriveMsg");
  }
  return listing;
}

MStringArray pairTypeListWithGeometry(const MIntArray& types, const MString& separator) {
  const RenderTypeTable table = collectRenderTypeTable();
  MStringArray listing;
  for (unsigned int k = 0; k < types.length(); ++k) {
    const int entry = table.find(types[k]);
    if (entry < 0) continue;
    // The agent number comes from the list position, not from the count of paired entries. For
    // types 4, 9, 4 where 9 has no entry, the meshes are selected for agents 1 and 3.
    collectAgentMeshes(table.geometryNodes[static_cast<unsigned int>(entry)], static_cast<int>(k) + 1, &listing, nullptr);
    listing.append(separator);
  }
  return listing;
}

void* HrdGetRenderGeoCmd::creator() {
  return new (std::nothrow) HrdGetRenderGeoCmd;
}

MSyntax HrdGetRenderGeoCmd::newSyntax() {
  MSyntax syntax;
  syntax.addFlag("-rec", "-record", MSyntax::kLong);
  return syntax;
}

MStatus HrdGetRenderGeoCmd::doIt(const MArgList& args) {
  separator_ = "#";
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  if (!status) return status;
  int value = 0;
  if (db.isFlagSet("-rec")) db.getFlagArgument("-rec", 0, value);
  record_ = static_cast<short>(value);

  // This mode works from the cached type list alone and needs no agents in the scene, so it
  // returns before any agent is selected.
  if (record_ == 3) {
    MIntArray types;
    MGlobal::executeCommand("HrdMakeJointCacheCmd -am 2;", types, false, false);
    if (types.length() > 0) setResult(pairTypeListWithGeometry(types, separator_));
    return MS::kSuccess;
  }
  int first = 0;
  int last = kEveryAgent;
  if (record_ != 0) {
    const MObject global = findGlobalNode();
    first = plugShort(global, "startAgent", 0);
    last = plugShort(global, "endAgent", 1000);
  }
  // Mode 0 reaches this with 0 to kEveryAgent, other modes with the settings node's range, where 0
  // and 1000 are the fallbacks passed to plugShort.
  const MObjectArray agents = selectRenderGeoAgents(first, last);
  if (agents.length() == 0) return MS::kSuccess;
  if (record_ == 2) {
    if (!pairTargets(agents)) setResult(false);
    return MS::kSuccess;
  }
  setResult(pairAgentsWithGeometry(agents, record_ != 0, separator_));
  return MS::kSuccess;
}

}  // namespace throng
