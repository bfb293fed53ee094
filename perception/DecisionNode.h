#pragma once
// HrdDecision: one fuzzy decision rule of an agent type, placed in the DAG under the type's
// group; a decision child of a decision is a sub-decision. The inputs (sensor keywords with the
// ranges that satisfy them) and the outputs (words with values) are array attributes indexed by
// input and output number; each list ends at its first inactive element. The node computes
// nothing: the solver compiles it into a CompiledDecision record once per step (DecisionScene.h).

#include "core/AttributeTable.h"

#include <maya/MPxTransform.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdDecision : public MPxTransform {
 public:
  ~HrdDecision() override;

  static constexpr unsigned int kTypeIdValue = 1140890;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdDecision"

  /// A new node object, owned by the host from then on; null when there is no memory.
  static void* creator();
  /// Creates and adds every attribute of attributeTable() in table order; answers the first
  /// failing status.
  static MStatus initialize();
  /// One row per attribute, in creation order.
  static AttrTable attributeTable();
};

}  // namespace throng
