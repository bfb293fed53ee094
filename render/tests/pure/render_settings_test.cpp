// The host-free halves of the RenderMan render: the pass list and the settings' rules, the names
// of the image and RIB files, the camera's film frustum and fov ratio, and the agents' tile ranges.

#include "render/FilmFrustum.h"
#include "render/RenderSettings.h"
#include "render/TileRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace throng;

// Base settings for the file name table. The folder, image, RIB and camera names all differ, so a
// part in the wrong place shows in the result. Padding 4 turns frame 7 into 0007 and frame -5 into
// 00-5, while 12345 keeps all its digits.
RenderSettings namedSettings() {
  RenderSettings s;
  s.outputFolder = "C:/out";
  s.imageName = "shot";
  s.ribName = "scene";
  s.cameraName = "camShape";
  s.framePadding = 4;
  s.splitX = 1;
  s.splitY = 1;
  return s;
}

// The beauty switch gives code 0 and the shadow switch gives the pair -1, 1. With the frame buffer
// on, the rule looks at the first code: 0 stays alone, but -1 keeps its partner 1.
TEST(RenderSettingRules, FrameBufferKeepsTheFirstPassOrTheShadowMapPair) {
  RenderPassSwitches on;
  on.beauty = true;
  on.shadow = true;
  RenderSettings s;
  s.passes = renderPassList(on);
  EXPECT_EQ(s.passes, (std::vector<int>{0, -1, 1}));
  s.frameBuffer = true;
  applyRenderSettingRules(&s);
  EXPECT_EQ(s.passes, (std::vector<int>{0}));

  // The shadow switch is still on from above, so the list is now just the pair.
  on.beauty = false;
  RenderSettings shadowOnly;
  shadowOnly.frameBuffer = true;
  shadowOnly.passes = renderPassList(on);
  applyRenderSettingRules(&shadowOnly);
  EXPECT_EQ(shadowOnly.passes, (std::vector<int>{-1, 1}));
}

