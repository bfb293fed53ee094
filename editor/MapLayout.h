#pragma once
/// The transition map's rules on plain values: the palette, which nodes and labels it shows, the
/// colours of a shell's body, ring and blend bar, the colours of its transitions, and where the
/// arrowheads and the phase marker go. Diagram units are world units; a node's frame is 8 by 4
/// centred on its position. Pure.

#include "core/Numeric.h"

#include <cstdint>
#include <string>
#include <vector>

namespace throng {

/// The map's palette: the colour of a state's `colorId` (and of a shell's group label). Indexes
/// outside 0 to 14 give the last row, the default blue (0.41, 0.67, 1).
Float3 mapPaletteColour(int16_t index);
/// The palette index of black.
constexpr int16_t kMapPaletteBlack = 14;

/// The frame colours of the marks and the action state.
constexpr Float3 kMapReadyColour = {0.2f, 0.2f, 1.0f};
constexpr Float3 kMapBreakColour = {1.0f, 0.2f, 0.2f};
constexpr Float3 kMapCurrentColour = {1.0f, 0.2f, 0.2f};
constexpr Float3 kMapNextColour = {1.0f, 0.6f, 0.2f};
constexpr Float3 kMapTargetColour = {0.6f, 1.0f, 0.1f};
constexpr Float3 kMapNoActionLabelColour = {0.8f, 0.1f, 0.1f};
/// The background the map clears to.
constexpr Float3 kMapBackground = {0.4f, 0.4f, 0.4f};

/// The action state of a shell: 1 current, 2 next, 3 target action of the traced agent, 0 none.
/// The first that matches wins, so a shell that is both current and next is current.
int16_t actionStateCode(const std::string& action, const std::string& current, const std::string& next,
                        const std::string& target);

/// Whether an agent group's name puts its nodes on the map of active agent name `active`: a name
/// without a namespace (no ":" after its first character) equal to "Agent_" + active, or a name
/// with one that begins with active + ":".
bool mapGroupQualifies(const std::string& groupName, const std::string& active);

/// The label of a state (`marker` "_state_") or the action name of a shell (`marker`
/// "_actionShell_"): the node name cut before the marker, and, when the cut name holds a ":" after
/// its first character, its last ":"-piece.
std::string mapNodeLabel(const std::string& nodeName, const std::string& marker);

/// A shell's body: white, or for a blend the yellow (1, 1, 1 - min(weight, 1)).
Float3 shellBodyColour(bool blended, float blendWeight);
/// The ring behind a shell: the first of ready, break, current, next, target that applies; false
/// (no ring) when none does.
bool shellRingColour(bool ready, bool brk, int16_t code, Float3* colour);
/// The ring behind a state: ready, else break; false when neither.
bool stateFrameColour(bool ready, bool brk, Float3* colour);
/// The part of a shell's blend bar that is filled: min(weight, 1), 0 for no weight.
float blendBarFill(float blendWeight);

/// The blend weights of the traced agent: the names and weights of the first `count` entries (none
/// when `count` is 0 or less) whose weight exceeds 0.01. Entries past either list's end are not
/// there to take.
void collectBlendWeights(int count, const std::vector<std::string>& names, const std::vector<float>& weights,
                         std::vector<std::string>* blendNames, std::vector<float>* blendWeights);

/// The colour of a transition line into or out of a shell of action state `code`: the current
/// colour for code 1, the next colour for code 2, else `base`.
Float3 transitionColour(const Float3& base, int16_t code);

/// Where an arrowhead at `to` for a segment from `from` goes: its tip on the way to `from`, at
/// 2 + 2 |cos a| from `to` (a: the segment's angle to +x), so that on a horizontal or vertical
/// segment it touches the border of an 8 by 4 box round `to`; and its turn about z in degrees.
struct ArrowPlacement {
  float tipX = 0.0f;
  float tipY = 0.0f;
  float degrees = 0.0f;
};
ArrowPlacement arrowHeadPlacement(float fromX, float fromY, float toX, float toY);

/// The phase marker's point on the segment: from + t (to - from), t the phase clamped to [0, 1].
Float2 phaseMarkerPoint(float fromX, float fromY, float toX, float toY, float phase);

/// Whether a press at (px, py) hits a node at (sx, sy): strictly inside its 8 by 4 box.
bool mapNodeHit(double sx, double sy, double px, double py);

/// The labels of the "Simple Transition" watermark, in world units: 10 rows of 10, 50 apart,
/// from (-250, -250), at z -40, row by row from the bottom.
std::vector<Float2> watermarkLabelPositions();

}  // namespace throng
