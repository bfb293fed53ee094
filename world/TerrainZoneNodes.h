#pragma once
/// The two nodes that describe the ground, each a table of attributes that other parts read by
/// name. Neither computes or draws anything.
///
/// - HrdTerrain (dependency node): the ground mesh connected to `terrain` (readers walk upstream
///   from that plug to the first mesh) with its contact values for physics.
/// - HrdZone (locator): the zone mesh connected to `zoneGeo`, `zoneID` and `autoRepelDistance`,
///   gathered by the solver step. `inTerrain` is kept for connections only; `_UpdateZoneMsg` is a
///   plain stored switch that nothing answers.

#include "core/AttributeTable.h"

#include <maya/MPxLocatorNode.h>
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdTerrain : public MPxNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140882;
  static const MTypeId kTypeId;
  static const char* const kTypeName;

  ~HrdTerrain() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();
  MStatus compute(const MPlug& plug, MDataBlock& block) override;
};

class HrdZone : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140886;
  static const MTypeId kTypeId;
  static const char* const kTypeName;

  ~HrdZone() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();
  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  /// Draws nothing.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;
  bool isBounded() const override { return false; }
};

}  // namespace throng
