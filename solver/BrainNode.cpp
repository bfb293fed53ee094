#include "solver/BrainNode.h"

#include "agent/AgentServices.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/SceneGraph.h"
#include "solver/BrainFeedback.h"
#include "solver/CachePlayback.h"
#include "solver/SolverStep.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFn.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MThreadPool.h>

#include <cmath>
#include <new>

namespace throng {
namespace {

using T = AttrType;
constexpr unsigned kTransient = kNotStored;

enum Row {
  kInTime,
  kStartTime,
  kStartCTime,
  kLastTime,
  kOutTime,
  kPause,
  kDifferCTime,
  kTbbEnable,
  kSingleCacheId,
  kCharId,
  kEnableChar,
  kDriveMidRig,
  kAgentTypeFeedback,
  kRecordClean,
  kRowCount
};

const AttrRow kRows[] = {
    {"inTime", "it", T::Time, 0},
    {"startTime", "stt", T::Time, 1, kKeyable},
    {"startCTime", "stct", T::Short, 1},
    {"lastTime", "lt", T::Time, 0},
    {"outTime", "ot", T::Time, 0},
    {"pause", "p", T::Bool, 0, kTransient | kKeyable},
    {"differCTime", "dfct", T::Bool, 0},
    {"tbbEnable", "tbben", T::Bool, 1},
    {"singleCacheId", "scid", T::Short, -1, kTransient},
    {"charId", "chrid", T::Short, -1, kTransient},
    {"enableChar", "enChr", T::Bool, 0, kTransient},
    {"driveMidRig", "drMRig", T::Bool, 0, kTransient},
    {"agentTypeFeedback", "attpfb", T::Short, 0, kTransient},
    {"recordClean", "recCln", T::Bool, 0, kTransient},
};
static_assert(sizeof kRows / sizeof kRows[0] == kRowCount, "one row per attribute");
static_assert(HrdBrain::kTypeIdValue == kHrdBrainTypeId, "the scene look-ups' id");

MObject gAttributes[kRowCount];

AgentCachePlayer gCachePlayer = nullptr;

// Times are compared in frames of the host's current unit.
double framesOf(const MTime& time) {
  return time.as(MTime::uiUnit());
}

// The frame from the agent cache: a file that cannot be opened breaks the run.
bool playFromCache(HrdBrain& brain) {
  if (gCachePlayer != nullptr) return gCachePlayer(brain);
  const CachePlayback playback = playAgentCache();
  if (playback.enterBreak) brain.breakFlag = true;
  return playback.played;
}

// A time that a command set only to sample the scene: the cache frame of that time is shown
// (a file that cannot be read breaks no run), nothing else changes.
void playHeldCacheFrame(HrdBrain& brain) {
  if (gCachePlayer != nullptr) {
    gCachePlayer(brain);
    return;
  }
  playAgentCache();
}

}  // namespace

const MTypeId HrdBrain::kTypeId(HrdBrain::kTypeIdValue);
const char* const HrdBrain::kTypeName = "HrdBrain";

HrdBrain::HrdBrain() = default;

HrdBrain::~HrdBrain() {
  releaseSolverArrays(this);
  freeCompiledDecisions(&compiledDecisions);
  if (holdsThreadPool) MThreadPool::release();
}

void* HrdBrain::creator() {
  return new (std::nothrow) HrdBrain;
}

MStatus HrdBrain::initialize() {
  // The brain layer serves the agents' brain feedback from the moment its node type exists.
  agentBrainServices().evaluateFeedbackBrain = evaluateFeedbackBrain;
  const MStatus status = createAttributes(kRows, gAttributes);
  if (!status) return status;
  return declareAffects(gAttributes[kInTime], &gAttributes[kOutTime], 1);
}

AttrTable HrdBrain::attributeTable() {
  return AttrTable(kRows);
}

MStatus HrdBrain::compute(const MPlug& plug, MDataBlock& block) {
  if (plug != gAttributes[kOutTime]) return MS::kUnknownParameter;
  const MTime inTime = block.inputValue(gAttributes[kInTime]).asTime();
  const MTime startTime = block.inputValue(gAttributes[kStartTime]).asTime();
  const MTime lastTime = block.inputValue(gAttributes[kLastTime]).asTime();
  const bool pause = block.inputValue(gAttributes[kPause]).asBool();
  const short singleCacheId = block.inputValue(gAttributes[kSingleCacheId]).asShort();
  const double now = framesOf(inTime);
  const double last = framesOf(lastTime);
  const double start = framesOf(startTime);

  if (liveStepHolds > 0) {
    // The time is only sampled (core/Mailboxes.h): no live step, and the run's times, break and
    // start state stay as they are for the time that comes back.
    if (startPending && singleCacheId < 0) playHeldCacheFrame(*this);
    block.outputValue(gAttributes[kOutTime]).set(outTimeValue);
    block.setClean(plug);
    return MS::kSuccess;
  }
  if (!breakFlag) {
    // An agent driven alone from its cache suspends the brain: not even the time is recorded.
    if (singleCacheId >= 0) return MS::kSuccess;
    if (startPending && playFromCache(*this)) return MS::kSuccess;
    if (now < last || now < start || std::fabs(last + 1.0 - now) > 0.01) {
      block.outputValue(gAttributes[kLastTime]).set(inTime);
      breakFlag = true;
      broadcastBreakState("_BreakMsg");
    } else {
      outTimeValue = inTime;
      block.outputValue(gAttributes[kOutTime]).set(inTime);
      block.setClean(plug);
      block.outputValue(gAttributes[kLastTime]).set(inTime);
      if (!pause) {
        // The step runs the scene's scripts, which may delete this node (or open another scene):
        // then nothing of it is touched again.
        const MObject self = thisMObject();
        stepCrowdSolver(this, inTime);
        if (self.isNull()) return MS::kSuccess;
        startPending = false;
      }
    }
  }
  if (now <= start && !startPending) {
    resetBrain(this);
    startPending = true;
  }
  if (now <= start) {
    breakFlag = false;
    broadcastBreakState("_UnBreakMsg");
  }
  block.outputValue(gAttributes[kLastTime]).set(inTime);
  block.outputValue(gAttributes[kOutTime]).set(outTimeValue);
  block.setClean(plug);
  // Only the frame's display from the cache matters here, also in break state.
  if (startPending) playFromCache(*this);
  return MS::kSuccess;
}

void resetBrain(HrdBrain* brain) {
  std::vector<std::vector<float>>().swap(brain->outputFilterMemory);
  broadcastBreakState("_ResetMsg");
}

void broadcastBreakState(const MString& message) {
  // Collected first: a post node's answer may change the scene while the messages go out.
  MObjectArray posts;
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    const MObject node = it.item();
    if (hasTypeId(node, kHrdBrainPostTypeId)) posts.append(node);
  }
  for (unsigned int i = 0; i < posts.length(); ++i) pullPlug(posts[i], message);
}

void releaseSolverArrays(HrdBrain* brain) {
  brain->recordedActionTables = RecordedActionTables();
}

void setAgentCachePlayer(AgentCachePlayer player) {
  gCachePlayer = player;
}

}  // namespace throng
