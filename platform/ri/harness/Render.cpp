#include "Render.h"

#include <mayahost/GlContext.h>
#include <mayahost/Image.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>

namespace riharness {

namespace {

constexpr double kPi = 3.14159265358979323846;
// An object instance may hold instances; deeper than this is taken for a loop.
constexpr int kMaxInstanceDepth = 32;

// 4 x 4 matrices as RenderMan writes them: row vectors, the translation in the last row.
using Matrix = std::array<double, 16>;

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

Matrix identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// a x b: applying a, then b.
Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) out[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
  return out;
}

Matrix fromFloats(const std::vector<float>& v) {
  Matrix m = identity();
  if (v.size() == 16) std::copy(v.begin(), v.end(), m.begin());
  return m;
}

Matrix translation(double x, double y, double z) {
  Matrix m = identity();
  m[12] = x, m[13] = y, m[14] = z;
  return m;
}

Matrix scaling(double x, double y, double z) {
  Matrix m = identity();
  m[0] = x, m[5] = y, m[10] = z;
  return m;
}

// `degrees` about the axis, turning x towards y about z as RiRotate does.
Matrix rotation(double degrees, double ax, double ay, double az) {
  double length = std::sqrt(ax * ax + ay * ay + az * az);
  if (length == 0) return identity();
  ax /= length, ay /= length, az /= length;
  double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a), t = 1 - c;
  return {t * ax * ax + c,      t * ax * ay + s * az, t * ax * az - s * ay, 0,
          t * ax * ay - s * az, t * ay * ay + c,      t * ay * az + s * ax, 0,
          t * ax * az + s * ay, t * ay * az - s * ax, t * az * az + c,      0,
          0,                    0,                    0,                    1};
}

Vec3 transformPoint(const Vec3& p, const Matrix& m, double w = 1.0) {
  double x = p.x * m[0] + p.y * m[4] + p.z * m[8] + w * m[12];
  double y = p.x * m[1] + p.y * m[5] + p.z * m[9] + w * m[13];
  double z = p.x * m[2] + p.y * m[6] + p.z * m[10] + w * m[14];
  double h = p.x * m[3] + p.y * m[7] + p.z * m[11] + w * m[15];
  if (h != 0 && h != 1) x /= h, y /= h, z /= h;
  return {x, y, z};
}

float firstFloat(const rihost::RibValue& v, float fallback) { return v.floats.empty() ? fallback : v.floats[0]; }

// The numbers of the request's positional arguments, whether written apart or as one array.
std::vector<double> numbers(const rihost::RibRequest& r) {
  std::vector<double> out;
  for (const rihost::RibValue& v : r.args)
    for (float f : v.floats) out.push_back(f);
  return out;
}

// What the options say of the camera; a frame keeps its own copy.
struct Options {
  int width = 640;
  int height = 480;
  double pixelAspect = 1;
  double frameAspect = 0;  // 0: from the format
  std::optional<std::array<double, 4>> screenWindow;
  bool perspective = false;
  double fov = 90;
  double hither = 1.0e-10;
  double yon = 1.0e38;
  Matrix transform = identity();
};

struct Triangle {
  std::array<Vec3, 3> corners;  // camera space
  std::array<float, 3> colour;
};

struct Loop {
  std::vector<int> indices;
};

// What the tessellator's callbacks work on: the face's colour, its corners and those it adds.
struct Tessellation {
  std::vector<Triangle>* out;
  std::array<float, 3> colour;
  std::deque<std::array<double, 3>> added;
  std::vector<const double*> pending;
  bool failed = false;
};

void GLAPIENTRY tessBegin(GLenum, void*) {}
void GLAPIENTRY tessEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY tessEnd(void*) {}

void GLAPIENTRY tessVertex(void* vertex, void* data) {
  Tessellation& t = *static_cast<Tessellation*>(data);
  t.pending.push_back(static_cast<const double*>(vertex));
  if (t.pending.size() < 3) return;
  Triangle tri;
  for (int k = 0; k < 3; ++k) tri.corners[k] = {t.pending[k][0], t.pending[k][1], t.pending[k][2]};
  tri.colour = t.colour;
  t.out->push_back(tri);
  t.pending.clear();
}

