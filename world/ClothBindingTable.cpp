#include "world/ClothBindingTable.h"

#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>

namespace throng {
namespace {

struct RememberedEnvelope {
  MObject cluster;
  float envelope;
};
std::vector<RememberedEnvelope> gRemembered;

bool isRemembered(const MObject& cluster) {
  for (const RememberedEnvelope& r : gRemembered)
    if (r.cluster == cluster) return true;
  return false;
}

}  // namespace

ClothBindingTable clothBindingTable;

void buildClothBindingTable() {
  clothBindingTable = ClothBindingTable();
  MObjectArray cloths;
  for (MItDag it(MItDag::kDepthFirst); !it.isDone(); it.next()) {
    if (hasTypeId(it.currentItem(), kHrdClothTypeId)) cloths.append(it.currentItem());
  }
  for (unsigned i = 0; i < cloths.length(); ++i) {
    MObjectArray upstream;
    collectUpstreamNodes(cloths[i], &upstream);
    // The walk lists the node itself first: the nearest upstream node is the second.
    if (upstream.length() > 1 && upstream[1].hasFn(MFn::kMesh)) {
      clothBindingTable.clothNodes.append(cloths[i]);
      clothBindingTable.records.push_back(readClothBinding(cloths[i]));
    }
    for (unsigned k = 1; k < upstream.length(); ++k) {
      const MObject& node = upstream[k];
      if (MFnDependencyNode(node).typeName() != "skinCluster") continue;
      MPlug envelope = namedPlug(node, "envelope");
      if (envelope.isNull()) continue;
      if (!isRemembered(node)) gRemembered.push_back({node, envelope.asFloat()});
      envelope.setValue(0.0f);
    }
  }
}

void restoreClothEnvelopes() {
  for (const RememberedEnvelope& r : gRemembered) {
    MPlug envelope = namedPlug(r.cluster, "envelope");
    if (!envelope.isNull()) envelope.setValue(r.envelope);
  }
  gRemembered.clear();
}

size_t rememberedClothEnvelopes() {
  return gRemembered.size();
}

}  // namespace throng
