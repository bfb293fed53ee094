#pragma once
/// HrdMeshDriveIM: the mesh drive as a graph node. It drives the same rigs and render meshes as
/// HrdMeshDrive (cache/MeshDriveNode.h) from the same joint cache, but takes its frame from its
/// input `timeValue` (+ 0.01, truncated) and, instead of writing into the mesh-drive groups,
/// outputs a copy of every driven render mesh on `outputMeshes`: group 0's meshes first, in
/// render-mesh order, then group 1's, and so on. The "MDGGrp_" groups must still exist and match
/// the type list in number. It runs when the host evaluates `outputMeshes` after `timeValue`
/// changed; a change within one frame stops silently and keeps the output.
///
/// `disable` turns the compute off (the output keeps its value). Without any 3-D view (a batch
/// host) the progress window is switched off with "Turn off progress feedback automatically.".
/// After a drive, with the settings node's `cacheAction` on, it runs the interface scripts'
/// Python "HrdPostDriveMeshAutoTex()". A drive that stops leaves the output as it was. The node
/// stores its switches and `timeValue`, not the meshes. Main thread only.

#include "cache/MeshDriveSetup.h"
#include "core/AttributeTable.h"

#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

namespace throng {

/// "Turn off progress feedback automatically."
extern const char* const kMeshDriveBatchNotice;
/// "HrdPostDriveMeshAutoTex()"
extern const char* const kMeshDriveAutoTexCall;

class HrdMeshDriveIM : public MPxNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140903;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdMeshDriveIM"

  ~HrdMeshDriveIM() override;
  static void* creator();
  /// `disable`, `showProgress`, `time`, `timeValue` (affects `outputMeshes`), `outputMeshes`.
  static MStatus initialize();
  static AttrTable attributeTable();

  /// `outputMeshes`: drives the frame of `timeValue`; any other plug does nothing. Success in
  /// every case.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;

  int lastDrivenFrame() const { return lastDrivenFrame_; }
  const MeshDriveSetup& setup() const { return setup_; }

 private:
  void drive(MDataBlock& block);

  MeshDriveSetup setup_;
  int lastDrivenFrame_ = -9999;
};

}  // namespace throng
