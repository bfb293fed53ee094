#include "motion/ActionNode.h"

#include "core/Messages.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>

#include <new>
#include <string>

namespace throng {

Mailbox<ActionClipData> actionFetchRequest;
Mailbox<ActionClipData> actionFetchResult;

namespace {

constexpr AttrType kBool = AttrType::Bool;
constexpr AttrType kShort = AttrType::Short;
constexpr AttrType kFloat = AttrType::Float;
constexpr AttrType kString = AttrType::String;
constexpr AttrType kEnum = AttrType::Enum;
constexpr AttrType kMatrix = AttrType::Matrix;
constexpr AttrType kCompound = AttrType::Compound;
constexpr unsigned kMessage = kHidden | kNotStored;
constexpr unsigned kHiddenArray = kHidden | kArray;
constexpr unsigned kRange = kMin | kMax;
constexpr const char* kRootSwitch = "block=0:speed=1";

// Long name, short name, type, default, settings, minimum, maximum: in creation order. A compound
// takes the rows just above it as its children.
const AttrRow kRows[] = {
    // Messages.
    {"EntryMsg", "emmg", kBool, 0, kMessage},
    {"_FetchMsg", "famg", kBool, 0, kMessage},
    {"_ClearActionMsg", "camg", kBool, 0, kMessage},
    // Switches.
    {"isCached", "isch", kBool, 0, kHidden | kNotStored},
    {"isScaleAnim", "issam", kBool, 0, kHidden},
    {"matchName", "mchna", kBool},
    {"pBlend", "pblnd", kBool},
    // Bone lists, bone 0 first.
    {"boneNameList", "bnlt", kString, 0, kArray},
    {"bypassList", "bpss", kBool, 0, kArray},
    {"blendList", "bldlst", kBool, 0, kArray},
    {"boneIdList", "bidl", kShort, 0, kArray},
    {"parentIdList", "pidl", kShort, 0, kArray},
    // The clip: root motion and per-frame bone channels, scales and custom values.
    {"agentData", "agt", kFloat, 0, kArray},
    {"rootOrgData", "root", kFloat, 0, kArray},
    {"actionData", "ad", kFloat, 0, kArray},
    {"actionDataArray", "ada", kCompound, 0, kArray, 0, 0, nullptr, 1},
    {"scaleData", "sd", kFloat, 1, kArray},
    {"scaleDataArray", "sda", kCompound, 0, kArray, 0, 0, nullptr, 1},
    {"customDataNums", "ctmdn", kShort, 0, kHiddenArray},
    {"customData", "ctmd", kFloat, 0, kHiddenArray | kAddedAlone},
    {"customDataArray", "ctmda", kCompound, 0, kHiddenArray, 0, 0, nullptr, 1},
    // Playback.
    {"rate", "rat", kFloat, 1, kRange, 0.01, 5},
    {"length", "len", kShort, 0, kMin, 1},
    {"isFinalAction", "isfa", kBool},
    {"isCycle", "iscyc", kBool, 1},
    {"cycleFilter", "cftr", kFloat, 0, kMin, 0},
    {"entryMin", "etrMi", kShort, 0, kMin, 0},
    {"entryMax", "etrMx", kShort, 0, kMin, 0},
    {"transIn", "tin", kFloat, 0.1, kRange, 0, 1},
    {"transOut", "tout", kFloat, 0.8, kRange, 0, 1},
    {"outBlock", "outb", kFloat, 0, kRange, 0, 10},
    // Exits.
    {"exitNum", "exitn", kShort, 2},
    {"exitChoices", "ec", kString, 0, kArray},
    {"exitStartFrame", "esf", kShort, 0, kArray | kMin, 0},
    {"exitEndFrame", "eef", kShort, 0, kArray | kMin, 0},
    // Per root channel: stays on the root bone (block) or becomes agent motion (speed).
    {"txState", "txs", kEnum, 1, kChannelBox, 0, 0, kRootSwitch},
    {"tyState", "tys", kEnum, 1, kChannelBox, 0, 0, kRootSwitch},
    {"tzState", "tzs", kEnum, 1, kChannelBox, 0, 0, kRootSwitch},
    {"rxState", "rxs", kEnum, 1, kChannelBox, 0, 0, kRootSwitch},
    {"ryState", "rys", kEnum, 1, kChannelBox, 0, 0, kRootSwitch},
    {"rzState", "rzs", kEnum, 1, kChannelBox, 0, 0, kRootSwitch},
    // Links.
    {"input", "in", kBool},
    {"output", "out", kBool},
    {"blendTo", "bto", kBool},
    {"blends", "bnd", kBool},
    {"syncTo", "syto", kBool},
    {"syncs", "sync", kBool, 0, kArray},
    // Inverse-kinematics chains.
    {"nbIK", "nik", kShort, 4},
    {"ikid", "iid", kShort, 0},
    {"ikName", "iknm", kString, 0, kArray},
    {"ikidl", "iidl", kShort, 0, kArray},
    {"ikLevel", "iklv", kShort, 2, kArray},
    {"ikAxis", "ikax", kShort, 0, kArray},
    {"ikActive", "ikat", kFloat, 1, kArray},
    {"ikData", "ikdt", kFloat, 0, kArray},
    {"ikDataRoot", "ikdtr", kCompound, 0, kArray, 0, 0, nullptr, 1},
    {"ikStartM", "iksm", kMatrix, 0, kArray},
    {"ikSMRoot", "iksmr", kCompound, 0, kArray, 0, 0, nullptr, 1},
    {"isIkMod", "iskm", kBool, 1},
    {"ikLock", "iklk", kFloat, 0, kArray},
    {"ikLockRoot", "ikkr", kCompound, 0, kArray, 0, 0, nullptr, 1},
    {"ikLZone", "iklz", kFloat, 0, kArray},
    {"ikLZoneRoot", "iklzr", kCompound, 0, kArray, 0, 0, nullptr, 1},
    {"IKLockIns1", "ihi1", kFloat, 0, kArray | kAddedAlone},
    {"IKLockIns1Root", "ihi1r", kCompound, 0, kArray, 0, 0, nullptr, 1},
    {"IKLockIns2", "ihi2", kFloat, 0, kArray | kAddedAlone},
    {"IKLockIns2Root", "ihi2r", kCompound, 0, kArray, 0, 0, nullptr, 1},
    {"IKLockOuts1", "iho1", kFloat, 0, kArray | kAddedAlone},
    {"IKLockOuts1Root", "iho1r", kCompound, 0, kArray, 0, 0, nullptr, 1},
    {"IKLockOuts2", "iho2", kFloat, 0, kArray | kAddedAlone},
    {"IKLockOuts2Root", "iho2r", kCompound, 0, kArray, 0, 0, nullptr, 1},
    {"linkAction", "lkact", kBool},
};
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];
enum Row { kEntryRow = 0, kFetchRow = 1, kClearRow = 2 };

MObject gAttributes[kRowCount];

}  // namespace

