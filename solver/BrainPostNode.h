#pragma once
// HrdBrainPost: runs the follow-up work of a frame (solver/PostStep.h) after the brain stepped the
// crowd. The frame driver sets `input` to the frame's time after the brain's step, and the
// force-update handler pulls `output`: each pull runs one post step on the main thread. The
// brain switches the node between three states through its message attributes:
//   break (at creation, and after "_BreakMsg", which prints "simulation break"): a pull only
//     copies `input` to `output`;
//   start pending ("_ResetMsg"): the next pull runs the start-frame reset and leaves `output` as
//     it was;
//   running ("_UnBreakMsg" ends a break and leaves a pending reset pending): a pull runs the frame
//     step and copies `input` to `output`.
// The node stores no scene data, and its compute never marks a plug clean, so every pull of
// `output` or of a message runs it again.

#include "core/AttributeTable.h"

#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdBrainPost : public MPxNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140892;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdBrainPost"

  ~HrdBrainPost() override;
  static void* creator();
  /// Creates the attributes of attributeTable(); `input` affects `output`, `_EntryMsg` the three
  /// messages. Answers the first failure.
  static MStatus initialize();
  /// `input`, `output`, `_EntryMsg`, `_BreakMsg`, `_UnBreakMsg`, `_ResetMsg`.
  static AttrTable attributeTable();

  /// `output`: the post step of the node's state; the three messages switch the state; any other
  /// plug does nothing. Success in every case.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;

  /// While set, a pull of `output` does no work.
  bool breakFlag = true;
  /// While set, the next pull of `output` runs the start-frame reset instead of a frame.
  bool startPending = false;
};

}  // namespace throng
