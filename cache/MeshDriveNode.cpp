/*
 * Drives the scene's mesh-drive groups in place for the host's current frame. A pull on the drive
 * plug checks the cache folder, makes sure the setup is built and its nodes exist, and skips a
 * frame equal to the last one. It then reads the frame file once and passes one reader through the
 * groups, each taking its block where the previous one ended. After each block the deformed source
 * meshes are copied into that group's own meshes, so groups finished before an error keep their
 * new points.
 */
#include "cache/MeshDriveNode.h"

#include "core/ScriptPrint.h"

#include <maya/MAnimControl.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MProgressWindow.h>
#include <maya/MTime.h>

#include <new>
#include <vector>

namespace throng {
namespace {

using T = AttrType;

// Indexes `kRows` and `gAttributes` alike; a new attribute needs its enumerator and its row at the
// same position.
enum Row { kShowProgress, kEntry, kDrive, kRowCount };

const AttrRow kRows[] = {
    {"showProgress", "showp", T::Bool},
    {"_EntryMsg", "ems", T::Bool, 0, kNotStored},
    {"_DriveMsg", "dms", T::Bool, 0, kNotStored},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kRowCount, "one row per attribute");

MObject gAttributes[kRowCount];

}  // namespace

const MTypeId HrdMeshDrive::kTypeId(HrdMeshDrive::kTypeIdValue);
const char* const HrdMeshDrive::kTypeName = "HrdMeshDrive";

HrdMeshDrive::~HrdMeshDrive() = default;

void* HrdMeshDrive::creator() {
  return new (std::nothrow) HrdMeshDrive;
}

MStatus HrdMeshDrive::initialize() {
  const MStatus status = createAttributes(kRows, gAttributes);
  if (!status) return status;
  // Dirtying `_EntryMsg` is what dirties `_DriveMsg`; `showProgress` has no such effect and is
  // just read during the drive.
  return declareAffects(gAttributes[kEntry], &gAttributes[kDrive], 1);
}

AttrTable HrdMeshDrive::attributeTable() {
  return AttrTable(kRows);
}

MStatus HrdMeshDrive::compute(const MPlug& plug, MDataBlock& block) {
  if (plug == gAttributes[kDrive]) drive(block.inputValue(gAttributes[kShowProgress]).asBool());
  return MS::kSuccess;
}

void HrdMeshDrive::drive(bool showProgress) {
  const MeshDriveSettings settings = readMeshDriveSettings();
  // Truncated, not rounded: a current time of 12.75 drives frame 12.
  const int frame = static_cast<int>(MAnimControl::currentTime().as(MTime::uiUnit()));
  if (settings.paths.folder.empty()) {
    MGlobal::displayError(kMeshDrivePathError);
    return;
  }
  if (!setup_.ready() || !setup_.alive()) {
    // `true` also collects the meshes below each group, which `copyGroupMeshes` needs as its
    // targets.
    if (setup_.build(settings.typeListPath(), true) != MeshDriveSetupResult::kReady) return;
  }
  if (frame == lastDrivenFrame_) {
    melPrint(kMeshDriveSameFrame, true);
    return;
  }
  // Recorded before the file is read, so the same-frame test also holds back a repeat of a frame
  // that failed from here on.
  lastDrivenFrame_ = frame;
  printDriveFrame(frame);

  std::vector<float> values;
  if (!readJointCacheFile(settings.framePath(frame), &values)) {
    MGlobal::displayError(kMeshDriveNoFrameFile);
    return;
  }
  const size_t groups = setup_.groups().size();
  if (showProgress && !startDriveProgress(groups)) return;
  DrivePercentLines lines(groups);
  JointFrameReader reader(values.data(), values.size());
  for (size_t g = 0; g < groups; ++g) {
    if (showProgress) {
      advanceDriveProgress();
    }
    lines.atGroup(g);
    const AgentBlockResult result = setup_.applyAgentBlock(g, &reader);
    if (result != AgentBlockResult::kDriven) {
      reportAgentBlock(result);
      if (showProgress) MProgressWindow::endProgress();
      return;
    }
    // Must come before the next block: a later group of the same type poses the same rig again and
    // would change these source meshes.
    copyGroupMeshes(setup_.groups()[g]);
  }
  if (showProgress) {
    MProgressWindow::endProgress();
  } else {
    melPrint(kMeshDriveDone, true);
  }
}

}  // namespace throng
