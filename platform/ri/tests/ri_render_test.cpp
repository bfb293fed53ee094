// throng-ri --render draws the meshes of a RIB file through its camera: two cubes seen by a
// perspective camera land where the projection puts them, in front of a quad that hides a third
// cube behind it.
#include "RiTestSupport.h"

#include <mayahost/Image.h>

#include <cmath>
#include <cstdlib>

using namespace ritest;

namespace {

throngtest::ProgramRun runRenderHarness(const std::string& arguments) {
  return throngtest::runSeparatingStreams(throngtest::buildProgram("throng-ri") + " " + arguments,
                                          tempPath("stdout"), tempPath("stderr"));
}

// A cube of edge `size` centred on (x, y, z), as one point-polygon mesh.
std::string cube(double x, double y, double z, double size) {
  const double h = size / 2;
  std::string points;
  for (int k = 0; k < 8; ++k) {
    points += " " + std::to_string(x + ((k & 1) ? h : -h)) + " " + std::to_string(y + ((k & 2) ? h : -h)) + " " +
              std::to_string(z + ((k & 4) ? h : -h));
  }
  return "AttributeBegin\n"
         "PointsPolygons [ 4 4 4 4 4 4 ] [ 0 1 3 2  4 6 7 5  0 4 5 1  2 3 7 6  0 2 6 4  1 5 7 3 ]\n"
         "\"P\" [" + points + " ]\n"
         "AttributeEnd\n";
}

// The camera of the scenes: 200 x 150 pixels, a 40 degree field of view across the shorter side,
// the world moved 0.5 right, 0.5 down and 10 ahead of it.
constexpr int kWidth = 200, kHeight = 150;
constexpr double kFov = 40, kShiftX = 0.5, kShiftY = -0.5, kShiftZ = 10;

std::string camera(int width, int height) {
  return "Format " + std::to_string(width) + " " + std::to_string(height) + " 1\n" +
         "Projection \"perspective\" \"fov\" [ 40 ]\n"
         "Clipping 0.5 100\n"
         "Translate 0.5 -0.5 10\n";
}

struct Pixel {
  int x, y;  // from the bottom-left corner
};

// Where the perspective projection puts a world point: the screen window spans the aspect ratio
// across x and -1..1 across y; x / (z tan(fov / 2)) is the screen position.
Pixel project(double x, double y, double z, int width = kWidth, int height = kHeight) {
  const double cx = x + kShiftX, cy = y + kShiftY, cz = z + kShiftZ;
  const double t = std::tan(kFov / 2 * 3.14159265358979 / 180);
  const double aspect = static_cast<double>(width) / height;
  const double sx = cx / (cz * t), sy = cy / (cz * t);
  return {static_cast<int>(std::floor((sx + aspect) / (2 * aspect) * width)),
          static_cast<int>(std::floor((sy + 1) / 2 * height))};
}

struct Colour {
  int r, g, b;
};

Colour at(const mhost::Picture& p, Pixel px) {
  const unsigned char* c = p.at(static_cast<unsigned>(px.x), static_cast<unsigned>(px.y));
  return {c[0], c[1], c[2]};
}

bool near(Colour a, Colour b) { return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2; }

std::string text(Colour c) { return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b); }

// Colours of faces by their normal turned to the viewer: 0.5 + 0.5 x, 0.5 + 0.5 y, 0.5 - 0.5 z.
const Colour kHeadOn{128, 128, 255};
// The quad rises away from the camera: its normal, towards the viewer, is (0, 0.5547, -0.8321).
const Colour kQuad{128, 198, 234};
const Colour kBackground{0, 0, 0};

mhost::Picture readPicture(const std::string& path) {
  mhost::Picture p;
  std::string error;
  EXPECT_TRUE(mhost::readPictureFile(path, &p, &error)) << path << ": " << error;
  return p;
}

