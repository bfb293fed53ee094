#include "solver/BrainPostNode.h"

#include "core/ScriptPrint.h"
#include "solver/PostStep.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

#include <new>

namespace throng {
namespace {

using T = AttrType;
constexpr unsigned kMessage = kNotStored | kHidden;

enum Row { kInput, kOutput, kEntry, kBreak, kUnBreak, kReset, kRowCount };

const AttrRow kRows[] = {
    {"input", "in", T::Time},
    {"output", "out", T::Float},
    {"_EntryMsg", "em", T::Bool, 0, kMessage},
    {"_BreakMsg", "bkm", T::Bool, 0, kMessage},
    {"_UnBreakMsg", "ubkm", T::Bool, 0, kMessage},
    {"_ResetMsg", "rm", T::Bool, 0, kMessage},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == kRowCount, "one row per attribute");

MObject gAttributes[kRowCount];

}  // namespace

const MTypeId HrdBrainPost::kTypeId(HrdBrainPost::kTypeIdValue);
const char* const HrdBrainPost::kTypeName = "HrdBrainPost";

HrdBrainPost::~HrdBrainPost() = default;

void* HrdBrainPost::creator() {
  return new (std::nothrow) HrdBrainPost;
}

MStatus HrdBrainPost::initialize() {
  MStatus status = createAttributes(kRows, gAttributes);
  if (!status) return status;
  status = declareAffects(gAttributes[kInput], &gAttributes[kOutput], 1);
  if (!status) return status;
  return declareAffects(gAttributes[kEntry], &gAttributes[kBreak], 3);
}

AttrTable HrdBrainPost::attributeTable() {
  return AttrTable(kRows);
}

MStatus HrdBrainPost::compute(const MPlug& plug, MDataBlock& block) {
  if (plug == gAttributes[kOutput]) {
    const float time = static_cast<float>(block.inputValue(gAttributes[kInput]).asTime().as(MTime::uiUnit()));
    if (breakFlag) {
      block.outputValue(gAttributes[kOutput]).set(time);
    } else if (startPending) {
      runStartFrameReset();
      startPending = false;
    } else {
      runPostFrameStep();
      block.outputValue(gAttributes[kOutput]).set(time);
    }
  } else if (plug == gAttributes[kBreak]) {
    breakFlag = true;
    melPrint("simulation break", true);
  } else if (plug == gAttributes[kUnBreak]) {
    breakFlag = false;
  } else if (plug == gAttributes[kReset]) {
    startPending = true;
    breakFlag = false;
  }
  return MS::kSuccess;
}

}  // namespace throng
