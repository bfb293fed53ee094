#include "agent/AgentDraw.h"

#include "agent/AgentNode.h"
#include "agent/BoneTransforms.h"
#include "core/GlDraw.h"
#include "core/NodeMatrices.h"
#include "core/Numeric.h"
#include "core/Mailboxes.h"
#include "core/PlugValues.h"
#include "core/Text.h"

#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatPoint.h>
#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MUiMessage.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace throng {
namespace {

constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
constexpr float kRed[3] = {1.0f, 0.0f, 0.0f};
constexpr float kGreen[3] = {0.0f, 1.0f, 0.0f};
constexpr float kBlue[3] = {0.0f, 0.0f, 1.0f};
constexpr float kYellow[3] = {1.0f, 1.0f, 0.0f};

// White for a selected agent, its own colour otherwise.
void selectionColour(const HrdAgent& agent, M3dView::DisplayStatus status) {
  glColor3fv(isSelectedStatus(status) ? kWhite : agent.drawValues().colour);
}

MPlug agentPlug(const HrdAgent& agent, AgentSetting setting) {
  return MPlug(agent.thisMObject(), HrdAgent::attribute(setting));
}

// ---- skeleton ----

// A bone's shape applies, after its frame, the shape translate, rotate (xyz), scale and scale
// factor, each in the shape's own space.
MMatrix shapeMatrix(const BoneNode& bone, const MTransformationMatrix& frame) {
  MTransformationMatrix shape(frame);
  shape.addTranslation(MVector(bone.shapeTranslate[0], bone.shapeTranslate[1], bone.shapeTranslate[2]),
                       MSpace::kPreTransform);
  const double angles[3] = {bone.shapeRotate[0] * kDegreesToRadians, bone.shapeRotate[1] * kDegreesToRadians,
                            bone.shapeRotate[2] * kDegreesToRadians};
  shape.addRotation(angles, MTransformationMatrix::kXYZ, MSpace::kPreTransform);
  const double scale[3] = {bone.shapeScale[0], bone.shapeScale[1], bone.shapeScale[2]};
  shape.addScale(scale, MSpace::kPreTransform);
  const double factor[3] = {bone.shapeScaleFactor[0], bone.shapeScaleFactor[1], bone.shapeScaleFactor[2]};
  shape.addScale(factor, MSpace::kPreTransform);
  return shape.asMatrix();
}

void line(float x0, float y0, float z0, float x1, float y1, float z1) {
  glVertex3f(x0, y0, z0);
  glVertex3f(x1, y1, z1);
}

// What the wire form marks on a bone: a point over a bone that physics posed, the axes of a
// colliding bone, a diamond on a rigid-body target (lines from first to second end).
constexpr float kPosedBonePoint[3] = {0.0f, 0.1f, 0.0f};
constexpr float kCollidingBoneAxes[3][2][3] = {
    {{-0.05f, 0.0f, 0.0f}, {0.05f, 0.0f, 0.0f}},
    {{0.0f, -0.05f, 0.0f}, {0.0f, 0.05f, 0.0f}},
    {{0.0f, 0.0f, -0.05f}, {0.0f, 0.0f, 0.05f}},
};
constexpr float kTargetBoneDiamond[4][2][3] = {
    {{0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.1f}},
    {{-0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.1f}},
    {{-0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.1f}},
    {{0.1f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.1f}},
};

void drawBoneMarkers(const BoneNode& bone) {
  if (bone.physicsPosed != 0) {
    glBegin(GL_POINTS);
    glVertex3fv(kPosedBonePoint);
    glEnd();
  }
  const auto lines = [](const float(*segments)[2][3], int count) {
    glBegin(GL_LINES);
    for (int i = 0; i < count; ++i) {
      glVertex3fv(segments[i][0]);
      glVertex3fv(segments[i][1]);
    }
    glEnd();
  };
  if (bone.collideFeel != 0) lines(kCollidingBoneAxes, 3);
  if (bone.rigidBodyTarget != 0) lines(kTargetBoneDiamond, 4);
}

void drawBoneShape(const BoneNode& bone, const MMatrix& shape, bool wire) {
  GlMatrixScope matrix;
  glMultMatrixd(&shape.matrix[0][0]);
  if (wire) {
    drawWireCube(1.0f);
    drawBoneMarkers(bone);
  } else {
    drawSolidCube(1.0f);
  }
}

// Calls `visit(bone, shape matrix)` for every drawn bone, in drawing order. The root is always
// drawn. Below it, a direct child of the root is drawn with its sub-tree only when it has
// children; inside a sub-tree a bone is drawn when it has children or asks for its end bone to be
// drawn.
template <typename Visit>
void forEachDrawnBone(const HrdAgent& agent, Visit visit) {
  const AgentSkeleton& skeleton = agent.skeleton();
  BoneNode* root = skeleton.root.get();
  if (root == nullptr) return;
  MTransformationMatrix rootFrame;
  composeBone(*root, agentBaseTransform(MMatrix::identity, agent.scale()), nullptr, &rootFrame);
  visit(*root, shapeMatrix(*root, rootFrame));
  const size_t budget = skeletonVisitBudget(skeleton);
  size_t children = 0;
  for (BoneNode* child = root->firstChild; child != nullptr && children < budget;
       child = child->nextSibling, ++children) {
    if (child->firstChild == nullptr) continue;
    forEachBoneDepthFirst(child, rootFrame, budget,
                          [&visit](const BoneNode& bone, const MTransformationMatrix& parent,
                                   MTransformationMatrix* frame) {
                            composeBone(bone, parent, nullptr, frame);
                            if (bone.firstChild != nullptr || bone.endBoneDraw != 0) {
                              visit(bone, shapeMatrix(bone, *frame));
                            }
                            return true;
                          });
  }
}

void drawBoneBoxes(const HrdAgent& agent, bool wire) {
  forEachDrawnBone(agent, [wire](const BoneNode& bone, const MMatrix& shape) { drawBoneShape(bone, shape, wire); });
}

// ---- skeleton from a vertex buffer ----

// OpenGL 1.5's buffer objects, which the system's libGL exports; declared here because gl.h
// declares them only to a unit that asks for every extension's prototypes.
extern "C" {
void glGenBuffers(GLsizei n, GLuint* buffers);
void glBindBuffer(GLenum target, GLuint buffer);
void glBufferData(GLenum target, ptrdiff_t size, const void* data, GLenum usage);
}
constexpr GLenum kAgentDrawArrayBuffer = 0x8892;  // GL_ARRAY_BUFFER
constexpr GLenum kAgentDrawStreamDraw = 0x88E0;   // GL_STREAM_DRAW

BoneBoxDrawing gBoneBoxDrawing = BoneBoxDrawing::kCrowdBuffer;

// One agent's boxes, gathered in the agent locator's space: the wire form's lines (edges and
// markers) and posed-bone points, or the solid form's triangles and their normals.
struct BoneBoxGather {
  std::vector<float> lines;
  std::vector<float> points;
  std::vector<float> triangles;
  std::vector<float> normals;
};

void appendTransformed(std::vector<float>* out, const MMatrix& m, const float p[3]) {
  for (int j = 0; j < 3; ++j) {
    out->push_back(static_cast<float>(p[0] * m(0, j) + p[1] * m(1, j) + p[2] * m(2, j) + m(3, j)));
  }
}

// A face normal carried by the shape matrix as OpenGL carries it (the inverse transpose, here its
// cofactors signed by the determinant: the same direction, and finite for a flat box); the
// drawing renormalises it.
void appendCarriedNormal(std::vector<float>* out, const double a[3][3], const float n[3]) {
  double cofactor[3][3];
  for (int i = 0; i < 3; ++i) {
    const double* u = a[(i + 1) % 3];
    const double* v = a[(i + 2) % 3];
    cofactor[i][0] = u[1] * v[2] - u[2] * v[1];
    cofactor[i][1] = u[2] * v[0] - u[0] * v[2];
    cofactor[i][2] = u[0] * v[1] - u[1] * v[0];
  }
  const double determinant = a[0][0] * cofactor[0][0] + a[0][1] * cofactor[0][1] + a[0][2] * cofactor[0][2];
  const double sign = determinant < 0.0 ? -1.0 : 1.0;
  for (int j = 0; j < 3; ++j) {
    out->push_back(static_cast<float>(sign * (n[0] * cofactor[0][j] + n[1] * cofactor[1][j] + n[2] * cofactor[2][j])));
  }
}

void appendNormal(std::vector<float>* out, const MMatrix& m, const float n[3]) {
  const double a[3][3] = {{m(0, 0), m(0, 1), m(0, 2)}, {m(1, 0), m(1, 1), m(1, 2)}, {m(2, 0), m(2, 1), m(2, 2)}};
  appendCarriedNormal(out, a, n);
}

void gatherBoneBox(const BoneNode& bone, const MMatrix& shape, bool wire, BoneBoxGather* out) {
  if (!wire) {
    // Each face as the two triangles of a fan from its first corner.
    for (const GlCubeFace& face : kGlUnitCubeFaces) {
      for (const int corner : {0, 1, 2, 0, 2, 3}) {
        appendTransformed(&out->triangles, shape, face.corners[corner]);
        appendNormal(&out->normals, shape, face.normal);
      }
    }
    return;
  }
  const auto lines = [&](const float(*segments)[2][3], int count) {
    for (int i = 0; i < count; ++i) {
      appendTransformed(&out->lines, shape, segments[i][0]);
      appendTransformed(&out->lines, shape, segments[i][1]);
    }
  };
  lines(kGlUnitCubeEdges, 12);
  if (bone.physicsPosed != 0) appendTransformed(&out->points, shape, kPosedBonePoint);
  if (bone.collideFeel != 0) lines(kCollidingBoneAxes, 3);
  if (bone.rigidBodyTarget != 0) lines(kTargetBoneDiamond, 4);
}

// The version the context reports, once one has answered (every context here is the same driver).
bool bufferObjectsInContext() {
  static int known = -1;
  if (known >= 0) return known != 0;
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (version == nullptr) return false;
  int major = 0, minor = 0;
  if (std::sscanf(version, "%d.%d", &major, &minor) != 2) major = minor = 0;
  known = major > 1 || (major == 1 && minor >= 5) ? 1 : 0;
  return known != 0;
}

// Streams `data` into the shared buffer and points the vertex arrays at it: `count` vertices
// (three floats each), then, with `normals`, as many normals. unbindStreamed undoes it.
void bindStreamed(const std::vector<float>& data, size_t count, bool normals) {
  static GLuint buffer = 0;
  if (buffer == 0) glGenBuffers(1, &buffer);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glBindBuffer(kAgentDrawArrayBuffer, buffer);
  glBufferData(kAgentDrawArrayBuffer, static_cast<ptrdiff_t>(data.size() * sizeof(float)), data.data(),
               kAgentDrawStreamDraw);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  if (normals) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(count * 3 * sizeof(float)));
  }
}