void GLAPIENTRY tessCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
  Tessellation& t = *static_cast<Tessellation*>(data);
  t.added.push_back({coords[0], coords[1], coords[2]});
  *out = t.added.back().data();
}

void GLAPIENTRY tessError(GLenum, void* data) { static_cast<Tessellation*>(data)->failed = true; }

}  // namespace

struct Renderer::State {
  Options options;
  std::vector<Options> frames;
  std::optional<int> frame;

  bool inWorld = false;
  Matrix camera = identity();
  Options world;  // the options in force at WorldBegin
  std::vector<Matrix> stack;
  std::vector<Triangle> triangles;

  bool inMotion = false;
  bool motionSampleTaken = false;

  std::map<std::string, std::vector<rihost::RibRequest>> objects;
  std::optional<std::string> recording;
  int instanceDepth = 0;

  GLUtesselator* tess = nullptr;
};

std::string framePictureName(const std::string& path, const int* frame) {
  if (!frame) return path;
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  char number[16];
  std::snprintf(number, sizeof number, "-%04d", *frame);
  return path.substr(0, dot) + number + path.substr(dot);
}

Renderer::Renderer(std::string output) : output_(std::move(output)), state_(new State) {}

Renderer::~Renderer() {
  if (state_->tess) gluDeleteTess(state_->tess);
  delete state_;
}

void Renderer::problem(const rihost::RibRequest& r, const std::string& what) {
  std::string where = r.where.text();
  problems_.push_back((where.empty() ? std::string() : where + ": ") + r.name + ": " + what);
}

void Renderer::render(const std::vector<rihost::RibRequest>& stream) {
  for (const rihost::RibRequest& r : stream) request(r);
  if (state_->inWorld) endWorld();
  if (pictures_.empty() && problems_.empty()) problems_.push_back(output_ + ": the stream has no world block to draw");
}

