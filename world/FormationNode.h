#pragma once
/// HrdFormation: formation target points in world space, taken from the first lattice, mesh or
/// NURBS curve upstream of `inEntity` (a lattice gives its points s, t, u with u fastest; a mesh
/// its vertices in order; a curve nothing), each moved by that node's world matrix. The targets
/// live only in memory: they are recomputed at every `_GetDataMsg` pull and every draw, and kept
/// as they were when no source is found.
///
/// Readers (the solver's environment gathering, placement) call readFormationTargets, which pulls
/// `_GetDataMsg` and then `_FetchDataMsg` with the reader's own array in the `formationPoints`
/// mailbox; the node copies its targets into that array.

#include "core/AttributeTable.h"

#include <maya/MFloatPointArray.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdFormation : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140900;
  static const MTypeId kTypeId;
  static const char* const kTypeName;

  ~HrdFormation() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();

  /// `_GetDataMsg`: recomputes the targets. `_FetchDataMsg`: copies them into the array in
  /// `formationPoints` (nothing when the mailbox is empty). Never marks a plug clean.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  /// Recomputes the targets and draws them as points, with their index beside each when
  /// `showDigi` is on (stroke text scaled by visScale 0.03, lying in the ground plane). The
  /// targets are world positions drawn in the locator's own space.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;

  /// Recomputes targetPoints from the source upstream of `inEntity`; false (targets kept) when
  /// `inEntity` is not connected or no source is found.
  bool collectFormationTargets();
  const MFloatPointArray& targetPoints() const { return targetPoints_; }

 private:
  MFloatPointArray targetPoints_;
};

/// Asks a formation node for its targets as the solver does: pulls `_GetDataMsg`, then
/// `_FetchDataMsg` with *targets in the `formationPoints` mailbox. *targets is cleared first and
/// stays empty for a node that answers nothing.
void readFormationTargets(const MObject& formation, MFloatPointArray* targets);

}  // namespace throng
