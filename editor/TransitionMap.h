#pragma once
/// HrdTransitionMap: the viewport renderer that draws, in place of the scene, the action graph of
/// the active agent type as a flat diagram in the world XY plane, seen through the orthographic
/// camera "Cam_Transition_MapShape" (made when missing). States are boxes in their `colorId`
/// colour, action shells white ellipses, transitions lines and arrowheads; the traced agent's
/// current, next and target actions, its transition phase and its blends are lit. A node's place
/// is the first two components of its transform's shear. It reads node attributes only, and
/// changes nothing in the scene but the camera and the settings node's `selectionCallback`.
/// Main thread only, inside the host's refresh of a view.

#include "core/Numeric.h"
#include "editor/EditorView.h"

#include <cstdint>
#include <string>

namespace throng {

/// The camera shape of the map.
constexpr const char* kTransitionMapCameraName = "Cam_Transition_MapShape";

/// The map's camera: the last "Cam_Transition_MapShape"; made (hidden, at z 10, orthographic, not
/// renderable) and its transform's name printed when there is none.
void ensureTransitionMapCamera();

/// What drawActionShell draws of one shell.
struct ActionShellLook {
  float x = 0.0f, y = 0.0f;
  std::string actionName;
  std::string group;
  bool showBlendGroup = false;
  std::string blendGroup;
  int weight = 0;
  bool showGroup = false;
  int16_t groupColour = 0;
  bool ready = false, brk = false;
  bool hasAction = false;
  int16_t code = 0;
  bool selected = false;
  bool blended = false;
  float blendWeight = 0.0f;
};

class HrdTransitionMap : public EditorViewRenderer {
 public:
  HrdTransitionMap();
  ~HrdTransitionMap() override;

  /// A new renderer for the plug-in's table; null when there is no memory.
  static MViewportRenderer* make();

  /// One frame of the diagram; true.
  bool drawTransitionMap();

  // Drawing, through the renderer's table and its current colour.
  void setMapPaletteColour(int16_t index);
  void setColour(const Float3& rgb);
  void drawStateBox(float x, float y, const std::string& label, bool ready, bool brk, bool selected);
  void drawActionShell(const ActionShellLook& look);
  void drawTransitionLine(const Float3& from, const Float3& to, const Float3& colour);
  void drawArrowHead(const Float3& from, const Float3& to, const Float3& colour);
  void drawPhaseMarker(const Float3& from, const Float3& to, const Float3& colour, float phase);
  void drawSimpleTransitionWatermark();

  const Float3& currentColour() const { return colour_; }

 protected:
  MGLFunctionTable*& glTable() const override;
  void drawFrame(MGLFunctionTable& gl) override;

 private:
  Float3 colour_ = {0.0f, 0.0f, 0.0f};
  MGLFunctionTable* gl_ = nullptr;  ///< the table of the frame being drawn
};

}  // namespace throng
