#include "cache/CharCacheCmd.h"

#include "cache/CharacterCache.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "core/TextHelpers.h"

#include <win32crt/CrtConvert.h>

#include <maya/MArgDatabase.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MStringArray.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace throng {

const char* const kCharCacheHelpLines[13] = {
    "",
    "*****************************************",
    "Options Table:",
    "-opt 0: Get frame range; (result: array of 2 int elements)",
    "-opt 1: Get agent type id; (result: int",
    "-opt 2: Get bone names; (result: array of string",
    "-opt 3: Get bone data; (result: array of float number)",
    "-opt 4: Get custom data; (result: array of float number)",
    "-opt 5: Get both bone and custom data; (result: array of float number)",
    "-----------------------------------------",
    "Example:",
    "HrdCharCacheCmd -aid 0 -opt 3",
    "*****************************************",
};
const char* const kNoCharCacheError = "No character cache found in ";

namespace {

enum CharCacheOption : short {
  kFrameRange = 0,
  kAgentType = 1,
  kBoneNames = 2,
  kBoneData = 3,
  kCustomData = 4,
  kFrameValues = 5,
};

// Which part of each joint block a per-frame option collects.
enum class CharBlockPart { kChannels, kCustom };

// Per frame of the file, per joint block (from value 2, while a block starts before the frame's
// last value and the file holds it whole) the nine channels or the custom count + 0.1 and values.
void collectCharJointBlocks(CharacterCacheFile* file, CharBlockPart part, MDoubleArray* out) {
  const long long frames = static_cast<long long>(file->end() - file->start() + 0.1f) + 1;
  std::vector<float> values;
  for (long long f = 0; f < frames; ++f) {
    if (!file->readFrame(f, &values)) return;
    const size_t last = values.size() - 1;
    for (size_t at = 2; at < last && at + 10 <= values.size();) {
      // A count beyond what the frame holds takes what it holds.
      const size_t room = values.size() - at - 10;
      const double counted = static_cast<double>(values[at + 9] + 0.1f);
      const size_t count = !(counted < static_cast<double>(room)) ? room : counted > 0.0 ? static_cast<size_t>(counted) : 0;
      if (part == CharBlockPart::kChannels) {
        for (size_t k = 0; k < 9; ++k) out->append(values[at + k]);
      } else {
        out->append(static_cast<float>(count) + 0.1f);
        for (size_t k = 0; k < count; ++k) out->append(values[at + 10 + k]);
      }
      at += 10 + count;
    }
  }
}

void collectCharFrameValues(CharacterCacheFile* file, MDoubleArray* out) {
  const long long frames = static_cast<long long>(file->end() - file->start() + 0.1f) + 1;
  std::vector<float> values;
  for (long long f = 0; f < frames; ++f) {
    if (!file->readFrame(f, &values)) return;
    for (size_t k = 2; k + 1 < values.size(); ++k) out->append(values[k]);
  }
}

// The bone names of the cached type's original agent.
MStringArray charCacheBoneNames(int type) {
  MStringArray names;
  MObject group;
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    if (hasTypeId(it.item(), kHrdAgentGroupTypeId) && plugShort(it.item(), "tid") == static_cast<short>(type)) {
      group = it.item();
      break;
    }
  }
  if (group.isNull()) return names;
  printNodeName(group, true);
  MFnDagNode fn(group);
  for (unsigned c = 0; c < fn.childCount(); ++c) {
    const MObject child = fn.child(c);
    if (std::strstr(MFnDependencyNode(child).name().asChar(), "OriginalAgent_") == nullptr) continue;
    printNodeName(child, true);
    MItDag joints;
    joints.reset(child, MItDag::kDepthFirst, MFn::kJoint);
    for (; !joints.isDone(); joints.next()) {
      const std::string full = MFnDependencyNode(joints.currentItem()).name().asChar();
      MString name = full.substr(0, full.find("_ogb_")).c_str();
      if (name.indexW(":") >= 0) {
        MStringArray pieces;
        splitString(":", name, &pieces);
        name = pieces.length() > 1 ? pieces[1] : MString();
      }
      names.append(name);
    }
    break;
  }
  return names;
}

}  // namespace

void* HrdCharCacheCmd::creator() {
  return new (std::nothrow) HrdCharCacheCmd;
}

MSyntax HrdCharCacheCmd::newSyntax() {
  MSyntax syntax;
  syntax.addFlag("-aid", "-agentId", MSyntax::kLong);
  syntax.addFlag("-sf", "-startFrame", MSyntax::kLong);
  syntax.addFlag("-ef", "-endFrame", MSyntax::kLong);
  syntax.addFlag("-opt", "-option", MSyntax::kLong);
  syntax.addFlag("-h", "-help", MSyntax::kBoolean);
  return syntax;
}

MStatus HrdCharCacheCmd::parseArgs(const MArgList& args) {
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  if (!status) return status;
  int value = 0;
  for (const char* flag : {"-aid", "-agentId"})
    if (db.isFlagSet(flag) && db.getFlagArgument(flag, 0, value)) agentId_ = static_cast<int16_t>(value);
  for (const char* flag : {"-sf", "-startFrame"})
    if (db.isFlagSet(flag) && db.getFlagArgument(flag, 0, value)) startFrame_ = value;
  for (const char* flag : {"-ef", "-endFrame"})
    if (db.isFlagSet(flag) && db.getFlagArgument(flag, 0, value)) endFrame_ = value;
  for (const char* flag : {"-opt", "-option"})
    if (db.isFlagSet(flag) && db.getFlagArgument(flag, 0, value)) option_ = static_cast<int16_t>(value);
  bool on = false;
  for (const char* flag : {"-h", "-help"})
    if (db.isFlagSet(flag) && db.getFlagArgument(flag, 0, on)) help_ = on;
  return MS::kSuccess;
}

MStatus HrdCharCacheCmd::doIt(const MArgList& args) {
  const MStatus parsed = parseArgs(args);
  if (!parsed) return parsed;
  if (help_) {
    for (const char* line : kCharCacheHelpLines) melPrint(line, true);
    return MS::kSuccess;
  }
  const MObject global = findGlobalNode();
  const MString folder = global.isNull() ? MString() : namedPlug(global, "scFolder").asString();
  const std::string path = std::string(folder.asChar()) + "/agent" + std::to_string(agentId_) + ".mcc";
  CharacterCacheFile file;
  if (!file.open(path)) {
    MGlobal::displayError((kNoCharCacheError + path).c_str());
    return MS::kSuccess;
  }
  if (option_ < kFrameRange || option_ > kFrameValues || !file.readHeader()) return MS::kSuccess;
  MDoubleArray values;
  std::vector<float> first;
  switch (option_) {
    case kFrameRange:
      values.append(file.start());
      values.append(file.end());
      break;
    case kAgentType:
      if (file.readFrame(0, &first)) values.append(first[1]);
      break;
    case kBoneNames:
      if (file.readFrame(0, &first)) setResult(charCacheBoneNames(crtToInt32(first[1] + 0.1f)));
      return MS::kSuccess;
    case kBoneData:
      collectCharJointBlocks(&file, CharBlockPart::kChannels, &values);
      break;
    case kCustomData:
      collectCharJointBlocks(&file, CharBlockPart::kCustom, &values);
      break;
    default:
      collectCharFrameValues(&file, &values);
      break;
  }
  setResult(values);
  return MS::kSuccess;
}

}  // namespace throng
