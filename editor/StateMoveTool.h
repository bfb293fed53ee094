#pragma once
/// The state move tool ("HrdStateContextTool"): in the transition map's view, a press picks the
/// state or action shell of the active agent type under the mouse and a drag moves it, the nodes
/// linked to it following by fixed weights; with Ctrl two clicks connect the first node to the
/// second, with Shift they break the link between them, and a plain click selects the node. The
/// tool changes the scene only through the nodes' map positions (transform shear), their `ready`
/// and `break` marks, connections and the selection. Main thread only, from the host's events.

#include <maya/M3dView.h>
#include <maya/MFloatArray.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>

namespace throng {

class HrdStateContext : public MPxContext {
 public:
  HrdStateContext();
  ~HrdStateContext() override;

  void toolOnSetup(MEvent& event) override;
  MStatus doPress(MEvent& event) override;
  MStatus doRelease(MEvent& event) override;
  MStatus doDrag(MEvent& event) override;
  MStatus doEnterRegion(MEvent& event) override;

  /// The press's core: picks the node under the press point, and marks, connects, breaks or
  /// selects by the modifier keys; warns when the view is not the transition map's.
  void pickStateNode(MEvent& event);

  const MObject& pickedNode() const { return picked_; }
  const MObjectArray& linkedNodes() const { return linked_; }
  const MFloatArray& linkedWeights() const { return weights_; }

 private:
  void collectLinkedNodes();

  short pressX_ = 0, pressY_ = 0;
  short dragX_ = 0, dragY_ = 0;
  double pressPointX_ = 0.0, pressPointY_ = 0.0;
  double dragPointX_ = 0.0, dragPointY_ = 0.0;
  double startX_ = 0.0, startY_ = 0.0;
  M3dView view_;
  MObject picked_;
  bool picking_ = false;  ///< a node was picked at the last press (it may be gone since)
  MObjectArray linked_;
  MFloatArray weights_;
  MFloatArray starts_;  ///< x and y per linked node
};

/// Connects two nodes of the map: a state to a shell (`exitAction` to `input`, replacing the
/// shell's incoming state), a shell to a state (`output` to the first free element of
/// `entryAction`, the shell's other states let go) or a shell to another shell (`output` to the
/// first free element of `blends`, the shell's states let go). Other pairs change nothing.
void connectStateNodes(const MObject& first, const MObject& second);
/// Disconnects every connection from `first` into the node named as `second`.
void breakStateLink(const MObject& first, const MObject& second);

class HrdStateContextCmd : public MPxContextCommand {
 public:
  MPxContext* makeObj() override;
  static void* creator();
};

}  // namespace throng
