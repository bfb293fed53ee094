/*
 * Collects what one render tile shows and feeds it, sample by sample, to a list of geometry
 * entries. Scene shapes and the tile's agents are gathered first; each agent is then matched by
 * type to an agent group, which supplies its root joint and meshes. The lists work by position:
 * agents pair with records, and the entries hold the scene paths first, then each record's
 * geometry in order. Sampling therefore comes after the records are built and needs the same lists
 * in the same order. Sample 1 may run with the host's time moved on, which is undone when sampling
 * returns.
 */
#include "render/TileObjects.h"

#include "agent/AgentRecords.h"
#include "cache/RenderMeshes.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/Random.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "render/DispatchRenderCmd.h"
#include "render/MatrixFetch.h"
#include "render/PoseStrings.h"

#include <maya/MAnimControl.h>
#include <maya/MDoubleArray.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

#include <algorithm>
#include <memory>

namespace throng {
namespace {

std::string tileNodeName(const MObject& node) { return MFnDependencyNode(node).name().asChar(); }

// The last child of `group` whose name contains `part` and not `unless`; null when none.
MObject tileLastChildNamed(const MObject& group, const char* part, const char* unless = nullptr) {
  // A null or non-DAG group yields the null object, so callers test the result instead of the
  // group. The loop below has no early exit, which is why a later match replaces an earlier one.
  MObject found;
  if (group.isNull() || !group.hasFn(MFn::kDagNode)) return found;
  MFnDagNode fn(group);
  for (unsigned int i = 0; i < fn.childCount(); ++i) {
    const std::string name = tileNodeName(fn.child(i));
    if (name.find(part) != std::string::npos && (!unless || name.find(unless) == std::string::npos))
      found = fn.child(i);
  }
  return found;
}

// For a node instanced under several parents this gives just one of its paths.
MDagPath tilePathTo(const MObject& node) {
  MDagPath path;
  MDagPath::getAPathTo(node, path);
  return path;
}

// The first joint of a depth-first walk below the group's original rig.
MObject tileRootJoint(const MObject& group) {
  const MObject rig = tileLastChildNamed(group, "OriginalAgent_");
  if (rig.isNull()) return MObject();
  MItDag walk;
  // The walk needs a path to start from, and the rig node itself is part of it; the joint filter
  // skips other node types.
  walk.reset(tilePathTo(rig), MItDag::kDepthFirst, MFn::kJoint);
  for (; !walk.isDone(); walk.next())
    if (walk.currentItem().hasFn(MFn::kJoint)) return walk.currentItem();
  return MObject();
}

// Intermediate objects are the hidden inputs of a deformation history, so only the final shape of
// a mesh counts.
bool tileUsableMesh(const MObject& node) { return node.hasFn(MFn::kMesh) && !MFnDagNode(node).isIntermediateObject(); }

// Every usable mesh at or below `root`, depth first.
std::vector<MDagPath> tileMeshesBelow(const MDagPath& root) {
  std::vector<MDagPath> meshes;
  MItDag walk;
  walk.reset(root, MItDag::kDepthFirst, MFn::kMesh);
  for (; !walk.isDone(); walk.next()) {
    MDagPath path;
    if (walk.getPath(path) == MS::kSuccess && tileUsableMesh(path.node())) meshes.push_back(path);
  }
  return meshes;
}

// Whether the visibility ranges of the agent at `position` hide the geometry `path` at `frame`.
bool tileGeometryHidden(const MObjectArray& visNodes, const MDagPath& path, int position, int frame) {
  // A negative position marks an agent missing from the scene-wide agent list; it has no slot in
  // the visibility arrays and stays visible.
  if (position < 0) return false;
  const MString name = path.partialPathName();
  const unsigned int at = static_cast<unsigned int>(position);
  for (unsigned int n = 0; n < visNodes.length(); ++n) {
    // The match is on the shortest unique path name, so an entry applies only while its stored
    // name equals that form exactly.
    if (namedPlug(visNodes[n], "geometryName").asString() != name) continue;
    MPlug counts = namedPlug(visNodes[n], "rangeCount");
    MPlug startMaster = namedPlug(visNodes[n], "startFrameMaster");
    MPlug endMaster = namedPlug(visNodes[n], "endFrameMaster");
    if (counts.isNull() || startMaster.isNull() || endMaster.isNull()) continue;
    // An agent without a count element counts no range.
    MIntArray present;
    counts.getExistingArrayAttributeIndices(present);
    if (std::find(&present[0], &present[0] + present.length(), position) == &present[0] + present.length()) continue;
    const int count = counts.elementByLogicalIndex(at).asShort();
    // Child 0 of the agent's element is itself an array with one frame per range; entry k of the
    // starts pairs with entry k of the ends.
    MPlug starts = startMaster.elementByLogicalIndex(at).child(0);
    MPlug ends = endMaster.elementByLogicalIndex(at).child(0);
    for (int k = 0; k < count; ++k) {
      const int first = starts.elementByLogicalIndex(static_cast<unsigned int>(k)).asShort();
      const int last = ends.elementByLogicalIndex(static_cast<unsigned int>(k)).asShort();
      // Both ends are inclusive: a range of 10 to 20 hides the geometry at frames 10 and 20 but
      // not at 21. One matching range is enough.
      if (first <= frame && frame <= last) return true;
    }
  }
  return false;
}

// Moves the host's time one film frame on and puts it back when it goes out of scope; meanwhile a
// live crowd is not stepped (a cached one is shown at that time).
class TileTimeShift {
 public:
  explicit TileTimeShift(bool shift) : shifted_(shift) {
    if (!shifted_) return;
    // The hold has to exist before the time changes, because the change itself is what could step
    // a live crowd.
    hold_ = std::make_unique<LiveStepHold>();
    before_ = MAnimControl::currentTime();
    // The step is a fixed 1/24 second, whatever the scene's time unit: frame 10 becomes 11 at 24
    // frames per second, and frame 20 becomes 22 at 48.
    MAnimControl::setCurrentTime(MTime(before_.as(MTime::kSeconds) + 1.0 / 24.0, MTime::kSeconds));
  }
  ~TileTimeShift() {
    // Members are destroyed after this body runs, so the hold still covers the move back to the
    // original time.
    if (shifted_) MAnimControl::setCurrentTime(before_);
  }
  TileTimeShift(const TileTimeShift&) = delete;
  TileTimeShift& operator=(const TileTimeShift&) = delete;