void Renderer::request(const rihost::RibRequest& r) {
  State& s = *state_;
  if (s.recording) {
    if (r.name == "ObjectEnd") {
      s.recording.reset();
    } else {
      s.objects[*s.recording].push_back(r);
    }
    return;
  }
  if (s.inMotion && r.name != "MotionEnd") {
    if (s.motionSampleTaken) return;
    s.motionSampleTaken = true;
  }
  Options& o = s.options;
  Matrix& ctm = o.transform;
  const std::string& n = r.name;
  if (n == "FrameBegin") {
    s.frames.push_back(o);
    s.frame = r.args[0].ints[0];
  } else if (n == "FrameEnd") {
    if (!s.frames.empty()) o = s.frames.back(), s.frames.pop_back();
    s.frame.reset();
  } else if (n == "WorldBegin") {
    beginWorld(r);
  } else if (n == "WorldEnd") {
    if (s.inWorld) endWorld();
  } else if (n == "AttributeBegin" || n == "TransformBegin") {
    s.stack.push_back(ctm);
  } else if (n == "AttributeEnd" || n == "TransformEnd") {
    if (!s.stack.empty()) ctm = s.stack.back(), s.stack.pop_back();
  } else if (n == "MotionBegin") {
    s.inMotion = true;
    s.motionSampleTaken = false;
  } else if (n == "MotionEnd") {
    s.inMotion = false;
  } else if (n == "ObjectBegin") {
    s.recording = r.args.empty() ? std::string() : r.args[0].kind == rihost::RibKind::String
                                                       ? r.args[0].strings[0]
                                                       : std::to_string(r.args[0].ints[0]);
    s.objects[*s.recording].clear();
  } else if (n == "ObjectInstance") {
    std::string key = r.args[0].kind == rihost::RibKind::String ? r.args[0].strings[0] : std::to_string(r.args[0].ints[0]);
    auto it = s.objects.find(key);
    if (it == s.objects.end()) {
      problem(r, "no object \"" + key + "\" was defined");
    } else if (s.instanceDepth < kMaxInstanceDepth) {
      ++s.instanceDepth;
      const std::vector<rihost::RibRequest> requests = it->second;
      for (const rihost::RibRequest& inner : requests) request(inner);
      --s.instanceDepth;
    }
  } else if (n == "Format") {
    o.width = r.args[0].ints[0];
    o.height = r.args[1].ints[0];
    o.pixelAspect = r.args[2].floats[0] > 0 ? r.args[2].floats[0] : 1.0;
  } else if (n == "FrameAspectRatio") {
    o.frameAspect = r.args[0].floats[0];
  } else if (n == "ScreenWindow") {
    std::vector<double> v = numbers(r);
    o.screenWindow = std::array<double, 4>{v[0], v[1], v[2], v[3]};
  } else if (n == "Projection") {
    const std::string& type = r.args[0].strings[0];
    o.perspective = type == "perspective";
    if (!o.perspective && type != "orthographic") problem(r, "\"" + type + "\" is drawn as an orthographic projection");
    if (const rihost::RibParam* fov = r.param("fov")) o.fov = firstFloat(fov->value, 90.0f);
    // What follows the projection is the camera's own transformation.
    ctm = identity();
  } else if (n == "Clipping") {
    o.hither = r.args[0].floats[0];
    o.yon = r.args[1].floats[0];
  } else if (n == "Identity") {
    ctm = identity();
  } else if (n == "Transform") {
    ctm = fromFloats(r.args[0].floats);
  } else if (n == "ConcatTransform") {
    ctm = multiply(fromFloats(r.args[0].floats), ctm);
  } else if (n == "Translate") {
    std::vector<double> v = numbers(r);
    ctm = multiply(translation(v[0], v[1], v[2]), ctm);
  } else if (n == "Scale") {
    std::vector<double> v = numbers(r);
    ctm = multiply(scaling(v[0], v[1], v[2]), ctm);
  } else if (n == "Rotate") {
    std::vector<double> v = numbers(r);
    ctm = multiply(rotation(v[0], v[1], v[2], v[3]), ctm);
  } else if (n == "PointsPolygons" || n == "PointsGeneralPolygons" || n == "Polygon" || n == "GeneralPolygon" ||
             n == "SubdivisionMesh" || n == "HierarchicalSubdivisionMesh") {
    if (s.inWorld) drawMesh(r);
  }
}

void Renderer::beginWorld(const rihost::RibRequest& r) {
  State& s = *state_;
  if (s.inWorld) {
    problem(r, "a world block is open already");
    return;
  }
  s.inWorld = true;
  s.world = s.options;
  s.camera = s.options.transform;
  s.stack.clear();
  s.stack.push_back(s.options.transform);
  s.options.transform = identity();
  s.triangles.clear();
}