const MTypeId HrdAction::id(1140873);
const char* const HrdAction::typeName = "HrdAction";

HrdAction::~HrdAction() = default;

void* HrdAction::creator() {
  return new (std::nothrow) HrdAction;
}

AttrTable HrdAction::attributeTable() {
  return AttrTable(kRows);
}

MStatus HrdAction::initialize() {
  MStatus status = createAttributes(attributeTable(), gAttributes);
  if (!status) return status;
  return declareAffects(gAttributes[kEntryRow], gAttributes + kFetchRow, 2);
}

MStatus HrdAction::compute(const MPlug& plug, MDataBlock&) {
  if (plug == gAttributes[kFetchRow]) {
    fetch();
  } else if (plug == gAttributes[kClearRow]) {
    clip_.clear();
  }
  return MS::kSuccess;
}

void HrdAction::fetch() {
  if (!clip_.cached) {
    // Without a request of this pull there is nothing to build from: answer nothing, so that the
    // requester sends one.
    const ActionClipData* request = actionFetchRequest.get();
    if (!request) return;
    buildActionClip(*request, &clip_);
  }
  if (ActionClipData* answer = actionFetchResult.get()) answerWithClip(clip_, answer);
}

ActionPlaybackSettings readActionPlaybackSettings(const MObject& action) {
  ActionPlaybackSettings settings;
  MStatus status;
  MFnDependencyNode fn(action, &status);
  if (!status || !fn.hasAttribute("length")) return settings;
  auto number = [&fn](const char* name, double fallback) {
    const MPlug plug = fn.findPlug(name, false);
    return plug.isNull() ? fallback : plug.asDouble();
  };
  ActionTiming& timing = settings.timing;
  timing.rate = static_cast<float>(number("rate", 1.0));
  timing.length = static_cast<float>(static_cast<short>(number("length", 0.0)));
  timing.cycleFilter = static_cast<float>(number("cycleFilter", 0.0));
  timing.entryMin = static_cast<float>(static_cast<short>(number("entryMin", 0.0)));
  timing.entryMax = static_cast<float>(static_cast<short>(number("entryMax", 0.0)));
  timing.transIn = static_cast<float>(number("transIn", 0.1));
  settings.transOut = static_cast<float>(number("transOut", 0.8));
  settings.outBlock = static_cast<float>(number("outBlock", 0.0));
  settings.isFinalAction = number("isFinalAction", 0.0) != 0.0;
  settings.partialBlend = number("pBlend", 0.0) != 0.0;
  const MPlug ikNames = fn.findPlug("ikName", false);
  settings.hasIkChains = !ikNames.isNull() && ikNames.elementByLogicalIndex(0).asString().length() > 0;
  return settings;
}

MString actionBaseName(const MObject& node) {
  if (node.isNull()) return MString();
  const std::string name = MFnDependencyNode(node).name().asChar();
  const size_t cut = name.find("_action_");
  if (cut == std::string::npos || cut < 2) return MString(name.c_str());
  return MString(name.substr(0, cut).c_str());
}

}  // namespace throng
