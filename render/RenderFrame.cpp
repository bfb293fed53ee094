/*
 * Turns the settings node and the render camera into the RenderMan calls that come before a world
 * block. Settings are read once into RenderCommandState, then each motion sample of the camera is
 * stored there, and the image options and the frame are written from that state alone, apart from
 * the light of a shadow map. The camera must therefore be sampled, and the image names made,
 * before beginFrame runs. Options come before the frame, since RiFormat and its neighbours set up
 * the image the frame renders.
 */
#include "render/RenderFrame.h"

#include "core/GlobalNode.h"
#include "core/PlugValues.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "render/RibLightData.h"

#include <maya/M3dView.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MTransformationMatrix.h>

#include <ri.h>

#include <cmath>

namespace throng {

namespace {

// Degrees in one radian, rounded to four decimals: a cone angle of 0.6981317 becomes 40.0.
constexpr double kRenderRadiansToDegrees = 57.2958;

// A settings node lacking the attribute gives an empty text instead of a read from a plug that
// does not exist.
std::string renderGlobalText(const MObject& global, const char* name) {
  if (!hasAttribute(global, name)) return std::string();
  return namedPlug(global, name).asString().asChar();
}

// The walk does not stop at a match, so of several shapes with the same name the last one visited
// wins. Names are compared with the shape's, not with its transform's. The result is null when
// nothing matches.
MObject lastCameraNamed(const std::string& name) {
  MObject found;
  for (MItDependencyNodes it(MFn::kCamera); !it.isDone(); it.next()) {
    const MObject camera = it.item();
    if (name == MFnDependencyNode(camera).name().asChar()) found = camera;
  }
  return found;
}

MObject activeViewCamera() {
  MStatus status;
  const M3dView view = M3dView::active3dView(&status);
  MDagPath camera;
  if (!status || !view.getCamera(camera)) return MObject();
  // The view may hand back the camera's transform, while the attributes read later are on the
  // shape.
  if (!camera.node().hasFn(MFn::kCamera)) camera.extendToShape();
  return camera.node();
}

// The world matrix as a transformation with its scale multiplied by (1, 1, -1), inverted: the
// host's camera looks down -z in a right-handed frame, RenderMan's down +z.
MMatrix renderWorldToCamera(const MMatrix& world) {
  MTransformationMatrix transformation(world);
  double scale[3];
  transformation.getScale(scale, MSpace::kTransform);
  // An unmoved, unscaled camera gets the scale (1, 1, -1), whose inverse is itself: a point at z =
  // -5, in front of the host's camera, lands at z = +5, in front of RenderMan's.
  scale[2] = -scale[2];
  transformation.setScale(scale, MSpace::kTransform);
  return transformation.asMatrix().inverse();
}

// Both sides use row vectors with the translation in the last row, so elements are copied without
// transposing. RiTransform replaces the current transformation instead of adding to it, so earlier
// transforms do not matter.
void emitRenderTransform(const MMatrix& m) {
  RtMatrix out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[r][c] = static_cast<RtFloat>(m(r, c));
  RiTransform(out);
}

void emitRenderDisplay(const std::string& name, const std::string& type, const std::string& mode) {
  RiDisplay(const_cast<char*>(name.c_str()), const_cast<RtToken>(type.c_str()), const_cast<RtToken>(mode.c_str()),
            RI_NULL);
}

void emitRenderPerspective(double degrees) {
  // The parameter list takes the address of an RtFloat, so the double has to be narrowed into a
  // variable first.
  RtFloat fov = static_cast<RtFloat>(degrees);
  RiProjection(const_cast<RtToken>("perspective"), "fov", &fov, RI_NULL);
}

bool isRenderShadowingPass(int pass) { return pass == kPassShadowMap || pass == kPassShadow; }

void beginShadowMapFrame(const RenderCommandState& state, const std::string& imageName, const MDagPath& light,
                         int lightIndex) {
  // The path may end at the light's transform. The attributes are read from the shape, the
  // placement from the path as given.
  MDagPath shape = light;
  if (!shape.node().hasFn(MFn::kLight)) shape.extendToShape();
  const ShadowMapNames names = shadowMapFileNames(shape.node(), imageName.c_str(), lightIndex);
  emitRenderDisplay(names.mapFile.asChar(), "shadowmap", "z");
  const bool cone = hasAttribute(shape.node(), "coneAngle");
  // Lights without a cone angle get a fixed 40 degree view.
  emitRenderPerspective(cone ? plugDouble(shape.node(), "coneAngle") * kRenderRadiansToDegrees : 40.0);
  // The light borrows the render camera's clipping range, so sample 0 must have been filled before
  // this.
  RiClipping(static_cast<RtFloat>(state.samples[0].nearPlane), static_cast<RtFloat>(state.samples[0].farPlane));
  emitRenderTransform(renderWorldToCamera(light.inclusiveMatrix()));
}

void beginCameraFrame(RenderCommandState* state, const std::string& imageName, const std::string& imageFormat) {
  const RenderSettings& s = state->settings;
  const CameraSample& first = state->samples[0];
  const bool shadowPass = state->currentPass == kPassShadow;
  if (s.frameBuffer) {
    emitRenderDisplay(imageName, "framebuffer", shadowPass ? "rgb" : first.displayMode);
  } else if (shadowPass) {
    emitRenderDisplay(imageName, imageFormat, "rgb");
  } else {
    emitRenderDisplay(imageName, imageFormat, first.displayMode);
    // The name comes from currentImageFileNames, which must have run for this pass. Its leading
    // "+" makes RenderMan add a display; without it the main image's display would be replaced.
    if (state->currentPass == kPassColor && s.normalOutput)
      emitRenderDisplay(state->secondDisplayName, imageFormat, "N");
  }
  // The stored angle is in radians and RenderMan wants degrees: 0.7854 becomes about 45.
  if (first.orthographic) RiProjection(const_cast<RtToken>("orthographic"), RI_NULL);
  else emitRenderPerspective(first.fov * 180.0 / M_PI);
  RiClipping(static_cast<RtFloat>(first.nearPlane), static_cast<RtFloat>(first.farPlane));
  state->cameraMotion = first.motion;
  if (state->cameraMotion || s.motionBlur || s.deformBlur) RiShutter(0.0f, static_cast<RtFloat>(first.shutter));
  // A motion block is written only when the two samples differ; a camera that stands still gets
  // one plain transform. With camera motion on, both samples must have been taken by now.
  if (state->cameraMotion && !(first.worldToCamera == state->samples[1].worldToCamera)) {
    RtFloat times[2] = {s.shutterOpen, s.shutterClose};
    RiMotionBeginV(2, times);
    emitRenderTransform(first.worldToCamera);
    emitRenderTransform(state->samples[1].worldToCamera);
    RiMotionEnd();
  } else {
    emitRenderTransform(first.worldToCamera);
  }
}

}  // namespace

// Fills a local record and stores it whole at the end. Without a settings node the defaults still
// pass through the rules, so the size becomes 640 x 480.
void readRenderSettings(RenderCommandState* state) {
  RenderSettings s;
  const MObject g = findGlobalNode();
  if (!g.isNull()) {
    s.compressRib = plugBool(g, "comprib");
    s.archiveMode = plugShort(g, "archiveMode");
    s.renderMode = plugBool(g, "renderMode");
    s.frameBuffer = plugBool(g, "framebuf");
    s.procPrim = plugBool(g, "procPrim");
    s.useDynamicLoad = plugElementBool(g, "boolMaster", kBoolMasterRenderManDso);
    s.runProgramFolder = renderGlobalText(g, "runProPath");
    s.fullUserPath = plugBool(g, "fullUserPath");
    s.outputFolder = renderGlobalText(g, "outputFolder");
    s.ribName = renderGlobalText(g, "outputRibs");
    s.imageName = renderGlobalText(g, "outputPics");
    s.namingScheme = plugShort(g, "extension");
    s.imageFormat = plugShort(g, "format");
    s.framePadding = plugShort(g, "framePadding");
    s.cameraName = renderGlobalText(g, "camera");
    s.resolutionX = plugShort(g, "resolutionX");
    s.resolutionY = plugShort(g, "resolutionY");
    s.splitX = plugShort(g, "splitX");
    s.splitY = plugShort(g, "splitY");
    s.pixelSamplesX = plugShort(g, "pixelSampleX");
    s.pixelSamplesY = plugShort(g, "pixelSampleY");
    s.pixelFilter = plugShort(g, "filterFunc");
    s.pixelFilterWidthX = plugFloat(g, "pixelFilterX");
    s.pixelFilterWidthY = plugFloat(g, "pixelFilterY");
    s.motionBlur = plugBool(g, "motionBlur");
    s.deformBlur = plugBool(g, "defMotionBlur");
    s.shutterOpen = plugFloat(g, "shutterOpen");
    s.shutterClose = plugFloat(g, "shutterClose");
    s.occlusionSamples = plugFloat(g, "occSample");
    for (unsigned i = 0; i < kRmAttrCount; ++i) s.rmAttr[i] = plugElementBool(g, "rmAttrList", i);
    RenderPassSwitches on;
    on.beauty = plugBool(g, "beauty");
    on.shadow = plugBool(g, "shadow");
    on.occlusion = plugBool(g, "occ");
    on.depth = plugBool(g, "depth");
    on.light = plugBool(g, "light");
    on.rtShadow = plugBool(g, "rtShadow");
    on.color = plugBool(g, "color");
    on.rtShadowAgent = plugElementBool(g, "renderPasses", kRenderPassSeven);
    on.rtShadowTerrain = plugElementBool(g, "renderPasses", kRenderPassEight);
    s.passes = renderPassList(on);
    // Only the colour pass writes the normal image, so the switch stays off when that pass is off.
    if (on.color) s.normalOutput = plugBool(g, "normal");
  }
  // Runs after the pass list is built, because frame-buffer mode shortens that list.
  applyRenderSettingRules(&s);
  state->cameraNode = s.frameBuffer ? activeViewCamera() : lastCameraNamed(s.cameraName);
  state->settings = s;
}

void publishCurrentPass(const RenderCommandState& state) {
  const MObject g = findGlobalNode();
  if (!g.isNull() && hasAttribute(g, "currentPass")) namedPlug(g, "currentPass").setInt(state.currentPass);
}

ImageFileNames currentImageFileNames(RenderCommandState* state, int frame, int tileX, int tileY) {
  ImageFileNames names = imageFileNames(state->settings, state->currentPass, frame, tileX, tileY);
  state->secondDisplayName = names.secondDisplay;
  return names;
}

std::string currentRibFileName(const RenderCommandState& state, int frame, int tileX, int tileY) {
  const std::string name = ribFileName(state.settings, state.currentPass, frame, tileX, tileY);
  melPrint(name.c_str(), true);
  return name;
}

// The host gives the apertures and film offsets in inches and the focal length in millimetres. The
// film fit is passed on as the host's own enum number.
FilmBack filmBackOf(const MObject& camera) {
  const MFnCamera fn(camera);
  FilmBack film;
  film.aspectRatio = fn.aspectRatio();
  film.horizontalAperture = fn.horizontalFilmAperture();
  film.verticalAperture = fn.verticalFilmAperture();
  film.horizontalOffset = fn.horizontalFilmOffset();
  film.verticalOffset = fn.verticalFilmOffset();
  film.nearPlane = fn.nearClippingPlane();
  film.focalLength = fn.focalLength();
  film.cameraScale = fn.cameraScale();
  film.filmFit = static_cast<int>(fn.filmFit());
  film.filmFitOffset = fn.filmFitOffset();
  return film;
}

// Every call refreshes the shutter and motion switch in sample 0, whichever sample is asked for.
// Without camera motion, index 1 overwrites sample 0, which then holds the camera as it stood at
// the latest call.
void sampleCamera(RenderCommandState* state, int sampleIndex) {
  const MObject camera = state->cameraNode;
  if (camera.isNull()) return;
  const MFnCamera fn(camera);
  // The resolution lock is off: the fits that cannot hold the image size take a ratio of 1.
  state->fovRatio = computeFovRatio(filmBackOf(camera), state->settings.resolutionX, state->settings.resolutionY,
                                    false);
  // The shutter angle is in radians, so this gives the open part of a frame: 180 degrees gives
  // 0.5, 144 degrees gives 0.4.
  state->samples[0].shutter = fn.shutterAngle() * 0.5 / 3.14159;
  state->samples[0].motion = fn.isMotionBlur();
  state->cameraMotion = state->samples[0].motion;

  CameraSample& sample = state->samples[state->cameraMotion && sampleIndex == 1 ? 1 : 0];
  MDagPath path;
  MDagPath::getAPathTo(camera, path);
  sample.worldToCamera = renderWorldToCamera(path.inclusiveMatrix());
  state->cameraNear = static_cast<float>(fn.nearClippingPlane());
  state->cameraFar = static_cast<float>(fn.farClippingPlane());
  // When this switch is on, a fixed wide range replaces the camera's planes for RiClipping;
  // cameraNear and cameraFar keep the camera's own values.
  const bool bestFit = fn.isClippingPlanes();
  sample.nearPlane = bestFit ? 0.01 : fn.nearClippingPlane();
  sample.farPlane = bestFit ? 100000.0 : fn.farClippingPlane();
  sample.name = MFnDependencyNode(camera).name();
  sample.orthographic = fn.isOrtho() ? 1 : 0;
  // Needs the ratio computed above: 0.9 radians with a ratio of 1.5 gives 0.6.
  sample.fov = fn.horizontalFieldOfView() / state->fovRatio;
  // The letters are appended, so without clearing, a second call would give "rgbrgb".
  sample.displayMode.clear();
  if (plugBool(camera, "image")) sample.displayMode += "rgb";
  if (plugBool(camera, "mask")) sample.displayMode += "a";
  if (plugBool(camera, "depth")) sample.displayMode += "z";
}

void emitPixelFilter(const RenderSettings& settings) {
  // Any code outside 1 to 5 returns before the call, so a null filter is never passed and the
  // renderer keeps its current one.
  RtFilterFunc filter = nullptr;
  switch (settings.pixelFilter) {
    case 1: filter = RiBoxFilter; break;
    case 2: filter = RiTriangleFilter; break;
    case 3: filter = RiCatmullRomFilter; break;
    case 4: filter = RiGaussianFilter; break;
    case 5: filter = RiSincFilter; break;
    default: return;
  }
  RiPixelFilter(filter, settings.pixelFilterWidthX, settings.pixelFilterWidthY);
}

bool writeImageOptions(const RenderCommandState& state, const MDagPath* light) {
  const RenderSettings& s = state.settings;
  if (s.archiveMode != 0) return true;
  const bool shadowMap = state.currentPass == kPassShadowMap && light != nullptr;
  if (shadowMap) {
    MDagPath shape = *light;
    if (!shape.node().hasFn(MFn::kLight)) shape.extendToShape();
    // The depth map is square, with the light's own resolution in place of the image size.
    const int d = static_cast<int>(plugFloat(shape.node(), "dmapResolution"));
    RiFormat(d, d, 1.0f);
  } else {
    RiFormat(s.resolutionX, s.resolutionY, 1.0f);
  }
  RiOrientation(const_cast<RtToken>("rh"));
  // The two shadow passes draw only surfaces facing the viewpoint; the other passes draw both
  // sides.
  RiSides(isRenderShadowingPass(state.currentPass) ? 1 : 2);
  RiPixelSamples(static_cast<RtFloat>(s.pixelSamplesX), static_cast<RtFloat>(s.pixelSamplesY));
  emitPixelFilter(s);
  // The midpoint filter stores a depth between the two nearest surfaces, which keeps a lit surface
  // from shadowing itself. Shadow maps also switch off jitter, so that depths are sampled at
  // regular positions.
  const char* depthFilter = shadowMap ? "midpoint" : "min";
  RtInt jitter = shadowMap ? 0 : 1;
  RiHider(const_cast<RtToken>("hidden"), "uniform string depthfilter", &depthFilter, "uniform integer jitter", &jitter,
          RI_NULL);
  return true;
}

bool beginFrame(RenderCommandState* state, int frame, const std::string& imageName, const std::string& imageFormat,
                const MDagPath* light, int lightIndex) {
  if (state->settings.archiveMode != 0) return true;
  RiFrameBegin(frame);
  // Marks the frame as open, so the caller can tell whether there is one to end. Archive mode has
  // returned by now and leaves the mark untouched.
  state->frameBegun = true;
  // A shadow-map pass without a light falls back to the render camera.
  if (state->currentPass == kPassShadowMap && light != nullptr) beginShadowMapFrame(*state, imageName, *light, lightIndex);
  else beginCameraFrame(state, imageName, imageFormat);
  return true;
}

}  // namespace throng
