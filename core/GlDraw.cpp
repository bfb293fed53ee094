/*
 * Draws cubes, triangle meshes, physics shapes, text and rings in immediate mode, and manages the
 * OpenGL state around them. Each primitive is built at a fixed size around the origin, and the
 * matrix places it: actor shapes go through one helper that saves the model-view matrix, applies
 * pose then scale, draws, and restores it. The set-up calls change state without restoring it, so
 * a caller opens an attribute or matrix scope first. The one piece of shared state is the
 * installed actor reader, which turns an opaque body pointer into the plain actor data that the
 * draws take.
 */
#include "core/GlDraw.h"

#include "core/PhysicsMath.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MMatrix.h>

#include <GL/freeglut.h>

#include <cmath>

namespace throng {
namespace {

// Null until setGlActorReader installs one; readGlActor answers false in the meantime. It is a
// plain global without a lock, so installing and reading belong on the same thread.
GlActorReader gActorReader = nullptr;

void vertex(const physx::PxVec3& v) {
  glVertex3f(v.x, v.y, v.z);
}

// The same actor-pose, scale and draw for every shape of an actor.
template <typename Draw>
void drawAtShapePose(const GlActor& actor, const GlActorShape& shape, const physx::PxVec3& scale, Draw draw) {
  // OpenGL applies the last multiplied matrix to the vertices first: the scale acts in the shape's
  // own axes, then the pose turns and moves the result. With the two calls swapped, a rotated box
  // would be sheared. The scope undoes both before the next shape.
  GlMatrixScope matrix;
  multGlTransform(actorShapePose(actor, shape));
  glScalef(scale.x, scale.y, scale.z);
  draw();
}

// The cube of edge 2 spans -1 to 1, so scaling by the half extents gives the full size: half
// extents (1, 2, 3) make a box of 2 x 4 x 6. The wire edge of 2.05 gives 2.05 x 4.1 x 6.15, which
// keeps the lines just outside the solid faces.
void drawBoxShapes(const GlActor& actor, bool wire) {
  for (const GlActorShape& shape : actor.shapes) {
    if (shape.geometryType != kGlGeometryBox) continue;
    drawAtShapePose(actor, shape, shape.halfExtents, [wire] {
      if (wire) {
        drawWireCube(2.05f);
      } else {
        drawSolidCube(2.0f);
      }
    });
  }
}

}  // namespace

// ---- state ----

GlAttributeScope::GlAttributeScope(GLbitfield mask) {
  glPushAttrib(mask);
}

// Attribute groups pop in reverse order of pushing, so nested scopes must end innermost first,
// which block scope gives.
GlAttributeScope::~GlAttributeScope() {
  glPopAttrib();
}

GlMatrixScope::GlMatrixScope() {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
}

// The mode is set again because the code inside the scope may have switched it; the pop would
// otherwise take a matrix from another stack.
GlMatrixScope::~GlMatrixScope() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Leaves everything it enables switched on. The caller's GlAttributeScope restores it: the enable,
// lighting and polygon groups in the default mask cover these calls.
void beginShadedMaterial(const float rgb[3]) {
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  // The primitives scale unit shapes: normals are made unit again so that the light does not
  // depend on the size of a box.
  glEnable(GL_NORMALIZE);
  // The offset applies to filled polygons only. Lines drawn later at the same depth then pass the
  // depth test instead of flickering against the faces.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.0f, 1.0f);
  const GLfloat diffuse[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
  // Only front faces get the colour, so meshes and cubes must keep their outward winding to show
  // it.
  glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
}

bool loadWorldModelView(M3dView& view, const MDagPath& drawnPath) {
  MDagPath camera;
  if (view.getCamera(camera) && camera.isValid()) {
    const MMatrix worldToCamera = camera.inclusiveMatrixInverse();
    glMatrixMode(GL_MODELVIEW);
    // Maya stores matrices row by row for row vectors, which is the same memory layout as OpenGL's
    // columns for column vectors, so the values pass without a transpose.
    glLoadMatrixd(&worldToCamera.matrix[0][0]);
    return true;
  }
  if (!drawnPath.isValid()) return false;
  // The current matrix is view x object. Multiplying by the object's inverse on the right cancels
  // the object part and leaves the view alone, so this branch relies on the matrix the caller has
  // set, while the camera branch replaces it.
  const MMatrix worldToObject = drawnPath.inclusiveMatrixInverse();
  glMatrixMode(GL_MODELVIEW);
  glMultMatrixd(&worldToObject.matrix[0][0]);
  return true;
}

// ---- cubes ----

const GlCubeFace kGlUnitCubeFaces[6] = {
    {{0, -1, 0}, {{0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}}},
    {{0, 0, -1}, {{-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}}},
    {{0, 1, 0}, {{-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}}},
    {{0, 0, 1}, {{-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}},
    {{-1, 0, 0}, {{-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}}},
    {{1, 0, 0}, {{0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}}},
};

// Rows 0 to 3 and 4 to 7 must each form a closed chain, every edge starting where the one before
// ended, because drawWireCube reads only the first end of these eight. Rows 8 to 11 are read at
// both ends.
const float kGlUnitCubeEdges[12][2][3] = {
    {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}}, {{0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}},
    {{0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}},   {{-0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}},
    {{-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}},   {{0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {{0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}},     {{-0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}},
    {{-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}}, {{0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}},
    {{-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}},   {{0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
};

void drawSolidCube(float edge) {
  for (const GlCubeFace& face : kGlUnitCubeFaces) {
    glBegin(GL_POLYGON);
    glNormal3fv(face.normal);
    for (const auto& corner : face.corners) glVertex3f(corner[0] * edge, corner[1] * edge, corner[2] * edge);
    glEnd();
  }
}

// The strips repeat each edge's far end as the next one's near end, so their points are the same
// as drawing kGlUnitCubeEdges one line at a time.
void drawWireCube(float edge) {
  // Hides the file's own vertex function inside this routine: it takes a table corner and scales
  // it by the edge length.
  const auto vertex = [edge](const float* p) { glVertex3f(p[0] * edge, p[1] * edge, p[2] * edge); };
  for (int strip = 0; strip < 2; ++strip) {
    glBegin(GL_LINE_STRIP);
    for (int e = 0; e < 4; ++e) vertex(kGlUnitCubeEdges[strip * 4 + e][0]);
    // Returns to the strip's first corner to close the loop. For strip 1 that is row 4, after the
    // starts of rows 4 to 7.
    vertex(kGlUnitCubeEdges[strip * 4][0]);
    glEnd();
  }
  for (int e = 8; e < 12; ++e) {
    glBegin(GL_LINES);
    vertex(kGlUnitCubeEdges[e][0]);
    vertex(kGlUnitCubeEdges[e][1]);
    glEnd();
  }
}

// ---- triangle meshes ----

void drawTriangleArrays(int indexCount, const float* vertices, const float* normals, const uint32_t* indices) {
  if (indexCount <= 0 || vertices == nullptr || normals == nullptr || indices == nullptr) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  // The arrays are read during glDrawElements, so the caller's memory needs to stay valid only
  // until this call returns. The stride of 12 is three 4-byte floats.
  glVertexPointer(3, GL_FLOAT, 12, vertices);
  glNormalPointer(GL_FLOAT, 12, normals);
  glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, indices);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}

void drawTriangleWire(int indexCount, const float* vertices, const uint32_t* indices) {
  glDisable(GL_LIGHTING);
  if (vertices == nullptr || indices == nullptr) return;
  // Incomplete triangles at the end are dropped: with 7 indices the loop runs for i = 0 and 3 and
  // stops at 6, since 6 + 2 is not below 7.
  for (int i = 0; i + 2 < indexCount; i += 3) {
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < 3; ++k) glVertex3fv(vertices + 3 * static_cast<size_t>(indices[i + k]));
    glEnd();
  }
}

// The tables are indexed before any check, even for a count of 0: they must exist and hold `mesh`.
// Only the arrays they point to may be null.
void drawTriangleArrays(int mesh, int indexCount, const float* const* vertices, const float* const* normals,
                        const uint32_t* const* indices) {
  drawTriangleArrays(indexCount, vertices[mesh], normals[mesh], indices[mesh]);
}

void drawTriangleWire(int mesh, int indexCount, const float* const* vertices, const uint32_t* const* indices) {
  drawTriangleWire(indexCount, vertices[mesh], indices[mesh]);
}

void drawTriangleArrays2(int row, int column, int indexCount, const float* const* const* vertices,
                         const float* const* const* normals, const uint32_t* const* const* indices) {
  drawTriangleArrays(indexCount, vertices[row][column], normals[row][column], indices[row][column]);
}

void drawTriangleWire2(int row, int column, int indexCount, const float* const* const* vertices,
                       const uint32_t* const* const* indices) {
  drawTriangleWire(indexCount, vertices[row][column], indices[row][column]);
}

// ---- physics actors ----

void multGlTransform(const physx::PxTransform& pose) {
  const physx::PxMat44 m = transformToMat44(pose);
  const GLfloat columns[16] = {m.column0.x, m.column0.y, m.column0.z, m.column0.w,
                               m.column1.x, m.column1.y, m.column1.z, m.column1.w,
                               m.column2.x, m.column2.y, m.column2.z, m.column2.w,
                               m.column3.x, m.column3.y, m.column3.z, m.column3.w};
  glMultMatrixf(columns);
}

physx::PxTransform actorShapePose(const GlActor& actor, const GlActorShape& shape) {
  // Every shape, the first included, sits at its local pose: a shape offset from its body is
  // drawn where the physics has it.
  return actor.globalPose * shape.localPose;
}

void drawActorBoxes(const GlActor& actor) {
  drawBoxShapes(actor, false);
}

void drawActorWireBoxes(const GlActor& actor) {
  drawBoxShapes(actor, true);
}

void drawActorSphere(const GlActor& actor) {
  if (actor.shapes.empty() || actor.shapes[0].geometryType != kGlGeometrySphere) return;
  const GlActorShape& shape = actor.shapes[0];
  drawAtShapePose(actor, shape, physx::PxVec3(shape.radius), [] { glutWireSphere(1.0, 16, 16); });
}

void drawActorConvexPoints(const GlActor& actor) {
  if (actor.shapes.empty() || actor.shapes[0].geometryType != kGlGeometryConvexMesh) return;
  const GlActorShape& shape = actor.shapes[0];
  if (shape.convexVertices == nullptr) return;
  drawAtShapePose(actor, shape, physx::PxVec3(1.0f), [&shape] {
    for (uint32_t i = 0; i < shape.convexVertexCount; ++i) {
      glBegin(GL_POINTS);
      vertex(shape.convexVertices[i]);
      glEnd();
    }
  });
}

// Returning the previous reader lets a caller put it back later.
GlActorReader setGlActorReader(GlActorReader reader) {
  const GlActorReader replaced = gActorReader;
  gActorReader = reader;
  return replaced;
}

bool readGlActor(const void* body, GlActor* out) {
  return body != nullptr && gActorReader != nullptr && gActorReader(body, out);
}

// ---- text, rings, palette ----

void drawStrokeText(const std::string& text) {
  // freeglut moves the matrix along by the character's width after each one, which is how the
  // letters line up; the scope takes that movement back.
  GlMatrixScope matrix;
  for (const char c : text) glutStrokeCharacter(GLUT_STROKE_ROMAN, static_cast<unsigned char>(c));
}

void drawCentredStrokeText(const std::string& text) {
  GlMatrixScope matrix;
  // Four characters shift the text by -240 font units. The shift is applied before drawStrokeText
  // saves the matrix, so its own scope keeps it.
  glTranslatef(-kTextCentringAdvance * static_cast<float>(text.size()), 0.0f, 0.0f);
  drawStrokeText(text);
}

void drawRingXZ(float radius) {
  constexpr double kStep = 18.0 * M_PI / 180.0;
  glBegin(GL_LINE_LOOP);
  // The last point is at 342 degrees; the line loop itself joins it to the first, so 360 is not
  // repeated.
  for (int i = 0; i < 20; ++i) {
    const double t = kStep * i;
    glVertex3f(static_cast<float>(std::sin(t)) * radius, 0.0f, static_cast<float>(std::cos(t)) * radius);
  }
  glEnd();
}

// The turns accumulate: the rings end up in the x-z, x-y and y-z planes of the caller's axes.
void drawThreeRings(float radius) {
  GlMatrixScope matrix;
  drawRingXZ(radius);
  glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
  drawRingXZ(radius);
  glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
  drawRingXZ(radius);
}

void setDrawColorFromIndex(float rgb[3], int16_t index) {
  static const float kPalette[15][3] = {
      {0.5f, 0.8f, 1.0f},  {1.0f, 0.3f, 0.3f}, {0.3f, 1.0f, 0.3f},  {1.0f, 1.0f, 0.2f}, {1.0f, 0.2f, 1.0f},
      {0.2f, 1.0f, 1.0f},  {0.2f, 0.5f, 1.0f}, {0.5f, 0.2f, 1.0f},  {1.0f, 0.5f, 0.2f}, {1.0f, 0.2f, 0.2f},
      {0.2f, 1.0f, 0.5f},  {0.5f, 1.0f, 0.2f}, {0.8f, 0.85f, 0.85f}, {0.1f, 0.1f, 0.2f}, {0.5f, 0.5f, 0.5f},
  };
  // Row 0 doubles as the fallback: -1, 0 and 15 all choose it, while 14 picks the last row.
  const int row = index >= 1 && index <= 14 ? index : 0;
  for (int i = 0; i < 3; ++i) rgb[i] = kPalette[row][i];
}

}  // namespace throng