void Renderer::drawMesh(const rihost::RibRequest& r) {
  State& s = *state_;
  // The positions, in camera space.
  std::vector<Vec3> points;
  if (const rihost::RibParam* p = r.param("P")) {
    const std::vector<float>& v = p->value.floats;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) points.push_back({v[i], v[i + 1], v[i + 2]});
  } else if (const rihost::RibParam* pw = r.param("Pw")) {
    const std::vector<float>& v = pw->value.floats;
    for (std::size_t i = 0; i + 3 < v.size(); i += 4) points.push_back(transformPoint({v[i], v[i + 1], v[i + 2]}, identity(), v[i + 3]));
  } else {
    problem(r, "has no \"P\" or \"Pw\" to draw");
    return;
  }
  const Matrix toCamera = multiply(s.options.transform, s.camera);
  for (Vec3& p : points) p = transformPoint(p, toCamera);

  // The faces, each a list of loops (the first the outline, the others holes).
  std::vector<std::vector<Loop>> faces;
  auto loopsOf = [&faces](const std::vector<int>& loopCounts, const std::vector<int>& vertexCounts,
                          const std::vector<int>* indices) {
    std::size_t nextLoop = 0, nextIndex = 0;
    int running = 0;
    for (int loops : loopCounts) {
      std::vector<Loop> face;
      for (int l = 0; l < loops && nextLoop < vertexCounts.size(); ++l) {
        Loop loop;
        for (int k = 0; k < vertexCounts[nextLoop]; ++k)
          loop.indices.push_back(indices ? (nextIndex < indices->size() ? (*indices)[nextIndex++] : -1) : running++);
        ++nextLoop;
        face.push_back(std::move(loop));
      }
      faces.push_back(std::move(face));
    }
  };
  const std::string& n = r.name;
  if (n == "PointsPolygons") {
    loopsOf(std::vector<int>(r.args[0].ints.size(), 1), r.args[0].ints, &r.args[1].ints);
  } else if (n == "PointsGeneralPolygons") {
    loopsOf(r.args[0].ints, r.args[1].ints, &r.args[2].ints);
  } else if (n == "Polygon") {
    loopsOf({1}, {static_cast<int>(points.size())}, nullptr);
  } else if (n == "GeneralPolygon") {
    loopsOf({static_cast<int>(r.args[0].ints.size())}, r.args[0].ints, nullptr);
  } else {
    loopsOf(std::vector<int>(r.args[1].ints.size(), 1), r.args[1].ints, &r.args[2].ints);
  }

  if (!s.tess) {
    s.tess = gluNewTess();
    gluTessCallback(s.tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(tessBegin));
    gluTessCallback(s.tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(tessEdgeFlag));
    gluTessCallback(s.tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(tessVertex));
    gluTessCallback(s.tess, GLU_TESS_END_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(tessEnd));
    gluTessCallback(s.tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(tessCombine));
    gluTessCallback(s.tess, GLU_TESS_ERROR_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(tessError));
  }
  bool badIndex = false;
  std::vector<std::array<double, 3>> corners;
  for (const std::vector<Loop>& face : faces) {
    if (face.empty() || face[0].indices.size() < 3) continue;
    bool inside = true;
    for (const Loop& loop : face)
      for (int i : loop.indices) inside = inside && i >= 0 && static_cast<std::size_t>(i) < points.size();
    if (!inside) {
      badIndex = true;
      continue;
    }
    // The outline's normal (Newell), turned towards the viewer.
    Vec3 normal, centre;
    const std::vector<int>& outline = face[0].indices;
    for (std::size_t k = 0; k < outline.size(); ++k) {
      const Vec3& a = points[static_cast<std::size_t>(outline[k])];
      const Vec3& b = points[static_cast<std::size_t>(outline[(k + 1) % outline.size()])];
      normal.x += (a.y - b.y) * (a.z + b.z);
      normal.y += (a.z - b.z) * (a.x + b.x);
      normal.z += (a.x - b.x) * (a.y + b.y);
      centre.x += a.x, centre.y += a.y, centre.z += a.z;
    }
    double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (length == 0) continue;
    normal.x /= length, normal.y /= length, normal.z /= length;
    // Camera space is left-handed and looks along +z; a face seen from its back is turned round.
    double facing = s.world.perspective ? normal.x * centre.x + normal.y * centre.y + normal.z * centre.z : normal.z;
    if (facing > 0) normal.x = -normal.x, normal.y = -normal.y, normal.z = -normal.z;

    Tessellation t;
    t.out = &s.triangles;
    t.colour = {static_cast<float>(0.5 + 0.5 * normal.x), static_cast<float>(0.5 + 0.5 * normal.y),
                static_cast<float>(0.5 - 0.5 * normal.z)};
    corners.clear();
    for (const Loop& loop : face)
      for (int i : loop.indices) {
        const Vec3& p = points[static_cast<std::size_t>(i)];
        corners.push_back({p.x, p.y, p.z});
      }
    gluTessNormal(s.tess, normal.x, normal.y, normal.z);
    gluTessBeginPolygon(s.tess, &t);
    std::size_t next = 0;
    for (const Loop& loop : face) {
      gluTessBeginContour(s.tess);
      for (std::size_t k = 0; k < loop.indices.size(); ++k, ++next) gluTessVertex(s.tess, corners[next].data(), corners[next].data());
      gluTessEndContour(s.tess);
    }
    gluTessEndPolygon(s.tess);
    if (t.failed) problem(r, "a face could not be cut into triangles");
  }
  if (badIndex) problem(r, "faces that name points it lacks are left out");
}

