/*
 * Computes everything about a render that needs no scene access: which passes run, how settings
 * limit one another, and what each file is called. A file name is put together from the output
 * folder, the pass and camera folders, the base name, the pass infix, the tile text and a tail
 * with frame and extension. Images and RIB files share the tile and tail helpers, so one tile and
 * frame is numbered alike in both.
 */
#include "render/RenderSettings.h"

#include "core/Text.h"

namespace throng {

namespace {

struct RenderPassFolders {
  int code;
  const char* folder;     ///< image folder
  const char* infix;      ///< image infix
  const char* ribInfix;   ///< RIB infix (no trailing "_" for the ray-traced and colour passes)
};

// The two shadow rows have equal names. The shadow-map pass always renders in process, so only the
// other one writes a RIB file under that name.
constexpr RenderPassFolders kRenderPassFolders[] = {
    {kPassBeauty, "/beauty/", "_beauty_", "_beauty_"},
    {kPassShadowMap, "/shadow/", "_shadow_", "_shadow_"},
    {kPassShadow, "/shadow/", "_shadow_", "_shadow_"},
    {kPassOcclusion, "/occlusion/", "_occlusion_", "_occlusion_"},
    {kPassDepth, "/depth/", "_depth_", "_depth_"},
    {kPassLight, "/light/", "_light_", "_light_"},
    {kPassRtShadow, "/rtshadow/", "_rtshadow_", "_rtshadow"},
    {kPassColor, "/color/", "_color_", "_color"},
    {kPassRtShadowAgent, "/rtshadow/", "_rtshadowAgent_", "_rtshadowAgent"},
    {kPassRtShadowTerrain, "/rtshadow/", "_rtshadowTerrain_", "_rtshadowTerrain"},
};

// An unknown code has no folder and no infix.
RenderPassFolders renderPassFoldersOf(int pass) {
  for (const RenderPassFolders& row : kRenderPassFolders)
    if (row.code == pass) return row;
  return {pass, "/", "", ""};
}

std::string renderFrameText(const RenderSettings& settings, int frame) {
  return text::paddedFrameNumber(static_cast<short>(frame), settings.framePadding, 0);
}

}  // namespace

std::vector<int> renderPassList(const RenderPassSwitches& s) {
  std::vector<int> passes;
  if (s.beauty) passes.push_back(kPassBeauty);
  // The map code goes in directly before the shadow code; applyRenderSettingRules relies on this
  // to keep the pair together.
  if (s.shadow) {
    passes.push_back(kPassShadowMap);
    passes.push_back(kPassShadow);
  }
  if (s.occlusion) passes.push_back(kPassOcclusion);
  if (s.depth) passes.push_back(kPassDepth);
  if (s.light) passes.push_back(kPassLight);
  if (s.rtShadow) passes.push_back(kPassRtShadow);
  if (s.color) passes.push_back(kPassColor);
  if (s.rtShadowAgent) passes.push_back(kPassRtShadowAgent);
  if (s.rtShadowTerrain) passes.push_back(kPassRtShadowTerrain);
  return passes;
}

void applyRenderSettingRules(RenderSettings* settings) {
  RenderSettings& s = *settings;
  // {0, -1, 1} is cut to {0}, while {-1, 1, 6} keeps {-1, 1}. The size test matters because
  // resizing a single-entry list to 2 would append a 0, which is the beauty pass.
  if (s.frameBuffer && !s.passes.empty()) s.passes.resize(s.passes.front() == kPassShadowMap && s.passes.size() > 1 ? 2 : 1);
  // A shutter that closes before it opens gives a negative length and also ends up here.
  if (s.shutterClose - s.shutterOpen < 0.01f) {
    s.motionBlur = false;
    s.deformBlur = false;
  }
  // One zero replaces both sizes: 1920 x 0 becomes 640 x 480, not 1920 x 480.
  if (s.resolutionX == 0 || s.resolutionY == 0) {
    s.resolutionX = 640;
    s.resolutionY = 480;
  }
  if (s.frameBuffer || !s.renderMode) s.procPrim = false;
  s.programPath = procedureProgramPath(s.runProgramFolder, s.useDynamicLoad);
  s.assetsFolder = s.outputFolder + "/ProcPrimAssets/";
}

std::string procedureProgramPath(const std::string& folder, bool useDynamicLoad) {
  return folder + (useDynamicLoad ? "/HrdRManDSO" : "/HrdRunProgram");
}

const char* imageFormatText(int format) {
  switch (format) {
    case 1: return "iff";
    case 2: return "tga";
    case 3: return "gif";
    default: return "tiff";
  }
}

// Tile (1, 0) of a 2 x 1 grid gives "_1_0_"; both splits must be exactly 1 for the text to be left
// out.
std::string tileText(int splitX, int splitY, int tileX, int tileY) {
  if (splitX == 1 && splitY == 1) return std::string();
  return "_" + text::shortToString(tileX) + "_" + text::shortToString(tileY) + "_";
}

// With frame "0007" and extension "tiff", scheme 1 gives ".tiff.0007" and scheme 4 "_0007.tiff".
// Scheme 3 puts no separator before the digits, so they join whatever comes before them.
std::string namingSchemeTail(int scheme, const std::string& frame, const std::string& extension) {
  switch (scheme) {
    case 1: return "." + extension + "." + frame;
    case 2: return "." + frame;
    case 3: return frame + "." + extension;
    case 4: return "_" + frame + "." + extension;
    default: return "." + frame + "." + extension;
  }
}

// With output folder "/out", camera "camShape", image name "crowd", a single tile, scheme 0 and
// frame text "0007", a beauty TIFF becomes "/out/beauty/camShape/crowd_beauty_.0007.tiff".
ImageFileNames imageFileNames(const RenderSettings& settings, int pass, int frame, int tileX, int tileY) {
  const RenderPassFolders row = renderPassFoldersOf(pass);
  const std::string camera = settings.cameraName + "/";
  std::string folder = row.folder, infix = row.infix;
  std::string normalFolder = pass == kPassColor ? "/normal/" : "";
  if (settings.fullUserPath) {
    // The base name stands right below the output folder, as the RIB file's does.
    folder = "/";
    infix.clear();
    // The colour pass keeps "/normal/" here. With the infix gone, that folder alone tells the
    // normal image's name from the main image's.
    if (normalFolder.empty()) normalFolder = "/";
  } else {
    folder += camera;
    // Only the colour pass shows its second display; the others' stands beside it with a "/".
    normalFolder = (normalFolder.empty() ? "/" : normalFolder) + camera;
  }
  ImageFileNames names;
  names.format = imageFormatText(settings.imageFormat);
  const std::string tail = tileText(settings.splitX, settings.splitY, tileX, tileY) +
                           namingSchemeTail(settings.namingScheme, renderFrameText(settings, frame), names.format);
  names.main = settings.outputFolder + folder + settings.imageName + infix + tail;
  // The second name carries no infix: the colour pass of the example above gives
  // "+/out/normal/camShape/crowd.0007.tiff".
  names.secondDisplay = "+" + settings.outputFolder + normalFolder + settings.imageName + tail;
  return names;
}

// For the colour pass, tile (1, 0) of a 2 x 2 grid gives
// "/out/rib/camShape/crowd_color_1_0_.0007.rib": the tile text brings the underscore that this
// infix lacks. Compression does not change the name.
std::string ribFileName(const RenderSettings& settings, int pass, int frame, int tileX, int tileY) {
  const RenderPassFolders row = renderPassFoldersOf(pass);
  const std::string folder = settings.fullUserPath ? "/" : "/rib/" + settings.cameraName + "/";
  const std::string infix = settings.fullUserPath ? "" : row.ribInfix;
  return settings.outputFolder + folder + settings.ribName + infix +
         tileText(settings.splitX, settings.splitY, tileX, tileY) +
         namingSchemeTail(settings.namingScheme, renderFrameText(settings, frame), "rib");
}

}  // namespace throng
