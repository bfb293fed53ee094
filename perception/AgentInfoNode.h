#pragma once
// HrdAgentInfo: the blackboard between the brain trace of the marked agent and the editor views.
// A plain dependency node with no inputs and no compute; its attributes hold the latest trace
// (BrainTrace.h) and none is written with the scene. One node serves the whole scene: the first
// one in scene order, made by the trace when there is none.

#include "core/AttributeTable.h"

#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdAgentInfo : public MPxNode {
 public:
  ~HrdAgentInfo() override;

  static constexpr unsigned int kTypeIdValue = 1140866;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdAgentInfo"

  static void* creator();
  /// Creates and adds every attribute of attributeTable() in table order; answers the first
  /// failing status.
  static MStatus initialize();
  /// One row per attribute, in creation order.
  static AttrTable attributeTable();
};

}  // namespace throng
