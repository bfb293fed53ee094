#pragma once
/// HrdPath: marks a NURBS curve (`inCurve`) as a flow path; the path sensors read the curve with
/// the path's settings. The node draws a tube around the curve (world/PathSampling.h), rebuilt at
/// the first draw after `inCurve` changed; it never changes the scene. Its arrays hold world
/// coordinates and are drawn unchanged in the locator's space, so the drawing lies on the curve
/// while the path's transform is the identity.

#include "core/AttributeTable.h"
#include "world/Palettes.h"
#include "world/PathSampling.h"

#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdPath : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140906;
  static const MTypeId kTypeId;
  static const char* const kTypeName;

  ~HrdPath() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();

  /// Marks the cached tube out of date; `_UpdateRoadMsg` is then clean.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  /// Reads `_UpdateRoadMsg`; with `inCurve` connected, rebuilds when out of date and draws every
  /// ring as a line loop and the flow lines, in the road palette colour of `roadID`.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;
  bool isBounded() const override { return false; }

  const PathGeometry& geometry() const { return geometry_; }
  const DrawColor& drawColor() const { return drawColor_; }

 private:
  PathGeometry geometry_;
  bool geometryValid_ = false;
  DrawColor drawColor_ = {0.0f, 0.0f, 0.0f};
};

}  // namespace throng
