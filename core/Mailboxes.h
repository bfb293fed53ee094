#pragma once
/// The process-wide mailboxes through which senders hand their request records to the nodes they
/// pull (core/Messages.h), and the switches that outlive a pull. Every pull, handler and mailbox
/// access runs on the host's main thread, so these are plain variables without locks.
///
/// A mailbox holds the address of a record that belongs to the sender, usually on its stack. It is
/// meaningful only while the sender's MailboxScope lives; outside that it holds what it held
/// before the scope (null unless a send of the same kind is still running further up). Every
/// handler takes its record with get() and returns at once when that is null, so a pull that no
/// sender made (a script reading the attribute) never reaches a dead record.
///
/// Each mailbox is declared here together with the record it carries; the mailboxes whose
/// records hold plug-in types sit beside those records.

#include <cstdio>

class MDoubleArray;
class MFloatPointArray;
class MObjectArray;

namespace throng {

template <typename Record>
class MailboxScope;

/// One kind of request. Only a MailboxScope sets it.
template <typename Record>
class Mailbox {
 public:
  Mailbox() = default;
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  /// The record of the send under way; null when there is none.
  Record* get() const { return record_; }

 private:
  friend class MailboxScope<Record>;
  Record* record_ = nullptr;
};

/// Points a mailbox at the sender's record for as long as the scope lives, then puts back what
/// the mailbox held before. The record must outlive the scope.
template <typename Record>
class MailboxScope {
 public:
  MailboxScope(Mailbox<Record>& mailbox, Record* record) : mailbox_(mailbox), previous_(mailbox.record_) {
    mailbox_.record_ = record;
  }
  ~MailboxScope() { mailbox_.record_ = previous_; }
  MailboxScope(const MailboxScope&) = delete;
  MailboxScope& operator=(const MailboxScope&) = delete;

 private:
  Mailbox<Record>& mailbox_;
  Record* previous_;
};

// ---- Mailboxes whose records are host arrays ----

/// The sender's object array: the agent groups of the original agents for a `_FetchMsg` or
/// `_MatchMsg`, or an array that `_ChannelDataMsg` code 27 appends the agent's objects to.
extern Mailbox<MObjectArray> fetchedAgentNodes;
/// The sender's double array that the agents append to during `_FetchMsg`, `_MatchADMsg` and
/// `_ChannelDataMsg` pulls; the sender reads it after its pulls.
extern Mailbox<MDoubleArray> sharedDoubleArray;
/// The sender's double array that a rigid-body emitter fills on `_FetchDataMsg` and `_GetBombInfo`.
extern Mailbox<MDoubleArray> emitterDoubleArray;
/// The rigid-body file of a frame being written or read by the emitters (cache/AgentCacheFiles.h).
struct EmitterCacheStream {
  std::FILE* file = nullptr;
  unsigned char readMode = 0;    ///< 1 read, 0 write
  unsigned char readFailed = 0;  ///< set by an emitter whose record ran short or was damaged
};
/// The open rigid-body file of an "ocache" or `_ReadCacheMsg` pull.
extern Mailbox<EmitterCacheStream> emitterCacheStream;
/// The sender's float point array of a `_TrafficMsg`: socket, lane and position in element 0; the
/// crossroad answers with the lane point.
extern Mailbox<MFloatPointArray> trafficQuery;
/// The sender's float point array of a formation's `_FetchDataMsg`: the formation replaces its
/// content with the formation's target points (world space).
extern Mailbox<MFloatPointArray> formationPoints;

// ---- Switches that outlive a pull (they keep their values while the plug-in is loaded) ----

/// The slot of sharedDoubleArray that receives the current agent's record size during the cache
/// sizing pass; -1 when the pass starts.
extern int sharedDoubleIndex;
/// 1: the next rig match or `_FetchMsg` ends with the cloth tail, and an agent in dynamics is
/// fetched from its bones after taking the ragdoll's pose (agent/RigMatch.h); the answering agent
/// sets it back to 0.
extern unsigned char fetchModeFlag;
/// 1: cache and fetch records carry scale channels.
extern unsigned char cacheScaleFlag;
/// 1 while an agent answers a `_FetchMsg`.
extern unsigned char fetchActiveFlag;
/// 1: `_FetchMsg` appends no agent id and type, and the rig match answers 12 matrix values per
/// bone instead of joint values (agent/RigMatch.h).
extern unsigned char fetchNoHeaderFlag;
/// 1: `_MatchADMsg` only counts record sizes.
extern unsigned char cacheSizingFlag;
/// Set together by channel code 16: `_DriveOneMsg` matches no rig, and fetched joint rotations
/// come in each bone's rest rotate order.
extern unsigned char skipRigMatchFlag;
extern unsigned char fetchAltFormatFlag;
/// Scale switch of the single-agent cache being read.
extern unsigned char singleCacheScaleFlag;
/// Draw switches of every agent, in this order.
enum DrawSwitch { kDrawSoundRange = 0, kDrawVisionRange = 1, kDrawHitPoints = 2, kDrawActionName = 3 };
extern unsigned char drawSwitches[4];
/// 1 once a skeleton had a joint with compound bodies; it stays set.
extern unsigned char compoundBodySwitch;
/// 1 after a dynamics-on handler: the body builder makes every bone a body.
extern unsigned char fullRagdollFlag;
/// Written by the action step, read by the next one.
extern unsigned char actionContinueFlag;

/// Above 0 while a command moves the host's current time only to evaluate the scene (the action
/// bake): the plug-in's time-change and force-update callbacks then do not reach the frame
/// driver, so that the crowd is not stepped. Set it through a FrameDriverHold.
extern int frameDriverHolds;
/// Holds the frame driver for as long as it lives.
class FrameDriverHold {
 public:
  FrameDriverHold() { ++frameDriverHolds; }
  ~FrameDriverHold() { --frameDriverHolds; }
  FrameDriverHold(const FrameDriverHold&) = delete;
  FrameDriverHold& operator=(const FrameDriverHold&) = delete;
};

/// Above 0 while a command moves the host's current time only to sample the scene at another time
/// (the motion samples of the render exports). Unlike FrameDriverHold the frame driver still runs:
/// the brain (solver/BrainNode.h) then shows a crowd played from the agent cache at that time but
/// steps no live crowd and keeps its run's state, and the force update runs no post step. Set it
/// through a LiveStepHold.
extern int liveStepHolds;
/// Holds live stepping for as long as it lives.
class LiveStepHold {
 public:
  LiveStepHold() { ++liveStepHolds; }
  ~LiveStepHold() { --liveStepHolds; }
  LiveStepHold(const LiveStepHold&) = delete;
  LiveStepHold& operator=(const LiveStepHold&) = delete;
};

/// The settings node's ragdoll material as the last armed agent construction copied it, for the
/// ragdoll and body builders.
struct RagdollMaterial {
  unsigned char bkColSKind = 0;
  float inertiaF = 1.0f;
  float friction = 0.5f;
  float sfriction = 0.5f;
  float arestitution = 0.1f;
};
extern RagdollMaterial ragdollMaterial;

}  // namespace throng
