// The host's camera and view commands from MEL: camera, viewPlace, lookThru and playblast.

#include <maya/MConditionMessage.h>
#include <maya/MDGMessage.h>
#include <maya/MTime.h>
#include <mayahost/TimeControl.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "MelTestSupport.h"
#include "ViewTestSupport.h"

namespace {

using namespace viewtest;

class ViewCommands : public hosttest::MelFixture {
 protected:
  void SetUp() override {
    MelFixture::SetUp();
    mhost::setNumberOf3dViews(1);
    mhost::resetView();
    folder_ = ::testing::TempDir() + "throng_view_commands_" + std::to_string(::getpid());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    hosttest::removeAllCallbacks();
    mhost::resetView();
    mhost::setNumberOf3dViews(1);
    std::filesystem::remove_all(folder_);
  }
  std::string file(const std::string& name) const { return folder_ + "/" + name; }
  static std::pair<int, int> pixelOf(const MPoint& p) {
    short x = -1, y = -1;
    M3dView::active3dView().worldToView(p, x, y);
    return {x, y};
  }
  std::string folder_;
};

// ---- camera ----

TEST_F(ViewCommands, CameraMakesNumberedCamerasWithTheirSettings) {
  EXPECT_EQ(strings("camera"), (std::vector<std::string>{"camera1", "cameraShape1"}));
  EXPECT_EQ(strings("camera -p 1 2 3 -rot 0 90 0 -fl 50 -ncp 2 -o off"),
            (std::vector<std::string>{"camera2", "cameraShape2"}));
  EXPECT_EQ(numbers("getAttr camera2.translate"), (std::vector<double>{1, 2, 3}));
  EXPECT_NEAR(number("getAttr camera2.ry"), 90.0, 1e-9);
  EXPECT_EQ(number("getAttr cameraShape2.focalLength"), 50.0);
  EXPECT_EQ(number("getAttr cameraShape2.nearClipPlane"), 2.0);

  // Queries and edits go through the transform or the shape.
  EXPECT_EQ(number("camera -q -fl camera2"), 50.0);
  EXPECT_EQ(numbers("camera -q -p cameraShape2"), (std::vector<double>{1, 2, 3}));
  mel("camera -e -ar 2 -ff horizontal camera2");
  EXPECT_NEAR(number("getAttr cameraShape2.verticalFilmAperture"), 1.417 / 2, 1e-12);
  EXPECT_EQ(text("camera -q -ff camera2"), "horizontal");
  // A horizontal angle of view becomes the focal length that shows it on the film back.
  mel("camera -e -hfv 90 camera2");
  EXPECT_NEAR(number("camera -q -fl camera2"), 0.5 * 1.417 * 25.4, 1e-9);
  EXPECT_NEAR(number("camera -q -hfv camera2"), 90.0, 1e-9);
}

TEST_F(ViewCommands, CameraRefusals) {
  mel("createNode transform -n plain");
  const struct {
    const char* command;
    const char* error;
  } kCases[] = {
      {"camera -q -fl", "line 1: camera: Name the camera to query."},
      {"camera -e -fl 20 plain", "line 1: camera: plain is not a camera."},
      {"camera -ff sideways", "line 1: camera: Unknown film fit sideways (fill, horizontal, vertical, overscan)."},
      {"camera -fl 0", "line 1: camera: -focalLength must be above 0."},
      {"camera -hfv 180", "line 1: camera: -horizontalFieldOfView takes an angle above 0 and below 180 degrees."},
      {"camera -n mine", "line 1: Invalid flag: -n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(failing(c.command), c.error) << c.command;
  EXPECT_EQ(number("objExists camera1"), 0.0) << "a refused camera is not made";
}

// ---- viewPlace and lookThru ----

TEST_F(ViewCommands, ViewPlaceAimsACameraAndLookThruShowsItsView) {
  EXPECT_EQ(text("lookThru -q"), "persp");
  mel("camera; viewPlace -eye 0 0 30 -la 4 0 30 camera1");
  // Looking along +x: the camera turned a quarter turn to the right, its interest 4 away.
  EXPECT_NEAR(number("getAttr camera1.rx"), 0.0, 1e-9);
  EXPECT_NEAR(number("getAttr camera1.ry"), -90.0, 1e-9);
  EXPECT_NEAR(number("getAttr camera1.rz"), 0.0, 1e-9);
  EXPECT_EQ(numbers("getAttr camera1.translate"), (std::vector<double>{0, 0, 30}));
  EXPECT_NEAR(number("getAttr cameraShape1.centerOfInterest"), 4.0, 1e-12);

  // Under a moved parent the camera still lands where it is told, in world space.
  mel("group -em -n rig; setAttr rig.translate 5 5 5; setAttr rig.ry 30; parent camera1 rig;"
      "viewPlace -eye 0 0 30 -la 0 0 0 camera1; lookThru camera1");
  EXPECT_EQ(text("lookThru -q"), "camera1");
  auto [x, y] = pixelOf(MPoint(0, 0, 0));
  EXPECT_NEAR(x, 320, 1);
  EXPECT_NEAR(y, 240, 1);
  auto [right, up] = pixelOf(MPoint(3, 2, 0));
  EXPECT_GT(right, 320) << "+x is to the right of a camera looking down -z";
  EXPECT_GT(up, 240) << "+y is up";

  // Without a camera name viewPlace moves the view's camera; the direction stays.
  mel("viewPlace -eye 0 10 30");
  std::tie(x, y) = pixelOf(MPoint(0, 10, 0));
  EXPECT_NEAR(x, 320, 1);
  EXPECT_NEAR(y, 240, 1);
  // -viewDirection with an up direction, and the orthographic switch: looking straight down.
  mel("camera; viewPlace -vd 0 -1 0 -up 0 0 -1 -o camera2");
  EXPECT_NEAR(number("getAttr camera2.rx"), -90.0, 1e-9);
  EXPECT_NEAR(number("getAttr camera2.ry"), 0.0, 1e-9);
  EXPECT_EQ(number("getAttr cameraShape2.orthographic"), 1.0);
}

TEST_F(ViewCommands, ViewPlaceAndLookThruRefusals) {
  mel("camera; createNode transform -n plain");
  const struct {
    const char* command;
    const char* error;
  } kCases[] = {
      {"viewPlace -la 0 0 0 -vd 0 0 1 camera1", "line 1: viewPlace: -lookAt and -viewDirection cannot be used together."},
      {"viewPlace -o -p camera1", "line 1: viewPlace: -ortho and -perspective cannot be used together."},
      {"viewPlace -eye 1 1 1 -la 1 1 1 camera1", "line 1: viewPlace: The eye point and the look-at point are the same."},
      {"viewPlace -vd 0 0 0 camera1", "line 1: viewPlace: -viewDirection takes a direction, not 0 0 0."},
      {"viewPlace -eye 0 0 0 plain", "line 1: viewPlace: plain is not a camera."},
      {"lookThru plain", "line 1: lookThru: plain is not a camera."},
      {"lookThru", "line 1: lookThru: Name the camera to look through."},
  };
  for (const auto& c : kCases) EXPECT_EQ(failing(c.command), c.error) << c.command;
  mhost::setNumberOf3dViews(0);
  EXPECT_EQ(failing("lookThru camera1"), "line 1: lookThru: The host runs without 3-D views.");
  EXPECT_EQ(failing("playblast -cf x.png"), "line 1: playblast: The host runs without 3-D views.");
}

// ---- playblast ----

void recordFrame(MTime& time, void* data) { static_cast<std::vector<double>*>(data)->push_back(time.value()); }
void recordState(bool state, void* data) { static_cast<std::vector<bool>*>(data)->push_back(state); }

// A square whose red shows the frame it was drawn at (frame x 10).
void drawFrameSquare(MGLFunctionTable& gl, const MRenderingInfo&) {
  drawSquareOnWhite(gl, static_cast<float>(mhost::currentTime().value() * 10.0 / 255.0));
}

class Playblast : public ViewCommands {
 protected:
  void SetUp() override {
    ViewCommands::SetUp();
    std::string error;
    ASSERT_TRUE(mhost::makeGlContextCurrent(&error)) << error;
    ASSERT_TRUE(renderer_.registerRenderer());
    ASSERT_TRUE(mhost::setViewRenderer("FrameSquare"));
    mel("camera; viewPlace -eye 0 0 30 -la 0 0 0 camera1; lookThru camera1; playbackOptions -min 1 -max 24");
  }
  void TearDown() override {
    mhost::setViewRenderer("");
    ViewCommands::TearDown();
  }
  // The red of the picture's centre: the frame it shows, times 10.
  static int centreRed(const mhost::Picture& p) { return pixel(p, p.width / 2, p.height / 2)[0]; }
  ScriptedRenderer renderer_{"FrameSquare", drawFrameSquare};
};

TEST_F(Playblast, SavesTheFramesItIsGivenAndPutsTheTimeBack) {
  mel("currentTime 3");
  std::vector<double> frames;
  std::vector<bool> states;
  MDGMessage::addTimeChangeCallback(recordFrame, &frames);
  MConditionMessage::addConditionCallback(mhost::kPlayblastingCondition, recordState, &states);
  const std::string base = file("shot");
  EXPECT_EQ(text("playblast -fr 7 -fr 5 -fr 7 -fmt image -c png -f \"" + base + "\" -wh 200 100 -p 100 -v 0 -orn 0"),
            base + ".####.png");
  // In frame order, each once; then the time it had.
  EXPECT_EQ(frames, (std::vector<double>{5, 7, 3}));
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
  EXPECT_EQ(number("currentTime -q"), 3.0);
  for (int frame : {5, 7}) {
    mhost::Picture p = takeSavedPicture(base + ".000" + std::to_string(frame) + ".png");
    ASSERT_EQ(p.width, 200u) << frame;
    ASSERT_EQ(p.height, 100u);
    EXPECT_EQ(centreRed(p), frame * 10);
    EXPECT_EQ(pixel(p, 2, 2), (Rgb{255, 255, 255}));
  }
}

TEST_F(Playblast, TheCurrentFrameIsDrawnAsItStands) {
  mel("currentTime 4");
  std::vector<double> frames;
  MDGMessage::addTimeChangeCallback(recordFrame, &frames);
  const std::string picture = file("now.png");
  EXPECT_EQ(text("playblast -frame 4 -format image -completeFilename \"" + picture + "\" -percent 100"), picture);
  EXPECT_TRUE(frames.empty()) << "no time change: the scene already shows frame 4";
  mhost::Picture saved = takeSavedPicture(picture);
  ASSERT_EQ(saved.width, 640u) << "the view's own size, at 100 percent";
  EXPECT_EQ(centreRed(saved), 40);
  mhost::Picture grabbed;
  std::string error;
  ASSERT_TRUE(mhost::grabActiveView(640, 480, &grabbed, &error)) << error;
  EXPECT_EQ(saved.rgba, grabbed.rgba) << "the picture is the active view";
}

TEST_F(Playblast, RangesSizesNumberingAndFormats) {
  // The playback range by default, half the view's size by default, frames numbered from zero.
  mel("playbackOptions -min 2 -max 4");
  const std::string base = file("range");
  mel("playblast -c tga -f \"" + base + "\" -ifz -fp 2");
  for (int index = 0; index < 3; ++index) {
    mhost::Picture p = takeSavedPicture(base + ".0" + std::to_string(index) + ".tga");
    ASSERT_EQ(p.width, 320u) << index;
    EXPECT_EQ(p.height, 240u);
    EXPECT_EQ(centreRed(p), (index + 2) * 10);
  }
  // -startTime and -endTime; a size beyond the view is cut to it; the percent is kept within 10 to 100.
  mel("playblast -st 9 -et 9 -f \"" + base + "\" -wh 4000 100 -p 500");
  mhost::Picture p = takeSavedPicture(base + ".0009.png");
  EXPECT_EQ(p.width, 640u);
  EXPECT_EQ(p.height, 100u);
  mel("playblast -fr 1 -f \"" + base + "\" -w 400 -h 300 -p 1");
  p = takeSavedPicture(base + ".0001.png");
  EXPECT_EQ(p.width, 40u);
  EXPECT_EQ(p.height, 30u);
}

TEST_F(Playblast, Refusals) {
  const std::string taken = file("taken.png");
  std::fclose(std::fopen(taken.c_str(), "w"));
  std::vector<double> frames;
  MDGMessage::addTimeChangeCallback(recordFrame, &frames);
  const struct {
    std::string command;
    std::string error;
  } kCases[] = {
      {"playblast -fr 1 -fmt movie -f x", "line 1: playblast: This host writes pictures only: use -format image."},
      {"playblast -fr 1 -c jpg -f x", "line 1: playblast: Unknown image compression jpg (png, tga)."},
      {"playblast -fr 1 -fr 2 -cf x.png", "line 1: playblast: -completeFilename names one picture: give one frame."},
      {"playblast -fr 1", "line 1: playblast: This host shows no viewer: name the pictures with -filename or "
                          "-completeFilename."},
      {"playblast -st 5 -et 2 -f x", "line 1: playblast: The end time lies before the start time."},
      {"playblast -fr 2 -cf \"" + taken + "\"",
       "line 1: playblast: " + taken + " already exists; give -forceOverwrite to replace it."},
      {"playblast -fr 2 -cf \"" + folder_ + "/missing/x.png\"",
       "line 1: playblast: Cannot save the picture: cannot write " + folder_ + "/missing/x.png"},
  };
  for (const auto& c : kCases) EXPECT_EQ(failing(c.command), c.error) << c.command;
  // Only the last one got as far as moving the time, and it put the time back.
  EXPECT_EQ(frames, (std::vector<double>{2, 1}));
  mel("playblast -fr 2 -cf \"" + taken + "\" -fo");
  EXPECT_EQ(takeSavedPicture(taken).width, 320u);
}

// ---- sysFile ----

TEST_F(ViewCommands, SysFileMakesFolders) {
  const std::string deep = file("a/b/c");
  EXPECT_EQ(number("sysFile -makeDir \"" + deep + "\""), 1.0);
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_EQ(number("sysFile -md \"" + deep + "\""), 1.0) << "a folder that is there already";
  std::fclose(std::fopen(file("plain").c_str(), "w"));
  EXPECT_EQ(number("sysFile -md \"" + file("plain/under") + "\""), 0.0) << "no folder below a file";
  EXPECT_EQ(failing("sysFile \"" + deep + "\""), "line 1: sysFile: Give -makeDir.");
}

}  // namespace