 private:
  bool shifted_;
  MTime before_;
  std::unique_ptr<LiveStepHold> hold_;
};

}  // namespace

// Lights go into `scenePaths` along with meshes and NURBS surfaces, and those with depth-map
// shadows are listed a second time in `shadowLights`. The order of `scenePaths` matters later,
// since sampling uses it to choose each path's entry.
void collectSceneRenderables(std::vector<MDagPath>* scenePaths, std::vector<MDagPath>* shadowLights) {
  for (MItDag walk(MItDag::kDepthFirst); !walk.isDone(); walk.next()) {
    const MObject node = walk.currentItem();
    // The search starts at the second character, so a name that merely begins with this text is
    // not skipped.
    if (tileNodeName(node).find("_dummyShape_", 1) != std::string::npos) continue;
    const bool light = node.hasFn(MFn::kLight);
    if (!light && !node.hasFn(MFn::kMesh) && !node.hasFn(MFn::kNurbsSurface)) continue;
    if (!isMeshVisible(node)) continue;
    MDagPath path;
    if (walk.getPath(path) != MS::kSuccess) continue;
    scenePaths->push_back(path);
    if (light && hasAttribute(node, "useDepthMapShadows") && plugBool(node, "useDepthMapShadows"))
      shadowLights->push_back(path);
  }
}

std::vector<MObject> collectTileAgents(const RenderSettings& settings, int tileX, int tileY) {
  std::vector<MObject> agents;
  for (MItDag walk(MItDag::kDepthFirst); !walk.isDone(); walk.next()) {
    const MObject node = walk.currentItem();
    if (!hasTypeId(node, kHrdAgentTypeId) || !isMeshVisible(node)) continue;
    // With this switch on, every visible agent belongs to every tile. Otherwise `renderScheme`
    // holds inclusive tile bounds as first x, last x, first y, last y: 0, 1, 2, 3 keeps the agent
    // in tile (1, 2) but not in tile (2, 2).
    if (!settings.rmAttr[5]) {
      MPlug scheme = namedPlug(node, "renderScheme");
      if (scheme.isNull()) continue;
      short range[4];
      for (unsigned int i = 0; i < 4; ++i) range[i] = scheme.elementByLogicalIndex(i).asShort();
      if (!(range[0] <= tileX && tileX <= range[1] && range[2] <= tileY && tileY <= range[3])) continue;
    }
    agents.push_back(node);
  }
  return agents;
}

// Lays the weights end to end and returns the index of the stretch holding `t`. With weights 10,
// 20, 30 the stretches end at 10, 30 and 60, so 25 gives 1. A `t` on a shared border goes to the
// earlier one, so 30 also gives 1. An empty list, or a `t` outside the total, gives 0.
int weightedGeometryVariant(const std::vector<std::int16_t>& weights, float t) {
  float previous = 0.0f;
  float sum = 0.0f;
  for (std::size_t k = 0; k < weights.size(); ++k) {
    sum = previous + static_cast<float>(weights[k]);
    if (previous <= t && t <= sum) return static_cast<int>(k);
    previous = sum;
  }
  return 0;
}

void pickGeometryVariant(const MDagPath& part, MDagPathArray* meshes, int agentId, int partIndex) {
  const unsigned int count = part.childCount();
  // A part has variants only when it has several children and the first is not a mesh; the first
  // child's "geoWeight" then decides whether the choice is weighted. All other parts go to the
  // general mesh collector.
  const bool variants = count > 1 && !part.child(0).hasFn(MFn::kMesh);
  if (!variants || !hasAttribute(part.child(0), "geoWeight")) {
    collectRenderMeshes(part, meshes, agentId, partIndex);
    return;
  }
  float low = 0.0f;
  float high = static_cast<float>(count);
  // The part index shifts the second input of the draw, so the parts of one agent do not all share
  // one number. The seed depends only on the agent's id, not on the frame, so the choice does not
  // vary over time. Ids that agree in their low 16 bits, such as 1 and 65537, draw alike.
  const float x = static_cast<float>(partIndex * 1.23 + 19.216869354248047);
  const float r = seededRandomInRange(static_cast<std::uint32_t>(agentId) & 0xFFFFu, x, &low, &high);
  std::vector<std::int16_t> weights;
  std::int16_t sum = 0;
  for (unsigned int k = 0; k < count; ++k) {
    const MObject child = part.child(k);
    // A child without the attribute still takes a place with weight 0, which keeps weight k lined
    // up with child k.
    weights.push_back(hasAttribute(child, "geoWeight") ? plugShort(child, "geoWeight") : std::int16_t(0));
    sum = static_cast<std::int16_t>(sum + weights.back());
  }
  // Rescales the draw from 0..count to 0..sum: with three children, weights totalling 60 and r =
  // 1.5, t is 60 * 0.5 = 30.
  const float t = static_cast<float>(sum) * (r / static_cast<float>(count));
  MDagPath below(part);
  if (below.push(part.child(static_cast<unsigned int>(weightedGeometryVariant(weights, t)))) != MS::kSuccess) return;
  for (const MDagPath& mesh : tileMeshesBelow(below)) meshes->append(mesh);
}

void selectAgentGeometry(const MObject& agentGroup, int agentId, AgentRenderRecord* record,
                         std::vector<MDagPath>* allGeometryPaths) {
  const MObject geometry = tileLastChildNamed(agentGroup, "Geometry_");
  // A child whose name holds both texts does not count as the rig. The rig is only required to
  // exist here; the meshes come from the geometry group.
  const MObject rig = tileLastChildNamed(agentGroup, "OriginalAgent_", "Geometry_");
  if (geometry.isNull() || rig.isNull()) return;
  const MDagPath geometryPath = tilePathTo(geometry);
  MDagPathArray chosen;
  for (unsigned int i = 0; i < geometryPath.childCount(); ++i) {
    MDagPath part(geometryPath);
    if (part.push(geometryPath.child(i)) == MS::kSuccess)
      pickGeometryVariant(part, &chosen, agentId, static_cast<int>(i));
  }
  // Indices refer to all usable meshes of the geometry group, unchosen variants included, so a
  // mesh keeps its index whichever variant an agent draws. A chosen mesh not found in that list
  // gets -1.
  const std::vector<MDagPath> all = tileMeshesBelow(geometryPath);
  for (unsigned int i = 0; i < chosen.length(); ++i) {
    record->geometryPaths.push_back(chosen[i]);
    allGeometryPaths->push_back(chosen[i]);
    const auto at = std::find(all.begin(), all.end(), chosen[i]);
    record->geometryIndices.push_back(at == all.end() ? -1 : static_cast<int>(at - all.begin()));
  }
}

// Returns the number of geometry paths added, which is also the number of entries the agents need
// after the scene paths. An agent whose group has no geometry or rig still gets a record, with no
// paths.
int buildAgentRenderRecords(std::vector<MObject>* agents, std::vector<AgentRenderRecord>* records,
                            std::vector<MDagPath>* allGeometryPaths) {
  const MObjectArray groups = collectOriginalAgents();
  std::vector<std::int16_t> groupTypes;
  std::vector<MObject> groupRoots;
  // Types and root joints are looked up once per group and share its index; if two groups have the
  // same type, the first is used.
  for (unsigned int g = 0; g < groups.length(); ++g) {
    groupTypes.push_back(plugShort(groups[g], "tid"));
    groupRoots.push_back(tileRootJoint(groups[g]));
  }
  const std::vector<MObject> everyAgent = collectAgents();
  std::vector<MObject> kept;
  int total = 0;
  for (const MObject& agent : *agents) {
    AgentRenderRecord record;
    record.agent = agent;
    record.agentId = plugInt(agent, "agid");
    record.typeId = plugShort(agent, "tid");
    const auto group = std::find(groupTypes.begin(), groupTypes.end(), record.typeId);
    if (group == groupTypes.end()) {
      MGlobal::displayWarning(MString("Agent ") + tileNodeName(agent).c_str() + " has a type (" +
                              MString() + static_cast<int>(record.typeId) +
                              ") that no agent group holds: it is not rendered.");
      continue;
    }
    const std::size_t g = static_cast<std::size_t>(group - groupTypes.begin());
    record.rootJoint = groupRoots[g];
    const auto position = std::find(everyAgent.begin(), everyAgent.end(), agent);
    // The position is taken among all agents of the scene, not those of the tile, because the
    // visibility arrays are indexed by it.
    record.scenePosition = position == everyAgent.end() ? -1 : static_cast<int>(position - everyAgent.begin());
    selectAgentGeometry(groups[static_cast<unsigned int>(g)], record.agentId, &record, allGeometryPaths);
    total += static_cast<int>(record.geometryPaths.size());
    records->push_back(std::move(record));
    // Agents without a group are dropped from the caller's list as well, so that agent i and
    // record i stay the same agent.
    kept.push_back(agent);
  }
  *agents = std::move(kept);
  return total;
}

// Each bone keeps its place, and one that does not move the mesh is written as "* ". With texts "a
// ", "b ", "c " and used bones {1} the result is "* b * "; a null list gives placeholders only.
std::string meshPoseText(const std::vector<std::string>& boneTexts, const std::vector<int>* usedBones) {
  std::string text;
  for (std::size_t b = 0; b < boneTexts.size(); ++b) {
    const bool used = usedBones && std::find(usedBones->begin(), usedBones->end(), static_cast<int>(b)) != usedBones->end();
    text += used ? boneTexts[b] : std::string("* ");
  }
  return text;
}

namespace {

// The bones that move a mesh: its entry of the skinned-mesh tables; null for an unskinned mesh.
const std::vector<int>* tileUsedBones(const RenderCommandState& state, const MDagPath& mesh) {
  // Table entry i of the meshes belongs to entry i of the bone lists. Nodes are compared rather
  // than paths, so any instance of a mesh finds its bones. The returned pointer refers into
  // `state` and lasts only while that table is unchanged.
  for (std::size_t i = 0; i < state.skinnedMeshes.size() && i < state.usedBones.size(); ++i)
    if (state.skinnedMeshes[i].node() == mesh.node()) return &state.usedBones[i];
  return nullptr;
}

}  // namespace

void sampleFrameObjects(RenderCommandState* state, int sampleIndex, const std::vector<MDagPath>& scenePaths,
                        const std::vector<MObject>& agents, const std::vector<AgentRenderRecord>& records,
                        std::vector<RibGeometryEntry>* items, bool build) {
  const RenderSettings& s = state->settings;
  const bool cameraBlur = !state->cameraNode.isNull() && plugBool(state->cameraNode, "motionBlur");
  const bool timeShift = (s.motionBlur || s.deformBlur) ? true : cameraBlur;
  // Lives until the function returns, so the visibility frame, the geometry and the camera below
  // are all read at the same time.
  TileTimeShift shift(sampleIndex == 1 && timeShift);

  MObjectArray visNodes;
  for (MItDependencyNodes it(MFn::kDependencyNode); !it.isDone(); it.next())
    if (hasTypeId(it.item(), kHrdGeoVisInfoTypeId)) visNodes.append(it.item());
  // The small addition guards the truncation against rounding: a time of 11.9999 counts as frame
  // 12, not 11.
  const int visFrame = static_cast<int>(MAnimControl::currentTime().value() + 0.01);

  if (build) {
    for (std::size_t i = 0; i < scenePaths.size() && i < items->size(); ++i) {
      GeometrySample sample;
      sample.path = scenePaths[i];
      sample.compareSamples = s.deformBlur;
      sample.programPath = s.programPath.c_str();
      sample.assetsFolder = s.assetsFolder.c_str();
      addGeometrySample(&(*items)[i], sample);
    }
    MObjectArray groups = collectOriginalAgents();
    MailboxScope<MObjectArray> groupScope(fetchedAgentNodes, &groups);
    const bool procedural = s.procPrim && !agents.empty();
    // `procedural` is false for an empty agent list, so `front()` is only reached when there is an
    // agent.
    MatrixFetchScope matrixFetch(procedural ? agents.front() : MObject(), procedural);
    // Agent entries start right after the scene paths and `next` runs on across agents, in the
    // order in which the records were built.
    std::size_t next = scenePaths.size();
    MMatrix rootMatrix;
    for (std::size_t a = 0; a < agents.size() && a < records.size(); ++a) {
      const AgentRenderRecord& record = records[a];
      std::vector<std::string> boneTexts;
      MMatrix agentMatrix;
      if (procedural) {
        MDoubleArray values;
        {
          MailboxScope<MDoubleArray> poseScope(sharedDoubleArray, &values);
          // The pose array is offered through the mailbox only around this pull, and is read after
          // the scope has closed.
          pullPlug(agents[a], "_FetchMsg");
        }
        std::vector<double> pose(values.length());
        for (unsigned int v = 0; v < values.length(); ++v) pose[v] = values[v];
        boneTexts = formatPoseStrings(pose);
        agentMatrix = tilePathTo(agents[a]).inclusiveMatrix();
      } else {
        // Agents of one type share the same rig and meshes, so each agent is pulled just before
        // its root joint and geometry are sampled. Pulling all agents first would lose that
        // pairing.
        pullPlug(agents[a], "_MatchMsg");
      }
      if (s.motionBlur && !s.deformBlur && !record.rootJoint.isNull())
        rootMatrix = tilePathTo(record.rootJoint).inclusiveMatrix();
      for (std::size_t g = 0; g < record.geometryPaths.size() && next < items->size(); ++g, ++next) {
        GeometrySample sample;
        sample.owner = agents[a];
        sample.path = record.geometryPaths[g];
        sample.isAgent = true;
        sample.agentId = record.agentId;
        sample.compareSamples = s.deformBlur;
        sample.sampleMatrix = rootMatrix;
        sample.ownerWorldMatrix = agentMatrix;
        sample.procedural = procedural;
        if (procedural)
          sample.pose = meshPoseText(boneTexts, tileUsedBones(*state, record.geometryPaths[g])).c_str();
        sample.agentType = record.typeId;
        sample.geometryIndex = record.geometryIndices[g];
        sample.programPath = s.programPath.c_str();
        sample.assetsFolder = s.assetsFolder.c_str();
        sample.shutterOpen = s.shutterOpen;
        sample.shutterClose = s.shutterClose;
        sample.hidden = tileGeometryHidden(visNodes, record.geometryPaths[g], record.scenePosition, visFrame);
        RibGeometryEntry& item = (*items)[next];
        item.rootJoint = record.rootJoint;
        addGeometrySample(&item, sample);
      }
    }
  }
  // The camera is sampled even when `build` is false, and still under the shifted time.
  sampleCamera(state, sampleIndex);
}

}  // namespace throng
