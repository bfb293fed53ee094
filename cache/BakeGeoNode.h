#pragma once
/// HrdBakeGeo: a data node that keeps the baked point positions of one mesh, frame by frame, and
/// saves them with the scene. It computes nothing. As the bake writes it: `length` the number of
/// frames, `nbPoints` the mesh's point count at the first frame, element i of `geoDataRoot` (frame
/// first + i) a `geoData` array of x, y, z per point in the mesh's object space. `geoId`,
/// `actionList` and `geoLink` are left to scripts; every attribute but `geoId` is stored.

#include "core/AttributeTable.h"

#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdBakeGeo : public MPxNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140905;
  static const MTypeId kTypeId;
  static const char* const kTypeName;
  ~HrdBakeGeo() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();
};

}  // namespace throng