TEST(RiRender, CubesLandWhereTheProjectionPutsThemInFrontOfAQuadThatHidesWhatLiesBehind) {
  const std::string scene = tempPath("cubes.rib"), out = tempPath("cubes.png");
  // Frame 1 at 200 x 150, frame 2 at half the size.
  std::string world = "WorldBegin\n" + cube(-1.5, 0.5, 0, 1) + cube(1.5, -0.5, -2, 1.5) + cube(0, 2, 8, 1) +
                      "AttributeBegin\nPolygon \"P\" [ -5 -3 2  5 -3 2  5 3 6  -5 3 6 ]\nAttributeEnd\n"
                      "WorldEnd\n";
  writeFile(scene, "FrameBegin 1\n" + camera(kWidth, kHeight) + world + "FrameEnd\nFrameBegin 2\n" +
                       camera(kWidth / 2, kHeight / 2) + world + "FrameEnd\n");
  throngtest::ProgramRun run = runRenderHarness(scene + " --render " + out);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("throng-ri: pictures 2\n"), std::string::npos) << run.out;

  const std::string first = out.substr(0, out.size() - 4) + "-0001.png";
  mhost::Picture p = readPicture(first);
  ASSERT_EQ(p.width, static_cast<unsigned>(kWidth));
  ASSERT_EQ(p.height, static_cast<unsigned>(kHeight));

  // Each cube's front face, seen head on: its centre, and its edges along the row through it.
  struct Front {
    double x, y, z, half;
  };
  for (const Front& f : {Front{-1.5, 0.5, -0.5, 0.5}, Front{1.5, -0.5, -2.75, 0.75}}) {
    SCOPED_TRACE(f.x);
    Pixel centre = project(f.x, f.y, f.z);
    EXPECT_TRUE(near(at(p, centre), kHeadOn)) << text(at(p, centre));
    const int left = project(f.x - f.half, f.y, f.z).x, right = project(f.x + f.half, f.y, f.z).x;
    int first = -1, last = -1;
    for (int x = 0; x < kWidth; ++x) {
      if (!near(at(p, {x, centre.y}), kHeadOn)) continue;
      if (first < 0) first = x;
      last = x;
    }
    EXPECT_NEAR(first, left, 1);
    EXPECT_NEAR(last, right, 1);
  }
  // The quad between and around the cubes, and in front of the third cube.
  EXPECT_TRUE(near(at(p, project(0, 0, 4)), kQuad)) << text(at(p, project(0, 0, 4)));
  Pixel hidden = project(0, 2, 7.5);
  EXPECT_TRUE(near(at(p, hidden), kQuad)) << text(at(p, hidden));
  // Below the quad's near edge lies nothing.
  EXPECT_TRUE(near(at(p, {2, 2}), kBackground)) << text(at(p, {2, 2}));

  mhost::Picture second = readPicture(out.substr(0, out.size() - 4) + "-0002.png");
  EXPECT_EQ(second.width, static_cast<unsigned>(kWidth / 2));
  Pixel small = project(-1.5, 0.5, -0.5, kWidth / 2, kHeight / 2);
  EXPECT_TRUE(near(at(second, small), kHeadOn)) << text(at(second, small));
}

TEST(RiRender, AStreamWithoutFramesMakesOnePictureAndOneWithoutAWorldNone) {
  const std::string scene = tempPath("plain.rib"), out = tempPath("plain.png");
  writeFile(scene, camera(kWidth, kHeight) + "WorldBegin\n" + cube(0, 0, 0, 2) + "WorldEnd\n");
  throngtest::ProgramRun run = runRenderHarness(scene + " --render " + out);
  ASSERT_EQ(run.status, 0) << run.err;
  mhost::Picture p = readPicture(out);
  ASSERT_EQ(p.width, static_cast<unsigned>(kWidth));
  EXPECT_TRUE(near(at(p, project(0, 0, -1)), kHeadOn));

  writeFile(scene, camera(kWidth, kHeight));
  run = runRenderHarness(scene + " --render " + out);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "throng-ri: " + out + ": the stream has no world block to draw\n");
}

}  // namespace