void unbindStreamed() {
  glBindBuffer(kAgentDrawArrayBuffer, 0);
  glPopClientAttrib();
}

// Streams `vertices` (and `normals`, when given, after them) into the shared buffer and draws
// them in one call.
void drawStreamed(GLenum mode, const std::vector<float>& vertices, const std::vector<float>* normals) {
  if (vertices.empty()) return;
  const size_t count = vertices.size() / 3;
  if (normals == nullptr) {
    bindStreamed(vertices, count, false);
  } else {
    static std::vector<float> staging;
    staging.assign(vertices.begin(), vertices.end());
    staging.insert(staging.end(), normals->begin(), normals->end());
    bindStreamed(staging, count, true);
  }
  glDrawArrays(mode, 0, static_cast<GLsizei>(count));
  unbindStreamed();
}

// Whether an agent's boxes may go to OpenGL from a buffer now: the drawing asks for it, the
// context has buffer objects, and OpenGL draws (picking draws in selection mode, where only the
// immediate way names what was hit).
bool buffersApply(BoneBoxDrawing atLeast) {
  if (gBoneBoxDrawing < atLeast || !bufferObjectsInContext()) return false;
  GLint renderMode = GL_RENDER;
  glGetIntegerv(GL_RENDER_MODE, &renderMode);
  return renderMode == GL_RENDER;
}

