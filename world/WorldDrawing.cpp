#include "world/WorldDrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace throng {

GlDrawScope::GlDrawScope(M3dView& view, bool saveLighting) : view_(view) {
  view_.beginGL();
  GLbitfield groups = GL_CURRENT_BIT | GL_ENABLE_BIT | GL_PIXEL_MODE_BIT | GL_COLOR_BUFFER_BIT | GL_LINE_BIT |
                      GL_POINT_BIT;
  if (saveLighting) groups |= GL_LIGHTING_BIT;
  glPushAttrib(groups);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
}

GlDrawScope::~GlDrawScope() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  view_.endGL();
}

void setGlColor(const DrawColor& color) {
  glColor3f(color[0], color[1], color[2]);
}

void drawLoopXZ(float radius, int count) {
  glBegin(GL_LINE_LOOP);
  for (int k = 0; k < count; ++k) {
    const double a = k * (360.0 / count) * kDegreesToRadians;
    glVertex3d(std::sin(a) * radius, 0.0, std::cos(a) * radius);
  }
  glEnd();
}

void drawPoints(const std::vector<Vec3>& points) {
  glBegin(GL_POINTS);
  for (const Vec3& p : points) glVertex3d(p.x, p.y, p.z);
  glEnd();
}

void drawLineStrip(const std::vector<Vec3>& points) {
  glBegin(GL_LINE_STRIP);
  for (const Vec3& p : points) glVertex3d(p.x, p.y, p.z);
  glEnd();
}

void drawLines(const std::vector<Vec3>& starts, const std::vector<Vec3>& ends) {
  const size_t n = std::min(starts.size(), ends.size());
  glBegin(GL_LINES);
  for (size_t k = 0; k < n; ++k) {
    glVertex3d(starts[k].x, starts[k].y, starts[k].z);
    glVertex3d(ends[k].x, ends[k].y, ends[k].z);
  }
  glEnd();
}

void drawLineStrip(const std::vector<Float3>& points) {
  glBegin(GL_LINE_STRIP);
  for (const Float3& p : points) glVertex3f(p[0], p[1], p[2]);
  glEnd();
}

}  // namespace throng
