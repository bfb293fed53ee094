#pragma once
/// What the editor's viewport renderers share: the renderer frame (override all drawing of a view
/// for OpenGL, the host's OpenGL function table kept per renderer type), their orthographic
/// cameras, the settings node's `selectionCallback` that every frame clears, and the readers of
/// node attributes that the views draw. Main thread only.

#include <maya/MGLFunctionTable.h>
#include <maya/MObject.h>
#include <maya/MString.h>
#include <maya/MViewportRenderer.h>

#include <string>
#include <vector>

class MRenderingInfo;

namespace throng {

/// The frame of an editor view: the subclass names the process-wide table pointer it owns and
/// draws one frame of its diagram.
class EditorViewRenderer : public MViewportRenderer {
 public:
  EditorViewRenderer(const char* name, const char* uiName);
  ~EditorViewRenderer() override;

  /// Keeps the hardware renderer's OpenGL function table; fails when none is kept afterwards (a
  /// table kept from an earlier call counts).
  MStatus initialize() override;
  /// Forgets the table.
  MStatus uninitialize() override;
  /// Draws the diagram for OpenGL; succeeds in every case.
  MStatus render(const MRenderingInfo& info) override;
  /// True for OpenGL, whatever the version.
  bool nativelySupports(MViewportRenderer::RenderingAPI api, float version) override;
  /// True for the renderer's own override (override all drawing).
  bool override(MViewportRenderer::RenderingOverride kind) override;

  MViewportRenderer::RenderingAPI supportedApi() const { return supportedApi_; }
  float supportedVersion() const { return supportedVersion_; }

 protected:
  /// The process-wide table pointer of the renderer type.
  virtual MGLFunctionTable*& glTable() const = 0;
  /// One frame of the diagram, with a table at hand.
  virtual void drawFrame(MGLFunctionTable& gl) = 0;

 private:
  MViewportRenderer::RenderingAPI supportedApi_ = MViewportRenderer::kOpenGL;
  float supportedVersion_ = 2.0f;
};

/// How an editor camera's transform is placed when it is made.
struct EditorCameraPlacement {
  const char* attribute;
  double value;
};

/// The last camera shape named `shapeName`; when there is none, a "camera" node of that name is
/// made, the node the host answers (its transform) named as the shape without "Shape" (the host
/// numbers it when the name is taken) and its name printed to the script editor, the transform
/// hidden and placed by `placements`, and the shape made orthographic and not renderable. Answers the camera shape (null when none could be made).
MObject ensureEditorCamera(const char* shapeName, const std::vector<EditorCameraPlacement>& placements);

/// Clears the settings node's `selectionCallback` (nothing without a settings node).
void clearSelectionCallback();

/// The first HrdAgentInfo node of the scene; null when there is none.
MObject findAgentInfoNode();

/// The elements of an array attribute from logical index 0 on, as far as they run without a gap;
/// empty when the node lacks the attribute.
std::vector<std::string> readTextList(const MObject& node, const char* name);
std::vector<int> readShortList(const MObject& node, const char* name);
std::vector<float> readFloatList(const MObject& node, const char* name);
/// A string attribute; empty when the node lacks it.
std::string readText(const MObject& node, const char* name);

/// Whether a node is a state or an action shell of the transition graph.
bool isMapStateNode(const MObject& node);
bool isMapShellNode(const MObject& node);
/// A state's or shell's place in the transition map: the x and y of its transform's shear.
void mapNodePosition(const MObject& node, double* x, double* y);
/// Moves it there, the third shear component unchanged.
void setMapNodePosition(const MObject& node, double x, double y);
/// The nodes a depth-first, node-level walk from `node` reaches through a plug, in walk order (the
/// walk's root left out).
std::vector<MObject> walkedNodes(const MObject& node, bool downstream);

/// The name of a node (empty for a null object).
std::string editorNodeName(const MObject& node);

/// Stroke text as the map centres its labels: it starts 30 font units a character left of (x, y).
void drawCentredLabel(float x, float y, const std::string& text);

}  // namespace throng
