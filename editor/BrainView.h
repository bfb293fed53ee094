#pragma once
/// HrdBrainView: the viewport renderer that draws, in place of the scene, the brain trace of the
/// marked agent as the agent info node holds it: the decisions of its last brain pass as an
/// indented tree in columns, each with its inputs (name, reading, value bar) and outputs, and the
/// decision results beside them; a notice alone while the agent is under dynamics. The diagram
/// lies in the world XZ plane, seen from above through "Cam_Brain_ViewShape" (made when
/// missing). It reads the info node only. Main thread only, inside the host's refresh of a view.

#include "editor/BrainLayout.h"
#include "editor/EditorView.h"

#include <memory>

namespace throng {

constexpr const char* kBrainViewCameraName = "Cam_Brain_ViewShape";

/// The viewer's camera: the last "Cam_Brain_ViewShape"; made (hidden, 10 above the origin,
/// looking down, orthographic, not renderable) and its transform's name printed when there is none.
void ensureBrainViewCamera();

/// The trace lists of the scene's agent info node (empty lists without one).
BrainTraceLists readBrainTraceLists(const MObject& info);

class HrdBrainView : public EditorViewRenderer {
 public:
  HrdBrainView();
  ~HrdBrainView() override;

  static MViewportRenderer* make();

  /// One frame of the viewer; true.
  bool drawBrainView();

  /// `dynAct` as last read: it stays while no agent info node exists.
  bool dynamicsActive() const { return dynamicsActive_; }

  // The steps of a frame.
  void readBrainCounts(MObject* info, int* decisions, int* results);
  void readDecisionRows(const MObject& info, int count);
  void readDecisionResults(const MObject& info, int count);
  void drawDecisionHeaders();
  void drawDecisionRows(int count);
  void drawDecisionResults(int count);
  void drawValueBar(float x, float y, float value);
  void drawDynamicNotice();
  void freeBrainRows();

 protected:
  MGLFunctionTable*& glTable() const override;
  void drawFrame(MGLFunctionTable& gl) override;

 private:
  bool dynamicsActive_ = false;
  std::unique_ptr<std::vector<DecisionRow>> rows_;  ///< null between frames
  std::unique_ptr<DecisionResults> results_;        ///< null between frames
  BrainTraceLists lists_;                           ///< the frame's trace, read once
  MGLFunctionTable* gl_ = nullptr;
};

}  // namespace throng