void Renderer::endWorld() {
  State& s = *state_;
  s.inWorld = false;
  s.options.transform = s.stack.empty() ? identity() : s.stack.front();
  s.stack.clear();
  const Options& o = s.world;
  const std::string path = framePictureName(output_, s.frame ? &*s.frame : nullptr);
  if (o.width <= 0 || o.height <= 0) {
    problems_.push_back(path + ": the format " + std::to_string(o.width) + " x " + std::to_string(o.height) + " has no pixels");
    return;
  }

  // The screen window: the frame's aspect across the longer side, unless given.
  double aspect = o.frameAspect > 0 ? o.frameAspect : o.width * o.pixelAspect / o.height;
  std::array<double, 4> window = aspect >= 1 ? std::array<double, 4>{-aspect, aspect, -1, 1}
                                             : std::array<double, 4>{-1, 1, -1 / aspect, 1 / aspect};
  if (o.screenWindow) window = *o.screenWindow;
  const double cx = (window[0] + window[1]) / 2, hx = (window[1] - window[0]) / 2;
  const double cy = (window[2] + window[3]) / 2, hy = (window[3] - window[2]) / 2;
  const double tanHalf = std::tan(o.fov * kPi / 360.0);

  // Depth runs over what lies inside the clipping planes, so that the buffer's precision is not
  // spent on the default planes' 1e-10 to 1e38.
  double hither = o.hither, yon = o.yon;
  double zmin = o.yon, zmax = o.hither;
  for (const Triangle& t : s.triangles)
    for (const Vec3& p : t.corners) zmin = std::min(zmin, p.z), zmax = std::max(zmax, p.z);
  if (zmin < o.yon && zmax > o.hither) {
    hither = std::max(o.hither, zmin);
    yon = std::min(o.yon, zmax);
  }
  if (o.perspective) hither = std::max(hither, 1.0e-6 * std::max(yon, 1.0));
  if (yon <= hither) yon = hither * 2 + 1;
  hither = std::max(o.hither, hither * 0.999);
  yon = std::min(o.yon, yon * 1.001);

  std::string error;
  if (!mhost::bindOffscreenTarget(o.width, o.height, &error)) {
    problems_.push_back(path + ": cannot draw: " + error);
    return;
  }
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glShadeModel(GL_FLAT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glBegin(GL_TRIANGLES);
  for (const Triangle& t : s.triangles) {
    glColor3f(t.colour[0], t.colour[1], t.colour[2]);
    for (const Vec3& p : t.corners) {
      // Clip coordinates: the screen window maps to -1..1, the clipping planes to depth -1..1.
      if (o.perspective) {
        double x = (p.x / tanHalf - cx * p.z) / hx;
        double y = (p.y / tanHalf - cy * p.z) / hy;
        double z = (yon + hither) / (yon - hither) * p.z - 2 * yon * hither / (yon - hither);
        glVertex4d(x, y, z, p.z);
      } else {
        glVertex4d((p.x - cx) / hx, (p.y - cy) / hy, 2 * (p.z - hither) / (yon - hither) - 1, 1);
      }
    }
  }
  glEnd();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();

  mhost::Picture picture;
  picture.width = static_cast<unsigned>(o.width);
  picture.height = static_cast<unsigned>(o.height);
  if (!mhost::readOffscreenPixels(o.width, o.height, &picture.rgba)) {
    problems_.push_back(path + ": the drawing could not be read back");
    return;
  }
  if (!mhost::writePictureFile(picture, mhost::PictureFormat::Png, path, &error)) {
    problems_.push_back(path + ": " + error);
    return;
  }
  pictures_.push_back(path);
  s.triangles.clear();
}

}  // namespace riharness
