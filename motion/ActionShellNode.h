#pragma once
/// HrdActionShell: one action of an agent type in the type's transition graph. A state's
/// `exitAction` feeds the shell's `input` and the shell's `output` feeds an element of a state's
/// `entryAction`, so a shell is the transition from one state into the next; its `output` may also
/// feed another shell's `blends` (a blend link). The shell names its action by its own name
/// (kActionShellNameMarker). It computes nothing, and no attribute affects another, so a walk of
/// the graph from a state meets only the shells next to it.

#include "core/AttributeTable.h"
#include "motion/ActionGraphSettings.h"

#include <maya/MPxTransform.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdActionShell : public MPxTransform {
 public:
  ~HrdActionShell() override;
  /// Nothing to compute: every plug answers success.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;

  static constexpr unsigned int kTypeIdValue = 1140880;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdActionShell"

  /// A new node (the host owns it); null when there is no memory.
  static void* creator();
  /// Creates and adds every attribute of attributeTable() in table order; answers the first
  /// failing status.
  static MStatus initialize();
  /// One row per attribute, in creation order.
  static AttrTable attributeTable();
};

/// The `group`, `bgroup` and `weight` of a shell node.
ActionShellSettings readActionShell(const MObject& shell);

}  // namespace throng
