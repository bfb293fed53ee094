/*
 * Turns a frame number into copies of the driven render meshes on an array output. A pull on the
 * output reads the settings, builds the rig setup when none is usable, loads that frame's joint
 * values and then walks the groups in order. Each group's block poses the shared scene rig, and
 * the deformed meshes are copied into a local array builder before the next group is posed. The
 * builder reaches the output only after the last group, so a drive that stops midway publishes
 * nothing, though the rigs it already posed stay posed.
 */
#include "cache/MeshDriveIMNode.h"

#include "core/ScriptPrint.h"

#include <maya/M3dView.h>
#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MProgressWindow.h>

#include <new>
#include <vector>

namespace throng {

const char* const kMeshDriveBatchNotice = "Turn off progress feedback automatically.";
const char* const kMeshDriveAutoTexCall = "HrdPostDriveMeshAutoTex()";

namespace {

using T = AttrType;

// These values index both `kRows` and `gAttributes`, so the order here has to follow the rows
// below; the assertion after the table compares only the number of rows.
enum Row { kDisable, kShowProgress, kTime, kTimeValue, kOutputMeshes, kRowCount };

const AttrRow kRows[] = {
    {"disable", "dsab", T::Bool},
    {"showProgress", "showp", T::Bool},
    {"time", "tme", T::Time},
    {"timeValue", "tmev", T::Float},
    {"outputMeshes", "outs", T::Mesh, 0, kArray | kNotStored | kArrayBuilder},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kRowCount, "one row per attribute");

MObject gAttributes[kRowCount];

}  // namespace

const MTypeId HrdMeshDriveIM::kTypeId(HrdMeshDriveIM::kTypeIdValue);
const char* const HrdMeshDriveIM::kTypeName = "HrdMeshDriveIM";

HrdMeshDriveIM::~HrdMeshDriveIM() = default;

void* HrdMeshDriveIM::creator() {
  return new (std::nothrow) HrdMeshDriveIM;
}

MStatus HrdMeshDriveIM::initialize() {
  const MStatus status = createAttributes(kRows, gAttributes);
  if (!status) return status;
  // Only `timeValue` dirties the output. Changing `disable`, `showProgress` or `time` by itself
  // does not cause a new evaluation.
  return declareAffects(gAttributes[kTimeValue], &gAttributes[kOutputMeshes], 1);
}

AttrTable HrdMeshDriveIM::attributeTable() {
  return AttrTable(kRows);
}

MStatus HrdMeshDriveIM::compute(const MPlug& plug, MDataBlock& block) {
  if (plug == gAttributes[kOutputMeshes]) drive(block);
  return MS::kSuccess;
}

void HrdMeshDriveIM::drive(MDataBlock& block) {
  if (block.inputValue(gAttributes[kDisable]).asBool()) return;
  bool showProgress = block.inputValue(gAttributes[kShowProgress]).asBool();
  const MeshDriveSettings settings = readMeshDriveSettings();
  if (settings.paths.folder.empty()) {
    MGlobal::displayError(kMeshDrivePathError);
    return;
  }
  // The added 0.01 absorbs float error before truncation: 23.9999 becomes 24.0099 and gives frame
  // 24, not 23.
  const int frame = static_cast<int>(block.inputValue(gAttributes[kTimeValue]).asFloat() + 0.01f);
  if (!setup_.ready() || !setup_.alive()) {
    // `false` leaves the groups' target lists empty, since this node copies meshes to its output
    // and does not write into the groups.
    if (setup_.build(settings.typeListPath(), false) != MeshDriveSetupResult::kReady) return;
  }
  if (frame == lastDrivenFrame_) return;
  lastDrivenFrame_ = frame;
  if (!showProgress) {
    printDriveFrame(frame);
  }
  std::vector<float> values;
  if (!readJointCacheFile(settings.framePath(frame), &values)) {
    MGlobal::displayError(kMeshDriveNoFrameFile);
    return;
  }
  // Clearing the local flag here, before the window is started, keeps the later branches
  // consistent: none of them advances or ends a window that was never opened.
  if (M3dView::numberOf3dViews() == 0) {
    showProgress = false;
    melPrint(kMeshDriveBatchNotice, true);
  }
  const size_t groups = setup_.groups().size();
  if (showProgress && !startDriveProgress(groups)) return;
  MArrayDataBuilder builder(&block, gAttributes[kOutputMeshes], setup_.sourceMeshCount());
  unsigned int element = 0;
  DrivePercentLines lines(groups);
  JointFrameReader reader(values.data(), values.size());
  for (size_t g = 0; g < groups; ++g) {
    if (showProgress) {
      advanceDriveProgress();
    } else {
      lines.atGroup(g);
    }
    const AgentBlockResult result = setup_.applyAgentBlock(g, &reader);
    if (result != AgentBlockResult::kDriven) {
      reportAgentBlock(result);
      if (showProgress) MProgressWindow::endProgress();
      return;
    }
    // The copy has to follow its own block directly, because groups of one type share a rig and a
    // later block poses it again.
    const MObjectArray& sources = setup_.groups()[g].sources;
    for (unsigned int i = 0; i < sources.length(); ++i) {
      // `element` keeps counting across groups: with 2 and 3 source meshes, group 0 fills elements
      // 0 and 1, group 1 fills 2 to 4.
      MDataHandle handle = builder.addElement(element++);
      MFnMeshData data;
      const MObject copy = data.create();
      MFnMesh().copy(sources[i], copy);
      handle.set(copy);
    }
  }
  MArrayDataHandle output = block.outputArrayValue(gAttributes[kOutputMeshes]);
  output.set(builder);
  output.setAllClean();
  // Runs after the output is set and clean, so the script is started only for a completed drive.
  if (settings.cacheAction) MGlobal::executePythonCommand(kMeshDriveAutoTexCall, false, false);
  if (showProgress) {
    MProgressWindow::endProgress();
  } else {
    melPrint(kMeshDriveDone, true);
  }
}

}  // namespace throng
