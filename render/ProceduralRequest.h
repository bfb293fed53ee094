#pragma once
/// The agent procedural of a RenderMan frame, host-free: the request text that tells the
/// render-time procedural which assets, agent type, render mesh, shutter and pose to build, the
/// pose text of one sample, the data block handed to the renderer with its free routine, and the
/// choice between the run-program and the dynamic-load kind.
///
/// Request: "ThrongSession: " + assets folder + " " + agent type + " " + render-mesh index + " " +
/// motion flag ("1 " with a first-sample pose, else "0 ") + shutter open + " " + shutter close +
/// " " + [first-sample pose] + pose. Shutter times are "%f" cut (not rounded) after the third
/// decimal. A pose text gives every bone of the agent type, in bone-list order, either its twelve
/// pose numbers (rows 0 to 3, columns 0 to 2, "%f" cut after the fifth decimal), each followed by
/// a blank, or "* " for a bone that does not move this render mesh; so a pose and the request end
/// with a blank.

#include "render/PoseStrings.h"

#include <string>

namespace throng {

/// The request's marker, with its blank.
constexpr const char* kProceduralRequestMarker = "ThrongSession: ";
/// The part of a program path that selects the run-program kind.
constexpr const char* kRunProgramMarker = "HrdRun";

/// "%f" of the time cut after the third decimal: 0.5 gives "0.500", 0.9999 "0.999", -0.25 "-0.250".
std::string shutterTimeText(float time);

/// What one agent render mesh's request says.
struct ProceduralRequest {
  std::string assetsFolder;  ///< the assets root, written as it stands ("<out>/ProcPrimAssets/")
  int agentType = 0;
  int geometryIndex = 0;
  float shutterOpen = 0.0f;
  float shutterClose = 0.0f;
  std::string firstPose;  ///< the pose of sample 0 under deformation blur; empty otherwise
  std::string pose;       ///< the pose of this sample
};

/// The request text (see the header).
std::string proceduralRequestString(const ProceduralRequest& request);

/// Appends "* ", the pose of a bone that does not move the render mesh.
void appendUnusedBonePose(std::string* poseText);

/// True when the program path holds "HrdRun" anywhere (case-sensitive): the procedural is a
/// program that the renderer runs; otherwise a library that it loads.
bool usesRunProgram(const std::string& programPath);

/// The data block of a procedural, as the renderer takes it: two C strings (the program path, then
/// the request), the strings and the block allocated with the C allocator. Null when memory runs
/// out (nothing is left allocated then).
void* newProceduralBlock(const std::string& programPath, const std::string& request);
/// Frees a block of newProceduralBlock: both strings, then the block. Null is ignored.
void releaseProceduralBlock(void* block);

/// The free routine handed to the renderer with every procedural. releaseProceduralBlock unless
/// the plug-in installed its exported `freestrings` (which does the same); null puts the default
/// back.
using ProceduralFreeRoutine = void (*)(void*);
ProceduralFreeRoutine proceduralFreeRoutine();
void setProceduralFreeRoutine(ProceduralFreeRoutine routine);

}  // namespace throng
