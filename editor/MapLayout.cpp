/*
 * Turns plain names, weights, codes and points into the labels, colours and positions of the
 * transition map. The functions keep no state, so a result depends only on the arguments and the
 * constant tables. Colour rules build on one another: a state's frame goes through the shell's
 * ring rule with code 0, and a shell's body takes its yellow from the blend bar's fill. Group
 * matching and label cutting share one namespace test.
 */
#include "editor/MapLayout.h"

#include "core/Text.h"

#include <algorithm>
#include <cmath>

namespace throng {
namespace {

const Float3 kMapPaletteRows[] = {
    {1.0f, 0.7f, 0.7f},       {1.0f, 0.74f, 0.15f}, {0.87f, 0.93f, 0.36f}, {0.6f, 0.88f, 0.4f},
    {0.356f, 0.923f, 0.411f}, {0.16f, 0.92f, 0.6f}, {0.33f, 0.9f, 0.88f},  {0.72f, 0.88f, 1.0f},
    {0.85f, 0.78f, 1.0f},     {0.99f, 0.85f, 0.9f}, {1.0f, 0.53f, 0.96f},  {1.0f, 0.84f, 0.935f},
    {0.93f, 0.93f, 0.93f},    {0.4f, 0.4f, 0.4f},   {0.0f, 0.0f, 0.0f},    {0.41f, 0.67f, 1.0f},
};
// The table has 16 rows, so this is 15, the fallback row; a row added at the end would become the
// new fallback.
constexpr int kMapPaletteLast = sizeof kMapPaletteRows / sizeof kMapPaletteRows[0] - 1;

// Whether the name holds a ":" after its first character.
bool hasNamespaceColon(const std::string& name) {
  // Searching from position 1 ignores a leading colon: ":walk" has no namespace, "ns:walk" has
  // one. An empty name gives npos and counts as having none.
  return name.find(':', 1) != std::string::npos;
}

}  // namespace

Float3 mapPaletteColour(int16_t index) {
  if (index < 0 || index >= kMapPaletteLast) return kMapPaletteRows[kMapPaletteLast];
  return kMapPaletteRows[index];
}

int16_t actionStateCode(const std::string& action, const std::string& current, const std::string& next,
                        const std::string& target) {
  if (action == current) return 1;
  if (action == next) return 2;
  if (action == target) return 3;
  return 0;
}

bool mapGroupQualifies(const std::string& groupName, const std::string& active) {
  if (!hasNamespaceColon(groupName)) return groupName == "Agent_" + active;
  // The colon is part of the prefix, so active "Bob" takes "Bob:Agent_1" but not "Bobby:Agent_1".
  const std::string prefix = active + ":";
  return groupName.compare(0, prefix.size(), prefix) == 0;
}

std::string mapNodeLabel(const std::string& nodeName, const std::string& marker) {
  // Without the marker, find gives npos and the whole name is kept. "ns:walk_state_1" with
  // "_state_" is cut to "ns:walk" and labelled "walk".
  const std::string cut = nodeName.substr(0, nodeName.find(marker));
  if (!hasNamespaceColon(cut)) return cut;
  const std::vector<std::string> pieces = text::splitString(":", cut);
  return pieces.empty() ? cut : pieces.back();
}

Float3 shellBodyColour(bool blended, float blendWeight) {
  if (!blended) return {1.0f, 1.0f, 1.0f};
  return {1.0f, 1.0f, 1.0f - blendBarFill(blendWeight)};
}

bool shellRingColour(bool ready, bool brk, int16_t code, Float3* colour) {
  if (ready)
    *colour = kMapReadyColour;
  else if (brk)
    *colour = kMapBreakColour;
  else if (code == 1)
    *colour = kMapCurrentColour;
  else if (code == 2)
    *colour = kMapNextColour;
  else if (code == 3)
    *colour = kMapTargetColour;
  else
    return false;
  return true;
}

bool stateFrameColour(bool ready, bool brk, Float3* colour) {
  return shellRingColour(ready, brk, 0, colour);
}

float blendBarFill(float blendWeight) {
  return std::clamp(blendWeight, 0.0f, 1.0f);
}

void collectBlendWeights(int count, const std::vector<std::string>& names, const std::vector<float>& weights,
                         std::vector<std::string>* blendNames, std::vector<float>* blendWeights) {
  blendNames->clear();
  blendWeights->clear();
  const size_t available = std::min(names.size(), weights.size());
  for (int i = 0; i < count && size_t(i) < available; ++i) {
    // The negated test also skips a NaN weight.
    if (!(weights[i] > 0.01f)) continue;
    blendNames->push_back(names[i]);
    blendWeights->push_back(weights[i]);
  }
}

Float3 transitionColour(const Float3& base, int16_t code) {
  if (code == 1) return kMapCurrentColour;
  if (code == 2) return kMapNextColour;
  return base;
}

ArrowPlacement arrowHeadPlacement(float fromX, float fromY, float toX, float toY) {
  const double dx = double(fromX) - toX, dy = double(fromY) - toY;
  const double length = std::sqrt(dx * dx + dy * dy);
  // A segment of no length has no direction: the head points along +x.
  const double a = length > 0.0 ? std::acos(std::clamp(dx / length, -1.0, 1.0)) : 0.0;
  // acos covers only the upper half turn, so a segment whose start lies below its end is mirrored
  // into the lower half.
  const double phi = dy >= 0.0 ? a : 6.28318 - a;
  // h is 4 along x and 2 along y, half the box's width and height. From (0, -10) to (0, 0), a is
  // 90 degrees, phi about 270, h 2, and the tip lands at about (0, -2).
  const double h = 2.0 + 2.0 * std::fabs(std::cos(a));
  ArrowPlacement p;
  p.tipX = float(toX + h * std::cos(phi));
  p.tipY = float(toY + h * std::sin(phi));
  p.degrees = float(phi * 57.2958);
  return p;
}

Float2 phaseMarkerPoint(float fromX, float fromY, float toX, float toY, float phase) {
  const float t = std::clamp(phase, 0.0f, 1.0f);
  return {fromX + t * (toX - fromX), fromY + t * (toY - fromY)};
}

bool mapNodeHit(double sx, double sy, double px, double py) {
  return sx - 4.0 < px && px < sx + 4.0 && sy - 2.0 < py && py < sy + 2.0;
}

std::vector<Float2> watermarkLabelPositions() {
  std::vector<Float2> out;
  for (int row = 0; row < 10; ++row)
    for (int column = 0; column < 10; ++column)
      out.push_back({-250.0f + 50.0f * column, -250.0f + 50.0f * row});
  return out;
}

}  // namespace throng
