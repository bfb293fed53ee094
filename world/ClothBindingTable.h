#pragma once
/// The cloth binding table of placement: the agent-cloth nodes (HrdCloth) whose nearest upstream
/// node is a mesh, in DAG order, for the agents to read when their cloth becomes physical; and the
/// skin clusters upstream of every cloth node, switched off so that only the physics drives the
/// cloth meshes.
///
/// The envelopes placement switches off are kept with their values on the skin clusters
/// themselves (the hidden float `userEnvelope`, saved with the scene), and de-placement puts them
/// back, so a placement leaves the artist's skin clusters as it found them, also across a save
/// and reopen of the scene while the crowd stood placed.

#include "core/ClothBinding.h"

#include <maya/MObject.h>
#include <maya/MObjectArray.h>

#include <vector>

namespace throng {

struct ClothBindingTable {
  /// The bound HrdCloth nodes.
  MObjectArray clothNodes;
  /// The binding of each, read when the table was built (core/ClothBinding.h): records[i] belongs
  /// to clothNodes[i]. Later edits of a cloth node reach the table at the next placement.
  std::vector<ClothBinding> records;
};
/// The one table of the process; rebuilt by every placement of a place node.
extern ClothBindingTable clothBindingTable;

/// The skin cluster's attribute that keeps the artist's envelope while a placement holds it at 0.
extern const char* const kUserEnvelopeAttribute;

/// Rebuilds the table from the scene and switches every skin cluster upstream of a cloth node off
/// (`envelope` 0), keeping its envelope first unless one is kept already and the envelope is
/// still 0 (a non-zero envelope is the artist's again and replaces the kept one).
void buildClothBindingTable();
/// Gives every skin cluster of the scene that keeps an envelope its envelope back and removes the
/// kept value.
void restoreClothEnvelopes();
/// The number of skin clusters of the scene that keep an envelope.
size_t rememberedClothEnvelopes();

}  // namespace throng
