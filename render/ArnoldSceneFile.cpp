/*
 * Poses every visible agent at one or two time samples and writes one scene block for each skinned
 * mesh an agent renders. The sample loop is the outer one, so time moves once per sample and not
 * once per agent; the first pass creates the blocks and the second extends them. Data comes out of
 * the agent nodes through mailboxes: a local array is posted, a plug is pulled, and the array is
 * read afterwards, so the post must be in force during the pull. An agent's position in the
 * collected list is both its block key and its shader seed, which makes the order of collection
 * part of the result.
 */
#include "render/ArnoldSceneFile.h"

#include "agent/AgentRecords.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/Random.h"
#include "core/SceneGraph.h"
#include "core/ScriptPrint.h"
#include "core/TextHelpers.h"
#include "render/ARPPExportCmd.h"
#include "render/AgentAssets.h"
#include "render/ArnoldSceneText.h"
#include "render/BlurTimeShift.h"
#include "render/MatrixFetch.h"
#include "render/PoseStrings.h"

#include <maya/MBoundingBox.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <utility>

namespace throng {

namespace {

// The depth-first order fixes each agent's number. Hiding or moving an agent in the hierarchy can
// shift the numbers of those after it, and with them their shader draws.
std::vector<MObject> collectVisibleArnoldAgents() {
  std::vector<MObject> agents;
  for (MItDag it(MItDag::kDepthFirst); !it.isDone(); it.next()) {
    const MObject node = it.currentItem();
    if (MFnDependencyNode(node).typeId().id() == kHrdAgentTypeId && isMeshVisible(node)) agents.push_back(node);
  }
  return agents;
}

// A file that cannot be opened gives no lines and no error. In binary mode a "\r" before the line
// end stays in the line.
std::vector<std::string> readArnoldShaderLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The agent type of `tempTypeId`: the first in the list; -1 when none has it.
int arnoldTypeOfAgent(const std::vector<ArnoldAgentType>& types, int typeId) {
  for (std::size_t t = 0; t < types.size(); ++t) {
    if (types[t].type == typeId) return static_cast<int>(t);
  }
  return -1;
}

// An `agSeed` other than -1 replaces the mesh's position, so the draw no longer depends on where
// the mesh stands in the agent's list.
int arnoldVariantOf(const MDagPath& mesh, int position) {
  const MObject shape = mesh.node();
  if (!hasAttribute(shape, "agSeed")) return position;
  const short seed = plugShort(shape, "agSeed", -1);
  return seed == -1 ? position : seed;
}

}  // namespace

ArnoldBlur readArnoldBlur() {
  ArnoldBlur blur;
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    const MObject node = it.item();
    if (MFnDependencyNode(node).typeName() != "aiOptions" || !hasAttribute(node, "motion_blur_enable")) continue;
    blur.on = plugShort(node, "motion_blur_enable") == 1;
    if (blur.on) blur.shutter = plugFloat(node, "shutter_size");
    // The first aiOptions node that has the attribute decides, even when it says that blur is off.
    break;
  }
  return blur;
}

// Draws one of the shading engines downstream of the mesh's group, or that group itself, which is
// added last. The same seed, variant and candidate order lead to the same arguments for the draw.
// Without downstream engines the group is returned with no draw.
MObject pickShadingGroup(const MDagPath& mesh, int seed, int variant) {
  const MObject group = findShadingGroups(mesh.node());
  if (group.isNull()) return MObject::kNullObj;
  MObjectArray downstream;
  collectDownstreamNodes(group, &downstream);
  std::vector<MObject> candidates;
  for (unsigned int i = 0; i < downstream.length(); ++i) {
    if (downstream[i].hasFn(MFn::kShadingEngine)) candidates.push_back(downstream[i]);
  }
  if (candidates.empty()) return group;
  candidates.push_back(group);
  float low = 0.0f;
  // The upper end stays a tenth below the count so that truncation gives a valid index: 4
  // candidates allow draws up to 3.9, and a draw of 2.7 picks index 2.
  float high = static_cast<float>(static_cast<double>(candidates.size()) - 0.1);
  const float x = static_cast<float>(static_cast<double>(variant) + 12.782);
  // The seed is cut to 16 bits, so agents 0 and 65536 share one.
  const float drawn = seededRandomInRange(static_cast<std::uint16_t>(seed), x, &low, &high);
  std::size_t pick = drawn > 0.0f ? static_cast<std::size_t>(drawn) : 0u;
  if (pick >= candidates.size()) pick = candidates.size() - 1;
  return candidates[pick];
}