// ---- the crowd gathered through a refresh of the view ----
//
// Between the view's pre- and post-render messages each unselected agent leaves its boxes here
// instead of drawing them: a box as its shape matrix in world space (the product of the shape and
// the locator's world matrix, as OpenGL composes it in the immediate way), its agent's colour,
// whether it is lit, and the markers of its bone. At the end of the refresh the post-render
// callback expands them, in the order the agents drew, into lines and points (wire) or triangles
// with normals (lit) and draws them through the view's world-to-camera model-view: a chunk of
// boxes is one buffer, drawn a call for each run of agents of one colour. The colour is set
// as the immediate way sets it (glColor, or the diffuse material when lit): a colour array would
// carry the same values through the rasterizer's interpolation, which rounds some channels a
// level lower. The crowd's vertices are never all held at once (100,000 agents of 31 boxes would
// be 74 million).

constexpr size_t kCrowdChunkBoxes = size_t{1} << 16;
constexpr uint8_t kCrowdPosed = 1, kCrowdColliding = 2, kCrowdTarget = 4, kCrowdLit = 8;

struct CrowdBox {
  float matrix[4][3];  // the rows of the shape matrix in world space, without the last column
  uint32_t colour;     // index into CrowdGather::colours
  uint8_t flags;       // kCrowdPosed | kCrowdColliding | kCrowdTarget | kCrowdLit
};

// Consecutive indices of one colour.
struct CrowdRun {
  uint32_t colour;
  size_t first;
  size_t count;
};

// One kind of primitive of a chunk: vertices, normals (lit triangles only), the indices that
// make the primitives of them, and colour runs over the indices.
struct CrowdStream {
  std::vector<float> vertices, normals;
  std::vector<uint32_t> indices;
  std::vector<CrowdRun> runs;
  void clear() {
    vertices.clear();
    normals.clear();
    indices.clear();
    runs.clear();
  }
  uint32_t vertexCount() const { return static_cast<uint32_t>(vertices.size() / 3); }
  // Counts the `added` indices just appended in colour `colour`.
  void extendRun(uint32_t colour, size_t added) {
    if (runs.empty() || runs.back().colour != colour) runs.push_back(CrowdRun{colour, indices.size() - added, 0});
    runs.back().count += added;
  }
};

struct CrowdGather {
  bool open = false;  // inside a refresh of the view
  int agents = 0;
  std::vector<CrowdBox> boxes;
  std::vector<float> colours;  // three floats a colour; consecutive agents of one colour share it
  CrowdStream lines, points, triangles;
  std::vector<float> staging;
  CrowdDrawCounts last;
  MCallbackId preRender = 0;
  MCallbackId postRender = 0;
};

CrowdGather& crowdGather() {
  static CrowdGather gather;
  return gather;
}

void crowdVertex(CrowdStream* out, const CrowdBox& box, const float p[3]) {
  for (int j = 0; j < 3; ++j) {
    out->vertices.push_back(static_cast<float>(static_cast<double>(p[0]) * box.matrix[0][j] +
                                               static_cast<double>(p[1]) * box.matrix[1][j] +
                                               static_cast<double>(p[2]) * box.matrix[2][j] + box.matrix[3][j]));
  }
}

// A corner of the unit cube by its signs: bit 0 x, bit 1 y, bit 2 z positive.
uint32_t crowdCornerId(const float p[3]) {
  return (p[0] > 0.0f ? 1u : 0u) | (p[1] > 0.0f ? 2u : 0u) | (p[2] > 0.0f ? 4u : 0u);
}

// The unit cube's corners in the order of their ids.
struct CrowdCubeCorners {
  float corners[8][3];
  CrowdCubeCorners() {
    for (uint32_t id = 0; id < 8; ++id) {
      for (int axis = 0; axis < 3; ++axis) corners[id][axis] = (id >> axis & 1u) != 0 ? 0.5f : -0.5f;
    }
  }
};

// Appends the vertices of `segments` and the indices of their lines.
void appendCrowdLines(CrowdStream* out, const CrowdBox& box, const float (*segments)[2][3], int count) {
  for (int i = 0; i < count; ++i) {
    for (int end = 0; end < 2; ++end) {
      out->indices.push_back(out->vertexCount());
      crowdVertex(out, box, segments[i][end]);
    }
  }
}