// Nine switches give ten codes, because shadow adds both -1 and 1. The initialiser is positional
// and has to name each switch: one left out would take its default and its code would be missing
// from the list.
TEST(RenderSettingRules, EveryPassSwitchAddsItsCodesInRenderOrder) {
  RenderPassSwitches all{true, true, true, true, true, true, true, true, true};
  EXPECT_EQ(renderPassList(all), (std::vector<int>{0, -1, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(renderPassList(RenderPassSwitches()).empty());
}

// An interval of 0.505 - 0.5 = 0.005 counts as too short, while closing at 0.5 from the default
// opening does not. The exact limit lies somewhere between and is not fixed here.
TEST(RenderSettingRules, AShortShutterSwitchesBothBlursOff) {
  RenderSettings s;
  s.motionBlur = s.deformBlur = true;
  s.shutterOpen = 0.5f;
  s.shutterClose = 0.505f;
  applyRenderSettingRules(&s);
  EXPECT_FALSE(s.motionBlur);
  EXPECT_FALSE(s.deformBlur);

  RenderSettings open;
  open.motionBlur = open.deformBlur = true;
  open.shutterClose = 0.5f;
  applyRenderSettingRules(&open);
  EXPECT_TRUE(open.motionBlur);
  EXPECT_TRUE(open.deformBlur);
}

// Each object sets one dimension and leaves the other at its default. The rule replaces the pair
// and not just the missing half: the 320 given below is lost and becomes 640.
TEST(RenderSettingRules, AZeroResolutionBecomes640By480) {
  RenderSettings s;
  s.resolutionY = 480;
  applyRenderSettingRules(&s);
  EXPECT_EQ(s.resolutionX, 640);
  EXPECT_EQ(s.resolutionY, 480);
  RenderSettings other;
  other.resolutionX = 320;
  applyRenderSettingRules(&other);
  EXPECT_EQ(other.resolutionX, 640);
  EXPECT_EQ(other.resolutionY, 480);
}

// The procedural switch survives only with renderMode on and frameBuffer off.
TEST(RenderSettingRules, ProceduralsOnlyGoIntoRibFiles) {
  RenderSettings inProcess;
  inProcess.procPrim = true;
  applyRenderSettingRules(&inProcess);
  EXPECT_FALSE(inProcess.procPrim);

  RenderSettings ribs;
  ribs.procPrim = ribs.renderMode = true;
  applyRenderSettingRules(&ribs);
  EXPECT_TRUE(ribs.procPrim);

  // These settings have already passed the rules with procPrim still on, so the frame buffer alone
  // is what clears it now.
  ribs.frameBuffer = true;
  applyRenderSettingRules(&ribs);
  EXPECT_FALSE(ribs.procPrim);
}

// The rules run twice on one object. The second path is correct only if it is built afresh from
// runProgramFolder and not from the previous programPath. The assets folder gets a closing slash,
// which the path functions of the asset files rely on.
TEST(RenderSettingRules, TheProgramPathFollowsTheDynamicLoadSwitch) {
  RenderSettings s;
  s.runProgramFolder = "/opt/throng/bin";
  s.outputFolder = "/shots/a";
  s.useDynamicLoad = true;
  applyRenderSettingRules(&s);
  EXPECT_EQ(s.programPath, "/opt/throng/bin/HrdRManDSO");
  EXPECT_EQ(s.assetsFolder, "/shots/a/ProcPrimAssets/");
  s.useDynamicLoad = false;
  applyRenderSettingRules(&s);
  EXPECT_EQ(s.programPath, "/opt/throng/bin/HrdRunProgram");
}

// The cases fill this by position, so the order of the fields matters. The three texts are
// compared with the main image name, the RIB name and the second display's name, which starts with
// a plus sign.
struct NameCase {
  const char* what;
  int pass, frame, splitX, splitY, tileX, tileY, scheme, format;
  bool fullUserPath;
  const char* image;
  const char* rib;
  const char* second;
};

// Tile numbers, column before row, appear only when the image is split. Scheme 0 gives .0007.tiff,
// 1 puts the extension before the frame, 2 has no extension, 3 drops the dot and 4 uses an
// underscore; an unknown scheme acts as 0. Image names have an underscore after the pass name, but
// the RIB names of passes 5, 6 and 8 do not. Only pass 6 sends its second display to the normal
// folder. A full user path drops the pass and camera folders.
TEST(RenderFileNames, TheNamesOfEachPassTileAndScheme) {
  const NameCase cases[] = {
      {"beauty, one tile", 0, 7, 1, 1, 0, 0, 0, 0, false, "C:/out/beauty/camShape/shot_beauty_.0007.tiff",
       "C:/out/rib/camShape/scene_beauty_.0007.rib", "+C:/out/camShape/shot.0007.tiff"},
      {"beauty, tile (1, 0) of 2 x 2", 0, 7, 2, 2, 1, 0, 0, 0, false,
       "C:/out/beauty/camShape/shot_beauty__1_0_.0007.tiff", "C:/out/rib/camShape/scene_beauty__1_0_.0007.rib",
       "+C:/out/camShape/shot_1_0_.0007.tiff"},
      {"pass 5, scheme 3", 5, 7, 1, 1, 0, 0, 3, 0, false, "C:/out/rtshadow/camShape/shot_rtshadow_0007.tiff",
       "C:/out/rib/camShape/scene_rtshadow0007.rib", "+C:/out/camShape/shot0007.tiff"},
      {"colour pass", 6, 7, 1, 1, 0, 0, 0, 0, false, "C:/out/color/camShape/shot_color_.0007.tiff",
       "C:/out/rib/camShape/scene_color.0007.rib", "+C:/out/normal/camShape/shot.0007.tiff"},
      {"full user path", 0, 7, 1, 1, 0, 0, 0, 0, true, "C:/out/shot.0007.tiff", "C:/out/scene.0007.rib",
       "+C:/out/shot.0007.tiff"},
      {"full user path, colour pass", 6, 7, 1, 1, 0, 0, 0, 0, true, "C:/out/shot.0007.tiff", "C:/out/scene.0007.rib",
       "+C:/out/normal/shot.0007.tiff"},
      {"scheme 2", 0, 7, 1, 1, 0, 0, 2, 0, false, "C:/out/beauty/camShape/shot_beauty_.0007",
       "C:/out/rib/camShape/scene_beauty_.0007", "+C:/out/camShape/shot.0007"},
      {"scheme 1, iff", 3, 7, 1, 1, 0, 0, 1, 1, false, "C:/out/depth/camShape/shot_depth_.iff.0007",
       "C:/out/rib/camShape/scene_depth_.rib.0007", "+C:/out/camShape/shot.iff.0007"},
      {"scheme 4, tga, frame -5", 2, -5, 1, 1, 0, 0, 4, 2, false, "C:/out/occlusion/camShape/shot_occlusion__00-5.tga",
       "C:/out/rib/camShape/scene_occlusion__00-5.rib", "+C:/out/camShape/shot_00-5.tga"},
      {"shadow maps, gif, frame 12345", -1, 12345, 1, 1, 0, 0, 0, 3, false,
       "C:/out/shadow/camShape/shot_shadow_.12345.gif", "C:/out/rib/camShape/scene_shadow_.12345.rib",
       "+C:/out/camShape/shot.12345.gif"},
      {"shadow, unknown format and scheme", 1, 7, 1, 1, 0, 0, 9, 9, false,
       "C:/out/shadow/camShape/shot_shadow_.0007.tiff", "C:/out/rib/camShape/scene_shadow_.0007.rib",
       "+C:/out/camShape/shot.0007.tiff"},
      {"pass 8, tile (0, 2) of 1 x 3", 8, 7, 1, 3, 0, 2, 0, 0, false,
       "C:/out/rtshadow/camShape/shot_rtshadowTerrain__0_2_.0007.tiff",
       "C:/out/rib/camShape/scene_rtshadowTerrain_0_2_.0007.rib", "+C:/out/camShape/shot_0_2_.0007.tiff"},
  };
  // Settings are made anew for each case, so no split, scheme or format leaks into the next one.
  for (const NameCase& c : cases) {
    RenderSettings s = namedSettings();
    s.splitX = c.splitX;
    s.splitY = c.splitY;
    s.namingScheme = c.scheme;
    s.imageFormat = c.format;
    s.fullUserPath = c.fullUserPath;
    const ImageFileNames names = imageFileNames(s, c.pass, c.frame, c.tileX, c.tileY);
    EXPECT_EQ(names.main, c.image) << c.what;
    EXPECT_EQ(names.secondDisplay, c.second) << c.what;
    EXPECT_EQ(ribFileName(s, c.pass, c.frame, c.tileX, c.tileY), c.rib) << c.what;
  }
  // Codes 0 to 3 have their own extension. Code 4 and -1, which the last round of the loop passes
  // in place of 5, fall back to tiff.
  const char* formats[] = {"tiff", "iff", "tga", "gif", "tiff", "tiff"};
  for (int code = 0; code < 6; ++code) EXPECT_STREQ(imageFormatText(code == 5 ? -1 : code), formats[code]);
}

// Only the fit varies between callers; the offsets keep their defaults. The aspect ratio has to
// match the two apertures, here about 1.4995, because the expected ratios below are worked out
// from it.
FilmBack cameraFilm(int fit) {
  FilmBack film;
  film.horizontalAperture = 1.417;
  film.verticalAperture = 0.945;
  film.aspectRatio = 1.417 / 0.945;
  film.focalLength = 35.0;
  film.nearPlane = 0.1;
  film.filmFit = fit;
  return film;
}

TEST(RenderCameraFilm, TheFrustumOfAnOffsetHorizontallyFittedFilm) {
  // Film 2 x 1 inches, offset 0.1 right, on a square device: horizontal fit stretches the height
  // to 2 and moves it down by 0.2 x (1 - 2) x 0.5; 25.4 mm at the near plane 0.1 scales by 0.1.
  FilmBack film;
  film.horizontalAperture = 2.0;
  film.verticalAperture = 1.0;
  film.aspectRatio = 2.0;
  film.horizontalOffset = 0.1;
  film.focalLength = 25.4;
  film.nearPlane = 0.1;
  film.filmFit = kFilmFitHorizontal;
  film.filmFitOffset = 0.2;
  // One inch of film is 0.1 at the near plane. Across, -1 to 1 plus the offset 0.1 gives -0.09 to
  // 0.11; upwards, -1 to 1 minus 0.1 gives -0.11 to 0.09.
  const FilmFrustum f = filmFrustum(film, 1.0);
  EXPECT_NEAR(f.left, -0.09, 1e-5);
  EXPECT_NEAR(f.right, 0.11, 1e-5);
  EXPECT_NEAR(f.bottom, -0.11, 1e-5);
  EXPECT_NEAR(f.top, 0.09, 1e-5);

  // The angles come back in radians, hence the factor 57.2958. The device has the film's own
  // proportions, so the fill fit cuts nothing: 1.417 x 25.4 / (2 x 35) = 0.51417, and twice its
  // arctangent is 54.42 degrees.
  double horizontal = 0, vertical = 0;
  fieldOfViewAngles(cameraFilm(kFilmFitFill), 1.417, 0.945, &horizontal, &vertical);
  EXPECT_NEAR(horizontal * 57.2958, 54.4217, 1e-3);  // the default film's 54.43 degrees at 35 mm
}

// The device is counted in whole pixels, cut and not rounded: 480 x 1.4995 = 719.7 gives 719
// columns, and 640 / 1.4995 = 426.8 gives 426 rows. The tolerance of 1e-5 is tight enough to
// notice the lost fraction.
TEST(RenderCameraFilm, TheFovRatioOfEachFilmFitAt640By480) {
  // Half-angle tangents of the 1.417 x 0.945 film at 35 mm: 0.514170 across, 0.342901 up.
  const double th = 0.514170, tv = 0.342901, r = 1.417 / 0.945;
  // Half angles are enough, since the factor of two cancels in the ratio.
  auto ratio = [](double h, double v) { return std::atan(h) / std::atan(v); };
  // Fill: 480 rows hold 719 film columns, not fewer than 640: the 719 x 480 device, narrower than
  // the film, so its width is cut.
  EXPECT_NEAR(computeFovRatio(cameraFilm(kFilmFitFill), 640, 480, false), ratio(th * (719.0 / 480) / r, tv), 1e-5);
  // Horizontal: 640 columns hold 426 rows.
  EXPECT_NEAR(computeFovRatio(cameraFilm(kFilmFitHorizontal), 640, 480, false), ratio(th, tv * r / (640.0 / 426)),
              1e-5);
  // Vertical: 719 is not below 640.
  EXPECT_NEAR(computeFovRatio(cameraFilm(kFilmFitVertical), 640, 480, false), ratio(th * (719.0 / 480) / r, tv), 1e-5);
  // Overscan: 719 is not below 640, so the height becomes 426.
  EXPECT_NEAR(computeFovRatio(cameraFilm(kFilmFitOverscan), 640, 480, false), ratio(th * (640.0 / 426) / r, tv),
              1e-5);
  // A device wider than the film: vertical and overscan fits cannot hold it and take 1.
  EXPECT_EQ(computeFovRatio(cameraFilm(kFilmFitVertical), 1000, 480, false), 1.0);
  EXPECT_EQ(computeFovRatio(cameraFilm(kFilmFitOverscan), 1000, 480, false), 1.0);
}

// An edge maps to a cell by (x + half the width) / width x split, after the margin is added to the
// radius. For radius 0.5 on two columns, 1.5 / 4 x 2 = 0.75 is column 0 and 2.5 / 4 x 2 = 1.25 is
// column 1. The first cell is held only from below and the last only from above, so a sphere off
// the film gives first > last, as in 5 to 1: an empty range.
TEST(RenderTileRanges, TheCellsASphereCovers) {
  struct Case {
    const char* what;
    float x, y, radius, margin;
    int splitX, splitY;
    short first, last, firstRow, lastRow;
  };
  // A film 4 wide and 2 high at the sphere's depth.
  const Case cases[] = {
      {"centred with a radius", 0, 0, 0.5f, 0, 2, 2, 0, 1, 0, 1},
      {"centred with a margin", 0, 0, 0, 0.1f, 2, 2, 0, 1, 0, 1},
      {"centred, a point", 0, 0, 0, 0, 2, 2, 1, 1, 1, 1},
      {"one column, far left", -10, 0, 0.5f, 0, 1, 1, 0, -1, 0, 0},
      {"far right", 10, 0, 0.5f, 0, 2, 1, 5, 1, 0, 0},
      {"negative margin shrinks", 0, 0, 1.0f, -0.9f, 4, 2, 1, 2, 0, 1},
      {"split 0 counts as 1", 0, 0, 0.5f, 0, 0, -3, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const TileRange r = sphereTileRange(4.0f, 2.0f, c.x, c.y, c.radius, c.margin, c.splitX, c.splitY);
    EXPECT_EQ(r.firstColumn, c.first) << c.what;
    EXPECT_EQ(r.lastColumn, c.last) << c.what;
    EXPECT_EQ(r.firstRow, c.firstRow) << c.what;
    EXPECT_EQ(r.lastRow, c.lastRow) << c.what;
  }
  // Last indices are inclusive: three columns end at 2, and a split of 0 counts as one row ending
  // at 0.
  const TileRange whole = wholeTileGrid(3, 0);
  EXPECT_EQ(whole.lastColumn, 2);
  EXPECT_EQ(whole.lastRow, 0);
}

}  // namespace
