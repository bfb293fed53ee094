// The shared OpenGL drawing, drawn for real into the host's offscreen target and read back as
// pixels: cubes, triangle meshes, physics actors, stroke text, rings and the locator palette.

#include "core/GlDraw.h"

#include <foundation/PxQuat.h>
#include <mayahost/GlContext.h>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using physx::PxQuat;
using physx::PxTransform;
using physx::PxVec3;
using throng::GlActor;
using throng::GlActorShape;

using Rgb = std::array<int, 3>;
const Rgb kBlack = {0, 0, 0};
const Rgb kWhite = {255, 255, 255};

// An orthographic view looking down -z at the square from -half to half on x and y, `size`
// pixels a side, cleared to black; everything the test changes is put back afterwards.
class GlDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { view(2.0, 64); }
  void TearDown() override {
    if (!pushed_) return;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
  }

  void view(double half, int size) {
    TearDown();
    pushed_ = false;
    half_ = half;
    size_ = size;
    std::string error;
    ASSERT_TRUE(mhost::makeGlContextCurrent(&error)) << error;
    ASSERT_TRUE(mhost::bindOffscreenTarget(size, size, &error)) << error;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-half, half, -half, half, -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    pushed_ = true;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glColor3f(1, 1, 1);
  }

  void grab() {
    ASSERT_TRUE(mhost::readOffscreenPixels(size_, size_, &pixels_));
  }
  int pixelOf(double v) const { return static_cast<int>(std::floor((v + half_) / (2.0 * half_) * size_)); }
  Rgb rgbAt(int px, int py) const {
    const size_t i = (static_cast<size_t>(py) * size_ + px) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }
  // The colour at the pixel under (x, y).
  Rgb at(double x, double y) const { return rgbAt(pixelOf(x), pixelOf(y)); }
  // Whether a pixel within `reach` pixels of (x, y) has a colour other than black.
  bool drawnNear(double x, double y, int reach = 1) const {
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        const int px = pixelOf(x) + dx, py = pixelOf(y) + dy;
        if (px >= 0 && py >= 0 && px < size_ && py < size_ && rgbAt(px, py) != kBlack) return true;
      }
    return false;
  }
  int drawnCount() const {
    int count = 0;
    for (int py = 0; py < size_; ++py)
      for (int px = 0; px < size_; ++px) count += rgbAt(px, py) != kBlack;
    return count;
  }

  double half_ = 2.0;
  int size_ = 64;
  bool pushed_ = false;
  std::vector<unsigned char> pixels_;
};

// ---- cubes ----

TEST_F(GlDrawTest, CubesOfEdgeTwoSpanMinusOneToOne) {
  throng::drawSolidCube(2.0f);
  grab();
  EXPECT_EQ(at(0.95, 0.95), kWhite);
  EXPECT_EQ(at(-0.95, -0.95), kWhite);
  EXPECT_EQ(at(1.05, 0.0), kBlack);
  EXPECT_EQ(at(0.0, -1.05), kBlack);

  view(2.0, 64);
  throng::drawWireCube(2.0f);
  grab();
  for (const double edge : {-1.0, 1.0}) {
    EXPECT_TRUE(drawnNear(edge, 0.5)) << edge;
    EXPECT_TRUE(drawnNear(0.5, edge)) << edge;
  }
  // Only edges: the inside and the outside stay empty.
  EXPECT_EQ(at(0.0, 0.0), kBlack);
  EXPECT_EQ(at(0.5, 0.5), kBlack);
  EXPECT_EQ(at(1.3, 0.0), kBlack);
}

// Each face in turn is brought to face the viewer; with back faces culled (counter-clockwise is
// the front) and a light from the viewer, only a face wound and lit from outside shows bright.
TEST_F(GlDrawTest, SolidCubeFacesAreWoundAndLitFromOutside) {
  struct Turn {
    const char* face;
    float angle, x, y, z;
  } turns[] = {{"+z", 0, 0, 1, 0},   {"-z", 180, 0, 1, 0}, {"+x", -90, 0, 1, 0},
               {"-x", 90, 0, 1, 0},  {"+y", 90, 1, 0, 0},  {"-y", -90, 1, 0, 0}};
  for (const Turn& turn : turns) {
    view(2.0, 64);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    const GLfloat noAmbient[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, noAmbient);
    const float white[3] = {1, 1, 1};
    throng::beginShadedMaterial(white);
    glRotatef(turn.angle, turn.x, turn.y, turn.z);
    throng::drawSolidCube(2.0f);
    grab();
    const Rgb centre = at(0.0, 0.0);
    EXPECT_GE(centre[0], 240) << turn.face;
    EXPECT_EQ(centre[0], centre[2]) << turn.face;
  }
}

