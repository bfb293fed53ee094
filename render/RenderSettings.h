#pragma once
/// The settings of one RenderMan render and the names of the files it writes: plain records and
/// functions of them, read from the settings node by render/RenderSettingsRead.h.
///
/// Passes, in the order they are rendered when switched on: 0 beauty, -1 the shadow maps of the
/// lights with depth-map shadows and 1 the shadow pass (both by `shadow`), 2 occlusion, 3 depth,
/// 4 light, 5 ray-traced shadow, 6 colour (with an optional normal image), 7 ray-traced shadow of
/// agents and 8 of terrain (`renderPasses` elements 0 and 1).

#include <string>
#include <vector>

namespace throng {

enum RenderPassCode : int {
  kPassShadowMap = -1,
  kPassBeauty = 0,
  kPassShadow = 1,
  kPassOcclusion = 2,
  kPassDepth = 3,
  kPassLight = 4,
  kPassRtShadow = 5,
  kPassColor = 6,
  kPassRtShadowAgent = 7,
  kPassRtShadowTerrain = 8,
};

/// The pass switches of the settings node.
struct RenderPassSwitches {
  bool beauty = false;
  bool shadow = false;
  bool occlusion = false;
  bool depth = false;
  bool light = false;
  bool rtShadow = false;
  bool color = false;
  bool rtShadowAgent = false;    ///< `renderPasses`[0]
  bool rtShadowTerrain = false;  ///< `renderPasses`[1]
};

/// What a render reads of the settings node at every invocation.
struct RenderSettings {
  bool compressRib = false;
  int archiveMode = 0;
  bool renderMode = false;  ///< on: RIB files per pass and tile; off: render in process
  bool frameBuffer = false;
  bool procPrim = false;
  bool useDynamicLoad = false;  ///< `boolMaster`[8]
  std::string runProgramFolder;  ///< `runProPath`
  std::string programPath;       ///< see procedureProgramPath
  bool fullUserPath = false;
  std::string outputFolder;
  std::string assetsFolder;  ///< outputFolder + "/ProcPrimAssets/"
  std::string ribName;       ///< `outputRibs`
  std::string imageName;     ///< `outputPics`
  int namingScheme = 0;      ///< `extension`
  int imageFormat = 0;       ///< `format`
  int framePadding = 0;
  std::string cameraName;
  int resolutionX = 0, resolutionY = 0;
  int splitX = 0, splitY = 0;
  int pixelSamplesX = 0, pixelSamplesY = 0;
  int pixelFilter = 0;  ///< `filterFunc`: 1 box, 2 triangle, 3 Catmull-Rom, 4 Gaussian, 5 sinc
  float pixelFilterWidthX = 0.0f, pixelFilterWidthY = 0.0f;
  bool motionBlur = false;
  bool deformBlur = false;
  float shutterOpen = 0.0f, shutterClose = 0.0f;
  float occlusionSamples = 0.0f;
  bool rmAttr[8] = {false, false, false, false, false, false, false, false};
  std::vector<int> passes;
  bool normalOutput = false;  ///< the colour pass also writes a normal image
};

/// The pass codes of the switched-on passes, in render order.
std::vector<int> renderPassList(const RenderPassSwitches& switches);

/// The rules applied once the attributes are read: the frame buffer keeps only the first pass (the
/// first two when it is the shadow-map pass); a shutter shorter than 0.01 switches both blurs off;
/// a zero resolution becomes 640 x 480; procedurals only go into RIB files (off in frame-buffer
/// mode and when rendering in process); the program path and the assets folder.
void applyRenderSettingRules(RenderSettings* settings);

/// folder + "/HrdRManDSO" with the dynamic-load procedural, else folder + "/HrdRunProgram".
std::string procedureProgramPath(const std::string& folder, bool useDynamicLoad);

/// "tiff", "iff", "tga", "gif" for the codes 0 to 3, "tiff" for any other.
const char* imageFormatText(int format);

/// Empty for a 1 x 1 grid, else "_" + tileX + "_" + tileY + "_".
std::string tileText(int splitX, int splitY, int tileX, int tileY);

/// The name's end after the tile text, with F the frame text and E the extension (empty E: none):
/// scheme 1 ".E.F", 2 ".F", 3 "F.E", 4 "_F.E", 0 and any other ".F.E".
std::string namingSchemeTail(int scheme, const std::string& frame, const std::string& extension);

/// The names of one pass, tile and frame's images.
struct ImageFileNames {
  std::string main;           ///< the main image
  std::string format;         ///< the format text: display type and extension
  std::string secondDisplay;  ///< "+" + the normal image of the colour pass
};

/// The image names. With `fullUserPath` the pass folder, the camera folder and the infix are left
/// out and the base name stands right below the output folder, after a "/".
ImageFileNames imageFileNames(const RenderSettings& settings, int pass, int frame, int tileX, int tileY);

/// The RIB file name of one pass, tile and frame: below "/rib/" and the camera's folder, or right
/// below the output folder with `fullUserPath`.
std::string ribFileName(const RenderSettings& settings, int pass, int frame, int tileX, int tileY);

}  // namespace throng
