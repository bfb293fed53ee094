// What the render writes before each world block, against the recorder: the settings read from the
// settings node, the displays by camera switches and pass, the shutter and the camera's motion
// block, the projection, the shadow-map frame of a spot light, the two hiders and the pixel filter.

#include "core/PlugValues.h"
#include "render/RenderFrame.h"

#include "RenderFixture.h"

#include <maya/MFnDependencyNode.h>

#include <cmath>

namespace {

using namespace rendertest;
using rihost::RibRequest;
using throng::RenderCommandState;

// The recorded requests' names, in order, without the frame's end that the recording adds.
std::vector<std::string> frameRequestNames(const std::vector<RibRequest>& calls) {
  std::vector<std::string> names;
  for (const RibRequest& r : calls)
    if (r.name != "FrameEnd") names.push_back(r.name);
  return names;
}

// Returns a pointer into the given vector, so the recording must outlive it, and null when no
// request has that name. A temporary recording, as in firstFrameRequest(frame(), "Shutter"), lasts
// just to the end of that statement.
const RibRequest* firstFrameRequest(const std::vector<RibRequest>& calls, const std::string& name) {
  for (const RibRequest& r : calls)
    if (r.name == name) return &r;
  return nullptr;
}

// Holds one scene camera and the state that drives the frame. A test edits the scene with mel,
// copies the camera into state_ with sampleCamera, then records a frame. The order matters: a
// camera edit made after the sampling belongs to the next sample, so tests sample again after
// changing the camera.
class RenderFrames : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The camera stands 10 units along z so that its transform is not the identity. Best-fit
    // clipping is switched off here so that the camera's own near and far planes are the ones
    // expected later.
    mel("createNode transform -n cam; createNode camera -n camShape -p cam; setAttr cam.translateZ 10;"
        "setAttr camShape.bestFitClippingPlanes 0;");
    state_.settings.resolutionX = 640;
    state_.settings.resolutionY = 480;
    state_.settings.pixelSamplesX = 3;
    state_.settings.pixelSamplesY = 3;
    state_.settings.shutterOpen = 0.0f;
    state_.settings.shutterClose = 0.5f;
    state_.cameraNode = named("camShape");
  }
  std::vector<RibRequest> frame(const MDagPath* light = nullptr, int lightIndex = 0) {
    // Cleared before the call so that the flag afterwards tells whether this very beginFrame
    // opened a frame. RiFrameEnd runs just in that case, which keeps begin and end balanced and
    // leaves the recording empty when no frame is started.
    state_.frameBegun = false;
    return recordCalls([&] {
      throng::beginFrame(&state_, 7, "/r/img.0007.tiff", "tiff", light, lightIndex);
      if (state_.frameBegun) RiFrameEnd();
    });
  }
  std::string displayMode(const std::vector<RibRequest>& calls) {
    // A Display request carries its name, type and mode as arguments 0, 1 and 2. The fallback
    // turns a missing request into a readable mismatch instead of a null dereference.
    const RibRequest* display = firstFrameRequest(calls, "Display");
    return display ? display->args[2].strings.front() : "<none>";
  }

  RenderCommandState state_;
};

TEST_F(RenderFrames, TheSettingsComeFromTheSettingsNode) {
  // The values are picked so that reading them plainly would not be enough: a resolution of 0 has
  // to become 640, and procPrim is on but must come out false while renderMode is 0.
  mel("createNode HrdGlobal -n throngGlobal; setAttr throngGlobal.framebuf 1; setAttr throngGlobal.beauty 0;"
      "setAttr throngGlobal.shadow 1; setAttr throngGlobal.occ 1; setAttr throngGlobal.resolutionX 0;"
      "setAttr throngGlobal.boolMaster[8] 1; setAttr -type \"string\" throngGlobal.runProPath \"/opt/t\";"
      "setAttr throngGlobal.procPrim 1; setAttr throngGlobal.renderMode 0;"
      "setAttr -type \"string\" throngGlobal.camera \"camShape\";");
  RenderCommandState state;
  throng::readRenderSettings(&state);
  // Compares order and length as well as content: shadow, occ and boolMaster[8] are all on, yet in
  // frame-buffer mode the list holds exactly these two entries.
  EXPECT_EQ(state.settings.passes, (std::vector<int>{-1, 1}));
  EXPECT_EQ(state.settings.resolutionX, 640);
  EXPECT_EQ(state.settings.resolutionY, 480);
  EXPECT_FALSE(state.settings.procPrim);
  EXPECT_EQ(state.settings.programPath, "/opt/t/HrdRManDSO");

  // Out of frame-buffer mode the camera is found by its name; an unknown name finds none.
  mel("setAttr throngGlobal.framebuf 0;");
  throng::readRenderSettings(&state);
  EXPECT_EQ(state.cameraNode, named("camShape"));
  mel("setAttr -type \"string\" throngGlobal.camera \"nobody\";");
  // The same state is read again on purpose. It still holds the camera found a moment ago, so a
  // lookup that fails must clear the node rather than leave the old one.
  throng::readRenderSettings(&state);
  EXPECT_TRUE(state.cameraNode.isNull());

  state.currentPass = 3;
  // This goes the other way, from the state to the node: the pass number 3 must be readable from
  // the scene afterwards.
  throng::publishCurrentPass(state);
  EXPECT_EQ(throng::plugShort(named("throngGlobal"), "currentPass"), 3);

  // Without the settings node nothing is enabled and the defaults' rules still hold.
  mel("delete throngGlobal;");
  // A fresh state, because the earlier one still carries passes and sizes from the deleted node
  // that would hide a missing default.
  RenderCommandState bare;
  throng::readRenderSettings(&bare);
  EXPECT_TRUE(bare.settings.passes.empty());
  EXPECT_EQ(bare.settings.resolutionX, 640);
  EXPECT_TRUE(bare.cameraNode.isNull());
}

