#pragma once
/// OpenGL drawing shared by the environment locators: the attribute scope every draw opens, the
/// circles, the wire cube and the stroke text they are made of, and lists of points and lines.
/// Everything draws into the current context and matrix in the current colour, immediate mode,
/// on the host's main thread inside a locator's draw.
///
/// drawWireCube is the core's shared helper of the same name, kept here until the core's drawing
/// helpers exist; the two draw the same twelve edges.

#include "core/Numeric.h"
#include "world/Palettes.h"
#include "world/WorldMath.h"

#include <maya/M3dView.h>

#include <string>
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

/// True for the display states of a selected node (active or lead).
bool isSelectedStatus(M3dView::DisplayStatus status);

void setGlColor(const DrawColor& color);

/// A closed line loop of `count` points (sin a r, 0, cos a r) at a = 0, 360 / count … degrees.
void drawCircleXZ(float radius, int count = 20);
/// Three such circles: in the x-z plane, then turned 90 degrees about x (the x-y plane), then a
/// further 90 degrees about z (the y-z plane). Leaves the matrix as it found it.
void drawThreeCircles(float radius);
/// The twelve edges of the cube of edge length `edge` centred on the origin: a strip round the
/// bottom, one round the top, then the four upright edges.
void drawWireCube(float edge);
/// The text in freeglut's Roman stroke font from the current origin (about 105 units high).
void drawStrokeText(const std::string& text);

void drawPoints(const std::vector<Vec3>& points);
void drawLineStrip(const std::vector<Vec3>& points);
/// A line from starts[k] to ends[k] for every k both have.
void drawLines(const std::vector<Vec3>& starts, const std::vector<Vec3>& ends);
void drawLineStrip(const std::vector<Float3>& points);

}  // namespace throng
