#pragma once
/// HrdActionProxy: an explicit play list of an agent type's actions, which agents of the type
/// play one after another. The solver uses the last enabled proxy below the type's group
/// (chooseActionProxy) and turns its play list into the type's action sequence (proxySequence).
/// It computes nothing.

#include "core/AttributeTable.h"
#include "motion/ActionGraphSettings.h"

#include <maya/MPxTransform.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdActionProxy : public MPxTransform {
 public:
  ~HrdActionProxy() override;
  /// Nothing to compute: every plug answers success.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;

  static constexpr unsigned int kTypeIdValue = 1140875;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdActionProxy"

  /// A new node (the host owns it); null when there is no memory.
  static void* creator();
  /// Creates and adds every attribute of attributeTable() in table order; answers the first
  /// failing status.
  static MStatus initialize();
  /// One row per attribute, in creation order.
  static AttrTable attributeTable();
};

/// A proxy node's `enable` and its play list: `playList` element j for j = 0, 1, ... while
/// `active` element j is on, at most kMaxProxyEntries entries.
ActionProxySettings readActionProxy(const MObject& proxy);

}  // namespace throng