TEST_F(RenderFrames, TheDisplayModeFollowsTheCamerasImageMaskAndDepth) {
  // The mode is put together from the switches: image gives rgb, mask adds a, and depth adds z.
  // Image and depth without mask therefore give rgbz, and image with mask but no depth gives rgba
  // further down.
  mel("setAttr camShape.image 1; setAttr camShape.mask 0; setAttr camShape.depth 1;");
  throng::sampleCamera(&state_, 0);
  std::vector<RibRequest> calls = frame();
  EXPECT_EQ(frameRequestNames(calls), (std::vector<std::string>{"FrameBegin", "Display", "Projection", "Clipping", "Transform"}));
  EXPECT_EQ(displayMode(calls), "rgbz");
  EXPECT_EQ(firstFrameRequest(calls, "Display")->args[1].strings.front(), "tiff");

  mel("setAttr camShape.image 0; setAttr camShape.depth 0;");
  throng::sampleCamera(&state_, 0);
  EXPECT_EQ(displayMode(frame()), "");

  // The frame buffer's shadow pass always shows rgb; its other passes the camera's mode.
  mel("setAttr camShape.image 1; setAttr camShape.mask 1;");
  throng::sampleCamera(&state_, 0);
  // From here the display type is framebuffer, although beginFrame is still handed tiff. The mask
  // is on for both passes below, so rgb in the shadow pass shows that the camera's mode was passed
  // over.
  state_.settings.frameBuffer = true;
  state_.currentPass = throng::kPassShadow;
  calls = frame();
  EXPECT_EQ(firstFrameRequest(calls, "Display")->args[1].strings.front(), "framebuffer");
  EXPECT_EQ(displayMode(calls), "rgb");
  state_.currentPass = throng::kPassBeauty;
  EXPECT_EQ(displayMode(frame()), "rgba");
}

TEST_F(RenderFrames, TheColourPassAddsTheNormalImage) {
  state_.currentPass = throng::kPassColor;
  state_.settings.normalOutput = true;
  state_.settings.outputFolder = "/r";
  state_.settings.imageName = "shot";
  state_.settings.cameraName = "camShape";
  // One tile in each direction, matching the tile indices 0, 0 passed below. A padding of 4 turns
  // frame 7 into 0007.
  state_.settings.splitX = state_.settings.splitY = 1;
  state_.settings.framePadding = 4;
  // Must come before the frame, since it fills the state with the file names from which the normal
  // image's display is written. The main image's name comes from the argument to beginFrame
  // instead.
  throng::currentImageFileNames(&state_, 7, 0, 0);
  throng::sampleCamera(&state_, 0);
  const std::vector<RibRequest> calls = frame();
  // The RIB file's name is printed to the script editor as it is made.
  const std::string rib = throng::currentRibFileName(state_, 7, 0, 0);
  EXPECT_EQ(rib, "/r/rib/camShape/_color.0007.rib");
  EXPECT_NE(mhost::scriptEditorText().find(rib + "\n"), std::string::npos) << mhost::scriptEditorText();
  std::vector<std::string> displays;
  for (const RibRequest& r : calls)
    if (r.name == "Display") displays.push_back(r.args[0].strings.front() + " " + r.args[2].strings.front());
  // The leading plus is RenderMan's way of adding a further display; without it the second Display
  // would replace the first.
  EXPECT_EQ(displays, (std::vector<std::string>{"/r/img.0007.tiff rgba", "+/r/normal/camShape/shot.0007.tiff N"}));
}

