#include "perception/SensorScans.h"

#include "agent/SimulationContext.h"
#include "core/NodeMatrices.h"
#include "core/NodeTypeIds.h"
#include "core/SceneGraph.h"
#include "core/Text.h"
#include "perception/DecisionScene.h"

#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MItDependencyNodes.h>

#include <cmath>
#include <string>

namespace throng {

namespace {

// The scene's HrdDecision nodes, in iterator order.
MObjectArray sceneDecisionNodes() {
  MObjectArray decisions;
  for (MItDependencyNodes it(MFn::kDagNode); !it.isDone(); it.next()) {
    const MObject node = it.thisNode();
    if (hasTypeId(node, kHrdDecisionTypeId)) decisions.append(node);
  }
  return decisions;
}

// Calls visit(node) for every decision node of the list, in order, until it answers false.
template <class Visit>
void forEachDecisionNode(const MObjectArray& decisions, Visit visit) {
  for (unsigned int i = 0; i < decisions.length(); ++i) {
    if (hasTypeId(decisions[i], kHrdDecisionTypeId) && !visit(decisions[i])) return;
  }
}

std::vector<std::string> scannedInputs(const MObject& decision) {
  return readLeadingActiveTexts(decision, "active", "input", kScannedDecisionElements);
}

void appendOnce(MStringArray* names, const std::string& name) {
  const MString text(name.c_str());
  for (unsigned int i = 0; i < names->length(); ++i) {
    if ((*names)[i] == text) return;
  }
  names->append(text);
}

// The second piece of `text` cut at `separator`, when there is one.
bool secondPiece(const std::string& text, const char* separator, std::string* piece) {
  const std::vector<std::string> pieces = text::splitString(separator, text);
  if (pieces.size() < 2) return false;
  *piece = pieces[1];
  return true;
}

// Something is connected upstream of the decision node.
bool hasUpstreamNode(const MObject& decision) {
  MStatus status;
  MObject root = decision;
  MItDependencyGraph walk(root, MFn::kDependencyNode, MItDependencyGraph::kUpstream,
                          MItDependencyGraph::kDepthFirst, MItDependencyGraph::kNodeLevel, &status);
  if (!status) return false;
  for (; !walk.isDone(); walk.next()) {
    if (!(walk.thisNode() == decision)) return true;
  }
  return false;
}

}  // namespace

bool scanSoundInputs() {
  return scanSoundInputs(sceneDecisionNodes());
}

bool scanSoundInputs(const MObjectArray& decisions) {
  bool found = false;
  forEachDecisionNode(decisions, [&found](const MObject& node) {
    if (readDefaultFlag(node)) return true;
    for (const std::string& input : scannedInputs(node)) {
      if (input.find("sound") != std::string::npos) {
        found = true;
        return false;
      }
    }
    return true;
  });
  return found;
}

bool needs3DNeighbourSearch(const SimulationContext& context) {
  if (context.agentPositions.length() == 0) return false;
  const float a = context.agentPositions[0].y;
  const double range = context.agentSoundRanges.length() > 0 ? context.agentSoundRanges[0] : 0.0;
  const float reach = static_cast<float>(range * 1.4);
  for (unsigned int i = 0; i < context.agentPositions.length(); ++i) {
    if (std::fabs(context.agentPositions[i].y - a) > reach) return true;
  }
  return false;
}

bool collectGeoAndAimTargets(MStringArray* geoNames, MStringArray* aimNames) {
  return collectGeoAndAimTargets(sceneDecisionNodes(), geoNames, aimNames);
}

bool collectGeoAndAimTargets(const MObjectArray& decisions, MStringArray* geoNames, MStringArray* aimNames) {
  bool recompile = false;
  forEachDecisionNode(decisions, [&](const MObject& node) {
    if (!recompile) recompile = hasUpstreamNode(node);
    if (readDefaultFlag(node)) return true;
    std::string name;
    for (const std::string& input : scannedInputs(node)) {
      if (input.find("geo.") != std::string::npos && secondPiece(input, ":", &name)) appendOnce(geoNames, name);
    }
    for (const std::string& output :
         readLeadingActiveTexts(node, "outputActive", "output", kScannedDecisionElements)) {
      if (output.find(":aim") != std::string::npos && secondPiece(output, "->", &name)) appendOnce(aimNames, name);
    }
    return true;
  });
  return recompile;
}

void loadGeoSensorMeshes(SimulationContext* context, const MStringArray& geoNames) {
  for (unsigned int n = 0; n < geoNames.length(); ++n) {
    for (MItDependencyNodes it(MFn::kMesh); !it.isDone(); it.next()) {
      const MObject mesh = it.thisNode();
      MDagPath path;
      if (!MDagPath::getAPathTo(mesh, path) || path.partialPathName() != geoNames[n]) continue;
      MMatrix world;
      worldMatrixOf(mesh, &world);
      context->geoSensorMeshes.append(mesh);
      context->geoSensorNames.append(geoNames[n]);
      context->geoSensorMatrices.append(world);
      context->geoSensorInverseMatrices.append(world.inverse());
    }
  }
  const unsigned int count = context->geoSensorMeshes.length();
  context->geoAccelParams.assign(count, MFnMesh::autoUniformGridParams());
  context->geoIntersectors.clear();
  for (unsigned int i = 0; i < count; ++i) {
    auto intersector = std::make_unique<MMeshIntersector>();
    MObject mesh = context->geoSensorMeshes[i];
    intersector->create(mesh, MMatrix::identity);
    context->geoIntersectors.push_back(std::move(intersector));
  }
}

}  // namespace throng
