#pragma once
/// HrdState: a state of an agent type's transition graph. Action shells lead into it through the
/// elements of `entryAction`, and it leads out to an action shell through `exitAction`; the
/// transition tables are built from walks over these connections, which reach only the shells
/// next to a state because no attribute affects another. The transition map draws it in the
/// colour `colorId`; the state move tool marks pending nodes with `ready` and `break`, which are
/// not saved. It keeps the transform's own compute.

#include "core/AttributeTable.h"

#include <maya/MPxTransform.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdState : public MPxTransform {
 public:
  ~HrdState() override;

  static constexpr unsigned int kTypeIdValue = 1140876;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdState"
  /// Colours of the transition map run from 0 to this.
  static constexpr short kMaxColorId = 15;

  /// A new node (the host owns it); null when there is no memory.
  static void* creator();
  /// Creates and adds every attribute of attributeTable() in table order; answers the first
  /// failing status.
  static MStatus initialize();
  /// One row per attribute, in creation order.
  static AttrTable attributeTable();
};

}  // namespace throng