TEST_F(RenderFrames, BlurWithAStillCameraWritesTheShutterAndOneTransform) {
  mel("setAttr camShape.motionBlur 1;");
  state_.settings.motionBlur = true;
  throng::sampleCamera(&state_, 0);
  // Both samples are taken from an unchanged scene, so they are equal and one Transform is enough,
  // with no motion block around it.
  throng::sampleCamera(&state_, 1);
  const std::vector<RibRequest> calls = frame();
  EXPECT_EQ(frameRequestNames(calls),
            (std::vector<std::string>{"FrameBegin", "Display", "Projection", "Clipping", "Shutter", "Transform"}));
  // The default shutter angle of 144 degrees: 2.51327 x 0.5 / 3.14159.
  EXPECT_NEAR(firstFrameRequest(calls, "Shutter")->args[1].floats.front(), 0.4, 1e-4);

  // Blur switched on only on the scene's side and a camera without blur: the shutter alone.
  mel("setAttr camShape.motionBlur 0;");
  throng::sampleCamera(&state_, 0);
  EXPECT_NE(firstFrameRequest(frame(), "Shutter"), nullptr);
  state_.settings.motionBlur = false;
  EXPECT_EQ(firstFrameRequest(frame(), "Shutter"), nullptr);
}

TEST_F(RenderFrames, AMovingCameraGetsATwoSampleMotionBlock) {
  mel("setAttr camShape.motionBlur 1;");
  // Neither time is zero, so a motion block that ignored the opening time would show. Both are
  // exact in binary, which allows the plain equality test on the floats below.
  state_.settings.shutterOpen = 0.25f;
  state_.settings.shutterClose = 0.75f;
  // Sample 0 is taken before the move and sample 1 after it; taking both on one side would give
  // equal transforms and no motion block.
  throng::sampleCamera(&state_, 0);
  mel("setAttr cam.translateX 2;");
  throng::sampleCamera(&state_, 1);
  const std::vector<RibRequest> calls = frame();
  EXPECT_EQ(frameRequestNames(calls), (std::vector<std::string>{"FrameBegin", "Display", "Projection", "Clipping", "Shutter",
                                                           "MotionBegin", "Transform", "Transform", "MotionEnd"}));
  EXPECT_EQ(firstFrameRequest(calls, "MotionBegin")->args[0].floats, (std::vector<float>{0.25f, 0.75f}));
  // World to camera: the camera at (0, 0, 10) then (2, 0, 10), its z flipped: the translation rows.
  std::vector<const RibRequest*> transforms;
  for (const RibRequest& r : calls)
    if (r.name == "Transform") transforms.push_back(&r);
  ASSERT_EQ(transforms.size(), 2u);
  // Elements 12 to 14 are the translation row. The world origin lies at z = 0 - 10 = -10 from the
  // camera, and the flip makes it 10; element 10 is that flip. In the second sample x is 0 - 2 =
  // -2.
  EXPECT_NEAR(transforms[0]->args[0].floats[14], 10.0f, 1e-5);
  EXPECT_NEAR(transforms[0]->args[0].floats[10], -1.0f, 1e-5);
  EXPECT_NEAR(transforms[1]->args[0].floats[12], -2.0f, 1e-5);
}

TEST_F(RenderFrames, ProjectionAndClippingFollowTheCamera) {
  throng::sampleCamera(&state_, 0);
  std::vector<RibRequest> calls = frame();
  // The default film and 640 x 480 (fill): the host's 54.43 degrees over the fov ratio 1.436407.
  const float fov = firstFrameRequest(calls, "Projection")->param("fov")->value.floats.front();
  // About 37.89 degrees.
  EXPECT_NEAR(fov, 54.4217 / 1.436407, 1e-3);
  EXPECT_EQ(firstFrameRequest(calls, "Clipping")->args[0].floats.front(), 0.1f);
  EXPECT_EQ(firstFrameRequest(calls, "Clipping")->args[1].floats.front(), 10000.0f);

  mel("setAttr camShape.bestFitClippingPlanes 1; setAttr camShape.orthographic 1;");
  throng::sampleCamera(&state_, 0);
  calls = frame();
  EXPECT_EQ(firstFrameRequest(calls, "Projection")->args[0].strings.front(), "orthographic");
  // The wide planes 0.01 and 100000 now replace the camera's own in the request, while the sampled
  // cameraNear below keeps 0.1: the substitution happens in the writing, not in the state.
  EXPECT_EQ(firstFrameRequest(calls, "Clipping")->args[0].floats.front(), 0.01f);
  EXPECT_EQ(firstFrameRequest(calls, "Clipping")->args[1].floats.front(), 100000.0f);
  EXPECT_FLOAT_EQ(state_.cameraNear, 0.1f);
}

