/*
 * Holds what the editor views have in common: the renderer base, which takes the OpenGL table from
 * the host and passes it to the derived view's drawFrame, and helpers that find cameras and nodes,
 * read attributes and draw labels. initialize must have stored a table before render draws. The
 * readers return empty values for a null node or a missing attribute, so callers can read first
 * and check sizes later.
 */
#include "editor/EditorView.h"

#include "core/GlDraw.h"
#include "core/NodeTypeIds.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "motion/ActionShellNode.h"
#include "motion/StateNode.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MHardwareRenderer.h>
#include <maya/MIntArray.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MRenderingInfo.h>

#include <algorithm>

namespace throng {

EditorViewRenderer::EditorViewRenderer(const char* name, const char* uiName) : MViewportRenderer(name) {
  fUIName = uiName;
  fRenderingOverride = kOverrideAllDrawing;
}

EditorViewRenderer::~EditorViewRenderer() = default;

MStatus EditorViewRenderer::initialize() {
  // glTable returns a reference to the derived class's pointer, so this assignment stores the
  // table there. Without a hardware renderer the pointer stays as it was and decides the status
  // below.
  if (MHardwareRenderer* hardware = MHardwareRenderer::theRenderer()) glTable() = hardware->glFunctionTable();
  return glTable() ? MS::kSuccess : MS::kFailure;
}

MStatus EditorViewRenderer::uninitialize() {
  glTable() = nullptr;
  return MS::kSuccess;
}

MStatus EditorViewRenderer::render(const MRenderingInfo& info) {
  // Without a table (the host drew before initialising) there is nothing to draw with.
  if (info.renderingAPI() == kOpenGL && glTable()) drawFrame(*glTable());
  return MS::kSuccess;
}

bool EditorViewRenderer::nativelySupports(MViewportRenderer::RenderingAPI api, float) {
  // The version argument is ignored; the API alone decides.
  return api == supportedApi_;
}

bool EditorViewRenderer::override(MViewportRenderer::RenderingOverride kind) {
  return kind == fRenderingOverride;
}

// ---- cameras and settings ----

MObject ensureEditorCamera(const char* shapeName, const std::vector<EditorCameraPlacement>& placements) {
  MObject camera;
  // The loop runs on after a match, so the last camera of that name wins.
  for (MItDependencyNodes it(MFn::kCamera); !it.isDone(); it.next()) {
    if (MFnDependencyNode(it.item()).name() == shapeName) camera = it.item();
  }
  // An existing camera is returned as it is: the placements are not applied again, and changes
  // made to it in the scene stay.
  if (!camera.isNull()) return camera;
  MStatus status;
  MFnDependencyNode maker;
  const MObject made = maker.create("camera", shapeName, &status);
  if (!status || made.isNull()) return MObject();
  // The transform the host made above the shape takes the camera's name without "Shape", the name
  // the tool's warning tells the user to look through.
  const std::string cameraName = shapeName;
  const size_t suffix = cameraName.rfind("Shape");
  // The suffix must stand at the very end with something before it: "Cam_Brain_ViewShape" names
  // the transform "Cam_Brain_View", while "Shape" alone would leave an empty name and is skipped.
  if (suffix != std::string::npos && suffix > 0 && suffix + 5 == cameraName.size())
    MFnDependencyNode(made).setName(cameraName.substr(0, suffix).c_str());
  printNodeName(made, true);
  MFnDagNode transform(made);
  transform.findPlug("v", false).setValue(false);
  // The placements go to the transform, and the values are written as given, with no unit
  // conversion: an angle such as rx has to come in radians.
  for (const EditorCameraPlacement& p : placements) transform.findPlug(p.attribute, false).setValue(p.value);
  // Without a shape below it the transform itself is returned, and the two camera settings are not
  // made.
  if (transform.childCount() == 0) return made;
  const MObject shape = transform.child(0);
  MFnDependencyNode fnShape(shape);
  fnShape.findPlug("orthographic", false).setValue(true);
  fnShape.findPlug("renderable", false).setValue(false);
  return shape;
}

void clearSelectionCallback() {
  const MObject global = findGlobalNode();
  // Without a global node there is no setting to clear, and the call does nothing.
  if (!global.isNull()) MFnDependencyNode(global).findPlug("selectionCallback", false).setValue(false);
}

MObject findAgentInfoNode() {
  return firstNodeOfType(kHrdAgentInfoTypeId, MFn::kInvalid);
}

// ---- attribute readers ----

namespace {

// The array plug of the attribute and how many elements run from logical index 0 without a gap.
unsigned leadingElements(const MObject& node, const char* name, MPlug* plug) {
  // The early returns give 0, so the readers make an empty list and never index the plug.
  if (node.isNull()) return 0;
  MStatus status;
  *plug = MFnDependencyNode(node).findPlug(name, false, &status);
  if (!status || plug->isNull() || !plug->isArray()) return 0;
  MIntArray indices;
  plug->getExistingArrayAttributeIndices(indices);
  std::vector<int> sorted(indices.length());
  for (unsigned i = 0; i < indices.length(); ++i) sorted[i] = indices[i];
  // Array elements can be sparse, and the count below needs ascending order. Indices {0, 1, 3}
  // give 2: element 3 lies behind a gap and is left out.
  std::sort(sorted.begin(), sorted.end());
  unsigned count = 0;
  while (count < sorted.size() && sorted[count] == int(count)) ++count;
  return count;
}

}  // namespace

std::vector<std::string> readTextList(const MObject& node, const char* name) {
  MPlug plug;
  // The call both sizes the list and fills in the plug, so it has to come before the loop. The
  // loop visits just the elements found to exist.
  std::vector<std::string> out(leadingElements(node, name, &plug));
  for (unsigned i = 0; i < out.size(); ++i) out[i] = plug.elementByLogicalIndex(i).asString().asChar();
  return out;
}

std::vector<int> readShortList(const MObject& node, const char* name) {
  MPlug plug;
  std::vector<int> out(leadingElements(node, name, &plug));
  // Values are read as 16-bit shorts and widened to int, which keeps the -1 end mark of the
  // depths.
  for (unsigned i = 0; i < out.size(); ++i) out[i] = plug.elementByLogicalIndex(i).asShort();
  return out;
}

std::vector<float> readFloatList(const MObject& node, const char* name) {
  MPlug plug;
  std::vector<float> out(leadingElements(node, name, &plug));
  for (unsigned i = 0; i < out.size(); ++i) out[i] = plug.elementByLogicalIndex(i).asFloat();
  return out;
}

std::string readText(const MObject& node, const char* name) {
  if (node.isNull()) return std::string();
  MStatus status;
  const MPlug plug = MFnDependencyNode(node).findPlug(name, false, &status);
  if (!status || plug.isNull()) return std::string();
  return plug.asString().asChar();
}

bool isMapStateNode(const MObject& node) {
  return hasTypeId(node, HrdState::kTypeIdValue);
}

bool isMapShellNode(const MObject& node) {
  return hasTypeId(node, HrdActionShell::kTypeIdValue);
}

// The map position is kept in the first two shear components of the transform, not in its
// translation.
void mapNodePosition(const MObject& node, double* x, double* y) {
  double shear[3] = {0.0, 0.0, 0.0};
  MFnTransform(node).getShear(shear);
  *x = shear[0];
  *y = shear[1];
}

void setMapNodePosition(const MObject& node, double x, double y) {
  MFnTransform transform(node);
  double shear[3] = {0.0, 0.0, 0.0};
  // The current shear is read first so that the third component is written back unchanged.
  transform.getShear(shear);
  shear[0] = x;
  shear[1] = y;
  transform.setShear(shear);
}

std::vector<MObject> walkedNodes(const MObject& node, bool downstream) {
  MObjectArray nodes;
  if (downstream)
    collectDownstreamNodes(node, &nodes);
  else
    collectUpstreamNodes(node, &nodes);
  std::vector<MObject> out;
  // Starts at 1, leaving out the first entry of the walk; an empty or single-entry walk gives an
  // empty list.
  for (unsigned i = 1; i < nodes.length(); ++i) out.push_back(nodes[i]);
  return out;
}

std::string editorNodeName(const MObject& node) {
  return node.isNull() ? std::string() : std::string(MFnDependencyNode(node).name().asChar());
}

void drawCentredLabel(float x, float y, const std::string& text) {
  GlMatrixScope matrix;
  // Moves left by 30 units per character, so a label of 10 characters starts 300 left of x. Only x
  // is centred; y is used as given.
  glTranslatef(x - 30.0f * static_cast<float>(text.size()), y, 0.0f);
  drawStrokeText(text);
}

}  // namespace throng
