#pragma once
/// OpenGL drawing shared by the environment locators, beside the core's helpers (core/GlDraw.h:
/// cubes, rings, stroke text, the locator palette): the attribute scope every draw opens, loops of
/// any number of points, and lists of points and lines. Everything draws into the current context
/// and matrix in the current colour, immediate mode, on the host's main thread inside a locator's
/// draw.

#include "core/GlDraw.h"
#include "core/Numeric.h"
#include "world/Palettes.h"
#include "world/WorldMath.h"

#include <maya/M3dView.h>

#include <vector>

namespace throng {

/// For the life of the scope: the view's GL drawing begun, the current, enable, pixel-mode and
/// colour-buffer attribute groups (and, because the draws change them, the line and point groups,
/// and the lighting group when asked) and the model-view matrix saved; all put back at the end.
class GlDrawScope {
 public:
  explicit GlDrawScope(M3dView& view, bool saveLighting = false);
  ~GlDrawScope();
  GlDrawScope(const GlDrawScope&) = delete;
  GlDrawScope& operator=(const GlDrawScope&) = delete;

 private:
  M3dView& view_;
};

void setGlColor(const DrawColor& color);

/// A closed line loop of `count` points (sin a r, 0, cos a r) at a = 0, 360 / count … degrees
/// (drawRingXZ is the 20-point one).
void drawLoopXZ(float radius, int count);

void drawPoints(const std::vector<Vec3>& points);
void drawLineStrip(const std::vector<Vec3>& points);
/// A line from starts[k] to ends[k] for every k both have.
void drawLines(const std::vector<Vec3>& starts, const std::vector<Vec3>& ends);
void drawLineStrip(const std::vector<Float3>& points);

}  // namespace throng