TEST_F(RenderFrames, ASpotLightsShadowMapFrame) {
  mel("namespace -add ns; createNode transform -n key; createNode spotLight -n ns:spotLight1 -p key; setAttr key.translateY 5;"
      "setAttr ns:spotLight1.coneAngle 28.6478898;");  // 0.5 radians
  throng::sampleCamera(&state_, 0);
  state_.currentPass = throng::kPassShadowMap;
  const MDagPath light = pathOf("key");
  const std::vector<RibRequest> calls = frame(&light, 0);
  EXPECT_EQ(frameRequestNames(calls), (std::vector<std::string>{"FrameBegin", "Display", "Projection", "Clipping", "Transform"}));
  const RibRequest* display = firstFrameRequest(calls, "Display");
  // The name goes in front of the file part of the image path: the folder /r/, the light shape's
  // name with its colon turned into an underscore, the light index 0, an underscore, the image
  // file, then .shd.
  EXPECT_EQ(display->args[0].strings.front(), "/r/ns_spotLight10_img.0007.tiff.shd");
  EXPECT_EQ(display->args[1].strings.front(), "shadowmap");
  EXPECT_EQ(display->args[2].strings.front(), "z");
  // The full cone angle serves as the field of view, not half of it, so the map covers the whole
  // cone. The light's height of 5 becomes -5 in the transform below.
  EXPECT_NEAR(firstFrameRequest(calls, "Projection")->param("fov")->value.floats.front(), 28.6479f, 1e-4);
  EXPECT_NEAR(firstFrameRequest(calls, "Transform")->args[0].floats[13], -5.0f, 1e-5);

  // A point light has no cone: 40 degrees.
  mel("createNode pointLight -n bulb;");
  const MDagPath bulb = pathOf("bulb");
  EXPECT_NEAR(firstFrameRequest(frame(&bulb, 1), "Projection")->param("fov")->value.floats.front(), 40.0f, 1e-5);
}

TEST_F(RenderFrames, TheHidersAndThePixelFilter) {
  mel("createNode spotLight -n spot; setAttr spot.dmapResolution 256;");
  const MDagPath spot = pathOf("spot");
  state_.currentPass = throng::kPassShadowMap;
  // With a light given in the shadow-map pass, the format comes from the light's map resolution of
  // 256 rather than the 640 in the settings, and no PixelFilter is written. The midpoint depth
  // filter stores a depth between the two nearest surfaces, which keeps a surface from shadowing
  // itself.
  std::vector<RibRequest> calls = recordCalls([&] { throng::writeImageOptions(state_, &spot); });
  EXPECT_EQ(frameRequestNames(calls), (std::vector<std::string>{"Format", "Orientation", "Sides", "PixelSamples", "Hider"}));
  EXPECT_EQ(firstFrameRequest(calls, "Format")->args[0].ints.front(), 256);
  EXPECT_EQ(firstFrameRequest(calls, "Sides")->args[0].ints.front(), 1);
  const RibRequest* hider = firstFrameRequest(calls, "Hider");
  EXPECT_EQ(hider->param("depthfilter")->value.strings.front(), "midpoint");
  EXPECT_EQ(hider->param("jitter")->value.ints.front(), 0);

  state_.currentPass = throng::kPassBeauty;
  state_.settings.pixelFilter = 4;
  state_.settings.pixelFilterWidthX = 2.0f;
  // Without a light the settings rule again: the image's own width, two-sided surfaces, a pixel
  // filter, and a jittered hider that keeps the nearest depth.
  calls = recordCalls([&] { throng::writeImageOptions(state_, nullptr); });
  EXPECT_EQ(frameRequestNames(calls),
            (std::vector<std::string>{"Format", "Orientation", "Sides", "PixelSamples", "PixelFilter", "Hider"}));
  EXPECT_EQ(firstFrameRequest(calls, "Format")->args[0].ints.front(), 640);
  EXPECT_EQ(firstFrameRequest(calls, "Sides")->args[0].ints.front(), 2);
  hider = firstFrameRequest(calls, "Hider");
  EXPECT_EQ(hider->param("depthfilter")->value.strings.front(), "min");
  EXPECT_EQ(hider->param("jitter")->value.ints.front(), 1);

  // Archive mode writes neither options nor frame.
  state_.settings.archiveMode = 1;
  // An empty recording for the frame also shows that beginFrame left frameBegun false, as
  // otherwise the helper would have added a FrameEnd.
  EXPECT_TRUE(recordCalls([&] { throng::writeImageOptions(state_, nullptr); }).empty());
  EXPECT_TRUE(frame().empty());
}

}  // namespace
