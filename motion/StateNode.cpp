#include "motion/StateNode.h"

#include <new>

namespace throng {
namespace {

// Long name, short name, type, default, settings, minimum, maximum: in creation order.
const AttrRow kRows[] = {
    {"colorId", "cid", AttrType::Short, 0, kChannelBox | kMin | kMax, 0, HrdState::kMaxColorId},
    {"entryAction", "entry", AttrType::Bool, 0, kArray},   // from action shells' output
    {"exitAction", "exit", AttrType::Bool},                // into an action shell's input
    {"exitChoice", "choice", AttrType::Float, 0, kArray},  // saved with the state; nothing reads it
    // Pending marks of the state move tool.
    {"ready", "rdy", AttrType::Bool, 0, kNotStored},
    {"break", "brk", AttrType::Bool, 0, kNotStored},
};

MObject gAttributes[sizeof kRows / sizeof kRows[0]];

}  // namespace

const MTypeId HrdState::kTypeId(HrdState::kTypeIdValue);
const char* const HrdState::kTypeName = "HrdState";

HrdState::~HrdState() = default;

void* HrdState::creator() {
  return new (std::nothrow) HrdState;
}

MStatus HrdState::initialize() {
  return createAttributes(kRows, gAttributes);
}

AttrTable HrdState::attributeTable() {
  return AttrTable(kRows);
}

}  // namespace throng