// ---- triangle meshes ----

TEST_F(GlDrawTest, TriangleMeshesDrawFilledOrAsLoopsAndLeaveTheirStateAsTold) {
  // Two triangles; the second (indices 3 to 5) is the one drawn with a count of 3 from offset.
  const float points[] = {-1.5f, -1.5f, 0, 1.5f, -1.5f, 0, -1.5f, 1.5f, 0};
  const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  const uint32_t indices[] = {0, 1, 2};

  throng::drawTriangleArrays(3, points, normals, indices);
  grab();
  EXPECT_EQ(at(-1.0, -1.0), kWhite);
  EXPECT_EQ(at(1.0, 1.0), kBlack);
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));

  view(2.0, 64);
  glEnable(GL_LIGHTING);
  throng::drawTriangleWire(3, points, indices);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  grab();
  EXPECT_TRUE(drawnNear(-1.5, 0.0));  // the left edge
  EXPECT_TRUE(drawnNear(0.0, 0.0));   // the slanted edge
  EXPECT_EQ(at(-1.0, -1.0), kBlack);  // not filled

  // A count of 0 draws nothing but still turns lighting off.
  view(2.0, 64);
  glEnable(GL_LIGHTING);
  throng::drawTriangleWire(0, points, indices);
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  grab();
  EXPECT_EQ(drawnCount(), 0);
}

TEST_F(GlDrawTest, TableFormsDrawTheMeshTheirIndexesName) {
  const float left[] = {-1.8f, -1.8f, 0, -0.2f, -1.8f, 0, -1.8f, -0.2f, 0};
  const float right[] = {0.2f, 0.2f, 0, 1.8f, 0.2f, 0, 0.2f, 1.8f, 0};
  const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  const uint32_t indices[] = {0, 1, 2};
  const float* vertexRow[2] = {left, right};
  const float* normalRow[2] = {normals, normals};
  const uint32_t* indexRow[2] = {indices, indices};

  throng::drawTriangleArrays(1, 3, vertexRow, normalRow, indexRow);
  grab();
  EXPECT_EQ(at(0.5, 0.5), kWhite);
  EXPECT_EQ(at(-1.5, -1.5), kBlack);

  // [row][column]: row 1 holds {right, left}; [1][1] is the left mesh.
  const float* const* vertexTable[2] = {vertexRow, nullptr};
  const float* swapped[2] = {right, left};
  vertexTable[1] = swapped;
  const float* const* normalTable[2] = {normalRow, normalRow};
  const uint32_t* const* indexTable[2] = {indexRow, indexRow};
  view(2.0, 64);
  throng::drawTriangleArrays2(1, 1, 3, vertexTable, normalTable, indexTable);
  grab();
  EXPECT_EQ(at(-1.5, -1.5), kWhite);
  EXPECT_EQ(at(0.5, 0.5), kBlack);

  view(2.0, 64);
  throng::drawTriangleWire2(1, 0, 3, vertexTable, indexTable);
  grab();
  EXPECT_TRUE(drawnNear(0.2, 1.0));
  EXPECT_FALSE(drawnNear(-1.8, -1.0));
}

// ---- physics actors ----

GlActorShape boxShape(PxVec3 halfExtents, PxTransform localPose = PxTransform()) {
  GlActorShape shape;
  shape.geometryType = throng::kGlGeometryBox;
  shape.halfExtents = halfExtents;
  shape.localPose = localPose;
  return shape;
}

