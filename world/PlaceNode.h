#pragma once
/// HrdPlace: the locator that lays out where the agents of a crowd will stand before they exist.
/// It computes one record of eight floats per agent (world/PlacementLayout.h) into `placement`,
/// only when `_UpdatePlaceMsg` is pulled: by its own draw, by a partner of its place group, or by
/// the placement command before it reads the records. Per-index random values only grow, so an
/// index keeps its jitter, heading, type and height offset when the count changes.
///
/// Place group: the place nodes whose transforms share one parent (the scene root counts) compute
/// together: the node that computes recomputes its partners (switching their `_SelfUpdateMsg` off
/// so that they do not recurse), then spaces the whole group apart and sets it on its terrain.
///
/// User edits (`userOffset`) are added on top of the computed layout. For circle and locked places,
/// whose positions are not recomputed, they are added to the layout as it stood before the last
/// edits, so they do not pile up from one computation to the next, nor from one opening of the
/// scene to the next: the edited records' bases are kept in the hidden `appliedOffset`, saved with
/// the scene. A record someone rewrote since (the inverse placement, a script) is taken as the new
/// base; a partner's records moved by the group step keep the move in their base.

#include "core/AttributeTable.h"
#include "world/PlacementLayout.h"

#include <maya/MBoundingBox.h>
#include <maya/MObject.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>

#include <vector>

class MPlug;

namespace throng {

class HrdPlace : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140872;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdPlace"

  /// The distribution kinds of `placeType`.
  enum Kind : short { kPoint = 0, kCircle = 1, kPolygon = 2, kCurve = 3, kFormation = 4, kCustom = 5, kPosLock = 6 };

  ~HrdPlace() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();

  /// Recomputes the records for `_UpdatePlaceMsg` (custom places keep theirs); every other plug
  /// answers success and does nothing. Every call invalidates the draw cache.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  /// Pulls `_UpdatePlaceMsg`, then draws an arrow per agent (placeholder meshes of its type where
  /// the type's group has a "PlacerShape_" node), the numbers when `showDigi` is on, and the
  /// outline.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;
  /// True once a draw has rebuilt the bounds after the last computation.
  bool isBounded() const override { return drawCacheValid_; }
  MBoundingBox boundingBox() const override { return bounds_; }

  const PlaceRandoms& randoms() const { return randoms_; }
  /// On while the last curve placement found no curve and laid out rings instead.
  bool curveFellBack() const { return curveFellBack_; }

 private:
  void distribute(Kind kind, const PlaceSettings& settings, MDataBlock& block, PlaceRecords* records);
  /// Recomputes the partners of the place group, then spaces the group and sets it on its
  /// terrain; this node's own records are `records` (written by the caller).
  void runPlaceGroup(Kind kind, PlaceRecords* records);

  PlaceRandoms randoms_;
  bool curveFellBack_ = false;

  PlaceRecords drawRecords_;
  bool drawCacheValid_ = false;
  MBoundingBox bounds_;
};

// ---- the records on the plugs (any place node; main thread) ----

/// Elements 0 to 7 of `agentPlace` of elements 0 to count - 1 of `placement` (missing ones read 0).
PlaceRecords readPlaceRecords(const MObject& place, int count);
/// Writes records 0 to count - 1 into `placement`; later elements are left as they are.
void writePlaceRecords(const MObject& place, const PlaceRecords& records, int count);
/// Elements 0 to `width` - 1 of `extraPlace` of element `index` of `extraPlacement`.
std::vector<float> readExtraPlace(const MObject& place, int index, int width);
/// The values of a multi float attribute by logical index, from 0 to the highest existing index;
/// indices without an element get `fill`.
std::vector<float> readFloatElements(const MPlug& array, float fill);

}  // namespace throng
