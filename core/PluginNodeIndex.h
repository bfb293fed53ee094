#pragma once
/// The scene's nodes of the plug-in's own types (type ids from kHrdGlobalTypeId in the plug-in's
/// block of 256), in the scene's order, as a walk of the dependency nodes meets them. The list is
/// kept while the host announces no node added or removed and no new or opened scene (MDGMessage,
/// MSceneMessage) and walked again at the first use after one: a crowd's scene holds tens of
/// thousands of nodes, most of them the agents' transforms, and the passes that run every frame
/// look for a handful of them.
///
/// The host's messages are listened to from the first use until stopPluginNodeIndex() (the
/// plug-in's unload). Only a list read during a pass that neither adds nor deletes nodes is the
/// scene's: a pass that may do either looks its nodes up again. Main thread only.

#include <maya/MObject.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace throng {

struct PluginNodeEntry {
  MObject node;
  unsigned int typeId;
};

/// The plug-in's nodes in the scene's order, walked again first when the scene changed since.
/// Valid until the next call or a change of the scene.
const std::vector<PluginNodeEntry>& scenePluginNodes();

/// Those of scenePluginNodes() whose type id is one of `typeIds`, in the scene's order: a copy, which
/// the caller may keep while it changes the scene.
std::vector<PluginNodeEntry> scenePluginNodesOf(std::initializer_list<unsigned int> typeIds);

/// Moves on with every node added or removed and every scene replaced, once the index listens
/// (after the first scenePluginNodes()), and when it stops listening; while it cannot listen, at
/// every scenePluginNodes(). A count that stayed since a scenePluginNodes() means the scene's
/// nodes are the same.
uint64_t pluginNodeChanges();

/// Whether `typeId` is in the plug-in's block of ids.
bool isPluginTypeId(unsigned int typeId);

/// Stops listening and lets the nodes go; the next use listens again.
void stopPluginNodeIndex();

}  // namespace throng
