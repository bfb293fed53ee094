#pragma once
/// HrdAction: one animation clip of an agent type's skeleton and everything that governs how it
/// is played (rate, length, cycling, entry and exit windows, exit choices, root-motion switches,
/// blend and sync links, inverse-kinematics chains, partial-blend bone lists). The authoring
/// commands write the clip into its array attributes; agents never read those frame by frame but
/// fetch the clip once (fetchActionClip) into the node's in-memory ActionClipCache, which every
/// agent playing the action then shares until `_ClearActionMsg`.

#include "core/AttributeTable.h"
#include "core/Mailboxes.h"
#include "motion/ActionClip.h"
#include "motion/PlaybackStep.h"

#include <maya/MObject.h>
#include <maya/MPxTransform.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdAction : public MPxTransform {
 public:
  ~HrdAction() override;
  /// `_FetchMsg`: builds the clip from the request in actionFetchRequest when none is held (and
  /// only when there is a request), then answers into actionFetchResult (when set) with the held
  /// clip. `_ClearActionMsg`: frees the clip. Every plug answers success; none is marked clean.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;

  /// The clip held in memory (empty before the first fetch and after a clear).
  const ActionClipCache& clip() const { return clip_; }

  /// A new node with no clip; the host owns it.
  static void* creator();
  /// Creates and adds the attributes of attributeTable() in order; `EntryMsg` affects the two
  /// other messages.
  static MStatus initialize();
  /// One row per attribute, in creation order.
  static AttrTable attributeTable();

  static const MTypeId id;            ///< 1140873
  static const char* const typeName;  ///< "HrdAction"

 private:
  void fetch();
  ActionClipCache clip_;
};

/// The clip request of the fetch under way (the requester's record); read only while the node
/// builds its clip.
extern Mailbox<ActionClipData> actionFetchRequest;
/// The record that receives the answer of the fetch under way.
extern Mailbox<ActionClipData> actionFetchResult;

/// Makes `action` hand over its clip for an agent with `agentBones` bones below its root, into
/// `result` (its lastBoneIndex is set to `agentBones`; its `clip` stays null when `action` is no
/// action node). When the node's `isCached` is on it only pulls `_FetchMsg`; otherwise, or when
/// that pull found no clip (a duplicated node, `isCached` set by a script), it sets `isCached`,
/// reads a request from the node's clip attributes (each element once, elements that are missing
/// as their defaults) and pulls `_FetchMsg` with it. Main thread only.
void fetchActionClip(const MObject& action, short agentBones, ActionClipData* result);

/// The attributes that playback reads of an action node.
struct ActionPlaybackSettings {
  ActionTiming timing;  ///< `rate`, `length`, `cycleFilter`, `entryMin`, `entryMax`, `transIn`
  float transOut = 0.8f;
  float outBlock = 0.0f;
  bool isFinalAction = false;
  bool partialBlend = false;  ///< `pBlend`
  bool hasIkChains = false;   ///< the first `ikName` is set
};

/// The playback attributes of `action` (an action node's defaults when it has none of them).
ActionPlaybackSettings readActionPlaybackSettings(const MObject& action);

/// The node's name cut before "_action_": the whole name when the marker is missing or stands at
/// position 0 or 1; the empty text for a null node.
MString actionBaseName(const MObject& node);

}  // namespace throng