TEST_F(GlDrawTest, ActorBoxesSitAtTheirShapesPosesAndTheWireFormIsLarger) {
  // 80 pixels a unit: the wire box's 2.5 % shows as a few pixels.
  view(1.6, 256);
  GlActor actor;
  actor.globalPose = PxTransform(PxVec3(0.0f, 0.0f, 0.0f));
  actor.shapes.push_back(boxShape(PxVec3(1.5f, 0.2f, 0.2f)));
  throng::drawActorBoxes(actor);
  throng::drawActorWireBoxes(actor);  // drawn over it in the same colour
  grab();
  EXPECT_EQ(at(1.49, 0.0), kWhite);
  EXPECT_TRUE(drawnNear(1.5 * 1.025, 0.0, 1));
  EXPECT_EQ(at(1.52, 0.0), kBlack);  // between the solid box and the wire box

  // A turned actor with two shapes: each sits at the actor's pose composed with its own, the
  // first included. A shape that is no box draws nothing.
  view(2.0, 64);
  actor.globalPose = PxTransform(PxVec3(0.0f, 0.5f, 0.0f), PxQuat(static_cast<float>(M_PI / 2), PxVec3(0, 0, 1)));
  actor.shapes.clear();
  actor.shapes.push_back(boxShape(PxVec3(0.2f), PxTransform(PxVec3(1.0f, 0.0f, 0.0f))));
  actor.shapes.push_back(boxShape(PxVec3(0.2f), PxTransform(PxVec3(-1.0f, 0.0f, 0.0f))));
  GlActorShape sphere;
  sphere.geometryType = throng::kGlGeometrySphere;
  sphere.radius = 0.5f;
  sphere.halfExtents = PxVec3(3.0f);  // read only for boxes
  actor.shapes.push_back(sphere);
  throng::drawActorBoxes(actor);
  grab();
  EXPECT_EQ(at(0.0, 1.5), kWhite);   // local +1 on x, turned onto +y
  EXPECT_EQ(at(0.0, -0.5), kWhite);  // local -1 on x
  EXPECT_EQ(at(0.0, 0.5), kBlack);   // the actor's own origin holds no box
  EXPECT_EQ(at(1.5, 0.5), kBlack);

  view(2.0, 64);
  throng::drawActorWireBoxes(GlActor());
  throng::drawActorBoxes(GlActor());
  grab();
  EXPECT_EQ(drawnCount(), 0);
}

TEST_F(GlDrawTest, ActorSphereAndConvexPointsDrawTheFirstShapeOnly) {
  GlActor actor;
  actor.globalPose = PxTransform(PxVec3(0.5f, 0.0f, 0.0f));
  GlActorShape sphere;
  sphere.geometryType = throng::kGlGeometrySphere;
  sphere.radius = 1.0f;
  actor.shapes.push_back(sphere);
  throng::drawActorSphere(actor);
  grab();
  EXPECT_TRUE(drawnNear(1.5, 0.0, 2));
  EXPECT_TRUE(drawnNear(-0.5, 0.0, 2));
  EXPECT_FALSE(drawnNear(1.8, 0.0, 1));
  EXPECT_FALSE(drawnNear(-0.8, 0.0, 1));

  // A first shape of another kind: nothing, for both.
  view(2.0, 64);
  actor.shapes[0].geometryType = throng::kGlGeometryBox;
  throng::drawActorSphere(actor);
  throng::drawActorConvexPoints(actor);
  grab();
  EXPECT_EQ(drawnCount(), 0);

  // Convex points: one pixel per vertex, in the mesh's own coordinates at the actor's pose.
  view(2.0, 64);
  const PxVec3 vertices[3] = {PxVec3(-1.0f, -1.0f, 0.0f), PxVec3(0.0f, 1.0f, 0.0f), PxVec3(1.0f, -0.5f, 0.0f)};
  GlActorShape convex;
  convex.geometryType = throng::kGlGeometryConvexMesh;
  convex.convexVertices = vertices;
  convex.convexVertexCount = 3;
  actor.shapes.assign(1, convex);
  actor.globalPose = PxTransform(PxVec3(0.25f, 0.25f, 0.0f));
  throng::drawActorConvexPoints(actor);
  grab();
  EXPECT_EQ(drawnCount(), 3);
  EXPECT_EQ(at(-0.75 + 0.01, -0.75 + 0.01), kWhite);
  EXPECT_EQ(at(0.25 + 0.01, 1.25 + 0.01), kWhite);
}

