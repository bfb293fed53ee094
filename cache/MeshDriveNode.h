#pragma once
/// HrdMeshDrive: deforms the meshes of the scene's mesh-drive groups frame by frame from a joint
/// cache (cache/JointCacheFile.h), without the crowd. Pulling `_DriveMsg` (the frame driver at every
/// time change unless `manualMeshDrive`, or the utility command) drives the frame of the host's
/// current time, truncated: for every group in order, the next agent block of the frame file
/// poses the original rig of the group's type, sets the points of the type's meshes that feed
/// cloth, and the points of the type's deformed render meshes are copied into the group's meshes
/// (cache/MeshDriveSetup.h pairs them, once, and again when a node it found is gone).
///
/// A second pull at the same frame prints "Same frame ignore..." and drives nothing, also when the
/// first one failed. The traces go to the script editor ("Current Frame: ", "Driving Mesh: " p "%",
/// "Done! Start to processing and rendering."), or, with `showProgress`, the drive runs in the
/// host's progress window. The node stores nothing but `showProgress`; the compute never marks
/// `_DriveMsg` clean, so every pull runs it. Main thread only.

#include "cache/MeshDriveSetup.h"
#include "core/AttributeTable.h"

#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdMeshDrive : public MPxNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140899;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdMeshDrive"

  ~HrdMeshDrive() override;
  static void* creator();
  /// `showProgress`, `_EntryMsg` (affects `_DriveMsg`), `_DriveMsg`.
  static MStatus initialize();
  static AttrTable attributeTable();

  /// `_DriveMsg`: drives the current frame; any other plug does nothing. Success in every case.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;

  /// The frame of the last drive; -9999 before the first.
  int lastDrivenFrame() const { return lastDrivenFrame_; }
  const MeshDriveSetup& setup() const { return setup_; }

 private:
  void drive(bool showProgress);

  MeshDriveSetup setup_;
  int lastDrivenFrame_ = -9999;
};

}  // namespace throng
