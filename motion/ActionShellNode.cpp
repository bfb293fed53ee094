#include "motion/ActionShellNode.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <new>

namespace throng {
namespace {

// Long name, short name, type, default, settings, minimum: in creation order.
const AttrRow kRows[] = {
    {"input", "in", AttrType::Bool},               // from a state's exitAction
    {"output", "out", AttrType::Bool},             // into a state's entryAction element or a shell's blends
    {"blends", "bnd", AttrType::Bool, 0, kArray},  // blend links from other shells' output
    // Pending marks of the state move tool.
    {"ready", "rdy", AttrType::Bool, 0, kNotStored},
    {"break", "brk", AttrType::Bool, 0, kNotStored},
    {"group", "grp", AttrType::String},    // action group; empty: none
    {"bgroup", "bgrp", AttrType::String},  // blend group; empty: none
    {"weight", "wigt", AttrType::Short, 1, kMin | kChannelBox, 0},
};

MObject gAttributes[sizeof kRows / sizeof kRows[0]];

}  // namespace

const MTypeId HrdActionShell::kTypeId(HrdActionShell::kTypeIdValue);
const char* const HrdActionShell::kTypeName = "HrdActionShell";

HrdActionShell::~HrdActionShell() = default;

MStatus HrdActionShell::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}

void* HrdActionShell::creator() {
  return new (std::nothrow) HrdActionShell;
}

MStatus HrdActionShell::initialize() {
  return createAttributes(kRows, gAttributes);
}

AttrTable HrdActionShell::attributeTable() {
  return AttrTable(kRows);
}

ActionShellSettings readActionShell(const MObject& shell) {
  MFnDependencyNode fn(shell);
  ActionShellSettings settings;
  settings.group = fn.findPlug("group", false).asString().asChar();
  settings.blendGroup = fn.findPlug("bgroup", false).asString().asChar();
  settings.weight = fn.findPlug("weight", false).asShort();
  return settings;
}

}  // namespace throng
