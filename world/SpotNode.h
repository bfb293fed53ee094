#pragma once
/// HrdSpot: a point of interest that agents sense (its `spotID` and its transform's translation,
/// unless `feelMode` is onlyField) and the source of a force field for the physics layer
/// (`fieldType`, `magnitude`, `boundRadius`, `boundHeight`, `factor` with the world matrix). The
/// node holds these and draws the spot and the field's volume; it computes nothing.

#include "core/AttributeTable.h"
#include "world/Palettes.h"

#include <maya/MBoundingBox.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>

#include <cstdint>

namespace throng {

/// The spot palette: the locator palette (core/GlDraw.h) but for its own rows 0 (and every index
/// outside 1 to 14) (0.2, 1.0, 0.2), 1 (1.0, 0.2, 0.2) and 2 (0.2, 0.2, 1.0).
void setSpotColorFromIndex(float rgb[3], int16_t index);

class HrdSpot : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140884;
  static const MTypeId kTypeId;
  static const char* const kTypeName;
  enum FeelMode { kBoth = 0, kOnlySpot = 1, kOnlyField = 2 };
  enum FieldType { kPush = 0, kPull = 1, kVortex = 2 };

  ~HrdSpot() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();

  /// The spot (a unit sphere, solid in the shaded styles, three circles otherwise) in the node's
  /// own space, and the field's volume at world size whatever the node's scale: a cylinder of
  /// radius boundRadius and height boundHeight about the node's y axis for a vortex, three
  /// circles of radius boundRadius otherwise. In the spot palette colour of `spotID`, (0.98, 0.98,
  /// 0.98) while selected.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;
  bool isBounded() const override { return true; }
  /// The cube from -c to c, c the larger of boundRadius and boundHeight.
  MBoundingBox boundingBox() const override;

  const DrawColor& drawColor() const { return drawColor_; }

 private:
  DrawColor drawColor_ = {0.0f, 0.0f, 0.0f};
};

}  // namespace throng
