#include "agent/AgentDraw.h"

#include "agent/AgentNode.h"
#include "agent/BoneTransforms.h"
#include "core/GlDraw.h"
#include "core/HostPoolRun.h"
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
#include <maya/MObjectHandle.h>
#include <maya/MThreadPool.h>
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
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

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

bool drawnAllZero(const float v[3]) {
  return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

bool drawnAllOne(const float v[3]) {
  return v[0] == 1.0f && v[1] == 1.0f && v[2] == 1.0f;
}

void addDrawnDegrees(MTransformationMatrix* transform, const float degrees[3]) {
  const double angles[3] = {degrees[0] * kDegreesToRadians, degrees[1] * kDegreesToRadians,
                            degrees[2] * kDegreesToRadians};
  transform->addRotation(angles, MTransformationMatrix::kXYZ, MSpace::kPreTransform);
}

void addDrawnScales(MTransformationMatrix* transform, const float scale[3]) {
  const double values[3] = {scale[0], scale[1], scale[2]};
  transform->addScale(values, MSpace::kPreTransform);
}

// A bone's frame as composeBone composes it (agent/BoneTransforms.h), the steps that change
// nothing left out (a zero translate or rotation, a unit scale): the drawing composes every bone
// of a crowd at every refresh, and the matrix is the same without them.
void composeDrawnBone(const BoneNode& bone, const MTransformationMatrix& parent, MTransformationMatrix* frame) {
  *frame = parent;
  const float* add = bone.additive;
  const float translate[3] = {bone.translate[0] + add[0], bone.translate[1] + add[1], bone.translate[2] + add[2]};
  if (!drawnAllZero(translate)) {
    frame->addTranslation(MVector(translate[0], translate[1], translate[2]), MSpace::kPreTransform);
  }
  if (!drawnAllOne(bone.inverseScale)) addDrawnScales(frame, bone.inverseScale);
  if (!drawnAllZero(bone.rotate)) addDrawnDegrees(frame, bone.rotate);
  if (!drawnAllZero(add + 3)) addDrawnDegrees(frame, add + 3);
  if (!drawnAllOne(bone.scale)) addDrawnScales(frame, bone.scale);
}

// A bone's shape applies, after its frame, the shape translate, rotate (xyz), scale and scale
// factor, each in the shape's own space (those that change nothing left out).
MMatrix shapeMatrix(const BoneNode& bone, const MTransformationMatrix& frame) {
  MTransformationMatrix shape(frame);
  if (!drawnAllZero(bone.shapeTranslate)) {
    shape.addTranslation(MVector(bone.shapeTranslate[0], bone.shapeTranslate[1], bone.shapeTranslate[2]),
                         MSpace::kPreTransform);
  }
  if (!drawnAllZero(bone.shapeRotate)) addDrawnDegrees(&shape, bone.shapeRotate);
  if (!drawnAllOne(bone.shapeScale)) addDrawnScales(&shape, bone.shapeScale);
  if (!drawnAllOne(bone.shapeScaleFactor)) addDrawnScales(&shape, bone.shapeScaleFactor);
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
// drawn. The frames handed down the tree are kept in this thread's scratch, not copied per bone.
template <typename Visit>
void forEachDrawnBone(const HrdAgent& agent, Visit visit) {
  const AgentSkeleton& skeleton = agent.skeleton();
  BoneNode* root = skeleton.root.get();
  if (root == nullptr) return;
  thread_local std::vector<MTransformationMatrix> frames;  // frames[0]: the root's
  frames.clear();
  frames.emplace_back();
  composeDrawnBone(*root, agentBaseTransform(MMatrix::identity, agent.scale()), &frames[0]);
  visit(*root, shapeMatrix(*root, frames[0]));
  const size_t budget = skeletonVisitBudget(skeleton);
  size_t children = 0;
  for (BoneNode* child = root->firstChild; child != nullptr && children < budget;
       child = child->nextSibling, ++children) {
    if (child->firstChild == nullptr) continue;
    forEachBoneDepthFirst(child, size_t{0}, budget, [&visit](const BoneNode& bone, const size_t& parent,
                                                             size_t* forChildren) {
      MTransformationMatrix frame;
      composeDrawnBone(bone, frames[parent], &frame);
      if (bone.firstChild != nullptr || bone.endBoneDraw != 0) visit(bone, shapeMatrix(bone, frame));
      frames.push_back(frame);
      *forChildren = frames.size() - 1;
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
void glBufferSubData(GLenum target, ptrdiff_t offset, ptrdiff_t size, const void* data);
}
constexpr GLenum kAgentDrawArrayBuffer = 0x8892;  // GL_ARRAY_BUFFER
constexpr GLenum kAgentDrawElementBuffer = 0x8893;  // GL_ELEMENT_ARRAY_BUFFER
constexpr GLenum kAgentDrawStreamDraw = 0x88E0;   // GL_STREAM_DRAW

BoneBoxDrawing gBoneBoxDrawing = BoneBoxDrawing::kCrowdBuffer;
bool gCrowdViewCulling = true;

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
void carriedNormal(const double a[3][3], const float n[3], float out[3]) {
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
    out[j] = static_cast<float>(sign * (n[0] * cofactor[0][j] + n[1] * cofactor[1][j] + n[2] * cofactor[2][j]));
  }
}

void appendNormal(std::vector<float>* out, const MMatrix& m, const float n[3]) {
  const double a[3][3] = {{m(0, 0), m(0, 1), m(0, 2)}, {m(1, 0), m(1, 1), m(1, 2)}, {m(2, 0), m(2, 1), m(2, 2)}};
  float carried[3];
  carriedNormal(a, n, carried);
  out->insert(out->end(), carried, carried + 3);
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
// Between the view's pre- and post-render messages each unselected agent leaves itself here
// instead of drawing its boxes: the agent, its locator's world matrix, its colour, whether it is
// lit, and room for its boxes (one for each bone of its skeleton, an upper bound on those it
// draws, known without walking it). At the end of the refresh the post-render callback works out
// every box's shape matrix in world space (the product of the shape and the locator's world
// matrix, as OpenGL composes it in the immediate way), a chunk of agents at a time in the host's
// thread pool, leaves out the boxes that lie wholly outside the view, expands the rest, in the
// order the agents drew, into lines and points (wire) or triangles with normals (lit), and draws
// them through the view's world-to-camera model-view: a chunk is one buffer, drawn a call for each
// run of agents of one colour. The colour is set as the immediate way sets it (glColor, or the
// diffuse material when lit): a colour array would carry the same values through the
// rasterizer's interpolation, which rounds some channels a level lower. The crowd's vertices are
// never all held at once (100,000 agents of 31 boxes would be 74 million).

size_t gCrowdChunkBoxes = size_t{1} << 16;
// A box's flags: its bone's markers, lit, outside the view, or a room its agent left empty.
constexpr uint8_t kCrowdPosed = 1, kCrowdColliding = 2, kCrowdTarget = 4, kCrowdLit = 8, kCrowdOutside = 16,
                  kCrowdEmpty = 32;

// One gathered agent. Its node is looked up again at the end of the refresh: a node deleted in
// between (agent null then) draws nothing.
struct CrowdAgent {
  const HrdAgent* agent;
  MObjectHandle node;
  MMatrix world;
  uint32_t colour;  // index into CrowdGather::colours
  uint32_t boxes;   // room for its boxes: the bones of its skeleton
  bool lit;
};

struct CrowdBox {
  float matrix[4][3];  // the rows of the shape matrix in world space, without the last column
  uint32_t colour;     // index into CrowdGather::colours
  uint8_t flags;       // kCrowdPosed | kCrowdColliding | kCrowdTarget | kCrowdLit | kCrowdOutside | kCrowdEmpty
};

// Where a box's expansion goes in its chunk's streams.
struct CrowdBoxPlace {
  uint32_t lineVertex, lineIndex, pointVertex, triangleVertex, triangleIndex;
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
  size_t vertexCount = 0, indexCount = 0;  // as placed, before the streams are sized
  void clear() {
    runs.clear();
    vertexCount = indexCount = 0;
  }
  // Places a box's `vertices` and `indices` (in colour `colour`) after those placed so far.
  void place(uint32_t colour, size_t boxVertices, size_t boxIndices, uint32_t* vertex, uint32_t* index) {
    *vertex = static_cast<uint32_t>(vertexCount);
    *index = static_cast<uint32_t>(indexCount);
    if (boxIndices == 0) return;
    if (runs.empty() || runs.back().colour != colour) runs.push_back(CrowdRun{colour, indexCount, 0});
    runs.back().count += boxIndices;
    vertexCount += boxVertices;
    indexCount += boxIndices;
  }
  void size(bool withNormals) {
    vertices.resize(3 * vertexCount);
    normals.resize(withNormals ? 3 * vertexCount : 0);
    indices.resize(indexCount);
  }
};

// The view volume as OpenGL clips to it, for telling boxes that cannot show: the model-view and
// projection matrices as one (row vectors), and how far beyond the view's edges, in normalized
// device units, a line, point or lit face outside may still reach a pixel.
struct CrowdViewVolume {
  bool known = false;
  double toClip[4][4];
  double marginX = 0.0, marginY = 0.0;
  bool depthPlanes = true;  // off under depth clamping, where nothing is clipped by depth
};

// The buffer objects the crowd is drawn from: a vertex and an index buffer for each kind of
// primitive (lines, points, lit triangles) in each of two sets, the chunks of a refresh taking
// the sets by turns; their storage only grows. Streams of a frame go into storage that stays:
// the driver neither allocates nor maps fresh memory for each chunk, and no chunk refills a
// buffer that the chunk just before it draws from (a driver may still be drawing it).
constexpr int kCrowdLineStream = 0, kCrowdPointStream = 1, kCrowdTriangleStream = 2;
struct CrowdGlBuffers {
  GLuint vertices[2][3] = {}, indices[2][3] = {};
  size_t vertexBytes[2][3] = {}, indexBytes[2][3] = {};
  int set = 0;  // of the chunk being drawn
};

// Binds `*buffer` to `target` (made at first use) and copies `bytes` of `data` to its start, its
// storage grown to a power of two when too small.
void uploadCrowdBuffer(GLenum target, GLuint* buffer, size_t* capacity, const void* data, size_t bytes) {
  if (*buffer == 0) glGenBuffers(1, buffer);
  glBindBuffer(target, *buffer);
  if (bytes > *capacity) {
    size_t grown = size_t{1} << 16;
    while (grown < bytes) grown *= 2;
    glBufferData(target, static_cast<ptrdiff_t>(grown), nullptr, kAgentDrawStreamDraw);
    *capacity = grown;
  }
  glBufferSubData(target, 0, static_cast<ptrdiff_t>(bytes), data);
}

// A block of the crowd draw's own, kept on the heap above the memory the OpenGL driver takes while
// the crowd's draw calls are issued. A software rasterizer bins a frame's primitives into blocks
// from the heap (about 27 MB for 1,000 walkers' wire boxes) and frees them when the next refresh
// clears the view. With nothing in use above them they join the heap's free top, the C library
// hands them back to the system, and the next frame faults every page in again (some 7,000 page
// faults a frame at 1,000 walkers). With this block above them they stay the heap's, and the next
// frame's blocks reuse them. It is made anew, after the draw calls, only when the heap has grown
// more than a little beyond it since (the first frame, a larger crowd or view); a block left
// lower down by the heap's own choice is made anew at the next refresh the same way.
struct CrowdHeapAnchor {
  // The size of the driver's own blocks: a free hole this fits, the driver's blocks would have
  // taken before the heap grew for them, so after a frame that grew the heap the block lies on top.
  static constexpr size_t kBytes = size_t{64} << 10;
  static constexpr uintptr_t kSlack = uintptr_t{1} << 20;
  std::unique_ptr<char[]> block;
  // Makes the block anew when the heap's end lies more than kSlack beyond it.
  void keepAboveTheFrame() {
    const void* brk = sbrk(0);
    if (brk == reinterpret_cast<void*>(-1)) return;  // no heap break here: nothing to keep
    const auto end = reinterpret_cast<uintptr_t>(brk);
    // A block from memory apart from the break's heap (an allocator of its own) is kept as it is.
    if (block != nullptr && end <= reinterpret_cast<uintptr_t>(block.get()) + kBytes + kSlack) return;
    std::unique_ptr<char[]> fresh(new (std::nothrow) char[kBytes]);
    if (fresh != nullptr) block = std::move(fresh);
  }
};

struct CrowdGather {
  bool open = false;  // inside a refresh of the view
  std::vector<CrowdAgent> agents;
  std::vector<float> colours;  // three floats a colour; consecutive agents of one colour share it
  std::vector<size_t> offsets;  // of the chunk's agents' first boxes
  std::vector<CrowdBox> boxes;  // of the chunk being drawn
  std::vector<CrowdBoxPlace> places;
  CrowdStream lines, points, triangles;
  std::vector<float> staging;
  CrowdViewVolume volume;
  CrowdGlBuffers buffers;
  CrowdHeapAnchor heapAnchor;
  CrowdDrawCounts last;
  MCallbackId preRender = 0;
  MCallbackId postRender = 0;
  bool holdsPool = false;
};

CrowdGather& crowdGather() {
  static CrowdGather gather;
  return gather;
}

void crowdVertex(float* out, const CrowdBox& box, const float p[3]) {
  for (int j = 0; j < 3; ++j) {
    out[j] = static_cast<float>(static_cast<double>(p[0]) * box.matrix[0][j] +
                                static_cast<double>(p[1]) * box.matrix[1][j] +
                                static_cast<double>(p[2]) * box.matrix[2][j] + box.matrix[3][j]);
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

const CrowdCubeCorners& crowdCube() {
  static const CrowdCubeCorners cube;
  return cube;
}

// Reads the current matrices, viewport and state of the context the crowd is about to be drawn in.
CrowdViewVolume readCrowdViewVolume() {
  CrowdViewVolume volume;
  double modelView[16], projection[16];
  GLint viewport[4] = {0, 0, 0, 0};
  GLfloat lineWidth = 1.0f;
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  if (viewport[2] <= 0 || viewport[3] <= 0) return volume;
  // OpenGL's column-major arrays read row by row are the row-vector matrices.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += modelView[4 * i + k] * projection[4 * k + j];
      volume.toClip[i][j] = sum;
    }
  }
  // Beyond the edge a wide line, the 3-pixel posed-bone point or a smoothed edge may still
  // reach into the view: a few pixels more than the widest of them.
  const double pixels = 4.0 + std::max(1.0, static_cast<double>(lineWidth));
  volume.marginX = 2.0 * pixels / viewport[2];
  volume.marginY = 2.0 * pixels / viewport[3];
  volume.depthPlanes = glIsEnabled(0x864F /* GL_DEPTH_CLAMP */) == GL_FALSE;
  volume.known = true;
  return volume;
}

// Whether the box lies wholly on the far side of one plane of the view volume (widened by the
// margins). Such a box puts no pixel in the view, whatever the rasterizer does at the edges. A
// plane's distance is linear over the box, so its least value over the corners is the centre's
// less the half axes' (absolute) parts; the slack covers the rounding of the corners to single
// precision and the rasterizer's own, with room to spare.
bool crowdBoxOutside(const CrowdBox& box, const CrowdViewVolume& volume) {
  if (!volume.known) return false;
  // The box's centre and half axes in clip space.
  double clip[4][4];
  for (int i = 0; i < 4; ++i) {
    const double half = i < 3 ? 0.5 : 1.0;
    for (int j = 0; j < 4; ++j) {
      double sum = i < 3 ? 0.0 : volume.toClip[3][j];
      for (int k = 0; k < 3; ++k) sum += static_cast<double>(box.matrix[i][k]) * volume.toClip[k][j];
      clip[i][j] = half * sum;
    }
  }
  constexpr double kRounding = 1.0e-5;
  const double widen[3] = {1.0 + volume.marginX, 1.0 + volume.marginY, 1.0};
  const int axes = volume.depthPlanes ? 3 : 2;
  for (int axis = 0; axis < axes; ++axis) {
    for (const double side : {1.0, -1.0}) {
      // side * x - widen * w > 0 at every corner: beyond the plane x = widen * w (or -widen * w).
      const auto distance = [&](const double* c) { return side * c[axis] - widen[axis] * c[3]; };
      double least = distance(clip[3]);
      double size = std::fabs(clip[3][axis]) + std::fabs(clip[3][3]);
      for (int i = 0; i < 3; ++i) {
        least -= std::fabs(distance(clip[i]));
        size += std::fabs(clip[i][axis]) + std::fabs(clip[i][3]);
      }
      if (least > kRounding * size) return true;
    }
  }
  return false;
}

// A face normal carried by the box's shape matrix (see carriedNormal) into `out`.
void crowdNormal(float* out, const CrowdBox& box, const float n[3]) {
  double axes[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) axes[i][j] = box.matrix[i][j];
  }
  carriedNormal(axes, n, out);
}

// The vertices and indices of a box in each stream, by its flags.
void crowdBoxSizes(uint8_t flags, size_t* lineVertices, size_t* pointVertices, size_t* triangleVertices) {
  *lineVertices = *pointVertices = *triangleVertices = 0;
  if ((flags & (kCrowdOutside | kCrowdEmpty)) != 0) return;
  if ((flags & kCrowdLit) != 0) {
    *triangleVertices = 24;
    return;
  }
  *lineVertices = 8 + ((flags & kCrowdColliding) != 0 ? 6 : 0) + ((flags & kCrowdTarget) != 0 ? 8 : 0);
  *pointVertices = (flags & kCrowdPosed) != 0 ? 1 : 0;
}

// Writes the vertices of `segments` and the indices of their lines.
void writeCrowdLines(CrowdStream* out, const CrowdBox& box, const float (*segments)[2][3], int count,
                     uint32_t* vertex, uint32_t* index) {
  for (int i = 0; i < count; ++i) {
    for (int end = 0; end < 2; ++end) {
      out->indices[(*index)++] = *vertex;
      crowdVertex(&out->vertices[3 * size_t{(*vertex)++}], box, segments[i][end]);
    }
  }
}

// One box as the immediate way draws it, each corner moved once and shared by indices, written
// where it was placed: lit, its faces as two triangles each (a fan from the first corner, as
// OpenGL splits a quad), a face's four corners carrying its normal; in wire, its edges, posed-bone
// point and the colliding and target markers.
void expandCrowdBox(const CrowdBox& box, const CrowdBoxPlace& place, CrowdGather* crowd) {
  if ((box.flags & (kCrowdOutside | kCrowdEmpty)) != 0) return;
  if ((box.flags & kCrowdLit) != 0) {
    CrowdStream& out = crowd->triangles;
    uint32_t vertex = place.triangleVertex, index = place.triangleIndex;
    for (const GlCubeFace& face : kGlUnitCubeFaces) {
      const uint32_t first = vertex;
      float normal[3];
      crowdNormal(normal, box, face.normal);
      for (const auto& corner : face.corners) {
        crowdVertex(&out.vertices[3 * size_t{vertex}], box, corner);
        std::copy(normal, normal + 3, &out.normals[3 * size_t{vertex}]);
        ++vertex;
      }
      for (const uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) out.indices[index++] = first + corner;
    }
    return;
  }
  CrowdStream& lines = crowd->lines;
  uint32_t vertex = place.lineVertex, index = place.lineIndex;
  const uint32_t first = vertex;
  for (const auto& corner : crowdCube().corners) crowdVertex(&lines.vertices[3 * size_t{vertex++}], box, corner);
  for (const auto& edge : kGlUnitCubeEdges) {
    lines.indices[index++] = first + crowdCornerId(edge[0]);
    lines.indices[index++] = first + crowdCornerId(edge[1]);
  }
  if ((box.flags & kCrowdColliding) != 0) writeCrowdLines(&lines, box, kCollidingBoneAxes, 3, &vertex, &index);
  if ((box.flags & kCrowdTarget) != 0) writeCrowdLines(&lines, box, kTargetBoneDiamond, 4, &vertex, &index);
  if ((box.flags & kCrowdPosed) != 0) {
    crowd->points.indices[place.pointVertex] = place.pointVertex;
    crowdVertex(&crowd->points.vertices[3 * size_t{place.pointVertex}], box, kPosedBonePoint);
  }
}

// Works out the boxes of gathered agent `a` into `out` (its room), each marked when it lies
// outside the view; the room its skeleton does not draw is marked empty.
void composeCrowdAgent(const CrowdAgent& a, const CrowdViewVolume& volume, CrowdBox* out) {
  if (a.agent == nullptr) return;
  CrowdBox* const end = out + a.boxes;
  forEachDrawnBone(*a.agent, [&](const BoneNode& bone, const MMatrix& shape) {
    if (out == end) return;
    const MMatrix m = shape * a.world;
    CrowdBox& box = *out++;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 3; ++j) box.matrix[i][j] = static_cast<float>(m(i, j));
    }
    box.colour = a.colour;
    box.flags = static_cast<uint8_t>((bone.physicsPosed != 0 ? kCrowdPosed : 0) |
                                     (bone.collideFeel != 0 ? kCrowdColliding : 0) |
                                     (bone.rigidBodyTarget != 0 ? kCrowdTarget : 0) | (a.lit ? kCrowdLit : 0));
    if (crowdBoxOutside(box, volume)) box.flags |= kCrowdOutside;
  });
  for (; out != end; ++out) {
    out->colour = a.colour;
    out->flags = kCrowdEmpty;
  }
}

// Runs body(first, end) over [0, count) in pieces on the host's pool; in one piece here when the
// work is small.
void runCrowdPieces(size_t count, size_t perPiece, const std::function<void(size_t, size_t)>& body) {
  constexpr size_t kMostPieces = 32;
  const size_t pieces = std::min(kMostPieces, (count + perPiece - 1) / perPiece);
  if (pieces <= 1) {
    body(0, count);
    return;
  }
  runRangesOnHostPool(count, pieces, body);
}

// Draws a stream of the chunk from its kind's buffers in the chunk's set (vertices, with normals
// after them when lit, and indices), a call a colour run, each counted.
void drawCrowdStream(GLenum mode, int kind, const CrowdStream& stream, bool lit, CrowdGather* crowd) {
  if (stream.indexCount == 0) return;
  const size_t count = stream.vertexCount;
  CrowdGlBuffers& buffers = crowd->buffers;
  const int set = buffers.set;
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  const std::vector<float>* vertices = &stream.vertices;
  if (lit) {
    crowd->staging.assign(stream.vertices.begin(), stream.vertices.end());
    crowd->staging.insert(crowd->staging.end(), stream.normals.begin(), stream.normals.end());
    vertices = &crowd->staging;
  }
  uploadCrowdBuffer(kAgentDrawArrayBuffer, &buffers.vertices[set][kind], &buffers.vertexBytes[set][kind],
                    vertices->data(), vertices->size() * sizeof(float));
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  if (lit) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(count * 3 * sizeof(float)));
  }
  uploadCrowdBuffer(kAgentDrawElementBuffer, &buffers.indices[set][kind], &buffers.indexBytes[set][kind],
                    stream.indices.data(), stream.indexCount * sizeof(uint32_t));
  for (const CrowdRun& run : stream.runs) {
    const float* rgb = &crowd->colours[3 * size_t{run.colour}];
    if (lit) {
      const GLfloat diffuse[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
      glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    } else {
      glColor3fv(rgb);
    }
    glDrawElements(mode, static_cast<GLsizei>(run.count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(run.first * sizeof(uint32_t)));
    ++crowd->last.drawCalls;
  }
  glBindBuffer(kAgentDrawElementBuffer, 0);
  glBindBuffer(kAgentDrawArrayBuffer, 0);
  glPopClientAttrib();
}

void clearCrowdGather(CrowdGather* crowd) {
  crowd->agents.clear();
  crowd->colours.clear();
}

void openCrowdGather(const MString& /*panel*/, void* /*clientData*/) {
  CrowdGather& crowd = crowdGather();
  clearCrowdGather(&crowd);
  crowd.open = true;
}

// Draws the agents [first, end) of the gather: their boxes worked out in the host's pool, placed
// in the streams in the agents' order, expanded in the pool, then drawn.
void drawCrowdChunk(CrowdGather* crowd, size_t first, size_t end) {
  std::vector<size_t>& offsets = crowd->offsets;
  offsets.assign(end - first + 1, 0);
  for (size_t a = first; a < end; ++a) offsets[a - first + 1] = offsets[a - first] + crowd->agents[a].boxes;
  crowd->boxes.resize(offsets.back());
  runCrowdPieces(end - first, 64, [crowd, first, &offsets](size_t from, size_t to) {
    for (size_t a = from; a < to; ++a) {
      composeCrowdAgent(crowd->agents[first + a], crowd->volume, crowd->boxes.data() + offsets[a]);
    }
  });
  crowd->lines.clear();
  crowd->points.clear();
  crowd->triangles.clear();
  crowd->places.resize(crowd->boxes.size());
  for (size_t b = 0; b < crowd->boxes.size(); ++b) {
    const CrowdBox& box = crowd->boxes[b];
    CrowdBoxPlace& place = crowd->places[b];
    size_t lineVertices, pointVertices, triangleVertices;
    crowdBoxSizes(box.flags, &lineVertices, &pointVertices, &triangleVertices);
    // The edges share the 8 corners by 24 indices; a marker's vertices have an index each; a
    // lit face's 4 corners make 2 triangles.
    const size_t lineIndices = lineVertices == 0 ? 0 : 24 + (lineVertices - 8);
    uint32_t pointIndex = 0;
    crowd->lines.place(box.colour, lineVertices, lineIndices, &place.lineVertex, &place.lineIndex);
    crowd->points.place(box.colour, pointVertices, pointVertices, &place.pointVertex, &pointIndex);
    crowd->triangles.place(box.colour, triangleVertices, triangleVertices / 4 * 6, &place.triangleVertex,
                           &place.triangleIndex);
    if ((box.flags & kCrowdEmpty) != 0) continue;
    if ((box.flags & kCrowdOutside) != 0) {
      ++crowd->last.boxesOutside;
    } else {
      ++crowd->last.boxes;
    }
  }
  crowd->lines.size(false);
  crowd->points.size(false);
  crowd->triangles.size(true);
  runCrowdPieces(crowd->boxes.size(), 2048, [crowd](size_t from, size_t to) {
    for (size_t b = from; b < to; ++b) expandCrowdBox(crowd->boxes[b], crowd->places[b], crowd);
  });
  // The state the agents' boxes draw with in their locator draws: wire without lighting and
  // with 3-pixel points; lit faces with the shaded set-up.
  GlAttributeScope attributes(kGlPrimitiveAttributes | GL_POINT_BIT);
  glDisable(GL_LIGHTING);
  glPointSize(3.0f);
  drawCrowdStream(GL_LINES, kCrowdLineStream, crowd->lines, false, crowd);
  drawCrowdStream(GL_POINTS, kCrowdPointStream, crowd->points, false, crowd);
  if (crowd->triangles.indexCount != 0) {
    beginShadedMaterial(&crowd->colours[3 * size_t{crowd->triangles.runs.front().colour}]);
    drawCrowdStream(GL_TRIANGLES, kCrowdTriangleStream, crowd->triangles, true, crowd);
  }
  crowd->buffers.set = 1 - crowd->buffers.set;
}

void drawCrowdGather(const MString& /*panel*/, void* /*clientData*/) {
  CrowdGather& crowd = crowdGather();
  if (!crowd.open) return;
  crowd.open = false;
  crowd.last = CrowdDrawCounts{};
  crowd.last.agents = static_cast<int>(crowd.agents.size());
  // A node deleted since its draw is left out (before any work leaves the main thread).
  for (CrowdAgent& a : crowd.agents) {
    if (!a.node.isValid()) {
      a.agent = nullptr;
      a.boxes = 0;
    }
  }
  crowd.volume = gCrowdViewCulling ? readCrowdViewVolume() : CrowdViewVolume();
  // Chunks of whole agents, each with room for at most gCrowdChunkBoxes boxes unless one agent
  // has more.
  size_t first = 0;
  while (first < crowd.agents.size()) {
    size_t end = first, boxes = 0;
    while (end < crowd.agents.size() && (end == first || boxes + crowd.agents[end].boxes <= gCrowdChunkBoxes)) {
      boxes += crowd.agents[end++].boxes;
    }
    drawCrowdChunk(&crowd, first, end);
    first = end;
  }
  if (crowd.last.drawCalls > 0) crowd.heapAnchor.keepAboveTheFrame();
  clearCrowdGather(&crowd);
}

// Leaves the agent, its boxes wire in colour `rgb` or (with `lit`) lit faces of diffuse colour
// `rgb`, for the end of the refresh; false, leaving nothing, outside a refresh or where buffers
// do not apply.
bool gatherCrowdBoxes(const HrdAgent& agent, const MDagPath& path, const float rgb[3], bool lit) {
  CrowdGather& crowd = crowdGather();
  if (!crowd.open || !buffersApply(BoneBoxDrawing::kCrowdBuffer)) return false;
  if (crowd.colours.empty() || !std::equal(rgb, rgb + 3, crowd.colours.end() - 3)) {
    crowd.colours.insert(crowd.colours.end(), rgb, rgb + 3);
  }
  const AgentSkeleton& skeleton = agent.skeleton();
  const auto boxes = static_cast<uint32_t>(skeleton.root == nullptr ? 0 : skeletonVisitBudget(skeleton));
  crowd.agents.push_back(CrowdAgent{&agent, MObjectHandle(agent.thisMObject()), path.inclusiveMatrix(),
                                    static_cast<uint32_t>(crowd.colours.size() / 3 - 1), boxes, lit});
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

void setCrowdViewCulling(bool on) {
  gCrowdViewCulling = on;
}

bool crowdViewCulling() {
  return gCrowdViewCulling;
}

void setCrowdChunkBoxes(size_t boxes) {
  gCrowdChunkBoxes = std::max<size_t>(boxes, 1);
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
  // The boxes are worked out in the host's pool at every refresh: it is kept started meanwhile.
  crowd.holdsPool = static_cast<bool>(MThreadPool::init());
  return true;
}

void detachCrowdDrawFromViews() {
  CrowdGather& crowd = crowdGather();
  // Either may already be gone with the plug-in that added it.
  if (crowd.preRender != 0) MMessage::removeCallback(crowd.preRender);
  if (crowd.postRender != 0) MMessage::removeCallback(crowd.postRender);
  crowd.preRender = crowd.postRender = 0;
  if (crowd.holdsPool) MThreadPool::release();
  crowd.holdsPool = false;
  crowd.open = false;
  clearCrowdGather(&crowd);
  crowd.heapAnchor.block.reset();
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
  // The settings as the step keeps them (read again through their plugs once one is dirtied).
  const AgentStepSettings& settings = stepSettings();
  setAgentColor(*this, settings.colorIndex);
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

  scale_ = keptScale();
  drawValues_.soundRadius = settings.soundRange * scale_;
  drawValues_.soundFrequency = settings.soundFreq;
  drawValues_.visionHalfAngles[0] = settings.visionX * 0.5f;
  drawValues_.visionHalfAngles[1] = settings.visionY * 0.5f;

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