// One box as the immediate way draws it, each corner moved once and shared by indices: lit, its
// faces as two triangles each (a fan from the first corner, as OpenGL splits a quad), a face's
// four corners carrying its normal; in wire, its edges, posed-bone point and the colliding and
// target markers.
void expandCrowdBox(const CrowdBox& box, CrowdGather* crowd) {
  static const CrowdCubeCorners cube;
  if ((box.flags & kCrowdLit) != 0) {
    CrowdStream& out = crowd->triangles;
    double axes[3][3];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) axes[i][j] = box.matrix[i][j];
    }
    for (const GlCubeFace& face : kGlUnitCubeFaces) {
      const uint32_t first = out.vertexCount();
      for (const auto& corner : face.corners) crowdVertex(&out, box, corner);
      appendCarriedNormal(&out.normals, axes, face.normal);
      const float normal[3] = {out.normals.end()[-3], out.normals.end()[-2], out.normals.end()[-1]};
      for (int copy = 0; copy < 3; ++copy) out.normals.insert(out.normals.end(), normal, normal + 3);
      for (const uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices.push_back(first + corner);
    }
    out.extendRun(box.colour, 36);
    return;
  }
  CrowdStream& lines = crowd->lines;
  const size_t before = lines.indices.size();
  const uint32_t first = lines.vertexCount();
  for (const auto& corner : cube.corners) crowdVertex(&lines, box, corner);
  for (const auto& edge : kGlUnitCubeEdges) {
    lines.indices.push_back(first + crowdCornerId(edge[0]));
    lines.indices.push_back(first + crowdCornerId(edge[1]));
  }
  if ((box.flags & kCrowdColliding) != 0) appendCrowdLines(&lines, box, kCollidingBoneAxes, 3);
  if ((box.flags & kCrowdTarget) != 0) appendCrowdLines(&lines, box, kTargetBoneDiamond, 4);
  lines.extendRun(box.colour, lines.indices.size() - before);
  if ((box.flags & kCrowdPosed) != 0) {
    crowd->points.indices.push_back(crowd->points.vertexCount());
    crowdVertex(&crowd->points, box, kPosedBonePoint);
    crowd->points.extendRun(box.colour, 1);
  }
}

// Draws a stream of the chunk from one buffer (its indices from memory), a call a colour run,
// each counted.
void drawCrowdStream(GLenum mode, const CrowdStream& stream, bool lit, CrowdGather* crowd) {
  if (stream.vertices.empty()) return;
  const size_t count = stream.vertices.size() / 3;
  if (lit) {
    crowd->staging.assign(stream.vertices.begin(), stream.vertices.end());
    crowd->staging.insert(crowd->staging.end(), stream.normals.begin(), stream.normals.end());
    bindStreamed(crowd->staging, count, true);
  } else {
    bindStreamed(stream.vertices, count, false);
  }
  for (const CrowdRun& run : stream.runs) {
    const float* rgb = &crowd->colours[3 * size_t{run.colour}];
    if (lit) {
      const GLfloat diffuse[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
      glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    } else {
      glColor3fv(rgb);
    }
    glDrawElements(mode, static_cast<GLsizei>(run.count), GL_UNSIGNED_INT, stream.indices.data() + run.first);
    ++crowd->last.drawCalls;
  }
  unbindStreamed();
}

void openCrowdGather(const MString& /*panel*/, void* /*clientData*/) {
  CrowdGather& crowd = crowdGather();
  crowd.boxes.clear();
  crowd.colours.clear();
  crowd.agents = 0;
  crowd.open = true;
}

void drawCrowdGather(const MString& /*panel*/, void* /*clientData*/) {
  CrowdGather& crowd = crowdGather();
  if (!crowd.open) return;
  crowd.open = false;
  crowd.last = CrowdDrawCounts{crowd.agents, 0};
  for (size_t first = 0; first < crowd.boxes.size(); first += kCrowdChunkBoxes) {
    const size_t end = std::min(crowd.boxes.size(), first + kCrowdChunkBoxes);
    crowd.lines.clear();
    crowd.points.clear();
    crowd.triangles.clear();
    for (size_t b = first; b < end; ++b) expandCrowdBox(crowd.boxes[b], &crowd);
    // The state the agents' boxes draw with in their locator draws: wire without lighting and
    // with 3-pixel points; lit faces with the shaded set-up.
    GlAttributeScope attributes(kGlPrimitiveAttributes | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    glPointSize(3.0f);
    drawCrowdStream(GL_LINES, crowd.lines, false, &crowd);
    drawCrowdStream(GL_POINTS, crowd.points, false, &crowd);
    if (!crowd.triangles.vertices.empty()) {
      beginShadedMaterial(&crowd.colours[3 * size_t{crowd.triangles.runs.front().colour}]);
      drawCrowdStream(GL_TRIANGLES, crowd.triangles, true, &crowd);
    }
  }
  crowd.boxes.clear();
  crowd.colours.clear();
  crowd.agents = 0;
}

// Leaves the agent's boxes, wire in colour `rgb` or (with `lit`) lit faces of diffuse colour
// `rgb`, for the end of the refresh; false, leaving nothing, outside a refresh or where buffers
// do not apply.
bool gatherCrowdBoxes(const HrdAgent& agent, const MDagPath& path, const float rgb[3], bool lit) {
  CrowdGather& crowd = crowdGather();
  if (!crowd.open || !buffersApply(BoneBoxDrawing::kCrowdBuffer)) return false;
  const MMatrix world = path.inclusiveMatrix();
  if (crowd.colours.empty() || !std::equal(rgb, rgb + 3, crowd.colours.end() - 3)) {
    crowd.colours.insert(crowd.colours.end(), rgb, rgb + 3);
  }
  const auto colour = static_cast<uint32_t>(crowd.colours.size() / 3 - 1);
  forEachDrawnBone(agent, [&](const BoneNode& bone, const MMatrix& shape) {
    const MMatrix m = shape * world;
    CrowdBox box;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 3; ++j) box.matrix[i][j] = static_cast<float>(m(i, j));
    }
    box.colour = colour;
    box.flags = static_cast<uint8_t>((bone.physicsPosed != 0 ? kCrowdPosed : 0) |
                                     (bone.collideFeel != 0 ? kCrowdColliding : 0) |
                                     (bone.rigidBodyTarget != 0 ? kCrowdTarget : 0) | (lit ? kCrowdLit : 0));
    crowd.boxes.push_back(box);
  });
  ++crowd.agents;
  return true;
}

