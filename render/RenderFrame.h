#pragma once
/// What the RenderMan render writes before each world block: the settings it reads from the
/// settings node, the names of its files, the render camera sampled at each motion sample, the
/// image options, and the frame with its displays, projection, clipping, shutter and camera (or,
/// in the shadow-map pass, a light as the camera).
///
/// RenderCommandState is the working state of one render invocation; the frame writer fills
/// `currentPass` and calls these steps in the order the RenderMan context needs them. In archive
/// mode writeImageOptions and beginFrame write nothing. Main thread only.

#include "render/FilmFrustum.h"
#include "render/RenderSettings.h"

#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MString.h>

#include <string>
#include <vector>

namespace throng {

/// The render camera at one motion sample.
struct CameraSample {
  MMatrix worldToCamera;  ///< the inverse of the camera's world transformation, its z scale negated
  double nearPlane = 0.0, farPlane = 0.0;  ///< handed to RiClipping
  double fov = 0.0;                        ///< radians: horizontal field of view / the fov ratio
  int orthographic = 0;
  MString name;
  bool motion = false;     ///< the camera's motion blur switch (sample 0)
  double shutter = 0.0;    ///< shutter angle x 0.5 / 3.14159 (sample 0)
  std::string displayMode; ///< "rgb" with `image`, then "a" with `mask`, then "z" with `depth`
};

struct RenderCommandState {
  RenderSettings settings;
  MObject cameraNode;  ///< the render camera's shape; null when none was found
  int currentPass = 0;
  std::string secondDisplayName;  ///< the colour pass's normal image (set by currentImageFileNames)
  CameraSample samples[2];
  bool cameraMotion = false;
  double fovRatio = 1.0;
  float cameraNear = 0.0f, cameraFar = 0.0f;  ///< the camera's own planes
  bool frameBegun = false;
  /// Procedural agents only: every skinned mesh of the agent types and, per mesh, the bones that
  /// move it (gathered once per render).
  std::vector<MDagPath> skinnedMeshes;
  std::vector<std::vector<int>> usedBones;
};

/// Reads the settings from the first settings node (all zero, false or empty without one), applies
/// the settings' rules and finds the render camera: the active view's in frame-buffer mode, else the
/// last camera shape named `camera`.
void readRenderSettings(RenderCommandState* state);

/// Sets the settings node's `currentPass` to the state's.
void publishCurrentPass(const RenderCommandState& state);

/// The image names of the current pass; keeps the second display name in the state.
ImageFileNames currentImageFileNames(RenderCommandState* state, int frame, int tileX, int tileY);

/// The RIB file name of the current pass, printed to the script editor.
std::string currentRibFileName(const RenderCommandState& state, int frame, int tileX, int tileY);

/// The film back of a camera shape.
FilmBack filmBackOf(const MObject& camera);

/// Takes the render camera into sample 0, or into sample 1 when `sampleIndex` is 1 and the camera
/// has motion blur. Nothing without a camera.
void sampleCamera(RenderCommandState* state, int sampleIndex);

/// RiPixelFilter by `filterFunc` (1 to 5); none for any other code.
void emitPixelFilter(const RenderSettings& settings);

/// The image options of one context. `light`: the light of the shadow-map pass, else null.
bool writeImageOptions(const RenderCommandState& state, const MDagPath* light);

/// The frame, its displays, projection, clipping, shutter and camera. In the shadow-map pass
/// `light` is the light whose depth map renders to the map named from the image name and
/// `lightIndex`; elsewhere it is null.
bool beginFrame(RenderCommandState* state, int frame, const std::string& imageName, const std::string& imageFormat,
                const MDagPath* light, int lightIndex);

}  // namespace throng
