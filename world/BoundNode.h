#pragma once
/// HrdBound: a box or sphere volume that agents sense (the solver's environment gathering reads
/// `boundID`, `boundType` and the bound's transform). The volume is the unit cube or unit sphere of
/// the node's own space; its size and place come from the transform alone. Computes nothing.

#include "core/AttributeTable.h"
#include "world/Palettes.h"

#include <maya/MBoundingBox.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdBound : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140868;
  static const MTypeId kTypeId;
  static const char* const kTypeName;
  enum BoundType { kBox = 0, kSphere = 1 };

  ~HrdBound() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();

  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  /// A wire cube from -1 to 1 (box) or three unit circles (sphere), in the locator palette colour of
  /// `boundID`, white while selected.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;
  bool isBounded() const override { return true; }
  /// The unit cube (-1, -1, -1) to (1, 1, 1), for the sphere too.
  MBoundingBox boundingBox() const override;

  /// The colour of the last draw.
  const DrawColor& drawColor() const { return drawColor_; }

 private:
  DrawColor drawColor_ = {0.0f, 0.0f, 0.0f};
};

}  // namespace throng