// ---- labels ----

std::string actionBaseName(const MObject& action) {
  return text::nodeBaseName(MFnDependencyNode(action).name().asChar(), "_action_");
}

// Positions a flat text: in the agent's scale, moved to (x, 0, z), turned to lie on the ground.
void placeFlatText(float scale, float x, float z) {
  glScalef(scale, scale, scale);
  glTranslatef(x, 0.0f, z);
  glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
  glScalef(0.03f, 0.03f, 0.03f);
}

// One action's name, percentage and progress bar.
void drawActionRow(const HrdAgent& agent, const MObject& action, float progress, float textZ, float barZ,
                   const float barColour[3]) {
  const float scale = agent.scale();
  const float x0 = agent.typeBoundFirst()[0];
  const float width = agent.typeBoundSecond()[0] - x0;
  const float depth = agent.typeBoundSecond()[2] - agent.typeBoundFirst()[2];
  glColor3fv(kWhite);
  {
    GlMatrixScope matrix;
    placeFlatText(scale, x0, textZ);
    drawCentredStrokeText(actionBaseName(action));
  }
  {
    const std::string percent = std::to_string(static_cast<int>(progress * 100.0f)) + "%";
    GlMatrixScope matrix;
    placeFlatText(scale, -x0, textZ);
    glTranslatef(100.0f + kTextCentringAdvance * static_cast<float>(percent.size()), 0.0f, 0.0f);
    drawStrokeText(percent);
  }
  GlMatrixScope matrix;
  glScalef(scale, scale, scale);
  glTranslatef((progress * width + 2.0f * x0) / 2.0f, 0.0f, barZ);
  glScalef(progress * width, 0.02f, depth * 0.08f);
  glColor3fv(barColour);
  drawSolidCube(1.0f);
}

}  // namespace

// ---- palettes ----

void agentPaletteColour(int colorIndex, float rgb[3]) {
  static const float kPalette[15][3] = {
      {1.0f, 0.7f, 0.7f},     {1.0f, 0.74f, 0.15f}, {0.87f, 0.93f, 0.36f}, {0.6f, 0.88f, 0.4f},
      {0.356f, 0.923f, 0.411f}, {0.16f, 0.92f, 0.6f}, {0.33f, 0.9f, 0.88f},  {0.72f, 0.88f, 1.0f},
      {0.85f, 0.78f, 1.0f},   {0.99f, 0.85f, 0.9f}, {1.0f, 0.53f, 0.96f},  {1.0f, 0.84f, 0.935f},
      {0.93f, 0.93f, 0.93f},  {0.4f, 0.4f, 0.4f},   {0.0f, 0.0f, 0.0f},
  };
  static const float kGrey[3] = {0.8f, 0.8f, 0.8f};
  static const float kDefault[3] = {0.41f, 0.67f, 1.0f};
  const float* row = colorIndex >= 0 && colorIndex <= 14 ? kPalette[colorIndex] : colorIndex == -1 ? kGrey : kDefault;
  for (int i = 0; i < 3; ++i) rgb[i] = row[i];
}

void soundRingPaletteColour(int frequency, float rgb[3]) {
  struct Row {
    int frequency;
    float rgb[3];
  };
  static const Row kPalette[] = {
      {0, {0.2f, 1.0f, 0.2f}},  {2, {0.2f, 0.2f, 1.0f}},   {3, {1.0f, 1.0f, 0.2f}},  {4, {1.0f, 0.2f, 1.0f}},
      {5, {0.2f, 1.0f, 1.0f}},  {6, {0.2f, 0.5f, 1.0f}},   {7, {0.5f, 0.2f, 1.0f}},  {8, {1.0f, 0.5f, 0.2f}},
      {10, {0.2f, 1.0f, 0.5f}}, {11, {0.5f, 1.0f, 0.2f}},  {12, {0.8f, 0.85f, 0.85f}}, {13, {0.1f, 0.1f, 0.2f}},
      {14, {0.5f, 0.5f, 0.5f}},
  };
  static const float kOther[3] = {1.0f, 0.2f, 0.2f};
  const float* found = kOther;
  for (const Row& row : kPalette) {
    if (row.frequency == frequency) found = row.rgb;
  }
  for (int i = 0; i < 3; ++i) rgb[i] = found[i];
}

void setAgentColor(HrdAgent& agent, int colorIndex) {
  agentPaletteColour(colorIndex, agent.drawValues().colour);
}

// ---- skeleton ----

void drawBoneBoxesWire(const HrdAgent& agent, const float rgb[3]) {
  GlAttributeScope attributes;
  glColor3fv(rgb);
  drawBoneBoxes(agent, true);
}

void drawBoneBoxesShaded(const HrdAgent& agent) {
  GlAttributeScope attributes;
  beginShadedMaterial(agent.drawValues().colour);
  drawBoneBoxes(agent, false);
}

void setBoneBoxDrawing(BoneBoxDrawing drawing) {
  gBoneBoxDrawing = drawing;
}

BoneBoxDrawing boneBoxDrawing() {
  return gBoneBoxDrawing;
}

