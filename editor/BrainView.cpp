/*
 * Draws the brain trace of an agent as a diagram, rebuilt from the info node in every frame.
 * drawBrainView reads the counts and lists first, builds the rows and results from them, draws
 * either the diagram or the dynamics notice, and then drops the data. The steps share lists_,
 * rows_, results_ and gl_, so their order matters. Placement and conversion come from the layout
 * functions; the code here adds text, boxes and colours.
 */
#include "editor/BrainView.h"

#include "core/GlDraw.h"
#include "core/PlugValues.h"
#include "core/Text.h"

#include <maya/MGlobal.h>

#include <new>

namespace throng {
namespace {

// The base class fills and clears this pointer through the reference that glTable returns.
MGLFunctionTable* gBrainViewGl = nullptr;

// The matrix is restored but the colour is not: it stays current for whatever is drawn next.
void brainText(MGLFunctionTable& gl, float x, float y, const std::string& text, float r, float g, float b) {
  gl.glColor3f(r, g, b);
  gl.glPushMatrix();
  gl.glTranslatef(x, y, 0.0f);
  drawStrokeText(text);
  gl.glPopMatrix();
}

// A box of the given size centred at (x, y, z), drawn as a scaled unit cube.
void brainBox(MGLFunctionTable& gl, float x, float y, float z, float width, float height, float depth) {
  gl.glPushMatrix();
  // The translation comes before the scale, so the size stretches the cube alone and leaves its
  // position as given. The box takes the current colour.
  gl.glTranslatef(x, y, z);
  gl.glScalef(width, height, depth);
  drawSolidCube(1.0f);
  gl.glPopMatrix();
}

}  // namespace

void ensureBrainViewCamera() {
  // The rx value is in radians, close to a quarter turn down, which points the camera at the XZ
  // plane.
  ensureEditorCamera(kBrainViewCameraName, {{"ty", 10.0}, {"rx", -1.5705}});
}

BrainTraceLists readBrainTraceLists(const MObject& info) {
  BrainTraceLists lists;
  // A null node gives empty lists and a result count of 0, so the builders simply produce nothing.
  if (info.isNull()) return lists;
  lists.decisionNames = readTextList(info, "desNdNames");
  lists.depths = readShortList(info, "desDepths");
  lists.inputCounts = readShortList(info, "nbInEach");
  lists.outputCounts = readShortList(info, "nbOutEach");
  lists.inputNames = readTextList(info, "inNsOfNds");
  lists.inputValues = readFloatList(info, "inVsOfNds");
  lists.inputReadings = readFloatList(info, "inRsOfNds");
  lists.outputNames = readTextList(info, "outNsOfNds");
  lists.outputValues = readFloatList(info, "outVsOfNds");
  lists.resultCount = plugShort(info, "nbResult");
  lists.resultNames = readTextList(info, "resultNames");
  lists.resultValues = readFloatList(info, "resultVs");
  return lists;
}

HrdBrainView::HrdBrainView() : EditorViewRenderer("HrdBrainView", "Throng - Brain Viewer") {}

HrdBrainView::~HrdBrainView() {
  gBrainViewGl = nullptr;
}

MViewportRenderer* HrdBrainView::make() {
  // A failed allocation hands the host a null pointer instead of throwing through it.
  return new (std::nothrow) HrdBrainView;
}

MGLFunctionTable*& HrdBrainView::glTable() const {
  return gBrainViewGl;
}

void HrdBrainView::drawFrame(MGLFunctionTable& gl) {
  // The drawing steps dereference gl_ without a check, so they may run only between these two
  // assignments.
  gl_ = &gl;
  drawBrainView();
  gl_ = nullptr;
}

bool HrdBrainView::drawBrainView() {
  clearSelectionCallback();
  ensureBrainViewCamera();
  MObject info;
  // Minus one means nothing was read; the steps below treat it like an empty trace.
  int decisions = -1, results = -1;
  readBrainCounts(&info, &decisions, &results);
  if (decisions > 0) readDecisionRows(info, decisions);
  if (results > 0) readDecisionResults(info, results);

  {
    // These bits cover the clear colour, the lighting and depth test switches and the current
    // colour, which are changed below. The matrix isn't among them, hence the separate push and
    // pop.
    GlAttributeScope saved(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT);
    gl_->glClearColor(0.4f, 0.4f, 0.4f, 0.0f);
    gl_->glClear(MGL_COLOR_BUFFER_BIT | MGL_DEPTH_BUFFER_BIT);
    gl_->glDisable(MGL_LIGHTING);
    gl_->glEnable(MGL_DEPTH_TEST);
    gl_->glPushMatrix();
    gl_->glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    gl_->glScalef(0.1f, 0.1f, 0.1f);
    gl_->glColor3f(1.0f, 1.0f, 1.0f);
    // The notice replaces the whole diagram, although the rows have been read by then.
    if (dynamicsActive_) {
      drawDynamicNotice();
    } else {
      drawDecisionHeaders();
      drawDecisionRows(decisions);
      drawDecisionResults(results);
    }
    gl_->glPopMatrix();
  }
  freeBrainRows();
  return true;
}

void HrdBrainView::readBrainCounts(MObject* info, int* decisions, int* results) {
  *decisions = -1;
  *results = -1;
  *info = findAgentInfoNode();
  if (info->isNull()) {
    MGlobal::displayWarning("Select an agent for updating");
    return;
  }
  dynamicsActive_ = plugBool(*info, "dynAct");
  lists_ = readBrainTraceLists(*info);
  *decisions = brainDecisionCount(lists_.depths);
  *results = lists_.resultCount;
}

void HrdBrainView::readDecisionRows(const MObject&, int count) {
  // Works from lists_ and not from the node, so readBrainCounts has to run first in the frame.
  rows_ = std::make_unique<std::vector<DecisionRow>>(buildDecisionRows(lists_, count));
}

void HrdBrainView::readDecisionResults(const MObject&, int count) {
  results_ = std::make_unique<DecisionResults>(buildDecisionResults(lists_, count));
}

void HrdBrainView::drawDecisionHeaders() {
  MGLFunctionTable& gl = *gl_;
  gl.glColor3f(1.0f, 1.0f, 1.0f);
  // Thin boxes serve as rules. The upright one at x = 0 runs from y = 350 to -4350 and parts the
  // results on the left from the decisions on the right; the level one spans -2200 to 2200.
  brainBox(gl, 0.0f, -2000.0f, 0.0f, 10.0f, 4700.0f, 0.1f);
  brainBox(gl, 0.0f, 200.0f, 0.0f, 4400.0f, 10.0f, 0.1f);
  brainText(gl, 30.0f, 230.0f, "Decision Node List:", 1.0f, 1.0f, 1.0f);
  brainText(gl, -2170.0f, 230.0f, "Decision Result:", 1.0f, 1.0f, 1.0f);
}

void HrdBrainView::drawDecisionRows(int count) {
  // A count of -1, left when no info node was found, also ends here with the warning.
  if (count <= 0 || !rows_) {
    MGlobal::displayWarning("Select agent for updating brain view.");
    return;
  }
  MGLFunctionTable& gl = *gl_;
  const std::vector<DecisionRow>& rows = *rows_;
  // One place per row in the same order, which is what lets places[i] go with rows[i].
  const std::vector<RowPlacement> places = layoutDecisionRows(rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    const DecisionRow& row = rows[i];
    const RowPlacement& at = places[i];
    const float left = at.left;
    brainText(gl, left + 30.0f, brainLineY(at.line), row.name, 0.2f, 0.22f, 0.25f);
    for (size_t j = 0; j < row.inputNames.size(); ++j) {
      const float y = brainLineY(inputLine(at, int(j)));
      brainText(gl, left + 30.0f, y, row.inputNames[j], 0.65f, 1.0f, 1.0f);
      brainText(gl, left + 1330.0f, y, text::floatToFixed(row.inputReadings[j], 2), 0.3f, 1.0f, 0.3f);
      drawValueBar(left + 1830.0f, y, row.inputValues[j]);
    }
    for (size_t k = 0; k < row.outputNames.size(); ++k) {
      const float y = brainLineY(outputLine(at, row, int(k)));
      brainText(gl, left + 30.0f, y, row.outputNames[k], 1.0f, 1.0f, 0.65f);
      brainText(gl, left + 1830.0f, y, text::floatToFixed(row.outputValues[k], 3), 1.0f, 1.0f, 0.65f);
    }
    gl.glColor3f(0.32f, 0.35f, 0.37f);
    // At z = -5 the panel lies beneath the text at 0. It is drawn after the text, so the depth
    // test is what keeps the text visible.
    brainBox(gl, at.panelCentreX, at.panelCentreY, -5.0f, at.panelWidth, at.panelHeight, 0.1f);
  }
}

void HrdBrainView::drawDecisionResults(int count) {
  if (count <= 0 || !results_) return;
  // Runs over the names held and not over count, because the node may announce more results than
  // its lists contain.
  for (size_t i = 0; i < results_->names.size(); ++i) {
    const float y = -150.0f * float(i);
    brainText(*gl_, -2200.0f, y, results_->names[i], 1.0f, 1.0f, 1.0f);
    brainText(*gl_, -440.0f, y, text::floatToFixed(results_->values[i], 3), 1.0f, 1.0f, 1.0f);
  }
}

void HrdBrainView::drawValueBar(float x, float y, float value) {
  MGLFunctionTable& gl = *gl_;
  const ValueBar bar = valueBar(value);
  gl.glPushMatrix();
  gl.glTranslatef(x - 30.0f, y, 0.0f);
  gl.glColor3f(1.0f, 1.0f, 1.0f);
  // Frame, background and fill are stacked at z = 0, 1 and 2 so that the depth test shows them in
  // that order. The frame is larger than the 400 x 80 field and leaves a white border.
  brainBox(gl, 200.0f, 50.0f, 0.0f, 420.0f, 105.0f, 0.1f);
  gl.glColor3f(0.4f, 0.4f, 0.4f);
  brainBox(gl, 200.0f, 50.0f, 1.0f, 400.0f, 80.0f, 0.1f);
  gl.glColor3f(bar.colour[0], bar.colour[1], bar.colour[2]);
  // Centring the box at its own half width makes it grow from the left edge: 0.5 gives a half
  // width of 100, so the fill covers 0 to 200 of 400. Zero draws no box.
  if (bar.halfWidth > 0.0f) brainBox(gl, bar.halfWidth, 50.0f, 2.0f, 2.0f * bar.halfWidth, 80.0f, 0.1f);
  gl.glPopMatrix();
}

void HrdBrainView::drawDynamicNotice() {
  gl_->glColor3f(1.0f, 1.0f, 0.2f);
  gl_->glPushMatrix();
  gl_->glTranslatef(30.0f, 230.0f, 0.0f);
  gl_->glScalef(2.0f, 2.0f, 1.0f);
  drawStrokeText("Dynamic Activated! No logic feedback.");
  gl_->glPopMatrix();
}

void HrdBrainView::freeBrainRows() {
  rows_.reset();
  results_.reset();
  lists_ = BrainTraceLists();
}

}  // namespace throng
