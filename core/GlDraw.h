#pragma once
/// The immediate-mode OpenGL 1.1 drawing shared by every locator draw (agents, bones, bounds,
/// kinematic primitives, emitters, physics debug nodes) and the editor views: cubes, triangle
/// meshes, physics actors at their pose, stroke-font text, rings and the locator colour palette.
///
/// The routines draw into whatever context, matrices and state the caller has set up (the host's
/// view during a locator draw) and set no colour or material unless they say so. The text and
/// sphere routines use freeglut, which the host initialises with its context. Main thread only.

#include <foundation/PxTransform.h>
#include <foundation/PxVec3.h>

#include <maya/M3dView.h>

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

class MDagPath;

namespace throng {

// ---- state ----

/// The attribute groups a locator primitive saves around its drawing: colour buffer, enables,
/// lighting, pixel mode and the current values (colour, normal), and the polygon offset that the
/// shaded set-up changes.
constexpr GLbitfield kGlPrimitiveAttributes =
    GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT;

/// Whether a locator drawn with `status` is selected (active or lead): selected locators draw
/// white.
inline bool isSelectedStatus(M3dView::DisplayStatus status) {
  return status == M3dView::kActive || status == M3dView::kLead;
}

/// Pushes the attribute groups `mask` (by default kGlPrimitiveAttributes) and pops them at the
/// end of the scope.
class GlAttributeScope {
 public:
  explicit GlAttributeScope(GLbitfield mask = kGlPrimitiveAttributes);
  ~GlAttributeScope();
  GlAttributeScope(const GlAttributeScope&) = delete;
  GlAttributeScope& operator=(const GlAttributeScope&) = delete;
};

/// Pushes the model-view matrix and pops it at the end of the scope (the matrix mode is left
/// on model-view).
class GlMatrixScope {
 public:
  GlMatrixScope();
  ~GlMatrixScope();
  GlMatrixScope(const GlMatrixScope&) = delete;
  GlMatrixScope& operator=(const GlMatrixScope&) = delete;
};

/// Lighting and light 0 on, the front material's diffuse colour `rgb` with alpha 1: the set-up
/// of every shaded locator primitive. Normals are renormalised, so scaled shapes light alike, and
/// filled faces are pushed back a little in depth, so that the wire drawn over a selected shape
/// shows on its faces.
void beginShadedMaterial(const float rgb[3]);

/// Makes the model-view matrix map world coordinates: loads the inverse of the inclusive matrix of
/// the view's camera. A view that looks through a camera given only by values has no camera
/// node; the current matrix (`drawnPath` placed in that view) is then multiplied by the inverse of
/// the path's inclusive matrix, which gives the same mapping. Returns false, changing nothing,
/// when neither is available.
bool loadWorldModelView(M3dView& view, const MDagPath& drawnPath);

// ---- cubes ----

/// One face of the unit cube (edge 1, centred on the origin): its outward normal and its four
/// corners, counter-clockwise seen from outside.
struct GlCubeFace {
  float normal[3];
  float corners[4][3];
};
/// The faces in the order drawSolidCube draws them.
extern const GlCubeFace kGlUnitCubeFaces[6];
/// The unit cube's twelve edges in the order drawWireCube draws them (the bottom strip's four, the
/// top strip's four, the four vertical ones), each from its first end to its second.
extern const float kGlUnitCubeEdges[12][2][3];

/// A solid cube of edge `edge` centred on the origin: six quads, each its own polygon with its
/// outward normal, wound counter-clockwise seen from outside.
void drawSolidCube(float edge);
/// The twelve edges of the same cube: a strip round the bottom, one round the top, then the four
/// vertical edges.
void drawWireCube(float edge);

// ---- triangle meshes ----
// Vertices and normals are float triples (stride 12 bytes); indices are three per triangle.

/// The triangles of one mesh through the vertex and normal client arrays, which are disabled
/// again afterwards. An index count of 0 or less draws nothing.
void drawTriangleArrays(int indexCount, const float* vertices, const float* normals, const uint32_t* indices);
/// Every triangle of one mesh as its own closed line loop. Turns lighting off and leaves it off
/// (the caller restores it), also when the count is 0 or less and nothing is drawn.
void drawTriangleWire(int indexCount, const float* vertices, const uint32_t* indices);
/// The same for mesh `mesh` of tables indexed by mesh number.
void drawTriangleArrays(int mesh, int indexCount, const float* const* vertices, const float* const* normals,
                        const uint32_t* const* indices);
void drawTriangleWire(int mesh, int indexCount, const float* const* vertices, const uint32_t* const* indices);
/// The same for the mesh at [row][column] of two-level tables.
void drawTriangleArrays2(int row, int column, int indexCount, const float* const* const* vertices,
                         const float* const* const* normals, const uint32_t* const* const* indices);
void drawTriangleWire2(int row, int column, int indexCount, const float* const* const* vertices,
                       const uint32_t* const* const* indices);

// ---- physics actors ----

/// The physics SDK's geometry codes of the shapes the drawing knows.
enum GlGeometryType : int { kGlGeometrySphere = 0, kGlGeometryBox = 3, kGlGeometryConvexMesh = 4 };

/// What the drawing reads of one shape of a physics actor.
struct GlActorShape {
  int geometryType = kGlGeometryBox;  ///< the SDK's code (GlGeometryType or another)
  physx::PxVec3 halfExtents;          ///< boxes
  float radius = 0.0f;                ///< spheres
  physx::PxTransform localPose;       ///< relative to the actor
  /// Convex meshes: the mesh's vertices in its own coordinates (no geometry scale). Not owned:
  /// valid while the actor lives.
  const physx::PxVec3* convexVertices = nullptr;
  uint32_t convexVertexCount = 0;
};

/// What the drawing reads of a physics actor: its global pose and its shapes in the actor's order.
struct GlActor {
  physx::PxTransform globalPose;
  std::vector<GlActorShape> shapes;
};

/// Multiplies the current matrix by the pose's 4x4 matrix (transformToMat44, OpenGL's column
/// order).
void multGlTransform(const physx::PxTransform& pose);
/// Where a shape of the actor is in the world: the global pose composed with the shape's local
/// pose (quaternion product global x local; position global + the local position turned by the
/// global rotation).
physx::PxTransform actorShapePose(const GlActor& actor, const GlActorShape& shape);
/// Every box shape of the actor as a solid box of its exact size; other shapes draw nothing.
void drawActorBoxes(const GlActor& actor);
/// The same as wire boxes 2.5 % larger than the solid ones.
void drawActorWireBoxes(const GlActor& actor);
/// The actor's first shape, when it is a sphere, as freeglut's wire sphere (radius 1, 16 slices,
/// 16 stacks) scaled to its radius. Nothing for any other actor.
void drawActorSphere(const GlActor& actor);
/// The vertices of the actor's first shape, when it is a convex mesh, each as its own point.
/// Nothing for any other actor.
void drawActorConvexPoints(const GlActor& actor);

/// How the drawing reads a physics body that a record keeps as an opaque pointer (the agent's
/// body tables): fills `out` and answers true, or answers false for a body it cannot read. The
/// physics layer installs it; while none is installed no such body is drawn.
using GlActorReader = bool (*)(const void* body, GlActor* out);
/// Installs `reader` (null: none) and answers the one it replaces.
GlActorReader setGlActorReader(GlActorReader reader);
/// Reads `body` with the installed reader; false for a null body or without a reader.
bool readGlActor(const void* body, GlActor* out);

// ---- text, rings, palette ----

/// The centring rule of viewport texts: a text is moved left by this many font units a character.
constexpr float kTextCentringAdvance = 60.0f;
/// The characters of freeglut's Roman stroke font, one after the other from the origin along +x
/// (about 120 font units tall). The model-view matrix is the same afterwards.
void drawStrokeText(const std::string& text);
/// The same, moved left by kTextCentringAdvance a character first.
void drawCentredStrokeText(const std::string& text);

/// A closed line loop of 20 points (sin t, 0, cos t) x radius, t = 0, 18, ..., 342 degrees.
void drawRingXZ(float radius);
/// Three such rings: in the x-z plane, then after a turn of 90 degrees about x, then after a
/// further 90 degrees about z. The model-view matrix is the same afterwards.
void drawThreeRings(float radius);

/// The locator colour palette of the bound, crossroad, agent dummy and rigid-body emitter draws:
/// the row of `index` into `rgb`; indexes outside 1 to 14 give the default (0.5, 0.8, 1.0).
void setDrawColorFromIndex(float rgb[3], int16_t index);

}  // namespace throng