bool attachCrowdDrawToViews() {
  CrowdGather& crowd = crowdGather();
  if (crowd.postRender != 0) return true;
  MStatus status;
  const MCallbackId pre = MUiMessage::add3dViewPreRenderMsgCallback(kCrowdDrawPanel, openCrowdGather, nullptr, &status);
  if (!status) return false;
  const MCallbackId post = MUiMessage::add3dViewPostRenderMsgCallback(kCrowdDrawPanel, drawCrowdGather, nullptr, &status);
  if (!status) {
    MMessage::removeCallback(pre);
    return false;
  }
  crowd.preRender = pre;
  crowd.postRender = post;
  return true;
}

void detachCrowdDrawFromViews() {
  CrowdGather& crowd = crowdGather();
  // Either may already be gone with the plug-in that added it.
  if (crowd.preRender != 0) MMessage::removeCallback(crowd.preRender);
  if (crowd.postRender != 0) MMessage::removeCallback(crowd.postRender);
  crowd.preRender = crowd.postRender = 0;
  crowd.open = false;
  crowd.boxes.clear();
  crowd.colours.clear();
  crowd.agents = 0;
}

CrowdDrawCounts lastCrowdDrawCounts() {
  return crowdGather().last;
}

bool drawBoneBoxesBuffered(const HrdAgent& agent, const float rgb[3]) {
  if (!buffersApply(BoneBoxDrawing::kAgentBuffers)) return false;
  const bool wire = rgb != nullptr;
  static BoneBoxGather gather;
  gather.lines.clear();
  gather.points.clear();
  gather.triangles.clear();
  gather.normals.clear();
  forEachDrawnBone(agent, [wire](const BoneNode& bone, const MMatrix& shape) {
    gatherBoneBox(bone, shape, wire, &gather);
  });
  GlAttributeScope attributes;
  if (wire) {
    glColor3fv(rgb);
    drawStreamed(GL_LINES, gather.lines, nullptr);
    drawStreamed(GL_POINTS, gather.points, nullptr);
  } else {
    beginShadedMaterial(agent.drawValues().colour);
    drawStreamed(GL_TRIANGLES, gather.triangles, &gather.normals);
  }
  return true;
}

// ---- world-space primitives ----

void drawBoundBoxWire(const HrdAgent& agent, M3dView& view, const MDagPath& path, M3dView::DisplayStatus status) {
  const float* first = agent.typeBoundFirst();
  const float* second = agent.typeBoundSecond();
  MMatrix world;
  worldMatrixOf(agent.thisMObject(), &world);
  const MPoint centre =
      MPoint((first[0] + second[0]) * 0.5f, (first[1] + second[1]) * 0.5f, (first[2] + second[2]) * 0.5f) * world;
  const MEulerRotation rotation = MTransformationMatrix(world).eulerRotation().reorder(MEulerRotation::kXYZ);

  view.beginGL();
  {
    GlAttributeScope attributes;
    GlMatrixScope matrix;
    if (loadWorldModelView(view, path)) {
      selectionColour(agent, status);
      glTranslated(centre.x, centre.y, centre.z);
      // Turned about x first, then y, then z, as the host composes xyz angles (OpenGL applies the
      // last call first).
      glRotated(rotation.z * kRadiansToDegrees, 0.0, 0.0, 1.0);
      glRotated(rotation.y * kRadiansToDegrees, 0.0, 1.0, 0.0);
      glRotated(rotation.x * kRadiansToDegrees, 1.0, 0.0, 0.0);
      glScalef(second[0] - first[0], second[1] - first[1], second[2] - first[2]);
      drawWireCube(1.0f);
    }
  }
  view.endGL();
}

namespace {

template <typename Draw>
void forEachOwnBody(const HrdAgent& agent, Draw draw) {
  const AgentPhysicsTables& physics = agent.physicsTables();
  GlActor actor;
  if (readGlActor(physics.rootBody, &actor)) draw(actor);
  for (size_t i = 0; i < physics.boneBodies.size(); ++i) {
    if (i < physics.sharedBodyFlags.size() && physics.sharedBodyFlags[i] != 0) continue;
    actor = GlActor();
    if (readGlActor(physics.boneBodies[i], &actor)) draw(actor);
  }
}

}  // namespace

void drawPhysicsBodiesShaded(const HrdAgent& agent, M3dView& view, const MDagPath& path) {
  if (!agent.physicsTables().anyDynamic()) return;
  view.beginGL();
  {
    GlAttributeScope attributes;
    GlMatrixScope matrix;
    if (loadWorldModelView(view, path)) {
      beginShadedMaterial(agent.drawValues().colour);
      forEachOwnBody(agent, [](const GlActor& actor) { drawActorBoxes(actor); });
    }
  }
  view.endGL();
}

void drawPhysicsBodiesWire(const HrdAgent& agent, M3dView& view, const MDagPath& path,
                           M3dView::DisplayStatus status) {
  if (!agent.physicsTables().anyDynamic()) return;
  view.beginGL();
  {
    GlAttributeScope attributes;
    GlMatrixScope matrix;
    if (loadWorldModelView(view, path)) {
      selectionColour(agent, status);
      forEachOwnBody(agent, [](const GlActor& actor) { drawActorWireBoxes(actor); });
      glLineWidth(1.0f);
    }
  }
  view.endGL();
}

