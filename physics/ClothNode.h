#pragma once
/// HrdCloth: one piece of agent cloth, a skinned mesh of an original agent whose marked vertices
/// (the attach points) are pinned to the agent's bones while the rest is simulated. The cloth
/// command (agent/ClothCmd.h) creates the node, feeds the mesh's `outMesh` into `cloth`, links
/// `clothInfo` to the agent group's `clothInfo` array and writes the binding; the binding reader
/// (core/ClothBinding.h) reads it back. The node computes nothing.
///
/// The binding attributes, per attach point j (0 to `nbPoints` - 1):
///   attachPoints[j]               vertex index of the pinned point
///   nbInfList[j]                  number of bone influences n
///   boneIdsArray[j].boneIds[k]    bone index of influence k < n (depth-first bone order, root 0)
///   weightsArray[j].weights[k]    its weight
///   points[3j .. 3j+2]            world position of the point at bind time
/// and per bone b (0 to `nbMatrice` - 1) binePreMats[12b .. 12b+11], rows 0 to 3 by columns 0 to 2
/// of the bone's inverse world matrix at bind time (the fourth column is 0, 0, 0, 1).
/// Vertex indices and point counts are 32-bit, so meshes of any size can be bound.

#include "core/AttributeTable.h"

#include <maya/MPxTransform.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdCloth : public MPxTransform {
 public:
  static constexpr unsigned int kTypeIdValue = 1140879;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdCloth"
  ~HrdCloth() override;
  static void* creator();
  /// Creates and adds the attributes of attributeTable() in order; none affects another.
  static MStatus initialize();
  /// `clothInfo`, `cloth` and the binding attributes above, in creation order.
  static AttrTable attributeTable();
};

}  // namespace throng
