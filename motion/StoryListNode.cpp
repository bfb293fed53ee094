#include "motion/StoryListNode.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <new>
#include <string>
#include <utility>

namespace throng {
namespace {

// Long name, short name, type, default, settings, ..., children: in creation order. A compound
// takes the row above it as its child.
const AttrRow kRows[] = {
    {"interruptible", "itrp", AttrType::Bool},
    {"playMode", "plm", AttrType::Short},                   // not 0: every step is a branch step
    {"active", "act", AttrType::Bool, 0, kArray},           // one element per step
    {"playList", "play", AttrType::String, 0, kArray},      // one element per step
    {"branchList", "branch", AttrType::String, 0, kArray},  // candidate action names of a step
    {"branchListArray", "branchar", AttrType::Compound, 0, kArray, 0, 0, nullptr, 1},
    {"weightList", "weight", AttrType::Short, 0, kArray},  // the candidates' weights, same index
    {"weightListArray", "weightar", AttrType::Compound, 0, kArray, 0, 0, nullptr, 1},
};

MObject gAttributes[sizeof kRows / sizeof kRows[0]];

}  // namespace

const MTypeId HrdStoryList::kTypeId(HrdStoryList::kTypeIdValue);
const char* const HrdStoryList::kTypeName = "HrdStoryList";

HrdStoryList::~HrdStoryList() = default;

MStatus HrdStoryList::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}

void* HrdStoryList::creator() {
  return new (std::nothrow) HrdStoryList;
}

MStatus HrdStoryList::initialize() {
  return createAttributes(kRows, gAttributes);
}

AttrTable HrdStoryList::attributeTable() {
  return AttrTable(kRows);
}

StoryListSettings readStoryList(const MObject& story) {
  MFnDependencyNode fn(story);
  StoryListSettings settings;
  settings.interruptible = fn.findPlug("interruptible", false).asBool();
  settings.playMode = fn.findPlug("playMode", false).asShort() != 0;
  const MPlug active = fn.findPlug("active", false);
  const MPlug playList = fn.findPlug("playList", false);
  const MPlug branches = fn.findPlug("branchListArray", false);
  const MPlug weights = fn.findPlug("weightListArray", false);
  for (unsigned j = 0; active.elementByLogicalIndex(j).asBool(); ++j) {
    StoryStepSettings step;
    step.text = playList.elementByLogicalIndex(j).asString().asChar();
    const MPlug names = branches.elementByLogicalIndex(j).child(0);
    const MPlug stepWeights = weights.elementByLogicalIndex(j).child(0);
    for (unsigned k = 0;; ++k) {
      std::string name = names.elementByLogicalIndex(k).asString().asChar();
      if (name.empty()) break;
      step.candidates.push_back({name, stepWeights.elementByLogicalIndex(k).asShort()});
    }
    settings.steps.push_back(std::move(step));
  }
  return settings;
}

}  // namespace throng