namespace {

// The meshes the buffers really hold: index count 3 x the triangle count within the index buffer,
// every index naming a point (and, shaded, a normal).
bool clothMeshUsable(const AgentClothBuffers& cloth, size_t mesh, bool withNormals, int* indexCount) {
  if (mesh >= cloth.meshPoints.size() || mesh >= cloth.meshIndices.size() ||
      mesh >= cloth.meshTriangleCounts.size())
    return false;
  const int32_t triangles = cloth.meshTriangleCounts[mesh];
  const std::vector<int32_t>& indices = cloth.meshIndices[mesh];
  const size_t points = cloth.meshPoints[mesh].size() / 3;
  if (triangles <= 0 || static_cast<size_t>(triangles) * 3 > indices.size()) return false;
  if (withNormals && (mesh >= cloth.meshNormals.size() || cloth.meshNormals[mesh].size() / 3 < points)) return false;
  *indexCount = triangles * 3;
  for (int i = 0; i < *indexCount; ++i) {
    if (indices[static_cast<size_t>(i)] < 0 || static_cast<size_t>(indices[static_cast<size_t>(i)]) >= points)
      return false;
  }
  return true;
}

const uint32_t* asIndices(const std::vector<int32_t>& indices) {
  // Checked non-negative by clothMeshUsable; the unsigned view of the same integers.
  return reinterpret_cast<const uint32_t*>(indices.data());
}

size_t clothMeshCount(const AgentClothBuffers& cloth) {
  return cloth.meshPoints.size();
}

}  // namespace

void drawClothMeshes(const HrdAgent& agent, M3dView& view, const MDagPath& path, M3dView::DisplayStatus status,
                     bool wire) {
  const AgentClothBuffers& cloth = agent.clothBuffers();
  view.beginGL();
  {
    GlAttributeScope attributes;
    GlMatrixScope matrix;
    if (loadWorldModelView(view, path)) {
      if (wire) {
        selectionColour(agent, status);
      } else {
        beginShadedMaterial(agent.drawValues().colour);
      }
      for (size_t mesh = 0; mesh < clothMeshCount(cloth); ++mesh) {
        int indexCount = 0;
        if (!clothMeshUsable(cloth, mesh, !wire, &indexCount)) continue;
        if (wire) {
          drawTriangleWire(indexCount, cloth.meshPoints[mesh].data(), asIndices(cloth.meshIndices[mesh]));
        } else {
          drawTriangleArrays(indexCount, cloth.meshPoints[mesh].data(), cloth.meshNormals[mesh].data(),
                             asIndices(cloth.meshIndices[mesh]));
        }
      }
    }
  }
  view.endGL();
}

void drawConnectionLines(const HrdAgent& agent, M3dView& view, const MDagPath& path) {
  const MObject self = agent.thisMObject();
  std::vector<MFloatPoint> targets;
  MStatus status;
  MObject root = self;
  MItDependencyGraph walk(root, MFn::kLocator, MItDependencyGraph::kDownstream,
                          MItDependencyGraph::kDepthFirst, MItDependencyGraph::kNodeLevel, &status);
  for (; status && !walk.isDone(); walk.next()) {
    const MObject node = walk.currentItem();
    // The walk starts at the agent itself, a locator too: it gets no line to itself.
    if (node == self) continue;
    targets.push_back(worldPositionOf(node));
  }
  if (targets.empty()) return;
  const MFloatPoint from = worldPositionOf(self);
  GlAttributeScope attributes;
  GlMatrixScope matrix;
  if (!loadWorldModelView(view, path)) return;
  glColor3f(1.0f, 0.0f, 1.0f);
  glLineWidth(3.0f);
  glBegin(GL_LINES);
  for (const MFloatPoint& to : targets) line(from.x, from.y, from.z, to.x, to.y, to.z);
  glEnd();
  glLineWidth(1.0f);
}

// ---- local-space primitives ----

void drawVisionPyramid(const HrdAgent& agent) {
  const float a = std::tan(agent.drawValues().visionHalfAngles[0] * kDegreesToRadians);
  const float b = std::tan(agent.drawValues().visionHalfAngles[1] * kDegreesToRadians);
  GlAttributeScope attributes;
  glColor3fv(kGreen);
  glBegin(GL_LINES);
  line(0, 0, 0, 500 * a, 500 * b, 500);
  line(0, 0, 0, -500 * a, 500 * b, 500);
  line(0, 0, 0, 500 * a, -500 * b, 500);
  line(0, 0, 0, -500 * a, -500 * b, 500);
  glEnd();
  glBegin(GL_LINE_STRIP);
  for (const float e : {100.0f, 200.0f, 300.0f, 400.0f}) {
    glVertex3f(e * a, e * b, e);
    glVertex3f(e * a, -e * b, e);
    glVertex3f(-e * a, -e * b, e);
    glVertex3f(-e * a, e * b, e);
    glVertex3f(e * a, e * b, e);
  }
  glEnd();
}

void drawSoundRing(HrdAgent& agent) {
  AgentDrawValues& values = agent.drawValues();
  soundRingPaletteColour(values.soundFrequency, values.soundRingColour);
  GlAttributeScope attributes;
  glColor3fv(values.soundRingColour);
  drawRingXZ(values.soundRadius);
}

void drawAgentLabels(const HrdAgent& agent) {
  const float scale = agent.scale();
  GlAttributeScope attributes;
  glColor3fv(kGreen);
  const float textScale = agent.drawValues().soundRadius / 1000.0f;
  const std::string place = "ID in Place: " + text::intToString(agentPlug(agent, AgentSetting::kPlaceAgentId).asInt());
  const std::string id = "Agent ID: " + std::to_string(agent.agentId());
  for (const auto& [text, z] : {std::pair<const std::string&, float>(place, -100.0f), {id, 100.0f}}) {
    GlMatrixScope matrix;
    glScalef(scale, scale, scale);
    glScalef(textScale, textScale, textScale);
    glTranslatef(0.0f, -100.0f, z);
    drawStrokeText(text);
  }
  const float top = agent.typeBoundSecond()[1];
  const float bottom = agent.typeBoundFirst()[1];
  const float s = (top - bottom) * 0.0006f;
  const struct {
    const float* colour;
    float y;
    std::string text;
  } vitals[2] = {{kRed, 1.1f * top, "HP: " + text::floatToFixed(agent.vitals().hitPoints, 3)},
                 {kBlue, top, "MP: " + text::floatToFixed(agent.vitals().magicPoints, 3)}};
  for (const auto& label : vitals) {
    GlMatrixScope matrix;
    glColor3fv(label.colour);
    glScalef(scale, scale, scale);
    glTranslatef(0.0f, label.y, 0.0f);
    glScalef(s, s, 1.0f);
    drawStrokeText(label.text);
  }
}

