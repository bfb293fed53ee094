#pragma once
/// HrdStoryList: a story, an ordered list of actions with weighted alternatives at branch steps,
/// that an agent can be told to play. Decision outputs name a story by its base name
/// (kStoryNameMarker). The solver reads it every solved frame (readStoryList, then planStory against the
/// type's actions). It computes nothing.

#include "core/AttributeTable.h"
#include "motion/ActionGraphSettings.h"

#include <maya/MPxTransform.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdStoryList : public MPxTransform {
 public:
  ~HrdStoryList() override;
  /// Nothing to compute: every plug answers success.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;

  static constexpr unsigned int kTypeIdValue = 1140893;
  static const MTypeId kTypeId;
  static const char* const kTypeName;  ///< "HrdStoryList"

  /// A new node (the host owns it); null when there is no memory.
  static void* creator();
  /// Creates and adds every attribute of attributeTable() in table order; answers the first
  /// failing status.
  static MStatus initialize();
  /// One row per attribute, in creation order.
  static AttrTable attributeTable();
};

/// A story node's settings and steps: `playList` element j for j = 0, 1, ... while `active`
/// element j is on, each with the `branchList` names of `branchListArray` element j up to the
/// first empty one and the `weightList` weights of `weightListArray` element j by the same index.
StoryListSettings readStoryList(const MObject& story);

}  // namespace throng
