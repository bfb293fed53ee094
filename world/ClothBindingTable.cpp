#include "world/ClothBindingTable.h"

#include "core/AttributeTable.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>

namespace throng {
namespace {

bool isSkinCluster(const MObject& node) {
  return MFnDependencyNode(node).typeName() == "skinCluster";
}

// Switches one cluster off, keeping the artist's envelope first: a cluster that has none kept yet,
// or whose envelope someone turned on again since, keeps the value it has now. The value is kept
// on the cluster itself so that it is saved with the scene: placed agents are never saved, so a
// reopened scene has no crowd, and the process that placed it may be long gone.
void switchOff(const MObject& cluster, MPlug& envelope) {
  const float value = envelope.asFloat();
  MPlug kept = namedPlug(cluster, kUserEnvelopeAttribute);
  if (kept.isNull()) {
    static const AttrRow row = {kUserEnvelopeAttribute, "uenv", AttrType::Float, 0, kHidden};
    addDynamicAttributes(cluster, AttrTable(&row, 1), nullptr);
    kept = namedPlug(cluster, kUserEnvelopeAttribute);
    if (!kept.isNull()) kept.setValue(value);
  } else if (value != 0.0f) {
    kept.setValue(value);
  }
  envelope.setValue(0.0f);
}

// The clusters that keep an artist's envelope, in scene order.
std::vector<MObject> clustersKeepingEnvelopes() {
  std::vector<MObject> clusters;
  for (MItDependencyNodes it; !it.isDone(); it.next())
    if (isSkinCluster(it.item()) && hasAttribute(it.item(), kUserEnvelopeAttribute)) clusters.push_back(it.item());
  return clusters;
}

}  // namespace

const char* const kUserEnvelopeAttribute = "userEnvelope";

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
      if (!isSkinCluster(node)) continue;
      MPlug envelope = namedPlug(node, "envelope");
      if (!envelope.isNull()) switchOff(node, envelope);
    }
  }
}

void restoreClothEnvelopes() {
  for (const MObject& cluster : clustersKeepingEnvelopes()) {
    MFnDependencyNode fn(cluster);
    const MPlug kept = namedPlug(cluster, kUserEnvelopeAttribute);
    MPlug envelope = namedPlug(cluster, "envelope");
    if (!envelope.isNull()) envelope.setValue(kept.asFloat());
    fn.removeAttribute(kept.attribute());
  }
}

size_t rememberedClothEnvelopes() {
  return clustersKeepingEnvelopes().size();
}

}  // namespace throng
