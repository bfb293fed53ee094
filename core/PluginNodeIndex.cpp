#include "core/PluginNodeIndex.h"

#include "core/NodeTypeIds.h"

#include <maya/MCallbackIdArray.h>
#include <maya/MDGMessage.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMessage.h>
#include <maya/MSceneMessage.h>

namespace throng {
namespace {

constexpr unsigned int kPluginTypeIdBlock = 256;

// Kept apart from the list: a message may come while the library's statics go.
bool gPluginNodesCurrent = false;
uint64_t gPluginNodeChanges = 0;

struct PluginNodeIndex {
  MCallbackIdArray callbacks;
  std::vector<PluginNodeEntry> nodes;
};

// Made at its first use, after the host's scene, so it goes before it. The messages touch only the
// flags above, which outlive it.
PluginNodeIndex& pluginNodeIndex() {
  static PluginNodeIndex index;
  return index;
}

void pluginNodesChanged(MObject&, void*) {
  gPluginNodesCurrent = false;
  ++gPluginNodeChanges;
}

void pluginSceneReplaced(void*) {
  gPluginNodesCurrent = false;
  ++gPluginNodeChanges;
}

void listenToPluginNodes(PluginNodeIndex* index) {
  if (index->callbacks.length() > 0) return;
  const auto add = [index](MCallbackId id) {
    if (id != 0) index->callbacks.append(id);
  };
  add(MDGMessage::addNodeAddedCallback(pluginNodesChanged, kDefaultNodeType, nullptr));
  add(MDGMessage::addNodeRemovedCallback(pluginNodesChanged, kDefaultNodeType, nullptr));
  add(MSceneMessage::addCallback(MSceneMessage::kAfterNew, pluginSceneReplaced, nullptr));
  add(MSceneMessage::addCallback(MSceneMessage::kAfterOpen, pluginSceneReplaced, nullptr));
}

}  // namespace

uint64_t pluginNodeChanges() {
  return gPluginNodeChanges;
}

bool isPluginTypeId(unsigned int typeId) {
  return typeId >= kHrdGlobalTypeId && typeId < kHrdGlobalTypeId + kPluginTypeIdBlock;
}

const std::vector<PluginNodeEntry>& scenePluginNodes() {
  PluginNodeIndex& index = pluginNodeIndex();
  if (gPluginNodesCurrent) return index.nodes;
  listenToPluginNodes(&index);
  index.nodes.clear();
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    const MObject node = it.item();
    const unsigned int id = MFnDependencyNode(node).typeId().id();
    if (isPluginTypeId(id)) index.nodes.push_back(PluginNodeEntry{node, id});
  }
  // Without every message the index could miss a change: it is then walked at every use, and
  // every walk counts as a change.
  gPluginNodesCurrent = index.callbacks.length() == 4;
  if (!gPluginNodesCurrent) ++gPluginNodeChanges;
  return index.nodes;
}

std::vector<PluginNodeEntry> scenePluginNodesOf(std::initializer_list<unsigned int> typeIds) {
  std::vector<PluginNodeEntry> found;
  for (const PluginNodeEntry& entry : scenePluginNodes()) {
    for (unsigned int id : typeIds) {
      if (entry.typeId != id) continue;
      found.push_back(entry);
      break;
    }
  }
  return found;
}

void stopPluginNodeIndex() {
  PluginNodeIndex& index = pluginNodeIndex();
  if (index.callbacks.length() > 0) MMessage::removeCallbacks(index.callbacks);
  index.callbacks.clear();
  index.nodes.clear();
  index.nodes.shrink_to_fit();
  gPluginNodesCurrent = false;
  ++gPluginNodeChanges;  // what happens until it listens again goes unheard
}

}  // namespace throng
