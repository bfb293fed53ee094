#pragma once
/// HrdCrossroad: a road crossing centred on its own origin (world/CrossroadLanes.h): three or four
/// sockets, a crosswalk ring, a car-stop ring and a traffic light that gives way to one pair of
/// opposite sockets at a time. It builds its twelve lanes when `_ParseRoadMsg` is pulled (the
/// solver does so at its first solved frame) and answers lane-point queries on `_TrafficMsg`
/// through the `trafficQuery` mailbox: element 0 of the sender's array holds (socket, lane, t); on
/// return the array holds the lane point (local coordinates) or nothing. The lanes are not saved.

#include "core/AttributeTable.h"
#include "world/CrossroadLanes.h"
#include "world/Palettes.h"

#include <maya/MFloatPoint.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdCrossroad : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140901;
  static const MTypeId kTypeId;
  static const char* const kTypeName;

  ~HrdCrossroad() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();

  /// `_ParseRoadMsg`: rebuilds the lanes from the current attributes. `_TrafficMsg`: answers the
  /// query in `trafficQuery`. Never marks a plug clean, so every pull runs again.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  /// The pole with its pennant, the glyph, the three rings, the sockets and the light of the
  /// current frame, in the node's local space. Pulls nothing and draws no lane.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;
  bool isBounded() const override { return false; }

  /// The node's attributes as the lane builder takes them.
  CrossroadSettings settings() const;
  const CrossroadLanes& lanes() const { return lanes_; }
  const DrawColor& drawColor() const { return drawColor_; }

 private:
  CrossroadLanes lanes_;
  DrawColor drawColor_ = {0.0f, 0.0f, 0.0f};
};

/// Asks a crossroad for the point at `t` of lane `lane` of socket `socket`, as the traffic
/// sensors do; false when it answers nothing.
bool queryTrafficLane(const MObject& crossroad, float socket, float lane, float t, MFloatPoint* point);

}  // namespace throng