void drawActionLabel(const HrdAgent& agent) {
  const AgentPlayback& playback = agent.playback();
  if (playback.currentActionNode.isNull()) return;
  const float length = plugShort(playback.currentActionNode, "length");
  if (length < 2.0f) return;
  const float depth = agent.typeBoundSecond()[2] - agent.typeBoundFirst()[2];
  const float barDepth = depth * 0.08f;
  const float frame = playback.actionFrame;
  GlAttributeScope attributes;
  if (playback.inTransition == 0) {
    if (frame > 0.1f) drawActionRow(agent, playback.currentActionNode, frame / length, depth - 1.0f, depth, kRed);
    return;
  }
  if (frame > 0.1f) {
    drawActionRow(agent, playback.currentActionNode, (frame + playback.transitionFromFrame) / length, depth - 1.0f,
                  depth, kRed);
  }
  if (playback.nextActionNode.isNull()) return;
  const float targetLength = plugShort(playback.nextActionNode, "length");
  if (targetLength < 2.0f) return;
  if (frame > 0.1f) {
    drawActionRow(agent, playback.nextActionNode, frame / targetLength, depth + 6.0f, barDepth + depth, kYellow);
  }
}

void drawLockedBoneMarkers(const HrdAgent& agent) {
  const AgentSkeleton& skeleton = agent.skeleton();
  if (skeleton.lockedBoneNames.empty()) return;
  const float scale = agent.scale();
  GlAttributeScope attributes;
  glColor3fv(kRed);
  for (const std::string& name : skeleton.lockedBoneNames) {
    const BoneNode* bone = skeleton.findBone(name);
    if (bone == nullptr) continue;
    MTransformationMatrix frame;
    if (!boneWorldTransform(skeleton, AgentMotionContext(), *bone, &frame, true, false)) continue;
    const MMatrix m = frame.asMatrix();
    GlMatrixScope matrix;
    glScalef(scale, scale, scale);
    glTranslated(m(3, 0), m(3, 1), m(3, 2));
    drawThreeRings(2.0f);
  }
}

// ---- the agent's draw ----

void HrdAgent::draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                    M3dView::DisplayStatus status) {
  attachCrowdDrawToViews();
  setAgentColor(*this, agentPlug(*this, AgentSetting::kColorIndex).asShort());
  const bool selected = isSelectedStatus(status);
  const bool shaded = style == M3dView::kFlatShaded || style == M3dView::kGouraudShaded;

  if (agentPlug(*this, AgentSetting::kBoundMode).asBool()) {
    drawBoundBoxWire(*this, view, path, status);
    return;
  }
  if (clothMeshCount(cloth_) > 0) {
    if (shaded) {
      if (selected) drawClothMeshes(*this, view, path, status, true);
      drawClothMeshes(*this, view, path, status, false);
    } else {
      drawClothMeshes(*this, view, path, status, true);
    }
  }
  if (physics_.anyDynamic()) {
    if (shaded) {
      if (selected) drawPhysicsBodiesWire(*this, view, path, status);
      drawPhysicsBodiesShaded(*this, view, path);
    } else {
      drawPhysicsBodiesWire(*this, view, path, status);
    }
    return;
  }

  scale_ = agentPlug(*this, AgentSetting::kAgentScale).asFloat();
  drawValues_.soundRadius = agentPlug(*this, AgentSetting::kSoundRange).asFloat() * scale_;
  drawValues_.soundFrequency = agentPlug(*this, AgentSetting::kSoundFreq).asShort();
  drawValues_.visionHalfAngles[0] = agentPlug(*this, AgentSetting::kVisionX).asShort() * 0.5f;
  drawValues_.visionHalfAngles[1] = agentPlug(*this, AgentSetting::kVisionY).asShort() * 0.5f;

  view.beginGL();
  glMatrixMode(GL_MODELVIEW);
  if (selected || drawSwitches[kDrawSoundRange] != 0) {
    drawSoundRing(*this);
    drawConnectionLines(*this, view, path);
  }
  glPointSize(3.0f);
  auto drawLabels = [this] {
    if (drawSwitches[kDrawVisionRange] != 0) drawVisionPyramid(*this);
    if (drawSwitches[kDrawHitPoints] != 0) drawAgentLabels(*this);
    if (drawSwitches[kDrawActionName] != 0) drawActionLabel(*this);
  };
  if (shaded) {
    if (selected || !gatherCrowdBoxes(*this, path, drawValues_.colour, true)) {
      drawBoneBoxesShaded(*this);
    }
    if (selected) {
      drawLabels();
      drawBoneBoxesWire(*this, kWhite);
    }
  } else if (selected) {
    drawLabels();
    drawBoneBoxesWire(*this, kWhite);
  } else if (!gatherCrowdBoxes(*this, path, drawValues_.colour, false) && !drawBoneBoxesBuffered(*this, drawValues_.colour)) {
    drawBoneBoxesWire(*this, drawValues_.colour);
  }
  glPointSize(1.0f);
  drawLockedBoneMarkers(*this);
  view.endGL();
}

}  // namespace throng
