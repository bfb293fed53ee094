#pragma once
/// HrdWind: a wind blowing along the z axis of its transform. The solver's environment gathering
/// reads `windMag`, `windNoise` and `windFreq` with the transform's local matrix; the physics
/// force-field gathering reads every attribute and keeps the running phase of the noise in
/// `noiseResult` (not saved). The node computes nothing and draws an arrow with six streamers
/// (world/WindArrow.h).

#include "core/AttributeTable.h"

#include <maya/MBoundingBox.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdWind : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140885;
  static const MTypeId kTypeId;
  static const char* const kTypeName;

  ~HrdWind() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();

  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;
  bool isBounded() const override { return true; }
  /// (-1.5, -1.5, -3) to (1.5, 1.5, 3).
  MBoundingBox boundingBox() const override;
};

}  // namespace throng