bool HrdARPPExportCmd::writeSceneFile() {
  const std::vector<MObject> agents = collectVisibleArnoldAgents();
  const std::vector<ArnoldAgentType> types = collectArnoldAgentTypes();
  // Must run before the loops below, which read the `skinnedTypes`, `skinnedGeometries` and
  // `usedBones` it fills.
  gatherSkinnedMeshes(types);
  if (agents.empty()) {
    MGlobal::displayWarning("Need place agents out.");
    // Having no visible agent counts as success: a warning is shown and no file is written.
    return true;
  }

  MObjectArray groups;
  for (const ArnoldAgentType& t : types) groups.append(t.group);
  // Stays posted until the function returns; `groups` is declared first so that it outlives the
  // post.
  MailboxScope<MObjectArray> groupScope(fetchedAgentNodes, &groups);

  // Per type, the skinned entry of each geometry index (-1: unskinned).
  std::vector<std::vector<int>> skinnedEntry(types.size());
  // Turns the flat skinned lists into a lookup by type and geometry. With skinnedTypes {0, 0, 1},
  // skinnedGeometries {0, 2, 1} and types of 3 and 2 geometries, the rows are {0, -1, 1} and {-1,
  // 2}.
  for (std::size_t t = 0; t < types.size(); ++t) skinnedEntry[t].assign(types[t].geometries.length(), -1);
  for (std::size_t e = 0; e < skinnedTypes.size(); ++e)
    skinnedEntry[static_cast<std::size_t>(skinnedTypes[e])][static_cast<std::size_t>(skinnedGeometries[e])] =
        static_cast<int>(e);

  ArnoldSceneSettings settings;
  settings.outputRoot = outputRoot.asChar();
  settings.procFolder = procFolder.asChar();
  const ArnoldBlur blur = readArnoldBlur();
  settings.motionBlur = blur.on;
  settings.shutter = blur.shutter;

  std::vector<ArnoldBlock> blocks;
  std::map<std::pair<int, int>, std::size_t> blockOf;  // (agent number, geometry index) -> block
  // Both hold agent numbers, so an agent visited in two samples is warned about once.
  std::set<int> typelessWarned, shortPoseWarned;
  {
    // The enclosing braces end the matrix fetch and the time shift before the frame number is read
    // for the file name.
    MatrixFetchScope matrixFetch(agents.front());
    BlurTimeShift timeShift;
    const int samples = blur.on ? 2 : 1;
    for (int s = 0; s < samples; ++s) {
      // The sample shifted by -1 comes first, so the earlier pose leads in `poseText`. Without
      // blur, time is not touched.
      if (samples == 2) timeShift.moveByFrames(s == 0 ? -1.0 : 0.0);
      for (std::size_t i = 0; i < agents.size(); ++i) {
        const MObject agent = agents[i];
        // The order counts: the form is sent with false for the `_MatchMsg` pull and again with
        // true before `_FetchMsg` is pulled further down.
        sendMatrixFetchForm(agent, false);
        pullPlug(agent, "_MatchMsg");
        sendMatrixFetchForm(agent, true);

        const int agentId = plugInt(agent, "agentId");
        const int typeId = plugShort(agent, "tempTypeId");
        // `t` is a position in `types`, not the `tempTypeId` itself; the lookups below need the
        // position.
        const int t = arnoldTypeOfAgent(types, typeId);
        if (t < 0) {
          if (typelessWarned.insert(static_cast<int>(i)).second) {
            MGlobal::displayWarning("Agent " + MFnDependencyNode(agent).name() + " has the tempTypeId " + typeId +
                                    ", which no agent group has: it is left out.");
          }
          continue;
        }
        const ArnoldAgentType& type = types[static_cast<std::size_t>(t)];
        MDagPathArray meshes;
        std::vector<int> indices;
        collectAgentGeometry(type.group, agentId, &meshes, &indices);

        MDoubleArray values;
        {
          // `values` is new for each agent, so no pose carries over from the one before, and the
          // post ends before the array is read.
          MailboxScope<MDoubleArray> poseScope(sharedDoubleArray, &values);
          pullPlug(agent, "_FetchMsg");
        }
        std::vector<double> pose(values.length());
        for (unsigned int v = 0; v < values.length(); ++v) pose[v] = values[v];
        const std::vector<std::string> boneTexts = formatPoseStrings(pose);
        if (boneTexts.size() < type.bones.length() && shortPoseWarned.insert(static_cast<int>(i)).second) {
          MGlobal::displayWarning("Agent " + MFnDependencyNode(agent).name() + " sent the pose of " +
                                  static_cast<int>(boneTexts.size()) + " of its type's " +
                                  static_cast<int>(type.bones.length()) +
                                  " bones: the others are written as \"*\".");
        }

        for (unsigned int q = 0; q < meshes.length(); ++q) {
          const int j = indices[q];
          // An index of -1 must be caught before it is used as a subscript. Meshes outside the
          // geometry list and unskinned meshes both end up without a block.
          const int entry = j < 0 ? -1 : skinnedEntry[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)];
          if (entry < 0) continue;
          const MObject shader = pickShadingGroup(meshes[q], static_cast<int>(i), arnoldVariantOf(meshes[q], static_cast<int>(q)));
          std::vector<bool> used(type.bones.length(), false);
          // Turns the list of bone indices into one flag per bone: {4, 1} of 5 bones sets flags 1
          // and 4.
          for (int b : (*usedBones)[static_cast<std::size_t>(entry)]) used[static_cast<std::size_t>(b)] = true;
          std::string poseText;
          appendGeometryPose(boneTexts, used, type.bones.length(), &poseText);
          const MBoundingBox box = MFnDagNode(meshes[q]).boundingBox();
          const double minCorner[3] = {box.min().x, box.min().y, box.min().z};
          const double maxCorner[3] = {box.max().x, box.max().y, box.max().z};
          const std::pair<int, int> key(static_cast<int>(i), j);
          if (s == 0) {
            ArnoldBlock block;
            block.agentType = type.type;
            block.geometryIndex = j;
            block.geometryName = meshes[q].partialPathName().asChar();
            block.poseText = std::move(poseText);
            std::copy(minCorner, minCorner + 3, block.minCorner);
            std::copy(maxCorner, maxCorner + 3, block.maxCorner);
            block.shaderName = shader.isNull() ? " " : MFnDependencyNode(shader).name().asChar();
            // blocks.size() is the position the block takes in the next line, so this must come
            // before the push. A position stays valid when the vector grows, where a pointer would
            // not.
            blockOf.emplace(key, blocks.size());
            blocks.push_back(std::move(block));
          } else {
            const auto found = blockOf.find(key);
            // A mesh that shows up only in the second sample is left out, as its block would lack
            // the first pose.
            if (found == blockOf.end()) continue;
            ArnoldBlock& block = blocks[found->second];
            block.poseText += poseText;
            widenArnoldBounds(&block, minCorner, maxCorner);
          }
        }
      }
    }
  }

  const std::string path = arnoldSceneFilePath(settings.outputRoot, paddedFrameNumber(4, 0).asChar());
  const std::string text = arnoldSceneText(settings, blocks, readArnoldShaderLines(settings.outputRoot + "/aiShader.ass"));
  // The error has already been shown by the writer, so the failure is only passed on.
  if (!writeArnoldExportFile(path, text)) return false;
  melPrint(path.c_str(), true);
  return true;
}

}  // namespace throng