TEST_F(GlDrawTest, OpaqueBodiesAreReadThroughTheInstalledReader) {
  GlActor out;
  int body = 7;
  // The physics layer's reader is installed with the plug-in; the test puts its own in its place.
  const throng::GlActorReader installed = throng::setGlActorReader(nullptr);
  EXPECT_FALSE(throng::readGlActor(&body, &out));  // no reader
  throng::setGlActorReader([](const void* b, GlActor* actor) {
    actor->globalPose.p.x = static_cast<float>(*static_cast<const int*>(b));
    return true;
  });
  EXPECT_TRUE(throng::readGlActor(&body, &out));
  EXPECT_EQ(out.globalPose.p.x, 7.0f);
  EXPECT_FALSE(throng::readGlActor(nullptr, &out));
  throng::setGlActorReader(installed);
}

// ---- text, rings, palette ----

TEST_F(GlDrawTest, CentredTextIsTheTextMovedLeftSixtyUnitsACharacter) {
  // 5 font units a pixel; a 4-character text moves left by 240 units, 48 pixels.
  view(320.0, 128);
  glTranslatef(240.0f, -50.0f, 0.0f);
  throng::drawCentredStrokeText("ABCD");
  grab();
  const std::vector<unsigned char> centred = pixels_;
  ASSERT_GT(drawnCount(), 50);

  view(320.0, 128);
  glTranslatef(0.0f, -50.0f, 0.0f);
  GLdouble before[16], after[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, before);
  throng::drawStrokeText("ABCD");
  glGetDoublev(GL_MODELVIEW_MATRIX, after);
  grab();
  EXPECT_EQ(pixels_, centred);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i], after[i]) << i;
}

TEST_F(GlDrawTest, ThreeRingsLieInTheThreePlanes) {
  throng::drawThreeRings(1.5f);
  grab();
  // Seen along z: the x-y ring as a circle, the two others edge-on as a cross.
  for (const double a : {0.0, 90.0, 180.0, 270.0, 36.0, 144.0}) {
    const double t = a * M_PI / 180.0;
    EXPECT_TRUE(drawnNear(1.5 * std::cos(t), 1.5 * std::sin(t))) << a;
  }
  EXPECT_TRUE(drawnNear(0.75, 0.0));
  EXPECT_TRUE(drawnNear(0.0, -0.75));
  EXPECT_EQ(at(0.6, 0.6), kBlack);
  EXPECT_EQ(at(1.7, 0.0), kBlack);

  // One ring alone, seen from above (x-z plane turned to face the viewer).
  view(2.0, 64);
  glRotatef(90.0f, 1, 0, 0);
  throng::drawRingXZ(1.0f);
  grab();
  EXPECT_TRUE(drawnNear(1.0, 0.0));
  EXPECT_TRUE(drawnNear(0.0, 1.0));
  EXPECT_EQ(at(0.0, 0.0), kBlack);
}

TEST(LocatorPalette, RowsByIndexWithTheDefaultOutsideOneToFourteen) {
  struct Row {
    int16_t index;
    float r, g, b;
  } rows[] = {{0, 0.5f, 0.8f, 1.0f},  {1, 1.0f, 0.3f, 0.3f},   {2, 0.3f, 1.0f, 0.3f},  {3, 1.0f, 1.0f, 0.2f},
              {4, 1.0f, 0.2f, 1.0f},  {5, 0.2f, 1.0f, 1.0f},   {6, 0.2f, 0.5f, 1.0f},  {7, 0.5f, 0.2f, 1.0f},
              {8, 1.0f, 0.5f, 0.2f},  {9, 1.0f, 0.2f, 0.2f},   {10, 0.2f, 1.0f, 0.5f}, {11, 0.5f, 1.0f, 0.2f},
              {12, 0.8f, 0.85f, 0.85f}, {13, 0.1f, 0.1f, 0.2f}, {14, 0.5f, 0.5f, 0.5f}, {15, 0.5f, 0.8f, 1.0f},
              {-1, 0.5f, 0.8f, 1.0f}, {999, 0.5f, 0.8f, 1.0f}};
  for (const Row& row : rows) {
    float rgb[3] = {-1, -1, -1};
    throng::setDrawColorFromIndex(rgb, row.index);
    EXPECT_EQ(rgb[0], row.r) << row.index;
    EXPECT_EQ(rgb[1], row.g) << row.index;
    EXPECT_EQ(rgb[2], row.b) << row.index;
  }
}

}  // namespace
