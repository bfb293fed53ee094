#pragma once
/// The cloth binding table of placement: the agent-cloth nodes (HrdCloth) whose nearest upstream
/// node is a mesh, in DAG order, for the agents to read when their cloth becomes physical; and the
/// skin clusters upstream of every cloth node, switched off so that only the physics drives the
/// cloth meshes.
///
/// The envelopes placement switches off are remembered with their values, and de-placement puts
/// them back, so a placement leaves the artist's skin clusters as it found them.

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

/// Rebuilds the table from the scene and switches every skin cluster upstream of a cloth node off
/// (`envelope` 0), remembering the value of each it switches off first.
void buildClothBindingTable();
/// Gives the remembered skin clusters their envelopes back and forgets them.
void restoreClothEnvelopes();
/// The number of skin clusters whose envelopes are remembered.
size_t rememberedClothEnvelopes();

}  // namespace throng
