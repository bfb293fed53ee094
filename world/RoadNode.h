#pragma once
/// HrdRoad: turns the user's NURBS curve (`inCurve`) into a road for the crowd. The road keeps a
/// second curve, the output curve connected to `outCurve`: a copy of the input curve lying flat
/// in the input curve's parent space, or following the terrain mesh connected to `inTerrain`. The
/// road sensors read the output curve with the road's flow settings.
///
/// The node's draw keeps the output curve up to date: a change of `inCurve` or `inTerrain` makes
/// the next draw move the output curve's transform and the road's own under the input curve's
/// parent (translate and rotate zeroed), rewrite the output curve's control vertices, and sample
/// the centre line, the edges and the flow lines it draws (world/RoadSampling.h). Changes of the
/// other settings show at the next such rebuild. Points whose vertical ray misses the terrain keep
/// their height.

#include "core/AttributeTable.h"
#include "world/Palettes.h"
#include "world/RoadSampling.h"

#include <maya/MFnMesh.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdRoad : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140883;
  static const MTypeId kTypeId;
  static const char* const kTypeName;

  ~HrdRoad() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();

  /// Marks the cached geometry out of date; `_UpdateRoadMsg` is then clean.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  /// Reads `_UpdateRoadMsg`; with both curves connected, rebuilds when out of date and draws the
  /// dashed centre line, the edges (`roadVis`) and the flow lines (`flowVis`) in the road palette
  /// colour of `roadID`.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;
  bool isBounded() const override { return false; }

  /// What the last rebuild sampled, in the output curve's object space.
  const RoadGeometry& geometry() const { return geometry_; }
  bool geometryValid() const { return geometryValid_; }
  bool hasTerrain() const { return hasTerrain_; }
  const DrawColor& drawColor() const { return drawColor_; }

 private:
  void rebuild(const MObject& inputCurve, const MObject& outputCurve, const MObject& terrain);

  RoadGeometry geometry_;
  MMeshIsectAccelParams terrainAccelParams_;
  bool geometryValid_ = false;
  bool hasTerrain_ = false;
  DrawColor drawColor_ = {0.0f, 0.0f, 0.0f};
};

/// The point moved onto the terrain mesh data: a vertical ray from (x, 0, z), up and down, in the
/// mesh data's own space (at most 8888 away, tolerance 0.1), through any hit the host finds; a
/// point whose ray misses stays as it was.
Vec3 projectPointOntoTerrain(const MObject& terrainData, MMeshIsectAccelParams* accel, const Vec3& point);

}  // namespace throng
